// `prestadores --traer ORIGEN` on the command line: brings the data of
// another computer (app/setup/traer.h) into the installation the program
// would use (app/shell/arranque.h), writing the summaries as text.  Needs no
// display.
#ifndef PRESTADORES_APP_SHELL_TRAER_LINEA_H_
#define PRESTADORES_APP_SHELL_TRAER_LINEA_H_

#include <cstdio>
#include <functional>
#include <string>

#include "app/shell/arranque.h"

namespace app {

struct SalidaTraer {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  // Asked after the summary of the source; absent: the import goes on.
  std::function<bool()> pregunta = {};
};

// The exit status: 0 when the data was brought, 1 when nothing changed.
int TraerPorLinea(const Linea& linea, const Entorno& entorno, const SalidaTraer& salida);

}  // namespace app

#endif  // PRESTADORES_APP_SHELL_TRAER_LINEA_H_
