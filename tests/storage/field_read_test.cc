// Reading fields by name: the typed readers and the number parser give, bit
// for bit, what reading through the general parser gives, on every kind of
// stored text; names are found in any letter case and never mistaken.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "storage/ascii.h"
#include "storage/engine.h"
#include "storage/scoped_error_handler.h"
#include "test_util.h"

namespace {

using storage::Date;
using storage::Engine;

// The parser as it was before its short path: trimmed text, a comma for the
// point, through from_chars.  The oracle for ParseNumber.
double GeneralParse(std::string_view text) {
  // Only spaces are trimmed, so "  \t1" keeps its tab; from_chars does not skip whitespace, fails
  // on it, and the result is 0.0.
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  text = text.substr(b, e - b);
  // Empty text and text over 64 characters read as 0.0 without parsing; the long runs of nines in
  // the tricky cases probe this limit.
  if (text.empty() || text.size() > 64) return 0.0;
  std::string buf(text);
  // Commas become points, so "1850,50" reads 1850.5. The end pointer of from_chars is never
  // checked, so "1,2,3" reads 1.2, "12A" reads 12 and "1 2" reads 1.
  for (char& c : buf) c = c == ',' ? '.' : c;
  const char* first = buf.data();
  // from_chars rejects a leading '+', so one is skipped and "+3" reads 3; "-+1" and "--1" still
  // fail and read 0.
  if (*first == '+') ++first;
  double v = 0.0;
  const auto r = std::from_chars(first, buf.data() + buf.size(), v, std::chars_format::general);
  // A parse error, including result_out_of_range, or a non-finite value gives 0.0. "-0" passes
  // this check and stays negative zero.
  if (r.ec != std::errc{} || !std::isfinite(v)) return 0.0;
  return v;
}

// Same double, sign of zero included.
void ExpectSameBits(std::string_view text) {
  // Comparing bit patterns separates -0.0 from 0.0, which compare equal as doubles, so "-0" and "
  // -0.00" must give negative zero from both parsers.
  EXPECT_EQ(std::bit_cast<uint64_t>(storage::ParseNumber(text)),
            std::bit_cast<uint64_t>(GeneralParse(text)))
      << "'" << text << "' read " << storage::ParseNumber(text) << ", general "
      << GeneralParse(text);
}

TEST(FieldReadTest, ParseNumberMatchesTheGeneralParserOnTrickyText) {
  const char* cases[] = {
      "", "        ", "0", "   42", "42   ", "  -17.5 ", "-0", "  -0.00", "+3", "1850,50",
      "2162.25", ".5", "-.5", "5.", "-", ".", "-.", "********", "***.**", "12A", "A12", "1 2",
      "1-2", "--1", "-+1", "1e3", "1.2.3", "1,2,3", "  0.1", "0.3", "123456789012345",
      "1234567890123.45", "0.000000000000001", "9999999999999999", "12345678901234567890",
      "-99999999999999.9", "00000000000000000001", "1234567.1234567890123", "  \t1", "1\t",
      "\x31\x00", "99999999999999999999999999999999999999999999999999999999999999999",
      "9999999999999999999999999999999999999999999999999999999999999999999",
      // Blanks and digits of a short field, and near misses.
      "   7", "0000", "12345678", "99999999", " 1234567", "1234 ", "12 4", " 1 2345", "    ",
      "        ", "   -12", "  12.5", "123:", "/123", "\xb1\xb2\xb3\xb4", "\x10 123"};
  for (const char* c : cases) ExpectSameBits(c);
  // As a const char*, "\x31\x00" above stops at its NUL; here the explicit length of 2 makes the
  // parsers see the NUL byte after the 7.
  ExpectSameBits(std::string_view("7\0", 2));
}

TEST(FieldReadTest, ParseNumberMatchesTheGeneralParserOnRandomText) {
  // A fixed seed repeats the same 100000 texts on every run, so a failing text comes back.
  std::mt19937 rng(20091);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::string alphabet = "   --+.,**eA0123456789";
  std::string text;
  for (int round = 0; round < 100000; ++round) {
    text.clear();
    // pick(21) gives 0 to 20 characters. The alphabet repeats space and '-', so blanks and signs
    // come up more often than the other characters.
    if (round % 2 == 0) {
      // Any bytes of the kinds a number field holds.
      for (int n = pick(21); n > 0; --n) text += alphabet[pick(int(alphabet.size()))];
    } else {
      // Well formed: blanks, a sign, up to 20 digits with a point among them.
      const int width = 1 + pick(20), digits = 1 + pick(width);
      // point lies in [0, digits], and a point is written only before digit d when d == point and
      // d > 0. Point 0 or point == digits therefore gives an integer; width 6, digits 4, point 2
      // gives "  12.34", optionally with a '-'.
      const int point = pick(digits + 1);
      text.assign(width - digits, ' ');
      if (pick(3) == 0) text += '-';
      for (int d = 0; d < digits; ++d) {
        if (d == point && d > 0) text += pick(4) == 0 ? ',' : '.';
        text += static_cast<char>('0' + pick(10));
      }
    }
    ExpectSameBits(text);
    // Stops at the first failing text instead of reporting thousands.
    if (HasFailure()) break;
  }
}

class FieldReadTableTest : public ::testing::Test {
 protected:
  FieldReadTableTest() {
    // Each test starts on one freshly appended blank record of this seven-field table; the field
    // order fixes the indexes the tests expect, such as N20 at 1.
    db.DBCREATE("F.DBF", {{"N0", 'N', 8, 0},
                          {"N20", 'N', 20, 4},
                          {"FECHA", 'D', 8, 0},
                          {"TEXTO", 'C', 10, 0},
                          {"OK", 'L', 1, 0},
                          {"A_B9", 'C', 2, 0},
                          {"PORCENTAJE", 'N', 6, 2}});
    EXPECT_TRUE(db.DBUSEAREA(true, "", "F", "", false));
    db.Current().DBAPPEND();
  }
  // Declared before db, so it is built before the engine and destroyed after it.
  testutil::ScratchDir dir;
  Engine db;
};

TEST_F(FieldReadTableTest, TypedReadersGiveTheStoredValue) {
  auto& t = db.Current();
  // Each text fills the 8-wide N0 field exactly, so the reader sees these bytes unpadded. For
  // example "1,5     " must read 1.5 and "********" must read 0, as GeneralParse gives.
  const char* numbers[] = {"        ", "      42", "   -0.00", "-1234.50", "********", "12A     ",
                           " 1 2    ", "00000001", "1,5     ", "   .5   ", "-       "};
  for (const char* n : numbers) {
    t.FieldPutBytes(t.FieldIndex("N0"), n);
    EXPECT_EQ(std::bit_cast<uint64_t>(t.GetNumber("N0")), std::bit_cast<uint64_t>(GeneralParse(n)))
        << n;
  }
  const char* wide[] = {"    1234567890.1234", "-999999999999999.99", "99999999999999999999",
                        "********************", "                    "};
  for (const char* n : wide) {
    t.FieldPutBytes(t.FieldIndex("N20"), n);
    // The lower-case name also checks that lookup ignores case.
    EXPECT_EQ(std::bit_cast<uint64_t>(t.GetNumber("n20")), std::bit_cast<uint64_t>(GeneralParse(n)))
        << n;
  }
  struct {
    const char* bytes;
    Date date;
  } dates[] = {{"20090315", {2009, 3, 15}},
               {"        ", {}},
               {"20090230", {}},
               {"2009031 ", {}},
               {" 2009031", {}},
               {"2009-3-1", {}},
               {"00000000", {}},
               {"99991231", {9999, 12, 31}}};
  // A date that does not exist, such as 20090230, a malformed one, or all zeros must read as the
  // empty Date{}.
  for (const auto& d : dates) {
    t.FieldPutBytes(t.FieldIndex("FECHA"), d.bytes);
    EXPECT_EQ(t.GetDate("fecha"), d.date) << d.bytes;
  }
  for (const char* s : {"", "AB", "  AB  ", "ABCDEFGHIJ", "\xe1\xe9"}) {
    t.FieldPutBytes(t.FieldIndex("TEXTO"), s);
    // Shorter text comes back padded with blanks to the width of 10, so "AB" reads "AB        ".
    std::string stored = std::string(s) + std::string(10 - std::string(s).size(), ' ');
    EXPECT_EQ(t.GetText("Texto"), stored);
    EXPECT_EQ(t.GetTextView("TEXTO"), stored);
  }
  // Another type's reader gives its empty value; so does a missing field.
  t.FieldPut("OK", true);
  t.FieldPut("FECHA", Date{2009, 3, 15});
  EXPECT_EQ(t.GetNumber("TEXTO"), 0);
  EXPECT_EQ(t.GetNumber("FECHA"), 0);
  EXPECT_EQ(t.GetDate("N0"), Date{});
  EXPECT_EQ(t.GetText("N0"), "");
  EXPECT_EQ(t.GetText("FECHA"), "");
  EXPECT_EQ(t.GetText("OK"), "");
  EXPECT_TRUE(t.GetLogical("OK"));
  // While quiet lives, each error reported through db.context() is answered with kDefault; the
  // NADA lookups below run under it.
  storage::ScopedErrorHandler quiet(
      db.context(), [](const storage::Error&) { return storage::ErrorAction::kDefault; });
  EXPECT_EQ(t.GetNumber("NADA"), 0);
  EXPECT_EQ(t.GetText("NADA"), "");
  EXPECT_EQ(t.GetDate("NADA"), Date{});
}

TEST_F(FieldReadTableTest, NamesMatchInAnyCaseAndOnlyWhole) {
  auto& t = db.Current();
  // The first field whose name is the query in ASCII letters of any case.
  auto reference = [&](std::string_view name) {
    for (size_t i = 0; i < t.fields().size(); ++i) {
      if (storage::EqualsIgnoreCase(t.fields()[i].name, name)) return static_cast<int>(i);
    }
    return -1;
  };
  // Besides prefixes, extensions and a trailing blank, the queries use '@', '`', '[' and '{',
  // which sit next to the letters in ASCII. Only the std::string("N0\0", 3) entry keeps its NUL;
  // the other literals stop at it.
  const std::string queries[] = {"N0",
                                 "n0",
                                 "N",
                                 "N00",
                                 "N20",
                                 "FECHA",
                                 "fEcHa",
                                 "FECH",
                                 "FECHAS",
                                 "TEXTO",
                                 "OK",
                                 "ok",
                                 "Ok",
                                 "A_B9",
                                 "a_b9",
                                 "A_b9 ",
                                 "PORCENTAJE",
                                 "porcentaje",
                                 "PORCENTAJ",
                                 "PORCENTAJES",
                                 "PORCENTAJE\0",
                                 "A@B9",
                                 "A`B9",
                                 "A{B9",
                                 "A[B9",
                                 "\xc1_B9",
                                 "",
                                 "OK\0",
                                 std::string("N0\0", 3),
                                 "0N",
                                 "N0N0N0N0N0N0N0N0N0"};
  // Twice over, from every place the search may start.
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& q : queries) {
      EXPECT_EQ(t.FieldIndex(q), reference(q)) << "'" << q << "'";
      // The FECHA lookup between queries and the second pass mean each query follows a different
      // earlier search.
      t.FieldIndex("FECHA");
    }
  }
  // Another name written where a name was found is a name of its own.
  char name[12] = "FECHA";
  for (const char* now : {"FECHA", "TEXTO", "NADA", "texto", "OK", "FECHA"}) {
    std::strcpy(name, now);
    EXPECT_EQ(t.FieldIndex(name), reference(name)) << now;
    EXPECT_EQ(t.FieldIndex("N20"), 1);
  }
}

}  // namespace
