// Rebuilding index files from their tables: from the register screen the
// current month's index, the register's and the two catalogues' (REORGANIZA,
// each step in its own progress dialog); from the main menu the register's
// and the two catalogues' (INDEXAPARTICULAR); and the register's alone when
// the register screen finds it missing or damaged (REORGANIZA_REGISTRO).
//
// A rebuild never touches the old index file until the new one is whole:
// the table is opened exclusively without its index, the tags are built
// afresh in the order the catalogue of tables gives, written under a pending
// name and renamed into place.  Cancelled, refused or cut short, it leaves
// the old file exactly as it was, whatever state that was in.  A table that
// another copy of the program holds open is not rebuilt: exclusive use is
// what tells.
#ifndef PRESTADORES_APP_REORGANIZA_REORGANIZA_H_
#define PRESTADORES_APP_REORGANIZA_REORGANIZA_H_

#include <QStringList>
#include <string>

#include "app/app_state.h"

class QDialog;
class QLabel;

namespace ui {
class Meter;
}

namespace app {

// Works on the register record current under `Archivos` (the register
// screen's tables open).  Asks first; runs the three steps in order and
// stops after a step whose table could not be opened.  The caller closes
// every table and its screen afterwards.
void REORGANIZA(AppState& state);

// Work routines of the progress dialogs.  `nombre` is the month's base name.
// Each returns false when its table could not be opened (every table is then
// closed), true otherwise, also when the build was cancelled through `lend`.
bool REORGANIZA_DETALLE(AppState& state, const std::string& nombre, ui::Meter* ometer,
                        QLabel* otext, QDialog* odlg, bool* lend);
bool REORGANIZA_ARCHIVOS(AppState& state, ui::Meter* ometer, QLabel* otext, QDialog* odlg,
                         bool* lend);
// The register's index alone, with no register work area open: the table
// opened exclusively through DBUSE_ (which reports a failure), the meter
// following the records until `lend`.  True when the new index is in place.
bool REORGANIZA_REGISTRO(AppState& state, ui::Meter* ometer, bool* lend);
// The catalogues, reached as "Datos\" from the working folder, each only
// when no other work area or program holds it.  Returns one line per
// catalogue left as it was: its name in upper case and why.
QStringList REORGANIZA_OTROS(AppState& state);

// The register's and the catalogues' indexes from the main menu, with no
// table open; ends with every table closed and "Proceso Finalizado", or a
// stop box naming each file it could not rebuild and why.
void INDEXAPARTICULAR(AppState& state);

}  // namespace app

#endif  // PRESTADORES_APP_REORGANIZA_REORGANIZA_H_
