#include "app/utiles/estilo.h"

namespace app {

ui::TFont FuenteNegrita() { return ui::TFont(QStringLiteral("Arial"), 0, 12, true); }

}  // namespace app
