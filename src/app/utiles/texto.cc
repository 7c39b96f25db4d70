#include "app/utiles/texto.h"

#include "storage/codepage.h"

namespace app {

QString TablaTexto(std::string_view bytes, int codepage) {
  return QString::fromStdString(storage::ToUtf8(bytes, codepage));
}

}  // namespace app
