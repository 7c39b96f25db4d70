// dbftool revisar on a small data folder: a clean month, a month with
// findings, and what it says for names and tables it cannot check.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "app/integridad/integridad.h"
#include "app/tablas/catalogo.h"
#include "storage/engine.h"
#include "test_util.h"

namespace {

// What one run of dbftool revisar left: its exit status, or -1 when the process did not exit
// normally, and the text it wrote to standard output and standard error.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

class DbftoolRevisarTest : public ::testing::Test {
 protected:
  // Builds the lookup tables in the scratch folder: Nomencla knows only code 0-420101 and Diagnos
  // only the diagnosis A100, so a month whose lines use exactly these has nothing to report.
  void SetUp() override {
    storage::Engine e;
    e.DBCREATE(dir_ / "Nomencla", app::NomenclaFields());
    ASSERT_TRUE(e.DBUSEAREA(true, "", dir_ / "Nomencla", "N", false));
    e.Current().DBAPPEND();
    e.Current().FieldPut("DIGITO", 0.0);
    e.Current().FieldPut("CODIGO", 420101.0);
    e.DBCREATE(dir_ / "Diagnos", app::DiagnosFields());
    ASSERT_TRUE(e.DBUSEAREA(true, "", dir_ / "Diagnos", "D", false));
    e.Current().DBAPPEND();
    e.Current().FieldPut("CLAVE", std::string("A100"));
  }
  // FACMAR2009 with one line per voucher number, code 0-`codigo`.
  void Mes(std::initializer_list<std::pair<double, double>> lineas) {
    storage::Engine e;
    // Replacing lets a test write a second month over the first under the same name.
    e.DBCREATE(dir_ / "FACMAR2009", app::MonthlyFields(), {.replace_existing = true});
    ASSERT_TRUE(e.DBUSEAREA(true, "", dir_ / "FACMAR2009", "F", false));
    storage::WorkArea& f = e.Current();
    for (const auto& [bono, codigo] : lineas) {
      f.DBAPPEND();
      f.FieldPut("CODLOC", 3.0);
      f.FieldPut("NROBONO", bono);
      f.FieldPut("FECHA", storage::Date{2009, 3, 5});
      f.FieldPut("HORA", 930.0);
      f.FieldPut("CANT", 1.0);
      f.FieldPut("CODIGO", codigo);
      f.FieldPut("IMPORTE", 150.0);
      f.FieldPut("DIAG1", std::string("A100"));
      // The integrity code is computed from the line's own voucher, hour, amount and code, so the
      // only findings left are those about the code itself.
      f.FieldPutBytes(f.FieldIndex("CRC"), app::CodigoIntegridad(bono, 930, 150, codigo));
    }
  }
  Result Run(const std::string& args) {
    // Both streams are redirected to files in the scratch folder and read back once the command
    // returns.
    const std::string cmd = std::string("'") + DBFTOOL_PATH + "' revisar " + args + " >" +
                            dir_ / ".out" + " 2>" + dir_ / ".err";
    const int raw = std::system(cmd.c_str());
    auto text = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text(testutil::ReadFile(dir_ / ".out")),
            text(testutil::ReadFile(dir_ / ".err"))};
  }

  testutil::ScratchDir dir_;
};

TEST_F(DbftoolRevisarTest, OneLinePerFindingAndExitOneWhenAny) {
  Mes({{1500, 420101}, {1501, 420101}});
  // Kept so the test can show that a clean run leaves the table's bytes unchanged.
  const std::vector<uint8_t> antes = testutil::ReadFile(dir_ / "FACMAR2009.dbf");
  Result limpio = Run(dir_.path() + " FACMAR2009");
  EXPECT_EQ(limpio.status, 0) << limpio.err;
  EXPECT_EQ(limpio.out, "lines: 2, findings: 0\n");
  EXPECT_EQ(testutil::ReadFile(dir_ / "FACMAR2009.dbf"), antes);

  Mes({{1500, 420101}, {1501, 999999}});
  // The bare name in lower case and the full path with its extension must reach the same table.
  for (const std::string& mes : {std::string("facmar2009"), dir_ / "FACMAR2009.dbf"}) {
    Result r = Run(dir_.path() + " " + mes);
    EXPECT_EQ(r.status, 1) << r.err;
    // One tab-separated line per finding: record 2, CODLOC padded to 4 digits, voucher to 8, the
    // date as day/month/year, then the code, severity and message, with the summary last.
    EXPECT_EQ(r.out,
              "2\t0003\t00001501\t05/03/2009\t0-999999\terror\t"
              "Código de Práctica Inexistente en el Nomenclador\n"
              "lines: 2, findings: 1\n");
  }
}

TEST_F(DbftoolRevisarTest, WhatCannotBeCheckedIsSaid) {
  Mes({{1500, 420101}});
  struct Caso {
    std::string args;
    int status;
    const char* err;
  } casos[] = {
      {dir_.path() + " Personal", 1, "not a month's table name"},
      {dir_.path() + " FACABR2009", 1, "not found"},
      {dir_ / "nada" + " FACMAR2009", 1, "not found"},
      {dir_.path(), 2, "wrong number of arguments"},
  };
  // Each case expects exit status 2 for a wrong argument count and 1 otherwise, and a message that
  // appears on standard error.
  for (const Caso& c : casos) {
    Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
  }
}

}  // namespace
