/*
 * Defines the list report in three steps: the title, the dated header and the page footer through
 * RPTBEGIN, one column per header through RPTADDCOLUMN, and the end through RPTEND. Activate is
 * then given a skip hook and a while condition that walk the source. The column lambdas read
 * `current`, and the skip hook refreshes it after each move, so each line prints the row just
 * reached.
 */
#include "ui/report/report_list.h"

#include <QDateTime>
#include <QFontMetrics>

#include "ui/report/report.h"

namespace ui {

TPreview* ListReport(const QString& title, const QStringList& headers,
                     const std::vector<int>& widths, const std::vector<bool>& justify,
                     const QFont& font, const ListSource& source, bool preview, QPrinter* device) {
  TReport* defining = nullptr;
  RptTexts header = {[] {
    QDateTime now = QDateTime::currentDateTime();
    return QStringLiteral("Date: ") + now.toString(QStringLiteral("dd/MM/yyyy")) +
           QStringLiteral(", Time: ") + now.toString(QStringLiteral("hh:mm:ss"));
  }};
  // The footer reads the page through `defining`, which is assigned from RPTBEGIN's result just
  // below; while it is null, the page shows as 0.
  RptTexts footer = {[&defining] {
    return QStringLiteral("Page: ") + QStringLiteral("%1").arg(defining ? defining->nPage : 0, 3);
  }};
  defining =
      RPTBEGIN({Text(title)}, header, footer, {}, {}, false, {}, {}, false, preview, {}, device);

  if (source.go_top) source.go_top();
  QVariantList current = source.row ? source.row() : QVariantList();
  int b = QFontMetrics(font).horizontalAdvance(QLatin1Char('B'));
  for (int i = 0; i < headers.size(); ++i) {
    // The picture decision is made once, from the first row's value type. An invalid value counts
    // as text.
    bool picture =
        i < current.size() && current[i].isValid() && current[i].typeId() != QMetaType::QString;
    RptValue data = [&current, i, picture]() -> RValue {
      if (picture) return QStringLiteral("   ");
      return i < current.size() ? current[i].toString() : QString();
    };
    // The size is in characters: 120 pixels with a 'B' 8 pixels wide gives 15.
    int px = i < static_cast<int>(widths.size()) && widths[i] > 0 ? widths[i] : 80;
    bool right = i < static_cast<int>(justify.size()) && justify[i];
    RPTADDCOLUMN({headers[i]}, 0, {data}, b > 0 ? px / b : 0, {}, {}, false, {},
                 right ? QStringLiteral("RIGHT") : QString());
  }
  std::unique_ptr<TReport> report = RPTEND();

  int printed = 0;
  int length = source.logical_len ? source.logical_len() : 0;
  // An array source ends on the count of printed rows, not on `moved`. A table source whose length
  // is 0 never starts.
  bool moved = source.is_array || !source.logical_len || length > 0;
  report->bStartRecord = [&printed](TReport*) { ++printed; };
  report->bSkip = [&](int n) {
    moved = source.skip && source.skip(n) != 0;
    if (moved && source.row) current = source.row();
  };
  TPreview* shown =
      report->Activate({}, [&] { return source.is_array ? printed < length : moved; });
  defining = nullptr;
  return shown;
}

}  // namespace ui
