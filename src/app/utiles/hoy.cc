#include "app/utiles/hoy.h"

#include <ctime>

namespace app {

namespace {

std::optional<storage::Date>& Fijada() {
  static std::optional<storage::Date> fecha;
  return fecha;
}

}  // namespace

storage::Date Hoy() {
  if (Fijada()) return *Fijada();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return storage::Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void FijarHoy(std::optional<storage::Date> fecha) { Fijada() = fecha; }

}  // namespace app
