// Report engine throughput: a report of the given number of pages recorded
// to page files, then the preview's time to show its first page and the
// process's peak resident memory.  See README.md.
//
//   report_bench [pages] [--digest]     (default 2000)
//
// With --digest it also prints a SHA-256 of every page file's bytes in page
// order, to show that a change to the engine leaves the pages as they were.
#include <sys/resource.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/report/preview.h"
#include "ui/report/report.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  int pages = argc > 1 ? std::atoi(argv[1]) : 2000;

  QTemporaryDir temp;
  qputenv("TEMP", temp.path().toLocal8Bit());
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(temp.filePath(QStringLiteral("bench.pdf")));
  printer.setResolution(600);
  printer.setPageSize(QPageSize(QPageSize::A4));

  // Rows like the billing detail: a number, a text, a date-like text and a
  // summed amount.
  int row = 0, rows = 0;
  ui::RPTBEGIN({ui::Text(QStringLiteral("Listado de prueba de rendimiento"))},
               {ui::Text(QStringLiteral("Prestador :   12 -  12.345 - Prueba"))},
               {ui::Text(QStringLiteral("- Confeccionado el 01/01/2026 Hora :12:00:00"))}, {}, {},
               false, {}, {}, false, true, {}, &printer, QStringLiteral("Bench"));
  ui::RPTADDCOLUMN({"Loc"}, 0, {[&] { return ui::RValue(row % 500); }});
  ui::RPTADDCOLUMN({"Bono"}, 0, {[&] { return ui::RValue(100000 + row); }}, 8);
  ui::RPTADDCOLUMN({"Descripcion"}, 0,
                   {[&] { return ui::RValue(QStringLiteral("Practica numero %1").arg(row)); }}, 30);
  ui::RPTADDCOLUMN({"Importe"}, 0, {[&] { return ui::RValue(row * 1.25, 2); }}, 0,
                   {QStringLiteral("@E 9,999,999.99")}, {}, true);
  auto report = ui::RPTEND();
  report->cPageTotal = QStringLiteral("Total Parcial Pagina: ");
  report->cGrandTotal = QStringLiteral("Total General  ");
  report->bSkip = [&](int n) { row += n; };
  report->Layout();
  int per_page = (report->nBottomRow - report->nFirstRow) / report->nDataHeight;
  rows = per_page * pages;

  QElapsedTimer clock;
  clock.start();
  qint64 made = 0;
  ui::TPreview* preview = report->Activate(
      {}, [&] { return row < rows; }, {}, [&](ui::TReport*) { made = clock.nsecsElapsed(); });
  qint64 opened = clock.nsecsElapsed();
  preview->canvas()->grab();  // the first page drawn
  qint64 shown = clock.nsecsElapsed();

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("pages %d (rows %d, %d per page)\n", preview->PageCount(), rows, per_page);
  std::printf("make pages      %8.3f s  %8.0f pages/s\n", made / 1e9,
              preview->PageCount() / (made / 1e9));
  std::printf("preview shown   %8.1f ms after the last page\n", (shown - made) / 1e6);
  std::printf("peak RSS        %8.1f MiB\n", usage.ru_maxrss / 1024.0);
  (void)opened;
  if (argc > 2 && std::strcmp(argv[2], "--digest") == 0) {
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const QString& name : preview->device()->aMeta()) {
      QFile page(name);
      if (page.open(QIODevice::ReadOnly)) digest.addData(page.readAll());
    }
    std::printf("pages digest    %s\n", digest.result().toHex().constData());
  }
  delete preview;
  return 0;
}
