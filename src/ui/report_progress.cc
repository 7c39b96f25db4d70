#include "ui/report_progress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/dialog_seam.h"
#include "ui/report.h"

namespace ui {

namespace {

class ProgressWindow : public QDialog {
 public:
  explicit ProgressWindow(TReport* report)
      : QDialog(QApplication::activeWindow()), report_(report) {
    setWindowTitle(report->cName);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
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
    connect(cancel, &QPushButton::clicked, this, [this] {
      report_->lBreak = true;
      hide();
    });
    report_->on_page = [this](int n) {
      page_->setText(QString::number(n));
      page_->repaint();
    };
  }
  ~ProgressWindow() override { report_->on_page = nullptr; }

 protected:
  void showEvent(QShowEvent* e) override {
    QDialog::showEvent(e);
    if (started_) return;
    started_ = true;
    QTimer::singleShot(0, this, [this] {
      running_ = true;
      report_->Play();
      running_ = false;
      done(QDialog::Accepted);
    });
  }
  void reject() override {
    if (!started_) QDialog::reject();
  }
  void closeEvent(QCloseEvent* e) override {
    if (running_) {
      e->ignore();
      return;
    }
    QDialog::closeEvent(e);
  }

 private:
  TReport* report_;
  QLabel* page_;
  bool started_ = false;
  bool running_ = false;
};

}  // namespace

void RunWithProgress(TReport* report) {
  ProgressWindow window(report);
  ExecModal(&window, BoxKind::kMeter, report->cName);
}

}  // namespace ui
