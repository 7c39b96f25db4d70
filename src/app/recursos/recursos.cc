#include "app/recursos/recursos.h"

#include <QString>

#include "app/recursos/imagenes.h"
#include "ui/bitmaps.h"
#include "ui/dialog_template.h"

// The templates sit in a static library: registering them from here keeps
// the linker from dropping them.  Qt's macro works only outside a namespace.
static void RegistraPlantillas() { Q_INIT_RESOURCE(prestadores); }

namespace app {

void CargaRecursos() {
  static const bool cargados = [] {
    RegistraPlantillas();
    ui::AddTemplates(QStringLiteral(":/templates"));
    ui::AddBitmapSource(ImagenPrograma);
    return true;
  }();
  (void)cargados;
}

}  // namespace app
