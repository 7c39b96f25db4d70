// Numbers as the fixed-width key texts the indexes and the checks read.
// Without Qt: the checks and the import use them too.
#ifndef PRESTADORES_APP_UTILES_CLAVE_H_
#define PRESTADORES_APP_UTILES_CLAVE_H_

#include <string>

namespace app {

// `n` rounded to a whole number, right-aligned in `width` positions and
// padded with blanks; asterisks when it does not fit.  The key text of
// STR(field,width).
std::string STR(double n, int width);

// `n` as a whole number in `width` digits, zero-filled ("004201").
std::string ZeroFilled(double n, int width);

}  // namespace app

#endif  // PRESTADORES_APP_UTILES_CLAVE_H_
