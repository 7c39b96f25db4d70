// A value a report prints, and its text (CVALTOSTR).
#ifndef PRESTADORES_UI_REPORT_REPORT_VALUE_H_
#define PRESTADORES_UI_REPORT_REPORT_VALUE_H_

#include <QString>
#include <variant>

#include "storage/value.h"

namespace ui {

// A text, a number with the decimals it is stored with, a date or a logical.
struct RValue {
  std::variant<QString, double, storage::Date, bool> v;
  int decimals = -1;  // numbers only; -1: as few as the value needs

  RValue() : v(QString()) {}
  RValue(const QString& text) : v(text) {}  // NOLINT: values convert freely
  RValue(const char* text) : v(QString::fromUtf8(text)) {}
  RValue(double number, int dec = -1) : v(number), decimals(dec) {}
  RValue(int number) : v(static_cast<double>(number)), decimals(0) {}
  RValue(long number) : v(static_cast<double>(number)), decimals(0) {}
  RValue(const storage::Date& date) : v(date) {}
  RValue(bool logical) : v(logical) {}

  bool IsNumber() const { return std::holds_alternative<double>(v); }
  double Number() const { return IsNumber() ? std::get<double>(v) : 0.0; }
};

// The value as text: through TRANSFORM with `picture` when one is given;
// otherwise a number as its digits without leading blanks (with its
// decimals), a date as "dd/mm/yyyy", a logical as ".T." or ".F." and a text
// as it is.
QString CVALTOSTR(const RValue& value, const QString& picture = {});

}  // namespace ui

#endif  // PRESTADORES_UI_REPORT_REPORT_VALUE_H_
