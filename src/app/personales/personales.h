// The provider data screen: the one record of `Personal`, whose
// identification (code, registration number, name) is entered once and whose
// contact data can be corrected at any time.
#ifndef PRESTADORES_APP_PERSONALES_PERSONALES_H_
#define PRESTADORES_APP_PERSONALES_PERSONALES_H_

#include "app/app_state.h"

namespace app {

// Runs the screen until it is closed.  "&Acepta" stores the record (the
// identification only while its code is still 0), anything else stores
// nothing.  Afterwards the provider's name is taken from the record into
// CNOMBRE_PRESTADOR and every table is closed.
void PERSONALES(AppState& state);

}  // namespace app

#endif  // PRESTADORES_APP_PERSONALES_PERSONALES_H_
