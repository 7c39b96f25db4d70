#include "ui/message/meter.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/dialog/dialog_seam.h"
#include "ui/message/busy_dialog.h"

namespace ui {

namespace {

class MeterDialog : public BusyDialog {
 public:
  MeterDialog(const QString& message, const QString& title, const MeterAction& action)
      : action_(action) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(message, this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 10);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    button_ = new QPushButton(QStringLiteral("&Cancel"), this);
    button_->setAutoDefault(false);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    layout->addWidget(button_, 0, Qt::AlignHCenter);
    setMinimumWidth(300);
    meter_ = std::make_unique<Meter>(bar_);
    connect(button_, &QPushButton::clicked, this, [this] {
      cancel_ = true;
      pressed_ = true;
    });
  }

  bool pressed() const { return pressed_; }

 protected:
  void FirstShown() override {
    if (QScreen* s = screen()) move(s->geometry().center() - rect().center());
  }
  void Work() override {
    if (action_) action_(meter_.get(), label_, this, &cancel_, button_);
  }

 private:
  MeterAction action_;
  QLabel* label_;
  QProgressBar* bar_;
  QPushButton* button_;
  std::unique_ptr<Meter> meter_;
  bool cancel_ = false;
  bool pressed_ = false;
};

}  // namespace

void Meter::Set(int n) {
  value_ = n;
  bar_->setMaximum(nTotal > 0 ? nTotal : 1);
  bar_->setValue(std::min(n, bar_->maximum()));
}

bool MSGMETER(const MeterAction& action, std::optional<QString> message,
              std::optional<QString> title) {
  QString text = message.value_or(QStringLiteral("Processing..."));
  MeterDialog dialog(text, title.value_or(QStringLiteral("Please, wait")), action);
  ExecModal(&dialog, BoxKind::kMeter, text);
  return dialog.pressed();
}

void SYSREFRESH() { QApplication::processEvents(); }

}  // namespace ui
