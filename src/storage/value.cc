#include "storage/value.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace storage {

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

bool Date::valid() const {
  if (empty()) return month == 0 && day == 0;
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  return day >= 1 && day <= DaysInMonth(year, month);
}

std::string Date::ToDbf() const {
  if (empty() || !valid()) return std::string(8, ' ');
  char buf[40];  // room for any int, though valid() bounds them to 8 digits
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", year, month, day);
  return std::string(buf, 8);
}

Date Date::FromDbf(std::string_view text) {
  if (text.size() != 8) return {};
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (text[i] < '0' || text[i] > '9') return {};
    v[i] = text[i] - '0';
  }
  Date d{v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]};
  return d.valid() && !d.empty() ? d : Date{};
}

bool IsSupportedType(char type) {
  return type == 'C' || type == 'N' || type == 'F' || type == 'D' || type == 'L';
}

bool FormatNumber(double value, int width, int decimals, std::string* out) {
  out->clear();
  if (width <= 0) return false;
  if (std::isfinite(value)) {
    char buf[400];
    int prec = decimals < 0 ? 0 : decimals;
    if (prec > 30) prec = 30;
    // Halves round away from zero, and a value a hair below a half (1.005
    // held as 1.00499999...) rounds as the decimal it stands for.
    double scale = std::pow(10.0, prec);
    double scaled = value * scale;
    if (std::fabs(scaled) < 1e15) {
      scaled = std::round(scaled + std::copysign(1e-7, scaled));
      value = scaled / scale;
    }
    // to_chars writes a point whatever the process's locale, as the field's
    // format requires.
    std::to_chars_result r{buf, std::errc::value_too_large};
    if (std::fabs(value) < 1e300) {
      r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, prec);
    }
    if (r.ec == std::errc{} && r.ptr > buf) {
      std::string text(buf, r.ptr);
      // A value that rounds to zero is written without its sign.
      if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
      if (static_cast<int>(text.size()) <= width) {
        *out = std::string(width - text.size(), ' ') + text;
        return true;
      }
    }
  }
  *out = std::string(width, '*');
  return false;
}

namespace {

std::string_view TrimBlanks(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  return text.substr(b, e - b);
}

}  // namespace

namespace {

// Powers of ten a double holds exactly (5^22 < 2^53).
constexpr double kExactPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The number of [blanks][-]digits[.digits][blanks] (a comma for the point)
// with at most 15 digits in all: false for any other text.  The digits as an
// integer are below 10^15 < 2^53 and the power of ten dividing them is exact,
// so the one division, rounded to nearest as every double operation is,
// gives the double nearest the decimal the text writes: what from_chars
// gives for it.  A sign on zero is kept ("-0" is -0.0) as from_chars keeps
// it.
bool ParsePlainNumber(std::string_view text, double* out) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && *p == ' ') ++p;
  const bool negative = p != end && *p == '-';
  p += negative;
  // Digits beyond 19 wrap the unsigned sum; such a text is not taken here.
  uint64_t digits = 0;
  const char* const first = p;
  for (; p != end && static_cast<unsigned char>(*p - '0') < 10; ++p) {
    digits = digits * 10 + static_cast<uint64_t>(*p - '0');
  }
  long count = p - first, decimals = 0;
  if (p != end && (*p == '.' || *p == ',')) {
    const char* const point = ++p;
    for (; p != end && static_cast<unsigned char>(*p - '0') < 10; ++p) {
      digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    }
    decimals = p - point;
    count += decimals;
  }
  while (p != end && *p == ' ') ++p;
  if (p != end || count == 0 || count > 15) return false;
  double v = static_cast<double>(digits);
  if (decimals > 0) v /= kExactPow10[decimals];
  *out = negative ? -v : v;
  return true;
}

}  // namespace

double ParseNumberText(std::string_view text) {
  if (double v; ParsePlainNumber(text, &v)) return v;
  text = TrimBlanks(text);
  if (text.empty() || text.size() > 64) return 0.0;
  char buf[80];
  size_t n = 0;
  // A decimal comma, as some programs write under their locale, stands for
  // the point.
  for (char c : text) buf[n++] = c == ',' ? '.' : c;
  const char* first = buf;
  if (*first == '+') ++first;  // from_chars takes no plus sign
  double v = 0.0;
  // from_chars reads a point whatever the process's locale, and stops at the
  // first byte that cannot continue the number.
  const auto r = std::from_chars(first, buf + n, v, std::chars_format::general);
  if (r.ec != std::errc{} || !std::isfinite(v)) return 0.0;
  return v;
}

NumberText ClassifyNumberText(std::string_view text) {
  text = TrimBlanks(text);
  if (text.empty()) return NumberText::kBlank;
  size_t i = text[0] == '-' ? 1 : 0;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  char separator = 0;
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    separator = text[i++];
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (i != text.size() || digits == 0) return NumberText::kMalformed;
  return separator == ',' ? NumberText::kDecimalComma : NumberText::kWellFormed;
}

}  // namespace storage
