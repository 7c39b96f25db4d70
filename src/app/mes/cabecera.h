// The provider's identification shown above the billing screens: code,
// registration number and name of `Personal` on the `cabecera` controls,
// black on pale aqua in the screen's font.
#ifndef PRESTADORES_APP_MES_CABECERA_H_
#define PRESTADORES_APP_MES_CABECERA_H_

#include "storage/engine.h"
#include "ui/dialog/dialog.h"
#include "ui/dialog/screen_font.h"

namespace app {

void DefineCabecera(ui::TDialog& dlg, storage::Engine& engine, const ui::TFont& font);

}  // namespace app

#endif  // PRESTADORES_APP_MES_CABECERA_H_
