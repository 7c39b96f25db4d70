// dbftool verify on a month written through the table layer with integrity
// codes known from their worked examples, then altered by a byte patch.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "storage/engine.h"
#include "test_util.h"

namespace {

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

class DbftoolVerifyTest : public ::testing::Test {
 protected:
  Result Run(const std::string& table) {
    const std::string cmd = std::string("'") + DBFTOOL_PATH + "' verify " + table + " >" +
                            dir_ / ".out" + " 2>" + dir_ / ".err";
    const int raw = std::system(cmd.c_str());
    auto text = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text(testutil::ReadFile(dir_ / ".out")),
            text(testutil::ReadFile(dir_ / ".err"))};
  }

  testutil::ScratchDir dir_;
};

// 1234 + 930 + 150.00 + 420101 is " 422415.00"; every sum from 10,000,000 up
// is ten asterisks.
const std::string kEjemplo = "\x2A\x7C\xE0\xC1\xE3\x67\xCF\x12\x3A\x74";
const std::string kAsteriscos = "\x20\x40\x80\x01\x02\x04\x08\x10\x20\x40";

TEST_F(DbftoolVerifyTest, ReportsExactlyTheLineWhoseCodeWasChanged) {
  struct Linea {
    double codloc, nrobono, hora, importe, codigo;
    std::string crc;
  };
  const Linea lineas[] = {{3, 1234, 930, 150, 420101, kEjemplo},
                          {7, 20000000, 800, 99.5, 10101, kAsteriscos},
                          {7, 10000000, 1200, 0, 1, kAsteriscos},
                          {9, 1, 1, 1, 1, "not a code"}};  // deleted: not a line any more
  uint64_t crc_offset = 0;
  uint64_t header_length = 0;
  uint64_t record_length = 0;
  {
    storage::Engine e;
    e.DBCREATE(dir_ / "FACOCT2009", app::MonthlyFields());
    ASSERT_TRUE(e.DBUSEAREA(true, "", dir_ / "FACOCT2009", "F", false));
    storage::WorkArea& f = e.Current();
    const int crc = f.FieldIndex("CRC");
    for (const Linea& l : lineas) {
      f.DBAPPEND();
      f.FieldPut("CODLOC", l.codloc);
      f.FieldPut("NROBONO", l.nrobono);
      f.FieldPut("HORA", l.hora);
      f.FieldPut("IMPORTE", l.importe);
      f.FieldPut("CODIGO", l.codigo);
      f.FieldPut("FECHA", storage::Date{2009, 10, 5});
      f.FieldPutBytes(crc, l.crc);
    }
    f.DBDELETE();
    crc_offset = static_cast<uint64_t>(f.fields()[crc].offset);
    header_length = f.header().header_length;
    record_length = f.header().record_length;
  }
  Result ok = Run(dir_ / "FACOCT2009");
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out, "lines: 3, not matching: 0\n");

  // Another writer changes one byte of the second line's code.
  std::vector<uint8_t> bytes = testutil::ReadFile(dir_ / "FACOCT2009.dbf");
  ASSERT_GT(bytes.size(), header_length + 2 * record_length);
  bytes[header_length + record_length + crc_offset + 4] ^= 0x01;
  testutil::WriteFile(dir_ / "FACOCT2009.dbf", bytes);
  Result bad = Run(dir_ / "FACOCT2009");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out,
            "record 2: locality 7, voucher 20000000: stored 20 40 80 01 03 04 08 10 20 40, "
            "expected 20 40 80 01 02 04 08 10 20 40\n"
            "lines: 3, not matching: 1\n");
}

TEST_F(DbftoolVerifyTest, RefusesATableWithoutTheCodesFields) {
  storage::Engine e;
  e.DBCREATE(dir_ / "otra", {{"NROBONO", 'N', 8, 0}, {"CODIGO", 'N', 8, 0}});
  Result r = Run(dir_ / "otra");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("not a billing table"), std::string::npos) << r.err;
}

// A number verify cannot read in one of the four fields the code comes from
// is a mismatch of its own, named with its field and bytes; a decimal comma
// is read as the number it means and only noted.
TEST_F(DbftoolVerifyTest, NumbersThatAreNotNumbersAreMismatches) {
  struct Caso {
    const char* campo;
    std::string texto;  // stored bytes, the field's full width
    std::string dice;   // the line verify writes, after "record 1: ...: "
  };
  const Caso casos[] = {
      {"IMPORTE", "    150.00x", "IMPORTE '    150.00x' is not a number"},
      {"HORA", "9:30", "HORA '9:30' is not a number"},
      {"CODIGO", "    0x10", "CODIGO '    0x10' is not a number"},
      {"NROBONO", "     inf", "NROBONO '     inf' is not a number"},
      {"HORA", std::string("\0\0\0\0", 4), "HORA '\\x00\\x00\\x00\\x00' is not a number"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.dice);
    {
      storage::Engine e;
      e.DBCREATE(dir_ / "FACOCT2009", app::MonthlyFields(), {.replace_existing = true});
      ASSERT_TRUE(e.DBUSEAREA(true, "", dir_ / "FACOCT2009", "F", false));
      storage::WorkArea& f = e.Current();
      f.DBAPPEND();
      f.FieldPut("CODLOC", 3.0);
      f.FieldPut("NROBONO", 1234.0);
      f.FieldPut("HORA", 930.0);
      f.FieldPut("IMPORTE", 150.0);
      f.FieldPut("CODIGO", 420101.0);
      f.FieldPutBytes(f.FieldIndex("CRC"), kEjemplo);
      const int i = f.FieldIndex(c.campo);
      ASSERT_EQ(c.texto.size(), static_cast<size_t>(f.fields()[i].width));
      f.FieldPutBytes(i, c.texto);
      e.DBCLOSEALL();
    }
    Result r = Run(dir_ / "FACOCT2009");
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string voucher = std::string(c.campo) == "NROBONO" ? "0" : "1234";
    EXPECT_EQ(r.out, "record 1: locality 3, voucher " + voucher + ": " + c.dice +
                         "\nlines: 1, not matching: 1\n");
  }

  // "  150,00" means 150.00: the code matches, and the comma is noted.
  {
    storage::Engine e;
    ASSERT_TRUE(e.DBUSEAREA(true, "", dir_ / "FACOCT2009", "F", false));
    storage::WorkArea& f = e.Current();
    f.DBGOTO(1);
    f.FieldPut("HORA", 930.0);
    f.FieldPutBytes(f.FieldIndex("IMPORTE"), "     150,00");
    f.FieldPut("CODIGO", 420101.0);
    f.FieldPut("NROBONO", 1234.0);
    e.DBCLOSEALL();
  }
  Result r = Run(dir_ / "FACOCT2009");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out,
            "note: record 1: IMPORTE '     150,00' is written with a decimal comma, read as "
            "150.00\nlines: 1, not matching: 0\n");
}

}  // namespace
