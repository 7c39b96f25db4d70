// The verified copy: what it writes, what its read-back refuses, and how its
// failures come back.  (Cuts at every write are in crash_test.cc.)
#include "storage/table_copy.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "storage/engine.h"
#include "storage/path.h"
#include "test_util.h"

namespace {

using storage::CopyMismatch;
using storage::CopyOptions;
using storage::Date;
using storage::Engine;
using storage::ErrorCode;
using storage::WriteVerifiedCopy;
using testutil::ReadFile;

class TableCopyTest : public ::testing::Test {
 protected:
  TableCopyTest() {
    // The fixed date is what each copy writes into header bytes 1 to 3: 109, 3, 15 for 2009-03-15.
    db.context().today = [] { return Date{2009, 3, 15}; };
    // "T": N 1..4 with S "d" down to "a", the second deleted; code-page mark 0x03 and a structural
    // index, neither of which a copy takes over unless asked.
    db.DBCREATE("T.DBF", {{"N", 'N', 4, 0}, {"S", 'C', 5, 0}},
                {.replace_existing = true, .codepage_mark = 0x03});
    EXPECT_TRUE(db.DBUSEAREA(true, "", "T", "", false));
    db.Current().ORDCREATE("T.CDX", "S", "S");
    for (int i = 1; i <= 4; ++i) {
      db.Current().DBAPPEND();
      db.Current().FieldPut("N", double(i));
      // 'e' - i gives "d", "c", "b", "a" for records 1 to 4, so tag S visits them in the reverse
      // of record order.
      db.Current().FieldPut("S", std::string(1, static_cast<char>('e' - i)));
      if (i == 2) db.Current().DBDELETE();
    }
    // Record order, so the first copy follows record numbers and skips only the deleted record 2.
    db.Current().ORDSETFOCUS(0);  // record order
    db.Current().DBCOMMIT();
    // Written after the table so a file already stands under the final name before each copy.
    testutil::WriteFile(dir / "OUT.DBF", earlier);
  }
  std::string Out() const { return storage::ResolvePath("OUT.DBF"); }
  // Checks that the earlier contents survived and that the default pending name, the final name
  // plus ".new", is gone.
  void ExpectEarlierKept() {
    EXPECT_EQ(ReadFile(dir / "OUT.DBF"), earlier);
    EXPECT_FALSE(std::filesystem::exists(dir / "OUT.DBF.new"));
  }

  testutil::ScratchDir dir;
  Engine db;
  const std::vector<uint8_t> earlier = {'o', 'l', 'd'};
};

TEST_F(TableCopyTest, WritesTheVisibleRecordsInOrderUnderTheHeaderBuiltForThem) {
  // Without options it writes what __DBCOPY writes, byte for byte.
  db.Current().DBCOPY("REF.DBF");
  int checked = 0;
  uint32_t whole = 0;
  ASSERT_FALSE(WriteVerifiedCopy(&db.context(), db.Current(), Out(),
                                 CopyOptions{.check_record =
                                                 [&](storage::WorkArea& copy) {
                                                   // The copy's records are numbered from 1, so the
                                                   // visible records 1, 3 and 4 come back as 1, 2 and
                                                   // 3.
                                                   EXPECT_EQ(copy.RECNO(), ++checked);
                                                   return true;
                                                 },
                                             .check_copy =
                                                 [&](uint32_t records) {
                                                   whole = records;
                                                   return true;
                                                 }}));
  EXPECT_EQ(checked, 3);
  EXPECT_EQ(whole, 3u);
  const std::vector<uint8_t> out = ReadFile(dir / "OUT.DBF");
  EXPECT_EQ(out, ReadFile(dir / "REF.DBF"));
  // With no codepage_mark option, byte 29 holds the source's mark 0x03.
  EXPECT_EQ(out[29], 0x03);
  EXPECT_FALSE(std::filesystem::exists(dir / "OUT.DBF.new"));

  // In the tag's order, with the mark the caller gives and its own pending name.
  db.Current().ORDSETFOCUS("S");
  ASSERT_FALSE(WriteVerifiedCopy(&db.context(), db.Current(), Out(),
                                 CopyOptions{.pending = dir / "~OUT.TMP", .codepage_mark = 0}));
  const std::vector<uint8_t> b = ReadFile(dir / "OUT.DBF");
  // 32 header bytes, two 32-byte field descriptors, the 2-byte terminator, three 10-byte records
  // (flag, N 4, S 5) and the end mark: 129 bytes.
  ASSERT_EQ(b.size(), 32u + 64 + 2 + 3 * 10 + 1);
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 12),
            (std::vector<uint8_t>{3, 109, 3, 15, 3, 0, 0, 0, 98, 0, 10, 0}));
  // Byte 29 is zero here because codepage_mark = 0 was given.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 12, b.begin() + 32), std::vector<uint8_t>(20, 0));
  const std::string records(b.begin() + 98, b.end());
  // Tag S order: record 4 "a", record 3 "b", record 1 "d", each with a blank deletion flag, N
  // right-aligned in 4 and S left-aligned in 5.
  EXPECT_EQ(records, "    4a        3b        1d    \x1a");
  EXPECT_FALSE(std::filesystem::exists(dir / "~OUT.TMP"));
}

// Whatever the read-back finds, or the caller's checks refuse, leaves the
// earlier file as it was and no pending file behind.
TEST_F(TableCopyTest, WhatTheReadBackFindsRefusesTheCopy) {
  using What = CopyMismatch::What;
  // "at" is the header byte offset, the copy's 1-based record, or 0 where no position applies;
  // byte 98 + 10 + 3 lies in the copy's second record, hence 2.
  struct Case {
    const char* name;
    long offset;  // byte changed once the copy is on disk; -1: one byte added at the end
    bool refuse_record, refuse_copy;
    What what;
    uint64_t at;
  } cases[] = {
      {"header byte", 4, false, false, What::kHeaderByte, 4},
      {"record byte", 98 + 10 + 3, false, false, What::kRecord, 2},
      {"end mark", 98 + 30, false, false, What::kEndMark, 0},
      {"length", -1, false, false, What::kLength, 0},
      {"record refused", 0, true, false, What::kRefused, 1},
      {"copy refused", 0, false, true, What::kRefused, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CopyMismatch found;
    const auto failure = WriteVerifiedCopy(
        &db.context(), db.Current(), Out(),
        CopyOptions{.written =
                        [&](const std::string& pending) {
                          // Offset 0 leaves the pending file as written, so only the caller's
                          // checks can refuse it.
                          if (c.offset == 0) return;
                          FILE* f = std::fopen(pending.c_str(), "r+b");
                          // Whence 0 is SEEK_SET; a negative offset seeks to the end instead, so
                          // the '9' lengthens the file to 130 bytes against the 129 expected.
                          std::fseek(f, c.offset < 0 ? 0 : c.offset, c.offset < 0 ? SEEK_END : 0);
                          std::fputc('9', f);
                          std::fclose(f);
                        },
                    .check_record = [&](storage::WorkArea&) { return !c.refuse_record; },
                    .check_copy = [&](uint32_t) { return !c.refuse_copy; }},
        &found);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), ErrorCode::kMismatch);
    EXPECT_EQ(found.what, c.what);
    EXPECT_EQ(found.at, c.at);
    if (c.what == What::kLength) {
      EXPECT_EQ(found.found, 32u + 64 + 2 + 3 * 10 + 1 + 1);
      EXPECT_EQ(found.expected, 32u + 64 + 2 + 3 * 10 + 1);
    }
    ExpectEarlierKept();
  }
}

TEST_F(TableCopyTest, MisuseAndSystemFailuresComeBackWithTheirCodes) {
  // A non-empty folder under the final name: only the rename onto it can fail, with EISDIR.
  ASSERT_TRUE(std::filesystem::create_directory(dir / "FOLDER.DBF"));
  testutil::WriteFile(dir / "FOLDER.DBF/x", {1});
  // The first case names the source table itself, refused as kArgument with os_error 0; the second
  // puts the pending file in a folder that does not exist.
  struct Case {
    std::string final_path, pending;
    ErrorCode code;
    int os_error;
  } cases[] = {
      {storage::ResolvePath("T.DBF"), "", ErrorCode::kArgument, 0},
      {Out(), dir / "NOWHERE/OUT.new", ErrorCode::kCreate, ENOENT},
      {dir / "FOLDER.DBF", "", ErrorCode::kRename, EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.final_path);
    const auto failure =
        WriteVerifiedCopy(&db.context(), db.Current(), c.final_path, {.pending = c.pending});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), c.code);
    EXPECT_EQ(failure->os_error(), c.os_error);
  }
  ExpectEarlierKept();
  // The failed rename leaves the folder's contents in place.
  EXPECT_TRUE(std::filesystem::exists(dir / "FOLDER.DBF/x"));
  EXPECT_FALSE(std::filesystem::exists(dir / "FOLDER.DBF.new"));
  // RECCOUNT still counts the deleted record 2, so 4 shows the source kept every record.
  EXPECT_EQ(db.Current().RECCOUNT(), 4u);  // the source is untouched
}

}  // namespace
