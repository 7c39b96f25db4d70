// The progress dialog of long operations (MSGMETER) and SYSREFRESH.
#ifndef PRESTADORES_UI_MESSAGE_METER_H_
#define PRESTADORES_UI_MESSAGE_METER_H_

#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {

// The bar inside the progress dialog: Set(n) shows n out of nTotal.
class Meter {
 public:
  explicit Meter(QProgressBar* bar) : bar_(bar) {}
  int nTotal = 10;
  void Set(int n);
  int value() const { return value_; }

 private:
  QProgressBar* bar_;
  int value_ = 0;
};

// What the action receives: the meter, the message line, the dialog, the
// cancel flag (set by "&Cancel") and the button.
using MeterAction = std::function<void(Meter* meter, QLabel* text, QDialog* dialog, bool* cancel,
                                       QPushButton* button)>;

// Shows a small dialog titled `title` ("Please, wait") with `message`
// ("Processing...") on one line, a bar and "&Cancel"; once shown, runs
// `action`.  While the action runs neither Escape nor the close box closes
// the dialog.  Returns true when "&Cancel" was pressed.
bool MSGMETER(const MeterAction& action, std::optional<QString> message = std::nullopt,
              std::optional<QString> title = std::nullopt);

// Processes pending screen events (repaints, clicks on a cancel button).
void SYSREFRESH();

}  // namespace ui

#endif  // PRESTADORES_UI_MESSAGE_METER_H_
