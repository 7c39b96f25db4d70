// A modal window that does one piece of work as soon as it is first shown and
// closes itself when the work is done: the frame of the progress dialog
// (meter.h) and of a report run's progress window (report_progress.h).
//
// Before the work starts, Escape closes the window as any dialog's; once it
// has started, neither Escape nor the close box does, and the window closes
// with the result Accepted when Work returns.  The window is owned by the
// window active when it is made.
#ifndef PRESTADORES_UI_MESSAGE_BUSY_DIALOG_H_
#define PRESTADORES_UI_MESSAGE_BUSY_DIALOG_H_

#include <QDialog>

namespace ui {

class BusyDialog : public QDialog {
 public:
  BusyDialog();

 protected:
  // The work; runs once, inside the window's event loop, right after the
  // window has first been shown.
  virtual void Work() = 0;
  // Called once when the window is first shown, before the work is queued.
  virtual void FirstShown() {}

  void showEvent(QShowEvent* e) override;
  void reject() override;
  void closeEvent(QCloseEvent* e) override;

 private:
  bool started_ = false;
  bool running_ = false;
};

}  // namespace ui

#endif  // PRESTADORES_UI_MESSAGE_BUSY_DIALOG_H_
