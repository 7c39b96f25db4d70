// Small conversions the screens share: numbers as key text, table bytes as
// screen text.
#ifndef PRESTADORES_APP_UTILES_TEXTO_H_
#define PRESTADORES_APP_UTILES_TEXTO_H_

#include <QString>
#include <string>
#include <string_view>

#include "app/utiles/clave.h"

namespace app {

// Table bytes of code page `codepage` as screen text, trailing blanks kept.
QString TablaTexto(std::string_view bytes, int codepage);

}  // namespace app

#endif  // PRESTADORES_APP_UTILES_TEXTO_H_
