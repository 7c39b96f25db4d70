// Running a real dialog in a test: the body acts inside the dialog's modal
// loop with real key and mouse events sent to the control with the focus.
#ifndef PRESTADORES_TESTS_UI_DIALOG_TEST_UTIL_H_
#define PRESTADORES_TESTS_UI_DIALOG_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>
#include <functional>

#include "ui/dialog.h"
#include "ui/dialog_seam.h"
#include "ui/window.h"

namespace ui {

class DialogTestBase : public ::testing::Test {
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
  // Makes the dialog the active window again after a message box, as the
  // desktop does when the box closes.
  void Settle() {
    if (dialog_ && dialog_->active() && dialog_->window()->isVisible() &&
        !dialog_->window()->isActiveWindow()) {
      dialog_->window()->activateWindow();
      (void)QTest::qWaitForWindowActive(dialog_->window(), 1000);
    }
  }
  QWidget* Focus() { return dialog_->FocusWidget(); }
  int FocusId() {
    for (const auto& c : dialog_->dialog_template().controls) {
      if (c.id != kUnaddressed && dialog_->WidgetOf(c.id) == Focus()) return c.id;
    }
    return -1;
  }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Settle();
    QTest::keyClick(Focus(), static_cast<Qt::Key>(key), mods);
    Settle();
  }
  // Types `text` one character at a time into whatever has the focus.
  void Type(const QString& text) {
    for (QChar c : text) {
      Settle();
      if (c.unicode() < 128) {
        QTest::keyClick(Focus(), c.toLatin1());
      } else {
        QTest::sendKeyEvent(QTest::Click, Focus(), Qt::Key_unknown, QString(c), Qt::NoModifier);
      }
    }
    Settle();
  }
  void Click(int id) {
    Settle();
    QWidget* w = dialog_->WidgetOf(id);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(3, w->height() / 2));
    Settle();
  }

  DialogSeam seam_;
  TDialog* dialog_ = nullptr;
};

}  // namespace ui

#endif  // PRESTADORES_TESTS_UI_DIALOG_TEST_UTIL_H_
