// Small conversions the screens share: numbers as key text, table bytes as
// screen text.
#ifndef PRESTADORES_APP_UTILES_TEXTO_H_
#define PRESTADORES_APP_UTILES_TEXTO_H_

#include <QString>
#include <string>
#include <string_view>

namespace app {

// `n` rounded to a whole number, right-aligned in `width` positions and
// padded with blanks; asterisks when it does not fit.  The key text of
// STR(field,width).
std::string STR(double n, int width);

// `n` as a whole number in `width` digits, zero-filled ("004201").
std::string ZeroFilled(double n, int width);

// Table bytes of code page `codepage` as screen text, trailing blanks kept.
QString TablaTexto(std::string_view bytes, int codepage);

}  // namespace app

#endif  // PRESTADORES_APP_UTILES_TEXTO_H_
