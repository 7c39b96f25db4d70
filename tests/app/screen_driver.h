// Driving a screen of the system in a test: the screen function builds and
// activates its own dialog, so the driver acts on the dialog that is current
// inside the modal loop.
#ifndef PRESTADORES_TESTS_APP_SCREEN_DRIVER_H_
#define PRESTADORES_TESTS_APP_SCREEN_DRIVER_H_

#include "dialog_driver.h"

namespace app {

class ScreenDriver : public ui::DialogDriver {
 public:
  ScreenDriver() : DialogDriver(ui::TDialog::Current()) {
    (void)QTest::qWaitForWindowExposed(dialog_->window(), 1000);
  }
};

}  // namespace app

#endif  // PRESTADORES_TESTS_APP_SCREEN_DRIVER_H_
