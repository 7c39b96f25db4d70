#include "ui/browse/wbrowse.h"

#include <qdrawutil.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>

#include "storage/engine.h"
#include "ui/browse/key_scale.h"
#include "ui/platform/beep.h"
#include "ui/report/report_list.h"

namespace ui {
namespace {

constexpr int kDefaultWidth = 80;
constexpr int kMinWidth = 4;
constexpr int kPad = 2;  // text margin inside a cell

QColor Colour(uint32_t n) { return QColor(n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF); }

}  // namespace

// The default bSkip of a table; a named type so that the browse can tell
// whether a screen replaced it.
struct TWBrowse::TableSkipper {
  TWBrowse* browse;
  int64_t operator()(int64_t n) const { return browse->TableSkip(n); }
};

TWBrowse::~TWBrowse() = default;

TWBrowse::TWBrowse(QWidget* parent)
    : QAbstractScrollArea(parent), scale_(std::make_unique<KeyScale>()) {
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  horizontalScrollBar()->setSingleStep(1);
  horizontalScrollBar()->setPageStep(1);
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &TWBrowse::OnScrollAction);
  connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, this, &TWBrowse::OnColumnBar);
}

TWBrowse::TWBrowse(QWidget* parent, storage::Engine* engine, RowGetter line, QStringList headers,
                   std::vector<int> widths, ClickAction dbl_click, const QFont* font,
                   uint32_t clr_fore, uint32_t clr_back, std::function<bool()> when)
    : TWBrowse(parent) {
  if (engine != nullptr) UseTable(*engine);
  bLine = std::move(line);
  aHeaders = std::move(headers);
  aWidths = std::move(widths);
  bLDblClick = std::move(dbl_click);
  if (font != nullptr) setFont(*font);
  nClrFore = clr_fore;
  nClrBack = clr_back;
  bWhen = std::move(when);
}

void TWBrowse::UseTable(storage::Engine& engine) {
  engine_ = &engine;
  cAlias = engine.SELECT() != 0 ? QString::fromStdString(engine.Current().alias()) : QString();
  bGoTop = [this] {
    if (storage::WorkArea* a = Area()) a->DBGOTOP();
  };
  bGoBottom = [this] {
    if (storage::WorkArea* a = Area()) a->DBGOBOTTOM();
  };
  bSkip = TableSkipper{this};
  bLogicLen = [this]() -> int64_t {
    storage::WorkArea* a = Area();
    return a != nullptr ? a->RECCOUNT() : 0;
  };
}

void TWBrowse::UseArray(int* index, std::function<int64_t()> count) {
  cAlias = QStringLiteral("Array");
  bGoTop = [index] { *index = 1; };
  bGoBottom = [index, count] { *index = static_cast<int>(count()); };
  bSkip = [index, count](int64_t n) -> int64_t {
    const int64_t target = std::clamp<int64_t>(*index + n, 1, std::max<int64_t>(count(), 1));
    const int64_t moved = target - *index;
    *index = static_cast<int>(target);
    return moved;
  };
  bLogicLen = std::move(count);
}

bool TWBrowse::IsArray() const {
  return cAlias.compare(QLatin1String("Array"), Qt::CaseInsensitive) == 0;
}

storage::WorkArea* TWBrowse::Area() const {
  if (engine_ == nullptr || cAlias.isEmpty() || IsArray()) return nullptr;
  return engine_->Find(cAlias.toStdString());
}

int64_t TWBrowse::TableSkip(int64_t n) {
  storage::WorkArea* a = Area();
  if (a == nullptr) return 0;
  int64_t moved = 0;
  if (n > 0) {
    while (moved < n) {
      a->DBSKIP(1);
      if (a->DBEOF()) {
        a->DBSKIP(-1);
        break;
      }
      ++moved;
    }
  } else {
    while (moved > n) {
      a->DBSKIP(-1);
      if (a->BOF()) break;
      --moved;
    }
  }
  return moved;
}

int64_t TWBrowse::Skip(int64_t n) {
  if (!bSkip || n == 0) return 0;
  int64_t moved = bSkip(n);
  position_ += moved;
  Track();
  return moved;
}

int64_t TWBrowse::LogicLen() const { return bLogicLen ? std::max<int64_t>(bLogicLen(), 0) : 0; }

bool TWBrowse::Normalise() {
  if (!bSkip) return false;
  if (IsArray() || engine_ == nullptr) return LogicLen() > 0;
  storage::WorkArea* a = Area();
  if (a == nullptr) return false;
  if (!a->DBEOF() && a->DELETED() && engine_->settings().deleted_hidden) a->DBSKIP(1);
  if (a->DBEOF() && bGoBottom) bGoBottom();
  return !a->DBEOF();
}

void TWBrowse::Track() {
  if (storage::WorkArea* a = Area()) tracked_recno_ = a->RECNO();
}

bool TWBrowse::DefaultTable() const {
  return Area() != nullptr && bSkip.target<TableSkipper>() != nullptr;
}

int64_t TWBrowse::Estimate(storage::WorkArea* a, int64_t len) {
  if (a->ORDNAME().empty()) return a->RECNO();
  const double place = scale_->PlaceOf(a);
  if (place < 0) return position_;
  return 1 + std::llround(place * static_cast<double>(std::max<int64_t>(len - 1, 0)));
}

void TWBrowse::Walk(bool fetch) {
  if (fetch) {
    painted_.clear();
    painted_colors_.clear();
  }
  const int64_t len = LogicLen();
  if (!Normalise()) {
    row_pos_ = 1;
    rows_shown_ = 0;
    position_ = 0;
    return;
  }
  // Moved by someone else (a seek): the position is estimated again.
  storage::WorkArea* area = Area();
  if (area != nullptr && area->RECNO() != tracked_recno_) position_ = Estimate(area, len);
  const int visible = VisibleRows();
  row_pos_ = std::clamp(row_pos_, 1, visible);
  // Too few rows below the current one to reach the window's bottom (a row
  // appended, or found, near the end): the rows above fill the window and
  // the current row moves down, instead of standing alone at the top.
  if (row_pos_ < visible) {
    const int64_t below = bSkip(visible - row_pos_);
    if (below != 0) bSkip(-below);
    row_pos_ = std::max<int>(row_pos_, visible - static_cast<int>(below));
  }
  const int64_t wanted_up = row_pos_ - 1;
  const int64_t up = wanted_up > 0 ? -bSkip(-wanted_up) : 0;
  int count = 0;
  for (int i = 0; i < visible; ++i) {
    if (i > 0 && bSkip(1) != 1) break;
    ++count;
    if (fetch) {
      painted_.push_back(bLine ? bLine() : QStringList());
      painted_colors_.push_back(nClrText ? nClrText() : nClrFore);
    }
  }
  if (up - (count - 1) != 0) bSkip(up - (count - 1));
  row_pos_ = static_cast<int>(up) + 1;
  rows_shown_ = count;

  // Where the current row stands among all rows.
  if (IsArray()) {
    const int64_t back = len > 1 ? -bSkip(-len) : 0;
    if (back != 0) bSkip(back);
    position_ = back + 1;
  } else if (up < wanted_up) {
    position_ = up + 1;  // the window reaches the first row
  } else if (area != nullptr && area->ORDNAME().empty()) {
    position_ = area->RECNO();  // in record order the record number is near enough
  }
  position_ = std::clamp<int64_t>(position_, 1, std::max<int64_t>(len, 1));
  Track();
}

void TWBrowse::Settle() {
  Walk(false);
  UpdateScrollBar();
}

void TWBrowse::UpdateScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  const int64_t len = LogicLen();
  const int max = static_cast<int>(std::min<int64_t>(len, INT32_MAX));
  const int min = max > 0 ? 1 : 0;
  if (bar->minimum() != min || bar->maximum() != max) bar->setRange(min, max);
  bar->setPageStep(VisibleRows());
  const int value = static_cast<int>(std::min<int64_t>(position_, max));
  if (bar->value() != value) bar->setValue(value);
  UpdateColumnBar();
}

int TWBrowse::LastColPos() const {
  const int vw = viewport()->width();
  int pos = ColumnCount() - 1;
  if (pos <= 0) return 0;
  int rest = ColumnWidth(pos);
  while (pos > 0 && rest + ColumnWidth(pos - 1) <= vw) rest += ColumnWidth(--pos);
  return pos;
}

void TWBrowse::UpdateColumnBar() {
  QScrollBar* bar = horizontalScrollBar();
  const int last = LastColPos();
  if (col_pos_ > last) {
    col_pos_ = last;
    viewport()->update();
  }
  // Not silenced: the scroll area shows or hides the bar on its range.
  if (bar->maximum() != last || bar->minimum() != 0) bar->setRange(0, last);
  if (bar->value() != col_pos_) bar->setValue(col_pos_);
}

void TWBrowse::OnColumnBar(int value) {
  if (value == col_pos_ || value < 0 || value > LastColPos()) return;
  col_pos_ = value;
  viewport()->update();
}

void TWBrowse::GoTop() {
  if (bGoTop) bGoTop();
  position_ = 1;
  Track();
  row_pos_ = 1;
  Refresh();
}

void TWBrowse::GoBottom() {
  if (bGoBottom) bGoBottom();
  position_ = LogicLen();
  Track();
  row_pos_ = VisibleRows();
  Refresh();
}

void TWBrowse::Refresh() {
  Settle();
  viewport()->update();
}

void TWBrowse::SetFocus() { setFocus(Qt::OtherFocusReason); }

bool TWBrowse::EvalWhen() {
  const bool on = !bWhen || bWhen();
  setEnabled(on);
  return on;
}

int TWBrowse::RowHeight() const { return QFontMetrics(font()).height() + 3; }
int TWBrowse::HeaderHeight() const { return RowHeight() + 3; }

int TWBrowse::VisibleRows() const {
  return std::max(1, (viewport()->height() - HeaderHeight()) / RowHeight());
}

int TWBrowse::ColumnCount() const {
  return static_cast<int>(std::max<size_t>(aHeaders.size(), aWidths.size()));
}

int TWBrowse::ColumnWidth(int col) const {
  const int given =
      col >= 0 && col < static_cast<int>(aWidths.size()) ? aWidths[col] : kDefaultWidth;
  // Never narrower than its header text, which would be cut.
  if (col < 0 || col >= aHeaders.size() || aHeaders[col].isEmpty()) return given;
  const int header = QFontMetrics(font()).horizontalAdvance(aHeaders[col]) + 2 * kPad + 3;
  return std::max(given, header);
}

int TWBrowse::ColumnLeft(int col) const {
  int x = 0;
  for (int c = col_pos_; c < col; ++c) x += ColumnWidth(c);
  for (int c = col; c < col_pos_; ++c) x -= ColumnWidth(c);
  return x;
}

int TWBrowse::RowAt(int y) const {
  if (y < HeaderHeight()) return -1;
  const int row = (y - HeaderHeight()) / RowHeight();
  return row < rows_shown_ ? row : -1;
}

int TWBrowse::ColumnAt(int x) const {
  int left = 0;
  for (int c = col_pos_; c < ColumnCount(); ++c) {
    const int w = ColumnWidth(c);
    if (x >= left && x < left + w) return c;
    left += w;
  }
  return -1;
}

int TWBrowse::BorderAt(int x) const {
  int right = 0;
  for (int c = col_pos_; c < ColumnCount() && right <= viewport()->width() + 1; ++c) {
    right += ColumnWidth(c);
    if (std::abs(x - right) <= 1) return c;
  }
  return -1;
}

void TWBrowse::paintEvent(QPaintEvent*) {
  Walk(true);
  UpdateScrollBar();

  QPainter p(viewport());
  const QPalette& pal = palette();
  const int vw = viewport()->width();
  const int hh = HeaderHeight();
  const int rh = RowHeight();
  const int cols = ColumnCount();
  p.fillRect(viewport()->rect(), Colour(nClrBack));
  p.setFont(font());

  // Header row.
  int x = 0;
  for (int c = col_pos_; c < cols && x < vw; ++c) {
    const int w = ColumnWidth(c);
    const QRect r(x, 0, w, hh);
    const bool pressed = c == pressed_header_;
    p.fillRect(r, pal.color(QPalette::Button));
    qDrawShadePanel(&p, r, pal, pressed, 1);
    const bool right = c < static_cast<int>(aJustify.size()) && aJustify[c];
    QRect text = r.adjusted(kPad + 1, 0, -kPad - 1, 0);
    if (pressed) text.translate(1, 1);
    p.setPen(Qt::black);
    p.drawText(text, Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft),
               c < aHeaders.size() ? aHeaders[c] : QString());
    x += w;
  }
  if (x < vw) p.fillRect(QRect(x, 0, vw - x, hh), pal.color(QPalette::Button));
  const int right_edge = std::min(x, vw);

  // Rows.
  const bool focus = hasFocus();
  for (int i = 0; i < rows_shown_; ++i) {
    const int y = hh + i * rh;
    const bool current = i == row_pos_ - 1;
    QColor fore = Colour(painted_colors_[i]);
    if (current) {
      p.fillRect(QRect(0, y, right_edge, rh),
                 focus ? pal.color(QPalette::Active, QPalette::Highlight) : QColor(128, 128, 128));
      if (focus) fore = pal.color(QPalette::Active, QPalette::HighlightedText);
    }
    p.setPen(fore);
    const QStringList& texts = painted_[i];
    int cx = 0;
    for (int c = col_pos_; c < cols && cx < vw; ++c) {
      const int w = ColumnWidth(c);
      const bool right = c < static_cast<int>(aJustify.size()) && aJustify[c];
      p.drawText(QRect(cx + kPad, y, std::max(0, w - 2 * kPad), rh - 1),
                 Qt::AlignVCenter | Qt::TextSingleLine | (right ? Qt::AlignRight : Qt::AlignLeft),
                 c < texts.size() ? texts[c] : QString());
      cx += w;
    }
  }

  // Grid lines between rows and columns.
  if (rows_shown_ > 0) {
    const int bottom = hh + rows_shown_ * rh;
    p.setPen(QColor(96, 96, 96));
    for (int i = 0; i < rows_shown_; ++i) {
      const int y = hh + (i + 1) * rh - 1;
      p.drawLine(0, y, right_edge - 1, y);
    }
    int gx = 0;
    for (int c = col_pos_; c < cols && gx < vw; ++c) {
      gx += ColumnWidth(c);
      p.drawLine(gx - 1, hh, gx - 1, bottom - 1);
    }
  }
}

void TWBrowse::MoveRows(int64_t n) {
  if (!Normalise()) return;
  const int64_t moved = Skip(n);
  row_pos_ = static_cast<int>(std::clamp<int64_t>(row_pos_ + moved, 1, VisibleRows()));
  Refresh();
}

void TWBrowse::PageDown() {
  if (!Normalise()) return;
  const int visible = VisibleRows();
  if (Skip(visible) < visible) {
    GoBottom();
  } else {
    Refresh();
  }
}

void TWBrowse::PageUp() {
  if (!Normalise()) return;
  const int visible = VisibleRows();
  if (-Skip(-visible) < visible) {
    GoTop();
  } else {
    Refresh();
  }
}

void TWBrowse::JumpTo(int64_t position) {
  const int64_t len = LogicLen();
  if (position <= 1) {
    GoTop();
  } else if (position >= len) {
    GoBottom();
  } else {
    if (!Normalise()) return;
    storage::WorkArea* a = DefaultTable() ? Area() : nullptr;
    if (a == nullptr) {
      Skip(position - position_);  // arrays, and tables behind a screen's own hooks
    } else {
      // Straight to the place instead of walking the rows: by record number
      // in record order, by the key at that place in a tag's order.
      if (a->ORDNAME().empty()) {
        a->DBGOTO(position);
      } else {
        const double place = static_cast<double>(position - 1) / static_cast<double>(len - 1);
        if (!scale_->Seek(a, place)) Skip(position - position_);
      }
      if (!Normalise()) return;
      position_ = position;
      Track();
    }
    Refresh();
  }
}

void TWBrowse::ScrollColumns(int n) {
  const int cols = ColumnCount();
  if (n > 0) {
    // Only while columns still lie beyond the right edge.
    if (col_pos_ < LastColPos() && col_pos_ < cols - 1) ++col_pos_;
  } else if (col_pos_ > 0) {
    --col_pos_;
  }
  UpdateColumnBar();
  viewport()->update();
}

void TWBrowse::OnScrollAction(int action) {
  QScrollBar* bar = verticalScrollBar();
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      MoveRows(1);
      break;
    case QAbstractSlider::SliderSingleStepSub:
      MoveRows(-1);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      PageDown();
      break;
    case QAbstractSlider::SliderPageStepSub:
      PageUp();
      break;
    case QAbstractSlider::SliderToMinimum:
      GoTop();
      break;
    case QAbstractSlider::SliderToMaximum:
      GoBottom();
      break;
    case QAbstractSlider::SliderMove:
      JumpTo(bar->sliderPosition());
      break;
    default:
      return;
  }
  // The slider shows where the rows went, not where the action aimed.
  bar->setSliderPosition(bar->value());
}

void TWBrowse::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_Up:
      MoveRows(-1);
      break;
    case Qt::Key_Down:
      MoveRows(1);
      break;
    case Qt::Key_PageUp:
      if (ctrl) {
        GoTop();
      } else {
        PageUp();
      }
      break;
    case Qt::Key_PageDown:
      if (ctrl) {
        GoBottom();
      } else {
        PageDown();
      }
      break;
    case Qt::Key_Home:
      GoTop();
      break;
    case Qt::Key_End:
      GoBottom();
      break;
    case Qt::Key_Left:
      ScrollColumns(-1);
      break;
    case Qt::Key_Right:
      ScrollColumns(1);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      break;  // nothing, and not the dialog's default button either
    default:
      event->ignore();
      return;
  }
  event->accept();
}

void TWBrowse::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() != Qt::LeftButton) {
    setFocus(Qt::MouseFocusReason);
    return;
  }
  if (lMChange) {
    const int border = BorderAt(pos.x());
    if (border >= 0) {
      drag_col_ = border;
      drag_start_x_ = pos.x();
      drag_start_width_ = ColumnWidth(border);
      return;
    }
  }
  if (pos.y() < HeaderHeight()) {
    const int col = ColumnAt(pos.x());
    if (col < 0 || col >= static_cast<int>(aActions.size()) || !aActions[col]) {
      Beep();
      return;
    }
    QPointer<TWBrowse> self(this);
    pressed_header_ = col;
    viewport()->repaint();
    aActions[col](this, pos.y(), pos.x());
    if (self.isNull()) return;
    pressed_header_ = -1;
    viewport()->update();
    return;
  }
  // The rows as the last paint showed them.
  const int row = RowAt(pos.y());
  if (row >= 0 && row != row_pos_ - 1 && Normalise()) {
    Skip(row - (row_pos_ - 1));
    row_pos_ = row + 1;
    Refresh();
  }
  setFocus(Qt::MouseFocusReason);
}

void TWBrowse::mouseMoveEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x();
  if (drag_col_ >= 0) {
    if (static_cast<int>(aWidths.size()) <= drag_col_) {
      aWidths.resize(drag_col_ + 1, kDefaultWidth);
    }
    aWidths[drag_col_] = std::max(kMinWidth, drag_start_width_ + x - drag_start_x_);
    viewport()->update();
    return;
  }
  if (lMChange && event->buttons() == Qt::NoButton && BorderAt(x) >= 0) {
    viewport()->setCursor(Qt::SplitHCursor);
  } else {
    viewport()->unsetCursor();
  }
}

void TWBrowse::mouseReleaseEvent(QMouseEvent*) { drag_col_ = -1; }

void TWBrowse::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() != Qt::LeftButton) return;
  if (lMChange && BorderAt(pos.x()) >= 0) return;
  const int row = RowAt(pos.y());
  if (row < 0 || row != row_pos_ - 1 || !bLDblClick || !Normalise()) return;
  bLDblClick(pos.y(), pos.x(), static_cast<int>(event->modifiers()));
}

void TWBrowse::wheelEvent(QWheelEvent* event) {
  wheel_rest_ += event->angleDelta().y();
  const int notches = wheel_rest_ / 120;
  wheel_rest_ -= notches * 120;
  if (notches != 0) MoveRows(-static_cast<int64_t>(notches) * QApplication::wheelScrollLines());
  event->accept();
}

void TWBrowse::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBar();
}

void TWBrowse::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void TWBrowse::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

}  // namespace ui

namespace ui {

TPreview* TWBrowse::Report(std::optional<QString> title, bool preview, QPrinter* device) {
  storage::WorkArea* area = Area();
  const uint32_t recno = area != nullptr ? area->RECNO() : 0;
  ListSource source;
  source.go_top = [this] {
    if (bGoTop) bGoTop();
  };
  source.skip = [this](int n) { return bSkip ? static_cast<int>(bSkip(n)) : 0; };
  source.row = [this] {
    QVariantList row;
    if (bLine) {
      for (const QString& cell : bLine()) row.push_back(cell);
    }
    return row;
  };
  source.logical_len = [this] { return static_cast<int>(LogicLen()); };
  source.is_array = IsArray();
  const QString text = title.value_or(window()->windowTitle());
  TPreview* result = ListReport(text, aHeaders, aWidths, aJustify, font(), source, preview, device);
  if (area != nullptr && Area() == area) {
    area->DBGOTO(recno);
    engine_->DBSELECTAREA(cAlias.toStdString());
  }
  Refresh();
  return result;
}

}  // namespace ui
