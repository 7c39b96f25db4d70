// The catalogue dates dialog (CONSULTAFECHAS): how current the nomenclator
// and the diagnosis catalogue received from the fund are, shown as the
// withdrawal date of each catalogue's record with the highest key.
#ifndef PRESTADORES_APP_FACTURACION_CONSULTAFECHAS_H_
#define PRESTADORES_APP_FACTURACION_CONSULTAFECHAS_H_

#include "app/app_state.h"

namespace app {

// Opens `Personal`, `Nomencla` and `Diagnos` exclusive, refuses without
// provider data, and shows the dialog.  Records marked deleted take part in
// its look-ups; they are hidden again, and every table is closed, on every
// way out.
void CONSULTAFECHAS(AppState& state);

}  // namespace app

#endif  // PRESTADORES_APP_FACTURACION_CONSULTAFECHAS_H_
