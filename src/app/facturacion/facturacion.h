// The billing files register (FACTURACION) and its new-month dialog
// (GENERA): the hub of the monthly work.  While the register is open its
// tables stay open and the register record current in its list is the month
// the other screens work on.
#ifndef PRESTADORES_APP_FACTURACION_FACTURACION_H_
#define PRESTADORES_APP_FACTURACION_FACTURACION_H_

#include "app/app_state.h"

namespace app {

// Opens `Personal`, the two catalogues and the register (each catalogue and
// the register under two aliases), refuses without provider data, and runs
// the register screen until it is closed; every table is closed afterwards.
void FACTURACION(AppState& state);

// The new-month dialog; needs the register's tables open.
void GENERA(AppState& state);

}  // namespace app

#endif  // PRESTADORES_APP_FACTURACION_FACTURACION_H_
