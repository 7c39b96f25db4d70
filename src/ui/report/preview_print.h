// Printing from the print preview: the page choice and the replay of the
// recorded pages onto the printer.
#ifndef PRESTADORES_UI_REPORT_PREVIEW_PRINT_H_
#define PRESTADORES_UI_REPORT_PREVIEW_PRINT_H_

#include <QPageSize>
#include <QString>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

namespace ui {

class TPrinter;

struct PageRange {
  int from;  // 1-based, inclusive
  int to;
  QString printer;  // as PrinterNames() offers it; empty: the device's own
  int copies = 1;
  bool two_sided = false;                        // long-edge binding
  std::optional<QPageSize::PageSizeId> paper{};  // empty: the device's own
};

// The print dialog ("Imprimir"): the printer ("&Impresora:", the system's
// printers with their state and "Archivo PDF", starting on `printer`), the
// paper ("&Papel:", A4, "Carta" or "Oficio", starting on `paper` and
// switching to a printer's own paper whenever another printer is chosen),
// then all pages, the current page, or a range "Desde"/"Hasta" (1 <= from <= to
// <= count; enabled only for the range choice), the number of copies
// ("C&opias:", 1 to 99, a system printer only) and "Doble &faz" (only on a
// queue that prints both sides).  "&Aceptar" (101) gives the choice,
// "&Cancelar" (102) nothing.
std::optional<PageRange> AskPageRange(QWidget* parent, int current, int count,
                                      const QString& printer = {},
                                      QPageSize::PageSizeId paper = QPageSize::A4);

// Prints `range` on the printer and paper it names (the device's printer is
// switched to them), in its copies and sides.  On "Archivo PDF" without a file name of its own the
// user names the file first (AskPdfFile, offering the device's cFile(); cancelling prints nothing),
// and is told where the file went.  A printer that cannot be started is reported.
//
// On a system printer a queue that refuses jobs, or a print server that
// cannot be reached, is said in a stop box and nothing is sent: the report
// stays in the preview.  After sending, a box names the queue and, when the
// queue is stopped, its state and the print server's reason.
//
// More than one page goes out under the progress dialog (MSGMETER, "Favor de
// Esperar"), whose line tells "Guardando la Página n de m" ("Imprimiendo
// página n de m" on a printer) and whose "&Cancel" stops after the page
// being sent.  A queue is handed the job only once all its pages are made
// (SubmitPdfJob), so a stopped job leaves nothing in the queue.
// A PDF file is written under PendingPdfName and renamed onto the chosen
// name only when complete: a cancelled or failed save leaves neither file,
// and an earlier file of that name is replaced only by a complete one.
void PrintRange(QWidget* parent, TPrinter* device, const PageRange& range);

// The name a PDF file is written under until it is complete.
QString PendingPdfName(const QString& file);

// Replays pages `from` to `to` onto the device's printer as one job named
// with the document name, in the orientation they were recorded in.  Pages
// recorded on other paper are fitted onto the printer's: shrunk as much as
// the tighter side needs (never enlarged) and centred across it.
// `on_page`, when given, is called with each page's number before it is
// sent; false stops the job there (aborted on a printer).  `onto`, when
// given, takes the pages in place of the device's printer.  Returns false
// when the printer cannot be started or the job was stopped.
// On a printer set to a PDF file (the device's own, or `onto`: the spool
// file of a print job), pages whose lists say them all are written from the
// lists (PdfWriter), placed the same way; when a page cannot be said so,
// the whole range is played back instead.
bool PrintPages(TPrinter* device, int from, int to, const std::function<bool(int)>& on_page = {},
                QPrinter* onto = nullptr);

}  // namespace ui

#endif  // PRESTADORES_UI_REPORT_PREVIEW_PRINT_H_
