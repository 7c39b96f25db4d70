// Display pictures: values turned into text for browse columns, message
// texts and reports.  The text is produced once and never edited.
//
// A picture is an optional function part, "@" followed by function letters up
// to the first blank, then a template.  Functions:
//   E  swaps the roles of "," and "." in the text (1.234,50)
//   Z  a number equal to zero gives blanks as wide as the template
//   R  template characters that are not positions are inserted into texts
//   B  the result loses its leading blanks
//   !  letters of a text are turned to upper case
// Numbers: each "9" or "#" is a digit position, "." marks the decimals, ","
// separates thousands (shown only after a digit, a blank before the first
// digit), and any other template character is shown as it stands.  The number
// is rounded to the template's decimals (halves away from zero) and
// right-aligned; a minus sign takes the position before the first digit.  A
// number that does not fit fills every position with "*".
// Texts: "9", "#", "X", "A", "N", "L", "Y" and "!" are positions (the last
// one turns its letter to upper case); other template characters replace the
// character at their place, or are inserted with "@R".
// Dates are always "dd/mm/yyyy" (the empty date "  /  /    "); logicals ".T."
// or ".F.".
//
// Without a picture (or with functions only), a number is its digits without
// leading blanks and with `decimals` decimals; `decimals` < 0 means as few as
// the value needs (none for a whole number).  Texts are unchanged.
#ifndef PRESTADORES_UI_GET_PICTURE_H_
#define PRESTADORES_UI_GET_PICTURE_H_

#include <string>
#include <string_view>
#include <type_traits>

#include "storage/value.h"

namespace ui {

std::string TRANSFORM(const storage::Value& value, std::string_view picture = {},
                      int decimals = -1);

// Any number (whole numbers included) goes through the double form.
template <typename T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) std::string
    TRANSFORM(T number, std::string_view picture = {}, int decimals = -1) {
  return TRANSFORM(storage::Value(static_cast<double>(number)), picture, decimals);
}

// The date as "dd/mm/yyyy"; the empty date as "  /  /    ".
std::string DateText(const storage::Date& date);

}  // namespace ui

#endif  // PRESTADORES_UI_GET_PICTURE_H_
