/*
 * Builds the about dialog from its template. It binds the version text, converted from UTF-8 to
 * code page 850, the logo bitmap and a button that ends the dialog, then runs it modally.
 */
#include "app/shell/acercade.h"

#include "app/tablas/controles.h"
#include "storage/codepage.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace app {

void MUESTROACERCADE(const QString& version) {
  ui::TDialog dialog(std::nullopt, QStringLiteral("AcercaDe"));
  const std::string text = storage::FromUtf8(version.toStdString(), 850);
  ui::TSay::Define(dialog, acercade::kVersion, [text] { return storage::Value(text); });
  ui::TBtnBmp::Define(dialog, acercade::kLogo, QStringLiteral("VARENTA"));
  ui::TButton::Define(dialog, acercade::kSalir, [&dialog] { dialog.End(); });
  dialog.Activate();
}

}  // namespace app
