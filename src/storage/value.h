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

// Number held by the stored text of an N field; blanks or garbage read as 0.
// Reads a point whatever the process's locale, and a decimal comma (written
// by other programs under their locale) as the point it stands for.
double ParseNumber(std::string_view text);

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
