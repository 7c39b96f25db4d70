// The browse list: the rows of a table or of an array, one line per row in
// columns under a header row, with a current row and a vertical scroll bar;
// while the columns do not all fit the window a horizontal scroll bar shows
// them column by column.  A column is never narrower than its header text.
//
// Data source.  The browse never holds the rows: it reads them through its
// hooks, moving the source's position from row to row, and only the rows
// that fit the window are read.  `bGoTop` / `bGoBottom` go to the first /
// last row, `bSkip(n)` moves n rows (back when negative) and returns the move
// actually made, `bLogicLen` gives the number of rows.  `bLine` returns the
// column texts of the row the source stands on, `nClrText` (when set) that
// row's text colour.  After any paint or movement the source stands again on
// the current row, so screen code reads the current row's fields.
//
// Tables.  Bound to an Engine, the browse shows the work area current at that
// moment, whose alias goes into `cAlias`: movements follow its controlling
// order and skip what the table layer hides (records marked deleted), and the
// logical length is RECCOUNT.  A screen browses an array by setting `cAlias`
// to "Array" and replacing the four hooks; the array's `bSkip` must clamp the
// row index to 1 ... length.
//
// Position.  The current row is the source's position; `Refresh` redraws the
// window from it, keeping the current row at its place in the window when
// the rows above allow it, so a screen that moved the source (a seek) shows
// the new row as current by calling `Refresh`.  The scroll bar shows the
// position: exactly for arrays; for tables it counts the browse's own moves
// and is estimated from the record's key (its record number in record order)
// when the table was moved by other code.
//
// Input.  Up/Down move one row, Page Up/Down a window, Home/End and
// Ctrl+Page Up/Down go to the first/last row, Left/Right scroll the columns,
// the wheel moves the rows; Enter and Space do nothing.  A click on a row
// makes it current and takes the focus; a click on a header runs that
// column's `aActions` entry (header drawn pressed meanwhile) or beeps.  With
// `lMChange`, pressing within one pixel of a column's right border (header or
// row) drags that border.  A double click on the current row runs
// `bLDblClick` when the source has a row.
//
// Look.  Header texts black on the button face; rows in `nClrFore` (or the
// colour `nClrText` returns) on `nClrBack`, with grid lines; the current row
// in the highlight colours while the browse has the focus, on grey
// RGB(128,128,128) while it has not.  Colours are platform colour numbers,
// red + 256 * green + 65536 * blue.  A disabled browse keeps showing its rows.
#ifndef PRESTADORES_UI_BROWSE_WBROWSE_H_
#define PRESTADORES_UI_BROWSE_WBROWSE_H_

#include <QAbstractScrollArea>
#include <QFont>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace storage {
class Engine;
class WorkArea;
}  // namespace storage

class QPrinter;

namespace ui {

class KeyScale;
class TPreview;

class TWBrowse : public QAbstractScrollArea {
  Q_OBJECT

 public:
  using RowGetter = std::function<QStringList()>;
  // Mouse row and column in pixels within the list, and the key modifiers.
  using ClickAction = std::function<void(int nRow, int nCol, int nFlags)>;
  using HeaderAction = std::function<void(TWBrowse* browse, int nRow, int nCol)>;

  // An empty browse; the members below give it rows and columns.
  explicit TWBrowse(QWidget* parent = nullptr);
  // The screens' form.  With `engine` the browse shows the engine's current
  // work area (UseTable); `font` applies when it is given.
  TWBrowse(QWidget* parent, storage::Engine* engine, RowGetter line, QStringList headers,
           std::vector<int> widths, ClickAction dbl_click = {}, const QFont* font = nullptr,
           uint32_t clr_fore = 0, uint32_t clr_back = 0xFFFFFF, std::function<bool()> when = {});
  ~TWBrowse() override;

  // Binds the default hooks to `engine`'s current work area (none: the
  // browse stays empty) and sets `cAlias` to its alias.
  void UseTable(storage::Engine& engine);
  // Browses a screen's list instead: `*index` is its 1-based current row and
  // `count` its number of rows.  Sets `cAlias` to "Array" and the four hooks;
  // `bSkip` clamps the index to 1 ... count and returns the move made.
  void UseArray(int* index, std::function<int64_t()> count);

  RowGetter bLine;
  QStringList aHeaders;
  std::vector<int> aWidths;            // pixels; a missing entry counts 80
  std::vector<bool> aJustify;          // true: right-aligned; missing: left
  std::vector<HeaderAction> aActions;  // empty entries: the header beeps
  std::function<uint32_t()> nClrText;  // the row's text colour; unset: nClrFore
  uint32_t nClrFore = 0;
  uint32_t nClrBack = 0xFFFFFF;
  bool lMChange = true;
  std::function<void()> bGoTop;
  std::function<void()> bGoBottom;
  std::function<int64_t(int64_t)> bSkip;
  std::function<int64_t()> bLogicLen;
  QString cAlias;
  ClickAction bLDblClick;
  std::function<bool()> bWhen;  // enabling condition; see EvalWhen

  // Goes to the first row and redraws.
  void GoTop();
  // Goes to the last row (shown at the bottom of the window) and redraws.
  void GoBottom();
  // Re-reads the window from the source's current position and redraws.
  void Refresh();
  void SetFocus();
  // Enables the browse while `bWhen` holds (always without one); returns
  // the result.
  bool EvalWhen();

  // The list report of these rows (see report_list.h): every row from the
  // first, titled `title` (the window's title when absent), into the print
  // preview (or straight onto `device` without preview).  Afterwards a
  // table goes back to its record, is selected again, and the list is
  // repainted.  Returns the preview, nullptr when nothing could be made.
  TPreview* Report(std::optional<QString> title = std::nullopt, bool preview = true,
                   QPrinter* device = nullptr);

  // Place of the current row in the window, 1 for the top line.
  int nRowPos() const { return row_pos_; }
  // Rows in the window after the last paint or movement.
  int RowsShown() const { return rows_shown_; }
  // Texts and colours of the rows as the last paint read them.
  const std::vector<QStringList>& PaintedRows() const { return painted_; }
  const std::vector<uint32_t>& PaintedColors() const { return painted_colors_; }
  // First column shown at the left edge (0-based).
  int nColPos() const { return col_pos_; }
  // Geometry in viewport pixels, for screens and tests aiming the mouse.
  int HeaderHeight() const;
  int RowHeight() const;
  // Left edge of column `col` (0-based) as currently scrolled.
  int ColumnLeft(int col) const;
  int ColumnWidth(int col) const;
  int ColumnCount() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  struct TableSkipper;

  storage::WorkArea* Area() const;  // the browsed table, nullptr for arrays
  bool IsArray() const;
  int64_t TableSkip(int64_t n);
  int64_t Skip(int64_t n);  // through bSkip, keeping the position estimate
  int64_t LogicLen() const;
  // Notes the record of the current row as one whose position is known.
  void Track();
  // True while the table hooks are the browse's own.
  bool DefaultTable() const;
  // Position of the current record estimated from its key (record number in
  // record order).
  int64_t Estimate(storage::WorkArea* a, int64_t len);
  // Puts the source on a row when it stands on none (end of file or a hidden
  // record); false when the source has no rows.
  bool Normalise();
  // Walks the window from its top row and back to the current row, setting
  // the row place and count; with `fetch` reads the texts and colours.
  void Walk(bool fetch);
  void Settle();  // Walk without reading, then the scroll bar
  void UpdateScrollBar();
  // The horizontal bar: shown while the columns do not all fit the window,
  // its range the first columns that can stand at the left edge.
  void UpdateColumnBar();
  // The first column that can stand at the left edge: scrolled further, the
  // last column would leave room to its right.
  int LastColPos() const;
  void OnColumnBar(int value);
  int VisibleRows() const;
  int RowAt(int y) const;     // window line under y, -1 when none
  int ColumnAt(int x) const;  // column under x, -1 when none
  int BorderAt(int x) const;  // column whose right border is within 1 pixel
  void MoveRows(int64_t n);
  void PageDown();
  void PageUp();
  void JumpTo(int64_t position);
  void ScrollColumns(int n);
  void OnScrollAction(int action);

  storage::Engine* engine_ = nullptr;
  int row_pos_ = 1;
  int rows_shown_ = 0;
  int col_pos_ = 0;
  // 1-based place of the current row among all rows: kept by the browse's
  // own moves, exact for arrays, from the record number in record order.
  int64_t position_ = 0;
  uint32_t tracked_recno_ = 0;  // the record whose position_ is known
  std::unique_ptr<KeyScale> scale_;
  std::vector<QStringList> painted_;
  std::vector<uint32_t> painted_colors_;
  int pressed_header_ = -1;
  int drag_col_ = -1;
  int drag_start_x_ = 0;
  int drag_start_width_ = 0;
  int wheel_rest_ = 0;
};

}  // namespace ui

#endif  // PRESTADORES_UI_BROWSE_WBROWSE_H_
