// Deleting a whole month (ELIMINO_FACTURACION): its table, its index and its
// entry in the register, after two questions.
#ifndef PRESTADORES_APP_FACTURACION_ELIMINO_H_
#define PRESTADORES_APP_FACTURACION_ELIMINO_H_

#include "app/app_state.h"

namespace app {

// Needs the register screen's tables open, with the month to delete current
// under `Archivos`.  The register record is locked before anything is
// erased: when the lock is refused the user is told and nothing is erased.
// Files that are missing or cannot be erased are passed over; the register
// record is marked deleted all the same.
void ELIMINO_FACTURACION(AppState& state);

}  // namespace app

#endif  // PRESTADORES_APP_FACTURACION_ELIMINO_H_
