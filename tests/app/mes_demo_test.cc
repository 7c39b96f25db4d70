// The demo installation's month: stored through the entry form's store
// routine, and ready for both reports straight away.
#include "app/setup/mes_demo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <set>

#include "app/facturacion/facturacion.h"
#include "app/integridad/integridad.h"
#include "app/setup/install.h"
#include "app/tablas/controles.h"
#include "app_test_util.h"
#include "screen_driver.h"
#include "storage/context.h"
#include "ui/dialog/dialog_seam.h"
#include "ui/report/preview.h"

namespace app {
namespace {

// Each test starts from a freshly set-up demo folder with the date fixed, so the demo month is
// always November 2026.
class MesDemoTest : public InstallationTest {
 protected:
  void SetUp() override {
    InstallationTest::SetUp();
    // With today fixed at 12 December 2026, MesDemo fills the previous month, which is why it
    // returns 11 and the table is FACNOV2026.
    storage::FixToday(storage::Date{2026, 12, 12});
    // Points TEMP at the test root so that files written there stay inside it and go away with it.
    qputenv("TEMP", root_.path().toLocal8Bit());
    ASSERT_TRUE(SetupDemo(root_.filePath("demo").toStdString()));
  }
  void TearDown() override {
    // Previews are top-level windows and outlive the register, so any left open are deleted here
    // before the next test.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<ui::TPreview*>(w)) delete w;
    }
    qunsetenv("TEMP");
    // Restores the real clock so that later tests are not tied to the fixed date.
    storage::FixToday(std::nullopt);
    InstallationTest::TearDown();
  }
  AppState state_;
};

TEST_F(MesDemoTest, SixtyLinesOfTwentyFiveVouchersInThreeLocalitiesWithTheirIntegrityCodes) {
  EXPECT_EQ(MesDemo(), 11);
  storage::Engine& e = state_.engine;
  ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "FACNOV2026", "F", true));
  storage::WorkArea& f = e.Current();
  uint64_t leidas = 0;
  EXPECT_TRUE(VerificarIntegridad(f, &leidas).empty());
  // Sixty rows were read and none had a code that failed to match.
  EXPECT_EQ(leidas, 60u);

  ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "Nomencla", "N", true));
  storage::WorkArea& n = e.Current();
  n.DBSETINDEX(state_.CCAMINO + "Nomencla");
  std::set<double> localidades;
  std::set<std::pair<double, double>> bonos;
  for (f.DBGOTOP(); !f.DBEOF(); f.DBSKIP(1)) {
    localidades.insert(f.GetNumber("CODLOC"));
    bonos.insert({f.GetNumber("CODLOC"), f.GetNumber("NROBONO")});
    const storage::Date fecha = f.GetDate("FECHA");
    EXPECT_EQ(fecha.year, 2026);
    EXPECT_EQ(fecha.month, 11);
    EXPECT_EQ(f.GetNumber("CODPRE"), 25);
    EXPECT_NE(f.GetText("DIAG1"), "    ");
    // Every code exists and is in force.
    char key[16];
    // The key is the digit followed by the code in six columns, as in 4 and 20101 giving "4
    // 20101", to match the Nomencla index.
    std::snprintf(key, sizeof key, "%1.0f%6.0f", f.GetNumber("DIGITO"), f.GetNumber("CODIGO"));
    ASSERT_TRUE(n.DBSEEK(key, false)) << key;
    // An empty FECHA_BAJA means the code has no end date and is still in force.
    EXPECT_TRUE(n.GetDate("FECHA_BAJA").empty()) << key;
  }
  EXPECT_EQ(localidades.size(), 3u);
  // Twenty-five distinct pairs of locality and voucher across the sixty lines.
  EXPECT_EQ(bonos.size(), 25u);

  ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "Archivos", "A", true));
  EXPECT_EQ(e.Current().RECCOUNT(), 1u);
  EXPECT_EQ(e.Current().GetText("NOMBRE"), "FACNOV2026");
  // BONOS holds the month's line count, 60.
  EXPECT_EQ(e.Current().GetNumber("BONOS"), 60);
  e.DBCLOSEALL();

  // A second set-up leaves the month as it is.
  ASSERT_TRUE(SetupDemo(root_.filePath("demo").toStdString()));
  ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "FACNOV2026", "F", true));
  EXPECT_EQ(e.Current().RECCOUNT(), 60u);
}

// Each report's preview opens in front of the register, takes the keys, and
// Escape returns to the register, still open beneath it.
TEST_F(MesDemoTest, TheRegisterOpensOnItAndPrintsBothReports) {
  ui::DialogSeam seam;
  std::vector<int> pages;
  // The first intercepted dialog is the register form, and this callback drives it while
  // FACTURACION waits on it.
  seam.ActOnNext([&seam, &pages](QDialog*) {
    ScreenDriver s;
    // The printer choice is queued before the click that opens it, since that click does not
    // return until the dialog is answered.
    seam.ActOnNext([](QDialog* d) { d->accept(); });  // the printer choice
    s.Click(muestra::kImprimeDetalle);
    ui::TPreview* detalle = ScreenDriver::Preview();
    EXPECT_NE(detalle, nullptr);
    if (detalle != nullptr) {
      pages.push_back(detalle->PageCount());
      ScreenDriver::PreviewKey(detalle, Qt::Key_End);
      EXPECT_EQ(detalle->nPage(), detalle->PageCount());
      EXPECT_TRUE(s.EscapePreview(detalle));
    }
    // The summary asks a question first, and Return accepts it.
    seam.PressOnNext(Qt::Key_Return);  // the summary's question
    s.Click(muestra::kImprimeResumen);
    ui::TPreview* resumen = ScreenDriver::Preview();
    EXPECT_NE(resumen, nullptr);
    if (resumen != nullptr) {
      pages.push_back(resumen->PageCount());
      EXPECT_TRUE(s.EscapePreview(resumen));
    }
    // Leaving the register ends FACTURACION's modal loop, so the checks below run afterwards.
    s.Click(muestra::kSalir);
  });
  FACTURACION(state_);
  // Every queued answer was used, so no expected dialog was skipped.
  EXPECT_EQ(seam.unanswered(), 0);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_GE(pages[0], 2);  // sixty lines do not fit one page
  EXPECT_GE(pages[1], 1);
}

}  // namespace
}  // namespace app
