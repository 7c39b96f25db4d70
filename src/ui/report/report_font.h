// Fonts and pens a report is given, and their re-creation for the printer.
//
// A font is defined as the screens define them: a face, a height (negative
// for a height in points, so -11 prints 11 points high), an average character
// width (0: 0.44 times the height) and the bold and italic flags.  A pen has
// a width in points.
#ifndef PRESTADORES_UI_REPORT_REPORT_FONT_H_
#define PRESTADORES_UI_REPORT_REPORT_FONT_H_

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QString>

class QPaintDevice;

namespace ui {

struct RptFont {
  QString face = QStringLiteral("ARIAL");
  int height = -10;
  int width = 0;
  bool bold = false;
  bool italic = false;
  // A font `points` points high.
  static RptFont Points(const QString& face, int points, bool bold = false) {
    return RptFont{face, -points, 0, bold, false};
  }
};

struct RptPen {
  int width = 1;  // points
  QColor color = Qt::black;
};

// A font re-created for a printer: its character cell is
// int(|height| * vertical dpi / 72) pixels high and its average character
// width int((width or 0.44 * |height|) * horizontal dpi / 72) pixels.
struct PrinterFont {
  PrinterFont(const RptFont& def, const QPaintDevice* device);
  QFont font;
  QFontMetrics metrics;
  int cell_height;  // the height asked for
  int avg_width;    // the average character width asked for
};

// The pen width on the printer: int(points * horizontal dpi / 72).
int PrinterPenWidth(const RptPen& pen, const QPaintDevice* device);

// Average character width of `font` on `device`: the advances of the small
// letters and the blank weighted by their frequency in running text.
double AverageCharWidth(const QFont& font, const QPaintDevice* device);

}  // namespace ui

#endif  // PRESTADORES_UI_REPORT_REPORT_FONT_H_
