// Printing from the print preview: the page choice and the replay of the
// recorded pages onto the printer.
#ifndef PRESTADORES_UI_PREVIEW_PRINT_H_
#define PRESTADORES_UI_PREVIEW_PRINT_H_

#include <optional>

class QWidget;

namespace ui {

class TPrinter;

struct PageRange {
  int from;  // 1-based, inclusive
  int to;
};

// The print dialog ("Imprimir"): all pages, the current page, or a range
// "Desde"/"Hasta" (1 <= from <= to <= count; enabled only for the range
// choice).  "&Aceptar" (101) gives the choice, "&Cancelar" (102) nothing.
std::optional<PageRange> AskPageRange(QWidget* parent, int current, int count);

// Replays pages `from` to `to` onto the device's printer as one job named
// with the document name, in the orientation they were recorded in.
// Returns false when the printer cannot be started.
bool PrintPages(TPrinter* device, int from, int to);

}  // namespace ui

#endif  // PRESTADORES_UI_PREVIEW_PRINT_H_
