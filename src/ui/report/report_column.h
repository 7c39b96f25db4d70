// A column of a report (TRColumn).
#ifndef PRESTADORES_UI_REPORT_REPORT_COLUMN_H_
#define PRESTADORES_UI_REPORT_REPORT_COLUMN_H_

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "ui/report/report_line.h"
#include "ui/report/report_value.h"

namespace ui {

// Produces one value of the row the data source stands on.
using RptValue = std::function<RValue()>;

class TRColumn {
 public:
  QStringList aTitle;           // one text per title line
  std::vector<RptValue> aData;  // one producer per printed line of a row
  QStringList aPicture;         // one picture per producer ("" for none)
  int nSize = 0;                // width in characters; 0: from title and first row
  int nCol = 0;                 // fixed position; 0: computed
  bool lTotal = false;
  std::function<bool()> bTotalExpr;  // total condition; empty: always
  double nTotal = 0;                 // running sum, never reset during a run
  RptAlign nAlign = RptAlign::kLeft;
  int nPen = 1;
  bool lShadow = false;
  bool lGrid = false;
  std::function<int()> bDataFont;

  // Set by the layout: the column's width in printer pixels.
  int nWidth = 0;

  // Picture of producer `i`: its own, else the first, else none.
  QString Picture(int i) const;
  // Value `i` as text through its picture, trailing blanks kept.
  QString Value(int i) const;
  // Adds a numeric value to the running sum (when lTotal and the condition
  // hold).
  void Add(const RValue& value);
  // The running sum as text through the first picture.
  QString TotalText() const;

 private:
  int total_decimals_ = -1;
};

}  // namespace ui

#endif  // PRESTADORES_UI_REPORT_REPORT_COLUMN_H_
