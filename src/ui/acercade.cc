#include "ui/acercade.h"

#include "storage/codepage.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace ui {

void MUESTROACERCADE(const QString& version) {
  TDialog dialog(std::nullopt, QStringLiteral("AcercaDe"));
  const std::string text = storage::FromUtf8(version.toStdString(), 850);
  TSay::Define(dialog, 101, [text] { return storage::Value(text); });
  TBtnBmp::Define(dialog, 21, QStringLiteral("VARENTA"));
  TButton::Define(dialog, 540, [&dialog] { dialog.End(); });
  dialog.Activate();
}

}  // namespace ui
