/*
 * Rounds with std::round, so 2.5 becomes 3 where printf's own rounding could give 2, prints the
 * result in `width` positions padded with blanks or zeros, and returns asterisks when it is longer
 * (STR(12345,4) gives "****").
 */
#include "app/utiles/clave.h"

#include <cmath>
#include <cstdio>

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

}  // namespace app
