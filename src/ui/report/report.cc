/*
 * Builds a columnar report from definitions stacked by RPTBEGIN, RPTADDCOLUMN and RPTEND, and
 * draws it page by page onto a TPrinter device. Create derives fonts, pens and margins from the
 * printer. Activate fits the columns to the page (Layout), turning to landscape when needed, and
 * runs the rows under RunWithProgress. Play walks the rows: PrintLine draws each one and calls
 * EndPage when the page fills, and EndPage adds totals and footer, hands the page to the device
 * and starts the next. Every drawing step goes both to the painter and, when the device gives one,
 * to the page list list_. A preview may open while pages are still being made; it then gets pages
 * as they finish, and closing it stops the run.
 */
#include "ui/report/report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

#include "storage/engine.h"
#include "ui/message/meter.h"
#include "ui/message/msg_box.h"
#include "ui/report/preview.h"
#include "ui/report/printer.h"
#include "ui/report/report_progress.h"
#include "ui/report/text_width.h"
#include "ui/window/window.h"

namespace ui {

namespace {

// A stack of reports being defined: RPTADDCOLUMN fills the back one and RPTEND pops it.
std::vector<std::unique_ptr<TReport>>& OpenDefinitions() {
  static std::vector<std::unique_ptr<TReport>> open;
  return open;
}

// Only spaces are stripped, so "AB  " gives "AB" and a text of spaces alone gives an empty string.
QString NoTrailingBlanks(QString text) {
  int n = text.size();
  while (n > 0 && text[n - 1] == QLatin1Char(' ')) --n;
  text.truncate(n);
  return text;
}

// A PDF file, or a printer the system knows.
bool Usable(QPrinter* printer) {
  if (printer == nullptr || !printer->isValid()) return false;
  // PDF output always counts as usable; native output only when QPrinterInfo finds the printer.
  return printer->outputFormat() == QPrinter::PdfFormat || !QPrinterInfo(*printer).isNull();
}

}  // namespace

QString DefaultDocumentName() { return QStringLiteral("Informe"); }

TReport::TReport() = default;
TReport::~TReport() = default;

const PrinterFont& TReport::Font(int n) const {
  // Out-of-range numbers fall back to font 1. fonts_ is never empty after Create, which adds a
  // default font first.
  if (n < 1 || n > static_cast<int>(fonts_.size())) n = 1;
  return *fonts_[n - 1];
}

void TReport::Create(QPrinter* chosen) {
  device_ = std::make_shared<TPrinter>(chosen, cName);
  QPrinter* printer = device_->printer();
  // The defaults guarantee fonts_[0] and pens_[0], which Font, nPenWidth and the rules rely on.
  if (aFont.empty()) aFont.push_back(RptFont{});
  if (aPen.empty()) aPen.push_back(RptPen{});
  fonts_.clear();
  // The width cache is keyed on a metrics address, and the new fonts invalidate it.
  width_cache_.clear();
  width_metrics_ = nullptr;
  font_ids_.clear();
  for (const RptFont& f : aFont) {
    fonts_.push_back(std::make_unique<PrinterFont>(f, printer));
    // font_ids_ runs parallel to fonts_: the device's font index for each font, used when
    // recording text into the page list.
    font_ids_.push_back(device_->FontIndex(fonts_.back()->font));
  }
  quick_widths_ = std::make_unique<TextWidths>(fonts_[0]->font, printer);
  pens_.clear();
  for (const RptPen& p : aPen) pens_.push_back(PrinterPenWidth(p, printer));
  nPenWidth = pens_[0];
  nRuleBand = 10 * nPenWidth;
  // Margins are a fifth of an inch on each side, for example 120 pixels at 600 dpi. Layout sets
  // them again, scaled.
  nLeftMargin = nRightMargin = printer->logicalDpiX() / 5;
  nTopMargin = nBottomMargin = printer->logicalDpiY() / 5;
  lCreated = true;
}

bool TReport::HasTotals() const {
  return std::any_of(aColumns.begin(), aColumns.end(),
                     [](const std::unique_ptr<TRColumn>& c) { return c->lTotal; });
}

bool TReport::Layout() {
  const QFontMetrics& fm = Font(1).metrics;
  nStdLineHeight = fm.height();
  nSeparator = fm.horizontalAdvance(QLatin1Char('B'));
  // Both counts start at 1, so a report without columns or titles still has one line of height.
  size_t producers = 1, titles = 1;
  for (const auto& c : aColumns) {
    producers = std::max(producers, c->aData.size());
    titles = std::max(titles, static_cast<size_t>(c->aTitle.size()));
  }
  nDataHeight = static_cast<int>(producers) * nStdLineHeight;
  nTitleHeight = static_cast<int>(titles) * nStdLineHeight;

  int raw = 0;
  for (size_t i = 0; i < aColumns.size(); ++i) {
    TRColumn& c = *aColumns[i];
    // A fixed size is that many widths of 'B'. Otherwise the width is as many 'B's as the longest
    // of the first value and the titles; with 'B' at 20 pixels, a size of 10 gives 200.
    if (c.nSize > 0) {
      c.nWidth = c.nSize * nSeparator;
    } else {
      int chars = c.Value(0).size();
      for (const QString& t : c.aTitle) chars = std::max(chars, static_cast<int>(t.size()));
      c.nWidth = fm.horizontalAdvance(QString(chars, QLatin1Char('B')));
    }
    // The separator goes only between columns, not before the first.
    raw += c.nWidth + (i > 0 ? nSeparator : 0);
  }
  raw = std::max({raw, oHeader.Width(fm), oTitle.Width(fm), oFooter.Width(fm)});
  // A report a little too wide for a landscape page is drawn smaller, so
  // that it ends inside the margins, where every printer prints, rather
  // than be cut at the paper's edge: what fits A4 fits Letter this way.
  const int width = device_->PageWidth(), height = device_->PageHeight();
  const int margin_x = device_->printer()->logicalDpiX() / 5;
  const int margin_y = device_->printer()->logicalDpiY() / 5;
  const int room = width - 2 * margin_x;
  const bool landscape = device_->printer()->pageLayout().orientation() == QPageLayout::Landscape;
  // Only a landscape report that is wider than the page, yet fits within the margins at
  // kSmallestScale, is shrunk. Example: room 3180 and raw 3500 give scale 0.909. Everything below
  // then works in unscaled units, and StartPage scales the painter.
  scale_ = landscape && raw > width && raw * kSmallestScale <= room ? double(room) / raw : 1.0;
  nPageWidth = static_cast<int>(width / scale_);
  nPageHeight = static_cast<int>(height / scale_);
  nLeftMargin = nRightMargin = static_cast<int>(margin_x / scale_);
  nTopMargin = nBottomMargin = static_cast<int>(margin_y / scale_);
  // The report is centred between the margins but never placed left of the left margin. Page 2550,
  // margins 60 and width 2000 leave 430, so nMargin is 60 + 215 = 275.
  nWidth = std::min(raw, nPageWidth);
  nMargin = nLeftMargin + std::max(0, (nPageWidth - nLeftMargin - nRightMargin - nWidth) / 2);
  aCols.clear();
  int x = nMargin;
  for (const auto& c : aColumns) {
    aCols.push_back(x);
    x += c->nWidth + nSeparator;
  }
  nTitleRow = nTopMargin + oHeader.Height(fm) + oTitle.Height(fm);
  nFirstRow =
      nTitleRow + (nTitleUpLine ? nRuleBand : 0) + nTitleHeight + (nTitleDnLine ? nRuleBand : 0);
  nBottomRow = nPageHeight - nBottomMargin - oFooter.Height(fm);
  // The totals at a page's foot take their rule's band and their line;
  // both stay clear of the footer.
  if (HasTotals()) {
    // A double or single total rule adds its band; any other kind adds none.
    nBottomRow -=
        nStdLineHeight + nDataHeight + (nTotalLine == 1 || nTotalLine == 2 ? nRuleBand : 0);
  }
  // Everything drawn is cut at the page's right edge.
  clip_right_ = nPageWidth;
  widest_char_ = fm.maxWidth();
  // A scaled report counts as fitting, since nPageWidth is then raw times width over room, which
  // is more than raw.
  return raw <= nPageWidth;
}

TPreview* TReport::Activate(RptCondition for_condition, RptCondition while_condition,
                            RptAction start, RptAction end) {
  // Returns nothing until Create has run, and again after each run, which clears lCreated.
  if (!lCreated) return nullptr;
  // By default every row passes, and rows run while the engine has an area selected that is not at
  // its end.
  for_ = for_condition ? std::move(for_condition) : [] { return true; };
  if (while_condition) {
    while_ = std::move(while_condition);
  } else {
    while_ = [this] {
      return oEngine != nullptr && oEngine->SELECT() != 0 && !oEngine->Current().DBEOF();
    };
  }
  start_ = std::move(start);
  end_ = std::move(end);

  // Portrait gets one retry in landscape; a report that still does not fit runs only if the user
  // agrees to have it cut.
  if (!Layout()) {
    bool fits = false;
    if (device_->printer()->pageLayout().orientation() == QPageLayout::Portrait) {
      device_->SetLandscape();
      fits = Layout();
    }
    if (!fits && !MSGYESNO(QStringLiteral("El informe es más ancho que la página y se cortará "
                                          "en el borde.\r\n¿Desea continuar?"),
                           QStringLiteral("Vista previa"))) {
      lCreated = false;
      return nullptr;
    }
  }
  if (!cFile.isEmpty()) device_->SetFile(cFile);
  lBreak = false;
  RunWithProgress(this);
  if (opened_early_) {
    // The preview has been open since the first pages; closed during the
    // run, it is gone with them.
    TPreview* preview = early_.data();
    early_ = nullptr;
    device_.reset();
    lCreated = false;
    if (preview == nullptr || !preview->isVisible()) return nullptr;
    preview->MadeAll();
    if (lBreak) {
      preview->setWindowTitle(preview->windowTitle() +
                              QStringLiteral(" (Detenido: Faltan Páginas)"));
    }
    return preview;
  }
  if (lBreak) {
    // Cancelled: the pages made so far go with their files, and nothing
    // opens.
    device_.reset();
    lCreated = false;
    return nullptr;
  }
  // From here on the pages belong to the preview window alone.
  auto* preview = new TPreview(std::move(device_), Owner());
  lCreated = false;
  preview->Open();
  return preview;
}

// The last visible Window among the top-level widgets; nothing when none is shown.
QWidget* TReport::Owner() {
  // The preview belongs to the program's main window, not to the screen
  // that asked for it: it outlives that screen.
  QWidget* owner = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (dynamic_cast<Window*>(w) && w->isVisible()) owner = w;
  }
  return owner;
}

void TReport::OpenEarly() {
  opened_early_ = true;
  if (on_preview) on_preview();
  // The preview shares the device with the run, and its Making callback sets lBreak so it can stop
  // the run.
  early_ = new TPreview(device_, Owner());
  early_->Making([this] { lBreak = true; });
  early_->Open();
}

void TReport::Play() {
  lFinish = false;
  nPage = 0;
  nCounter = 0;
  run_clock_.start();
  opened_early_ = false;
  // start_ runs before the first page, so whatever it sets up is in place for that page's header.
  if (start_) start_(this);
  StartPage();
  // Pending window events (the progress window's repaint, its Cancel
  // button) are handled between rows, but not more often than a screen
  // refreshes: looking for them costs more than laying out a line.
  constexpr qint64 kEventsEveryMs = 10;
  QElapsedTimer since_events;
  // Starts true, so pending events are handled before the first row.
  bool events_due = true;
  while (!lBreak && while_()) {
    if (events_due || since_events.elapsed() >= kEventsEveryMs) {
      SYSREFRESH();
      since_events.start();
      events_due = false;
      // A preview closed while the rest were being made stops the run.
      if (opened_early_ && (early_.isNull() || !early_->isVisible())) lBreak = true;
    }
    if (lBreak) break;
    // Rows refused by for_ are still stepped past and counted.
    if (!for_()) {
      Advance();
      continue;
    }
    if (bStartRecord) bStartRecord(this);
    PrintLine();
    Advance();
  }
  // end_ runs only for a run that was not stopped. lFinish is set before the last EndPage so that
  // page gets the grand total and no new page follows.
  if (!lBreak && end_) end_(this);
  lFinish = true;
  EndPage();
}

void TReport::Advance() {
  // nCounter counts every row visited, including those for_ refused. A bSkip given by the caller
  // replaces the engine's own skip.
  ++nCounter;
  if (bSkip) {
    bSkip(1);
  } else if (oEngine != nullptr && oEngine->SELECT() != 0) {
    oEngine->Current().DBSKIP(1);
  }
}

void TReport::StartPage() {
  painter_ = device_->StartPage();
  list_ = device_->Listing();
  // The page list and the painter take the same scale that Layout chose.
  if (list_) list_->SetScale(scale_);
  if (scale_ != 1.0) painter_->scale(scale_, scale_);
  const QFontMetrics& fm = Font(1).metrics;
  painter_->setFont(Font(1).font);
  painter_->setPen(Qt::black);
  ++nPage;
  if (on_page) on_page(nPage);
  oHeader.Say(painter_, fm, nTopMargin, nMargin, nWidth, list_, font_ids_[0]);
  oTitle.Say(painter_, fm, nTopMargin + oHeader.Height(fm), nMargin, nWidth, list_, font_ids_[0]);
  nRow = nTitleRow;
  DrawRule(nTitleUpLine);
  for (size_t i = 0; i < aColumns.size(); ++i) {
    const TRColumn& c = *aColumns[i];
    for (int j = 0; j < c.aTitle.size(); ++j) {
      DrawInBox(fm, aCols[i], c.nWidth, nRow + j * nStdLineHeight, c.aTitle[j], c.nAlign);
    }
  }
  nRow += nTitleHeight;
  DrawRule(nTitleDnLine);
  // nFirstRow becomes the row below the titles and their rules. lines_on_page_ is cleared so that
  // NewLine adds no blank space at the top of a page.
  nFirstRow = nRow;
  lines_on_page_ = false;
}

void TReport::EndPage() {
  const QFontMetrics& fm = Font(1).metrics;
  // Totals are placed at the current row, before the footer, which always sits at the same height
  // above the bottom margin.
  if (HasTotals()) SayTotals();
  oFooter.Say(painter_, fm, nPageHeight - nBottomMargin - oFooter.Height(fm), nMargin, nWidth,
              list_, font_ids_[0]);
  list_ = nullptr;
  device_->EndPage();
  painter_ = nullptr;
  // An early preview is told of each finished page. Otherwise the preview opens once the run has
  // lasted nPreviewAfterMs; a negative value never opens it early.
  if (early_) {
    early_->PagesAdded();
  } else if (!opened_early_ && !lFinish && !lBreak && nPreviewAfterMs >= 0 &&
             run_clock_.elapsed() >= nPreviewAfterMs) {
    OpenEarly();
  }
  // Each page that ends, other than the last, starts the next at once, so painter_ is valid
  // throughout the run.
  if (!lFinish) StartPage();
}

void TReport::SayTotals() {
  const QFontMetrics& fm = Font(1).metrics;
  DrawRule(nTotalLine);
  // A run stopped part way has no grand total: its last page closes with the
  // page's own.
  const QString& label = lFinish && !lBreak ? cGrandTotal : cPageTotal;
  if (!label.isEmpty() && !aCols.empty()) {
    const QRect under(aCols[0], nRow, fm.horizontalAdvance(label), nStdLineHeight);
    // The white fill hides whatever lies under the label before it is written, on the page and in
    // the list alike.
    painter_->fillRect(under, Qt::white);
    if (list_) list_->AddFill(under, Qt::white);
    DrawText(1, QPoint(aCols[0], nRow + fm.ascent()), label);
  }
  for (size_t i = 0; i < aColumns.size(); ++i) {
    const TRColumn& c = *aColumns[i];
    if (c.lTotal) {
      DrawInBox(fm, aCols[i], c.nWidth, nRow, NoTrailingBlanks(c.TotalText()), c.nAlign);
    }
  }
  nRow += nStdLineHeight;
}

void TReport::PrintLine() {
  // The page ends first when the row does not fit: at nRow 3000, nDataHeight 50 and nBottomRow
  // 3020 the row goes to the next page.
  if (nRow + nDataHeight > nBottomRow) EndPage();
  const QFontMetrics& fm = Font(1).metrics;
  for (size_t i = 0; i < aColumns.size(); ++i) {
    TRColumn& c = *aColumns[i];
    for (size_t j = 0; j < c.aData.size(); ++j) {
      if (!c.aData[j]) continue;
      RValue v = c.aData[j]();
      QString text = NoTrailingBlanks(CVALTOSTR(v, c.Picture(static_cast<int>(j))));
      DrawInBox(fm, aCols[i], c.nWidth, nRow + static_cast<int>(j) * nStdLineHeight, text,
                c.nAlign);
      // Only each column's first data line adds to its total.
      if (j == 0) c.Add(v);
    }
  }
  nRow += nDataHeight;
  lines_on_page_ = true;
  // A page that is exactly full ends at once, so its totals and footer follow its last row.
  if (nRow >= nBottomRow) EndPage();
}

int TReport::TextWidth(const QFontMetrics& fm, const QString& text) const {
  // Measuring shapes the text, the dearest step of laying out a line; the
  // values of a column repeat (localities, dates, codes), so their widths
  // are kept, for one font at a time and up to a bound.  Numbers, amounts
  // and dates rarely repeat, but their widths in font 1 are sums of
  // character widths kept once.
  if (quick_widths_ && &fm == &fonts_[0]->metrics) {
    if (std::optional<int> w = quick_widths_->Quick(text)) return *w;
  }
  // The cache holds one font at a time, matched by the metrics' address, and is emptied above 8192
  // entries.
  if (&fm != width_metrics_ || width_cache_.size() > 8192) {
    width_cache_.clear();
    width_metrics_ = &fm;
  }
  auto it = width_cache_.constFind(text);
  if (it != width_cache_.constEnd()) return *it;
  const int w = fm.horizontalAdvance(text);
  width_cache_.insert(text, w);
  return w;
}

int TReport::CutText(const QFontMetrics& fm, QString* text, int width, RptAlign align) const {
  int w = text->isEmpty() ? 0 : TextWidth(fm, *text);
  // Right-aligned text loses characters from the front, keeping its end; other text loses them
  // from the end. Each removal is measured again, and the width left over is returned, 0 when the
  // text is empty.
  while (!text->isEmpty() && w > width) {
    if (align == RptAlign::kRight) {
      text->remove(0, 1);
    } else {
      text->chop(1);
    }
    w = text->isEmpty() ? 0 : TextWidth(fm, *text);
  }
  return w;
}

void TReport::DrawInBox(const QFontMetrics& fm, int left, int width, int top, QString text,
                        RptAlign align) {
  // The box is cut at clip_right_; a box that is empty or starts beyond it draws nothing.
  width = std::min(width, clip_right_ - left);
  if (width <= 0 || text.isEmpty()) return;
  if (align == RptAlign::kLeft && widest_char_ > 0) {
    // Starts at the left edge, so only a text that may not fit is measured
    // (drawing shapes it once more anyway): one whose length in the font's
    // widest character, or whose width summed from its characters and
    // pairs with a widest character to spare, fits is drawn as it is.
    bool fits = (static_cast<qsizetype>(width) / widest_char_) > text.size();
    if (!fits && quick_widths_ && &fm == &fonts_[0]->metrics) {
      std::optional<int> estimate = quick_widths_->Estimate(text);
      fits = estimate && *estimate + widest_char_ <= width;
    }
    if (fits) {
      DrawText(1, QPoint(left, top + fm.ascent()), text);
      return;
    }
  }
  const int w = CutText(fm, &text, width, align);
  if (text.isEmpty()) return;
  int x = left;
  if (align == RptAlign::kRight) x = left + width - w;
  // Centred text gets half of the spare width on its left.
  if (align == RptAlign::kCenter) x = left + (width - w) / 2;
  DrawText(1, QPoint(x, top + fm.ascent()), text);
}

void TReport::DrawText(int font, QPoint at, const QString& text) {
  painter_->drawText(at, text);
  // `font` is 1-based and indexes font_ids_ to record the text in the page list.
  if (list_) list_->AddText(font_ids_[font - 1], at, text);
}

void TReport::DrawLine(int x1, int y1, int x2, int y2) {
  painter_->drawLine(x1, y1, x2, y2);
  if (list_) list_->AddLine(QPoint(x1, y1), QPoint(x2, y2), nPenWidth, aPen[0].color);
}

void TReport::DrawRule(int kind) {
  // Kinds other than 1 and 2 draw nothing and leave nRow where it is.
  if (kind != 1 && kind != 2) return;
  painter_->save();
  painter_->setPen(QPen(aPen[0].color, nPenWidth, Qt::SolidLine, Qt::FlatCap));
  std::vector<int> ys;
  if (kind == 1) {
    ys.push_back(nRow + nRuleBand / 2);
  } else {
    // A double rule sits at 40% and 60% of the band; with a band of 30 that is 12 and 18 below
    // nRow. Lines run only under columns, not across separators.
    ys.push_back(nRow + nRuleBand * 4 / 10);
    ys.push_back(nRow + nRuleBand * 6 / 10);
  }
  for (int y : ys) {
    for (size_t i = 0; i < aColumns.size(); ++i) {
      int right = std::min(aCols[i] + aColumns[i]->nWidth, clip_right_);
      if (right > aCols[i]) DrawLine(aCols[i], y, right, y);
    }
  }
  painter_->restore();
  nRow += nRuleBand;
}

void TReport::Say(int col, const QString& text, int font, int align, std::optional<int> row) {
  if (!painter_ || aColumns.empty()) return;
  // A column number out of range falls back to column 1. Align 2 is right, 3 centre and any other
  // value left. nRow does not move, and font 1 is put back after drawing.
  if (col < 1 || col > static_cast<int>(aColumns.size())) col = 1;
  const PrinterFont& f = Font(font);
  QString s = NoTrailingBlanks(text);
  int left = aCols[col - 1];
  int width = aColumns[col - 1]->nWidth;
  int w = f.metrics.horizontalAdvance(s);
  int x = left;
  if (align == 2) x = left + width - w;
  if (align == 3) x = left + (width - w) / 2;
  painter_->setFont(f.font);
  DrawText(font >= 1 && font <= static_cast<int>(fonts_.size()) ? font : 1,
           QPoint(x, row.value_or(nRow) + f.metrics.ascent()), s);
  painter_->setFont(Font(1).font);
}

void TReport::Separator() {
  if (!painter_) return;
  painter_->save();
  painter_->setPen(QPen(aPen[0].color, nPenWidth, Qt::SolidLine, Qt::FlatCap));
  for (size_t i = 0; i < aColumns.size(); ++i) {
    int right = std::min(aCols[i] + aColumns[i]->nWidth, clip_right_);
    if (right > aCols[i]) DrawLine(aCols[i], nRow, right, nRow);
  }
  painter_->restore();
  // Advances by four pen widths, through NewLine, so the page may end here.
  NewLine(4 * nPenWidth);
}

void TReport::NewLine(std::optional<int> height) {
  if (!painter_) return;
  int h = height.value_or(nStdLineHeight);
  if (nRow + h > nBottomRow) EndPage();
  // At the top of a fresh page the row does not move, so a page never starts with blank lines.
  if (lines_on_page_) nRow += h;
}

TReport* RPTBEGIN(RptTexts title, RptTexts header, RptTexts footer, std::vector<RptFont> fonts,
                  std::vector<RptPen> pens, bool /*summary*/, const QString& /*file*/,
                  const QString& /*resource*/, bool /*to_printer*/, bool preview,
                  const QString& /*output_file*/, QPrinter* device, const QString& name,
                  const QString& title_align, const QString& header_align,
                  const QString& footer_align) {
  auto report = std::make_unique<TReport>();
  auto lines = [](RptTexts texts) {
    // Each text block keeps at least one line, empty if need be.
    if (texts.empty()) texts.push_back(Text(QString()));
    return texts;
  };
  report->oTitle = TRLine(lines(std::move(title)), AlignFromWord(title_align, RptAlign::kCenter));
  report->oHeader = TRLine(lines(std::move(header)), AlignFromWord(header_align, RptAlign::kLeft));
  report->oFooter = TRLine(lines(std::move(footer)), AlignFromWord(footer_align, RptAlign::kLeft));
  report->aFont = std::move(fonts);
  report->aPen = std::move(pens);
  report->cName = name.isEmpty() ? DefaultDocumentName() : name;
  QPrinter* printer = device != nullptr ? device : CurrentPrinter();
  // The fallback switches that printer itself to "Archivo PDF". Answering no leaves the report
  // uncreated, so Activate returns nothing, yet the definition is still stacked for its columns.
  if (preview && !Usable(printer)) {
    // A PDF file can always be written: offer it rather than give up.
    if (printer != nullptr &&
        MSGYESNO(QStringLiteral("No se puede llegar a ninguna impresora.\r\n"
                                "¿Desea guardar el informe como Archivo PDF?"),
                 ui::kAtencion)) {
      SetPdfFile(printer, QString());
      report->Create(printer);
    }
  } else if (printer != nullptr) {
    report->Create(printer);
  }
  OpenDefinitions().push_back(std::move(report));
  return OpenDefinitions().back().get();
}

TRColumn* RPTADDCOLUMN(const QStringList& titles, int position, std::vector<RptValue> data,
                       int size, const QStringList& pictures, std::function<int()> font, bool total,
                       std::function<bool()> total_condition, const QString& align_word,
                       bool shadow, bool grid, int pen) {
  // Nothing when no report is being defined.
  if (OpenDefinitions().empty()) return nullptr;
  auto column = std::make_unique<TRColumn>();
  column->aTitle = titles;
  column->nCol = position;
  column->aData = std::move(data);
  column->nSize = size;
  column->aPicture = pictures;
  column->bDataFont = std::move(font);
  column->lTotal = total;
  column->bTotalExpr = std::move(total_condition);
  column->lShadow = shadow;
  column->lGrid = grid;
  column->nPen = pen;
  // The first data producer is called once here, to choose right alignment for numbers.
  bool number = !column->aData.empty() && column->aData[0] && column->aData[0]().IsNumber();
  column->nAlign = AlignFromWord(align_word, number ? RptAlign::kRight : RptAlign::kLeft);
  TReport* report = OpenDefinitions().back().get();
  report->aColumns.push_back(std::move(column));
  return report->aColumns.back().get();
}

std::unique_ptr<TReport> RPTEND() {
  if (OpenDefinitions().empty()) return nullptr;
  // The caller takes ownership of the innermost report.
  std::unique_ptr<TReport> report = std::move(OpenDefinitions().back());
  OpenDefinitions().pop_back();
  return report;
}

}  // namespace ui
