/*
 * Keeps one QPrinter for the whole run and offers "Archivo PDF" next to the system's printers.
 * CurrentPrinter creates it on first use, and only an accepted PRINTERSETUP replaces it. The
 * combo-box helpers fill a printer list whose item data is the printer name and a paper list whose
 * item data is the page-size id; FollowPrinterPaper ties the two together through PrinterPaper.
 * UsePrinter and SetPdfFile move a QPrinter between system and PDF output. Each saves the
 * resolution, page layout and copy count before the switch and puts them back after it.
 */
#include "ui/report/printer.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

#include "ui/dialog/dialog_seam.h"
#include "ui/platform/print_queues.h"

namespace ui {

namespace {

// A function-local static, so the run's printer is created only when first asked for. It stays
// empty until CurrentPrinter or PRINTERSETUP fills it.
std::unique_ptr<QPrinter>& Chosen() {
  static std::unique_ptr<QPrinter> printer;
  return printer;
}

struct Paper {
  const char* name;
  QPageSize::PageSizeId id;
};
// List order is the order shown in the paper list. The first entry, A4, is also what SelectedPaper
// gives when nothing is selected.
constexpr Paper kPapers[] = {
    {"A4", QPageSize::A4}, {"Carta", QPageSize::Letter}, {"Oficio", QPageSize::Legal}};

}  // namespace

QString PdfPrinterName() { return QStringLiteral("Archivo PDF"); }

// The default printer is skipped in the loop, so it appears only once, at the top. With no
// default, the list is the available printers and then the PDF entry, which is always last.
QStringList PrinterNames() {
  QStringList names;
  const QString def = QPrinterInfo::defaultPrinterName();
  if (!def.isEmpty()) names << def;
  for (const QString& n : QPrinterInfo::availablePrinterNames()) {
    if (n != def) names << n;
  }
  names << PdfPrinterName();
  return names;
}

void FillPrinterList(QComboBox* list, const QString& current) {
  // Long states and descriptions show in full in the open list only.
  list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  list->setMinimumContentsLength(40);
  list->clear();
  for (const QString& name : PrinterNames()) {
    // The PDF entry shows its plain name; a system printer's label also carries its queue's state.
    const QString label =
        name == PdfPrinterName() ? name : QueueLabel(name, CurrentPrintQueues().State(name));
    list->addItem(label, name);
  }
  // findData gives -1 for a name not in the list, for example an empty one, and max turns that
  // into 0, the first entry.
  list->setCurrentIndex(std::max(0, list->findData(current)));
}

QString SelectedPrinter(const QComboBox* list) { return list->currentData().toString(); }

void FillPaperList(QComboBox* list, QPageSize::PageSizeId current) {
  list->clear();
  for (const Paper& p : kPapers) {
    // The id is stored as an int and cast back by SelectedPaper. The first item added becomes
    // current by itself, so a `current` outside kPapers leaves A4 selected.
    list->addItem(QString::fromLatin1(p.name), static_cast<int>(p.id));
    if (p.id == current) list->setCurrentIndex(list->count() - 1);
  }
}

QPageSize::PageSizeId SelectedPaper(const QComboBox* list) {
  return list->currentIndex() < 0 ? kPapers[0].id
                                  : static_cast<QPageSize::PageSizeId>(list->currentData().toInt());
}

void FollowPrinterPaper(QComboBox* printers, QComboBox* papers) {
  // The connection's context is `papers`, so it ends when that list is destroyed. A printer whose
  // paper is not in the list (A3, say) gives -1 from findData and leaves the selection as it was.
  QObject::connect(printers, &QComboBox::currentIndexChanged, papers, [printers, papers] {
    const std::optional<QPageSize> paper = PrinterPaper(SelectedPrinter(printers));
    if (!paper) return;
    const int at = papers->findData(static_cast<int>(paper->id()));
    if (at >= 0) papers->setCurrentIndex(at);
  });
}

std::optional<QPageSize> PrinterPaper(const QString& name) {
  if (name.isEmpty() || name == PdfPrinterName()) return std::nullopt;
  // The queue's media is tried first, then Qt's default page size for the printer; an invalid size
  // from both gives nothing.
  if (auto paper = PaperOfMedia(CurrentPrintQueues().State(name).media)) return paper;
  const QPageSize own = QPrinterInfo::printerInfo(name).defaultPageSize();
  if (own.isValid()) return own;
  return std::nullopt;
}

QString PrinterNameOf(const QPrinter* printer) {
  // Any PDF-format printer counts as "Archivo PDF", whether or not it has a file name yet.
  if (printer->outputFormat() == QPrinter::PdfFormat) return PdfPrinterName();
  return printer->printerName();
}

void SetPdfFile(QPrinter* printer, const QString& file) {
  const int resolution = printer->resolution();
  const QPageLayout layout = printer->pageLayout();
  const int copies = printer->copyCount();
  if (file.isEmpty()) {
    // An empty file name puts a printer back on the system's default
    // printer whenever there is one, so PDF output is asked for after it.
    printer->setOutputFileName(QString());
    printer->setOutputFormat(QPrinter::PdfFormat);
  } else {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
  }
  printer->setResolution(resolution);
  printer->setPageLayout(layout);
  printer->setCopyCount(copies);
}

void UsePrinter(QPrinter* printer, const QString& name) {
  // Nothing happens when the printer is already the one named, so its settings are not touched
  // needlessly.
  if (PrinterNameOf(printer) == name) return;
  if (name == PdfPrinterName()) {
    SetPdfFile(printer, QString());
    return;
  }
  const int resolution = printer->resolution();
  const QPageLayout layout = printer->pageLayout();
  const int copies = printer->copyCount();
  // The file name is cleared before going native, so a previous PDF file name does not stay
  // behind.
  printer->setOutputFileName(QString());
  printer->setOutputFormat(QPrinter::NativeFormat);
  printer->setPrinterName(name);
  printer->setResolution(resolution);
  printer->setPageLayout(layout);
  printer->setCopyCount(copies);
}

QPrinter* CurrentPrinter() {
  auto& p = Chosen();
  if (!p) {
    p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // With no system printer at all, the run starts on "Archivo PDF"; otherwise the paper follows
    // the default printer's own.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
      UsePrinter(p.get(), PdfPrinterName());
    } else if (auto paper = PrinterPaper(p->printerName())) {
      p->setPageSize(*paper);
    }
  }
  return p.get();
}

int PRINTERSETUP() {
  QPrinter* current = CurrentPrinter();
  QDialog dialog(ModalOwner());
  dialog.setWindowTitle(QStringLiteral("Configurar Impresora"));
  dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout;
  auto* printers = new QComboBox(&dialog);
  printers->setObjectName(QStringLiteral("printer"));
  FillPrinterList(printers, PrinterNameOf(current));
  form->addRow(QStringLiteral("&Impresora:"), printers);
  auto* papers = new QComboBox(&dialog);
  papers->setObjectName(QStringLiteral("paper"));
  FillPaperList(papers, current->pageLayout().pageSize().id());
  form->addRow(QStringLiteral("&Papel:"), papers);
  FollowPrinterPaper(printers, papers);
  auto* portrait = new QRadioButton(QStringLiteral("&Vertical"), &dialog);
  auto* landscape = new QRadioButton(QStringLiteral("&Horizontal"), &dialog);
  portrait->setObjectName(QStringLiteral("portrait"));
  landscape->setObjectName(QStringLiteral("landscape"));
  (current->pageLayout().orientation() == QPageLayout::Landscape ? landscape : portrait)
      ->setChecked(true);
  auto* orientation = new QHBoxLayout;
  orientation->addWidget(portrait);
  orientation->addWidget(landscape);
  form->addRow(QStringLiteral("Orientación:"), orientation);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("&Aceptar"), &dialog);
  auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), &dialog);
  ok->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  if (ExecModal(&dialog) != QDialog::Accepted) return 0;

  // A new printer, so that a report still being previewed keeps its own.
  auto chosen = std::make_unique<QPrinter>(QPrinter::HighResolution);
  // Only the copy count carries over from the previous printer; the resolution comes from
  // HighResolution.
  chosen->setCopyCount(current->copyCount());
  UsePrinter(chosen.get(), SelectedPrinter(printers));
  // Paper and orientation are set after UsePrinter, whose restore of the page layout would
  // otherwise replace them.
  chosen->setPageSize(QPageSize(SelectedPaper(papers)));
  chosen->setPageOrientation(landscape->isChecked() ? QPageLayout::Landscape
                                                    : QPageLayout::Portrait);
  // From here on CurrentPrinter returns this printer.
  Chosen() = std::move(chosen);
  return 1;
}

}  // namespace ui
