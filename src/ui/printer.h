// The printer chosen for every print and preview of the run (PRINTERSETUP).
#ifndef PRESTADORES_UI_PRINTER_H_
#define PRESTADORES_UI_PRINTER_H_

class QPrinter;

namespace ui {

// Shows the print set-up (the system's printers, and always printing to a
// PDF file), starting from the printer chosen last.  OK keeps the choice for
// the rest of the run and returns non-zero; Cancel returns 0 and keeps the
// previous choice.
int PRINTERSETUP();

// The printer chosen for the run (the system's default until PRINTERSETUP,
// or a PDF file when the system has no printer).
QPrinter* CurrentPrinter();

}  // namespace ui

#endif  // PRESTADORES_UI_PRINTER_H_
