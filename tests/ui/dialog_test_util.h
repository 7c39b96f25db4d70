// Running a real dialog in a test: the body acts inside the dialog's modal
// loop with real key and mouse events sent to the control with the focus.
#ifndef PRESTADORES_TESTS_UI_DIALOG_TEST_UTIL_H_
#define PRESTADORES_TESTS_UI_DIALOG_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>
#include <functional>

#include "dialog_driver.h"
#include "ui/dialog/dialog.h"
#include "ui/dialog/dialog_seam.h"
#include "ui/window/window.h"

namespace ui {

class DialogTestBase : public ::testing::Test, public DialogDriver {
 public:
  // Edit fields start in overwrite mode.
  DialogTestBase() { SetInsertMode(false); }
  // Activates `d` and runs `body` once its loop runs; closes it with 7 when
  // the body leaves it open.  Returns the dialog's result.
  int Run(TDialog& d, std::function<void()> body) {
    seam_.ActOnNext([this, &d, body](QDialog* w) {
      dialog_ = &d;
      Settle();
      body();
      if (d.active() && w->isVisible()) d.End(7);
    });
    return d.Activate();
  }
  DialogSeam seam_;
};

}  // namespace ui

#endif  // PRESTADORES_TESTS_UI_DIALOG_TEST_UTIL_H_
