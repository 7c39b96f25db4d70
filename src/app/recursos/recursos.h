// The program's own resources: its dialog templates, compiled in from
// resources/prestadores.qrc, and the bitmaps drawn for it (imagenes.h).
// CargaRecursos hands both to the screen toolkit; every program and test
// built on the screens calls it once before the first screen opens.
#ifndef PRESTADORES_APP_RECURSOS_RECURSOS_H_
#define PRESTADORES_APP_RECURSOS_RECURSOS_H_

namespace app {

// Gives the toolkit the program's templates and bitmaps.  Calling it again
// does nothing more.
void CargaRecursos();

}  // namespace app

#endif  // PRESTADORES_APP_RECURSOS_RECURSOS_H_
