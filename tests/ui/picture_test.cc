/*
 * Checks TRANSFORM, which turns numbers, dates, logicals and strings into text through a picture
 * and an optional decimal count. Each table row pairs a value, a picture and decimals with the
 * exact text expected, spaces included, so any change of width or alignment fails.
 */
#include "ui/get/picture.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

struct Case {
  storage::Value value;
  const char* picture;
  // -1 leaves the decimals to the picture or to the value, as the rows with an empty picture show.
  int decimals;
  const char* text;
};

TEST(PictureTest, NumbersThroughPictures) {
  // Under @E, ',' groups with '.' and '.' becomes ','. A value too wide for its picture fills
  // every place with '*': 1000000 in '@E 999,999' gives seven stars. @Z blanks a value that rounds
  // to zero, @B drops leading blanks, and @R lays '-' or ':' between digits.
  const Case cases[] = {
      {1234.0, "@E 999,999", -1, "  1.234"},
      {12.0, "@E 999,999", -1, "     12"},
      {0.0, "@E 999,999", -1, "      0"},
      {999999.0, "@E 999,999", -1, "999.999"},
      {1000000.0, "@E 999,999", -1, "*******"},
      {-1234.0, "@E 999,999", -1, " -1.234"},
      {-123456.0, "@E 999,999", -1, "*******"},
      {0.0, "@EZ 999,999", -1, "       "},
      {0.0, "@EZ 99,999", -1, "      "},
      {0.004, "@EZ 99,999", -1, "      "},
      {7.0, "@EZ 99,999", -1, "     7"},
      {1500.0, "@E 99,999", -1, " 1.500"},
      {1234.5, "@E 99,999.99", -1, " 1.234,50"},
      {0.5, "@E 99,999.99", -1, "     0,50"},
      {2.005, "@E 99,999.99", -1, "     2,01"},
      {-0.001, "@E 99,999.99", -1, "     0,00"},
      {123456.0, "@E 99,999.99", -1, "*********"},
      {1234567.891, "@E 9,999,999.99", -1, "1.234.567,89"},
      {12345.0, "@E 999,999.99", -1, " 12.345,00"},
      {12345678.0, "@E 99,999,999", -1, "12.345.678"},
      {12345678.0, "@E 999,999,999", -1, " 12.345.678"},
      {1234.5, "99,999.99", -1, " 1,234.50"},
      {420101.0, "@R 99-99-99", -1, "42-01-01"},
      {1234.0, "@R 99-99-99", -1, "  -12-34"},
      {1234567.0, "@R 99-99-99", -1, "********"},
      {930.0, "@R 99:99", -1, " 9:30"},
      {1200.0, "@R 99:99", -1, "12:00"},
      {0.5, ".99", -1, ".50"},
      {42.0, "9999", -1, "  42"},
      {42.0, "@B 9999", -1, "42"},
      // No picture: digits without leading blanks.
      {1234.0, "", -1, "1234"},
      {-7.0, "", -1, "-7"},
      {12.5, "", -1, "12.5"},
      {12.5, "", 2, "12.50"},
      {12.0, "", 2, "12.00"},
      {3.0, "", 0, "3"},
      {1234.5, "@E", 2, "1234,50"},
      {0.0, "@Z", 2, "    "},
  };
  for (const Case& c : cases) {
    // std::get<double> throws on any other type, so this table holds doubles only.
    SCOPED_TRACE(std::string(c.picture) + " " + std::to_string(std::get<double>(c.value)));
    EXPECT_EQ(TRANSFORM(c.value, c.picture, c.decimals), c.text);
  }
}

TEST(PictureTest, DatesLogicalsAndTexts) {
  // Without @R, picture literals take the string's places: '123456' under '99-99-99' loses 3 and 6
  // to the dashes and blanks the last two places.
  const Case cases[] = {
      {storage::Date{2009, 2, 28}, "", -1, "28/02/2009"},
      {storage::Date{2009, 12, 3}, "@E", -1, "03/12/2009"},
      {storage::Date{}, "", -1, "  /  /    "},
      {true, "", -1, ".T."},
      {false, "", -1, ".F."},
      {std::string("abc  "), "", -1, "abc  "},
      {std::string("gripe"), "@!", -1, "GRIPE"},
      {std::string("abcd"), "!XXX", -1, "Abcd"},
      {std::string("ab"), "XXXX", -1, "ab  "},
      {std::string("abcdef"), "XXX", -1, "abc"},
      {std::string("123456"), "@R 99-99-99", -1, "12-34-56"},
      {std::string("123456"), "99-99-99", -1, "12-45-  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TRANSFORM(c.value, c.picture, c.decimals), c.text);
  }
}

// Integers give the same text as the equal double.
TEST(PictureTest, WholeNumbersOfAnyTypeGoThroughTheNumberForm) {
  EXPECT_EQ(TRANSFORM(1234, "@E 999,999"), "  1.234");
  EXPECT_EQ(TRANSFORM(int64_t{12345678}, "@E 99,999,999"), "12.345.678");
  EXPECT_EQ(TRANSFORM(930u, "@R 99:99"), " 9:30");
  EXPECT_EQ(TRANSFORM(true), ".T.");
}

}  // namespace
}  // namespace ui
