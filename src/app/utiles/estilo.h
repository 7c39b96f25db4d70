// How the program's screens look where they share a look: the background of
// every browse list and the bold face of the lists and of the fields around
// them.
#ifndef PRESTADORES_APP_UTILES_ESTILO_H_
#define PRESTADORES_APP_UTILES_ESTILO_H_

#include <cstdint>

#include "ui/dialog/screen_font.h"

namespace app {

// The lists' background, RGB(141,184,146) as 0x00BBGGRR.
inline constexpr uint32_t kFondoLista = 9615501;

// Bold Arial 12 pixels high, the face of the lists and the screens that
// show them.
ui::TFont FuenteNegrita();

}  // namespace app

#endif  // PRESTADORES_APP_UTILES_ESTILO_H_
