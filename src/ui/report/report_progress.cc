#include "ui/report/report_progress.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialog/dialog_seam.h"
#include "ui/message/busy_dialog.h"
#include "ui/report/report.h"

namespace ui {

namespace {

class ProgressWindow : public BusyDialog {
 public:
  explicit ProgressWindow(TReport* report) : report_(report) {
    setWindowTitle(report->cName);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Preparando la página:"), this));
    page_ = new QLabel(QStringLiteral("0"), this);
    page_->setObjectName(QStringLiteral("101"));
    row->addWidget(page_);
    row->addStretch();
    layout->addLayout(row);
    auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancel->setObjectName(QStringLiteral("2"));
    cancel->setAutoDefault(false);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    setMinimumWidth(280);
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    report_->on_page = [this](int n) {
      page_->setText(QString::number(n));
      page_->repaint();
    };
    // The preview takes over: the window goes, and closes once the run ends.
    report_->on_preview = [this] { hide(); };
  }
  ~ProgressWindow() override {
    report_->on_page = nullptr;
    report_->on_preview = nullptr;
  }

 protected:
  void Work() override { report_->Play(); }
  // Escape and the close box cancel as the button does; the window then
  // closes as soon as the page being made is done.
  void reject() override {
    Cancel();
    BusyDialog::reject();
  }
  void closeEvent(QCloseEvent* e) override {
    Cancel();
    BusyDialog::closeEvent(e);
  }

 private:
  void Cancel() {
    report_->lBreak = true;
    hide();
  }

  TReport* report_;
  QLabel* page_;
};

}  // namespace

void RunWithProgress(TReport* report) {
  ProgressWindow window(report);
  ExecModal(&window, BoxKind::kMeter, report->cName);
}

}  // namespace ui
