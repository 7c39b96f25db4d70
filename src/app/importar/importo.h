// "Importar" of the voucher list: a month's lines brought in from a CSV file
// (importacion.h) on screen.
//
// A file chooser, then the lines are read and checked under a progress
// dialog, then a preview: how many lines, how many pass, the refused ones
// with their row and message, and the lines the month already holds.
// "Grabar" stores every line, offered only when all pass (and, for lines
// already in the month, only once "Importarlas igualmente" is ticked);
// "Grabar las que pasan" stores those and saves the refused rows to a CSV
// file chosen then, to be corrected and imported again.  Storing runs under
// a progress dialog whose "Cancelar" leaves the month untouched.
//
// The month `nombre` must be closed in this run: it is opened alone for the
// import and closed again.  True when lines were stored.
#ifndef PRESTADORES_APP_IMPORTAR_IMPORTO_H_
#define PRESTADORES_APP_IMPORTAR_IMPORTO_H_

#include <string>

#include "app/app_state.h"

namespace app {

bool IMPORTO(AppState& state, const std::string& nombre);

}  // namespace app

#endif  // PRESTADORES_APP_IMPORTAR_IMPORTO_H_
