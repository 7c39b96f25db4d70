// `prestadores --copia CARPETA|ARCHIVO` and `prestadores --restaurar
// ARCHIVO`: the copies from the command line, for a scheduled job or a
// session over ssh.  They open no window and need no display: the result
// goes to standard output, a failure to standard error with its reason in
// Spanish, and the exit status is 0 or 1.
#ifndef PRESTADORES_APP_COPIAS_LINEA_COPIAS_H_
#define PRESTADORES_APP_COPIAS_LINEA_COPIAS_H_

#include <string>

#include "app/shell/arranque.h"

namespace app {

// Runs the copy or the restore `linea` asks for on the installation it
// chooses.  `exe` names the single-instance lock: nothing runs while the
// program is open on the data.
int CopiaDesdeLinea(const Linea& linea, const std::string& exe);

}  // namespace app

#endif  // PRESTADORES_APP_COPIAS_LINEA_COPIAS_H_
