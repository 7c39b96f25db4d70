// Compound indexes seen through work areas: seeks, movement in tag order,
// key maintenance, tag builds and packs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

#include "storage/cdx_node.h"
#include "storage/engine.h"
#include "storage/path.h"
#include "test_util.h"

namespace {

using storage::Date;
using storage::Engine;
using storage::StorageError;

// Keys are 12 characters: locality 12 with voucher 345 gives "  12     345", and a locality alone,
// such as "   1", serves as a prefix for seeks.
constexpr const char* kClave = "STR(CODLOC,4)+STR(NROBONO,8)";

class IndexTest : public ::testing::Test {
 protected:
  // A monthly table with its structural index and the given vouchers
  // (locality, number), appended in that order.
  void MakeMonth(const std::vector<std::pair<int, int>>& vouchers) {
    // replace_existing lets MakeMonth run again over the table left by an earlier pass, as the
    // loop in WalkFollowsChangesMadeMidway needs.
    db.DBCREATE("FACSET2009.DBF", app::MonthlyFields(), {.replace_existing = true});
    ASSERT_TRUE(db.DBUSEAREA(true, "", "FACSET2009", "Nuevo"));
    db.Current().ORDCREATE("FACSET2009.cdx", "Clave", kClave);
    // Add writes through the current area, which here is "Nuevo".
    for (auto [loc, num] : vouchers) Add(loc, num);
    db.DBCLOSEALL();
  }
  void Add(int loc, int num) {
    auto& t = db.Current();
    t.DBAPPEND();
    t.FieldPut("CODLOC", double(loc));
    t.FieldPut("NROBONO", double(num));
    t.DBUNLOCK();
  }
  // Record numbers of the visible records in the current order.
  std::vector<uint32_t> Walk(storage::WorkArea& t) {
    // Walks forward from the top, then backward from the bottom, and expects the reversed backward
    // list to equal the forward one, so every use checks skips in both directions; the pointer is
    // left where the backward walk stopped.
    std::vector<uint32_t> out;
    for (t.DBGOTOP(); !t.DBEOF(); t.DBSKIP()) out.push_back(t.RECNO());
    std::vector<uint32_t> back;
    for (t.DBGOBOTTOM(); !t.BOF() && !t.DBEOF(); t.DBSKIP(-1)) back.push_back(t.RECNO());
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(out, back) << "backward walk differs";
    return out;
  }
  testutil::ScratchDir dir;
  Engine db;
};

TEST_F(IndexTest, StructuralIndexOpensWithItsTableInNaturalOrder) {
  // Keys by record: 1 and 3 are "  12     345", 2 is "   1       9", 4 is "   1       2".
  MakeMonth({{12, 345}, {1, 9}, {12, 345}, {1, 2}});
  auto b = testutil::ReadFile(dir / "FACSET2009.DBF");
  EXPECT_EQ(b[28], 0x01);
  ASSERT_TRUE(db.DBUSEAREA(true, "", "facset2009", "Factu"));
  auto& t = db.Current();
  EXPECT_EQ(t.ORDNAME(), "");
  EXPECT_EQ(Walk(t), (std::vector<uint32_t>{1, 2, 3, 4}));
  t.DBSETINDEX("FACSET2009");  // already open: not twice, but takes control
  EXPECT_EQ(t.Indexes().size(), 1u);
  EXPECT_EQ(t.ORDNAME(), "CLAVE");
  // Record 4 holds the lowest key, so taking control puts the pointer at the top of the tag.
  EXPECT_EQ(t.RECNO(), 4u);
  EXPECT_EQ(Walk(t), (std::vector<uint32_t>{4, 2, 1, 3}));  // equal keys in record order

  // Seeks: a prefix finds the first record of the locality.
  EXPECT_TRUE(t.DBSEEK("   1"));
  EXPECT_EQ(t.RECNO(), 4u);
  EXPECT_TRUE(t.FOUND());
  // The two equal keys resolve to the lower record number, 1.
  EXPECT_TRUE(t.DBSEEK("  12     345"));
  EXPECT_EQ(t.RECNO(), 1u);
  EXPECT_FALSE(t.DBSEEK("   5"));
  EXPECT_TRUE(t.DBEOF());
  EXPECT_FALSE(t.FOUND());
  // No key starts with "   5"; the soft seek returns false but stops on "  12     345", record 1.
  EXPECT_FALSE(t.DBSEEK("   5", true));  // soft: the next greater key
  EXPECT_EQ(t.RECNO(), 1u);
  // A soft seek past the last key still ends at EOF.
  EXPECT_FALSE(t.DBSEEK("  99", true));
  EXPECT_TRUE(t.DBEOF());
  EXPECT_TRUE(t.DBSEEK(""));  // matches every key
  EXPECT_EQ(t.RECNO(), 4u);

  // A deleted record is passed over for the next live match.
  t.DBSEEK("  12     345");
  ASSERT_TRUE(t.RLOCK());
  t.DBDELETE();
  t.DBUNLOCK();
  // With record 1 deleted, the tie goes to record 3 and walks leave record 1 out.
  EXPECT_TRUE(t.DBSEEK("  12     345"));
  EXPECT_EQ(t.RECNO(), 3u);
  EXPECT_EQ(Walk(t), (std::vector<uint32_t>{4, 2, 3}));

  // ORDSETFOCUS does not move the pointer.
  t.DBGOTO(2);
  // ORDSETFOCUS returns the tag that had control before the call; 0 selects natural order, where
  // deleted record 1 stays hidden.
  EXPECT_EQ(t.ORDSETFOCUS(0), "CLAVE");
  EXPECT_EQ(t.RECNO(), 2u);
  EXPECT_EQ(Walk(t), (std::vector<uint32_t>{2, 3, 4}));
  EXPECT_FALSE(t.DBSEEK("   1"));  // no controlling tag
  // Natural order had control before, hence the empty name; the tag name itself matches without
  // regard to case.
  EXPECT_EQ(t.ORDSETFOCUS("clave"), "");
  EXPECT_EQ(t.ORDNAME(), "CLAVE");
}

TEST_F(IndexTest, TagsKeepCreationOrderAndTheRegisterSortsByYearThenMonth) {
  db.DBCREATE("Archivos.DBF", {{"NOMBRE", 'C', 10, 0}, {"ANO", 'N', 4, 0}, {"MES", 'N', 2, 0}});
  ASSERT_TRUE(db.DBUSEAREA(true, "", "Archivos", "", false));
  auto& t = db.Current();
  struct {
    const char* name;
    int year, month;
  } rows[] = {{"FACENE2009", 2009, 1}, {"FACDIC2008", 2008, 12}, {"FACFEB2009", 2009, 2}};
  for (auto& r : rows) {
    t.DBAPPEND();
    t.FieldPut("NOMBRE", std::string(r.name));
    t.FieldPut("ANO", double(r.year));
    t.FieldPut("MES", double(r.month));
  }
  t.ORDSETFOCUS(0);
  t.ORDCREATE("Archivos.CDX", "Nombre", "NOMBRE");
  t.ORDSETFOCUS(0);
  t.ORDCREATE("Archivos.CDX", "Fecha", "STR(ANO,4)+STR(MES,2)");
  db.DBCLOSEALL();

  ASSERT_TRUE(db.DBUSEAREA(true, "", "ARCHIVOS"));
  auto& a = db.Current();
  a.DBSETINDEX("archivos");
  EXPECT_EQ(a.ORDNAME(), "NOMBRE");  // first created, though "FECHA" sorts first
  // By name FACDIC2008 < FACENE2009 < FACFEB2009, giving records 2, 1, 3.
  EXPECT_EQ(Walk(a), (std::vector<uint32_t>{2, 1, 3}));
  a.ORDSETFOCUS("Fecha");
  // Fecha keys are "2009 1", "200812" and "2009 2"; the year decides first, so "200812" < "2009 1"
  // < "2009 2", again 2, 1, 3.
  EXPECT_EQ(Walk(a), (std::vector<uint32_t>{2, 1, 3}));
  a.DBGOTOP();
  EXPECT_EQ(a.GetText("NOMBRE"), "FACDIC2008");
  EXPECT_TRUE(a.DBSEEK("2009 2"));
  EXPECT_EQ(a.RECNO(), 3u);
}

TEST_F(IndexTest, ChangesReachTheOtherAliasAndTheOtherProcess) {
  MakeMonth({{1, 1}, {2, 2}});
  // Two aliases on one file, each with its own pointer and order.
  ASSERT_TRUE(db.DBUSEAREA(true, "", "FACSET2009", "Factuaux"));
  db.Current().DBSETINDEX("FACSET2009");
  ASSERT_TRUE(db.DBUSEAREA(true, "", "FACSET2009", "Factu"));
  db.Current().DBSETINDEX("FACSET2009");
  auto& aux = db.Area("Factuaux");
  auto& f = db.Area("Factu");

  f.DBSEEK("   2");
  ASSERT_TRUE(f.RLOCK());
  // Record 2's key becomes "   7       2"; the other alias must seek the moved key, not the old
  // one.
  f.FieldPut("CODLOC", 7.0);
  f.DBUNLOCK();
  EXPECT_FALSE(aux.DBSEEK("   2"));
  EXPECT_TRUE(aux.DBSEEK("   7"));
  EXPECT_EQ(aux.RECNO(), 2u);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  // The child opens the same files through its own Engine and reports only through its exit
  // status; _exit skips the exit handlers and buffered output it inherited from the test process.
  if (pid == 0) {
    Engine other;
    bool ok = other.DBUSEAREA(true, "", "facset2009", "Factu");
    if (ok) {
      auto& t = other.Current();
      t.DBAPPEND();
      t.FieldPut("CODLOC", 5.0);
      t.FieldPut("NROBONO", 55.0);
      t.DBUNLOCK();
      other.DBCLOSEALL();
    }
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // The child's append is record 3 with key "   5      55", and the parent's open area must see
  // its index entry.
  EXPECT_TRUE(aux.DBSEEK("   5      55"));
  EXPECT_EQ(aux.RECNO(), 3u);
  // Localities are now 1 (record 1), 5 (record 3) and 7 (record 2).
  EXPECT_EQ(Walk(f), (std::vector<uint32_t>{1, 3, 2}));
}

TEST_F(IndexTest, TagBuildCallsProgressPerRecordAndCanStop) {
  // Localities 3, 1, 2, 4 for records 1 to 4.
  MakeMonth({{3, 1}, {1, 1}, {2, 1}, {4, 1}});
  ASSERT_TRUE(db.DBUSEAREA(true, "", "FACSET2009", "Factu", false));
  auto& t = db.Current();
  t.DBGOTO(2);
  t.DBDELETE();
  std::vector<uint32_t> seen;
  t.ORDSETFOCUS(0);
  // The condition runs once per record while the tag is built, with the pointer on that record.
  t.ORDCONDSET([&] {
    seen.push_back(t.RECNO());
    return true;
  });
  t.ORDCREATE("FACSET2009.CDX", "Clave", kClave);
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 4}));  // deleted ones included
  EXPECT_EQ(t.Indexes().front()->FindTag("CLAVE")->Count(), 4u);
  // The tag holds all four keys but walks hide deleted record 2: localities 2, 3, 4 belong to
  // records 3, 1, 4.
  EXPECT_EQ(Walk(t), (std::vector<uint32_t>{3, 1, 4}));

  int calls = 0;
  t.ORDSETFOCUS(0);
  // The first call returns true and the second false, which ends the build; the tag is expected to
  // hold two keys.
  t.ORDCONDSET([&] { return ++calls < 2; });
  t.ORDCREATE("FACSET2009.CDX", "Clave", kClave);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(t.Indexes().front()->FindTag("CLAVE")->Count(), 2u);
}

TEST_F(IndexTest, IndexRebuildReplacesTheOldFileOnlyWhenTheNewOneIsWhole) {
  MakeMonth({{3, 1}, {1, 1}, {2, 1}, {4, 1}});
  const std::vector<storage::CdxFile::TagDef> clave = {{"Clave", kClave}};
  const auto old = testutil::ReadFile(dir / "FACSET2009.cdx");
  {
    // Stopped half way, with the old file attached: it stays, and serves.
    ASSERT_TRUE(db.DBUSEAREA(true, "", "FACSET2009", "Factu", false));
    auto& t = db.Current();
    int calls = 0;
    // RebuildIndex returns false when the progress callback stops it; the old index must be left
    // byte for byte and no .new file remain.
    EXPECT_FALSE(t.RebuildIndex("FACSET2009", clave, [&] { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(testutil::ReadFile(dir / "FACSET2009.cdx"), old);
    EXPECT_FALSE(storage::FILE_EXISTS("FACSET2009.cdx.new"));
    t.ORDSETFOCUS("Clave");
    // Localities 1, 2, 3, 4 belong to records 2, 3, 1, 4.
    EXPECT_EQ(Walk(t), (std::vector<uint32_t>{2, 3, 1, 4}));
    db.DBCLOSEALL();
  }
  // Shared use could let other openers keep writing the old file.
  ASSERT_TRUE(db.DBUSEAREA(true, "", "FACSET2009", "Factu", true));
  // In shared mode the rebuild is refused with an error and the file on disk keeps its bytes.
  EXPECT_THROW(db.Current().RebuildIndex("FACSET2009", clave), StorageError);
  db.DBCLOSEALL();
  EXPECT_EQ(testutil::ReadFile(dir / "FACSET2009.cdx"), old);

  // A damaged index keeps the table from opening with it, not from being
  // rebuilt; the new file takes control.
  testutil::WriteFile(dir / "FACSET2009.cdx", std::vector<uint8_t>(1024, 0x5A));
  // Opening with the structural index fails on the damaged file; opening without it, below,
  // succeeds with no index attached.
  EXPECT_THROW(db.DBUSEAREA(true, "", "FACSET2009", "Factu", false), StorageError);
  ASSERT_TRUE(db.DBUSEAREA("FACSET2009", "Factu", {.shared = false, .structural_index = false}));
  EXPECT_TRUE(db.Current().Indexes().empty());
  // The rebuild needs no readable old file, and the new tag takes control at once.
  EXPECT_TRUE(db.Current().RebuildIndex("FACSET2009", clave));
  EXPECT_EQ(db.Current().ORDNAME(), "CLAVE");
  EXPECT_EQ(Walk(db.Current()), (std::vector<uint32_t>{2, 3, 1, 4}));
  db.DBCLOSEALL();
  // Reopened normally, the rebuilt file is attached as the structural index with all four keys.
  ASSERT_TRUE(db.DBUSEAREA(true, "", "FACSET2009", "Factu"));
  ASSERT_EQ(db.Current().Indexes().size(), 1u);
  EXPECT_EQ(db.Current().Indexes().front()->FindTag("CLAVE")->Count(), 4u);
  EXPECT_FALSE(storage::FILE_EXISTS("FACSET2009.cdx.new"));
}

TEST_F(IndexTest, PackRebuildsTagsAndCopyFollowsTheControllingOrder) {
  // Localities 9, 3, 5, 1 for records 1 to 4; the seek below finds record 3, which is then
  // deleted.
  MakeMonth({{9, 1}, {3, 1}, {5, 1}, {1, 1}});
  ASSERT_TRUE(db.DBUSEAREA(true, "", "FACSET2009", "Factu", false));
  auto& t = db.Current();
  t.DBSETINDEX("FACSET2009");
  t.DBSEEK("   5");
  t.DBDELETE();
  // The copy is taken before the pack, in CLAVE order and without the deleted record, so it holds
  // localities 1, 3, 9.
  t.DBCOPY("COPIA");
  t.DBPACK();
  EXPECT_EQ(t.RECCOUNT(), 3u);
  // Packing drops record 3 and renumbers 4 as 3, so CLAVE order 1, 3, 9 is records 3, 2, 1.
  EXPECT_EQ(Walk(t), (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_TRUE(t.DBSEEK("   1"));
  EXPECT_EQ(t.RECNO(), 3u);
  EXPECT_EQ(t.Indexes().front()->FindTag("Clave")->Count(), 3u);
  db.DBCLOSEALL();

  ASSERT_TRUE(db.DBUSEAREA(true, "", "COPIA"));
  auto& c = db.Current();
  std::vector<double> locs;
  for (c.DBGOTOP(); !c.DBEOF(); c.DBSKIP()) locs.push_back(c.GetNumber("CODLOC"));
  EXPECT_EQ(locs, (std::vector<double>{1, 3, 9}));
  // The copy gets no index file of its own.
  EXPECT_FALSE(storage::FILE_EXISTS("COPIA.CDX"));
}

// Walks remember their place in the tag; a change to the index since the
// last step (this area's own, or another alias's) must still be followed.
TEST_F(IndexTest, WalkFollowsChangesMadeMidway) {
  // Each pass recreates the table through MakeMonth, so both modes start from keys 1, 3, 5, 7 in
  // records 1 to 4.
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    MakeMonth({{1, 1}, {3, 3}, {5, 5}, {7, 7}});
    ASSERT_TRUE(db.DBUSEAREA(true, "", "FACSET2009", "Factu", shared));
    auto& t = db.Current();
    t.ORDSETFOCUS("Clave");
    t.DBGOTOP();
    t.DBSKIP();
    ASSERT_EQ(t.RECNO(), 2u);
    // The current record moves from key 3 to key 6: steps go from there.
    ASSERT_TRUE(t.RLOCK());
    // Order becomes 1 (record 1), 5 (record 3), 6 (record 2), 7 (record 4); the next skip from
    // record 2 must reach 7, not 5, which followed the old key 3.
    t.FieldPut("CODLOC", 6.0);
    t.DBSKIP();
    EXPECT_EQ(t.RECNO(), 4u);
    t.DBSKIP(-1);
    EXPECT_EQ(t.RECNO(), 2u);
    t.DBSKIP(-1);
    EXPECT_EQ(t.RECNO(), 3u);
    if (shared) {
      // Another alias adds key 4 just behind the pointer.
      ASSERT_TRUE(db.DBUSEAREA(true, "", "FACSET2009", "Otro"));
      db.Current().ORDSETFOCUS("Clave");
      Add(4, 4);
      // Stepping back from record 3 must meet the new key 4 before reaching 1.
      t.DBSKIP(-1);
      EXPECT_EQ(t.RECNO(), 5u);
      t.DBSKIP(-1);
      EXPECT_EQ(t.RECNO(), 1u);
    }
    db.DBCLOSEALL();
  }
}

TEST_F(IndexTest, OpenIndexIsNotErased) {
  MakeMonth({{1, 1}});
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    ASSERT_TRUE(db.DBUSEAREA(true, "", "FACSET2009", "", shared));
    ASSERT_EQ(db.Current().Indexes().size(), 1u);
    // The upper-case name reaches the lower-case file; an index held open by an area is not erased
    // in either mode.
    EXPECT_EQ(storage::FERASE("FACSET2009.CDX"), -1);
    db.DBCLOSEALL();
  }
  EXPECT_EQ(storage::FERASE("FACSET2009.CDX"), 0);
}

TEST_F(IndexTest, MissingAndDamagedIndexes) {
  MakeMonth({{1, 1}});
  // A missing structural index is not an error at this level.
  auto cdx = testutil::ReadFile(dir / "FACSET2009.cdx");
  ASSERT_EQ(storage::FERASE("FACSET2009.CDX"), 0);
  ASSERT_TRUE(db.DBUSEAREA(true, "", "FACSET2009"));
  EXPECT_TRUE(db.Current().Indexes().empty());
  // Asking for the index by name fails, since there is no file to open.
  EXPECT_THROW(db.Current().DBSETINDEX("FACSET2009"), StorageError);
  db.DBCLOSEALL();

  // A damaged one names the file and asks for a rebuild.
  std::fill(cdx.begin() + 512, cdx.begin() + 1024, 0xEE);
  std::fill(cdx.begin() + 1536, cdx.end(), 0xEE);
  testutil::WriteFile(dir / "FACSET2009.cdx", cdx);
  // The damage may show at open, at DBSETINDEX or at the first seek; whichever throws must name
  // the index file and mention a rebuild.
  try {
    db.DBUSEAREA(true, "", "FACSET2009");
    auto& t = db.Current();
    t.DBSETINDEX("FACSET2009");
    t.DBSEEK("   1");
    FAIL() << "damage not noticed";
  } catch (const StorageError& e) {
    EXPECT_NE(e.error().filename().find("FACSET2009.cdx"), std::string::npos);
    EXPECT_NE(e.error().description().find("rebuild"), std::string::npos) << e.what();
  }
}

TEST_F(IndexTest, RandomChangesKeepTheTagInStep) {
  db.DBCREATE("N.DBF", {{"DIGITO", 'N', 1, 0}, {"CODIGO", 'N', 6, 0}});
  ASSERT_TRUE(db.DBUSEAREA(true, "", "N", "", false));
  auto& t = db.Current();
  t.ORDCREATE("N", "Codigo", "STR(DIGITO,1)+STR(CODIGO,6)");
  // A fixed seed makes the 3000 steps the same on every run.
  std::mt19937 rng(7);
  for (int i = 0; i < 3000; ++i) {
    // With records present, about a third of the steps change CODIGO of a random record in
    // 1..RECCOUNT and the rest append, so the tag is kept through both appends and key changes.
    if (t.RECCOUNT() > 0 && rng() % 3 == 0) {
      t.DBGOTO(1 + rng() % t.RECCOUNT());
      t.FieldPut("CODIGO", double(rng() % 1000));
    } else {
      t.DBAPPEND();
      t.FieldPut("DIGITO", double(rng() % 7));
      t.FieldPut("CODIGO", double(rng() % 1000));
    }
  }
  t.DBCOMMIT();
  // Model: the keys of all records sorted, ties by record number.
  std::vector<std::pair<std::string, uint32_t>> model;
  t.ORDSETFOCUS(0);
  for (t.DBGOTOP(); !t.DBEOF(); t.DBSKIP()) {
    char key[16];
    // The format builds the same text as the tag expression: DIGITO 3 and CODIGO 42 give "3
    // 42".
    snprintf(key, sizeof key, "%1d%6d", int(t.GetNumber("DIGITO")), int(t.GetNumber("CODIGO")));
    model.emplace_back(key, t.RECNO());
  }
  // Sorting the pairs orders by key, then by record number, the tie rule the tag follows.
  std::sort(model.begin(), model.end());
  t.ORDSETFOCUS("CODIGO");
  std::vector<uint32_t> expected;
  for (auto& m : model) expected.push_back(m.second);
  EXPECT_EQ(Walk(t), expected);
  db.DBCLOSEALL();
  // Reopening checks that the order written to disk is the same.
  ASSERT_TRUE(db.DBUSEAREA(true, "", "N"));
  db.Current().DBSETINDEX("N");
  EXPECT_EQ(Walk(db.Current()), expected);
}

// Pages that decode but break what the tree promises: refused with the
// index's corruption error, never read as a shorter order or a wrong answer.
TEST_F(IndexTest, DamagedPagesAreRefusedNotTrusted) {
  using storage::CdxNode;
  {
    Engine make;
    make.DBCREATE("T.DBF", {{"ID", 'N', 8, 0}});
    ASSERT_TRUE(make.DBUSEAREA(true, "", "T", "", false));
    auto& t = make.Current();
    t.ORDCREATE("T.CDX", "ID", "STR(ID,8)");
    // With 300 keys the tag spans several pages, so the root has children to damage.
    for (int i = 1; i <= 300; ++i) {
      t.DBAPPEND();
      t.FieldPut("ID", double(i));
    }
    make.DBCLOSEALL();
  }
  const std::vector<uint8_t> good = testutil::ReadFile(dir / "T.CDX");
  // Decodes the page at byte offset page with key length kl and blank padding: 10 for the
  // directory of tag names, 8 for STR(ID,8).
  auto node_at = [](const std::vector<uint8_t>& b, uint32_t page, int kl) {
    CdxNode n;
    std::string why;
    EXPECT_TRUE(storage::DecodeCdxNode(b.data() + page, kl, ' ', &n, &why)) << why;
    return n;
  };
  auto put = [](std::vector<uint8_t>* b, uint32_t page, const CdxNode& n) {
    ASSERT_TRUE(storage::EncodeCdxNode(n, ' ', b->data() + page));
  };
  // The directory's one entry leads to the tag's header, and that to its root.
  const uint32_t header = node_at(good, storage::kCdxHeaderSize, 10).recnos.at(0);
  storage::CdxHeader h;
  std::string why;
  ASSERT_TRUE(storage::DecodeCdxHeader(good.data() + header, &h, &why));
  const CdxNode root = node_at(good, h.root, 8);
  ASSERT_FALSE(root.leaf());
  // At least three children are needed, since the cases use the first, the second and the last.
  ASSERT_GE(root.size(), 3u);

  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>*)> damage;
  };
  const Case cases[] = {
      {"leaf below the root with no keys",
       [&](std::vector<uint8_t>* b) {
         CdxNode leaf = node_at(*b, root.children[1], 8);
         leaf.keys.clear();
         leaf.recnos.clear();
         put(b, root.children[1], leaf);
       }},
      {"record number 0",
       [&](std::vector<uint8_t>* b) {
         CdxNode leaf = node_at(*b, root.children[0], 8);
         leaf.recnos[0] = 0;
         put(b, root.children[0], leaf);
       }},
      {"record beyond the table",
       [&](std::vector<uint8_t>* b) {
         const uint32_t last = root.children.back();
         CdxNode leaf = node_at(*b, last, 8);
         leaf.recnos.back() = 99999;
         put(b, last, leaf);
         CdxNode r = root;
         // The root's last record number is changed too, so the root still agrees with its last
         // leaf and the fault left is a record beyond the 300 in the table.
         r.recnos.back() = 99999;
         put(b, h.root, r);
       }},
      {"children out of their parent's order",
       [&](std::vector<uint8_t>* b) {
         CdxNode r = root;
         // Swapped children put a later page first, so keys no longer rise along the root.
         std::swap(r.children[0], r.children[1]);
         put(b, h.root, r);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages a fresh copy of the good file.
    std::vector<uint8_t> bad = good;
    c.damage(&bad);
    testutil::WriteFile(dir / "T.CDX", bad);
    auto refused = [](const StorageError& e) {
      EXPECT_EQ(e.error().code(), storage::ErrorCode::kCorruption);
      EXPECT_NE(e.error().filename().find("T.CDX"), std::string::npos);
      EXPECT_NE(e.error().description().find("rebuild"), std::string::npos);
    };
    // A new Engine for each case; it hides the fixture's db.
    Engine db;
    ASSERT_TRUE(db.DBUSEAREA(true, "", "T"));
    auto& t = db.Current();
    try {
      t.DBSETINDEX("T");
      int n = 0;
      // A full walk over a damaged page must throw rather than finish with a shorter or different
      // order.
      for (t.DBGOTOP(); !t.DBEOF(); t.DBSKIP()) ++n;
      ADD_FAILURE() << "walked " << n << " records";
    } catch (const StorageError& e) {
      refused(e);
    }
    // A seek either is refused or lands on the right record.
    int wrong = 0;
    // Each seek must either throw the same corruption error or land on the record with that ID; a
    // failed seek or a wrong record counts as wrong.
    for (int id = 1; id <= 300; ++id) {
      try {
        char key[16];
        std::snprintf(key, sizeof key, "%8d", id);
        if (!t.DBSEEK(key) || t.GetNumber("ID") != id) ++wrong;
      } catch (const StorageError& e) {
        refused(e);
      }
    }
    EXPECT_EQ(wrong, 0);
    db.DBCLOSEALL();
  }
}

}  // namespace
