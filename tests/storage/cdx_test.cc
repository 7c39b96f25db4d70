/*
 * Tests the tag files of the storage layer against models and against outside readers. A CdxTest
 * fixture gives each test a fresh temporary folder. A model is a std::set of (key, record number)
 * pairs, and its order is the one a tag must walk in. ExpectTagHolds checks a tag against a model
 * through Verify, Count and walks in both directions. Depth and the damage cases read pages
 * straight from disk with the decode functions, so they can check tree height or corrupt chosen
 * bytes. OracleTest runs the external index_dump program and compares its listing with ours entry
 * by entry.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "storage/cdx_file.h"
#include "storage/cdx_node.h"
#include "storage/error.h"

namespace storage {

// gtest finds this overload by argument-dependent lookup in namespace storage, so failures print
// an entry as {"BETA  ", 8} instead of raw bytes.
void PrintTo(const CdxEntry& e, std::ostream* os) {
  *os << "{\"" << e.key << "\", " << e.recno << "}";
}

namespace {

using Model = std::set<std::pair<std::string, uint32_t>>;

class CdxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX inside the string's own buffer; if it fails, ASSERT ends SetUp
    // with dir_ still empty.
    std::string tmpl = ::testing::TempDir() + "cdxtestXXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // dir_ is empty only when SetUp failed before creating the folder, and then there is nothing
    // to remove.
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::string Path(const char* name) const { return dir_ + "/" + name; }

  std::string dir_;
};

// std::string compares like memcmp on unsigned bytes, with a shorter prefix first and equal keys
// ordered by record number, so iterating the set gives the order a tag walk must return.
std::vector<CdxEntry> ToEntries(const Model& m) {
  std::vector<CdxEntry> out;
  for (const auto& [k, r] : m) out.push_back({k, r});
  return out;
}

// Keys of `len` bytes drawn from a small alphabet (a byte above 0x7F
// included) and blank-padded at random lengths, so that entries share
// prefixes, end in blanks and repeat.
std::string RandomKey(std::mt19937* rng, int len) {
  static const char kAlphabet[] = {'A', 'B', 'C', ' ', '\xE9'};
  std::string key(len, ' ');
  // used runs from 0 to len, so a key can be all blanks or have no blank padding at all.
  int used = std::uniform_int_distribution<int>(0, len)(*rng);
  for (int i = 0; i < used; ++i) key[i] = kAlphabet[(*rng)() % sizeof kAlphabet];
  return key;
}

Model RandomModel(std::mt19937* rng, int len, int count) {
  Model m;
  while (static_cast<int>(m.size()) < count) m.emplace(RandomKey(rng, len), (*rng)() % 100000 + 1);
  return m;
}

std::vector<CdxEntry> WalkForward(CdxTag* t) {
  std::vector<CdxEntry> out;
  // Next takes the last key and record number rather than an iterator, so each step finds its
  // place again from that position; the walk ends when nullopt comes back.
  for (auto e = t->First(); e; e = t->Next(e->key, e->recno)) out.push_back(*e);
  return out;
}

std::vector<CdxEntry> WalkBackward(CdxTag* t) {
  std::vector<CdxEntry> out;
  for (auto e = t->Last(); e; e = t->Prev(e->key, e->recno)) out.push_back(*e);
  // The backward walk collects entries from last to first and is reversed so it can be compared
  // with the ascending model.
  std::reverse(out.begin(), out.end());
  return out;
}

void ExpectTagHolds(CdxTag* t, const Model& m) {
  std::vector<CdxEntry> want = ToEntries(m);
  EXPECT_NO_THROW(t->Verify());
  EXPECT_EQ(t->Count(), m.size());
  EXPECT_TRUE(WalkForward(t) == want);
  EXPECT_TRUE(WalkBackward(t) == want);
}

// Returns the number of levels from the root down to the first leaf, or -1 when a page does not
// decode or more than 39 levels are followed.
int Depth(const std::string& path, CdxTag* t) {
  // Follows the first child from the root, reading the pages directly.
  std::ifstream in(path, std::ios::binary);
  auto read = [&](uint32_t off, size_t n) {
    std::vector<uint8_t> b(n);
    in.seekg(off);
    in.read(reinterpret_cast<char*>(b.data()), n);
    return b;
  };
  uint32_t header = 0;
  // The directory root page sits right after the file header; its entries map tag names to tag
  // header offsets.
  std::vector<uint8_t> dir_root = read(kCdxHeaderSize, kCdxPageSize);
  CdxNode dir;
  std::string why;
  // Directory keys are decoded 10 bytes wide and blank-padded, which fits tag names of up to 10
  // characters.
  if (!DecodeCdxNode(dir_root.data(), 10, ' ', &dir, &why)) return -1;
  for (size_t i = 0; i < dir.size(); ++i) {
    // The comparison covers only the name's length. If no entry matches, header stays 0 and the
    // file's first bytes are decoded as the tag header.
    if (dir.key(i).substr(0, t->name().size()) == t->name()) header = dir.recnos[i];
  }
  CdxHeader h;
  if (!DecodeCdxHeader(read(header, kCdxHeaderSize).data(), &h, &why)) return -1;
  uint32_t page = h.root;
  // The limit of 40 stops the descent if damaged child pointers form a loop.
  for (int depth = 1; depth < 40; ++depth) {
    CdxNode n;
    if (!DecodeCdxNode(read(page, kCdxPageSize).data(), h.key_length, ' ', &n, &why)) return -1;
    if (n.leaf()) return depth;
    page = n.children[0];
  }
  return -1;
}

TEST_F(CdxTest, BuildsAndWalksBothWays) {
  struct Case {
    int key_length;
    int count;
  };
  // Empty, one leaf, several levels, the longest keys (two per interior node).
  const Case cases[] = {{7, 0}, {7, 30}, {10, 20000}, {240, 200}};
  std::mt19937 rng(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key_length << "x" << c.count);
    Model m = RandomModel(&rng, c.key_length, c.count);
    std::string path = Path("build.cdx");
    {
      auto f = CdxFile::Create(path);
      // The name is passed in lower case and read back in upper case, so tag names are stored
      // upper case.
      CdxTag* t = f->CreateTag("codigo", "CODIGO", c.key_length, ToEntries(m));
      EXPECT_EQ(t->name(), "CODIGO");
      EXPECT_EQ(t->expression(), "CODIGO");
      EXPECT_EQ(t->key_length(), c.key_length);
      ExpectTagHolds(t, m);
      f->Close();
    }
    // The file is reopened read-only, both unshared and shared, and FindTag matches "Codigo"
    // regardless of case.
    for (bool shared : {false, true}) {
      auto f = CdxFile::Open(path, false, shared);
      ASSERT_EQ(f->Tags().size(), 1u);
      ExpectTagHolds(f->FindTag("Codigo"), m);
    }
    // Only the 20000-entry case is expected to reach three levels.
    if (c.count == 20000) {
      EXPECT_GE(Depth(path, CdxFile::Open(path, false, false)->Tags()[0]), 3);
    }
  }
}

TEST_F(CdxTest, SeeksByPrefix) {
  Model m;
  const char* keys[] = {"ALFA  ", "BETA  ", "BETA  ", "BETAZ ", "GAMMA "};
  uint32_t recno = 10;
  // Record numbers count down, giving ALFA 10, the two BETA entries 9 and 8, BETAZ 7 and GAMMA 6.
  for (const char* k : keys) m.emplace(k, recno--);
  auto f = CdxFile::Create(Path("seek.cdx"));
  CdxTag* t = f->CreateTag("T", "NOMBRE", 6, ToEntries(m));
  struct Case {
    std::string prefix;
    std::optional<CdxEntry> want;
  };
  const Case cases[] = {
      {"", CdxEntry{"ALFA  ", 10}},
      {"BETA", CdxEntry{"BETA  ", 8}},  // duplicates: lowest record number first
      {"BETA  ", CdxEntry{"BETA  ", 8}},
      {"BETAZ", CdxEntry{"BETAZ ", 7}},
      {"BETB", CdxEntry{"GAMMA ", 6}},  // a miss stands on the next greater key
      {"A", CdxEntry{"ALFA  ", 10}},
      {"\x01", CdxEntry{"ALFA  ", 10}},
      {"GAMMA  ", std::nullopt},  // longer than the key and above it
      {"Z", std::nullopt},
      {"\xE9", std::nullopt},  // unsigned comparison
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    // SeekGE returns the first entry whose key is at least the prefix, or nullopt when every key
    // is below it.
    EXPECT_EQ(t->SeekGE(c.prefix), c.want);
  }
  // Entries with the same key are ordered by record number, so after BETA 8 comes BETA 9, and
  // before BETA 8 comes ALFA 10.
  EXPECT_EQ(t->Next("BETA  ", 8), (CdxEntry{"BETA  ", 9}));
  EXPECT_EQ(t->Prev("BETA  ", 8), (CdxEntry{"ALFA  ", 10}));
  EXPECT_EQ(t->Next("BETA  ", 0), (CdxEntry{"BETA  ", 8}));  // positions need not exist
  EXPECT_EQ(t->Next("GAMMA ", 6), std::nullopt);
  EXPECT_EQ(t->Prev("ALFA  ", 10), std::nullopt);
}

// Each Insert and Remove is checked against the same operation on the set, including whether it
// reports a change.
TEST_F(CdxTest, InsertsAndRemovesLikeASortedSet) {
  struct Case {
    int key_length;
    int keys;
  };
  // 10-byte keys grow three levels; 120-byte keys fit three to an interior node.
  const Case cases[] = {{10, 6000}, {120, 700}};
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key_length);
    std::string path = Path("model.cdx");
    auto f = CdxFile::Create(path);
    CdxTag* t = f->CreateTag("T", "K", c.key_length, {});
    Model m;
    // Grow in batches, then shrink to nothing.
    for (int batch = 0; batch < 4; ++batch) {
      for (int i = 0; i < c.keys / 4; ++i) {
        std::string k = RandomKey(&rng, c.key_length);
        uint32_t r = rng() % 100000 + 1;
        // Insert must return true exactly when the pair was new, which is what emplace's second
        // member says.
        EXPECT_EQ(t->Insert(k, r), m.emplace(k, r).second);
      }
      ExpectTagHolds(t, m);
    }
    f->Flush();
    // Depth reads the file directly, so it needs Flush to have written the pages first.
    EXPECT_GE(Depth(path, t), 3);
    // Q is not in the key alphabet, so this key was never inserted and the removal must fail.
    EXPECT_FALSE(t->Remove(std::string(c.key_length, 'Q'), 1));
    std::vector<std::pair<std::string, uint32_t>> all(m.begin(), m.end());
    std::shuffle(all.begin(), all.end(), rng);
    for (size_t i = 0; i < all.size(); ++i) {
      EXPECT_TRUE(t->Remove(all[i].first, all[i].second));
      m.erase(all[i]);
      // The tree is checked at i = 0 and then every third of the entries. For example, 5990
      // entries are checked at 0, 1996, 3992 and 5988.
      if (i % (all.size() / 3) == 0) ExpectTagHolds(t, m);
    }
    // all[0] was the first pair removed, so removing it again must fail.
    EXPECT_FALSE(t->Remove(all[0].first, all[0].second));
    ExpectTagHolds(t, m);
    EXPECT_EQ(t->First(), std::nullopt);
    // What the file holds, read afresh, is what the tag answered.
    for (int i = 0; i < c.keys / 8; ++i) {
      std::string k = RandomKey(&rng, c.key_length);
      uint32_t r = rng() % 300 + 1;
      // Every third step removes a random existing entry and the others insert; record numbers 1
      // to 300 make repeated pairs, and so refused inserts, more likely.
      if (i % 3 == 2 && !m.empty()) {
        auto it = std::next(m.begin(), static_cast<std::ptrdiff_t>(rng() % m.size()));
        EXPECT_TRUE(t->Remove(it->first, it->second));
        m.erase(it);
      } else {
        EXPECT_EQ(t->Insert(k, r), m.emplace(k, r).second);
      }
    }
    f->Flush();
    // A second read-only opener reads only what Flush wrote, not t's memory, so it checks the file
    // itself.
    ExpectTagHolds(CdxFile::Open(path, false, false)->Tags()[0], m);
    // The return values are ignored here; every pair in m is present in the tag.
    for (const auto& [k, r] : m) t->Remove(k, r);
    m.clear();
    // Freed pages are reused: refilling does not grow the file.
    f->Flush();
    // The size is taken while the tag is empty. Refilling with half as many keys must stay within
    // it, because freed pages are reused before the file grows.
    uintmax_t size = std::filesystem::file_size(path);
    for (int i = 0; i < c.keys / 2; ++i) t->Insert(RandomKey(&rng, c.key_length), i + 1);
    f->Flush();
    EXPECT_LE(std::filesystem::file_size(path), size);
    EXPECT_NO_THROW(t->Verify());
  }
}

// Keys are compared in chunks of eight, four, two and one byte; the order
// must be that of unsigned bytes whatever the length and wherever the first
// difference lies, and a key that starts another comes before it.
TEST(CdxKeyCompareTest, OrdersLikeUnsignedBytes) {
  // Maps memcmp's result to -1, 0 or 1, the values the CompareCdx functions return.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  // Lengths 0 to 19 cover zero, one and two 8-byte chunks, each followed by every remainder from 0
  // to 7.
  for (size_t n = 0; n <= 19; ++n) {
    const std::string base(n, '\x7f');
    for (size_t at = 0; at < n; ++at) {
      // The replacement bytes lie on both sides of 0x7f and at both extremes. 0x80 and 0xff are
      // negative as signed char, so a signed comparison would get their sign wrong.
      for (char other : {'\x00', '\x7e', '\x80', '\xff'}) {
        // The bytes after the first difference lean the other way.
        std::string b = base;
        b[at] = other;
        for (size_t i = at + 1; i < n; ++i)
          b[i] = static_cast<uint8_t>(other) < 0x7f ? '\xff' : '\x00';
        const int want = sign(std::memcmp(base.data(), b.data(), n));
        EXPECT_EQ(CompareCdxBytes(base.data(), b.data(), n), want) << n << " at " << at;
        EXPECT_EQ(CompareCdxBytes(b.data(), base.data(), n), -want) << n << " at " << at;
      }
    }
    EXPECT_EQ(CompareCdxBytes(base.data(), base.data(), n), 0);
    if (n > 0) {
      // A key that is a proper prefix of another sorts first.
      EXPECT_EQ(CompareCdxKeys(base.substr(0, n - 1), base), -1);
      // With equal keys, record number decides: record 2 comes after record 1.
      EXPECT_EQ(CompareCdxEntry(base, 2, base, 1), 1);
    }
  }
}

// A leaf written again after a change is edited where it changed; the bytes
// must be those of encoding the whole leaf afresh, and so must the answer
// whether it still fits its page.
TEST(CdxLeafEditTest, WritesTheBytesOfAWholeEncoding) {
  std::mt19937 rng(11);
  for (int key_length : {4, 10, 40}) {
    for (uint8_t pad : {uint8_t{' '}, uint8_t{0}}) {
      SCOPED_TRACE(testing::Message() << key_length << " " << int(pad));
      auto random_key = [&] {
        std::string k = RandomKey(&rng, key_length);
        // With zero padding the blanks become zero bytes, so the key's trailing bytes match the
        // pad the node is encoded with.
        if (pad == 0) std::replace(k.begin(), k.end(), ' ', '\0');
        return k;
      };
      CdxNode old;
      old.attributes = kCdxLeafBit;
      old.key_length = key_length;
      uint8_t old_bytes[kCdxPageSize];
      // Each run starts from an empty leaf whose whole encoding is the old bytes.
      ASSERT_TRUE(EncodeCdxNode(old, pad, old_bytes));
      int edits = 0, overflows = 0;
      for (int step = 0; step < 3000; ++step) {
        CdxNode node = old;
        const size_t n = node.size();
        // what 0–2 inserts (2 with record numbers up to 70000, which need more bytes), 3–4
        // removes, and 5 replaces a key and the right neighbour pointer. When at equals n, a
        // removal or replacement leaves the node unchanged.
        const int what = static_cast<int>(rng() % 6);
        const size_t at = rng() % (n + 1);
        if (what <= 2 || n == 0) {  // insert, the record number now and then wider
          const uint32_t recno = rng() % (what == 2 ? 70000 : 250) + 1;
          node.keys.insert(at * key_length, random_key());
          node.recnos.insert(node.recnos.begin() + static_cast<std::ptrdiff_t>(at), recno);
        } else if (what <= 4 && at < n) {  // remove
          node.keys.erase(at * key_length, key_length);
          node.recnos.erase(node.recnos.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (at < n) {  // a key changed in place, and the neighbours
          node.keys.replace(at * key_length, key_length, random_key());
          node.right = static_cast<uint32_t>(rng());
        }
        uint8_t whole[kCdxPageSize], edited[kCdxPageSize];
        const bool fits = EncodeCdxNode(node, pad, whole);
        const CdxEdit edit = EncodeCdxLeafEdit(old, old_bytes, node, pad, edited);
        // kWhole means the edit path declined to answer, so only its other answers are checked:
        // kFits must agree with the whole encoding, and its bytes must match exactly.
        if (edit != CdxEdit::kWhole) {
          ++edits;
          ASSERT_EQ(edit == CdxEdit::kFits, fits) << "step " << step;
          if (fits) {
            ASSERT_EQ(0, std::memcmp(whole, edited, kCdxPageSize)) << "step " << step;
          }
        }
        if (fits) {
          // A change that fits becomes the next step's starting leaf, with the whole encoding as
          // its bytes.
          old = std::move(node);
          std::memcpy(old_bytes, whole, kCdxPageSize);
          continue;
        }
        ++overflows;
        // A full leaf loses entries until it fits again.
        while (old.size() > 1 && old.size() * 2 > n) {
          old.keys.erase(0, key_length);
          old.recnos.erase(old.recnos.begin());
        }
        ASSERT_TRUE(EncodeCdxNode(old, pad, old_bytes));
      }
      // These bounds make sure the edit path answered in most of the 3000 steps and that overflows
      // happened.
      EXPECT_GT(edits, 2000);
      EXPECT_GT(overflows, 3);
    }
  }
}

TEST_F(CdxTest, KeepsDuplicatesInRecordOrder) {
  auto f = CdxFile::Create(Path("dup.cdx"));
  CdxTag* t = f->CreateTag("T", "K", 4, {});
  std::vector<uint32_t> recnos(3000);
  // i * 37 + 1 gives 3000 distinct record numbers starting at 1; shuffling makes the inserts
  // arrive out of record order.
  for (size_t i = 0; i < recnos.size(); ++i) recnos[i] = static_cast<uint32_t>(i * 37 + 1);
  std::shuffle(recnos.begin(), recnos.end(), std::mt19937(3));
  Model m;
  for (uint32_t r : recnos) {
    t->Insert("SAME", r);
    m.emplace("SAME", r);
  }
  t->Insert("AAAA", 5);
  m.emplace("AAAA", 5);
  ExpectTagHolds(t, m);
  // The smallest record number of the duplicates is 1, so a seek on the key lands there.
  EXPECT_EQ(t->SeekGE("SAME"), (CdxEntry{"SAME", 1}));
  EXPECT_FALSE(t->Insert("SAME", 1));
}

TEST_F(CdxTest, ListsTagsInCreationOrder) {
  std::string path = Path("order.cdx");
  Model z = {{"Z1", 1}, {"Z2", 2}};
  Model a = {{"A1  ", 3}};
  {
    auto f = CdxFile::Create(path);
    // Tags are listed in creation order, not by name, so ZETA stays ahead of ALPHA.
    f->CreateTag("ZETA", "ZEXPR", 2, ToEntries(z));
    f->CreateTag("alpha", "AEXPR", 4, ToEntries(a));
    f->Close();
  }
  auto names = [](CdxFile* f) {
    std::vector<std::string> out;
    for (CdxTag* t : f->Tags()) out.push_back(t->name());
    return out;
  };
  auto f = CdxFile::Open(path, true, false);
  EXPECT_EQ(names(f.get()), (std::vector<std::string>{"ZETA", "ALPHA"}));
  EXPECT_EQ(f->FindTag("Alpha")->expression(), "AEXPR");
  EXPECT_EQ(f->FindTag("beta"), nullptr);
  // Rebuilding a tag keeps its place; a new tag goes last.
  Model z2 = {{"Y1Y", 9}};
  // Recreating an existing tag, in any case, rebuilds it with a new expression and key length. It
  // keeps its place and its CdxTag object, as the check on Tags()[0] confirms.
  CdxTag* rebuilt = f->CreateTag("zeta", "NEWEXPR", 3, ToEntries(z2));
  f->CreateTag("BETA", "B", 1, {});
  EXPECT_EQ(names(f.get()), (std::vector<std::string>{"ZETA", "ALPHA", "BETA"}));
  EXPECT_EQ(rebuilt, f->Tags()[0]);
  f->Close();
  // Reopening read-only and shared shows that the rebuilt tag's expression and entries reached the
  // file.
  f = CdxFile::Open(path, false, true);
  EXPECT_EQ(names(f.get()), (std::vector<std::string>{"ZETA", "ALPHA", "BETA"}));
  EXPECT_EQ(f->Tags()[0]->expression(), "NEWEXPR");
  ExpectTagHolds(f->Tags()[0], z2);
  ExpectTagHolds(f->Tags()[1], a);
}

TEST_F(CdxTest, RejectsBadArguments) {
  auto f = CdxFile::Create(Path("args.cdx"));
  // Returns the code of a thrown StorageError, or nullopt when the call does not throw; other
  // exception types propagate.
  auto code = [&](auto fn) -> std::optional<ErrorCode> {
    try {
      fn();
    } catch (const StorageError& e) {
      return e.error().code();
    }
    return std::nullopt;
  };
  std::vector<CdxEntry> unsorted = {{"B", 1}, {"A", 2}};
  std::vector<CdxEntry> repeated = {{"A", 1}, {"A", 1}};
  std::vector<CdxEntry> wrong_length = {{"AB", 1}};
  EXPECT_EQ(code([&] { f->CreateTag("T", "K", 1, unsorted); }), ErrorCode::kArgument);
  EXPECT_EQ(code([&] { f->CreateTag("T", "K", 1, repeated); }), ErrorCode::kArgument);
  EXPECT_EQ(code([&] { f->CreateTag("T", "K", 1, wrong_length); }), ErrorCode::kArgument);
  EXPECT_EQ(code([&] { f->CreateTag("ELEVENCHARS", "K", 1, {}); }), ErrorCode::kArgument);
  // A key length of 241 is refused, while 240 is accepted in BuildsAndWalksBothWays.
  EXPECT_EQ(code([&] { f->CreateTag("T", "K", 241, {}); }), ErrorCode::kArgument);
  CdxTag* t = f->CreateTag("T", "K", 2, {});
  EXPECT_EQ(code([&] { t->Insert("ABC", 1); }), ErrorCode::kArgument);
  // The refused calls left no tag behind, and the refused Insert added no entry.
  EXPECT_TRUE(f->Tags().size() == 1 && t->Count() == 0);
  f->Close();
  // Open with false as its second argument is read-only, so Insert reports kReadOnly.
  auto ro = CdxFile::Open(Path("args.cdx"), false, true);
  EXPECT_EQ(code([&] { ro->Tags()[0]->Insert("AB", 1); }), ErrorCode::kReadOnly);
  EXPECT_EQ(code([&] { CdxFile::Open(Path("none.cdx"), false, true); }), ErrorCode::kOpen);
}

// Free-list heads this code did not write (0 for "none", or a live page) are
// not followed: inserts still work and the page is left alone.
TEST_F(CdxTest, IgnoresFreeListsItDidNotWrite) {
  std::string path = Path("free.cdx");
  for (uint32_t head : {0u, 1536u}) {
    SCOPED_TRACE(head);
    CdxFile::Create(path)->CreateTag("T", "K", 4, {});
    {
      std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
      // The four bytes at offset 4 are overwritten little-endian with head: 0 gives 00 00 00 00,
      // and 1536 gives 00 06 00 00.
      io.seekp(4);
      char b[4] = {static_cast<char>(head), static_cast<char>(head >> 8), 0, 0};
      io.write(b, 4);
    }
    auto f = CdxFile::Open(path, true, true);
    CdxTag* t = f->FindTag("T");
    Model m;
    for (uint32_t r = 1; r <= 500; ++r) {
      char key[8];
      // 7 shares no factor with 500, so r * 7 % 500 gives all 500 keys 0000 to 0499 once each, out
      // of order; r = 1 gives "0007".
      std::snprintf(key, sizeof key, "%04u", r * 7 % 500);
      t->Insert(key, r);
      m.emplace(key, r);
    }
    ExpectTagHolds(t, m);
    // The tag header is still intact, which shows that no insert took the page named by the head.
    EXPECT_EQ(CdxFile::Open(path, false, true)->FindTag("t")->expression(), "K");
  }
}

TEST_F(CdxTest, SharedOpenersSeeEachOthersChanges) {
  std::string path = Path("shared.cdx");
  CdxFile::Create(path)->CreateTag("T", "K", 3, {})->Insert("BBB", 1);
  auto a = CdxFile::Open(path, true, true);
  auto b = CdxFile::Open(path, true, true);
  CdxTag* ta = a->FindTag("T");
  CdxTag* tb = b->FindTag("T");
  EXPECT_EQ(tb->First(), (CdxEntry{"BBB", 1}));  // b has read (and cached) the root
  ta->Insert("AAA", 2);
  // b had read the tree before a changed it, yet it sees a's insert, and later a sees b's removal.
  EXPECT_EQ(tb->First(), (CdxEntry{"AAA", 2}));
  tb->Remove("AAA", 2);
  EXPECT_EQ(ta->First(), (CdxEntry{"BBB", 1}));
  // A tag added through one opener appears in the other's list.
  a->CreateTag("U", "K2", 1, {});
  EXPECT_EQ(b->Tags().size(), 2u);
  // Replacing the file is noticed too.
  a.reset();
  CdxFile::Create(path)->CreateTag("T", "K", 3, {});
  EXPECT_EQ(b->Tags().size(), 1u);
  EXPECT_EQ(b->FindTag("T")->First(), std::nullopt);
}

TEST_F(CdxTest, ProcessesWritingAtOnceKeepTheTreeValid) {
  std::string path = Path("procs.cdx");
  // Each process inserts 1500 keys into the same tag at the same time through its own shared,
  // writable opener.
  CdxFile::Create(path)->CreateTag("T", "K", 8, {});
  const int kEach = 1500;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  auto work = [&](char tag) {
    auto f = CdxFile::Open(path, true, true);
    CdxTag* t = f->FindTag("T");
    for (int i = 0; i < kEach; ++i) {
      char key[16];
      // Each process prefixes its keys with its own letter, so the two sets never collide. 7919
      // shares no factor with 1500, so each process's keys are distinct.
      std::snprintf(key, sizeof key, "%c%07d", tag, (i * 7919) % kEach);
      t->Insert(key, i + 1);
      // Every i divisible by 3 is removed right after it is inserted, which is 500 of the 1500
      // keys.
      if (i % 3 == 0) t->Remove(key, i + 1);
    }
  };
  if (child == 0) {
    int rc = 0;
    try {
      work('C');
    } catch (...) {
      rc = 1;
    }
    // _exit ends the child without running gtest's exit handling a second time; any exception
    // becomes exit code 1.
    _exit(rc);
  }
  work('P');
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto f = CdxFile::Open(path, false, true);
  CdxTag* t = f->FindTag("T");
  EXPECT_NO_THROW(t->Verify());
  // (1500 + 2) / 3 = 500 keys are removed per process, so 2 × 1000 = 2000 entries must remain.
  EXPECT_EQ(t->Count(), 2u * (kEach - (kEach + 2) / 3));
}

// Damage done to a file with one three-level tag; every case must end in a
// kCorruption error from opening or walking, never a crash or a hang.
TEST_F(CdxTest, ReportsDamagedFiles) {
  std::string good = Path("good.cdx");
  std::mt19937 rng(5);
  Model m = RandomModel(&rng, 10, 8000);
  {
    auto f = CdxFile::Create(good);
    f->CreateTag("T", "K", 10, ToEntries(m));
  }
  std::vector<char> bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  CdxHeader h;
  std::string why;
  // The tag header is read at 1536, where the directory entry points.
  ASSERT_TRUE(DecodeCdxHeader(reinterpret_cast<uint8_t*>(bytes.data()) + 1536, &h, &why));
  const uint32_t root = h.root;
  CdxNode root_node;
  ASSERT_TRUE(
      DecodeCdxNode(reinterpret_cast<uint8_t*>(bytes.data()) + root, 10, ' ', &root_node, &why));
  // The root must be an interior node so that children[1] names a page to damage.
  ASSERT_FALSE(root_node.leaf());
  const uint32_t child = root_node.children[1];

  struct Case {
    const char* what;
    std::function<void(std::vector<char>*)> damage;
  };
  const Case cases[] = {
      {"truncated header", [](std::vector<char>* b) { b->resize(700); }},
      {"truncated tree", [](std::vector<char>* b) { b->resize(b->size() / 2); }},
      {"garbage page",
       [&](std::vector<char>* b) {
         std::mt19937 g(9);
         for (size_t i = 0; i < kCdxPageSize; ++i) (*b)[child + i] = static_cast<char>(g());
       }},
      {"page pointing to itself",
       [&](std::vector<char>* b) {
         // Root entry 1's child pointer (big-endian) made the root itself.
         size_t at = root + 12 + 1 * (10 + 8) + 10 + 4;
         for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<char>(root >> (24 - 8 * i));
       }},
      {"keys out of order", [&](std::vector<char>* b) { (*b)[root + 12] = '\xFF'; }},
      {"root beyond the end", [&](std::vector<char>* b) { (*b)[1536 + 3] = 0x7F; }},
      // The directory's only entry, in the leaf at 1024, points to 1537.
      {"misaligned tag header", [&](std::vector<char>* b) { (*b)[kCdxHeaderSize + 24] = 1; }},
      {"foreign file", [](std::vector<char>* b) { std::fill(b->begin(), b->end(), 'x'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<char> damaged = bytes;
    c.damage(&damaged);
    std::string path = Path("bad.cdx");
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(damaged.data(), static_cast<std::streamsize>(damaged.size()));
    }
    // Every damaged file is tried both unshared and shared.
    for (bool shared : {false, true}) {
      try {
        auto f = CdxFile::Open(path, true, shared);
        for (CdxTag* t : f->Tags()) {
          int steps = 0;
          // The step caps stop a walk caught in a loop of pages; an intact walk of the 8000
          // entries stays well under them.
          for (auto e = t->First(); e && steps < 20000; e = t->Next(e->key, e->recno)) ++steps;
          for (auto e = t->Last(); e && steps < 40000; e = t->Prev(e->key, e->recno)) ++steps;
          t->Verify();
        }
        // This line is reached only if opening, both walks and Verify all succeeded without an
        // error.
        ADD_FAILURE() << "no error";
      } catch (const StorageError& e) {
        EXPECT_EQ(e.error().code(), ErrorCode::kCorruption) << e.what();
        // The message must name the file and mention rebuilding.
        EXPECT_NE(std::string(e.what()).find("rebuild"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("bad.cdx"), std::string::npos);
      }
    }
  }
  // A damaged tag can be rebuilt in place.
  std::vector<char> damaged = bytes;
  damaged[root + 12] = '\xFF';
  {
    std::ofstream out(Path("bad.cdx"), std::ios::binary | std::ios::trunc);
    out.write(damaged.data(), static_cast<std::streamsize>(damaged.size()));
  }
  auto f = CdxFile::Open(Path("bad.cdx"), true, false);
  // Recreating the tag over the damaged one rebuilds it from the model, and the result checks out
  // whole.
  ExpectTagHolds(f->CreateTag("T", "K", 10, ToEntries(m)), m);
}

// The oracle: an independent reader of the same file layout lists the same
// entries in the same order.
class OracleTest : public CdxTest {
 protected:
  void SetUp() override {
    CdxTest::SetUp();
    // Without the external reader every oracle test fails at setup rather than passing silently.
    ASSERT_EQ(access("/usr/bin/index_dump", X_OK), 0)
        << "index_dump (libdbd-xbase-perl) is missing: scripts/setup.sh installs it";
  }

  // (key without trailing blanks, recno) lines printed by the oracle.
  static std::vector<std::pair<std::string, uint32_t>> Dump(const std::string& path,
                                                            const std::string& tag) {
    std::vector<std::pair<std::string, uint32_t>> out;
    // stderr is merged into the output, so the reader's error text turns into listing lines and
    // shows up as a mismatch.
    std::string cmd = "/usr/bin/index_dump --type=char '" + path + "' " + tag + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    char line[1024];
    while (std::fgets(line, sizeof line, p) != nullptr) {
      std::string s(line);
      while (!s.empty() && s.back() == '\n') s.pop_back();
      // The last space separates the key from the record number. A line without one is kept with
      // record 0, so any stray output fails the comparison.
      size_t sp = s.rfind(' ');
      if (sp == std::string::npos) {
        out.emplace_back(s, 0);
        continue;
      }
      std::string key = s.substr(0, sp);
      while (!key.empty() && key.back() == ' ') key.pop_back();
      out.emplace_back(key, static_cast<uint32_t>(std::strtoul(s.c_str() + sp + 1, nullptr, 10)));
    }
    pclose(p);
    return out;
  }

  // Reports the first difference instead of two long lists.
  static void ExpectSame(const std::vector<std::pair<std::string, uint32_t>>& oracle,
                         const std::vector<std::pair<std::string, uint32_t>>& ours) {
    size_t i = 0;
    while (i < oracle.size() && i < ours.size() && oracle[i] == ours[i]) ++i;
    if (i == oracle.size() && i == ours.size()) return;
    ADD_FAILURE() << "listings differ at entry " << i << " of " << oracle.size() << " / "
                  << ours.size() << ": oracle '"
                  << (i < oracle.size() ? oracle[i].first + " " + std::to_string(oracle[i].second)
                                        : "(end)")
                  << "', ours '"
                  << (i < ours.size() ? ours[i].first + " " + std::to_string(ours[i].second)
                                      : "(end)")
                  << "'";
  }

  static std::vector<std::pair<std::string, uint32_t>> Ours(CdxTag* t) {
    std::vector<std::pair<std::string, uint32_t>> out;
    for (const CdxEntry& e : WalkForward(t)) {
      std::string key = e.key;
      while (!key.empty() && key.back() == ' ') key.pop_back();
      out.emplace_back(key, e.recno);
    }
    return out;
  }
};

TEST_F(OracleTest, ReadsOurTags) {
  std::string path = Path("oracle.cdx");
  std::mt19937 rng(11);
  auto f = CdxFile::Create(path);
  // Two tags (the second sorting first by name), the first of three levels
  // with duplicates and keys above 0x7F.
  CdxTag* big = f->CreateTag("ZBIG", "K", 10, ToEntries(RandomModel(&rng, 10, 20000)));
  // ASMALL sorts before ZBIG by name but is created second; the model hands its entries over
  // sorted, AB before B.
  CdxTag* small = f->CreateTag("ASMALL", "S", 3, ToEntries(Model{{"B  ", 2}, {"AB ", 7}}));
  // The external reader sees only what is on disk, so each comparison follows a Flush.
  f->Flush();
  ExpectSame(Dump(path, "ZBIG"), Ours(big));
  ExpectSame(Dump(path, "ASMALL"), Ours(small));
  // After random changes, with splits, emptied leaves and freed pages.
  Model m;
  CdxTag* t = f->CreateTag("CHANGED", "C", 12, {});
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 3000; ++i) {
      std::string k = RandomKey(&rng, 12);
      uint32_t r = rng() % 50000 + 1;
      t->Insert(k, r);
      m.emplace(k, r);
    }
    std::vector<std::pair<std::string, uint32_t>> drop;
    for (const auto& e : m) {
      if (rng() % 2 == 0) drop.push_back(e);
    }
    for (const auto& e : drop) {
      t->Remove(e.first, e.second);
      m.erase(e);
    }
    f->Flush();
    SCOPED_TRACE(round);
    ExpectSame(Dump(path, "CHANGED"), Ours(t));
    // The tag's size is also checked against the model, so a listing that matches the reader must
    // also hold every expected entry.
    EXPECT_EQ(Ours(t).size(), m.size());
  }
  // ZBIG is listed again after CHANGED has split, emptied and freed pages in the same file, to
  // show its pages were left alone.
  ExpectSame(Dump(path, "ZBIG"), Ours(big));
}

}  // namespace
}  // namespace storage
