/*
 * Turns a stored value into display text through a picture. Parse splits the picture into
 * upper-case function letters and a template, and TRANSFORM chooses NumberText, TextText or
 * DateText by the value's type, applying "@B" last. Numbers are first rounded to fixed decimals by
 * FormatNumber, then laid into the template's digit positions from right to left.
 */
#include "ui/get/picture.h"

#include <cmath>
#include <cstdio>

#include "storage/ascii.h"

namespace ui {
namespace {

struct Picture {
  std::string functions;  // upper case, without the "@"
  std::string_view tmpl;
  bool Has(char f) const { return functions.find(f) != std::string::npos; }
};

Picture Parse(std::string_view picture) {
  Picture p;
  if (picture.empty() || picture[0] != '@') {
    p.tmpl = picture;
    return p;
  }
  size_t blank = picture.find(' ');
  // The length blank - 1 leaves out the '@'; with no blank the template stays empty.
  std::string_view fn = picture.substr(1, blank == std::string_view::npos ? blank : blank - 1);
  for (char c : fn) p.functions += storage::AsciiUpper(c);
  if (blank != std::string_view::npos) p.tmpl = picture.substr(blank + 1);
  return p;
}

bool IsDigitPosition(char c) { return c == '9' || c == '#'; }

std::string Trimmed(std::string s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

// The value with `decimals` decimals, rounded as a numeric field stores it.
std::string Fixed(double value, int decimals) {
  std::string s;
  // A width of 64 leaves room for the value; when FormatNumber fails, s is returned without
  // trimming.
  if (!storage::FormatNumber(value, 64, decimals, &s)) return s;  // all '*'
  return Trimmed(std::move(s));
}

// A number without a picture: no leading blanks.
std::string Plain(double value, int decimals) {
  if (decimals >= 0) return Fixed(value, decimals);
  // Tries 0 to 8 decimals and takes the first text that reads back within a relative 1e-9: 2.5
  // gives "3" at 0 decimals, which differs, so the result is "2.5".
  for (int d = 0; d < 9; ++d) {
    std::string s = Fixed(value, d);
    if (std::fabs(storage::ParseNumber(s) - value) <= 1e-9 * std::fmax(1.0, std::fabs(value))) {
      return s;
    }
  }
  return Fixed(value, 9);
}

void SwapPointAndComma(std::string* s) {
  for (char& c : *s) {
    if (c == '.') {
      c = ',';
    } else if (c == ',') {
      c = '.';
    }
  }
}

std::string NumberText(double value, const Picture& p, int decimals) {
  const bool european = p.Has('E');
  if (p.tmpl.empty()) {
    std::string s = Plain(value, decimals);
    // With no template, the blanks are as wide as the plain text.
    if (p.Has('Z') && storage::ParseNumber(s) == 0) return std::string(s.size(), ' ');
    if (european) SwapPointAndComma(&s);
    return s;
  }
  const std::string_view t = p.tmpl;
  const size_t point = t.find('.');
  const size_t int_end = point == std::string_view::npos ? t.size() : point;
  int int_positions = 0, dec_positions = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    // Only '9' and '#' count; ',' and other characters take no digit.
    if (IsDigitPosition(t[i])) ++(i < int_end ? int_positions : dec_positions);
  }
  const std::string stars(t.size(), '*');
  std::string digits = Fixed(value, dec_positions);
  // The all-'*' result has the template's width.
  if (digits.empty() || digits[0] == '*') return stars;
  if (p.Has('Z') && storage::ParseNumber(digits) == 0) return std::string(t.size(), ' ');
  const bool negative = digits[0] == '-';
  if (negative) digits.erase(0, 1);
  const size_t dot = digits.find('.');
  std::string int_part = digits.substr(0, dot);
  const std::string frac_part = dot == std::string::npos ? std::string() : digits.substr(dot + 1);
  // With no integer positions, a zero integer part is dropped, so 0.5 fits ".99".
  if (int_positions == 0 && int_part == "0") int_part.clear();
  // The sign needs a position too: -123 in "999" gives "***".
  if (static_cast<int>(int_part.size()) + (negative ? 1 : 0) > int_positions) return stars;

  const char thousands = european ? '.' : ',';
  const char decimal_point = european ? ',' : '.';
  std::string out(t);
  // Integer part, right to left: the minus sign goes into the first free
  // position left of the digits.
  int k = static_cast<int>(int_part.size()) - 1;
  bool sign_due = negative;
  // 1234.5 in "9,999.99": digits "1234.50", positions 4 to 2 take "432", the ',' at 1 shows a
  // separator since a digit remains, and position 0 takes "1", giving "1,234.50". Once the digits
  // run out, a ',' can take the sign or a blank.
  for (size_t i = int_end; i-- > 0;) {
    const char c = t[i];
    if (!IsDigitPosition(c) && c != ',') continue;  // literal, shown as it stands
    if (k >= 0 && IsDigitPosition(c)) {
      out[i] = int_part[static_cast<size_t>(k--)];
    } else if (k >= 0) {
      out[i] = thousands;
    } else if (sign_due) {
      out[i] = '-';
      sign_due = false;
    } else {
      out[i] = ' ';
    }
  }
  if (point != std::string_view::npos) {
    out[point] = decimal_point;
    size_t f = 0;
    for (size_t i = point + 1; i < t.size(); ++i) {
      // Decimal digits fill left to right, with '0' when the rounded text has fewer.
      if (IsDigitPosition(t[i])) out[i] = f < frac_part.size() ? frac_part[f++] : '0';
    }
  }
  return out;
}

bool IsTextPosition(char c) {
  switch (c) {
    case '9':
    case '#':
    case 'X':
    case 'A':
    case 'N':
    case 'L':
    case 'Y':
    case '!':
      return true;
    default:
      return false;
  }
}

// Only ASCII letters: other bytes are code-page letters the locale knows nothing of.
char Upper(char c) { return storage::AsciiUpper(c); }

std::string TextText(const std::string& value, const Picture& p) {
  const bool upper = p.Has('!');
  if (p.tmpl.empty()) {
    std::string s = value;
    if (upper) {
      for (char& c : s) c = Upper(c);
    }
    return s;
  }
  const bool insert = p.Has('R');
  std::string out;
  size_t j = 0;
  for (char c : p.tmpl) {
    if (IsTextPosition(c)) {
      // Each position takes the next character of the value. A literal without "@R" replaces a
      // character: "12345678" in "99-99" gives "12-45", while with "@R" it gives "12-34".
      char ch = j < value.size() ? value[j] : ' ';
      ++j;
      out += (upper || c == '!') ? Upper(ch) : ch;
    } else {
      out += c;
      if (!insert) ++j;
    }
  }
  return out;
}

}  // namespace

std::string DateText(const storage::Date& date) {
  if (date.empty()) return "  /  /    ";
  char buf[32];
  // Fields are zero-padded to two, two and four digits.
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", date.day, date.month, date.year);
  return buf;
}

std::string TRANSFORM(const storage::Value& value, std::string_view picture, int decimals) {
  const Picture p = Parse(picture);
  std::string out;
  if (const double* n = std::get_if<double>(&value)) {
    out = NumberText(*n, p, decimals);
  } else if (const std::string* s = std::get_if<std::string>(&value)) {
    out = TextText(*s, p);
  } else if (const storage::Date* d = std::get_if<storage::Date>(&value)) {
    out = DateText(*d);
  } else {
    // Any other value is read as a logical.
    out = std::get<bool>(value) ? ".T." : ".F.";
  }
  // "@B" applies to every type, after formatting.
  if (p.Has('B')) out = Trimmed(std::move(out));
  return out;
}

}  // namespace ui
