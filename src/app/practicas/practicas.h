// The entry form of vouchers and procedures (SIGOBONOS), on template
// PRACTICAS, opened from the voucher list.
//
// New mode (`esalta` true) starts empty and stores a line each time the
// quantity field is left with a line that passes the data and nomenclator
// checks: the line is appended to `Factu`, added to the form's list of
// stored lines, and the form is cleared except for the values whose
// permanent-data box is ticked, with the focus back on the locality.  Change
// mode starts from the current line of `Factu`, rewrites it on the first
// successful store (the quantity field or "&Acepta") and closes.
//
// Each field is checked when it is left (app/validacion); the diagnosis and
// procedure codes can be picked with the search pictures (app/busquedas),
// or with F2 in a diagnosis field or in the code field.
// A line that cannot be stored (see grabo.h) leaves every value in the form
// and the form open, with the focus on the quantity field to try again.
// "&Salir", Escape and the close box ask before they drop a line typed since
// the form opened or since the last store; No leaves the form as it was.
//
// Needs the register's work areas (`Personal`, `Nomencla`, `Nomenaux`,
// `Diagaux`, `Archivos` on the month's record) and the month open as `Factu`.
#ifndef PRESTADORES_APP_PRACTICAS_PRACTICAS_H_
#define PRESTADORES_APP_PRACTICAS_PRACTICAS_H_

#include "app/app_state.h"

namespace app {

// Runs the form in new mode (`esalta`) or on the current line of `Factu`.
// A month already sent is refused with a stop box; change mode without a
// current line (locality 0) returns at once.
void SIGOBONOS(AppState& state, bool esalta);

}  // namespace app

#endif  // PRESTADORES_APP_PRACTICAS_PRACTICAS_H_
