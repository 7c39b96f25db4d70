#include "storage/context.h"

#include <ctime>

namespace storage {

namespace {

std::optional<Date>& FixedToday() {
  static std::optional<Date> fixed;
  return fixed;
}

}  // namespace

void FixToday(std::optional<Date> date) { FixedToday() = date; }

Date Today() {
  if (FixedToday()) return *FixedToday();
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

Context::Context() : today(Today) {}

ErrorAction Context::Raise(const Error& e) {
  if (error_handler) {
    ErrorAction a = error_handler(e);
    if (a == ErrorAction::kRetry && e.can_retry()) return a;
    if (a == ErrorAction::kDefault && e.can_default()) return a;
  }
  throw StorageError(e);
}

}  // namespace storage
