// The report engine (TReport): lays a listing out on printer pages, records
// each page into a page file and opens the print preview on them.
//
// A report is defined with RPTBEGIN, RPTADDCOLUMN and RPTEND, given its
// actions, and run with Activate.  All positions are printer pixels.
//
// Layout (computed by Activate before the first page, from the printer's
// metrics; "B" is measured in font 1):
//   margins            dpi / 5 on every side (0.2 inch)
//   nStdLineHeight     height of "B"; nSeparator: width of "B"
//   nRuleBand          10 x the width of pen 1 re-created for the printer
//   column width       nSize x nSeparator, or as many "B" as the longer of
//                      the title and the first row's value as text
//   nWidth             columns plus a gap between each two, at least the
//                      widest header/title/footer line, at most the page
//   nMargin            left margin + the report centred between the margins
//   aCols              column starts, nMargin first, width + gap apart
//   nTitleRow          top margin + header height + title height
//   nBottomRow         page height - bottom margin - footer height, less
//                      nStdLineHeight + the data line height + the rule
//                      band of nTotalLine (when it draws one) with totals
// A report wider than a portrait page is laid out in landscape; one still
// too wide for the page is drawn smaller to fit between the margins, down
// to kSmallestScale of its size; one wider yet asks whether to go on (then
// columns are cut at the page edge).  Positions are then in the report's
// own units, the page and margins measured in them too.
//
// Running: each row that the row condition lets through gets bStartRecord,
// its line and the advance (bSkip(1), else the next record of the engine's
// current work area) until lBreak or the while-condition fails.  A line
// that would pass nBottomRow starts a new page; a line that reaches it ends
// the page after it.  Every page ends with the totals (when a column sums):
// nTotalLine, cPageTotal (cGrandTotal on the last page) and every nTotal so
// far, then the footer.  Cancelling the progress window ("&Cancelar" or
// Escape) stops the run: no further row, no end action, the pages made so
// far are dropped with their files and no preview opens.
//
// A run still making pages nPreviewAfterMs after it began opens the preview
// at the end of the page being made: the progress window goes, the preview
// shows the pages made so far and its page count grows as the rest are made
// behind it (handled between rows, as the progress window was).  Until the
// last page, the preview does not print and offers "Detener", which stops
// the run keeping the pages made (no end action; the last page closes with
// the page total label, not the grand total's, and the preview's title says
// the report was stopped); closing the preview stops the run and drops them.
#ifndef PRESTADORES_UI_REPORT_REPORT_H_
#define PRESTADORES_UI_REPORT_REPORT_H_

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/report/report_column.h"
#include "ui/report/report_font.h"
#include "ui/report/report_line.h"
#include "ui/report/report_value.h"
#include "ui/report/tprinter.h"

class QPainter;
class QPrinter;

namespace storage {
class Engine;
}

namespace ui {

class TPreview;
class TReport;
class TextWidths;

using RptAction = std::function<void(TReport*)>;
using RptCondition = std::function<bool()>;

class TReport {
 public:
  TReport();
  ~TReport();
  TReport(const TReport&) = delete;
  TReport& operator=(const TReport&) = delete;

  // Definition.
  TRLine oTitle, oHeader, oFooter;
  std::vector<RptFont> aFont;
  std::vector<RptPen> aPen;
  std::vector<std::unique_ptr<TRColumn>> aColumns;
  QString cName;          // document name
  QString cFile;          // name a PDF file is offered under; empty: cName
  bool lCreated = false;  // false: the report produces nothing

  // Set by the program between RPTBEGIN and Activate.
  std::function<void(int)> bSkip;
  RptAction bStartRecord;
  QString cGrandTotal, cPageTotal;
  int nTitleUpLine = 2, nTitleDnLine = 2, nTotalLine = 2, nGroupLine = 1;
  // The table layer whose current work area is the data source when no
  // bSkip or while-condition is given.
  storage::Engine* oEngine = nullptr;
  std::any Cargo;
  // See "A run still making pages" above; negative: the preview opens only
  // once every page is made.
  int nPreviewAfterMs = 300;

  // Run state.
  int nPage = 0;
  int nRow = 0;
  int nCounter = 0;  // rows advanced over
  bool lBreak = false;
  bool lFinish = false;

  // Layout, set by Activate.
  int nPageWidth = 0, nPageHeight = 0;
  int nLeftMargin = 0, nRightMargin = 0, nTopMargin = 0, nBottomMargin = 0;
  int nStdLineHeight = 0, nSeparator = 0, nRuleBand = 0, nPenWidth = 0;
  int nDataHeight = 0, nTitleHeight = 0;
  int nWidth = 0, nMargin = 0, nTitleRow = 0, nBottomRow = 0;
  int nFirstRow = 0;  // where a page's first line goes
  std::vector<int> aCols;

  // Runs the report: makes every page under the progress window and opens
  // the preview on them.  Returns the preview window (not modal, deleted
  // when closed), or nullptr when nothing was produced or the user
  // cancelled (lBreak).
  TPreview* Activate(RptCondition for_condition = {}, RptCondition while_condition = {},
                     RptAction start = {}, RptAction end = {});

  // Within actions.  Say prints `text` (trailing blanks dropped, not cut)
  // on the current line, or at `row`: `align` 1 from column `col`'s left
  // edge, 2 ending at its right edge, 3 centred on it.  Bad column or font
  // numbers give 1.
  void Say(int col, const QString& text, int font = 1, int align = 1,
           std::optional<int> row = std::nullopt);
  // A rule with pen 1 under every column, then NewLine(4 x pen width).
  void Separator();
  // Breaks the page when a line `height` high (default nStdLineHeight) would
  // not fit, then moves down by it; does not move while no line has been
  // printed below the column titles of the page.
  void NewLine(std::optional<int> height = std::nullopt);

  // The page device (nullptr when the report was not created).
  TPrinter* oDevice() const { return device_.get(); }
  // Printer fonts, 1-based as the program numbers them.
  const PrinterFont& Font(int n) const;

  // Used by RPTBEGIN: picks the printer and re-creates fonts and pens.
  void Create(QPrinter* printer);
  // Computes the layout for the device's current page.  Returns false when
  // the report is wider than the page.
  bool Layout();
  // Makes every page (called inside the progress window); a run cancelled
  // before it starts (lBreak already set) makes only an empty last page.
  void Play();
  // Called by the progress window on each new page.
  std::function<void(int)> on_page;
  // Called when the preview opens before the last page: the progress window
  // goes.
  std::function<void()> on_preview;

 private:
  bool HasTotals() const;
  // The window the preview belongs to: the program's main window.
  static QWidget* Owner();
  // Opens the preview on the pages made so far (see nPreviewAfterMs).
  void OpenEarly();
  void StartPage();
  void EndPage();
  void PrintLine();
  void Advance();
  void DrawRule(int kind);
  void SayTotals();
  // Width of `text` in `fm`, remembered for texts seen before.
  int TextWidth(const QFontMetrics& fm, const QString& text) const;
  // Cuts `text` until it fits `width` (from the left when right-aligned) and
  // returns its width.
  int CutText(const QFontMetrics& fm, QString* text, int width, RptAlign align) const;
  void DrawInBox(const QFontMetrics& fm, int left, int width, int top, QString text,
                 RptAlign align);
  // Draws `text` at `at` in the painter's font, which is font `font`, and
  // says it in the page's list.
  void DrawText(int font, QPoint at, const QString& text);
  void DrawLine(int x1, int y1, int x2, int y2);

  std::shared_ptr<TPrinter> device_;
  std::vector<std::unique_ptr<PrinterFont>> fonts_;
  std::vector<int> pens_;
  QPainter* painter_ = nullptr;
  PageList* list_ = nullptr;   // the page's list, beside painter_
  std::vector<int> font_ids_;  // fonts_' indexes in the device's font table
  RptCondition for_, while_;
  RptAction start_, end_;
  bool lines_on_page_ = false;
  mutable QHash<QString, int> width_cache_;   // see TextWidth
  std::unique_ptr<TextWidths> quick_widths_;  // font 1's, see TextWidth
  mutable const QFontMetrics* width_metrics_ = nullptr;
  // The least a report too wide for a landscape page is drawn at.
  static constexpr double kSmallestScale = 0.85;
  double scale_ = 1.0;       // page drawn smaller to keep its margins, see Layout
  int clip_right_ = 0;       // columns are cut here when the report is too wide
  int widest_char_ = 0;      // widest character of font 1: a bound for texts
  QElapsedTimer run_clock_;  // since Play began
  bool opened_early_ = false;
  QPointer<TPreview> early_;
};

// Opens a report definition; definitions nest.  `title` is centred,
// `header` and `footer` left-aligned unless the alignment words say
// otherwise.  Without fonts: "ARIAL" 10 points; without pens: 1 point.
// `device` replaces the printer of the current printer choice.  With no
// printer that can be reached the user is offered "Archivo PDF" at once: Yes
// puts the printer on it and the report is created, No leaves the report
// not created.
TReport* RPTBEGIN(RptTexts title = {}, RptTexts header = {}, RptTexts footer = {},
                  std::vector<RptFont> fonts = {}, std::vector<RptPen> pens = {},
                  bool summary = false, const QString& file = {}, const QString& resource = {},
                  bool to_printer = false, bool preview = true, const QString& output_file = {},
                  QPrinter* device = nullptr, const QString& name = {},
                  const QString& title_align = QStringLiteral("CENTER"),
                  const QString& header_align = QStringLiteral("LEFT"),
                  const QString& footer_align = QStringLiteral("LEFT"));

// Adds a column to the innermost open definition.  Alignment comes from
// `align_word` when given, otherwise right when the first producer yields a
// number now, left otherwise.  Returns nullptr with no open definition.
TRColumn* RPTADDCOLUMN(const QStringList& titles, int position, std::vector<RptValue> data,
                       int size = 0, const QStringList& pictures = {},
                       std::function<int()> font = {}, bool total = false,
                       std::function<bool()> total_condition = {}, const QString& align_word = {},
                       bool shadow = false, bool grid = false, int pen = 1);

// Closes the innermost definition and hands the report over.
std::unique_ptr<TReport> RPTEND();

// The document name of a report that gives none.
QString DefaultDocumentName();

}  // namespace ui

#endif  // PRESTADORES_UI_REPORT_REPORT_H_
