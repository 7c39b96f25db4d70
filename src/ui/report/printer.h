// The printer chosen for every print and preview of the run (PRINTERSETUP).
//
// Besides the system's printers, "Archivo PDF" is always offered as a
// printer: a report printed on it is written into a PDF file whose name the
// user gives when printing (see pdf_file.h).  With no printer installed it
// is the one chosen from the start.
#ifndef PRESTADORES_UI_REPORT_PRINTER_H_
#define PRESTADORES_UI_REPORT_PRINTER_H_

#include <QPageSize>
#include <QString>
#include <QStringList>
#include <optional>

class QComboBox;
class QPrinter;

namespace ui {

// The name under which a PDF file is offered as a printer.
QString PdfPrinterName();

// The system's printers, the default one first, then PdfPrinterName().
QStringList PrinterNames();

// Fills `list` with PrinterNames(), each shown with its queue's state,
// description and location (see QueueLabel) and holding its name as the
// item's data, and selects `current` (the first when it is not there).
void FillPrinterList(QComboBox* list, const QString& current);

// The name a list filled by FillPrinterList has selected.
QString SelectedPrinter(const QComboBox* list);

// Fills `list` with the papers offered, "A4", "Carta" and "Oficio", each
// holding its QPageSize id as the item's data, and selects `current` (the
// first when it is none of them).
void FillPaperList(QComboBox* list, QPageSize::PageSizeId current);

// The paper a list filled by FillPaperList has selected.
QPageSize::PageSizeId SelectedPaper(const QComboBox* list);

// Whenever `printers` (filled by FillPrinterList) chooses another printer,
// `papers` (filled by FillPaperList) switches to that printer's own paper
// when it has one (PrinterPaper); the user may still change it after.
void FollowPrinterPaper(QComboBox* printers, QComboBox* papers);

// The paper a system printer starts on: its queue's default paper, as the
// print system gives it.  Nothing for "Archivo PDF" or when unknown.
std::optional<QPageSize> PrinterPaper(const QString& name);

// The name `printer` is offered under: its system name, or PdfPrinterName()
// for PDF output.
QString PrinterNameOf(const QPrinter* printer);

// Sets `printer` up for the printer offered as `name`, keeping its
// resolution, page layout and copies.  A PDF file starts without a file
// name.
void UsePrinter(QPrinter* printer, const QString& name);

// Puts `printer` on "Archivo PDF" writing into `file`; an empty `file` leaves
// it on "Archivo PDF" without a file name (the user names one when
// printing), never on a system printer.  Keeps resolution, layout and copies.
void SetPdfFile(QPrinter* printer, const QString& file);

// Shows the printer set-up "Configurar Impresora" (printer, paper and
// orientation), starting from the printer chosen last.  "&Aceptar" keeps
// the choice for the rest of the run and returns non-zero; "&Cancelar"
// returns 0 and keeps the previous choice.
int PRINTERSETUP();

// The printer chosen for the run (the system's default until PRINTERSETUP,
// or a PDF file when the system has no printer).
QPrinter* CurrentPrinter();

}  // namespace ui

#endif  // PRESTADORES_UI_REPORT_PRINTER_H_
