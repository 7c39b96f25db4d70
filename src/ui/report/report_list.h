// The list report of a browse list: one column per browse column, one line
// per row of its data source, into the print preview.
//
//   title  (centred)  `title`
//   header (left)     "Date: dd/mm/yyyy, Time: hh:mm:ss"
//   footer (left)     "Page: " and the page number right-aligned in 3
//   columns           title = header text; content = the row's text;
//                     size = int(width in pixels / width of "B" in the
//                     browse's font), 80 pixels for a width not set; a
//                     column whose first-row content is not a text (a
//                     picture) prints three blanks; right-aligned where
//                     `justify` says so
//   rows              from go_top on, skip(1) after each; a table source
//                     stops when skip moves no row, an array source when
//                     logical_len rows have been printed
// Returns the preview window, or nullptr when the report could not be made
// (no printer).  Putting the table back where it was and repainting are the
// browse's business.
#ifndef PRESTADORES_UI_REPORT_REPORT_LIST_H_
#define PRESTADORES_UI_REPORT_REPORT_LIST_H_

#include <QFont>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

class QPrinter;

namespace ui {

class TPreview;

struct ListSource {
  std::function<void()> go_top;
  std::function<int(int)> skip;       // returns the rows actually moved
  std::function<QVariantList()> row;  // the row the source stands on
  std::function<int()> logical_len;   // rows of the source
  bool is_array = false;
};

TPreview* ListReport(const QString& title, const QStringList& headers,
                     const std::vector<int>& widths, const std::vector<bool>& justify,
                     const QFont& font, const ListSource& source, bool preview = true,
                     QPrinter* device = nullptr);

}  // namespace ui

#endif  // PRESTADORES_UI_REPORT_REPORT_LIST_H_
