#include "app/utiles/texto.h"

#include <cmath>
#include <cstdio>

#include "storage/codepage.h"

namespace app {

std::string STR(double n, int width) {
  char buf[64];
  const int len = std::snprintf(buf, sizeof buf, "%*.0f", width, std::round(n));
  if (len < 0 || len > width) return std::string(static_cast<size_t>(width), '*');
  return std::string(buf, static_cast<size_t>(len));
}

std::string ZeroFilled(double n, int width) {
  char buf[64];
  const int len = std::snprintf(buf, sizeof buf, "%0*.0f", width, std::round(n));
  if (len < 0 || len > width) return std::string(static_cast<size_t>(width), '*');
  return std::string(buf, static_cast<size_t>(len));
}

QString TablaTexto(std::string_view bytes, int codepage) {
  return QString::fromStdString(storage::ToUtf8(bytes, codepage));
}

}  // namespace app
