// The creation of a month's billing file and its register record.
#ifndef PRESTADORES_APP_FACTURACION_VEOARCHIVO_H_
#define PRESTADORES_APP_FACTURACION_VEOARCHIVO_H_

#include "app/app_state.h"

namespace app {

// Creates the billing file of month `nmes` of year `nano` (table, index with
// its tag "Clave") in the data folder and appends its record to the register.
// Needs `Buscoarch` and `Archivos` open.  A refusal (bad month or year, month
// already registered, a file that cannot be made) is told in a stop box and
// sets *lerror to true; success leaves *lerror untouched.  A failure part-way
// leaves nothing behind: no table, no index, no register record.
void VEOARCHIVO(AppState& state, int nmes, int nano, bool* lerror = nullptr);

}  // namespace app

#endif  // PRESTADORES_APP_FACTURACION_VEOARCHIVO_H_
