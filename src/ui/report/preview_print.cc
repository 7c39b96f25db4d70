#include "ui/report/preview_print.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "ui/dialog/dialog_seam.h"
#include "ui/message/meter.h"
#include "ui/message/msg_box.h"
#include "ui/message/wait_cursor.h"
#include "ui/platform/print_job.h"
#include "ui/platform/print_queues.h"
#include "ui/report/pdf_file.h"
#include "ui/report/pdf_writer.h"
#include "ui/report/printer.h"
#include "ui/report/tprinter.h"

namespace ui {

std::optional<PageRange> AskPageRange(QWidget* parent, int current, int count,
                                      const QString& printer, QPageSize::PageSizeId paper) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("Imprimir"));
  dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto* layout = new QGridLayout(&dialog);
  auto* printers = new QComboBox(&dialog);
  printers->setObjectName(QStringLiteral("printer"));
  FillPrinterList(printers, printer);
  auto* printer_label = new QLabel(QStringLiteral("&Impresora:"), &dialog);
  printer_label->setBuddy(printers);
  layout->addWidget(printer_label, 0, 0);
  layout->addWidget(printers, 0, 1, 1, 3);
  auto* papers = new QComboBox(&dialog);
  papers->setObjectName(QStringLiteral("paper"));
  FillPaperList(papers, paper);
  FollowPrinterPaper(printers, papers);
  auto* paper_label = new QLabel(QStringLiteral("&Papel:"), &dialog);
  paper_label->setBuddy(papers);
  layout->addWidget(paper_label, 1, 0);
  layout->addWidget(papers, 1, 1, 1, 3, Qt::AlignLeft);
  auto* all = new QRadioButton(QStringLiteral("&Todas las páginas"), &dialog);
  auto* page = new QRadioButton(QStringLiteral("Página a&ctual"), &dialog);
  auto* range = new QRadioButton(QStringLiteral("&Rango de páginas"), &dialog);
  all->setObjectName(QStringLiteral("all"));
  page->setObjectName(QStringLiteral("current"));
  range->setObjectName(QStringLiteral("range"));
  all->setChecked(true);
  auto* from = new QSpinBox(&dialog);
  auto* to = new QSpinBox(&dialog);
  from->setObjectName(QStringLiteral("from"));
  to->setObjectName(QStringLiteral("to"));
  from->setRange(1, count);
  from->setValue(1);
  to->setRange(1, count);
  to->setValue(count);
  auto* from_label = new QLabel(QStringLiteral("&Desde:"), &dialog);
  auto* to_label = new QLabel(QStringLiteral("&Hasta:"), &dialog);
  from_label->setBuddy(from);
  to_label->setBuddy(to);
  // As wide as their texts, so a click anywhere on one chooses it.
  layout->addWidget(all, 2, 0, 1, 4, Qt::AlignLeft);
  layout->addWidget(page, 3, 0, 1, 4, Qt::AlignLeft);
  layout->addWidget(range, 4, 0, 1, 4, Qt::AlignLeft);
  layout->addWidget(from_label, 5, 0);
  layout->addWidget(from, 5, 1);
  layout->addWidget(to_label, 5, 2);
  layout->addWidget(to, 5, 3);
  auto* copies = new QSpinBox(&dialog);
  copies->setObjectName(QStringLiteral("copies"));
  copies->setRange(1, 99);
  auto* copies_label = new QLabel(QStringLiteral("C&opias:"), &dialog);
  copies_label->setBuddy(copies);
  auto* two_sided = new QCheckBox(QStringLiteral("Doble &faz"), &dialog);
  two_sided->setObjectName(QStringLiteral("two_sided"));
  layout->addWidget(copies_label, 6, 0);
  layout->addWidget(copies, 6, 1);
  layout->addWidget(two_sided, 6, 2, 1, 2);
  // Copies and sides are the queue's to give; a PDF file has one of each.
  auto offer = [=] {
    const QString name = SelectedPrinter(printers);
    const bool system = name != PdfPrinterName();
    copies->setEnabled(system);
    copies_label->setEnabled(system);
    if (!system) copies->setValue(1);
    const bool both = system && CurrentPrintQueues().State(name).two_sided;
    two_sided->setEnabled(both);
    if (!both) two_sided->setChecked(false);
  };
  offer();
  QObject::connect(printers, &QComboBox::currentIndexChanged, &dialog, offer);

  auto* ok = new QPushButton(QStringLiteral("&Aceptar"), &dialog);
  auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), &dialog);
  ok->setObjectName(QStringLiteral("101"));
  cancel->setObjectName(QStringLiteral("102"));
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons, 7, 0, 1, 4);

  auto enable = [=] {
    bool on = range->isChecked();
    from->setEnabled(on);
    to->setEnabled(on);
    from_label->setEnabled(on);
    to_label->setEnabled(on);
  };
  enable();
  QObject::connect(range, &QRadioButton::toggled, &dialog, enable);
  // "Hasta" runs from "Desde" to the page count.
  QObject::connect(from, &QSpinBox::valueChanged, &dialog,
                   [to, count](int v) { to->setRange(v, count); });
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

  if (ExecModal(&dialog) != QDialog::Accepted) return std::nullopt;
  PageRange chosen{1,
                   count,
                   SelectedPrinter(printers),
                   copies->value(),
                   two_sided->isChecked(),
                   SelectedPaper(papers)};
  if (page->isChecked()) chosen.from = chosen.to = current;
  if (range->isChecked()) {
    chosen.from = from->value();
    chosen.to = to->value();
  }
  return chosen;
}

namespace {

// Writes pages `from` to `to` from their lists straight into the PDF file
// the printer names, placed as PrintPages places them.  Nothing when a page
// cannot be said that way (the file is then removed), else whether the
// pages were written.
std::optional<bool> WriteListedPages(TPrinter* device, QPrinter* printer, int from, int to,
                                     const std::function<bool(int)>& on_page) {
  QPageLayout layout = printer->pageLayout();
  layout.setOrientation(device->RecordedOrientation());
  const int dpi = printer->resolution();
  const QSizeF media = layout.fullRectPoints().size();
  // The printable area starts on a whole printer pixel, as on the printer.
  const QRect paint = layout.paintRectPixels(dpi);
  const QSize target = paint.size();
  const QSize recorded = device->RecordedSize();
  QTransform place;
  if (!recorded.isEmpty() && recorded != target) {
    const double scale = std::min({1.0, double(target.width()) / recorded.width(),
                                   double(target.height()) / recorded.height()});
    place = QTransform::fromScale(scale, scale) *
            QTransform::fromTranslate((target.width() - scale * recorded.width()) / 2, 0);
  }
  const double k = 72.0 / dpi;
  place *= QTransform(k, 0, 0, -k, paint.left() * k, media.height() - paint.top() * k);
  PdfWriter pdf(printer->outputFileName(), device->cDocument(), device->Fonts());
  for (int i = from; i <= to; ++i) {
    if (on_page && !on_page(i)) return false;
    std::optional<PageList> list = device->List(i - 1);
    if (!list || !pdf.AddPage(*list, media, place)) return std::nullopt;
  }
  return pdf.Finish();
}

}  // namespace

bool PrintPages(TPrinter* device, int from, int to, const std::function<bool(int)>& on_page,
                QPrinter* onto) {
  QPrinter* printer = onto ? onto : device->printer();
  // A PDF file (one the user saves, or the file a print job is spooled
  // into) is written from the pages' lists when they say every page, else
  // by playing the pages back as on any printer.
  if (printer->outputFormat() == QPrinter::PdfFormat &&
      !printer->outputFileName().isEmpty() && device->Sayable(from, to)) {
    if (std::optional<bool> written = WriteListedPages(device, printer, from, to, on_page)) {
      return *written;
    }
  }
  QPageLayout::Orientation before = printer->pageLayout().orientation();
  printer->setPageOrientation(device->RecordedOrientation());
  printer->setDocName(device->cDocument());
  QPainter painter;
  bool ok = painter.begin(printer);
  if (ok) {
    // Pages recorded on other paper are fitted onto this one: shrunk as
    // much as the tighter side needs, never enlarged, and centred across.
    const QSize recorded = device->RecordedSize();
    const QSize target(printer->width(), printer->height());
    if (!recorded.isEmpty() && recorded != target) {
      const double scale = std::min({1.0, double(target.width()) / recorded.width(),
                                     double(target.height()) / recorded.height()});
      painter.translate((target.width() - scale * recorded.width()) / 2, 0);
      painter.scale(scale, scale);
    }
    for (int i = from; i <= to; ++i) {
      if (on_page && !on_page(i)) {
        ok = false;
        break;
      }
      if (i > from) printer->newPage();
      if (auto page = device->Page(i - 1)) page->play(&painter);
    }
    if (!ok && printer->outputFormat() != QPrinter::PdfFormat) printer->abort();
    painter.end();
  }
  printer->setPageOrientation(before);
  return ok;
}

namespace {

// A PDF printer writing `file`, laid out as `like` so that the recorded pages
// play back one to one.
std::unique_ptr<QPrinter> PdfLike(const QPrinter* like, const QString& file) {
  auto pdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
  pdf->setOutputFormat(QPrinter::PdfFormat);
  pdf->setOutputFileName(file);
  pdf->setResolution(like->resolution());
  pdf->setFullPage(like->fullPage());
  pdf->setPageLayout(like->pageLayout());
  return pdf;
}

// Says where a job went, and that it waits when its queue is stopped.  A
// device that fails at once has the print server stop its queue moments
// after the job arrives, so the queue is looked at again until the job is
// done or kSettleMs have passed, whichever comes first, rather than saying
// "enviado" of a job that already waits.
constexpr int kSettleMs = 1000;

void TellSent(const QString& queue, int job) {
  QueueState state = CurrentPrintQueues().State(queue);
  QElapsedTimer waited;
  waited.start();
  std::optional<WaitCursor> espera(std::in_place);
  while (!(state.known && state.stopped) && waited.elapsed() < kSettleMs && JobActive(queue, job)) {
    QEventLoop pause;
    QTimer::singleShot(25, &pause, &QEventLoop::quit);
    pause.exec(QEventLoop::ExcludeUserInputEvents);
    state = CurrentPrintQueues().State(queue);
  }
  espera.reset();
  const QString sent = QStringLiteral("El informe fue enviado a la impresora ") + queue;
  if (state.known && state.stopped) {
    MSGALERT(sent + QStringLiteral(", que está detenida") +
                 (state.reason.isEmpty() ? QString() : QStringLiteral(": ") + state.reason) +
                 QStringLiteral(".\r\nSe imprimirá cuando la impresora vuelva a funcionar."),
             ui::kAtencion);
  } else {
    MSGINFO(sent + QLatin1Char('.'), QStringLiteral("Impresión"));
  }
}

}  // namespace

QString PendingPdfName(const QString& file) { return file + QStringLiteral(".tmp"); }

void PrintRange(QWidget* parent, TPrinter* device, const PageRange& range) {
  QPrinter* printer = device->printer();
  if (!range.printer.isEmpty()) UsePrinter(printer, range.printer);
  if (range.paper && *range.paper != printer->pageLayout().pageSize().id()) {
    printer->setPageSize(QPageSize(*range.paper));
  }
  QString file;
  if (printer->outputFormat() == QPrinter::PdfFormat && printer->outputFileName().isEmpty()) {
    std::optional<QString> chosen = AskPdfFile(parent, device->cFile());
    if (!chosen) return;
    file = *chosen;
    // Written under a pending name and renamed once complete, so that a
    // cancelled or failed save leaves no partial file under the name chosen.
    SetPdfFile(printer, PendingPdfName(file));
  }
  const bool on_queue = printer->outputFormat() == QPrinter::NativeFormat;
  const QString queue = printer->printerName();
  if (on_queue) {
    const QueueState state = CurrentPrintQueues().State(queue);
    const QString still = QStringLiteral(
        "\r\nEl informe sigue en la vista previa: puede imprimirlo en otra impresora o "
        "guardarlo como Archivo PDF.");
    if (!state.known) {
      MSGSTOP(QStringLiteral("No se puede llegar a la impresora ") + queue +
                  QStringLiteral(": el sistema de impresión no responde.") + still,
              ui::kAtencion);
      return;
    }
    if (!state.accepting) {
      MSGSTOP(QStringLiteral("La impresora ") + queue + QStringLiteral(" no acepta trabajos") +
                  (state.reason.isEmpty() ? QString() : QStringLiteral(": ") + state.reason) +
                  QLatin1Char('.') + still,
              ui::kAtencion);
      return;
    }
  }
  // A queue gets the job only once its pages are all made: they are written
  // to a file of their own first, so a stopped job leaves nothing queued.
  QTemporaryFile spool(TPrinter::PageFolder() + QStringLiteral("/job-XXXXXX.pdf"));
  std::unique_ptr<QPrinter> spooler;
  if (on_queue) {
    if (!spool.open()) {
      MSGSTOP(QStringLiteral("No Se Pudo Imprimir en ") + PrinterNameOf(printer), ui::kAtencion);
      return;
    }
    spool.close();
    spooler = PdfLike(printer, spool.fileName());
  }
  const int count = range.to - range.from + 1;
  const QString doing = file.isEmpty() ? QStringLiteral("Imprimiendo página %1 de %2")
                                       : QStringLiteral("Guardando la Página %1 de %2");
  auto said = [&](int page) { return doing.arg(page - range.from + 1).arg(count); };
  bool printed = false;
  // A single page goes at once; more go under the progress dialog.
  const bool cancelled =
      count > 1 && MSGMETER(
                       [&](Meter* meter, QLabel* text, QDialog*, bool* cancel, QPushButton*) {
                         meter->nTotal = count;
                         printed = PrintPages(
                             device, range.from, range.to,
                             [&](int page) {
                               SYSREFRESH();
                               if (*cancel) return false;
                               meter->Set(page - range.from);
                               text->setText(said(page));
                               return true;
                             },
                             spooler.get());
                       },
                       said(range.from), QStringLiteral("Favor de Esperar"));
  if (count == 1) printed = PrintPages(device, range.from, range.to, {}, spooler.get());
  int job = 0;
  if (on_queue && printed && !cancelled) {
    const QPageSize paper = printer->pageLayout().pageSize();
    job = SubmitPdfJob({.queue = queue,
                        .file = spool.fileName(),
                        .title = device->cDocument(),
                        .copies = range.copies,
                        .two_sided = range.two_sided,
                        .media = paper.id() == QPageSize::Custom ? QString() : paper.key()});
    printed = job > 0;
  }
  if (!file.isEmpty()) {
    // The next print asks again rather than overwrite this file unasked.
    SetPdfFile(printer, QString());
    const QString pending = PendingPdfName(file);
    // The rename replaces an earlier file of the name in one step.
    if (cancelled || !printed ||
        std::rename(QFile::encodeName(pending).constData(), QFile::encodeName(file).constData()) !=
            0) {
      printed = false;
      QFile::remove(pending);
    }
    if (cancelled) return;
    if (printed) {
      MSGINFO(QStringLiteral("El Informe Fue Guardado en el Archivo:\r\n") +
                  QDir::toNativeSeparators(file),
              QStringLiteral("Archivo PDF"));
    } else {
      MSGSTOP(
          QStringLiteral("No Se Pudo Escribir el Archivo:\r\n") + QDir::toNativeSeparators(file),
          ui::kAtencion);
    }
  } else if (!printed && !cancelled) {
    MSGSTOP(QStringLiteral("No Se Pudo Imprimir en ") + PrinterNameOf(printer), ui::kAtencion);
  } else if (printed && on_queue) {
    TellSent(queue, job);
  }
}

}  // namespace ui
