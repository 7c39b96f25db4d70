// The twelve permanent-data boxes of the entry form and what clearing the
// values after a stored line does with them (VEO_BORRADO).
//
// Box n keeps, from one line to the next, the values whose labels carry (n):
//   1 locality   2 voucher   3 adherent suffix   4 date   5 hour   6 amount
//   7 percentage   8 prescriber code and registration   9 the five diagnoses
//   10 digit   11 code   12 quantity
// A box that is not ticked lets its values go back to 0, the empty date or
// four blanks.
#ifndef PRESTADORES_APP_PRACTICAS_PERMANENTES_H_
#define PRESTADORES_APP_PRACTICAS_PERMANENTES_H_

#include <array>

#include "app/practicas/linea_practica.h"

namespace app {

// The states of boxes 1 to 12, index 0 for box 1.
using CajasPermanentes = std::array<bool, 12>;

// Sets back the values of every box of `cajas` that is not ticked.
void VEO_BORRADO(const CajasPermanentes& cajas, LineaPractica& linea);

}  // namespace app

#endif  // PRESTADORES_APP_PRACTICAS_PERMANENTES_H_
