/*
 * Checks how KeyExpr turns an index-key expression into fixed-width key bytes from a raw record,
 * using a five-field layout that Fields() and Record() keep in step. Parse takes the expression
 * and the field list, and each KeyExpr it returns gives back its text, its key length and, through
 * Evaluate, the key built from a record. Bad expressions and records too short for their fields
 * raise StorageError, whose description quotes the expression.
 */
#include "storage/key_expr.h"

#include <gtest/gtest.h>

#include "storage/error.h"

namespace storage {
namespace {

// CODLOC N(4), NROBONO N(8), NOMBRE C(12), IMPORTE N(10,2), STR C(3).
std::vector<FieldDef> Fields() {
  // Each field is name, type, width, decimals and byte offset; offsets start at 1 because Record
  // puts one leading byte before the first field, so STR sits at 35 and a record is 38 bytes long.
  return {{"CODLOC", 'N', 4, 0, 1},
          {"NROBONO", 'N', 8, 0, 5},
          {"NOMBRE", 'C', 12, 0, 13},
          {"IMPORTE", 'N', 10, 2, 25},
          {"STR", 'C', 3, 0, 35}};
}

// Callers must pass texts exactly 4, 8 and 10 characters wide, or every later field shifts off its
// offset.
std::string Record(std::string_view codloc, std::string_view nrobono, std::string_view importe) {
  return " " + std::string(codloc) + std::string(nrobono) + "Perez Juan  " + std::string(importe) +
         "xyz";
}

TEST(KeyExprTest, EvaluatesForms) {
  struct Case {
    const char* expr;
    std::string record;
    std::string key;
  };
  // Keys are the concatenated field widths, so the first case is 4 + 8 = 12 bytes, and
  // STR(IMPORTE) alone is 10 bytes: 1234.50 rounds up to 1235, padded on the left.
  const Case cases[] = {
      {"STR(CODLOC,4)+STR(NROBONO,8)", Record("  12", "     345", "      0.00"), "  12     345"},
      {" str( codloc , 4 )+ Str(NroBono,8) ", Record("  12", "     345", "      0.00"),
       "  12     345"},
      {"NOMBRE", Record("  12", "     345", "      0.00"), "Perez Juan  "},
      {"nombre+STR(CODLOC,2)", Record("   7", "       1", "      0.00"), "Perez Juan   7"},
      // Default width 10, rounding of halves away from zero.
      {"STR(IMPORTE)", Record("   1", "       1", "   1234.50"), "      1235"},
      {"STR(IMPORTE,6)", Record("   1", "       1", "     -2.50"), "    -3"},
      {"STR(IMPORTE,8,1)", Record("   1", "       1", "   1234.56"), "  1234.6"},
      // Too wide for the width: asterisks.
      {"STR(IMPORTE,3)", Record("   1", "       1", "   1234.56"), "***"},
      // Blank numbers read as zero.
      {"STR(CODLOC,2)", Record("    ", "       1", "      0.00"), " 0"},
      // A field named like the function.
      {"STR+STR(CODLOC,1)", Record("   5", "       1", "      0.00"), "xyz5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    KeyExpr k = KeyExpr::Parse(c.expr, Fields());
    // The text is kept exactly as written, spaces and case included, as the second case shows.
    EXPECT_EQ(k.text(), c.expr);
    // The key length is fixed at parse time and must match every evaluated key.
    EXPECT_EQ(k.key_length(), static_cast<int>(c.key.size()));
    EXPECT_EQ(k.Evaluate(c.record), c.key);
  }
}

// STR() of whole numbers takes a shorter path; it must give exactly what
// the general formatting gives, signs, zeros and overflow included.
TEST(KeyExprTest, WholeNumbersFormatLikeAnyNumber) {
  // These include blank, signed, zero-padded, inner-space, decimal and decimal-comma texts, so the
  // shorter path is held to the general one on odd input too.
  const char* stored[] = {"       0", "      -0", "     -12", "00000007", "   42   ", "99999999",
                          "-9999999", "       -", "  1 2   ", "   +5   ", "    1.50", "   -2,50"};
  const std::pair<int, int> formats[] = {{1, 0}, {2, 0}, {3, 0}, {8, 0}, {12, 0}, {6, 2}, {12, 3}};
  for (const char* text : stored) {
    for (auto [width, decimals] : formats) {
      std::string expr =
          "STR(NROBONO," + std::to_string(width) + "," + std::to_string(decimals) + ")";
      SCOPED_TRACE(expr + " of '" + text + "'");
      std::string want;
      // The expected key is not written out; it is whatever ParseNumber followed by FormatNumber
      // produce for the same text and format.
      FormatNumber(ParseNumber(text), width, decimals, &want);
      EXPECT_EQ(KeyExpr::Parse(expr, Fields()).Evaluate(Record("   1", text, "      0.00")), want);
    }
  }
}

TEST(KeyExprTest, RejectsBadExpressions) {
  struct Case {
    const char* expr;
    ErrorCode code;
  };
  const Case cases[] = {
      {"CODIGO", ErrorCode::kNoField},
      {"STR(NOMBRE,4)", ErrorCode::kArgument},  // not numeric
      {"STR(CODLOC,4", ErrorCode::kArgument},
      {"STR(CODLOC,0)", ErrorCode::kArgument},
      {"CODLOC+", ErrorCode::kArgument},
      {"CODLOC NOMBRE", ErrorCode::kArgument},
      {"", ErrorCode::kArgument},
      {"STR(CODLOC,241)", ErrorCode::kArgument},  // key too long
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    try {
      KeyExpr::Parse(c.expr, Fields());
      ADD_FAILURE() << "parsed";
    } catch (const StorageError& e) {
      EXPECT_EQ(e.error().code(), c.code);
      // Each error description must contain the expression that failed.
      EXPECT_NE(e.error().description().find(c.expr), std::string::npos);
    }
  }
}

TEST(KeyExprTest, ShortRecordIsAnError) {
  KeyExpr k = KeyExpr::Parse("NOMBRE", Fields());
  // NOMBRE needs bytes 13 to 24, and this record has only 4.
  EXPECT_THROW(k.Evaluate("  12"), StorageError);
}

}  // namespace
}  // namespace storage
