// Every modal dialog of the toolkit runs through ExecModal, so that tests can
// see what is shown and act on it.  In production no seam is installed and
// ExecModal is QDialog::exec.
//
// A test installs a DialogSeam for its duration.  The seam records every box
// and dialog shown (kind, caption, text) and hands the real dialog, once its
// event loop runs, to the next queued action, which answers it with real key
// or mouse events.  A dialog that opens with no action queued is rejected at
// once and counted in unanswered(), so a forgotten answer never hangs a test.
#ifndef PRESTADORES_UI_DIALOG_DIALOG_SEAM_H_
#define PRESTADORES_UI_DIALOG_DIALOG_SEAM_H_

#include <QString>
#include <deque>
#include <functional>
#include <vector>

class QAbstractButton;
class QDialog;
class QWidget;

namespace ui {

enum class BoxKind { kStop, kAlert, kInfo, kYesNo, kNoYes, kAbout, kMeter, kDialog };

struct ShownDialog {
  BoxKind kind;
  QString caption;
  QString text;
};

class DialogSeam {
 public:
  using Action = std::function<void(QDialog*)>;

  DialogSeam();  // installs itself; at most one at a time
  ~DialogSeam();
  DialogSeam(const DialogSeam&) = delete;
  DialogSeam& operator=(const DialogSeam&) = delete;

  // The installed seam, nullptr in production.
  static DialogSeam* Installed();

  // Queues `action` for the next dialog that opens.
  void ActOnNext(Action action);
  // Queues a key press (and release) sent to the next dialog.
  void PressOnNext(int key);
  // Queues a click on the next dialog's button whose text is `text`
  // (mnemonic '&' included, e.g. "&Cancelar").  A dialog without such a
  // button is closed and counted as unanswered.
  void ClickOnNext(const QString& text);

  const std::vector<ShownDialog>& shown() const { return shown_; }
  int unanswered() const { return unanswered_; }
  size_t pending() const { return actions_.size(); }
  void Clear() { shown_.clear(); }

 private:
  friend int ExecModal(QDialog*, BoxKind, const QString&);

  std::deque<Action> actions_;
  std::vector<ShownDialog> shown_;
  int unanswered_ = 0;
};

// Runs `dialog` modally and returns its result code.  `kind` and `text` are
// what the seam records; the caption is the dialog's window title.  When it
// closes, a modal window that owns it and is still the one in front is made
// the active one again, so that the keyboard goes back to where it was, also
// after boxes in a row.
int ExecModal(QDialog* dialog, BoxKind kind = BoxKind::kDialog, const QString& text = {});

// The window a new modal dialog or box belongs to: the active window, or,
// while none is (the activation given back by a box just closed is still on
// its way), the modal window in front.
QWidget* ModalOwner();

// Finds a push button of `dialog` by its text, nullptr when none.
QAbstractButton* FindButton(QDialog* dialog, const QString& text);

}  // namespace ui

#endif  // PRESTADORES_UI_DIALOG_DIALOG_SEAM_H_
