// Numbers in N fields are written and read with a point whatever the
// process's locale: a desktop in Spanish or German has a decimal comma, and
// the screens take the locale from the environment at start-up.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "storage/engine.h"
#include "storage/value.h"
#include "test_util.h"

namespace {

using storage::NumberText;

// Sets the whole locale for a scope and puts the one before back.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) : old_(std::setlocale(LC_ALL, nullptr)) {
    ok_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~ScopedLocale() { std::setlocale(LC_ALL, old_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_ = false;
};

// The locales of the users' desktops; scripts/setup.sh generates them.
const char* const kLocales[] = {"C", "es_AR.UTF-8", "de_DE.UTF-8"};

TEST(LocaleTest, NumbersAreWrittenAndReadWithAPointUnderEveryLocale) {
  struct Case {
    double value;
    int width, decimals;
    const char* text;
  };
  const Case cases[] = {
      {1850, 9, 2, "  1850.00"}, {2162.25, 9, 2, "  2162.25"}, {100, 6, 2, "100.00"},
      {-0.004, 6, 2, "  0.00"},  {1.005, 6, 2, "  1.01"},      {123456, 6, 0, "123456"},
      {1234567, 6, 0, "******"}, {0.5, 4, 1, " 0.5"},
  };
  for (const char* name : kLocales) {
    ScopedLocale locale(name);
    ASSERT_TRUE(locale.ok()) << name << " is not installed (bash scripts/setup.sh)";
    for (const Case& c : cases) {
      std::string out;
      storage::FormatNumber(c.value, c.width, c.decimals, &out);
      EXPECT_EQ(out, c.text) << name << ": " << c.value;
    }
    EXPECT_EQ(storage::ParseNumber("  2162.25"), 2162.25) << name;
    EXPECT_EQ(storage::ParseNumber("  -17.5 "), -17.5) << name;
    EXPECT_EQ(storage::ParseNumber("+3"), 3) << name;
    // Another program's decimal comma reads as the number it meant.
    EXPECT_EQ(storage::ParseNumber("  1850,50"), 1850.5) << name;
    EXPECT_EQ(storage::ParseNumber("    "), 0) << name;
    EXPECT_EQ(storage::ParseNumber("abc"), 0) << name;
  }
}

TEST(LocaleTest, StoredNumberTextsAreClassified) {
  const std::pair<const char*, NumberText> cases[] = {
      {"      ", NumberText::kBlank},          {"  12.50", NumberText::kWellFormed},
      {"-3", NumberText::kWellFormed},         {"  .5", NumberText::kWellFormed},
      {" 1850,00", NumberText::kDecimalComma}, {"******", NumberText::kMalformed},
      {"150.00x", NumberText::kMalformed},     {"1 5", NumberText::kMalformed},
      {"--1", NumberText::kMalformed},         {"1.2.3", NumberText::kMalformed},
      {".", NumberText::kMalformed},           {"0x10", NumberText::kMalformed},
  };
  for (const auto& [text, form] : cases) {
    EXPECT_EQ(storage::ClassifyNumberText(text), form) << "'" << text << "'";
  }
}

// A table written and read back under a decimal-comma locale: the bytes on
// disk carry a point, and the cents survive a read and a rewrite.
TEST(LocaleTest, TablesKeepTheirCentsUnderADecimalCommaLocale) {
  testutil::ScratchDir dir;
  ScopedLocale locale("de_DE.UTF-8");
  ASSERT_TRUE(locale.ok()) << "de_DE.UTF-8 is not installed (bash scripts/setup.sh)";
  {
    storage::Engine db;
    db.DBCREATE("T.DBF", {{"IMPORTE", 'N', 9, 2}, {"PORC", 'N', 6, 2}});
    ASSERT_TRUE(db.DBUSEAREA(true, "", "T", "", false));
    db.Current().DBAPPEND();
    db.Current().FieldPut("IMPORTE", 2162.25);
    db.Current().FieldPut("PORC", 100.0);
    // Read and written again, as a change with nothing changed does.
    db.Current().FieldPut("IMPORTE", db.Current().GetNumber("IMPORTE"));
    db.DBCLOSEAREA();
  }
  const auto bytes = testutil::ReadFile(dir / "T.DBF");
  const std::string record(bytes.end() - 17, bytes.end() - 1);
  EXPECT_EQ(record, "   2162.25100.00");
  storage::Engine db;
  ASSERT_TRUE(db.DBUSEAREA(true, "", "T", "", true));
  EXPECT_EQ(db.Current().GetNumber("IMPORTE"), 2162.25);
  EXPECT_EQ(db.Current().GetNumber("PORC"), 100.0);
}

}  // namespace
