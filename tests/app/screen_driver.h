// Driving a screen of the system in a test: the screen function builds and
// activates its own dialog, so the driver acts on the dialog that is current
// inside the modal loop, with real key and mouse events.
#ifndef PRESTADORES_TESTS_APP_SCREEN_DRIVER_H_
#define PRESTADORES_TESTS_APP_SCREEN_DRIVER_H_

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "ui/dialog.h"
#include "ui/dialog_template.h"
#include "ui/get.h"

namespace app {

class ScreenDriver {
 public:
  ScreenDriver() : dialog_(ui::TDialog::Current()) {
    (void)QTest::qWaitForWindowExposed(dialog_->window(), 1000);
  }

  ui::TDialog& dialog() { return *dialog_; }
  // Lets the dialog become the active window again after a message box.
  void Settle() {
    if (dialog_->active() && !dialog_->window()->isActiveWindow()) {
      dialog_->window()->activateWindow();
      (void)QTest::qWaitForWindowActive(dialog_->window(), 200);
    }
  }
  QWidget* Focus() { return dialog_->FocusWidget(); }
  int FocusId() {
    for (const auto& c : dialog_->dialog_template().controls) {
      if (c.id != ui::kUnaddressed && dialog_->WidgetOf(c.id) == Focus()) return c.id;
    }
    return -1;
  }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Settle();
    QTest::keyClick(Focus(), static_cast<Qt::Key>(key), mods);
    Settle();
  }
  // Types `text` one character at a time into the control with the focus.
  void Type(const QString& text) {
    for (QChar c : text) {
      Settle();
      QTest::keyClick(Focus(), c.toLatin1());
    }
    Settle();
  }
  void Click(int id) {
    Settle();
    QWidget* w = dialog_->WidgetOf(id);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(3, w->height() / 2));
    Settle();
  }
  QString Text(int id) {
    auto* e = qobject_cast<QLineEdit*>(dialog_->WidgetOf(id));
    return e ? e->text() : QString();
  }
  bool Enabled(int id) { return dialog_->WidgetOf(id)->isEnabled(); }

 private:
  ui::TDialog* dialog_;
};

}  // namespace app

#endif  // PRESTADORES_TESTS_APP_SCREEN_DRIVER_H_
