// What start-up finds of the installation's own tables before it uses them.
//
// A new installation (no provider table, no register, no month tables) gets
// its tables silently.  Anything else that is missing or unusable is said,
// and nothing is replaced without the user's answer: a provider table that
// is gone is made anew only when the user says so; a register that is gone
// is rebuilt from the month tables on disk when the user says so; a name
// that is a link to nothing, a folder or a device is reported and left as
// it is.  Folders and own tables this user may not write (a copy from a CD,
// or made by a tool) are listed with the reason; when the user owns them,
// the program offers to make them writable.
#ifndef PRESTADORES_APP_SETUP_REVISA_H_
#define PRESTADORES_APP_SETUP_REVISA_H_

#include "app/app_state.h"

namespace app {

// True when the program may go on; false when the user chose to stop, or a
// table cannot be used, after telling why.
bool RevisaInstalacion(AppState& state);

}  // namespace app

#endif  // PRESTADORES_APP_SETUP_REVISA_H_
