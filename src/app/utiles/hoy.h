// Today's date for the screens, from the system clock.  Tests fix it through
// FijarHoy so that date rules (the accepted billing years, the dates written
// into the register) do not depend on when they run.
#ifndef PRESTADORES_APP_UTILES_HOY_H_
#define PRESTADORES_APP_UTILES_HOY_H_

#include <optional>

#include "storage/value.h"

namespace app {

storage::Date Hoy();

// A fixed "today" until reset with std::nullopt.
void FijarHoy(std::optional<storage::Date> fecha);

}  // namespace app

#endif  // PRESTADORES_APP_UTILES_HOY_H_
