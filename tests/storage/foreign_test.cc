// Tables written elsewhere: other header lengths, field orders, version
// bytes and code pages; damaged files; Windows-style paths.
#include <gtest/gtest.h>

#include <cstring>

#include "storage/codepage.h"
#include "storage/engine.h"
#include "storage/path.h"
#include "test_util.h"

namespace {

using storage::Engine;
using storage::ErrorCode;
using storage::StorageError;

struct Field {
  const char* name;
  char type;
  int width, decimals;
};

// Builds a table image by hand: `extra` bytes between the terminator and the
// first record (0 gives the common 32 + 32n + 1 header).
std::vector<uint8_t> Image(uint8_t version, uint8_t mark, const std::vector<Field>& fields,
                           const std::vector<std::string>& records, int extra = 0) {
  // For one 4-wide character field, hl = 32 + 32 + 1 = 65 and rl = 1 + 4 = 5, the leading byte of
  // each record being its deletion flag.
  size_t hl = 32 + 32 * fields.size() + 1 + extra;
  size_t rl = 1;
  for (auto& f : fields) rl += f.width;
  std::vector<uint8_t> b(hl, 0);
  b[0] = version;
  b[1] = 125;
  b[2] = 1;
  b[3] = 2;
  // Only the low byte of the record count is written, so images here hold at most 255 records;
  // bytes 5 to 7 stay zero unless a test sets them.
  b[4] = static_cast<uint8_t>(records.size());
  // Header and record lengths go in little-endian pairs at bytes 8-9 and 10-11, the bytes the
  // damage cases below edit.
  b[8] = hl & 0xFF;
  b[9] = hl >> 8;
  b[10] = rl & 0xFF;
  b[11] = rl >> 8;
  // The mark at byte 29 is what CodePageForMark turns into a code page.
  b[29] = mark;
  for (size_t i = 0; i < fields.size(); ++i) {
    uint8_t* d = &b[32 + 32 * i];
    std::memcpy(d, fields[i].name, std::strlen(fields[i].name));
    d[11] = fields[i].type;
    d[16] = fields[i].width;
    d[17] = fields[i].decimals;
  }
  b[32 + 32 * fields.size()] = 0x0D;
  for (auto& r : records) {
    // Each record string must already be rl bytes, deletion flag included; a mismatch is reported
    // but the bytes are still appended.
    EXPECT_EQ(r.size(), rl);
    b.insert(b.end(), r.begin(), r.end());
  }
  b.push_back(0x1A);
  return b;
}

class ForeignTest : public ::testing::Test {
 protected:
  testutil::ScratchDir dir;
  Engine db;
};

TEST_F(ForeignTest, FieldsAreReadByNameWhateverTheLayout) {
  // A catalogue as the fund ships it: its own order and widths, a header of
  // 32 + 32n + 1 bytes, code page 850, a memo field the layer does not use.
  std::vector<Field> f = {{"DESCRIP", 'C', 12, 0},
                          {"NOTA", 'M', 10, 0},
                          {"codigo", 'N', 7, 0},
                          {"FECHA_BAJA", 'D', 8, 0},
                          {"DIGITO", 'N', 1, 0}};
  // Both records are 1 + 12 + 10 + 7 + 8 + 1 = 39 bytes in the field order above; r2 starts with
  // '*' and so is deleted.
  std::string r1 =
      std::string(" ") + "CONSULTA \xA5  " + "         1" + "    420" + "20091231" + "4";
  std::string r2 = std::string("*") + "BORRADA     " + "          " + "      9" + "        " + "0";
  // An extra of 1 or 263 moves the first record away from 32 + 32n + 1, so records must be found
  // through the stored header length rather than from the field count.
  for (int extra : {0, 1, 263}) {
    SCOPED_TRACE(extra);
    testutil::WriteFile(dir / "NOMENCLA.DBF", Image(0xF5, 0x02, f, {r1, r2}, extra));
    ASSERT_TRUE(db.DBUSEAREA(true, "", "Nomencla", "", true, true));
    auto& t = db.Current();
    EXPECT_EQ(t.RECCOUNT(), 2u);
    // Field names match without regard to case: the stored "codigo" is read as "CODIGO" and
    // "DIGITO" as "Digito".
    EXPECT_EQ(t.GetNumber("CODIGO"), 420);
    EXPECT_EQ(t.GetNumber("Digito"), 4);
    EXPECT_EQ(t.GetDate("fecha_baja"), (storage::Date{2009, 12, 31}));
    EXPECT_EQ(t.GetText("DESCRIP"), "CONSULTA \xA5  ");
    EXPECT_EQ(t.codepage(), 850);
    EXPECT_EQ(storage::ToUtf8(t.GetText("DESCRIP"), t.codepage()), "CONSULTA Ñ  ");
    EXPECT_THROW(t.FieldPut("NOTA", std::string("x")), StorageError);  // read-only anyway
    t.DBSKIP();
    EXPECT_TRUE(t.DBEOF());  // the deleted record is hidden
    db.DBCLOSEALL();
  }
}

TEST_F(ForeignTest, CodePages) {
  struct Case {
    uint8_t mark;
    int codepage;
    std::string bytes, utf8;
  } cases[] = {
      {0x00, 850, "\xA5\xB5\xE9", "ÑÁÚ"},
      {0x02, 850, "\xA4\xA0", "ñá"},
      {0x01, 437, "\xA5\x82", "Ñé"},
      {0x03, 1252, "\xD1\xE1", "Ñá"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(storage::CodePageForMark(c.mark), c.codepage);
    EXPECT_EQ(storage::ToUtf8(c.bytes, c.codepage), c.utf8);
    EXPECT_EQ(storage::FromUtf8(c.utf8, c.codepage), c.bytes);
  }
  EXPECT_EQ(storage::FromUtf8("€", 850), "?");         // not in the code page
  EXPECT_EQ(storage::FromUtf8("a\xFFz", 850), "a?z");  // not UTF-8
}

TEST_F(ForeignTest, DamagedHeadersGiveClearErrors) {
  std::vector<Field> f = {{"A", 'C', 4, 0}};
  // The valid image is 71 bytes: a 65-byte header, one 5-byte record and the end marker; each case
  // breaks one thing in a copy of it.
  auto good = Image(0x03, 0, f, {" abcd"});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    ErrorCode code;
  };
  std::vector<Case> cases;
  cases.push_back({"empty file", {}, ErrorCode::kCorruption});
  cases.push_back(
      {"short", std::vector<uint8_t>(good.begin(), good.begin() + 20), ErrorCode::kCorruption});
  auto v = good;
  v[0] = 0x02;
  cases.push_back({"old version", v, ErrorCode::kUnsupported});
  v = good;
  v[8] = 0xFF;
  v[9] = 0x7F;
  // 0x7FFF claims a 32767-byte header in a 71-byte file.
  cases.push_back({"header beyond file", v, ErrorCode::kCorruption});
  v = good;
  v[8] = 20;
  v[9] = 0;
  // 20 is less than even the 32-byte fixed part of the header.
  cases.push_back({"header too small", v, ErrorCode::kCorruption});
  v = good;
  v[32 + 16] = 0;
  cases.push_back({"zero width", v, ErrorCode::kCorruption});
  v = good;
  v[10] = 3;
  // 3 is less than the 1 + 4 bytes the one field needs.
  cases.push_back({"record shorter than fields", v, ErrorCode::kCorruption});
  v = good;
  v[32] = 0x0D;
  // A terminator at byte 32 leaves no field descriptor at all.
  cases.push_back({"no fields", v, ErrorCode::kCorruption});
  v = good;
  v[4] = 0xFF;
  v[7] = 0xFF;
  // Byte 7 makes the stored count far larger than the one record present; this case must open, and
  // kOpen only marks it as such rather than naming an error.
  cases.push_back({"count beyond the file is cut to the records present", v, ErrorCode::kOpen});

  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::WriteFile(dir / "BAD.DBF", c.bytes);
    if (c.code == ErrorCode::kOpen) {
      ASSERT_TRUE(db.DBUSEAREA(true, "", "BAD", "", true, true));
      EXPECT_EQ(db.Current().RECCOUNT(), 1u);
      EXPECT_EQ(db.Current().GetText("A"), "abcd");
      db.DBCLOSEALL();
      continue;
    }
    try {
      db.DBUSEAREA(true, "", "BAD");
      ADD_FAILURE() << "opened";
    } catch (const StorageError& e) {
      EXPECT_EQ(e.error().code(), c.code);
      // The error must name the file it came from.
      EXPECT_NE(e.error().filename().find("BAD.DBF"), std::string::npos);
    }
    // A failed open leaves no work area under the alias, so SELECT finds none.
    EXPECT_EQ(db.SELECT("BAD"), 0);
  }
}

TEST_F(ForeignTest, WindowsPathsResolveWithoutRegardToCase) {
  std::filesystem::create_directories(dir / "Prestadores/Datos");
  std::filesystem::create_directories(dir / "Prestadores/Enviados");
  // From Prestadores/Enviados, the first .. is Prestadores and the second is the scratch
  // directory.
  std::filesystem::current_path(dir / "Prestadores/Enviados");
  // Each component is matched to what exists without regard to case, so PRESTADORES and datos land
  // in Prestadores/Datos.
  db.DBCREATE("..\\..\\PRESTADORES\\datos\\Personal.DBF", {{"RAZON", 'C', 30, 0}});
  EXPECT_TRUE(std::filesystem::exists(dir / "Prestadores/Datos/Personal.DBF"));
  EXPECT_TRUE(storage::FILE_EXISTS("..\\DATOS\\personal.dbf"));
  EXPECT_FALSE(storage::FILE_EXISTS("..\\DATOS"));  // a folder is not a file
  ASSERT_TRUE(db.DBUSEAREA(true, "", "..\\datos\\PERSONAL", "Personal", false));
  // path() gives the on-disk spelling, relative to the working directory, with forward slashes.
  EXPECT_EQ(db.Current().path(), "../Datos/Personal.DBF");
  db.DBCLOSEALL();
  std::filesystem::current_path(dir / "Prestadores");
  // With no matching file the name keeps its given case and only the separators change.
  EXPECT_EQ(storage::ResolvePath("Datos\\NOMENCLA.CDX"), "Datos/NOMENCLA.CDX");  // kept as given
  testutil::WriteFile(dir / "Prestadores/Datos/nomencla.cdx", {1});
  EXPECT_EQ(storage::ResolvePath("Datos\\NOMENCLA.CDX"), "Datos/nomencla.cdx");
  // The second argument supplies the extension for a name that has none.
  EXPECT_EQ(storage::ResolvePath("Datos\\Nomencla", ".cdx"), "Datos/nomencla.cdx");
  EXPECT_EQ(storage::FERASE("Datos\\Nomencla.Cdx"), 0);
  // The first call removed the file, so the second finds nothing to erase.
  EXPECT_EQ(storage::FERASE("Datos\\Nomencla.Cdx"), -1);
  EXPECT_EQ(storage::FERASE("Enviados\\a"), -1);
}

// A date field from elsewhere narrower than eight bytes cannot hold a date:
// the assignment is refused and the field keeps its bytes.
TEST_F(ForeignTest, DateIntoANarrowDateFieldIsRefused) {
  std::vector<Field> f = {{"FECHA", 'D', 3, 0}, {"N", 'N', 2, 0}};
  // The record " 20  1" is a blank deletion flag, "20 " for FECHA and " 1" for N: 1 + 3 + 2 = 6
  // bytes.
  testutil::WriteFile(dir / "RARA.DBF", Image(0x03, 0x00, f, {" 20  1"}, 0));
  ASSERT_TRUE(db.DBUSEAREA(true, "", "RARA", "", false));
  auto& t = db.Current();
  try {
    t.FieldPut("FECHA", storage::Date{2024, 1, 1});
    ADD_FAILURE() << "stored";
  } catch (const StorageError& e) {
    EXPECT_EQ(e.error().code(), storage::ErrorCode::kDataWidth);
  }
  EXPECT_EQ(std::string(t.FieldBytes(0)), "20 ");
  db.DBCLOSEALL();
}

}  // namespace
