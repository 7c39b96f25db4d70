/*
 * Drives TWBrowse inside a real, shown dialog and checks where its row source ends up after keys,
 * clicks, the wheel, the scroll bars and Refresh. Two sources are used: ArrayList, whose 1-based
 * index `at` the browse moves through UseArray, and a storage::Engine table holding deleted
 * records and an index. BrowseDialog owns the browse, sizes it to ten rows and turns rows, columns
 * and headers into pixel points from the browse's own geometry, so the expected places hold
 * whatever the font. Painting is what fills PaintedRows, RowsShown and PaintedColors, so the tests
 * paint before reading them.
 */
#include "ui/browse/wbrowse.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "browse_columns.h"
#include "storage/engine.h"
#include "ui/platform/beep.h"

namespace ui {
namespace {

constexpr uint32_t kGreen = 9615501;  // RGB(141,184,146)

// A plain dialog holding a line edit, the browse and a default button, shown
// and active so that focus and keys behave as on a screen.
class BrowseDialog {
 public:
  // The unique_ptr is released because setParent below hands the browse to dialog_. dialog_ then
  // deletes it when BrowseDialog goes.
  explicit BrowseDialog(std::unique_ptr<TWBrowse> browse) : browse_(browse.release()) {
    auto* layout = new QVBoxLayout(&dialog_);
    edit_ = new QLineEdit(&dialog_);
    ok_ = new QPushButton(QStringLiteral("&Acepta"), &dialog_);
    ok_->setDefault(true);
    QObject::connect(ok_, &QPushButton::clicked, [this] { ++accepted_; });
    browse_->setParent(&dialog_);
    layout->addWidget(edit_);
    layout->addWidget(browse_);
    layout->addWidget(ok_);
    // The header plus exactly ten row heights (and a small extra) makes the window hold ten rows.
    // The key tests rely on this: RowsShown is 10 and Page Down moves ten rows.
    browse_->setFixedSize(420, browse_->HeaderHeight() + 10 * browse_->RowHeight() + 4);
    dialog_.show();
    dialog_.activateWindow();
    // Focus and key events only behave as on screen in the active window, so the constructor waits
    // for activation.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog_));
    // The line edit starts with the focus, so the click test can see the browse take it.
    edit_->setFocus();
  }

  TWBrowse& b() { return *browse_; }
  QLineEdit* edit() { return edit_; }
  QDialog& dialog() { return dialog_; }
  int accepted() const { return accepted_; }

  // The browse's list area as painted now.
  QImage Paint() { return browse_->viewport()->grab().toImage(); }
  // Centre of window line `row` (0-based) in column `col`.
  QPoint Cell(int row, int col) {
    // x is the middle of the column, y the middle of the row below the header. For example, row 2
    // is at HeaderHeight plus 2.5 row heights.
    return QPoint(browse_->ColumnLeft(col) + browse_->ColumnWidth(col) / 2,
                  browse_->HeaderHeight() + row * browse_->RowHeight() + browse_->RowHeight() / 2);
  }
  // The same x as the column's cells, halfway down the header.
  QPoint Header(int col) { return QPoint(Cell(0, col).x(), browse_->HeaderHeight() / 2); }
  // Mouse events go to the viewport, the widget the rows and header are painted on.
  void Click(QPoint p) { QTest::mouseClick(browse_->viewport(), Qt::LeftButton, {}, p); }
  void Key(int key, Qt::KeyboardModifiers mods = {}) {
    // Keys go to the browse itself, which handles navigation.
    QTest::keyClick(browse_, static_cast<Qt::Key>(key), mods);
  }
  // First column of the painted row at the current place.
  QString CurrentText() {
    // PaintedRows is only filled by painting, and nRowPos is 1-based, so row_pos 3 reads element
    // 2.
    Paint();
    return browse_->PaintedRows().at(browse_->nRowPos() - 1).value(0);
  }

 private:
  QDialog dialog_;
  TWBrowse* browse_;
  QLineEdit* edit_;
  QPushButton* ok_;
  int accepted_ = 0;
};

// An in-memory list browsed through the array hooks.
struct ArrayList {
  std::vector<QString> rows;
  // 1-based current row. The browse moves it through the pointer given to UseArray, and the row
  // callback reads it.
  int at = 1;

  std::unique_ptr<TWBrowse> MakeBrowse() {
    // The lambdas capture this, so the ArrayList must stay where it is, not moved or destroyed,
    // while the browse lives. The tests keep it as a local for the whole test.
    auto b = std::make_unique<TWBrowse>(
        nullptr, nullptr,
        [this] {
          // Called with `at` already set to the row being fetched. The second column shows the
          // index, so painted rows can be matched to positions.
          return QStringList{rows[at - 1], QString::number(at)};
        },
        QStringList{QStringLiteral("Nombre"), QStringLiteral("Nro")}, std::vector<int>{200, 60},
        TWBrowse::ClickAction{}, nullptr, 0, kGreen);
    // Binds the index and the row count. The count is read on every call, so clearing rows later
    // empties the list without rebuilding the browse.
    b->UseArray(&at, [this] { return static_cast<int64_t>(rows.size()); });
    return b;
  }
};

ArrayList Rows(int n) {
  ArrayList list;
  for (int i = 1; i <= n; ++i) list.rows.push_back(QStringLiteral("fila %1").arg(i));
  return list;
}

TEST(WBrowseTest, ArraySkipClampsToTheListAndReportsTheMoveMade) {
  ArrayList list = Rows(3);
  auto b = list.MakeBrowse();
  EXPECT_EQ(b->cAlias, QStringLiteral("Array"));
  list.at = 2;
  // From row 2 a skip of 5 clamps at row 3, and the return value is the move actually made: 1.
  // Back by 5 from row 3 moves -2, to row 1.
  EXPECT_EQ(b->bSkip(5), 1);
  EXPECT_EQ(list.at, 3);
  EXPECT_EQ(b->bSkip(-5), -2);
  EXPECT_EQ(list.at, 1);
  b->bGoBottom();
  EXPECT_EQ(list.at, 3);
  EXPECT_EQ(b->bLogicLen(), 3);

  // The same through the keys: Page Down from row 2 asks for a whole window.
  list.at = 1;
  BrowseDialog d(std::move(b));
  d.Key(Qt::Key_Down);
  // Down reaches row 2; Page Down asks for ten more but stops at row 3, the last one.
  d.Key(Qt::Key_PageDown);
  EXPECT_EQ(list.at, 3);
  EXPECT_EQ(d.b().nRowPos(), 3);
  EXPECT_EQ(d.CurrentText(), QStringLiteral("fila 3"));
}

TEST(WBrowseTest, KeysMoveTheCurrentRowAndTheScrollBarFollowsExactly) {
  ArrayList list = Rows(40);
  BrowseDialog d(list.MakeBrowse());
  TWBrowse& b = d.b();
  QScrollBar* bar = b.verticalScrollBar();
  b.SetFocus();
  d.Paint();
  ASSERT_EQ(b.RowsShown(), 10);
  EXPECT_EQ(b.PaintedRows()[0], (QStringList{QStringLiteral("fila 1"), QStringLiteral("1")}));
  // For an array the scroll bar's range is the index itself, 1 to 40, so its value must equal `at`
  // after every step.
  EXPECT_EQ(bar->minimum(), 1);
  EXPECT_EQ(bar->maximum(), 40);

  struct Step {
    int key;
    Qt::KeyboardModifiers mods;
    int at;       // row index after the key
    int row_pos;  // its place in the window
  };
  // Page Down from row 3, shown in window place 2 after Up, gives row 12 in the same place 2: a
  // page moves the rows under the cursor, not the cursor. Down and Page Down at the end, and Up at
  // the top, do nothing. Ctrl with Page Down or Page Up jumps to the last or first row.
  const Step steps[] = {
      {Qt::Key_Down, {}, 2, 2},   {Qt::Key_Down, {}, 3, 3},
      {Qt::Key_Up, {}, 2, 2},     {Qt::Key_PageDown, {}, 12, 2},
      {Qt::Key_PageUp, {}, 2, 2}, {Qt::Key_PageUp, {}, 1, 1},
      {Qt::Key_Up, {}, 1, 1},     {Qt::Key_End, {}, 40, 10},
      {Qt::Key_Down, {}, 40, 10}, {Qt::Key_PageDown, {}, 40, 10},
      {Qt::Key_Home, {}, 1, 1},   {Qt::Key_PageDown, Qt::ControlModifier, 40, 10},
      {Qt::Key_Up, {}, 39, 9},    {Qt::Key_PageUp, Qt::ControlModifier, 1, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(QKeySequence(s.key | s.mods).toString().toStdString());
    d.Key(s.key, s.mods);
    EXPECT_EQ(list.at, s.at);
    EXPECT_EQ(b.nRowPos(), s.row_pos);
    EXPECT_EQ(bar->value(), s.at);
    EXPECT_EQ(d.CurrentText(), QStringLiteral("fila %1").arg(s.at));
    // Painting moves the source over each shown row to fetch it, so this checks it is put back on
    // the current row afterwards.
    EXPECT_EQ(list.at, s.at) << "painting leaves the source on the current row";
  }

  // The wheel moves by the platform's lines per notch; the scroll bar by its actions.
  QWheelEvent down(QPointF(50, 50), b.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  // A y delta of -120 is one notch toward the user, which should scroll down by
  // QApplication::wheelScrollLines rows.
  QApplication::sendEvent(b.viewport(), &down);
  EXPECT_EQ(list.at, 1 + QApplication::wheelScrollLines());
  // A page step is the ten rows of the window.
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(list.at, 1 + QApplication::wheelScrollLines() + 10);
  // Setting the slider position moves the source straight to that index, and the painted current
  // row follows.
  bar->setSliderPosition(25);
  EXPECT_EQ(list.at, 25);
  EXPECT_EQ(bar->value(), 25);
  EXPECT_EQ(d.CurrentText(), QStringLiteral("fila 25"));

  // Enter and Space do nothing: neither the dialog's default button nor a move.
  d.Key(Qt::Key_Return);
  d.Key(Qt::Key_Space);
  EXPECT_EQ(d.accepted(), 0);
  EXPECT_TRUE(d.dialog().isVisible());
  EXPECT_EQ(list.at, 25);
}

TEST(WBrowseTest, RefreshShowsTheSourcesNewPositionAsCurrent) {
  ArrayList list = Rows(40);
  BrowseDialog d(list.MakeBrowse());
  TWBrowse& b = d.b();
  d.Key(Qt::Key_Down);
  d.Click(d.Cell(3, 0));
  EXPECT_EQ(list.at, 4);
  list.at = 30;  // a screen moved its list, e.g. after a search
  b.Refresh();
  EXPECT_EQ(b.nRowPos(), 4);
  EXPECT_EQ(b.verticalScrollBar()->value(), 30);
  EXPECT_EQ(d.CurrentText(), QStringLiteral("fila 30"));
  EXPECT_EQ(b.PaintedRows()[0].value(0), QStringLiteral("fila 27"));
  list.at = 2;  // too few rows above to keep the place
  // Row 2 has only one row above it, so it can only be shown in place 2.
  b.Refresh();
  EXPECT_EQ(b.nRowPos(), 2);
  b.GoTop();
  EXPECT_EQ(list.at, 1);
  EXPECT_EQ(b.nRowPos(), 1);
  // Too few rows below (a line appended at the end): the rows above fill
  // the window instead of the current row standing alone at the top.
  list.at = 39;
  // Row 39 kept in place 4 would leave the window half empty, so the browse starts at row 31: rows
  // 31 to 40 fill all ten lines, and 39 sits in place 9.
  b.Refresh();
  EXPECT_EQ(b.nRowPos(), 9);
  EXPECT_EQ(d.CurrentText(), QStringLiteral("fila 39"));
  EXPECT_EQ(b.PaintedRows()[0].value(0), QStringLiteral("fila 31"));
  EXPECT_EQ(b.RowsShown(), 10);
}

TEST(WBrowseTest, ClickSelectsTheRowAndTakesTheFocus) {
  ArrayList list = Rows(5);
  BrowseDialog d(list.MakeBrowse());
  TWBrowse& b = d.b();
  ASSERT_TRUE(d.edit()->hasFocus());
  d.Click(d.Cell(2, 1));
  EXPECT_TRUE(b.hasFocus());
  EXPECT_EQ(list.at, 3);
  EXPECT_EQ(b.nRowPos(), 3);
  d.Click(d.Cell(8, 0));  // below the last row: focus only
  EXPECT_EQ(list.at, 3);
}

TEST(WBrowseTest, CurrentRowColoursWithAndWithoutFocus) {
  ArrayList list = Rows(5);
  auto made = list.MakeBrowse();
  // The colour callback is asked while the source stands on each row, so only row 2 gets 255.
  // PaintedColors below shows this per painted row.
  made->nClrText = [&list] { return list.at == 2 ? 255u : 0u; };
  BrowseDialog d(std::move(made));
  TWBrowse& b = d.b();
  // Blank parts of the second column's cells (its texts are short).
  const QPoint current(b.ColumnLeft(1) + b.ColumnWidth(1) - 8, d.Cell(0, 1).y());
  const QPoint other(current.x(), d.Cell(2, 1).y());

  QImage unfocused = d.Paint();
  // Without focus the current row is grey; the other rows keep the browse's background colour.
  EXPECT_EQ(unfocused.pixelColor(current), QColor(128, 128, 128));
  EXPECT_EQ(unfocused.pixelColor(other), QColor(141, 184, 146));
  EXPECT_EQ(b.PaintedColors(), (std::vector<uint32_t>{0, 255, 0, 0, 0}));

  b.SetFocus();
  ASSERT_TRUE(b.hasFocus());
  QImage focused = d.Paint();
  EXPECT_EQ(focused.pixelColor(current), b.palette().color(QPalette::Active, QPalette::Highlight));
  EXPECT_EQ(focused.pixelColor(other), QColor(141, 184, 146));

  // The red row's text is drawn in red.
  int red = 0;
  // Scans the second window line across the 200-pixel first column. Counting strongly red pixels,
  // not one exact colour, allows for antialiased edges.
  const int y0 = b.HeaderHeight() + b.RowHeight();
  for (int y = y0; y < y0 + b.RowHeight(); ++y) {
    for (int x = 0; x < 200; ++x) {
      QColor c = focused.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 90 && c.blue() < 90) ++red;
    }
  }
  EXPECT_GT(red, 10);
}

TEST(WBrowseTest, HeaderClickRunsTheColumnsActionDrawnPressedOrBeeps) {
  ArrayList list = Rows(5);
  auto made = list.MakeBrowse();
  TWBrowse* seen = nullptr;
  QPoint where;
  QColor corner_while_running;
  // The action needs the dialog to grab a paint while it runs, but the dialog only exists after
  // taking the browse, so the pointer is set just after construction.
  BrowseDialog* dlg = nullptr;
  // One action per column: the first is empty, the second records its arguments, grabs the header
  // corner mid-run, then moves the list and refreshes.
  made->aActions = {TWBrowse::HeaderAction{}, [&](TWBrowse* browse, int row, int col) {
                      seen = browse;
                      where = QPoint(col, row);
                      corner_while_running = dlg->Paint().pixelColor(browse->ColumnLeft(1), 0);
                      list.at = 4;
                      browse->Refresh();
                    }};
  BrowseDialog d(std::move(made));
  dlg = &d;
  TWBrowse& b = d.b();
  const QColor corner_at_rest = d.Paint().pixelColor(b.ColumnLeft(1), 0);

  ResetBeepCount();
  d.Click(d.Header(1));
  EXPECT_EQ(seen, &b);
  // The action's row and col arguments carry the click's pixel y and x, so QPoint(col, row) equals
  // the header point clicked.
  EXPECT_EQ(where, d.Header(1));
  EXPECT_EQ(BeepCount(), 0);
  // While the action runs the header cell is painted in the palette's Dark colour, drawn pressed,
  // and after it returns the cell goes back to its resting colour.
  EXPECT_EQ(corner_while_running.rgb(), b.palette().color(QPalette::Dark).rgb());
  EXPECT_NE(corner_at_rest, corner_while_running);
  EXPECT_EQ(d.Paint().pixelColor(b.ColumnLeft(1), 0), corner_at_rest);
  EXPECT_EQ(d.CurrentText(), QStringLiteral("fila 4"));

  seen = nullptr;
  // Both an empty action slot and an empty action list beep instead of running anything, and the
  // row stays where the earlier action left it.
  d.Click(d.Header(0));  // the column has no action
  EXPECT_EQ(BeepCount(), 1);
  b.aActions.clear();  // the browse has none at all
  d.Click(d.Header(1));
  EXPECT_EQ(BeepCount(), 2);
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(list.at, 4);
}

TEST(WBrowseTest, DoubleClickRunsOnlyOnTheCurrentRowOfANonEmptySource) {
  ArrayList list = Rows(5);
  auto made = list.MakeBrowse();
  std::vector<int> clicked_at;
  made->bLDblClick = [&](int, int, int) { clicked_at.push_back(list.at); };
  BrowseDialog d(std::move(made));
  TWBrowse& b = d.b();

  // A real double click: the first press selects the row.
  d.Click(d.Cell(2, 0));
  QTest::mouseDClick(b.viewport(), Qt::LeftButton, {}, d.Cell(2, 0));
  EXPECT_EQ(clicked_at, std::vector<int>{3});
  // A double click elsewhere: another row, the header, below the rows.
  QTest::mouseDClick(b.viewport(), Qt::LeftButton, {}, d.Cell(1, 0));
  QTest::mouseDClick(b.viewport(), Qt::LeftButton, {}, d.Header(0));
  QTest::mouseDClick(b.viewport(), Qt::LeftButton, {}, d.Cell(7, 0));
  EXPECT_EQ(clicked_at, std::vector<int>{3});

  // With no rows left, neither clicks nor double clicks run the callback, and the scroll bar's
  // maximum drops to 0.
  list.rows.clear();
  list.at = 1;
  b.GoTop();
  d.Paint();
  EXPECT_EQ(b.RowsShown(), 0);
  d.Click(d.Cell(0, 0));
  QTest::mouseDClick(b.viewport(), Qt::LeftButton, {}, d.Cell(0, 0));
  EXPECT_EQ(clicked_at, std::vector<int>{3});
  EXPECT_EQ(b.verticalScrollBar()->maximum(), 0);
}

TEST(WBrowseTest, BorderDragChangesTheWidthUnlessForbidden) {
  for (bool allowed : {true, false}) {
    SCOPED_TRACE(allowed);
    ArrayList list = Rows(5);
    auto made = list.MakeBrowse();
    made->lMChange = allowed;
    BrowseDialog d(std::move(made));
    TWBrowse& b = d.b();
    QWidget* vp = b.viewport();
    for (int y : {d.Header(0).y(), d.Cell(2, 0).y()}) {
      // ColumnLeft(1) is the border between the first two columns. Pressing one pixel left of it
      // and dragging 30 pixels should widen column 0 by exactly 30, both in the header and among
      // the rows.
      const int border = b.ColumnLeft(1);
      const int before = b.ColumnWidth(0);
      QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(border - 1, y));
      QTest::mouseMove(vp, QPoint(border + 29, y));
      QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(border + 29, y));
      EXPECT_EQ(b.ColumnWidth(0), allowed ? before + 30 : before);
    }
    // Allowed, the press in the row dragged instead of selecting it.
    EXPECT_EQ(list.at, allowed ? 1 : 3);
  }
}

TEST(WBrowseTest, LeftAndRightScrollTheColumnsBeyondTheEdge) {
  ArrayList list = Rows(3);
  auto made = list.MakeBrowse();
  made->aHeaders << QStringLiteral("C") << QStringLiteral("D");
  // The columns add up to 650 pixels in a 420-pixel browse. After two Right keys only the last two
  // (300 pixels) are shown, and they fit, so a third Right stops at position 2.
  made->aWidths = {200, 150, 150, 150};
  BrowseDialog d(std::move(made));
  TWBrowse& b = d.b();
  b.SetFocus();
  d.Key(Qt::Key_Right);
  EXPECT_EQ(b.nColPos(), 1);
  d.Key(Qt::Key_Right);
  EXPECT_EQ(b.nColPos(), 2);
  d.Key(Qt::Key_Right);  // the last columns fit now
  EXPECT_EQ(b.nColPos(), 2);
  d.Paint();
  // The first column shown is drawn at the left edge.
  EXPECT_EQ(b.ColumnLeft(2), 0);
  d.Key(Qt::Key_Left);
  d.Key(Qt::Key_Left);
  d.Key(Qt::Key_Left);
  EXPECT_EQ(b.nColPos(), 0);
  // Moving across columns never moves the current row.
  EXPECT_EQ(list.at, 1);
}

// Columns wider than the window: a horizontal scroll bar moves the columns
// as Left and Right do and reaches the last one; once they fit, it goes.
// A column is never narrower than its header.
TEST(WBrowseTest, HorizontalBarReachesEveryColumnAndHeadersAreNeverCut) {
  ArrayList list = Rows(3);
  auto made = list.MakeBrowse();
  made->aHeaders << QStringLiteral("Descripción") << QStringLiteral("D");
  // A 20-pixel width is widened to fit the header text, so no header is cut.
  made->aWidths = {200, 150, 20, 150};
  BrowseDialog d(std::move(made));
  TWBrowse& b = d.b();
  EXPECT_GT(b.ColumnWidth(2), 20);
  EXPECT_EQ(UnreadableColumns(b), QStringList());
  QScrollBar* bar = b.horizontalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->value(), 0);
  b.SetFocus();
  d.Key(Qt::Key_Right);
  // The horizontal bar's value is the first column shown, so Right moves it by one.
  EXPECT_EQ(bar->value(), 1);
  bar->setValue(bar->maximum());
  d.Paint();
  // The bar's maximum is the last column position that can be first, and from there the last
  // column ends inside the viewport.
  EXPECT_EQ(b.nColPos(), bar->maximum());
  EXPECT_LE(b.ColumnLeft(3) + b.ColumnWidth(3), b.viewport()->width());
  // Widened to the window, the columns fit and the bar goes.
  b.setFixedWidth(700);
  // Events are processed around the paint so the resize and the scroll bar's hiding take effect
  // before the checks.
  QCoreApplication::processEvents();
  d.Paint();
  QCoreApplication::processEvents();
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(b.nColPos(), 0);
  EXPECT_EQ(UnreadableColumns(b), QStringList());

  // Without the bar the last column stays cut off at the edge.
  b.setFixedWidth(300);
  QCoreApplication::processEvents();
  // With the bar turned off at 300 pixels, no scrolling brings the last column into view, so it is
  // reported unreadable.
  b.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  EXPECT_NE(UnreadableColumns(b), QStringList());
}

TEST(WBrowseTest, DisabledBrowseKeepsShowingItsRows) {
  ArrayList list = Rows(5);
  auto made = list.MakeBrowse();
  bool enabled = false;
  // EvalWhen calls bWhen and sets the widget's enabled state from it. While disabled, a click does
  // not move the row, but the five rows are still painted.
  made->bWhen = [&] { return enabled; };
  BrowseDialog d(std::move(made));
  TWBrowse& b = d.b();
  EXPECT_FALSE(b.EvalWhen());
  EXPECT_FALSE(b.isEnabled());
  d.Click(d.Cell(2, 0));
  EXPECT_EQ(list.at, 1);
  d.Paint();
  EXPECT_EQ(b.RowsShown(), 5);
  enabled = true;
  EXPECT_TRUE(b.EvalWhen());
  EXPECT_TRUE(b.isEnabled());
}

// A table of names, some deleted, indexed by name.
class TableBrowseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const std::string path = dir_.filePath(QStringLiteral("NOMBRES")).toStdString();
    // NRO is set to 1 to 7 in append order, so it equals the record number. Names starting with C
    // or G, CHARLIE (record 3) and GOLF (record 6), are deleted. The index orders the rest as ALFA
    // 2, BRAVO 4, DELTA 1, ECHO 5, FOXTROT 7.
    db_.DBCREATE(path, {{"NOMBRE", 'C', 10, 0}, {"NRO", 'N', 4, 0}});
    ASSERT_TRUE(db_.DBUSEAREA(true, "", path, "Nombres", false));
    storage::WorkArea& t = db_.Current();
    const char* names[] = {"DELTA", "ALFA", "CHARLIE", "BRAVO", "ECHO", "GOLF", "FOXTROT"};
    int nro = 0;
    for (const char* n : names) {
      t.DBAPPEND();
      t.FieldPut("NOMBRE", std::string(n));
      t.FieldPut("NRO", double(++nro));
      if (n[0] == 'C' || n[0] == 'G') t.DBDELETE();
      t.DBUNLOCK();
    }
    t.ORDCREATE(path, "Nombre", "NOMBRE");
    t.DBGOTOP();
  }

  std::unique_ptr<TWBrowse> MakeBrowse() {
    // The row callback holds a pointer to the work area, so it reads whatever record the area
    // stands on when the browse calls it.
    storage::WorkArea* t = &db_.Area("Nombres");
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(true);
    return std::make_unique<TWBrowse>(
        nullptr, &db_,
        [t] {
          // NOMBRE is a 10-wide character field, so values are trimmed before comparing with
          // names.
          return QStringList{QString::fromStdString(t->GetText("NOMBRE")).trimmed(),
                             QString::number(t->GetNumber("NRO"))};
        },
        QStringList{QStringLiteral("Nombre"), QStringLiteral("Nro")}, std::vector<int>{120, 60},
        TWBrowse::ClickAction{}, &font, 0, kGreen);
  }

  static QStringList Names(const TWBrowse& b) {
    QStringList out;
    for (const QStringList& row : b.PaintedRows()) out << row.value(0);
    return out;
  }

  // dir_ is declared before db_, so db_ is destroyed first, before the temporary directory holding
  // its files is removed.
  QTemporaryDir dir_;
  storage::Engine db_;
};

TEST_F(TableBrowseTest, ShowsLiveRecordsInTagOrderAndLeavesThePointerOnTheCurrentRow) {
  BrowseDialog d(MakeBrowse());
  TWBrowse& b = d.b();
  storage::WorkArea& t = db_.Area("Nombres");
  EXPECT_EQ(b.cAlias, QStringLiteral("NOMBRES"));
  // The logical length counts all seven records, deleted ones included, while only the five live
  // ones are painted.
  EXPECT_EQ(b.bLogicLen(), 7);
  d.Paint();
  EXPECT_EQ(Names(b), (QStringList{"ALFA", "BRAVO", "DELTA", "ECHO", "FOXTROT"}));
  EXPECT_EQ(t.RECNO(), 2u);

  b.SetFocus();
  d.Key(Qt::Key_Down);
  d.Paint();
  EXPECT_EQ(t.RECNO(), 4u);  // BRAVO
  d.Click(d.Cell(2, 0));
  d.Paint();
  EXPECT_EQ(t.RECNO(), 1u);  // DELTA
  d.Key(Qt::Key_End);
  EXPECT_EQ(d.CurrentText(), QStringLiteral("FOXTROT"));
  EXPECT_EQ(b.nRowPos(), 5);
  EXPECT_EQ(t.RECNO(), 7u);
  // At FOXTROT there is no next live record, so skipping gives 0. Back by 10 stops after four live
  // records, at ALFA, record 2.
  EXPECT_EQ(b.bSkip(3), 0);
  EXPECT_EQ(b.bSkip(-10), -4);
  EXPECT_EQ(t.RECNO(), 2u);

  // A screen seeks and refreshes: the found record becomes the current row.
  b.GoTop();
  ASSERT_TRUE(t.DBSEEK("ECHO"));
  b.Refresh();
  EXPECT_EQ(d.CurrentText(), QStringLiteral("ECHO"));
  EXPECT_EQ(t.RECNO(), 5u);

  // The current record is deleted: the list moves on to the next live one.
  t.RLOCK();
  t.DBDELETE();
  t.DBUNLOCK();
  b.Refresh();
  // ECHO is deleted while current, so Refresh moves to the next live record in index order.
  EXPECT_EQ(d.CurrentText(), QStringLiteral("FOXTROT"));
  b.GoTop();
  d.Paint();
  EXPECT_EQ(Names(b), (QStringList{"ALFA", "BRAVO", "DELTA", "FOXTROT"}));
}

TEST_F(TableBrowseTest, HeaderActionChangesTheOrderAndGoesTop) {
  auto made = MakeBrowse();
  made->aActions = {[this](TWBrowse* b, int, int) {
                      // An empty tag name switches to record order; the action then goes to the
                      // top itself.
                      db_.Area("Nombres").ORDSETFOCUS("");
                      b->GoTop();
                    },
                    TWBrowse::HeaderAction{}};
  BrowseDialog d(std::move(made));
  TWBrowse& b = d.b();
  d.Click(d.Header(0));
  d.Paint();
  EXPECT_EQ(Names(b), (QStringList{"DELTA", "ALFA", "BRAVO", "ECHO", "FOXTROT"}));
  d.Key(Qt::Key_Down);
  // Down from DELTA (record 1) reaches ALFA. In record order the bar's value is the record number,
  // 2.
  EXPECT_EQ(b.verticalScrollBar()->value(), 2);  // record order: the record number
}

TEST_F(TableBrowseTest, EmptyTableShowsNoRowsAndIgnoresDoubleClicks) {
  storage::WorkArea& t = db_.Area("Nombres");
  // Every record is deleted, so none is live, and the browse shows nothing.
  for (t.DBGOTOP(); !t.DBEOF(); t.DBSKIP(1)) {
    t.RLOCK();
    t.DBDELETE();
    t.DBUNLOCK();
  }
  auto made = MakeBrowse();
  int runs = 0;
  made->bLDblClick = [&](int, int, int) { ++runs; };
  BrowseDialog d(std::move(made));
  TWBrowse& b = d.b();
  b.GoTop();
  d.Paint();
  EXPECT_EQ(b.RowsShown(), 0);
  d.Click(d.Cell(0, 0));
  QTest::mouseDClick(b.viewport(), Qt::LeftButton, {}, d.Cell(0, 0));
  d.Key(Qt::Key_Down);
  // Neither keys nor clicks on an empty table run the double-click callback or leave end of file.
  d.Key(Qt::Key_End);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(t.DBEOF());
}

TEST_F(TableBrowseTest, LargeTableReadsOnlyTheWindowAndPlacesTheScrollBarByKey) {
  const std::string path = dir_.filePath(QStringLiteral("NUMEROS")).toStdString();
  db_.DBCREATE(path, {{"NRO", 'N', 6, 0}});
  ASSERT_TRUE(db_.DBUSEAREA(true, "", path, "Numeros", false));
  storage::WorkArea& t = db_.Current();
  for (int i = 0; i < 2000; ++i) {  // record order differs from key order
    t.DBAPPEND();
    // 7919 shares no factor with 2000, so i * 7919 % 2000 takes each value from 0 to 1999 once.
    // NRO is therefore every number from 1 to 2000 exactly once, in an order unlike record order.
    t.FieldPut("NRO", double((i * 7919) % 2000 + 1));
  }
  // STR(NRO,6) pads numbers to six characters, which is why the seek below searches for "  1500".
  t.ORDCREATE(path, "Nro", "STR(NRO,6)");
  int reads = 0;
  BrowseDialog d(std::make_unique<TWBrowse>(
      nullptr, &db_,
      [&] {
        ++reads;
        return QStringList{QString::number(t.GetNumber("NRO"))};
      },
      QStringList{QStringLiteral("Nro")}, std::vector<int>{80}));
  TWBrowse& b = d.b();
  QScrollBar* bar = b.verticalScrollBar();
  b.GoTop();
  reads = 0;
  d.Paint();
  // Only the ten rows in the window are fetched; each fetch is one call of the row callback.
  EXPECT_EQ(reads, 10);
  EXPECT_EQ(bar->maximum(), 2000);

  // Dragging the thumb lands near the key at that place.
  bar->setSliderPosition(1000);
  EXPECT_EQ(bar->value(), 1000);
  // For a table the slider position only estimates a place in the index, so the key found is
  // checked to within 20 and not exactly.
  EXPECT_NEAR(t.GetNumber("NRO"), 1000, 20);
  EXPECT_EQ(d.CurrentText(), QString::number(t.GetNumber("NRO")));
  // A seek by other code: the bar follows from the found key.
  ASSERT_TRUE(t.DBSEEK("  1500"));
  b.Refresh();
  EXPECT_NEAR(bar->value(), 1500, 20);
  d.Key(Qt::Key_Down);
  // The keys are 1 to 2000 with none missing, so one row down from 1500 is exactly 1501.
  EXPECT_EQ(t.GetNumber("NRO"), 1501);
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(d.CurrentText(), QStringLiteral("2000"));
}

TEST_F(TableBrowseTest, ClosedTableLeavesAnEmptyList) {
  BrowseDialog d(MakeBrowse());
  db_.DBCLOSEALL();
  // Once every area is closed, Refresh leaves an empty list instead of reading the table.
  d.b().Refresh();
  d.Paint();
  EXPECT_EQ(d.b().RowsShown(), 0);
}

}  // namespace
}  // namespace ui
