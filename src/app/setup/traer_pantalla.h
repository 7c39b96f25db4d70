// "&Traer Datos de Otra PC" in the main menu: the user picks the copy (a
// .zip, or any table of the copied `Datos` folder), sees what it holds and
// says yes before the data is brought into the installation in use (see
// traer.h); the result, or why nothing changed, is said in a box.
#ifndef PRESTADORES_APP_SETUP_TRAER_PANTALLA_H_
#define PRESTADORES_APP_SETUP_TRAER_PANTALLA_H_

#include "app/app_state.h"

namespace app {

// Needs every table closed (as the main menu leaves them).  Afterwards the
// provider's name of `state` is the one brought.
void TRAERDATOS(AppState& state);

}  // namespace app

#endif  // PRESTADORES_APP_SETUP_TRAER_PANTALLA_H_
