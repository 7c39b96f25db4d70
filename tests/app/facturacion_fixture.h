// An installation whose provider data is entered, with "today" fixed, for
// the billing screens' tests.
#ifndef PRESTADORES_TESTS_APP_FACTURACION_FIXTURE_H_
#define PRESTADORES_TESTS_APP_FACTURACION_FIXTURE_H_

#include <functional>

#include "app/app_state.h"
#include "app/setup/install.h"
#include "app_test_util.h"
#include "screen_driver.h"
#include "storage/context.h"
#include "ui/dialog/dialog_seam.h"

namespace app {

class FacturacionFixture : public InstallationTest {
 protected:
  void SetUp() override {
    InstallationTest::SetUp();
    storage::FixToday(storage::Date{2009, 11, 20});
    EnsureInstallation(state_);
    CreateDemoCatalogues(state_);
    SetProvider(25);
  }
  void TearDown() override {
    state_.engine.DBCLOSEALL();
    storage::FixToday(std::nullopt);
    InstallationTest::TearDown();
  }
  void SetProvider(double codigo) {
    storage::Engine e;
    ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "Personal", "P", false));
    e.Current().FieldPut("CODIGO", codigo);
    e.Current().FieldPut("MATRICULA", 1234.0);
    e.Current().FieldPut("RAZON", std::string("PEREZ JUAN"));
  }
  // Queues `body` for the next dialog that opens, acting through a driver.
  void OnNext(std::function<void(ScreenDriver&)> body) {
    seam_.ActOnNext([body](QDialog*) {
      ScreenDriver s;
      body(s);
      if (s.dialog().active()) s.dialog().End(7);  // a failed body leaves it open
    });
  }

  AppState state_;
  ui::DialogSeam seam_;
};

}  // namespace app

#endif  // PRESTADORES_TESTS_APP_FACTURACION_FIXTURE_H_
