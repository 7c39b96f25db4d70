// Whether the user can read every column of a browse list: its header text
// fits the column, and the column lies within the window or the horizontal
// scroll bar brings it there.
#ifndef PRESTADORES_TESTS_BROWSE_COLUMNS_H_
#define PRESTADORES_TESTS_BROWSE_COLUMNS_H_

#include <QCoreApplication>
#include <QFontMetrics>
#include <QScrollBar>
#include <QStringList>

#include "ui/browse/wbrowse.h"

namespace ui {

// The headers of the columns that cannot be read whole, each followed by
// why; empty when all can.  The browse must be shown; the scroll bar is put
// back where it was.
inline QStringList UnreadableColumns(TWBrowse& b) {
  b.viewport()->repaint();
  QCoreApplication::processEvents();  // the scroll area shows its bars late
  QScrollBar* bar = b.horizontalScrollBar();
  const int was = bar->value();
  const QFontMetrics fm(b.font());
  QStringList bad;
  for (int c = 0; c < b.ColumnCount(); ++c) {
    const QString header = c < b.aHeaders.size() ? b.aHeaders[c] : QString();
    // The header text is drawn 3 pixels in from each side of its cell.
    if (fm.horizontalAdvance(header) + 6 > b.ColumnWidth(c)) bad << header + " (cut)";
    bool reached = false;
    const int last = bar->isVisible() ? bar->maximum() : bar->value();
    for (int v = bar->isVisible() ? bar->minimum() : bar->value(); v <= last && !reached; ++v) {
      bar->setValue(v);
      reached = b.ColumnLeft(c) >= 0 && b.ColumnLeft(c) + b.ColumnWidth(c) <= b.viewport()->width();
    }
    if (!reached) bad << header + " (out of reach)";
  }
  bar->setValue(was);
  return bad;
}

}  // namespace ui

#endif  // PRESTADORES_TESTS_BROWSE_COLUMNS_H_
