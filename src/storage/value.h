// Field definitions and the values read from and stored into records.
#ifndef PRESTADORES_STORAGE_VALUE_H_
#define PRESTADORES_STORAGE_VALUE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace storage {

// A calendar date; year 0 means the empty date (eight blanks on disk).
struct Date {
  int year = 0;
  int month = 0;
  int day = 0;

  bool empty() const { return year == 0; }
  bool valid() const;  // empty, or a real day of the Gregorian calendar
  // "YYYYMMDD", or eight blanks for the empty date.
  std::string ToDbf() const;
  // Parses eight digits; anything else (blanks included) gives the empty date.
  static Date FromDbf(std::string_view text);
  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date&, const Date&) = default;
};

// What a field holds once read: C -> std::string (stored bytes, trailing
// blanks kept), N/F -> double, D -> Date, L -> bool.
using Value = std::variant<std::string, double, Date, bool>;

struct FieldDef {
  std::string name;  // upper case on disk, at most 10 characters
  char type = 'C';   // C, N, D, L; tables from elsewhere may carry others
  int width = 0;
  int decimals = 0;
  int offset = 0;  // byte offset in the record, 1 past the deletion mark for the first field
};

// True for the field types the layer reads and writes (C, N, F, D, L).
bool IsSupportedType(char type);

// Text of `value` as an N field of `width` and `decimals` stores it:
// right-aligned, blank-padded, exactly `decimals` decimals after a point,
// whatever the process's locale.  Returns false and
// fills the width with '*' when the number does not fit.
bool FormatNumber(double value, int width, int decimals, std::string* out);

// ParseNumber for any text.
double ParseNumberText(std::string_view text);

// Number held by the stored text of an N field; blanks or garbage read as 0.
// Reads a point whatever the process's locale, and a decimal comma (written
// by other programs under their locale) as the point it stands for.
inline double ParseNumber(std::string_view text) {
  // The commonest field first, in line: blanks, then up to 15 digits to the
  // end (a count, a code, whole pesos), an integer a double holds exactly.
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && *p == ' ') ++p;
  const char* const first = p;
  // Unsigned: past 19 digits the sum wraps, and such a text is not taken.
  uint64_t digits = 0;
  for (; p != end && static_cast<unsigned char>(*p - '0') < 10; ++p) {
    digits = digits * 10 + static_cast<uint64_t>(*p - '0');
  }
  if (p == end && p != first && p - first <= 15) {
    return static_cast<double>(static_cast<int64_t>(digits));
  }
  return ParseNumberText(text);
}

// How the stored text of an N field is written.
enum class NumberText {
  kBlank,         // blanks only: reads as 0
  kWellFormed,    // [blanks][-]digits[.digits][blanks]
  kDecimalComma,  // as well formed, with a comma in place of the point
  kMalformed,     // anything else: '*' of an overflow, letters, a second sign
};
NumberText ClassifyNumberText(std::string_view text);

}  // namespace storage

#endif  // PRESTADORES_STORAGE_VALUE_H_
