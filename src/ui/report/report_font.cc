/*
 * Turns point-sized font and pen definitions into device pixels. A font takes the largest pixel
 * size whose line height fits the requested height. It is then stretched so its frequency-weighted
 * average character width matches the requested width, or 0.44 of the height when no width is
 * given.
 */
#include "ui/report/report_font.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <cmath>
#include <cstdlib>

namespace ui {

namespace {

// Frequencies per thousand characters of running text: 'a' to 'z', then the
// blank.
constexpr int kWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20, 56,
                              56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2,  166};

QFont Sized(const RptFont& def, int cell, const QPaintDevice* device) {
  QFont f(def.face);
  f.setBold(def.bold);
  f.setItalic(def.italic);
  f.setStyleStrategy(QFont::PreferOutline);
  f.setHintingPreference(QFont::PreferNoHinting);
  // The largest pixel size whose cell (ascent + descent) fits `cell`.
  int px = std::max(1, cell);
  f.setPixelSize(px);
  // Steps down one pixel at a time; a 10-point font at 600 dpi starts from a cell of 83 pixels.
  while (px > 1 && QFontMetrics(f, device).height() > cell) {
    f.setPixelSize(--px);
  }
  return f;
}

}  // namespace

double AverageCharWidth(const QFont& font, const QPaintDevice* device) {
  QFontMetricsF fm(font, device);
  double sum = 0;
  // The weights add up to 1000, so dividing by it gives a weighted mean advance.
  for (int i = 0; i < 26; ++i) sum += kWeights[i] * fm.horizontalAdvance(QChar('a' + i));
  sum += kWeights[26] * fm.horizontalAdvance(QChar(' '));
  return sum / 1000.0;
}

PrinterFont::PrinterFont(const RptFont& def, const QPaintDevice* device)
    : font(Sized(def, static_cast<int>(std::abs(def.height) * device->logicalDpiY() / 72.0),
                 device)),
      metrics(font, device),
      cell_height(static_cast<int>(std::abs(def.height) * device->logicalDpiY() / 72.0)),
      avg_width(
          static_cast<int>((def.width != 0 ? std::abs(def.width) : 0.44 * std::abs(def.height)) *
                           device->logicalDpiX() / 72.0)) {
  double natural = AverageCharWidth(font, device);
  if (natural > 0 && avg_width > 0) {
    // Stretch is the percentage of the natural width wanted: wanting 36 pixels where the font
    // averages 40 gives 90.
    int stretch = static_cast<int>(std::lround(100.0 * avg_width / natural));
    if (stretch != 100) {
      font.setStretch(std::clamp(stretch, 1, 4000));
      metrics = QFontMetrics(font, device);
    }
  }
}

int PrinterPenWidth(const RptPen& pen, const QPaintDevice* device) {
  // Truncates: a 1-point pen at 600 dpi is 8 pixels wide.
  return static_cast<int>(pen.width * device->logicalDpiX() / 72.0);
}

}  // namespace ui
