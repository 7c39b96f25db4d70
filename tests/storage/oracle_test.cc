// Cross-checks with independent readers and writers of the same file format:
// tables written here are read by python3-dbfread, tables written by
// shapelib's command-line tools are read here.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/engine.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;
using storage::Date;
using storage::Engine;
using storage::FieldDef;
using storage::WorkArea;

// Each test gets a fresh folder under /tmp, made in SetUp and removed with all its files in
// TearDown, and Shell runs its commands inside it.
class DbfOracleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/oracle_test_XXXXXX";
    // mkdtemp writes the created name into tmpl in place, and that is what dir_ keeps.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs a shell command in the test folder; its standard output.
  std::string Shell(const std::string& cmd, int* status) {
    // Changing into the folder first lets commands name files such as sh.dbf without a path.
    std::string full = "cd '" + dir_.string() + "' && " + cmd;
    FILE* p = ::popen(full.c_str(), "r");
    std::string out;
    char buf[4096];
    // Only standard output is gathered, read until fread returns 0.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int raw = ::pclose(p);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
  }

  std::string Path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// Prints what python3-dbfread reads: one "field" line per field, one
// "record" line per live record with the values separated by '|'.
const char kDbfreadScript[] = R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='cp850')
for f in t.fields:
    print('field', f.name, f.type, f.length, f.decimal_count)
show = lambda v: v.isoformat() if hasattr(v, 'isoformat') else repr(v)
for r in t:
    print('record', '|'.join(show(v) for v in r.values()))
)";

TEST_F(DbfOracleTest, DbfreadReadsOurTables) {
  int status = 0;
  Shell("/usr/bin/python3 -c 'import dbfread' 2>/dev/null", &status);
  ASSERT_EQ(status, 0) << "python3-dbfread is missing: scripts/setup.sh installs it";

  Engine engine;
  engine.DBCREATE(Path("mensual"), app::MonthlyFields());
  ASSERT_TRUE(engine.DBUSEAREA(true, "", Path("mensual"), "", false));
  WorkArea& m = engine.Current();
  // The second line is deleted at DBGOTO(2) below, so dbfread prints only two records. The third
  // line has an empty date, read as None, and an empty CRC.
  struct Line {
    double codloc, nrobono;
    Date fecha;
    double importe, porcentaje;
    const char* diag1;
    const char* crc;
  } lines[] = {
      {12, 12345678, {2009, 3, 15}, 1234.5, 12.75, "A01", "ABCDEF0123"},
      {13, 2, {2009, 3, 16}, 9.99, 0, "B2", "deleted"},
      {-99,
       99999999,
       {},
       -0.5,
       100,
       "\xA5"
       "1",
       ""},  // Ñ1 in code page 850
  };
  for (const Line& l : lines) {
    m.DBAPPEND();
    m.FieldPut("CODLOC", l.codloc);
    m.FieldPut("NROBONO", l.nrobono);
    // These fields take the same value on every line, and DIAG2, DIAG4 and DIAG5 are never set, so
    // they read as ''.
    m.FieldPut("BARRA", 1.0);
    m.FieldPut("FECHA", l.fecha);
    m.FieldPut("HORA", 1030.0);
    m.FieldPut("CANT", 2.0);
    m.FieldPut("DIGITO", 7.0);
    m.FieldPut("CODIGO", 420101.0);
    m.FieldPut("IMPORTE", l.importe);
    m.FieldPut("PORCENTAJE", l.porcentaje);
    m.FieldPut("DIAG1", std::string(l.diag1));
    m.FieldPut("DIAG3", std::string("Z99"));
    m.FieldPut("CODPRESCRI", 5.0);
    m.FieldPut("MATPRESCRI", 123456.0);
    m.FieldPut("CODPRE", 9.0);
    m.FieldPut("MATPRE", 654321.0);
    m.FieldPut("CRC", std::string(l.crc));
  }
  m.DBGOTO(2);
  m.DBDELETE();
  engine.DBCLOSEALL();

  engine.DBCREATE(Path("flags"), {{"NAME", 'C', 3, 0}, {"OK", 'L', 1, 0}});
  ASSERT_TRUE(engine.DBUSEAREA(true, "", Path("flags"), "", false));
  for (int v : {1, 0, -1}) {
    engine.Current().DBAPPEND();
    engine.Current().FieldPut("NAME", std::string(v > 0 ? "yes" : v == 0 ? "no" : "n/a"));
    // The third row never gets OK set, and dbfread reads that blank logical as None.
    if (v >= 0) engine.Current().FieldPut("OK", v > 0);
  }
  engine.DBCLOSEALL();

  // The quoted heredoc inside $(...) hands the Python text to python3 unexpanded by the shell, and
  // the table name is appended as argv[1].
  std::string cmd =
      "/usr/bin/python3 -c \"$(cat <<'EOF'\n" + std::string(kDbfreadScript) + "\nEOF\n)\" ";
  std::string got = Shell(cmd + "mensual.dbf", &status);
  ASSERT_EQ(status, 0) << got;
  // Fields with decimals come back as floats, so 100 prints as 100.0 and 1234.5 as 1234.5; fields
  // with no decimals come back as integers, and character values lose their padding.
  EXPECT_EQ(got,
            "field CODLOC N 4 0\n"
            "field NROBONO N 8 0\n"
            "field BARRA N 2 0\n"
            "field FECHA D 8 0\n"
            "field HORA N 4 0\n"
            "field CANT N 4 0\n"
            "field DIGITO N 2 0\n"
            "field CODIGO N 8 0\n"
            "field IMPORTE N 11 2\n"
            "field PORCENTAJE N 6 2\n"
            "field DIAG1 C 4 0\n"
            "field DIAG2 C 4 0\n"
            "field DIAG3 C 4 0\n"
            "field DIAG4 C 4 0\n"
            "field DIAG5 C 4 0\n"
            "field CODPRESCRI N 4 0\n"
            "field MATPRESCRI N 6 0\n"
            "field CODPRE N 4 0\n"
            "field MATPRE N 6 0\n"
            "field CRC C 10 0\n"
            "record 12|12345678|1|2009-03-15|1030|2|7|420101|1234.5|12.75|'A01'|''|'Z99'|''|''|"
            "5|123456|9|654321|'ABCDEF0123'\n"
            "record -99|99999999|1|None|1030|2|7|420101|-0.5|100.0|'Ñ1'|''|'Z99'|''|''|"
            "5|123456|9|654321|''\n");

  got = Shell(cmd + "flags.dbf", &status);
  ASSERT_EQ(status, 0) << got;
  EXPECT_EQ(got,
            "field NAME C 3 0\n"
            "field OK L 1 0\n"
            "record 'yes'|True\n"
            "record 'no'|False\n"
            "record 'n/a'|None\n");
}

TEST_F(DbfOracleTest, WeReadShapelibTables) {
  int status = 0;
  // Both tools must be on the PATH.
  Shell("command -v dbfcreate && command -v dbfadd", &status);
  ASSERT_EQ(status, 0) << "shapelib's tools are missing: scripts/setup.sh installs them";

  // -s declares a character field of the given width, and -n a numeric field with width and
  // decimals.
  Shell("dbfcreate sh.dbf -s NOMBRE 20 -n IMPORTE 10 2 -n CODIGO 6 0 -s NOTA 1", &status);
  ASSERT_EQ(status, 0);
  struct Row {
    const char* nombre;
    const char* importe;
    const char* codigo;
    const char* nota;
    double importe_value;
  } rows[] = {
      {"Ana Perez", "12.5", "42", "x", 12.5},
      {"Bo, Li", "-3.25", "0", "", -3.25},
      {"12345678901234567890", "9999999.99", "999999", "y", 9999999.99},
  };
  for (const Row& r : rows) {
    // Single quotes keep "Bo, Li" and the empty note each as one argument.
    Shell(std::string("dbfadd sh.dbf '") + r.nombre + "' " + r.importe + " " + r.codigo + " '" +
              r.nota + "'",
          &status);
    ASSERT_EQ(status, 0) << r.nombre;
  }

  Engine engine;
  // The table is opened as SH although shapelib wrote sh.dbf.
  ASSERT_TRUE(engine.DBUSEAREA(true, "", Path("SH"), "", true, true));
  WorkArea& t = engine.Current();
  // 32 header bytes, 32 per field descriptor for 4 fields, and one terminator byte: 161. Each
  // record is one leading byte plus 20 + 10 + 6 + 1 = 38.
  EXPECT_EQ(t.header().header_length, 32 + 32 * 4 + 1);
  EXPECT_EQ(t.header().record_length, 1 + 20 + 10 + 6 + 1);
  EXPECT_EQ(t.RECCOUNT(), 3u);
  ASSERT_EQ(t.fields().size(), 4u);
  const FieldDef want[] = {
      {"NOMBRE", 'C', 20, 0}, {"IMPORTE", 'N', 10, 2}, {"CODIGO", 'N', 6, 0}, {"NOTA", 'C', 1, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(t.fields()[i].name, want[i].name);
    EXPECT_EQ(t.fields()[i].type, want[i].type);
    EXPECT_EQ(t.fields()[i].width, want[i].width);
    EXPECT_EQ(t.fields()[i].decimals, want[i].decimals);
  }
  size_t n = 0;
  // Records must come back in insertion order, so RECNO equals n after it is incremented, from 1
  // to 3.
  for (t.DBGOTOP(); !t.DBEOF(); t.DBSKIP()) {
    ASSERT_LT(n, 3u);
    const Row& r = rows[n++];
    SCOPED_TRACE(r.nombre);
    EXPECT_EQ(t.RECNO(), n);
    EXPECT_FALSE(t.DELETED());
    std::string nombre = r.nombre;
    // Character fields come back padded to full width, and the 20-character name fills NOMBRE
    // exactly.
    EXPECT_EQ(t.GetText("nombre"), nombre + std::string(20 - nombre.size(), ' '));
    EXPECT_DOUBLE_EQ(t.GetNumber("IMPORTE"), r.importe_value);
    EXPECT_DOUBLE_EQ(t.GetNumber("CODIGO"), std::atof(r.codigo));
    // The empty note reads back as a single space.
    EXPECT_EQ(t.GetText("NOTA"), *r.nota ? r.nota : " ");
  }
  EXPECT_EQ(n, 3u);
  engine.DBCLOSEALL();
}

}  // namespace
