// The program's own bitmaps, drawn in code so that they need no files: the
// fund's mark (VARENTA, and the window icon LOGO.ICO), the start-up logo
// with the system's name (LOGO.BMP) and the main window's backdrop
// (FONDO.BMP) and the billing button (FACTURACION).  The toolkit draws the
// common pictures of bars and menus.
#ifndef PRESTADORES_APP_RECURSOS_IMAGENES_H_
#define PRESTADORES_APP_RECURSOS_IMAGENES_H_

#include <QImage>
#include <QString>

namespace app {

// The bitmap called `nombre` (upper case: VARENTA, LOGO.BMP or LOGO,
// FONDO.BMP or FONDO, LOGO.ICO, FACTURACION); a null image for any other
// name.
QImage ImagenPrograma(const QString& nombre);

}  // namespace app

#endif  // PRESTADORES_APP_RECURSOS_IMAGENES_H_
