/*
 * A modal dialog that runs Work once when first shown, then closes itself with Accepted; the
 * started_ and running_ flags block rejection and closing once work has begun.
 */
#include "ui/message/busy_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

#include "ui/dialog/dialog_seam.h"

namespace ui {

BusyDialog::BusyDialog() : QDialog(ModalOwner()) {
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

void BusyDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (started_) return;
  started_ = true;
  FirstShown();
  QTimer::singleShot(0, this, [this] {
    running_ = true;
    Work();
    running_ = false;
    done(QDialog::Accepted);
  });
}

void BusyDialog::reject() {
  // Escape and reject do nothing once the work has been started.
  if (!started_) QDialog::reject();
}

void BusyDialog::closeEvent(QCloseEvent* e) {
  if (running_) {
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

}  // namespace ui
