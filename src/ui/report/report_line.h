// A set of header, title or footer lines of a report (TRLine).
#ifndef PRESTADORES_UI_REPORT_REPORT_LINE_H_
#define PRESTADORES_UI_REPORT_REPORT_LINE_H_

#include <QString>
#include <functional>
#include <vector>

class QFontMetrics;
class QPainter;

namespace ui {
class PageList;
}

namespace ui {

// A text computed afresh each time it is printed.
using RptText = std::function<QString()>;
using RptTexts = std::vector<RptText>;

// A fixed text.
RptText Text(const QString& text);

enum class RptAlign { kLeft, kRight, kCenter };

// "LEFT", "RIGHT", "CENTER"/"CENTERED" (any case); any other word gives
// `fallback`.
RptAlign AlignFromWord(const QString& word, RptAlign fallback);

class TRLine {
 public:
  TRLine() = default;
  TRLine(RptTexts texts, RptAlign align) : aLine(std::move(texts)), nAlign(align) {}

  RptTexts aLine;
  RptAlign nAlign = RptAlign::kLeft;

  // A set whose first text is exactly "" is not printed and takes no room.
  bool Printed() const;
  // Each line is as high as font 1; the set's width is its widest line's.
  int Height(const QFontMetrics& fm) const;
  int Width(const QFontMetrics& fm) const;
  // Prints the lines from `top` down, aligned on the block from `left`
  // that is `width` wide; each text is also said in `list`, when given, in
  // the device's font `font`.
  void Say(QPainter* p, const QFontMetrics& fm, int top, int left, int width,
           PageList* list = nullptr, int font = 0) const;
};

}  // namespace ui

#endif  // PRESTADORES_UI_REPORT_REPORT_LINE_H_
