// Rebuilding index files from their tables: from the register screen the
// current month's index, the register's and the two catalogues' (REORGANIZA,
// each step in its own progress dialog), and from the main menu the two
// catalogues' alone (INDEXAPARTICULAR).
//
// Every rebuild deletes the old index file and builds its tags afresh, in
// the order the catalogue of tables gives.  A build cancelled from its
// progress dialog would leave an index holding only part of its table, and
// every screen reading in that order would silently miss records: such an
// index file is removed, so that the next opening asks for a reorganisation.
#ifndef PRESTADORES_APP_REORGANIZA_REORGANIZA_H_
#define PRESTADORES_APP_REORGANIZA_REORGANIZA_H_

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
// closed), true otherwise, also when the old index could not be deleted or
// the build was cancelled through `lend`.
bool REORGANIZA_DETALLE(AppState& state, const std::string& nombre, ui::Meter* ometer,
                        QLabel* otext, QDialog* odlg, bool* lend);
bool REORGANIZA_ARCHIVOS(AppState& state, ui::Meter* ometer, QLabel* otext, QDialog* odlg,
                         bool* lend);
// The catalogues, reached as "Datos\" from the working folder; leaves
// `Nomencla` and `Diagnos` open.
void REORGANIZA_OTROS(AppState& state);

// The catalogues' indexes from the main menu, with no table open; ends with
// every table closed and "Proceso Finalizado".
void INDEXAPARTICULAR(AppState& state);

}  // namespace app

#endif  // PRESTADORES_APP_REORGANIZA_REORGANIZA_H_
