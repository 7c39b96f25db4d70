// What a report page holds, said plainly (PageList): the texts and lines
// drawn on it, beside the picture the page is recorded into, so that the
// page can be written as PDF without playing the picture back.
//
// Positions are in the page's own units (printer pixels before `scale`);
// a text is placed by the left end of its baseline and names its font by an
// index into the device's table of fonts (TPrinter::FontIndex).  Lines are
// solid with flat ends; fills are solid rectangles.  A page whose drawing
// went past what the list can say is marked so (SetUnsayable) and is then
// written only by playing its picture back.
//
// The list packs itself into bytes (Pack) for keeping out of memory, and a
// packed list reads back into the items it was made of (Unpack).
#ifndef PRESTADORES_UI_REPORT_PAGE_LIST_H_
#define PRESTADORES_UI_REPORT_PAGE_LIST_H_

#include <QByteArray>
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

namespace ui {

class PageList {
 public:
  struct Text {
    int font;
    QPoint at;  // left end of the baseline
    QString text;
  };
  struct Line {
    QPoint from, to;
    int width;
    QRgb color;
  };
  struct Fill {
    QRect rect;
    QRgb color;
  };
  struct Item {
    enum Kind : unsigned char { kText, kLine, kFill } kind;
    int index;  // into the kind's own vector
  };

  void SetScale(double scale) { scale_ = scale; }
  double scale() const { return scale_; }
  void SetUnsayable() { unsayable_ = true; }
  bool unsayable() const { return unsayable_; }

  void AddText(int font, QPoint at, const QString& text);
  void AddLine(QPoint from, QPoint to, int width, QColor color);
  void AddFill(const QRect& rect, QColor color);

  // Items in drawing order.
  const std::vector<Item>& items() const { return items_; }
  const Text& text(const Item& i) const { return texts_[i.index]; }
  const Line& line(const Item& i) const { return lines_[i.index]; }
  const Fill& fill(const Item& i) const { return fills_[i.index]; }
  bool empty() const { return items_.empty(); }
  void Clear();

  QByteArray Pack() const;
  // Nothing when `bytes` is not a packed list.
  static std::optional<PageList> Unpack(const QByteArray& bytes);

 private:
  double scale_ = 1.0;
  bool unsayable_ = false;
  std::vector<Item> items_;
  std::vector<Text> texts_;
  std::vector<Line> lines_;
  std::vector<Fill> fills_;
};

}  // namespace ui

#endif  // PRESTADORES_UI_REPORT_PAGE_LIST_H_
