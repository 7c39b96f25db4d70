// Memory files: the layer's whole round of create, index, append, pack,
// copy and reopen works on files that live only in memory, locks keep two
// openers apart as on disk, and nothing reaches the file system.
#include <gtest/gtest.h>

#include <filesystem>

#include "storage/block_file.h"
#include "storage/engine.h"
#include "storage/path.h"

namespace {

using storage::Engine;
namespace memory_files = storage::memory_files;

struct MemoryOn {
  MemoryOn() { memory_files::Enable(true); }
  ~MemoryOn() { memory_files::Enable(false); }
};

TEST(MemoryFilesTest, TablesAndIndexesLiveInMemoryOnly) {
  const std::string dir = "/no-such-folder-on-disk";
  MemoryOn on;
  Engine db;
  db.DBCREATE(dir + "/T.DBF", {{"ID", 'N', 8, 0}, {"NAME", 'C', 10, 0}});
  ASSERT_TRUE(db.DBUSEAREA(true, "", dir + "/t", "T", false));
  auto& t = db.Current();
  t.ORDCREATE(dir + "/T.cdx", "ID", "STR(ID,8)");
  t.ORDCREATE(dir + "/T.cdx", "NAME", "NAME");
  for (int i = 1; i <= 300; ++i) {
    t.DBAPPEND();
    t.FieldPut("ID", double(301 - i));
    t.FieldPut("NAME", "N" + std::to_string(i));
    if (i % 3 == 0) t.DBDELETE();
  }
  t.DBPACK();
  t.DBCOPY(dir + "/C.DBF");
  db.DBCLOSEALL();
  EXPECT_FALSE(std::filesystem::exists(dir));
  EXPECT_TRUE(storage::FILE_EXISTS(dir + "/c.dbf"));       // found without regard to case
  EXPECT_FALSE(storage::FILE_EXISTS(dir + "/T.dbf.new"));  // nothing pending is left

  // Locks: an exclusive open keeps every other open out, as on disk.
  ASSERT_TRUE(db.DBUSEAREA(true, "", dir + "/T", "T", false));
  Engine other;
  EXPECT_FALSE(other.DBUSEAREA(true, "", dir + "/T", "T", true));
  EXPECT_TRUE(other.NETERR());
  EXPECT_EQ(storage::FERASE(dir + "/T.dbf"), -1);
  auto& again = db.Current();
  EXPECT_EQ(again.RECCOUNT(), 200u);
  again.ORDSETFOCUS("ID");
  ASSERT_TRUE(again.DBSEEK("       2"));
  EXPECT_EQ(again.GetText("NAME"), "N299      ");
  db.DBCLOSEALL();
  EXPECT_EQ(storage::FERASE(dir + "/T.dbf"), 0);
  EXPECT_FALSE(storage::FILE_EXISTS(dir + "/T.dbf"));
}

}  // namespace
