// A process killed in the middle of a change, simulated through the write
// seam: after every possible cut, the files on disk must open as a table
// whose tags know exactly its records, holding either what was there before
// the change or what the change made.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "storage/cdx_file.h"
#include "storage/engine.h"
#include "storage/key_expr.h"
#include "storage/path.h"
#include "storage/table_copy.h"
#include "storage/write_seam.h"
#include "test_util.h"

namespace {

using storage::Engine;
using storage::WorkArea;
namespace seam = storage::write_seam;

// Lets every write through again when a test ends, however it ends.
struct SeamReset {
  ~SeamReset() { seam::Reset(); }
};

class CrashTest : public ::testing::Test {
 protected:
  // A table "T" with tags ID = STR(ID,8) and NAME, records 1..n with ID i
  // and NAME "N<i>", every third one marked deleted.
  void MakeTable(int n) {
    std::filesystem::remove(dir / "T.CDX");
    Engine db;
    db.DBCREATE("T.DBF", {{"ID", 'N', 8, 0}, {"NAME", 'C', 10, 0}}, {.replace_existing = true});
    ASSERT_TRUE(db.DBUSEAREA(true, "", "T", "", false));
    auto& t = db.Current();
    t.ORDCREATE("T.CDX", "ID", "STR(ID,8)");
    t.ORDCREATE("T.CDX", "NAME", "NAME");
    for (int i = 1; i <= n; ++i) {
      t.DBAPPEND();
      t.FieldPut("ID", double(i));
      t.FieldPut("NAME", "N" + std::to_string(i));
      if (i % 3 == 0) t.DBDELETE();
    }
    db.DBCLOSEALL();
    table_ = testutil::ReadFile(dir / "T.DBF");
    index_ = testutil::ReadFile(dir / "T.CDX");
  }
  void Restore() {
    testutil::WriteFile(dir / "T.DBF", table_);
    testutil::WriteFile(dir / "T.CDX", index_);
  }

  // Opens "T" (shared, for writing, so that the open may bring the index up
  // to date) and checks that every tag holds one entry per record with the
  // record's key, and returns the IDs of the live records in natural order.
  std::vector<int> OpenAndCheck() {
    Engine db;
    db.settings().deleted_hidden = false;
    EXPECT_TRUE(db.DBUSEAREA(true, "", "T"));
    auto& t = db.Current();
    auto indexes = t.Indexes();
    EXPECT_EQ(indexes.size(), 1u);
    std::vector<int> live;
    for (storage::CdxTag* tag : indexes.at(0)->Tags()) {
      auto expr = storage::KeyExpr::Parse(tag->expression(), t.fields());
      std::vector<storage::CdxEntry> expected, actual;
      for (uint32_t r = 1; r <= t.RECCOUNT(); ++r) {
        t.DBGOTO(r);
        expected.push_back({expr.Evaluate(t.RecordBytes()), r});
      }
      std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return a.key != b.key ? a.key < b.key : a.recno < b.recno;
      });
      for (auto e = tag->First(); e; e = tag->Next(e->key, e->recno)) actual.push_back(*e);
      EXPECT_EQ(actual, expected) << "tag " << tag->name();
    }
    for (uint32_t r = 1; r <= t.RECCOUNT(); ++r) {
      t.DBGOTO(r);
      if (!t.DELETED()) live.push_back(static_cast<int>(t.GetNumber("ID")));
    }
    db.DBCLOSEALL();
    return live;
  }

  testutil::ScratchDir dir;
  SeamReset reset_;
  std::vector<uint8_t> table_, index_;
};

std::vector<int> LiveIds(int n) {
  std::vector<int> ids;
  for (int i = 1; i <= n; ++i) {
    if (i % 3 != 0) ids.push_back(i);
  }
  return ids;
}

TEST_F(CrashTest, PackCutAtAnyWriteLeavesTheOldTableOrThePackedOne) {
  MakeTable(200);
  const std::vector<int> live = LiveIds(200);
  int old_seen = 0, new_seen = 0;
  for (int64_t cut = 0;; ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " writes");
    Restore();
    {
      Engine db;
      ASSERT_TRUE(db.DBUSEAREA(true, "", "T", "", false));
      seam::StopAfter(cut);
      db.Current().DBPACK();
      db.DBCLOSEALL();
    }
    const bool finished = !seam::Stopped();
    seam::Reset();
    Engine db;
    ASSERT_TRUE(db.DBUSEAREA(true, "", "T"));
    const uint32_t count = db.Current().RECCOUNT();
    db.DBCLOSEALL();
    std::vector<int> ids = OpenAndCheck();
    EXPECT_EQ(ids, live);
    if (count == 200) {
      ++old_seen;
    } else {
      EXPECT_EQ(count, live.size());
      ++new_seen;
    }
    if (finished) break;
  }
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 1);  // the packed table also when only the index rename was lost
  EXPECT_FALSE(storage::FILE_EXISTS("T.DBF.new"));
  EXPECT_FALSE(storage::FILE_EXISTS("T.CDX.new"));
}

TEST_F(CrashTest, IndexRebuildCutAtAnyWriteLeavesTheOldIndexOrTheWholeNewOne) {
  MakeTable(200);
  const std::vector<int> live = LiveIds(200);
  // The new index holds the tags in the other order, which tells it apart.
  const std::vector<storage::CdxFile::TagDef> tags = {{"NAME", "NAME"}, {"ID", "STR(ID,8)"}};
  int old_seen = 0, new_seen = 0;
  for (int64_t cut = 0;; ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " writes");
    Restore();
    {
      Engine db;
      ASSERT_TRUE(db.DBUSEAREA("T", "T", {.shared = false, .structural_index = false}));
      seam::StopAfter(cut);
      db.Current().RebuildIndex("T.CDX", tags);
      db.DBCLOSEALL();
    }
    const bool finished = !seam::Stopped();
    seam::Reset();
    // The next open settles what the cut left.
    EXPECT_EQ(OpenAndCheck(), live);
    EXPECT_FALSE(storage::FILE_EXISTS("T.CDX.new"));
    if (testutil::ReadFile(dir / "T.CDX") == index_) {
      ++old_seen;
    } else {
      std::vector<std::string> names;
      for (const auto& d : storage::CdxFile::ReadTagDefs(storage::ResolvePath("T.CDX")))
        names.push_back(d.name);
      EXPECT_EQ(names, (std::vector<std::string>{"NAME", "ID"}));
      ++new_seen;
    }
    if (finished) break;
  }
  EXPECT_GT(old_seen, 1);
  EXPECT_GT(new_seen, 1);  // the new index also when only its rename was lost
}

TEST_F(CrashTest, CopyAndCreateCutAtAnyWriteLeaveTheOldTargetOrTheWholeNewOne) {
  MakeTable(50);
  const std::vector<uint8_t> before = {1, 2, 3};
  for (int op = 0; op < 2; ++op) {
    for (int64_t cut = 0;; ++cut) {
      SCOPED_TRACE((op == 0 ? "copy, cut after " : "create, cut after ") + std::to_string(cut));
      testutil::WriteFile(dir / "OUT.DBF", before);
      {
        Engine db;
        ASSERT_TRUE(db.DBUSEAREA(true, "", "T"));
        seam::StopAfter(cut);
        if (op == 0) {
          db.Current().DBCOPY("OUT.DBF");
        } else {
          db.DBCREATE("OUT.DBF", {{"A", 'C', 3, 0}}, {.replace_existing = true});
        }
        db.DBCLOSEALL();
      }
      const bool finished = !seam::Stopped();
      seam::Reset();
      auto after = testutil::ReadFile(dir / "OUT.DBF");
      if (after == before) {
        EXPECT_FALSE(finished);
      } else {
        Engine db;
        ASSERT_TRUE(db.DBUSEAREA(true, "", "OUT"));
        EXPECT_EQ(db.Current().RECCOUNT(), op == 0 ? LiveIds(50).size() : 0u);
        EXPECT_EQ(after.size(), db.Current().header().header_length +
                                    db.Current().RECCOUNT() * db.Current().header().record_length +
                                    1u);
        db.DBCLOSEALL();
      }
      if (finished) {
        EXPECT_NE(after, before);
        break;
      }
    }
  }
}

// A verified copy cut at any change, in record order and in a tag's order:
// the earlier file under the final name stays byte for byte, or the copy is
// there whole, exactly as an uncut run writes it; the pending file never
// takes the final name.
TEST_F(CrashTest, VerifiedCopyCutAtAnyWriteLeavesTheEarlierFileOrTheWholeCopy) {
  MakeTable(50);
  const std::vector<uint8_t> before = {1, 2, 3};
  const std::string out = storage::ResolvePath("OUT.DBF");
  for (const char* order : {"", "NAME"}) {
    SCOPED_TRACE(std::string("order '") + order + "'");
    auto copy = [&] {
      testutil::WriteFile(dir / "OUT.DBF", before);
      std::filesystem::remove(dir / "OUT.DBF.new");
      Engine db;
      EXPECT_TRUE(db.DBUSEAREA(true, "", "T"));
      db.Current().ORDSETFOCUS(order);
      return storage::WriteVerifiedCopy(&db.context(), db.Current(), out);
    };
    ASSERT_FALSE(copy());
    const std::vector<uint8_t> whole = testutil::ReadFile(dir / "OUT.DBF");
    {
      std::vector<int> expected = LiveIds(50);
      if (*order != 0) {
        std::sort(expected.begin(), expected.end(),
                  [](int a, int b) { return std::to_string(a) < std::to_string(b); });
      }
      Engine db;
      ASSERT_TRUE(db.DBUSEAREA(true, "", "OUT"));
      std::vector<int> ids;
      for (db.Current().DBGOTOP(); !db.Current().DBEOF(); db.Current().DBSKIP()) {
        ids.push_back(static_cast<int>(db.Current().GetNumber("ID")));
      }
      EXPECT_EQ(ids, expected);
    }
    int old_seen = 0, new_seen = 0;
    for (int64_t cut = 0;; ++cut) {
      SCOPED_TRACE("cut after " + std::to_string(cut) + " changes");
      seam::StopAfter(cut);
      const std::optional<storage::Error> failure = copy();
      const bool finished = !seam::Stopped();
      seam::Reset();
      const std::vector<uint8_t> after = testutil::ReadFile(dir / "OUT.DBF");
      if (after == before) {
        EXPECT_FALSE(finished);
        ++old_seen;
      } else {
        EXPECT_EQ(after, whole);
        ++new_seen;
      }
      if (finished) {
        EXPECT_FALSE(failure) << failure->ToString();
        EXPECT_FALSE(storage::FILE_EXISTS("OUT.DBF.new"));
        break;
      }
    }
    EXPECT_GT(old_seen, 1);
    EXPECT_GT(new_seen, 1);  // the copy also when only the folder's sync was lost
  }
}

// Appends acknowledged one by one (each written and unlocked) and appends in
// exclusive use acknowledged by a commit every few records.
TEST_F(CrashTest, AppendCutAtAnyWriteKeepsEveryAcknowledgedRecordAndNoKeylessOne) {
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    MakeTable(20);
    const std::vector<int> before = LiveIds(20);
    for (int64_t cut = 0;; ++cut) {
      SCOPED_TRACE("cut after " + std::to_string(cut) + " writes");
      Restore();
      int acknowledged = 0;
      {
        Engine db;
        ASSERT_TRUE(db.DBUSEAREA(true, "", "T", "", shared));
        auto& t = db.Current();
        seam::StopAfter(cut);
        try {
          for (int i = 1; i <= 6; ++i) {
            t.DBAPPEND();
            t.FieldPut("ID", double(100 + i));
            t.FieldPut("NAME", "A" + std::to_string(i));
            if (shared) {
              t.DBUNLOCK();
            } else if (i % 3 == 0) {
              t.DBCOMMIT();
            }
            if (!seam::Stopped() && (shared || i % 3 == 0)) acknowledged = i;
          }
          db.DBCLOSEALL();
          if (!shared && !seam::Stopped()) acknowledged = 6;
        } catch (const storage::StorageError&) {
          // Only a process already "killed" may trip over what it left.
          if (!seam::Stopped()) throw;
        }
      }
      const bool finished = !seam::Stopped();
      seam::Reset();
      // Whatever the cut left, the next open brings the index in step with
      // the table: keys a cut append left out are added, trees a cut change
      // left half changed are built again.
      const std::vector<int> ids = OpenAndCheck();
      ASSERT_GE(ids.size(), before.size() + acknowledged);
      EXPECT_TRUE(std::equal(before.begin(), before.end(), ids.begin()));
      for (int i = 1; i <= acknowledged; ++i) EXPECT_EQ(ids[before.size() + i - 1], 100 + i);
      // Beyond them at most what the cut interrupted: one record in shared
      // use, up to the uncommitted ones in exclusive use.
      EXPECT_LE(ids.size(), before.size() + (shared ? acknowledged + 1 : 6));
      if (finished) break;
    }
  }
}

// Killed between an append's record and its keys: whatever opens the table
// next, for writing or only for reading, finds the record through the tags.
TEST_F(CrashTest, AnyOpenAddsTheKeysAKilledAppendLeftOut) {
  for (bool readonly : {false, true}) {
    SCOPED_TRACE(readonly ? "read-only" : "for writing");
    MakeTable(10);
    {
      Engine db;
      ASSERT_TRUE(db.DBUSEAREA(true, "", "T"));
      db.Current().DBAPPEND();  // record 11 and the count are written
      seam::StopAfter(0);
      db.Current().FieldPut("ID", double(77));
      db.DBCLOSEALL();
    }
    seam::Reset();
    Engine db;
    ASSERT_TRUE(db.DBUSEAREA(true, "", "T", "", true, readonly));
    auto& t = db.Current();
    EXPECT_EQ(t.RECCOUNT(), 11u);
    t.ORDSETFOCUS("ID");
    EXPECT_TRUE(t.DBSEEK("       0"));  // the blank record, by its blank key
    EXPECT_EQ(t.RECNO(), 11u);
    db.DBCLOSEALL();
    EXPECT_EQ(OpenAndCheck().size(), LiveIds(10).size() + 1);
  }
}

}  // namespace
