#include "ui/browse/key_scale.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <string>
#include <vector>

#include "storage/engine.h"

namespace ui {
namespace {

// A one-field table indexed on `expression`, with the values appended in
// the order given, left on its controlling tag.
class KeyScaleTest : public ::testing::Test {
 protected:
  storage::WorkArea& Make(const storage::FieldDef& field, const std::string& expression,
                          const std::vector<storage::Value>& values) {
    const std::string path = dir_.filePath(QStringLiteral("T%1").arg(++tables_)).toStdString();
    db_.DBCREATE(path, {field});
    EXPECT_TRUE(db_.DBUSEAREA(true, "", path, "", false));
    storage::WorkArea& t = db_.Current();
    for (const storage::Value& v : values) {
      t.DBAPPEND();
      t.FieldPut(field.name, v);
    }
    t.ORDCREATE(path, "K", expression);
    return t;
  }

  QTemporaryDir dir_;
  storage::Engine db_;
  int tables_ = 0;
};

std::vector<storage::Value> Numbers(int from, int to) {
  std::vector<storage::Value> v;
  for (int i = to; i >= from; --i) v.emplace_back(double(i));  // record order is not key order
  return v;
}

TEST_F(KeyScaleTest, PlacesFollowTheKeysBetweenTheFirstAndTheLast) {
  struct Case {
    const char* name;
    storage::FieldDef field;
    const char* expression;
    std::vector<storage::Value> values;
    std::string key;  // the record looked at
    double place;
  } cases[] = {
      // Right-aligned numbers count as the numbers they spell.
      {"numbers", {"NRO", 'N', 6, 0}, "STR(NRO,6)", Numbers(1, 1001), "   501", 0.5},
      {"shared leading digits",
       {"NRO", 'N', 6, 0},
       "STR(NRO,6)",
       Numbers(5000, 5100),
       "  5025",
       0.25},
      {"first", {"NRO", 'N', 6, 0}, "STR(NRO,6)", Numbers(1, 1001), "     1", 0},
      {"last", {"NRO", 'N', 6, 0}, "STR(NRO,6)", Numbers(1, 1001), "  1001", 1},
      // Other keys count as bytes after the prefix the first and last share.
      {"text after a shared prefix",
       {"COD", 'C', 6, 0},
       "COD",
       {std::string("CODE-A"), std::string("CODE-Q"), std::string("CODE-I")},
       "CODE-I",
       0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storage::WorkArea& t = Make(c.field, c.expression, c.values);
    ASSERT_TRUE(t.DBSEEK(c.key));
    KeyScale scale;
    EXPECT_NEAR(scale.PlaceOf(&t), c.place, 1e-9);
    db_.DBCLOSEALL();
  }
}

TEST_F(KeyScaleTest, SeekLandsOnTheFirstRecordAtOrBeyondThePlace) {
  storage::WorkArea& t = Make({"NRO", 'N', 6, 0}, "STR(NRO,6)", Numbers(1, 1001));
  KeyScale scale;
  for (double place : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    SCOPED_TRACE(place);
    ASSERT_TRUE(scale.Seek(&t, place));
    ASSERT_FALSE(t.DBEOF());
    EXPECT_EQ(t.GetNumber("NRO"), 1 + std::ceil(place * 1000));
    EXPECT_GE(scale.PlaceOf(&t), place);
  }
  // A key added beyond the last is seen on the next call.
  t.DBAPPEND();
  t.FieldPut("NRO", 2001.0);
  ASSERT_TRUE(t.DBSEEK("  1001"));
  EXPECT_NEAR(scale.PlaceOf(&t), 0.5, 1e-9);
  t.DBGOBOTTOM();
  t.DBSKIP();
  EXPECT_EQ(scale.PlaceOf(&t), 1);  // end of file
}

TEST_F(KeyScaleTest, NoControllingTagOrNoKeysGivesNoPlace) {
  storage::WorkArea& t = Make({"NRO", 'N', 6, 0}, "STR(NRO,6)", Numbers(1, 10));
  KeyScale scale;
  t.ORDSETFOCUS(0);  // record order
  t.DBGOTO(3);
  EXPECT_EQ(scale.PlaceOf(&t), -1);
  EXPECT_FALSE(scale.Seek(&t, 0.5));
  EXPECT_EQ(t.RECNO(), 3u);
  db_.DBCLOSEALL();

  storage::WorkArea& empty = Make({"NRO", 'N', 6, 0}, "STR(NRO,6)", {});
  EXPECT_EQ(scale.PlaceOf(&empty), -1);
  EXPECT_FALSE(scale.Seek(&empty, 0.5));
}

}  // namespace
}  // namespace ui
