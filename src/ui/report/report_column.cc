/*
 * Turns a column's producers into text through their pictures and keeps its running total, whose
 * decimals are the most any added value had.
 */
#include "ui/report/report_column.h"

namespace ui {

QString TRColumn::Picture(int i) const {
  if (i >= 0 && i < aPicture.size()) return aPicture[i];
  return aPicture.isEmpty() ? QString() : aPicture[0];
}

QString TRColumn::Value(int i) const {
  if (i < 0 || i >= static_cast<int>(aData.size()) || !aData[i]) return {};
  return CVALTOSTR(aData[i](), Picture(i));
}

void TRColumn::Add(const RValue& value) {
  if (!lTotal || !value.IsNumber()) return;
  if (bTotalExpr && !bTotalExpr()) return;
  nTotal += value.Number();
  // Stays -1 until a number is added, and TotalText passes it on as it stands.
  total_decimals_ = std::max(total_decimals_, value.decimals);
}

QString TRColumn::TotalText() const {
  return CVALTOSTR(RValue(nTotal, total_decimals_), Picture(0));
}

}  // namespace ui
