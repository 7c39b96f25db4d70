// The program-wide values and the table layer of one run.
#ifndef PRESTADORES_APP_APP_STATE_H_
#define PRESTADORES_APP_APP_STATE_H_

#include <string>

#include "storage/engine.h"

namespace ui {
class Window;
}

namespace app {

struct AppState {
  std::string CVERSION = "Version Noviembre/09";
  std::string CNOMBRE_PRESTADOR = std::string(30, ' ');  // stored bytes of RAZON
  int cp_prestador = 850;  // the code page of `Personal`, which those bytes are in
  std::string CCAMINO = "..\\..\\Rudizoravudezoreru\\Prestadores\\Datos\\";
  std::string CCAMINO_ENVIO = "..\\..\\Rudizoravudezoreru\\Prestadores\\Enviados\\";
  ui::Window* OWND = nullptr;
  storage::Engine engine;
};

}  // namespace app

#endif  // PRESTADORES_APP_APP_STATE_H_
