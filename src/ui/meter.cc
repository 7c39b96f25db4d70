#include "ui/meter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/dialog_seam.h"

namespace ui {

namespace {

class MeterDialog : public QDialog {
 public:
  MeterDialog(const QString& message, const QString& title, const MeterAction& action)
      : QDialog(QApplication::activeWindow()), action_(action) {
    setWindowTitle(title);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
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
  void showEvent(QShowEvent* e) override {
    QDialog::showEvent(e);
    if (started_) return;
    started_ = true;
    if (QScreen* s = screen()) move(s->geometry().center() - rect().center());
    QTimer::singleShot(0, this, [this] {
      running_ = true;
      if (action_) action_(meter_.get(), label_, this, &cancel_, button_);
      running_ = false;
      accept();
    });
  }
  void reject() override {
    if (!running_ && !started_) QDialog::reject();
  }
  void closeEvent(QCloseEvent* e) override {
    if (running_) {
      e->ignore();
      return;
    }
    QDialog::closeEvent(e);
  }

 private:
  MeterAction action_;
  QLabel* label_;
  QProgressBar* bar_;
  QPushButton* button_;
  std::unique_ptr<Meter> meter_;
  bool cancel_ = false;
  bool pressed_ = false;
  bool started_ = false;
  bool running_ = false;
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
