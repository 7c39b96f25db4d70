/*
 * Builds an EditMask from a picture and a sample value, then answers the edit field's questions
 * about positions and converts between the variable and its text buffer. Make picks the kind from
 * the sample's type and records one role and one literal character per buffer position. Next,
 * Prev, Section and Accept walk and check those positions. Format and Parse turn the variable into
 * the buffer and back, using the same size, decimals and code page, so a formatted buffer parses
 * back within the mask's precision.
 */
#include "ui/get/get_mask.h"

#include <cmath>

#include "storage/codepage.h"

namespace ui {

EditMask EditMask::Make(const QString& picture, const storage::Value& sample, int width,
                        int decimals, int codepage) {
  EditMask m;
  m.codepage_ = codepage;
  // The function part ends at the first blank, so "@! 999" gives functions "@!" and template
  // "999"; a picture of functions only leaves the template empty, and the kind's default template
  // is used.
  QString functions, tmpl = picture;
  if (picture.startsWith('@')) {
    const int blank = picture.indexOf(' ');
    functions = blank < 0 ? picture : picture.left(blank);
    tmpl = blank < 0 ? QString() : picture.mid(blank + 1);
  }
  const bool upper = functions.contains('!');
  // Keeps roles_ and literals_ the same length, one entry per buffer position; size() and Blank()
  // rely on this.
  auto add = [&m](Role r, QChar lit = ' ') {
    m.roles_.push_back(r);
    m.literals_ += lit;
  };
  if (std::holds_alternative<storage::Date>(sample)) {
    m.kind_ = MaskKind::kDate;
    // Dates ignore the picture: ten positions, with the slashes at 2 and 5 as literals.
    for (QChar c : QStringLiteral("99/99/9999")) c == '/' ? add(kLit, c) : add(kDigit);
  } else if (std::holds_alternative<double>(sample)) {
    m.kind_ = MaskKind::kNumber;
    if (tmpl.isEmpty()) {
      // Default template: width 8 with 2 decimals gives 5 nines, the point, then 2 nines
      // ("99999.99").
      const int w = width > 0 ? width : 10;
      tmpl = decimals > 0 ? QString(w - decimals - 1, '9') + '.' + QString(decimals, '9')
                          : QString(w, '9');
    }
    const int point = tmpl.indexOf('.');
    // Decimals are counted from the template: in "9999.99" the point is at 4, so 7 - 4 - 1 = 2.
    m.decimals_ = point < 0 ? 0 : static_cast<int>(tmpl.size()) - point - 1;
    for (QChar c : tmpl) c == '.' ? add(kLit, c) : add(kDigit);
  } else {
    m.kind_ = MaskKind::kText;
    const std::string* s = std::get_if<std::string>(&sample);
    // A sample that is not a string gives length 0, and so a mask with no positions.
    m.text_length_ = s ? static_cast<int>(s->size()) : 0;
    if (tmpl.isEmpty()) tmpl = QString(m.text_length_, upper ? '!' : 'X');
    // The buffer never gets more positions than the stored text has bytes.
    tmpl.truncate(m.text_length_);
    for (QChar c : tmpl) {
      // Letters match in either case; any other character, '.' included, becomes an editable
      // position, so text masks have no literals.
      switch (c.toUpper().unicode()) {
        case '9':
          add(kDigit);
          break;
        case '!':
          add(kUpper);
          break;
        case 'A':
          add(upper ? kUpper : kAlpha);
          break;
        case 'N':
          add(kAlnum);
          break;
        default:
          add(upper ? kUpper : kAny);
          break;
      }
    }
  }
  return m;
}

bool EditMask::IsLiteral(int pos) const { return pos >= 0 && pos < size() && roles_[pos] == kLit; }

// Falls back to 0 when there is no editable position, an empty mask included.
int EditMask::First() const { return Next(-1) < size() ? Next(-1) : 0; }

int EditMask::Last() const {
  const int p = Prev(size());
  return p < 0 ? 0 : p;
}

int EditMask::Next(int pos) const {
  for (int p = pos + 1; p < size(); ++p) {
    if (!IsLiteral(p)) return p;
  }
  return size();
}

int EditMask::Prev(int pos) const {
  for (int p = pos - 1; p >= 0; --p) {
    if (!IsLiteral(p)) return p;
  }
  return -1;
}

int EditMask::DecimalPos() const {
  if (kind_ != MaskKind::kNumber || decimals_ == 0) return -1;
  // In "9999.99" this gives 7 - 2 = 5, the position right after the point.
  return size() - decimals_;
}

std::pair<int, int> EditMask::Section(int pos) const {
  // For a date, position 4 gives [3, 5), the two month digits between the slashes.
  int b = pos, e = pos;
  while (b > 0 && !IsLiteral(b - 1)) --b;
  while (e < size() && !IsLiteral(e)) ++e;
  return {b, e};
}

std::optional<QChar> EditMask::Accept(int pos, QChar c) const {
  if (pos < 0 || pos >= size()) return std::nullopt;
  switch (roles_[pos]) {
    case kDigit:
      // Only ASCII digits pass; a date position refuses the minus sign.
      if (c.isDigit() && c.unicode() < 128) return c;
      if (kind_ == MaskKind::kNumber && c == '-') return c;
      return std::nullopt;
    case kUpper:
      return c.isPrint() ? std::optional<QChar>(c.toUpper()) : std::nullopt;
    case kAlpha:
      return c.isLetter() ? std::optional<QChar>(c) : std::nullopt;
    case kAlnum:
      return c.isLetterOrNumber() ? std::optional<QChar>(c) : std::nullopt;
    case kAny:
      return c.isPrint() ? std::optional<QChar>(c) : std::nullopt;
    case kLit:
      return std::nullopt;
  }
  return std::nullopt;
}

// literals_ already holds a blank at every editable position.
QString EditMask::Blank() const { return literals_; }

QString EditMask::Format(const storage::Value& value) const {
  switch (kind_) {
    case MaskKind::kNumber: {
      const double* d = std::get_if<double>(&value);
      std::string out;
      // A value that is not a number is shown as 0, in the mask's full width.
      storage::FormatNumber(d ? *d : 0.0, size(), decimals_, &out);
      return QString::fromStdString(out);
    }
    case MaskKind::kDate: {
      const storage::Date* d = std::get_if<storage::Date>(&value);
      // A missing or empty date shows as the blank mask.
      if (!d || d->empty()) return Blank();
      return QStringLiteral("%1/%2/%3")
          .arg(d->day, 2, 10, QChar('0'))
          .arg(d->month, 2, 10, QChar('0'))
          .arg(d->year, 4, 10, QChar('0'));
    }
    case MaskKind::kText: {
      const std::string* s = std::get_if<std::string>(&value);
      // The stored bytes are decoded from the field's code page, then cut or padded with blanks to
      // the mask's size.
      QString t = s ? QString::fromStdString(storage::ToUtf8(*s, codepage_)) : QString();
      t.truncate(size());
      return t.leftJustified(size(), ' ');
    }
  }
  return {};
}

std::optional<storage::Value> EditMask::Parse(const QString& buffer) const {
  // Padding and cutting to size() keep every b[i] below within range, whatever the buffer's
  // length.
  const QString b = buffer.leftJustified(size(), ' ').left(size());
  switch (kind_) {
    case MaskKind::kNumber: {
      const int point = DecimalPos();
      // The literal point sits just before DecimalPos, so only digits left of it form the whole
      // part.
      const int int_end = point < 0 ? size() : point - 1;
      bool negative = false;
      QString whole, frac;
      for (int i = 0; i < size(); ++i) {
        const QChar c = b[i];
        // A minus anywhere in the buffer makes the whole value negative.
        if (c == '-') negative = true;
        if (!c.isDigit()) continue;
        (i < int_end ? whole : frac) += c;
      }
      if (point >= 0) {
        // Decimal positions are filled from the left; blanks count as zeros.
        frac.clear();
        // With template "9999.99", buffer "  12.5 " gives whole "12" and frac "50", so 12 + 50/100
        // = 12.5.
        for (int i = point; i < size(); ++i) frac += b[i].isDigit() ? b[i] : QChar('0');
      }
      double v = whole.isEmpty() ? 0.0 : whole.toDouble();
      if (!frac.isEmpty()) v += frac.toDouble() / std::pow(10.0, frac.size());
      return storage::Value(negative ? -v : v);
    }
    case MaskKind::kDate: {
      const QString digits = QString(b).remove('/');
      // All positions blank gives the empty date; a partly blank date fails the digit check below.
      if (digits.trimmed().isEmpty()) return storage::Value(storage::Date{});
      for (QChar c : digits) {
        if (!c.isDigit()) return std::nullopt;
      }
      // Digits 0-1, 2-3 and 4-7 hold day, month and year, as Format lays them out: "12/03/2024"
      // gives 12, 03 and 2024.
      storage::Date d{digits.mid(4, 4).toInt(), digits.mid(2, 2).toInt(), digits.mid(0, 2).toInt()};
      // nullopt tells the caller the date is impossible, rather than storing it.
      if (d.empty() || !d.valid()) return std::nullopt;
      return storage::Value(d);
    }
    case MaskKind::kText: {
      // Converted back to the code page and padded with blanks to the stored length.
      std::string s = storage::FromUtf8(b.toStdString(), codepage_);
      s.resize(text_length_, ' ');
      return storage::Value(s);
    }
  }
  return std::nullopt;
}

}  // namespace ui
