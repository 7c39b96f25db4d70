// Printing from the print preview: the page choice and the replay of the
// recorded pages onto the printer.
#ifndef PRESTADORES_UI_REPORT_PREVIEW_PRINT_H_
#define PRESTADORES_UI_REPORT_PREVIEW_PRINT_H_

#include <QString>
#include <optional>

class QWidget;

namespace ui {

class TPrinter;

struct PageRange {
  int from;  // 1-based, inclusive
  int to;
  QString printer;  // as PrinterNames() offers it; empty: the device's own
};

// The print dialog ("Imprimir"): the printer ("&Impresora:", the system's
// printers and "Archivo PDF", starting on `printer`), then all pages, the
// current page, or a range "Desde"/"Hasta" (1 <= from <= to <= count;
// enabled only for the range choice).  "&Aceptar" (101) gives the choice,
// "&Cancelar" (102) nothing.
std::optional<PageRange> AskPageRange(QWidget* parent, int current, int count,
                                      const QString& printer = {});

// Prints `range` on the printer it names (the device's printer is switched
// to it).  On "Archivo PDF" without a file name of its own the user names
// the file first (AskPdfFile, offering the device's cFile(); cancelling
// prints nothing), and is told where the file went.  A printer that cannot
// be started is reported.
void PrintRange(QWidget* parent, TPrinter* device, const PageRange& range);

// Replays pages `from` to `to` onto the device's printer as one job named
// with the document name, in the orientation they were recorded in.
// Returns false when the printer cannot be started.
bool PrintPages(TPrinter* device, int from, int to);

}  // namespace ui

#endif  // PRESTADORES_UI_REPORT_PREVIEW_PRINT_H_
