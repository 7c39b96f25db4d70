#include "ui/dialog/dialog_seam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <cassert>

#include "ui/dialog/focus_style.h"

namespace ui {

namespace {
DialogSeam* g_seam = nullptr;
}  // namespace

DialogSeam::DialogSeam() {
  assert(g_seam == nullptr);
  g_seam = this;
}

DialogSeam::~DialogSeam() { g_seam = nullptr; }

DialogSeam* DialogSeam::Installed() { return g_seam; }

void DialogSeam::ActOnNext(Action action) { actions_.push_back(std::move(action)); }

void DialogSeam::PressOnNext(int key) {
  ActOnNext([key](QDialog* d) {
    QWidget* target = d->focusWidget() ? d->focusWidget() : d;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    if (!target->isVisible()) return;
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
  });
}

void DialogSeam::ClickOnNext(const QString& text) {
  ActOnNext([this, text](QDialog* d) {
    if (QAbstractButton* b = FindButton(d, text)) {
      b->click();
      return;
    }
    // No such button: counted as unanswered and closed, never left waiting.
    ++unanswered_;
    d->done(QDialog::Rejected);
  });
}

QAbstractButton* FindButton(QDialog* dialog, const QString& text) {
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
    if (b->text() == text) return b;
  }
  return nullptr;
}

int ExecModal(QDialog* dialog, BoxKind kind, const QString& text) {
  ShowFocus(dialog);
  if (DialogSeam* seam = g_seam) {
    seam->shown_.push_back({kind, dialog->windowTitle(), text});
    QPointer<QDialog> guard(dialog);
    if (seam->actions_.empty() && kind == BoxKind::kMeter) {
      // A progress dialog ends by itself when its action returns.
    } else if (seam->actions_.empty()) {
      ++seam->unanswered_;
      QTimer::singleShot(0, dialog, [guard] {
        if (guard) guard->done(QDialog::Rejected);
      });
    } else {
      DialogSeam::Action action = std::move(seam->actions_.front());
      seam->actions_.pop_front();
      QTimer::singleShot(0, dialog, [guard, action] {
        if (guard) action(guard);
      });
    }
  }
  const int result = dialog->exec();
  // The desktop gives the keyboard back to a modal owner in its own time, if
  // at all: ask for it once the events of the closing are through, unless a
  // window opened meanwhile (another box, a preview) is in front of it.
  if (QWidget* owner = dialog->parentWidget()) {
    QWidget* window = owner->window();
    QTimer::singleShot(0, window, [window] {
      if (QApplication::activeModalWidget() == window && !window->isActiveWindow()) {
        window->activateWindow();
      }
    });
  }
  return result;
}

QWidget* ModalOwner() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  return QApplication::activeModalWidget();
}

}  // namespace ui
