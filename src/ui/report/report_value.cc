/*
 * Turns a report value into its printed text. A text without a picture comes back unchanged; every
 * other case goes through TRANSFORM, and numbers keep the decimals they carry.
 */
#include "ui/report/report_value.h"

#include "ui/get/picture.h"

namespace ui {

QString CVALTOSTR(const RValue& value, const QString& picture) {
  if (const auto* text = std::get_if<QString>(&value.v)) {
    if (picture.isEmpty()) return *text;
    // Pictures work on single-byte texts.
    std::string bytes = text->toLatin1().toStdString();
    return QString::fromLatin1(TRANSFORM(storage::Value(bytes), picture.toStdString()));
  }
  storage::Value v;
  if (const auto* n = std::get_if<double>(&value.v)) {
    v = *n;
  } else if (const auto* d = std::get_if<storage::Date>(&value.v)) {
    v = *d;
  } else {
    // A value that is neither text, number nor date is the logical.
    v = std::get<bool>(value.v);
  }
  return QString::fromLatin1(TRANSFORM(v, picture.toStdString(), value.decimals));
}

}  // namespace ui
