// Acting on a real dialog from a test, inside its modal loop: real key and
// mouse events sent to the control with the focus, the controls addressed by
// their template ids.
#ifndef PRESTADORES_TESTS_DIALOG_DRIVER_H_
#define PRESTADORES_TESTS_DIALOG_DRIVER_H_

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "ui/dialog.h"
#include "ui/dialog_template.h"

namespace ui {

class DialogDriver {
 public:
  explicit DialogDriver(TDialog* dialog = nullptr) : dialog_(dialog) {}

  TDialog& dialog() { return *dialog_; }
  // Makes the dialog the active window again after a message box, as the
  // desktop does when the box closes; not while a modal window it opened
  // (a report's preview) is in front of it.
  void Settle() {
    if (dialog_ && dialog_->active() && dialog_->window()->isVisible() &&
        !dialog_->window()->isActiveWindow() &&
        QApplication::activeModalWidget() == dialog_->window()) {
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
  // The text an edit control shows, empty for other controls.
  QString Text(int id) {
    auto* e = qobject_cast<QLineEdit*>(dialog_->WidgetOf(id));
    return e ? e->text() : QString();
  }
  bool Enabled(int id) { return dialog_->WidgetOf(id)->isEnabled(); }

 protected:
  TDialog* dialog_;
};

}  // namespace ui

#endif  // PRESTADORES_TESTS_DIALOG_DRIVER_H_
