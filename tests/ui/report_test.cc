/*
 * Runs the report engine end to end and checks where its output lands on the page. Each test
 * builds a report over in-memory rows, runs it with Activate into a preview whose device records
 * every page as a picture, and plays those pages back onto a read-back device. It then compares
 * the drawn texts, rules and fills with the layout fields the report computed. The fixture puts
 * page files in a private TEMP folder and prints on a 300 dpi PDF printer, so every pixel value
 * comes from that resolution. The bStartRecord and end-action hooks let tests act part way through
 * a run, while DialogSeam records the boxes shown and answers them. Smaller tests cover the
 * page-file folder, values as text, and font and pen scaling.
 */
#include "ui/report/report.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "report_test_device.h"
#include "ui/dialog/dialog_seam.h"
#include "ui/get/picture.h"
#include "ui/report/preview.h"

namespace ui {
namespace {

using testing::PageDrawing;

using testing::Rows;

// Adds rows and the sample report to PageFolderTest, so each test starts with its own TEMP folder
// and a portrait A4 PDF printer at 300 dpi with no page margins.
class ReportTest : public testing::PageFolderTest {
 protected:
  // Fill clears the rows and resets the position to 0, so tests that loop can call it again and
  // each run starts from the first row.
  void FillRows(int n) { rows_.Fill(n); }

  // The returned unique_ptr owns the report, and report_ only borrows it. With totals false,
  // Importe and Cant are built without sums, so no totals band is reserved.
  std::unique_ptr<TReport> Define(bool totals = true) {
    auto report = testing::SampleReport(printer_.get(), &rows_, totals);
    report_ = report.get();
    return report;
  }

  // Plays each recorded page back at 300 dpi, the fixture printer's resolution, and at the
  // recorded size, so drawn positions can be compared directly with the report's pixel fields.
  std::vector<PageDrawing> Pages(TPreview* preview) {
    std::vector<PageDrawing> pages;
    TPrinter* dev = preview->device();
    for (int i = 0; i < dev->nPage(); ++i) {
      pages.push_back(testing::ReadBack(*dev->Page(i), 300, dev->RecordedSize()));
    }
    return pages;
  }

  Rows rows_;
  TReport* report_ = nullptr;
};

TEST_F(ReportTest, LayoutFollowsThePrinterMetrics) {
  FillRows(100);
  auto r = Define();
  TPreview* preview = r->Activate({}, rows_.More());
  ASSERT_NE(preview, nullptr);
  const QFontMetrics& fm = r->Font(1).metrics;
  EXPECT_EQ(QFontInfo(r->Font(1).font).family(), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(r->Font(1).cell_height, 41);  // int(10 * 300 / 72)
  EXPECT_LE(fm.height(), 41);
  EXPECT_EQ(r->nLeftMargin, 60);
  EXPECT_EQ(r->nTopMargin, 60);
  EXPECT_EQ(r->nPenWidth, 4);
  EXPECT_EQ(r->nRuleBand, 40);
  // The standard line height is the printer font's full height. The separator between columns is
  // the advance of one 'B'.
  EXPECT_EQ(r->nStdLineHeight, fm.height());
  int b = fm.horizontalAdvance(QLatin1Char('B'));
  EXPECT_EQ(r->nSeparator, b);
  // Widths: title longer than the value; value through its picture (12
  // characters, blanks counted) longer than the title; a given size.
  EXPECT_EQ(r->aColumns[0]->nWidth, fm.horizontalAdvance(QString(12, 'B')));
  EXPECT_EQ(r->aColumns[1]->nWidth, fm.horizontalAdvance(QString(12, 'B')));
  EXPECT_EQ(r->aColumns[2]->nWidth, 6 * b);
  // The report width is the three column widths plus two separators, one between each pair of
  // neighbouring columns.
  int width = r->aColumns[0]->nWidth + r->aColumns[1]->nWidth + r->aColumns[2]->nWidth + 2 * b;
  EXPECT_EQ(r->nWidth, width);
  EXPECT_EQ(r->nPageWidth, printer_->width());
  // Centres the report between the two 60-pixel margins. For example, a page 2000 wide with a
  // report 1000 wide gives 60 + (2000 - 120 - 1000) / 2 = 500.
  EXPECT_EQ(r->nMargin, 60 + (r->nPageWidth - 120 - width) / 2);
  EXPECT_EQ(r->aCols[0], r->nMargin);
  EXPECT_EQ(r->aCols[1], r->nMargin + r->aColumns[0]->nWidth + b);
  EXPECT_EQ(r->aCols[2], r->aCols[1] + r->aColumns[1]->nWidth + b);
  int h = r->nStdLineHeight;
  // The title row sits below the top margin, the header line and the title line.
  EXPECT_EQ(r->nTitleRow, 60 + h + h);
  // The bottom limit leaves room for the bottom margin, the footer line and a totals band of two
  // lines plus one rule band. Without summed columns the band goes, as checked further down.
  EXPECT_EQ(r->nBottomRow, r->nPageHeight - 60 - h - (h + h + 40));

  std::vector<PageDrawing> pages = Pages(preview);
  ASSERT_GE(pages.size(), 2u);
  const PageDrawing& p1 = pages[0];
  // Header at the report's left edge from the top margin; title centred.
  ASSERT_TRUE(p1.Has(QStringLiteral("Cabecera")));
  EXPECT_EQ(p1.Find(QStringLiteral("Cabecera"))->x, r->nMargin);
  EXPECT_EQ(p1.Find(QStringLiteral("Cabecera"))->baseline, 60 + fm.ascent());
  const auto* title = p1.Find(QStringLiteral("Listado de prueba"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->baseline, 60 + h + fm.ascent());
  // The title is centred on the report's width rather than the page's. The tolerance of 2 allows
  // for rounding at both ends of the text.
  EXPECT_NEAR((title->x + title->right) / 2.0, r->nMargin + width / 2.0, 2);
  // Column titles below the upper rule, aligned like their columns.
  EXPECT_EQ(p1.Find(QStringLiteral("Nombre largo"))->x, r->aCols[0]);
  EXPECT_EQ(p1.Find(QStringLiteral("Nombre largo"))->baseline, r->nTitleRow + 40 + fm.ascent());
  // The numeric column's title is right-aligned, like the values under it.
  EXPECT_NEAR(p1.Find(QStringLiteral("Importe"))->right, r->aCols[1] + r->aColumns[1]->nWidth, 1);
  // Rows: text left, numbers right, the first right under the lower rule.
  int first = r->nTitleRow + 40 + h + 40;
  ASSERT_TRUE(p1.Has(QStringLiteral("n1")));
  EXPECT_EQ(p1.Find(QStringLiteral("n1"))->baseline, first + fm.ascent());
  EXPECT_EQ(p1.Find(QStringLiteral("n1"))->x, r->aCols[0]);
  EXPECT_NEAR(p1.Find(QStringLiteral("1,50"))->right, r->aCols[1] + r->aColumns[1]->nWidth, 1);
  // Double rules above and below the column titles, column by column.
  int rules_at_top = 0;
  for (const auto& l : p1.lines) {
    // The double rules lie at two fixed offsets below the title row. Two segments per column over
    // three columns gives the six counted here.
    if (l.line.y1() == r->nTitleRow + 16 || l.line.y1() == r->nTitleRow + 24) ++rules_at_top;
  }
  EXPECT_EQ(rules_at_top, 6);
  // Page 1 holds as many rows as fit above the bottom limit.
  int per_page = (r->nBottomRow - first) / h;
  EXPECT_TRUE(p1.Has(QStringLiteral("n%1").arg(per_page)));
  EXPECT_FALSE(p1.Has(QStringLiteral("n%1").arg(per_page + 1)));
  const auto* top2 = pages[1].Find(QStringLiteral("n%1").arg(per_page + 1));
  ASSERT_NE(top2, nullptr);
  EXPECT_EQ(top2->baseline, first + fm.ascent());
  // Footer at the bottom margin with the page number.
  const auto* foot = p1.Find(QStringLiteral("Hoja   1"));
  ASSERT_NE(foot, nullptr);
  EXPECT_EQ(foot->baseline, r->nPageHeight - 60 - h + fm.ascent());
  // The last page's footer carries the page count, padded the same way.
  EXPECT_TRUE(pages.back().Has(QStringLiteral("Hoja %1").arg(pages.size(), 3)));
}

// Sums of quantities 1..n and of amounts 1.5 * (1..n) as printed.
QString Quantity(int n) { return QString::number(n * (n + 1) / 2); }
QString Amount(int n) {
  // The picture pads to a fixed width, so the value is trimmed. For n = 4 the sum is 15 and prints
  // as "15,00", by the same rule that turns 1234.5 into "1.234,50".
  return QString::fromStdString(TRANSFORM(1.5 * n * (n + 1) / 2, "@E 9,999,999.99")).trimmed();
}

// Number of rows "n<i>" a page shows, and the last one.
int LastRow(const PageDrawing& page) {
  int last = 0;
  for (const auto& t : page.texts) {
    // Texts such as "n" or "nx" give toInt 0 and are skipped. The value kept is the last row
    // drawn, and it is 0 for a page with no rows.
    if (t.text.startsWith('n') && t.text.mid(1).toInt() > 0) last = t.text.mid(1).toInt();
  }
  return last;
}

// 150 rows make three pages. Each page ends with a totals line whose label and sums depend on
// whether it is the last page.
TEST_F(ReportTest, EveryPageEndsWithTheRunningTotalsAndTheLastWithTheGrandTotal) {
  FillRows(150);
  auto r = Define();
  TPreview* preview = r->Activate({}, rows_.More());
  ASSERT_NE(preview, nullptr);
  std::vector<PageDrawing> pages = Pages(preview);
  ASSERT_EQ(pages.size(), 3u);
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    const PageDrawing& p = pages[i];
    int upto = LastRow(p);
    bool last = i + 1 == pages.size();
    // Only the page that holds row 150 counts as the last page.
    EXPECT_EQ(last, upto == 150);
    const auto* label =
        p.Find(last ? QStringLiteral("Total General") : QStringLiteral("Total Parcial Pagina:"));
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(
        p.Has(last ? QStringLiteral("Total Parcial Pagina:") : QStringLiteral("Total General")));
    EXPECT_EQ(label->x, r->aCols[0]);
    // Sums of every row so far, on the label's line, in their columns.
    const auto* amount = p.Find(Amount(upto));
    const auto* quantity = p.Find(Quantity(upto));
    ASSERT_NE(amount, nullptr);
    ASSERT_NE(quantity, nullptr);
    EXPECT_EQ(amount->baseline, label->baseline);
    EXPECT_EQ(quantity->baseline, label->baseline);
    EXPECT_NEAR(quantity->right, r->aCols[2] + r->aColumns[2]->nWidth, 1);
    // The label sits on an opaque (white) background.
    bool opaque = false;
    // Fills are shapes the read-back engine did not class as rules. A fill starting at column 0
    // that covers a point 2 pixels inside the label shows that a background was painted under the
    // text.
    for (const QRectF& f : p.fills) {
      if (qRound(f.left()) == r->aCols[0] &&
          f.contains(QPointF(label->x + 2, label->baseline - 2))) {
        opaque = true;
      }
    }
    EXPECT_TRUE(opaque);
  }
}

// Checks that right-aligned values end exactly at the column's right edge, measured by the font's
// shaped advance.
TEST_F(ReportTest, RightAlignedNumbersEndAtTheColumnEdgeByTheirShapedWidth) {
  // Rows whose amounts and quantities repeat digits that the font kerns.
  rows_.rows.clear();
  for (int i : {1, 11, 111, 1111, 11111, 7171, 104, 1000001, 4444, 77}) {
    // These are custom rows, so Fill is not called; pos stays at the fixture's initial 0.
    rows_.rows.push_back({QStringLiteral("n%1").arg(i), RValue(i * 1.01, 2), RValue(i)});
  }
  auto r = Define();
  TPreview* preview = r->Activate({}, rows_.More());
  ASSERT_NE(preview, nullptr);
  const QFontMetrics& fm = r->Font(1).metrics;
  int checked = 0;
  for (const PageDrawing& p : Pages(preview)) {
    for (const testing::DrawnText& t : p.texts) {
      for (int c : {1, 2}) {
        const int left = r->aCols[c], right = left + r->aColumns[c]->nWidth;
        // Considers only texts that start inside column c at or below the first data row, which
        // excludes the column titles.
        if (t.x < left || t.x >= right || t.baseline < r->nFirstRow) continue;
        SCOPED_TRACE(t.text.toStdString());
        // An exact match means the engine placed each value by the width of the whole shaped
        // string, so kerning between repeated digits does not shift the right end.
        EXPECT_EQ(t.x, right - fm.horizontalAdvance(t.text));
        ++checked;
      }
    }
  }
  // Ten rows fit on one page, so only the grand total line is added, and it has a value in both
  // summed columns.
  EXPECT_EQ(checked, 2 * (10 + 1));  // every row and the grand totals
}

TEST_F(ReportTest, NoRowsGiveOnePageWithZeroTotals) {
  FillRows(0);
  auto r = Define();
  TPreview* preview = r->Activate({}, rows_.More());
  ASSERT_NE(preview, nullptr);
  std::vector<PageDrawing> pages = Pages(preview);
  ASSERT_EQ(pages.size(), 1u);
  for (const char* s : {"Cabecera", "Listado de prueba", "Nombre largo", "Importe", "Cant",
                        "Total General", "0,00", "0", "Hoja   1"}) {
    EXPECT_TRUE(pages[0].Has(QString::fromUtf8(s))) << s;
  }
  // The totals rule comes right below the column titles.
  int first = r->nTitleRow + 40 + r->nStdLineHeight + 40;
  EXPECT_EQ(pages[0].Find(QStringLiteral("Total General"))->baseline,
            first + 40 + r->Font(1).metrics.ascent());
}

TEST_F(ReportTest, WithoutSummedColumnsNoTotalsLineIsPrinted) {
  FillRows(3);
  auto r = Define(/*totals=*/false);
  std::vector<PageDrawing> pages = Pages(r->Activate({}, rows_.More()));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_FALSE(pages[0].Has(QStringLiteral("Total General")));
  // 1 + 2 + 3 = 6 would be the Cant sum, so its absence shows no sum was drawn.
  EXPECT_FALSE(pages[0].Has(QStringLiteral("6")));
  // Without summed columns, the bottom limit keeps only the margin and the footer line.
  EXPECT_EQ(r->nBottomRow, r->nPageHeight - 60 - r->nStdLineHeight);
}

// A page whose rows end exactly on the bottom limit: the page size is
// chosen so that the room for rows is a whole number of lines.
TEST_F(ReportTest, ALineThatFillsThePageExactlyEndsIt) {
  FillRows(200);
  int per_page = 0;
  // Tries page heights from 600 to 699 points until the room for rows is a whole number of data
  // lines. Each trial builds the report on the new printer_, and Layout fills the metrics without
  // running any rows.
  for (int points = 600; points < 700 && per_page == 0; ++points) {
    printer_ = testing::PdfPrinter(
        temp_.filePath(QStringLiteral("out.pdf")),
        QPageSize(QSize(595, points), QPageSize::Point, {}, QPageSize::ExactMatch));
    auto trial = Define();
    trial->Layout();
    if ((trial->nBottomRow - trial->nFirstRow) % trial->nDataHeight == 0) {
      per_page = (trial->nBottomRow - trial->nFirstRow) / trial->nDataHeight;
    }
  }
  ASSERT_GT(per_page, 0);
  // Exactly per_page rows fill page 1 to its limit, so the end action finds itself on page 2.
  FillRows(per_page);
  auto r = Define();
  int ended = 0;
  TPreview* preview = r->Activate({}, rows_.More(), {}, [&](TReport* rep) {
    ended = rep->nPage;
    rep->Say(1, QStringLiteral("Fin del listado"));
    rep->NewLine();
  });
  std::vector<PageDrawing> pages = Pages(preview);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(ended, 2);
  EXPECT_EQ(LastRow(pages[0]), per_page);
  EXPECT_TRUE(pages[0].Has(QStringLiteral("Total Parcial Pagina:")));
  // Page 2 holds no data rows, only the header, the end-action text and the grand total.
  EXPECT_EQ(LastRow(pages[1]), 0);
  for (const char* s :
       {"Cabecera", "Nombre largo", "Fin del listado", "Total General", "Hoja   2"}) {
    EXPECT_TRUE(pages[1].Has(QString::fromUtf8(s))) << s;
  }
  EXPECT_TRUE(pages[1].Has(Amount(per_page)));
}

TEST_F(ReportTest, EndActionLinesThatDoNotFitGoOnANewPage) {
  FillRows(200);
  auto probe = Define();
  probe->Layout();
  // Precondition: the space left under the last full row is more than zero but less than one line.
  ASSERT_NE((probe->nBottomRow - probe->nFirstRow) % probe->nDataHeight, 0);
  int per_page = (probe->nBottomRow - probe->nFirstRow) / probe->nDataHeight;
  probe.reset();
  FillRows(per_page);
  auto r = Define();
  TPreview* preview = r->Activate({}, rows_.More(), {}, [](TReport* rep) {
    rep->Say(1, QStringLiteral("fin uno"));
    rep->NewLine();
    rep->Say(1, QStringLiteral("fin dos"));
    rep->NewLine();
  });
  std::vector<PageDrawing> pages = Pages(preview);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(pages[0].Has(QStringLiteral("fin uno")));
  EXPECT_TRUE(pages[0].Has(QStringLiteral("Total Parcial Pagina:")));
  // The first end line still fits on page 1, and the second forces a new page.
  EXPECT_TRUE(pages[1].Has(QStringLiteral("fin dos")));
  EXPECT_TRUE(pages[1].Has(QStringLiteral("Total General")));
  // On a page without rows the end action's lines start below the titles.
  EXPECT_EQ(pages[1].Find(QStringLiteral("fin dos"))->baseline,
            r->nFirstRow + r->Font(1).metrics.ascent());
}

// Checks Say placement by column and the rule that Separator draws under each column.
TEST_F(ReportTest, SayAlignsOnColumnsAndSeparatorRulesEveryColumn) {
  FillRows(2);
  auto r = Define(false);
  TPreview* preview = r->Activate({}, rows_.More(), {}, [](TReport* rep) {
    rep->Separator();
    // The test expects the last argument to set alignment: 2 right-aligns, 3 centres and 1
    // left-aligns. Column 99 lies past the last column and is expected at the first column's edge.
    rep->Say(2, QStringLiteral("derecha   "), 1, 2);
    rep->Say(3, QStringLiteral("c"), 1, 3);
    rep->Say(99, QStringLiteral("izq"), 7, 1);
  });
  PageDrawing page = Pages(preview)[0];
  // Separator falls on the line after the two data rows.
  int row = r->nFirstRow + 2 * r->nStdLineHeight;
  int lines_at_row = 0;
  for (const auto& l : page.lines) lines_at_row += qRound(l.line.y1()) == row;
  // Separator draws one rule per column, three in all.
  EXPECT_EQ(lines_at_row, 3);
  const auto* right = page.Find(QStringLiteral("derecha"));
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->text, QStringLiteral("derecha"));  // trailing blanks dropped
  EXPECT_NEAR(right->right, r->aCols[1] + r->aColumns[1]->nWidth, 1);
  // Text after a separator sits four pen widths below the rule.
  EXPECT_EQ(right->baseline, row + 4 * r->nPenWidth + r->Font(1).metrics.ascent());
  const auto* centre = page.Find(QStringLiteral("c"));
  EXPECT_NEAR((centre->x + centre->right) / 2.0, r->aCols[2] + r->aColumns[2]->nWidth / 2.0, 1);
  EXPECT_EQ(page.Find(QStringLiteral("izq"))->x, r->aCols[0]);
}

TEST_F(ReportTest, ValuesWiderThanTheirColumnAreCutAtItsEdges) {
  rows_.rows = {{QStringLiteral("ab"), RValue(5)},
                {QStringLiteral("abcdefghijklmnopqrstuvwxyz"), RValue(123456789)}};
  RPTBEGIN({}, {}, {}, {}, {}, false, {}, {}, false, true, {}, printer_.get());
  RPTADDCOLUMN({QStringLiteral("T")}, 0, {rows_.Col(0)});
  RPTADDCOLUMN({QStringLiteral("N")}, 0, {rows_.Col(1)});
  auto r = RPTEND();
  rows_.Attach(r.get());
  PageDrawing page = Pages(r->Activate({}, rows_.More()))[0];
  // Both columns are two "B" wide (from the first row).
  QString text, number;
  for (const auto& t : page.texts) {
    if (t.text.startsWith(QStringLiteral("abc"))) text = t.text;
    if (t.text.endsWith(QStringLiteral("789"))) number = t.text;
    if (t.text.startsWith(QStringLiteral("abc")) || t.text.endsWith(QStringLiteral("789"))) {
      // nSeparator is one 'B' advance, so this bounds each cut text to the two-'B' column plus one
      // pixel of rounding.
      EXPECT_LE(t.right - t.x, 2 * r->nSeparator + 1);
    }
  }
  // Text is cut at the right and keeps its start. A number is cut at the left and keeps its end,
  // matching its right alignment.
  EXPECT_TRUE(QStringLiteral("abcdefghijklmnopqrstuvwxyz").startsWith(text));
  EXPECT_LT(text.size(), 26);
  EXPECT_TRUE(QStringLiteral("123456789").endsWith(number));
  EXPECT_LT(number.size(), 9);
}

// Eight columns of twelve characters: wider than A4 portrait, narrower than
// landscape.
std::unique_ptr<TReport> Wide(QPrinter* printer, Rows* rows, int size) {
  RPTBEGIN({}, {}, {}, {}, {}, false, {}, {}, false, true, {}, printer);
  for (int i = 0; i < 8; ++i) {
    // Each of the eight columns shows the same value column and uses the given size as its width
    // in characters.
    RPTADDCOLUMN({QStringLiteral("Col%1").arg(i + 1)}, 0, {rows->Col(0)}, size);
  }
  auto r = RPTEND();
  rows->Attach(r.get());
  return r;
}

// Twelve-character columns fit only in landscape, so the run lays out on a landscape page.
TEST_F(ReportTest, TooWideForPortraitIsLaidOutInLandscape) {
  FillRows(3);
  auto r = Wide(printer_.get(), &rows_, 12);
  TPreview* preview = r->Activate({}, rows_.More());
  ASSERT_NE(preview, nullptr);
  // The preview's device carries its own printer, so its orientation can differ from printer_.
  QPrinter* used = preview->device()->printer();
  EXPECT_EQ(used->pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_EQ(r->nPageWidth, used->width());
  EXPECT_GT(r->nPageWidth, r->nPageHeight);
  // Pages are recorded at the landscape size used for the layout.
  EXPECT_EQ(preview->device()->RecordedSize(), QSize(r->nPageWidth, r->nPageHeight));
  EXPECT_TRUE(Pages(preview)[0].Has(QStringLiteral("Col8")));
  // The chosen printer itself stays in portrait.
  EXPECT_EQ(printer_->pageLayout().orientation(), QPageLayout::Portrait);
}

TEST_F(ReportTest, TooWideEvenInLandscapeAsksAndCutsTheColumns) {
  // The first pass answers No and the second answers Yes to the box asking whether to go on.
  for (bool go_on : {false, true}) {
    SCOPED_TRACE(go_on);
    FillRows(3);
    DialogSeam seam;
    seam.ClickOnNext(go_on ? QStringLiteral("&Sí") : QStringLiteral("&No"));
    auto r = Wide(printer_.get(), &rows_, 20);
    TPreview* preview = r->Activate({}, rows_.More());
    ASSERT_GE(seam.shown().size(), 1u);
    EXPECT_EQ(seam.shown()[0].kind, BoxKind::kYesNo);
    // With No, the run ends before any progress window and returns no preview.
    if (!go_on) {
      EXPECT_EQ(preview, nullptr);
      EXPECT_EQ(seam.shown().size(), 1u);  // no progress window either
      continue;
    }
    ASSERT_NE(preview, nullptr);
    // With Yes, the report is clamped to the page: its width equals the page width and it starts
    // at the left margin.
    EXPECT_EQ(r->nWidth, r->nPageWidth);
    EXPECT_EQ(r->nMargin, r->nLeftMargin);
    PageDrawing page = Pages(preview)[0];
    EXPECT_TRUE(page.Has(QStringLiteral("Col1")));
    EXPECT_FALSE(page.Has(QStringLiteral("Col8")));
    // Columns that do not fit are dropped, so no text runs past the page's right edge, allowing
    // one pixel for rounding.
    for (const auto& t : page.texts) EXPECT_LE(t.right, r->nPageWidth + 1) << t.text.toStdString();
  }
}

// "&Cancelar", Escape or the close box on page 2: no further row, no end
// action, no preview, and the pages made are gone with their files.
TEST_F(ReportTest, CancellingTheProgressWindowStopsTheRunWithoutAPreview) {
  enum class Como { kBoton, kEscape, kCierre };
  for (Como como : {Como::kBoton, Como::kEscape, Como::kCierre}) {
    SCOPED_TRACE(static_cast<int>(como));
    FillRows(1000);
    auto r = Define();
    bool ended = false;
    int last_row = 0;
    QStringList files;
    // The hook runs before each record. last_row tracks how far the run got.
    r->bStartRecord = [&](TReport* rep) {
      last_row = rep->nCounter + 1;
      // Acts only once, at the first record of page 2. Filling files here also blocks a second
      // cancel in the same run.
      if (rep->nPage != 2 || !files.isEmpty()) return;
      files = rep->oDevice()->aMeta();
      QWidget* window = QApplication::activeModalWidget();
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(window->windowTitle(), QStringLiteral("Prueba"));
      // The progress window shows the page count under these object names.
      EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("101"))->text(), QStringLiteral("2"));
      auto* cancel = window->findChild<QPushButton*>(QStringLiteral("2"));
      ASSERT_NE(cancel, nullptr);
      if (como == Como::kBoton) QTest::mouseClick(cancel, Qt::LeftButton);
      if (como == Como::kEscape) QTest::keyClick(window, Qt::Key_Escape);
      if (como == Como::kCierre) window->close();
    };
    TPreview* preview = r->Activate({}, rows_.More(), {}, [&](TReport*) { ended = true; });
    EXPECT_EQ(preview, nullptr);
    // Cancelling sets lBreak, and neither the remaining rows nor the end action run.
    EXPECT_TRUE(r->lBreak);
    EXPECT_FALSE(ended);
    EXPECT_LT(last_row, 1000);
    ASSERT_FALSE(files.isEmpty());
    // Page files already written are deleted when the run is cancelled.
    for (const QString& f : files) EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    for (QWidget* w : QApplication::topLevelWidgets()) {
      EXPECT_EQ(qobject_cast<TPreview*>(w), nullptr);
    }
  }
}

// A run still making pages when its time is up opens the preview on the
// pages made, the progress window gone; the count grows and print waits for
// the last page.  "Detener" stops the run keeping the pages made; closing the
// preview stops it and drops them.
TEST_F(ReportTest, ALongRunShowsItsFirstPagesWhileTheRestAreMade) {
  FillRows(1000);
  int all_pages = 0;
  {
    auto r = Define();
    // -1 disables the early preview, so this run goes to the end and gives the full page count.
    r->nPreviewAfterMs = -1;
    TPreview* whole = r->Activate({}, rows_.More());
    ASSERT_NE(whole, nullptr);
    all_pages = whole->PageCount();
    delete whole;
  }
  ASSERT_GT(all_pages, 4);
  enum class Como { kHastaElFin, kDetener, kCerrar };
  for (Como como : {Como::kHastaElFin, Como::kDetener, Como::kCerrar}) {
    SCOPED_TRACE(static_cast<int>(como));
    FillRows(1000);
    auto r = Define();
    r->nPreviewAfterMs = 0;  // at the end of the first page
    bool ended = false;
    TPreview* during = nullptr;
    QStringList files;
    r->bStartRecord = [&](TReport* rep) {
      // Acts once, at the first record of page 3, while the early preview is already showing.
      if (rep->nPage != 3 || during != nullptr) return;
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* p = qobject_cast<TPreview*>(w); p && p->isVisible()) during = p;
        if (w->findChild<QLabel*>(QStringLiteral("101"))) {
          EXPECT_FALSE(w->isVisible());
        }
      }
      ASSERT_NE(during, nullptr);
      EXPECT_EQ(during->PageCount(), 2);
      // Printing stays disabled while pages are still being made, and a stop action is offered.
      EXPECT_FALSE(during->action("print")->isEnabled());
      ASSERT_NE(during->action("stop"), nullptr);
      files = rep->oDevice()->aMeta();
      if (como == Como::kDetener) during->action("stop")->trigger();
      if (como == Como::kCerrar) during->close();
    };
    TPreview* preview = r->Activate({}, rows_.More(), {}, [&](TReport*) { ended = true; });
    ASSERT_NE(during, nullptr);
    switch (como) {
      case Como::kHastaElFin:
        EXPECT_EQ(preview, during);
        EXPECT_TRUE(ended);
        EXPECT_EQ(preview->PageCount(), all_pages);
        EXPECT_EQ(preview->findChild<QLabel*>(QStringLiteral("page"))->text(),
                  QStringLiteral("Página: 1 / %1").arg(all_pages));
        break;
      case Como::kDetener:
        EXPECT_EQ(preview, during);
        EXPECT_FALSE(ended);
        // Stopping keeps the two pages shown plus page 3, which was in progress.
        EXPECT_EQ(preview->PageCount(), 3);
        // No grand total for a report stopped part way, and the title says so.
        EXPECT_FALSE(Pages(preview)[2].Has(QStringLiteral("Total General")));
        EXPECT_TRUE(Pages(preview)[2].Has(QStringLiteral("Total Parcial Pagina:")));
        EXPECT_TRUE(preview->windowTitle().endsWith(QStringLiteral("(Detenido: Faltan Páginas)")));
        break;
      case Como::kCerrar:
        EXPECT_EQ(preview, nullptr);
        EXPECT_FALSE(ended);
        // Closing the preview deletes it later, so deferred deletes are flushed before the files
        // are checked.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QString& f : files) EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
        continue;
    }
    // Once the run is over, printing is enabled again and the stop action is removed.
    EXPECT_TRUE(preview->action("print")->isEnabled());
    EXPECT_EQ(preview->action("stop"), nullptr);
    delete preview;
  }
}

TEST_F(ReportTest, PagesAreFilesInTempRemovedWhenThePreviewCloses) {
  FillRows(150);
  auto r = Define();
  TPreview* preview = r->Activate({}, rows_.More());
  QStringList files = preview->device()->aMeta();
  // 150 rows give three pages, as in the totals test, with one file per page in the fixture's TEMP
  // folder.
  ASSERT_EQ(files.size(), 3);
  for (const QString& f : files) {
    EXPECT_EQ(QFileInfo(f).absolutePath(), QDir(temp_.path()).absolutePath());
    EXPECT_TRUE(QFile::exists(f));
  }
  preview->close();
  // Closing leads to deferred deletion, so events are processed and deferred deletes flushed
  // before the files are checked.
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (const QString& f : files) EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
}

TEST_F(ReportTest, PageFilesThatCannotBeMadeAreReportedOnceAndKeptInMemory) {
  // TearDown unsets TEMP afterwards, so this setting does not reach later tests.
  qputenv("TEMP", "/proc");  // exists, but holds no new files
  FillRows(150);
  DialogSeam seam;
  // The first box, the progress window, is left to run. The second, the warning, is answered with
  // Return.
  seam.ActOnNext([](QDialog*) {});  // the progress window runs by itself
  seam.PressOnNext(Qt::Key_Return);
  auto r = Define();
  TPreview* preview = r->Activate({}, rows_.More());
  ASSERT_NE(preview, nullptr);
  // The warning appears once, even though the run writes three pages.
  ASSERT_EQ(seam.shown().size(), 2u);  // the progress window, one warning
  EXPECT_EQ(seam.shown()[0].kind, BoxKind::kMeter);
  EXPECT_EQ(seam.shown()[0].caption, QStringLiteral("Prueba"));
  EXPECT_EQ(seam.shown()[1].kind, BoxKind::kAlert);
  EXPECT_EQ(seam.shown()[1].caption, QStringLiteral("Printer object Error"));
  EXPECT_EQ(seam.shown()[1].text, QStringLiteral("The temporal metafile could not be created"));
  EXPECT_EQ(seam.unanswered(), 0);
  // Pages that could not be written to files are still all there and complete.
  EXPECT_EQ(preview->PageCount(), 3);
  EXPECT_TRUE(Pages(preview)[2].Has(QStringLiteral("Total General")));
}

TEST_F(ReportTest, RowConditionSkipsRowsAndLineSetsFollowTheirAlignment) {
  FillRows(10);
  auto self = std::make_shared<TReport*>(nullptr);
  *self = RPTBEGIN({Text(QString())}, {Text(QStringLiteral("derecha"))},
                   {Text(QStringLiteral("centro")), Text(QStringLiteral("segunda"))}, {}, {}, false,
                   {}, {}, false, true, {}, printer_.get(), {}, QStringLiteral("LEFT"),
                   QStringLiteral("right"), QStringLiteral("CENTERED"));
  RPTADDCOLUMN({QStringLiteral("Nombre")}, 0, {rows_.Col(0)});
  RPTADDCOLUMN({QStringLiteral("Cant")}, 0, {rows_.Col(2)}, 0, {}, {}, true);
  auto r = RPTEND();
  rows_.Attach(r.get());
  int started = 0;
  r->bStartRecord = [&](TReport*) { ++started; };
  // Rows print only when pos is odd, so n2, n4 up to n10 appear and n1 (pos 0) is skipped.
  TPreview* preview = r->Activate([this] { return rows_.pos % 2 == 1; }, rows_.More());
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->windowTitle(), DefaultDocumentName());
  PageDrawing page = Pages(preview)[0];
  EXPECT_EQ(started, 5);
  // nCounter counts every row moved through, whether printed or skipped, while the start hook
  // fires only for printed rows.
  EXPECT_EQ(r->nCounter, 10);
  EXPECT_TRUE(page.Has(QStringLiteral("n2")));
  EXPECT_FALSE(page.Has(QStringLiteral("n1")));
  EXPECT_TRUE(page.Has(QStringLiteral("30")));  // 2 + 4 + 6 + 8 + 10
  // The empty title takes no room; the header ends at the right edge; the
  // footer lines are centred, the first one footer-height above the
  // bottom margin.
  int h = r->nStdLineHeight;
  // The empty title leaves the title row directly under the header line.
  EXPECT_EQ(r->nTitleRow, 60 + h);
  EXPECT_NEAR(page.Find(QStringLiteral("derecha"))->right, r->nMargin + r->nWidth, 1);
  const auto* centre = page.Find(QStringLiteral("centro"));
  EXPECT_NEAR((centre->x + centre->right) / 2.0, r->nMargin + r->nWidth / 2.0, 1);
  EXPECT_EQ(centre->baseline, r->nPageHeight - 60 - 2 * h + r->Font(1).metrics.ascent());
  EXPECT_EQ(page.Find(QStringLiteral("segunda"))->baseline, centre->baseline + h);
}

// The folder comes from TEMP when that folder exists, otherwise from TMP, otherwise from the
// system temporary folder. A trailing slash or backslash is dropped.
TEST(PageFolderTest, TempThenTmpThenTheSystemFolder) {
  QTemporaryDir a, b;
  struct Case {
    QByteArray temp, tmp;
    QString folder;
  } cases[] = {
      {a.path().toLocal8Bit() + "/", b.path().toLocal8Bit(), a.path()},
      {{}, b.path().toLocal8Bit() + "\\", b.path()},
      {"/no/such/folder", b.path().toLocal8Bit(), QDir::tempPath()},
      {{}, {}, QDir::tempPath()},
  };
  for (const Case& c : cases) {
    // Unset or set each variable for this case, so nothing carries over from the previous one.
    c.temp.isEmpty() ? qunsetenv("TEMP") : qputenv("TEMP", c.temp);
    c.tmp.isEmpty() ? qunsetenv("TMP") : qputenv("TMP", c.tmp);
    EXPECT_EQ(TPrinter::PageFolder(), c.folder) << c.temp.data() << " " << c.tmp.data();
  }
  // Clears both variables so later tests see neither.
  qunsetenv("TEMP");
  qunsetenv("TMP");
}

TEST(ReportValueTest, ValuesAsText) {
  struct Case {
    RValue value;
    const char* picture;
    const char* text;
  } cases[] = {
      {RValue(12.5, 2), "", "12.50"},
      {RValue(-7), "", "-7"},
      {RValue(1234.5, 2), "@E 9,999,999.99", "    1.234,50"},
      {RValue(930), "@R 99:99", " 9:30"},
      {RValue(storage::Date{2009, 11, 3}), "", "03/11/2009"},
      {RValue(true), "", ".T."},
      {RValue(false), "", ".F."},
      {RValue(QStringLiteral("Página  ")), "", "Página  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CVALTOSTR(c.value, QString::fromUtf8(c.picture)), QString::fromUtf8(c.text))
        << c.text;
  }
}

// Checks that fonts and pens are scaled from points to 300 dpi printer pixels, truncating.
TEST(ReportFontTest, FontsAndPensAreRecreatedForThePrinter) {
  auto printer = testing::PdfPrinter(QStringLiteral("/dev/null"));
  // Bold Arial at 11 points is expected to resolve to Liberation Sans.
  PrinterFont eleven(RptFont::Points(QStringLiteral("Arial"), 11, true), printer.get());
  EXPECT_EQ(eleven.cell_height, 45);  // int(11 * 300 / 72)
  EXPECT_EQ(eleven.avg_width, 20);    // int(0.44 * 11 * 300 / 72)
  EXPECT_LE(eleven.metrics.height(), 45);
  EXPECT_GE(eleven.metrics.height(), 43);
  EXPECT_TRUE(eleven.font.bold());
  EXPECT_EQ(QFontInfo(eleven.font).family(), QStringLiteral("Liberation Sans"));
  EXPECT_NEAR(AverageCharWidth(eleven.font, printer.get()), 20, 0.5);
  PrinterFont narrow(RptFont{QStringLiteral("ARIAL"), -10, 4, false, true}, printer.get());
  EXPECT_EQ(narrow.avg_width, 16);  // int(4 * 300 / 72)
  EXPECT_NEAR(AverageCharWidth(narrow.font, printer.get()), 16, 0.5);
  EXPECT_TRUE(narrow.font.italic());
  // A pen of 2 gives 2 * 300 / 72 = 8.33, truncated to 8.
  EXPECT_EQ(PrinterPenWidth(RptPen{2}, printer.get()), 8);
}

}  // namespace
}  // namespace ui
