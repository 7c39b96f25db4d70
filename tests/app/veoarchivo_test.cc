/*
 * Tests VEOARCHIVO, which creates a month's billing table (FAC, the month and the year), its index
 * and its record in the Archivos register. The fixture fixes today at 20 November 2009, makes an
 * installation and opens Archivos under two aliases; Register lists NOMBRE in the active order.
 * Cases check the created files and the record's fields, and the refusals for a bad month, a bad
 * year or an existing name. A failure to create a file must leave neither table nor record, and
 * must put the engine's error handler back.
 */
#include "app/facturacion/veoarchivo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/app_state.h"
#include "app/setup/install.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/dbuse.h"
#include "app_test_util.h"
#include "storage/codepage.h"
#include "storage/context.h"
#include "storage/path.h"
#include "ui/dialog/dialog_seam.h"

namespace app {
namespace {

class VeoArchivoTest : public InstallationTest {
 protected:
  void SetUp() override {
    InstallationTest::SetUp();
    // Today is fixed so the record's FECHA and the year limits are predictable; TearDown clears
    // it.
    storage::FixToday(storage::Date{2009, 11, 20});
    EnsureInstallation(state_);
    std::vector<TableDesc> abase = {
        {state_.CCAMINO + "Archivos", kAliasBuscoarch, true, state_.CCAMINO + "Archivos"},
        {state_.CCAMINO + "Archivos", kAliasArchivos, true, state_.CCAMINO + "Archivos"}};
    // The register is opened twice, as kAliasBuscoarch and kAliasArchivos, from the same table and
    // index.
    ASSERT_TRUE(DBUSE_(state_.engine, abase));
  }
  void TearDown() override {
    state_.engine.DBCLOSEALL();
    storage::FixToday(std::nullopt);
    InstallationTest::TearDown();
  }
  // Walks kAliasArchivos from the top in its active order, so the list shows the index order.
  std::vector<std::string> Register() {
    storage::WorkArea& a = state_.engine.Area(kAliasArchivos);
    std::vector<std::string> names;
    for (a.DBGOTOP(); !a.DBEOF(); a.DBSKIP()) names.push_back(a.GetText("NOMBRE"));
    return names;
  }
  AppState state_;
};

TEST_F(VeoArchivoTest, CreatesTheMonthsTableIndexAndRegisterRecord) {
  ui::DialogSeam seam;
  bool lerror = false;
  VEOARCHIVO(state_, 9, 2009, &lerror);
  EXPECT_FALSE(lerror);
  EXPECT_TRUE(seam.shown().empty());

  QFile dbf(QString::fromStdString(Data("FACSET2009.dbf")));
  ASSERT_TRUE(dbf.open(QIODevice::ReadOnly));
  // The exact size pins the created table's layout.
  EXPECT_EQ(dbf.size(), 675);
  storage::Engine other;
  // A separate Engine opens the new table and index, showing the files work apart from state_; the
  // index's order is CLAVE.
  ASSERT_TRUE(other.DBUSEAREA(true, "", Data("FACSET2009"), "F", true));
  other.Current().DBSETINDEX(Data("FACSET2009"));
  EXPECT_EQ(other.Current().ORDNAME(), "CLAVE");

  storage::WorkArea& a = state_.engine.Area(kAliasArchivos);
  EXPECT_EQ(a.ORDNAME(), "FECHA");
  a.DBGOBOTTOM();
  EXPECT_EQ(a.GetText("NOMBRE"), "FACSET2009");
  // DESCRIP is converted from the table's code page and its trailing padding trimmed.
  std::string descrip = storage::ToUtf8(a.GetText("DESCRIP"), a.codepage());
  descrip.erase(descrip.find_last_not_of(' ') + 1);
  EXPECT_EQ(descrip, "Facturación Mensual Setiembre 2009");
  EXPECT_EQ(a.GetDate("FECHA"), (storage::Date{2009, 11, 20}));
  EXPECT_EQ(a.GetNumber("ANO"), 2009);
  EXPECT_EQ(a.GetNumber("MES"), 9);
  EXPECT_EQ(a.GetNumber("BONOS"), 0);
  EXPECT_EQ(std::get<bool>(a.FieldGet("ENVIADO")), false);
  EXPECT_TRUE(a.GetDate("FECHA_ENV").empty());
}

TEST_F(VeoArchivoTest, RefusalsSetTheFlagAndWriteNothing) {
  // Called without a flag; it provides the existing name that the last case refuses.
  VEOARCHIVO(state_, 12, 2008);  // an earlier month, already there below
  struct Case {
    int mes, ano;
    const char* text;
    const char* caption;
  } cases[] = {
      {13, 2009, "Mes de Facturación Es Invalido", "Atencion !!"},
      {0, 2009, "Mes de Facturación Es Invalido", "Atencion !!"},
      {1, 2007, "Año de Facturación Es Menor a Dos Años De La Fecha Actual", "Atencion !!"},
      {1, 2010, "Año de Facturación Es Mayor al Año De La Fecha Actual", "Atencion !!"},
      {12, 2008, "Nombre de Archivo YA Existe\r\nFACDIC2008", "Atención !!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ui::DialogSeam seam;
    seam.PressOnNext(Qt::Key_Return);
    bool lerror = false;
    VEOARCHIVO(state_, c.mes, c.ano, &lerror);
    EXPECT_TRUE(lerror);
    ASSERT_EQ(seam.shown().size(), 1u);
    EXPECT_EQ(seam.shown()[0].kind, ui::BoxKind::kStop);
    EXPECT_EQ(seam.shown()[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(seam.shown()[0].caption, QString::fromUtf8(c.caption));
  }
  // No refusal may have added a record.
  EXPECT_EQ(Register(), std::vector<std::string>{"FACDIC2008"});
  // A later month of this year is accepted, and the register keeps
  // year-then-month order.
  VEOARCHIVO(state_, 12, 2009);
  VEOARCHIVO(state_, 1, 2009);
  // 12/2009 was added before 1/2009 yet lists after it, so the order is year then month, not order
  // of entry.
  EXPECT_EQ(Register(), (std::vector<std::string>{"FACDIC2008", "FACENE2009", "FACDIC2009"}));
}

TEST_F(VeoArchivoTest, AFileThatCannotBeMadeLeavesNoHalfMonth) {
  // Something already stands where the index file must go.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Data("FACMAR2009.cdx"))));
  // The screen's own handler (the run-time error window in the program) is
  // back in place after the failure.
  int answered = 0;
  // Stands for the screen's own handler: it must not be called during VEOARCHIVO's failure, but
  // must answer the next engine error.
  state_.engine.SetErrorHandler([&](const storage::Error&) {
    ++answered;
    return storage::ErrorAction::kDefault;
  });
  ui::DialogSeam seam;
  seam.PressOnNext(Qt::Key_Return);
  bool lerror = false;
  VEOARCHIVO(state_, 3, 2009, &lerror);
  EXPECT_TRUE(lerror);
  ASSERT_EQ(seam.shown().size(), 1u);
  EXPECT_TRUE(seam.shown()[0].text.startsWith(
      QStringLiteral("No Se Pudo Crear El Archivo de Facturación FACMAR2009\r\n\r\n")));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Data("FACMAR2009.dbf"))));
  EXPECT_TRUE(Register().empty());
  // No work area stays open under kAliasNuevo after the failure.
  EXPECT_EQ(state_.engine.Find(kAliasNuevo), nullptr);
  EXPECT_EQ(answered, 0);
  // Opening a missing table shows the handler is back in place, as the count goes from 0 to 1.
  EXPECT_FALSE(state_.engine.DBUSEAREA(true, "", Data("NOPE")));
  EXPECT_EQ(answered, 1);
  // Once the obstacle is gone the month is made.
  QDir().rmdir(QString::fromStdString(Data("FACMAR2009.cdx")));
  lerror = false;
  VEOARCHIVO(state_, 3, 2009, &lerror);
  EXPECT_FALSE(lerror);
  EXPECT_EQ(Register(), std::vector<std::string>{"FACMAR2009"});
}

}  // namespace
}  // namespace app
