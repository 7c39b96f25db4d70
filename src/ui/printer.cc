#include "ui/printer.h"

#include <QApplication>
#include <QDir>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

#include "ui/dialog_seam.h"

namespace ui {

namespace {

std::unique_ptr<QPrinter>& Chosen() {
  static std::unique_ptr<QPrinter> printer;
  return printer;
}

void UsePdfWhenNoPrinter(QPrinter* p) {
  if (QPrinterInfo::availablePrinterNames().isEmpty()) {
    p->setOutputFormat(QPrinter::PdfFormat);
    if (p->outputFileName().isEmpty()) {
      p->setOutputFileName(QDir::current().absoluteFilePath(QStringLiteral("Prestadores.pdf")));
    }
  }
}

}  // namespace

QPrinter* CurrentPrinter() {
  auto& p = Chosen();
  if (!p) {
    p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    UsePdfWhenNoPrinter(p.get());
  }
  return p.get();
}

int PRINTERSETUP() {
  // Work on a copy so that Cancel leaves the previous choice untouched.
  QPrinter* current = CurrentPrinter();
  auto trial = std::make_unique<QPrinter>(QPrinter::HighResolution);
  trial->setOutputFormat(current->outputFormat());
  if (current->outputFormat() == QPrinter::NativeFormat) {
    trial->setPrinterName(current->printerName());
  }
  trial->setOutputFileName(current->outputFileName());
  trial->setPageLayout(current->pageLayout());
  trial->setCopyCount(current->copyCount());
  UsePdfWhenNoPrinter(trial.get());

  QPrintDialog dialog(trial.get(), QApplication::activeWindow());
  dialog.setWindowTitle(QStringLiteral("Configurar impresión"));
  // Set-up only: no page range or copies to print now.
  dialog.setOptions(QAbstractPrintDialog::PrintToFile);
  if (ExecModal(&dialog) != QDialog::Accepted) return 0;
  Chosen() = std::move(trial);
  return 1;
}

}  // namespace ui
