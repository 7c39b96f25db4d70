// The table file layout, the record format and movement over visible
// records.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "storage/engine.h"
#include "storage/path.h"
#include "storage/scoped_error_handler.h"
#include "test_util.h"

namespace {

using storage::Date;
using storage::Engine;
using storage::ErrorAction;
using storage::ErrorCode;
using storage::StorageError;
using testutil::ReadFile;

class TableTest : public ::testing::Test {
 protected:
  TableTest() {
    db.context().today = [] { return Date{2009, 3, 15}; };
  }
  // Creates a table "T" with three records whose N field holds 1, 2, 3.
  void MakeThree() {
    db.DBCREATE("T.DBF", {{"N", 'N', 4, 0}, {"S", 'C', 5, 0}}, {.replace_existing = true});
    ASSERT_TRUE(db.DBUSEAREA(true, "", "T", "", false));
    for (int i = 1; i <= 3; ++i) {
      db.Current().DBAPPEND();
      db.Current().FieldPut("N", double(i));
    }
    db.DBCLOSEAREA();
  }
  testutil::ScratchDir dir;
  Engine db;
};

TEST_F(TableTest, MonthlyTableLayout) {
  auto fields = app::MonthlyFields();
  fields[0].name = "Codloc";  // mixed case is stored upper case
  db.DBCREATE("FACSET2009.DBF", fields);
  auto b = ReadFile(dir / "FACSET2009.DBF");
  ASSERT_EQ(b.size(), 675u);
  EXPECT_EQ(b[0], 0x03);
  EXPECT_EQ(b[1], 109);  // 2009 - 1900
  EXPECT_EQ(b[2], 3);
  EXPECT_EQ(b[3], 15);
  EXPECT_EQ(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24, 0);
  EXPECT_EQ(b[8] | b[9] << 8, 674);
  EXPECT_EQ(b[10] | b[11] << 8, 108);
  for (int i : {12, 20, 27, 28, 29, 30, 31}) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[32]), 6), "CODLOC");
  EXPECT_EQ(b[32 + 6], 0);
  // PORCENTAJE, the 10th field: exactly 10 characters, N 6.2.
  const uint8_t* d = &b[32 + 9 * 32];
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d), 10), "PORCENTAJE");
  EXPECT_EQ(d[10], 0);
  EXPECT_EQ(d[11], 'N');
  EXPECT_EQ(d[16], 6);
  EXPECT_EQ(d[17], 2);
  EXPECT_EQ(b[672], 0x0D);
  EXPECT_EQ(b[673], 0x00);
  EXPECT_EQ(b[674], 0x1A);
}

TEST_F(TableTest, RecordFormatAndHeaderRewrite) {
  db.DBCREATE("R.DBF", {{"IMPORTE", 'N', 11, 2},
                        {"NEG", 'N', 6, 1},
                        {"NAME", 'C', 4, 0},
                        {"FECHA", 'D', 8, 0},
                        {"OK", 'L', 1, 0},
                        {"NEVER", 'L', 1, 0}});
  db.context().today = [] { return Date{2010, 12, 31}; };
  ASSERT_TRUE(db.DBUSEAREA(true, "", "R"));
  auto& t = db.Current();
  t.DBAPPEND();
  t.FieldPut("importe", 1234.5);
  t.FieldPut("NEG", -3.25);
  t.FieldPut("NAME", std::string("ABCDEFG"));
  t.FieldPut("FECHA", Date{2009, 3, 5});
  t.FieldPut("OK", true);
  t.DBUNLOCK();
  EXPECT_EQ(std::string(t.RecordBytes()), "     1234.50  -3.3ABCD20090305T ");
  EXPECT_EQ(t.GetText("NAME"), "ABCD");
  EXPECT_DOUBLE_EQ(t.GetNumber("IMPORTE"), 1234.5);
  EXPECT_EQ(t.GetDate("FECHA"), (Date{2009, 3, 5}));
  EXPECT_TRUE(t.GetLogical("OK"));
  EXPECT_FALSE(t.GetLogical("NEVER"));
  db.DBCLOSEALL();

  auto b = ReadFile(dir / "R.DBF");
  const size_t hl = 32 + 6 * 32 + 2, rl = 1 + 11 + 6 + 4 + 8 + 1 + 1;
  ASSERT_EQ(b.size(), hl + rl + 1);
  EXPECT_EQ(b[1], 110);
  EXPECT_EQ(b[2], 12);
  EXPECT_EQ(b[3], 31);
  EXPECT_EQ(b[4], 1);
  EXPECT_EQ(b.back(), 0x1A);
}

TEST_F(TableTest, NumberTooWideBecomesAsterisksAndRaises) {
  db.DBCREATE("W.DBF", {{"N", 'N', 4, 0}});
  ASSERT_TRUE(db.DBUSEAREA(true, "", "W", "", false));
  db.Current().DBAPPEND();
  try {
    db.Current().FieldPut("N", 12345.0);
    FAIL() << "no error raised";
  } catch (const StorageError& e) {
    EXPECT_EQ(e.error().code(), ErrorCode::kDataWidth);
  }
  EXPECT_EQ(db.Current().FieldBytes(0), "****");

  // A handler may let the operation go on with the asterisks.
  int calls = 0;
  db.SetErrorHandler([&](const storage::Error& e) {
    ++calls;
    EXPECT_TRUE(e.can_default());
    return ErrorAction::kDefault;
  });
  db.Current().FieldPut("N", 9999.0);
  EXPECT_EQ(db.Current().FieldBytes(0), "9999");
  db.Current().FieldPut("N", -1000.0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(db.Current().FieldBytes(0), "****");
}

TEST_F(TableTest, EmptyTable) {
  db.DBCREATE("E", {{"A", 'C', 1, 0}});
  ASSERT_TRUE(db.DBUSEAREA(true, "", "e"));
  auto& t = db.Current();
  t.DBGOTOP();
  EXPECT_TRUE(t.DBEOF());
  EXPECT_TRUE(t.BOF());
  EXPECT_EQ(t.RECNO(), 1u);
  EXPECT_EQ(t.RECCOUNT(), 0u);
  EXPECT_EQ(t.GetText("A"), " ");
  t.DBSKIP(-1);
  EXPECT_TRUE(t.DBEOF());
}

TEST_F(TableTest, DeletedRecordsAreHiddenFromMovesAndScans) {
  MakeThree();
  ASSERT_TRUE(db.DBUSEAREA(true, "", "T", "", false));
  auto& t = db.Current();
  t.DBGOTO(2);
  t.DBDELETE();
  EXPECT_TRUE(t.DELETED());
  EXPECT_EQ(t.RECNO(), 2u);  // stays current until the pointer moves
  t.DBGOTOP();
  EXPECT_EQ(t.RECNO(), 1u);
  t.DBSKIP();
  EXPECT_EQ(t.RECNO(), 3u);
  t.DBSKIP(-1);
  EXPECT_EQ(t.RECNO(), 1u);
  t.DBSKIP(-1);
  EXPECT_TRUE(t.BOF());
  EXPECT_EQ(t.RECNO(), 1u);
  t.DBGOBOTTOM();
  EXPECT_EQ(t.RECNO(), 3u);
  t.DBSKIP();
  EXPECT_TRUE(t.DBEOF());
  EXPECT_EQ(t.RECNO(), 4u);
  t.DBSKIP(-1);
  EXPECT_EQ(t.RECNO(), 3u);
  t.DBGOTO(2);  // DBGOTO reaches a deleted record
  EXPECT_EQ(t.RECNO(), 2u);
  EXPECT_TRUE(t.DELETED());
  t.DBGOTO(7);
  EXPECT_TRUE(t.DBEOF());

  int n = 0;
  t.DBEVAL([&] { ++n; });
  EXPECT_EQ(n, 2);
  EXPECT_EQ(t.RECCOUNT(), 3u);
  n = 0;
  t.DBEVAL([&] { ++n; }, [&] { return t.GetNumber("N") > 1; });
  EXPECT_EQ(n, 1);

  db.settings().deleted_hidden = false;  // switchable at run time
  n = 0;
  t.DBEVAL([&] { ++n; });
  EXPECT_EQ(n, 3);
  db.settings().deleted_hidden = true;

  t.DBCOPY("COPIA.DBF");
  t.DBPACK();
  EXPECT_EQ(t.RECCOUNT(), 2u);
  t.DBGOBOTTOM();
  EXPECT_EQ(t.RECNO(), 2u);
  EXPECT_EQ(t.GetNumber("N"), 3);
  db.DBCLOSEALL();
  auto packed = ReadFile(dir / "T.DBF");
  EXPECT_EQ(packed.size(), 32u + 64 + 2 + 2 * 10 + 1);

  auto copy = ReadFile(dir / "COPIA.DBF");
  EXPECT_EQ(copy[4], 2);
  EXPECT_EQ(copy[28], 0);
  EXPECT_EQ(copy, packed);  // same structure, same live records, same date
  EXPECT_FALSE(storage::FILE_EXISTS("COPIA.CDX"));
}

TEST_F(TableTest, CopyOfChosenFields) {
  MakeThree();
  ASSERT_TRUE(db.DBUSEAREA(true, "", "T"));
  db.Current().DBCOPY("sub", {"s", "N"});
  ASSERT_TRUE(db.DBUSEAREA(true, "", "SUB"));
  auto& s = db.Current();
  ASSERT_EQ(s.fields().size(), 2u);
  EXPECT_EQ(s.fields()[0].name, "S");
  EXPECT_EQ(s.RECCOUNT(), 3u);
  s.DBGOBOTTOM();
  EXPECT_EQ(s.GetNumber("N"), 3);
}

TEST_F(TableTest, ErrorsGoThroughTheHandler) {
  // Without a handler a missing table throws.
  try {
    db.DBUSEAREA(true, "", "NOPE");
    FAIL();
  } catch (const StorageError& e) {
    EXPECT_EQ(e.error().code(), ErrorCode::kOpen);
    EXPECT_NE(e.error().filename().find("NOPE.dbf"), std::string::npos);
  }
  // Default: the open reports failure and creates no work area.
  db.SetErrorHandler([](const storage::Error&) { return ErrorAction::kDefault; });
  EXPECT_FALSE(db.DBUSEAREA(true, "", "NOPE"));
  EXPECT_FALSE(db.NETERR());
  EXPECT_EQ(db.SELECT("NOPE"), 0);
  // Retry: the handler makes the file appear, and the open succeeds.
  db.SetErrorHandler([&](const storage::Error& e) {
    EXPECT_TRUE(e.can_retry());
    db.DBCREATE("NOPE", {{"A", 'C', 1, 0}});
    return ErrorAction::kRetry;
  });
  EXPECT_TRUE(db.DBUSEAREA(true, "", "NOPE"));
  // A field that does not exist.
  db.SetErrorHandler({});
  EXPECT_THROW(db.Current().GetText("MISSING"), StorageError);
  EXPECT_THROW(db.Current().FieldPut("A", 1.0), StorageError);  // wrong type
  EXPECT_THROW(db.Current().DBPACK(), StorageError);            // shared
  EXPECT_THROW(db.Area("OTHER"), StorageError);
}

// I/O codes come only with Io, the caller's mistakes only with Misuse; a
// debug build stops at any other pairing.
TEST_F(TableTest, EachErrorConstructorTakesOnlyItsOwnCodes) {
  using storage::Error;
  EXPECT_EQ(Error::Io(ErrorCode::kCreate, "OP", "F", "d", 2).code(), ErrorCode::kCreate);
  EXPECT_EQ(Error::Misuse(ErrorCode::kNotLocked, "OP", "F", "d").code(), ErrorCode::kNotLocked);
  EXPECT_DEBUG_DEATH(Error::Io(ErrorCode::kArgument, "OP", "F", "d", 0), "");
  EXPECT_DEBUG_DEATH(Error::Io(ErrorCode::kCorruption, "OP", "F", "d", 0), "");
  EXPECT_DEBUG_DEATH(Error::Misuse(ErrorCode::kCreate, "OP", "F", "d"), "");
  EXPECT_DEBUG_DEATH(Error::Misuse(ErrorCode::kUnsupported, "OP", "F", "d"), "");

  // A copy onto the table itself is the caller's mistake, not a failed create.
  MakeThree();
  ASSERT_TRUE(db.DBUSEAREA(true, "", "T"));
  try {
    db.Current().DBCOPY("T", {});
    FAIL() << "no error raised";
  } catch (const StorageError& e) {
    EXPECT_EQ(e.error().code(), ErrorCode::kArgument);
    EXPECT_EQ(e.error().operation(), "__DBCOPY");
  }
}

TEST_F(TableTest, AScopedHandlerIsPutBackHoweverItsScopeEnds) {
  int outer = 0;
  db.SetErrorHandler([&](const storage::Error&) {
    ++outer;
    return ErrorAction::kDefault;
  });
  auto outer_answers = [&] {
    const int before = outer;
    // A missing table: raised, and the outer handler's default ends the open.
    return !db.DBUSEAREA(true, "", "NOPE") && outer == before + 1;
  };
  // Inside the scope errors throw instead of reaching the outer handler.
  try {
    storage::ScopedErrorHandler throwing(db.context(), {});
    db.DBUSEAREA(true, "", "MISSING");
    FAIL() << "no error raised";
  } catch (const StorageError& e) {
    EXPECT_EQ(e.error().code(), ErrorCode::kOpen);
  }
  EXPECT_TRUE(outer_answers());
  // An exception that is not the table layer's leaves it in place just the same.
  try {
    storage::ScopedErrorHandler throwing(db.context(), {});
    throw std::runtime_error("not a table error");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(outer_answers());
  { storage::ScopedErrorHandler throwing(db.context(), {}); }
  EXPECT_TRUE(outer_answers());
  EXPECT_EQ(outer, 3);
}

TEST_F(TableTest, BadStructuresAreRefusedBeforeTouchingTheFile) {
  testutil::WriteFile(dir / "KEEP.DBF", {1, 2, 3});
  struct Case {
    std::vector<storage::FieldDef> fields;
  } cases[] = {
      {{}},
      {{{"TOOLONGNAME1", 'C', 4, 0}}},
      {{{"A", 'C', 0, 0}}},
      {{{"A", 'X', 4, 0}}},
      {{{"A", 'C', 4, 0}, {"a", 'N', 4, 0}}},
      {{{"N", 'N', 4, 3}}},
  };
  for (auto& c : cases) {
    EXPECT_THROW(db.DBCREATE("KEEP.DBF", c.fields), StorageError);
  }
  EXPECT_EQ(ReadFile(dir / "KEEP.DBF"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(TableTest, RecordsBeyondTheHeaderCountAreRecovered) {
  MakeThree();
  // A crash in the middle of an append: the record is on disk, the count in
  // the header still says 2, and the end-of-file byte is gone.
  auto b = ReadFile(dir / "T.DBF");
  b[4] = 2;
  b.pop_back();
  testutil::WriteFile(dir / "T.DBF", b);
  ASSERT_TRUE(db.DBUSEAREA(true, "", "T", "", false));
  EXPECT_EQ(db.Current().RECCOUNT(), 3u);
  db.Current().DBGOBOTTOM();
  EXPECT_EQ(db.Current().GetNumber("N"), 3);
  db.DBCLOSEALL();
  EXPECT_EQ(ReadFile(dir / "T.DBF")[4], 3);
}

// A FIFO or a folder named like a table is refused at once, before a byte
// is read from it (a blocking open would wait for a writer forever).
TEST_F(TableTest, OnlyRegularFilesAreOpenedOrReplaced) {
  ASSERT_EQ(mkfifo((dir / "F.dbf").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "D.dbf");
  for (const char* name : {"F", "D"}) {
    SCOPED_TRACE(name);
    for (bool shared : {true, false}) {
      try {
        db.DBUSEAREA(true, "", name, "", shared);
        ADD_FAILURE() << "opened";
      } catch (const StorageError& e) {
        EXPECT_EQ(e.error().code(), ErrorCode::kOpen);
        EXPECT_FALSE(e.error().can_retry());
      }
    }
    try {
      db.DBCREATE(std::string(name) + ".dbf", {{"A", 'C', 1, 0}});
      ADD_FAILURE() << "replaced";
    } catch (const StorageError& e) {
      EXPECT_EQ(e.error().code(), ErrorCode::kCreate);
      EXPECT_NE(e.error().description().find(name[0] == 'F' ? "regular" : "folder"),
                std::string::npos);
    }
  }
  struct stat st;
  ASSERT_EQ(stat((dir / "F.dbf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A table is never created over a file of its name, in any letter case, a
// dangling link included, unless the caller asks for the replacement.
TEST_F(TableTest, CreateKeepsAnExistingTableUnlessAskedToReplaceIt) {
  MakeThree();
  const auto before = ReadFile(dir / "T.DBF");
  ASSERT_EQ(symlink("nowhere.dbf", (dir / "L.dbf").c_str()), 0);
  for (const char* name : {"T", "t.dbf", "T.DBF", "L"}) {
    SCOPED_TRACE(name);
    try {
      db.DBCREATE(name, {{"A", 'C', 1, 0}});
      ADD_FAILURE() << "replaced";
    } catch (const StorageError& e) {
      EXPECT_EQ(e.error().code(), ErrorCode::kCreate);
      EXPECT_EQ(e.error().os_error(), EEXIST);
    }
  }
  EXPECT_EQ(ReadFile(dir / "T.DBF"), before);
  struct stat st;
  ASSERT_EQ(lstat((dir / "L.dbf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  db.DBCREATE("t", {{"A", 'C', 1, 0}}, {.replace_existing = true});
  ASSERT_TRUE(db.DBUSEAREA(true, "", "T", "", false));
  EXPECT_EQ(db.Current().RECCOUNT(), 0u);
  EXPECT_EQ(db.Current().fields().size(), 1u);
}

// A header count above the records on disk: what the file holds counts,
// and a record whose deletion mark is neither blank nor '*' ends the table
// (the zeros of a file extended past its records, or a damaged mark: the
// records after it are not read either).
TEST_F(TableTest, HeaderCountAboveTheRecordsIsCorrectedFromTheFile) {
  // What an interrupted write of this program leaves after the records it
  // got to write (nothing, or zeros where the next record was to go) is put
  // right by any open for writing.  Anything else there (part of a record,
  // a record with a damaged mark) is a table cut short: the count stays as
  // the header says until the caller accepts the records held.
  struct Case {
    const char* what;
    size_t zero_records;  // zero-filled records after the three real ones
    int bad_mark;         // record whose mark is damaged, 0 for none
    size_t cut;           // bytes of record 3 left by a cut, 0 for no cut
    uint32_t records;     // what the table holds
    bool damaged;         // a cut-short table rather than an interrupted write
  } cases[] = {{"count beyond the end of the file", 0, 0, 0, 3, false},
               {"zero-filled tail", 997, 0, 0, 3, false},
               {"damaged mark before a zero-filled tail", 997, 3, 0, 2, true},
               {"cut in the middle of a record", 0, 0, 5, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeThree();
    auto b = ReadFile(dir / "T.DBF");
    const size_t hl = b[8] | b[9] << 8, rl = b[10] | b[11] << 8;
    b.pop_back();  // the end-of-file byte
    b.resize(b.size() + c.zero_records * rl, 0);
    if (c.bad_mark != 0) b[hl + (c.bad_mark - 1) * rl] = 'X';
    if (c.cut != 0) b.resize(hl + 2 * rl + c.cut);
    b[4] = 1000 & 0xFF;
    b[5] = 1000 >> 8;
    testutil::WriteFile(dir / "T.DBF", b);
    uint32_t header = 1000;
    for (bool readonly : {true, false}) {
      for (bool shared : {true, false}) {
        ASSERT_TRUE(db.DBUSEAREA(true, "", "T", "", shared, readonly));
        auto& t = db.Current();
        EXPECT_EQ(t.stated_count(), header);
        EXPECT_EQ(t.missing_records(), c.damaged ? 1000 - c.records : 0);
        if (!readonly && !c.damaged) header = c.records;  // the open put the count right
        EXPECT_EQ(t.RECCOUNT(), c.records);
        uint32_t seen = 0;
        for (t.DBGOTOP(); !t.DBEOF(); t.DBSKIP()) ++seen;
        EXPECT_EQ(seen, c.records);
        t.DBGOBOTTOM();
        EXPECT_EQ(t.GetNumber("N"), c.records);
        t.DBGOTO(c.records + 1);
        EXPECT_TRUE(t.DBEOF());
        if (c.damaged && !readonly) {
          // Nothing is written to a table cut short.
          storage::ScopedErrorHandler throws(db.context(), {});
          t.DBGOTOP();
          if (shared) {
            ASSERT_TRUE(t.RLOCK());
          }
          EXPECT_THROW(t.FieldPut("N", 7.0), StorageError);
          EXPECT_THROW(t.DBAPPEND(), StorageError);
        }
        db.DBCLOSEALL();
      }
    }
    auto after = ReadFile(dir / "T.DBF");
    EXPECT_EQ(after[4] | after[5] << 8, c.damaged ? 1000 : static_cast<int>(c.records));
    if (c.damaged) {
      EXPECT_EQ(after, b);
      // The user's decision: the records the file holds.
      ASSERT_TRUE(db.DBUSEAREA(true, "", "T", "", false));
      ASSERT_TRUE(db.Current().AcceptHeldRecords());
      db.Current().DBAPPEND();
      db.Current().FieldPut("N", 9.0);
      db.DBCLOSEALL();
      ASSERT_TRUE(db.DBUSEAREA(true, "", "T", "", true, true));
      EXPECT_EQ(db.Current().stated_count(), c.records + 1);
      EXPECT_EQ(db.Current().missing_records(), 0u);
      db.DBCLOSEALL();
    }
  }
}

TEST_F(TableTest, DamagedMarkWithRecordsAfterItIsRefusedAndTheFileKept) {
  // Ending the table there would hide record 3, and a later exclusive commit
  // would cut it off the file.
  MakeThree();
  auto b = ReadFile(dir / "T.DBF");
  const size_t hl = b[8] | b[9] << 8, rl = b[10] | b[11] << 8;
  b[hl + 1 * rl] = 'X';  // record 2
  testutil::WriteFile(dir / "T.DBF", b);
  for (bool readonly : {true, false}) {
    for (bool shared : {true, false}) {
      EXPECT_THROW(db.DBUSEAREA(true, "", "T", "", shared, readonly), StorageError);
    }
  }
  EXPECT_EQ(ReadFile(dir / "T.DBF"), b);

  // The end-of-file byte where a record was to go is what an append cut
  // short leaves: the table ends there.
  b[hl + 1 * rl] = 0x1A;
  testutil::WriteFile(dir / "T.DBF", b);
  ASSERT_TRUE(db.DBUSEAREA(true, "", "T", "", true, true));
  EXPECT_EQ(db.Current().RECCOUNT(), 1u);
  db.DBCLOSEALL();
}

// Steps in record order on an exclusive table read records a run at a time:
// a record changed, appended or packed away is seen as it is now from
// either direction, across the runs' edges.
TEST_F(TableTest, StepsInRecordOrderSeeEveryChange) {
  constexpr int kRecords = 8000;  // several runs of 10-byte records
  db.DBCREATE("S.DBF", {{"N", 'N', 9, 0}}, {.replace_existing = true});
  ASSERT_TRUE(db.DBUSEAREA(true, "", "S", "", false));
  auto& t = db.Current();
  for (int i = 1; i <= kRecords; ++i) {
    t.DBAPPEND();
    t.FieldPut("N", double(i));
  }
  // What record r holds now, by the changes below.
  std::vector<double> want(kRecords + 2);
  for (int r = 1; r <= kRecords; ++r) want[r] = r;
  auto walk = [&](int direction) {
    int seen = 0;
    if (direction > 0) {
      t.DBGOTOP();
    } else {
      t.DBGOBOTTOM();
    }
    for (; !t.DBEOF() && !t.BOF(); t.DBSKIP(direction)) {
      ++seen;
      EXPECT_EQ(t.GetNumber("N"), want[t.RECNO()]) << t.RECNO();
      if (HasFailure()) break;
    }
    return seen;
  };
  EXPECT_EQ(walk(+1), kRecords);
  EXPECT_EQ(walk(-1), kRecords);
  // Changes while walking: the record in hand, and one ahead already read.
  for (t.DBGOTOP(); !t.DBEOF(); t.DBSKIP()) {
    const uint32_t r = t.RECNO();
    if (r % 997 != 0) continue;
    t.FieldPut("N", want[r] = -double(r));
    t.DBGOTO(r + 3);
    if (!t.DBEOF()) t.FieldPut("N", want[r + 3] = 100000.0 + r);
    t.DBGOTO(r);
    // Onto both, in steps from where they were read before the change.
    t.DBSKIP(3);
    if (!t.DBEOF()) {
      EXPECT_EQ(t.GetNumber("N"), want[r + 3]) << r + 3;
    }
    t.DBSKIP(-3);
    t.DBSKIP(-2);
    t.DBSKIP(2);
    EXPECT_EQ(t.RECNO(), r);
    EXPECT_EQ(t.GetNumber("N"), want[r]) << r;
  }
  EXPECT_EQ(walk(+1), kRecords);
  EXPECT_EQ(walk(-1), kRecords);
  // Deleted records hidden; an append; a pack.
  for (uint32_t r : {2u, 3276u, 3277u, 3278u, 6553u, 7999u}) {
    t.DBGOTO(r);
    t.DBDELETE();
  }
  t.DBAPPEND();
  t.FieldPut("N", want[kRecords + 1] = 12345);
  EXPECT_EQ(walk(+1), kRecords + 1 - 6);
  EXPECT_EQ(walk(-1), kRecords + 1 - 6);
  t.DBPACK();
  db.settings().deleted_hidden = false;
  std::vector<double> kept;
  for (int r = 1; r <= kRecords + 1; ++r) {
    if (r != 2 && r != 3276 && r != 3277 && r != 3278 && r != 6553 && r != 7999) {
      kept.push_back(want[r]);
    }
  }
  want.assign(kept.size() + 2, 0);
  for (size_t i = 0; i < kept.size(); ++i) want[i + 1] = kept[i];
  EXPECT_EQ(walk(-1), int(kept.size()));
  EXPECT_EQ(walk(+1), int(kept.size()));
  db.settings().deleted_hidden = true;
}

}  // namespace
