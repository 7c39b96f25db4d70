/*
 * Puts three read-only texts from the provider's Personal record on a dialog, each fetching its
 * field from the engine when shown.
 */
#include "app/mes/cabecera.h"

#include "app/tablas/catalogo.h"
#include "app/tablas/controles.h"
#include "ui/dialog/controls.h"

namespace app {

void DefineCabecera(ui::TDialog& dlg, storage::Engine& engine, const ui::TFont& font) {
  const int codepage = engine.Area(kAliasPersonal).codepage();
  const struct {
    int id;
    const char* field;
  } campos[] = {{cabecera::kCodigo, "CODIGO"},
                {cabecera::kMatricula, "MATRICULA"},
                {cabecera::kRazon, "RAZON"}};
  for (const auto& c : campos) {
    const char* field = c.field;
    // The engine is captured by reference and read each time the lambda runs, so it must outlive
    // the dialog.
    ui::TSay::Define(
        dlg, c.id, [&engine, field] { return engine.Area(kAliasPersonal).FieldGet(field); },
        {.text_color = 0, .back_color = 15660461, .font = &font, .codepage = codepage});
  }
}

}  // namespace app
