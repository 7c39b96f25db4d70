/*
 * Provides fixed texts, reads alignment words, and measures and prints a TRLine's stack of texts,
 * one font-height row per text. Height and Width size the block a caller lays out; Say then draws
 * into that block and, when given a list, records each text there at the same point.
 */
#include "ui/report/report_line.h"

#include <QFontMetrics>
#include <QPainter>

#include "ui/report/page_list.h"

namespace ui {

RptText Text(const QString& text) {
  return [text] { return text; };
}

RptAlign AlignFromWord(const QString& word, RptAlign fallback) {
  QString w = word.trimmed().toUpper();
  if (w == QLatin1String("LEFT")) return RptAlign::kLeft;
  if (w == QLatin1String("RIGHT")) return RptAlign::kRight;
  if (w == QLatin1String("CENTER") || w == QLatin1String("CENTERED")) return RptAlign::kCenter;
  return fallback;
}

// An empty set is not printed. A null first text does not suppress the set: only a first text that
// evaluates to an empty string does.
bool TRLine::Printed() const { return !aLine.empty() && !(aLine[0] && aLine[0]().isEmpty()); }

int TRLine::Height(const QFontMetrics& fm) const {
  return Printed() ? static_cast<int>(aLine.size()) * fm.height() : 0;
}

int TRLine::Width(const QFontMetrics& fm) const {
  if (!Printed()) return 0;
  int w = 0;
  for (const RptText& t : aLine) w = std::max(w, fm.horizontalAdvance(t ? t() : QString()));
  return w;
}

void TRLine::Say(QPainter* p, const QFontMetrics& fm, int top, int left, int width, PageList* list,
                 int font) const {
  if (!Printed()) return;
  int y = top;
  for (const RptText& t : aLine) {
    QString text = t ? t() : QString();
    int x = left;  // a left-aligned line is not measured
    if (nAlign != RptAlign::kLeft) {
      const int w = fm.horizontalAdvance(text);
      // With a block 200 wide and a text 50 wide, right alignment starts at left + 150 and
      // centring starts at left + 75.
      x = nAlign == RptAlign::kRight ? left + width - w : left + (width - w) / 2;
    }
    // drawText takes a baseline, so adding the ascent puts the row's top at y.
    p->drawText(QPoint(x, y + fm.ascent()), text);
    if (list) list->AddText(font, QPoint(x, y + fm.ascent()), text);
    y += fm.height();
  }
}

}  // namespace ui
