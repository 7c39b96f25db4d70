/*
 * Checks EditMask, which is built from a picture and the bound value's type. It formats a value
 * into a fixed-width text buffer, reports which positions are literal and what each typed key
 * becomes, and parses an edited buffer back into a Value. A parse result is empty when the buffer
 * holds no valid value.
 */
#include "ui/get/get_mask.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

using storage::Date;
using storage::Value;

// Each case formats the value with a mask made from the same picture and value. A number too wide
// for the mask, such as 123 in "@Z 99", fills every position with asterisks.
TEST(GetMaskTest, FormatsValuesIntoTheBuffer) {
  struct Case {
    const char* picture;
    Value value;
    QString shown;
  } cases[] = {
      {"99", Value(0.0), " 0"},
      {"@Z 9999", Value(0.0), "   0"},
      {"@Z 9999", Value(12.0), "  12"},
      {"@Z 99999999", Value(1234567.0), " 1234567"},
      {"@Z 999999.99", Value(0.0), "     0.00"},
      {"@Z 999999.99", Value(12.5), "    12.50"},
      {"@Z 999.99", Value(-1.25), " -1.25"},
      {"9", Value(7.0), "7"},
      {"@Z 99", Value(123.0), "**"},
      {"@Z 999.99", Value(1234.0), "******"},
      {"", Value(Date{}), "  /  /    "},
      {"", Value(Date{2009, 2, 28}), "28/02/2009"},
      {"@!", Value(std::string("abc  ")), "abc  "},
      {"!XXXX", Value(std::string("A01 ")), "A01 "},
      {"", Value(std::string("x\xA4y")), "xñy"},  // code page 850
  };
  for (const Case& c : cases) {
    EditMask m = EditMask::Make(c.picture, c.value);
    EXPECT_EQ(m.Format(c.value).toStdString(), c.shown.toStdString()) << c.picture;
  }
}

TEST(GetMaskTest, PositionsAndAcceptedKeys) {
  EditMask date = EditMask::Make("", Value(Date{}));
  EXPECT_EQ(date.kind(), MaskKind::kDate);
  EXPECT_EQ(date.size(), 10);
  // For a date, positions 2 and 5 hold the slashes. Next(1) skips the slash and lands on 3, and
  // Last() is 9, the last year digit.
  EXPECT_TRUE(date.IsLiteral(2));
  EXPECT_EQ(date.Next(1), 3);
  EXPECT_EQ(date.Last(), 9);
  EXPECT_FALSE(date.Accept(0, 'a'));
  EXPECT_FALSE(date.Accept(0, '-'));
  EXPECT_EQ(date.Accept(0, '3'), QChar('3'));

  EditMask number = EditMask::Make("@Z 999999.99", Value(0.0));
  EXPECT_EQ(number.size(), 9);
  // The "@Z " prefix takes no position. Nine positions remain, the point sits at 6 and the first
  // decimal digit at 7.
  EXPECT_EQ(number.DecimalPos(), 7);
  EXPECT_TRUE(number.IsLiteral(6));
  EXPECT_EQ(number.Accept(0, '-'), QChar('-'));
  EXPECT_FALSE(number.Accept(0, 'x'));
  // Without a template a number takes the field's width and decimals.
  EditMask plain = EditMask::Make("", Value(0.0), 6, 2);
  // With width 6 and 2 decimals the point falls at 3, so the decimals start at 4.
  EXPECT_EQ(plain.size(), 6);
  EXPECT_EQ(plain.DecimalPos(), 4);

  // "!XXXX" gives no more positions than the variable is long.
  EditMask diag = EditMask::Make("!XXXX", Value(std::string(4, ' ')));
  EXPECT_EQ(diag.size(), 4);
  // "!" upper-cases only its own position; an "X" position keeps the case that was typed.
  EXPECT_EQ(diag.Accept(0, 'a'), QChar('A'));
  EXPECT_EQ(diag.Accept(1, 'b'), QChar('b'));
  EditMask upper = EditMask::Make("@!", Value(std::string(30, ' ')));
  EXPECT_EQ(upper.size(), 30);
  // "@!" upper-cases every position, including non-ASCII letters.
  EXPECT_EQ(upper.Accept(29, QChar(0xF1)), QChar(0xD1));  // ñ -> Ñ
}

TEST(GetMaskTest, ParsesTheBufferBack) {
  EditMask number = EditMask::Make("@Z 999999.99", Value(0.0));
  // Blanks inside the integer or decimal part are ignored, so "12    .5 " reads as 12.5, and an
  // all-blank number reads as zero.
  EXPECT_EQ(std::get<double>(*number.Parse("12    .5 ")), 12.5);
  EXPECT_EQ(std::get<double>(*number.Parse("-3    .  ")), -3.0);
  EXPECT_EQ(std::get<double>(*number.Parse("      .  ")), 0.0);
  EditMask date = EditMask::Make("", Value(Date{}));
  struct Case {
    QString buffer;
    std::optional<Date> date;
  } dates[] = {{"28/02/2009", Date{2009, 2, 28}}, {"31/02/2009", std::nullopt},
               {"29/02/2008", Date{2008, 2, 29}}, {"  /  /    ", Date{}},
               {"12/  /2009", std::nullopt},      {"00/00/0000", std::nullopt}};
  for (const Case& c : dates) {
    auto v = date.Parse(c.buffer);
    ASSERT_EQ(v.has_value(), c.date.has_value()) << c.buffer.toStdString();
    if (v) {
      EXPECT_EQ(std::get<Date>(*v), *c.date);
    }
  }
  EditMask text = EditMask::Make("!XXXX", Value(std::string(6, ' ')));
  // The parsed text is padded to the variable's length of 6 and converted back to the byte
  // encoding used when formatting.
  EXPECT_EQ(std::get<std::string>(*text.Parse("Añ1")),
            "A\xA4"
            "1   ");
}

}  // namespace
}  // namespace ui
