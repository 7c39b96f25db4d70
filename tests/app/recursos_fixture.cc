// The screens' tests run with the program's templates and bitmaps, as the
// program does from its first line.
#include "app/recursos/recursos.h"

namespace {

const bool kRecursos = [] {
  app::CargaRecursos();
  return true;
}();

}  // namespace
