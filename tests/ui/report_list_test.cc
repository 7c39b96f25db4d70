/*
 * Tests ListReport and the browse report by reading back what each preview's device drew. A
 * ListSource drives a list through callbacks: go_top rewinds, skip moves and returns the rows
 * actually moved, row yields the current values, and logical_len gives the length. Sources can be
 * an in-memory array or a storage work area. A report built with RPTBEGIN/RPTADDCOLUMN/RPTEND is
 * also checked walking an engine's current area.
 */
#include "ui/report/report_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QPixmap>
#include <QTemporaryDir>

#include "report_test_device.h"
#include "storage/engine.h"
#include "ui/browse/wbrowse.h"
#include "ui/report/preview.h"
#include "ui/report/report.h"

namespace ui {
namespace {

using testing::PageDrawing;

class ListReportTest : public testing::PageFolderTest {
 protected:
  // Reads back every page the preview's device recorded, each with the device's recorded size, so
  // tests can inspect the drawn texts and their positions.
  std::vector<PageDrawing> Pages(TPreview* preview) {
    std::vector<PageDrawing> pages;
    for (int i = 0; i < preview->device()->nPage(); ++i) {
      pages.push_back(
          testing::ReadBack(*preview->device()->Page(i), 300, preview->device()->RecordedSize()));
    }
    return pages;
  }
  // Counts drawn texts equal to text after trimming, across all pages, so alignment padding such
  // as a right-aligned "  8" still matches "8".
  int Count(const std::vector<PageDrawing>& pages, const QString& text) {
    int n = 0;
    for (const auto& p : pages) {
      for (const auto& t : p.texts) n += t.text.trimmed() == text;
    }
    return n;
  }
};

TEST_F(ListReportTest, AnArraySourcePrintsEachOfItsRowsOnce) {
  QPixmap bitmap(8, 8);
  std::vector<QVariantList> rows = {
      {QStringLiteral("420101"), QStringLiteral("Consulta"), QVariant::fromValue(bitmap)},
      {QStringLiteral("420102"), QStringLiteral("Visita"), QStringLiteral("x")},
      {QStringLiteral("420103"), QStringLiteral("Control"), QStringLiteral("y")},
  };
  // Position is 1-based like a record number, so row() reads rows[index - 1].
  int index = 1;
  ListSource source;
  source.is_array = true;
  source.go_top = [&] { index = 1; };
  // Clamps into 1..rows.size() and reports the real move: at index 3, skip(1) gives to = 3 and
  // moved = 0, which ends the listing.
  source.skip = [&](int n) {
    int to = std::clamp(index + n, 1, static_cast<int>(rows.size()));
    int moved = to - index;
    index = to;
    return moved;
  };
  source.row = [&] { return rows[index - 1]; };
  source.logical_len = [&] { return static_cast<int>(rows.size()); };
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(13);
  // The width of 'B' at 13 pixels is the unit for column widths: the first column is 10.5 B, the
  // second is left unset (0), and the third is 3 B.
  int b = QFontMetrics(font).horizontalAdvance(QLatin1Char('B'));

  TPreview* preview = ListReport(QStringLiteral("Nomenclador"), {"Codigo", "Descripcion", "Img"},
                                 {10 * b + b / 2, 0, 3 * b}, {true, false, false}, font, source,
                                 true, printer_.get());
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->windowTitle(), DefaultDocumentName());
  std::vector<PageDrawing> pages = Pages(preview);
  ASSERT_EQ(pages.size(), 1u);
  const PageDrawing& page = pages[0];
  for (const auto& row : rows) EXPECT_EQ(Count(pages, row[1].toString()), 1);
  EXPECT_EQ(Count(pages, QStringLiteral("x")), 0);  // the column shows blanks
  // The clamped skip leaves the source on its last row.
  EXPECT_EQ(index, 3);

  QString header;
  for (const auto& t : page.texts) {
    if (t.text.startsWith(QStringLiteral("Date: "))) header = t.text;
  }
  EXPECT_TRUE(header.startsWith(QStringLiteral("Date: ") +
                                QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) +
                                QStringLiteral(", Time: ")))
      << header.toStdString();
  // The page number is padded after "Page:", so the exact text is matched.
  ASSERT_TRUE(page.Has(QStringLiteral("Page:   1")));
  EXPECT_EQ(page.Find(QStringLiteral("Page:   1"))->text, QStringLiteral("Page:   1"));
  // Sizes: 10 "B", 80 pixels for the width not set, 3 "B"; the first
  // column right-aligned as asked.
  PrinterFont f1(RptFont{}, preview->device()->printer());
  // pb is the printer's 'B' width, which converts the screen-unit widths into printed positions.
  int pb = f1.metrics.horizontalAdvance(QLatin1Char('B'));
  const auto* code = page.Find(QStringLiteral("Codigo"));
  const auto* desc = page.Find(QStringLiteral("Descripcion"));
  const auto* mark = page.Find(QStringLiteral("Img"));
  ASSERT_TRUE(code && desc && mark);
  // One printer 'B' separates the right-aligned code column from the description.
  EXPECT_NEAR(code->right, desc->x - pb, 1);
  // The unset width becomes 80 pixels, counted in whole B: with b = 9, 80 / 9 = 8, so the mark
  // starts 8 pb plus one pb gap after the description.
  EXPECT_EQ(mark->x, desc->x + (80 / b) * pb + pb);
}

TEST_F(ListReportTest, ABrowsesReportPrintsItsRowsAndPutsTheTableBack) {
  storage::Engine engine;
  std::string path = temp_.filePath(QStringLiteral("diag")).toStdString();
  engine.DBCREATE(path, {{"CLAVE", 'C', 4, 0, 0}});
  ASSERT_TRUE(engine.DBUSEAREA(true, "", path, "DIAG", false));
  storage::WorkArea& area = engine.Current();
  // C03 is deleted as it is appended, so it must not be printed.
  for (const char* clave : {"B01", "A02", "C03", "A01"}) {
    area.DBAPPEND();
    area.FieldPut("CLAVE", storage::Value(std::string(clave)));
    if (clave[0] == 'C') area.DBDELETE();
  }
  // The CLAVE order makes the expected print order A01, A02, B01, not the append order.
  area.ORDCREATE(path, "Clave", "CLAVE");
  engine.DBSELECTAREA("DIAG");
  TWBrowse browse(nullptr, &engine,
                  [&] { return QStringList{QString::fromStdString(area.GetText("CLAVE"))}; },
                  {QStringLiteral("Clave")}, {60});
  browse.setWindowTitle(QStringLiteral("Listado de Diagnósticos"));
  area.DBGOTO(1);  // B01, the current row
  // Another table is current when the report is asked for.
  const std::string other = temp_.filePath(QStringLiteral("otra")).toStdString();
  engine.DBCREATE(other, {{"X", 'C', 1, 0, 0}});
  ASSERT_TRUE(engine.DBUSEAREA(true, "", other, "OTRA", false));

  TPreview* preview = browse.Report(std::nullopt, true, printer_.get());
  ASSERT_NE(preview, nullptr);
  std::vector<PageDrawing> pages = Pages(preview);
  EXPECT_EQ(Count(pages, QStringLiteral("Listado de Diagnósticos")), 1);
  std::vector<QString> order;
  // Keys are the only three-character texts, because the header "Clave" has five, so this collects
  // the printed row order.
  for (const auto& t : pages[0].texts) {
    if (t.text.trimmed().size() == 3) order.push_back(t.text.trimmed());
  }
  EXPECT_EQ(order, (std::vector<QString>{"A01", "A02", "B01"}));
  // The report restores the browsed table's record and selects DIAG again, although OTRA was
  // current before.
  EXPECT_EQ(area.RECNO(), 1u);
  EXPECT_EQ(engine.SELECT(), engine.SELECT("DIAG"));
}

TEST_F(ListReportTest, ATableSourceStopsWhenTheMoveMovesNoRow) {
  storage::Engine engine;
  std::string path = temp_.filePath(QStringLiteral("nomen")).toStdString();
  engine.DBCREATE(path, {{"CODIGO", 'N', 6, 0, 0}, {"DESCRIP", 'C', 20, 0, 0}});
  ASSERT_TRUE(engine.DBUSEAREA(true, "", path, "NOMEN", false));
  storage::WorkArea& area = engine.Current();
  for (int i = 1; i <= 4; ++i) {
    area.DBAPPEND();
    area.FieldPut("CODIGO", storage::Value(double(i)));
    area.FieldPut("DESCRIP", storage::Value("Practica " + std::to_string(i)));
    if (i == 2) area.DBDELETE();
  }
  ListSource source;
  source.go_top = [&] { area.DBGOTOP(); };
  // Any move that reaches EOF is undone by going to the last record and returning 0, so the report
  // stops there instead of reading past the end.
  source.skip = [&](int n) {
    area.DBSKIP(n);
    if (!area.DBEOF()) return n;
    area.DBGOBOTTOM();
    return 0;
  };
  source.row = [&] {
    return QVariantList{QString::number(area.GetNumber("CODIGO")),
                        QString::fromStdString(area.GetText("DESCRIP"))};
  };
  source.logical_len = [&] { return static_cast<int>(area.RECCOUNT()); };
  TPreview* preview = ListReport(QStringLiteral("Lista"), {"Cod", "Descripcion"}, {}, {},
                                 QFont(QStringLiteral("Arial")), source, true, printer_.get());
  std::vector<PageDrawing> pages = Pages(preview);
  // Record 2 was deleted, so only three descriptions are expected.
  EXPECT_EQ(Count(pages, QStringLiteral("Practica 1")), 1);
  EXPECT_EQ(Count(pages, QStringLiteral("Practica 2")), 0);
  EXPECT_EQ(Count(pages, QStringLiteral("Practica 3")), 1);
  EXPECT_EQ(Count(pages, QStringLiteral("Practica 4")), 1);

  // A report given no advance or while-condition runs through the current
  // work area of its engine, skipping deleted records.
  area.DBGOTOP();
  RPTBEGIN({}, {}, {}, {}, {}, false, {}, {}, false, true, {}, printer_.get());
  RPTADDCOLUMN({"Descripcion"}, 0,
               {[&] { return RValue(QString::fromStdString(area.GetText("DESCRIP"))); }});
  // The last argument asks for this column to be totaled, and cGrandTotal labels that total; the
  // single "8" is the sum.
  RPTADDCOLUMN({"Cod"}, 0, {[&] { return RValue(area.GetNumber("CODIGO"), 0); }}, 0, {}, {}, true);
  auto report = RPTEND();
  // oEngine lets the report walk the engine's current work area from the position set by DBGOTOP.
  report->oEngine = &engine;
  report->cGrandTotal = QStringLiteral("Total");
  pages = Pages(report->Activate());
  EXPECT_EQ(Count(pages, QStringLiteral("Practica 1")), 1);
  EXPECT_EQ(Count(pages, QStringLiteral("Practica 2")), 0);
  EXPECT_EQ(Count(pages, QStringLiteral("Practica 4")), 1);
  EXPECT_EQ(Count(pages, QStringLiteral("8")), 1);  // 1 + 3 + 4
  // Unlike the browse report, this walk leaves the area at end of file.
  EXPECT_TRUE(area.DBEOF());
}

}  // namespace
}  // namespace ui
