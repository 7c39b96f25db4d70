// The billing detail report of the month current in the register (IMPRIMO)
// and its closing totals (IMPRIMO_TOTAL).
//
// One printed line per live procedure line of the month, in the order the
// lines were stored, under the provider's header on every page; the count of
// lines and the sum of their amounts close the last page.  Columns:
//   Loc, Bono (8), Barra, Fecha, Hora ("@R 99:99"), Cant, Dig, Practica,
//   Importe ("@E 9,999,999.99"), Porc (two decimals), Prescriptor
//   (CODPRESCRI in 4, "-", MATPRESCRI in 6) and Diagnosticos (the five
//   codes joined by "-"); all but Bono as wide as the longer of their title
//   and the first line's value, so a later, longer value is cut.
#ifndef PRESTADORES_APP_INFORMES_DETALLE_H_
#define PRESTADORES_APP_INFORMES_DETALLE_H_

#include "app/app_state.h"

namespace ui {
class TReport;
}

namespace app {

// Needs the register's tables open.  Does nothing when the register has no
// current month; otherwise asks for the printer (Cancel: nothing), opens the
// month exclusive without index as `Factu`, lays the report out into the
// print preview (not modal) and closes `Factu` again.
void IMPRIMO(AppState& state);

// The end action: a separator under the columns, then "Total de Resgistros :"
// with `lineas` through "@E 99,999" ending under column 3 and
// "Total Importe       :" with `total` through "@E 9,999,999.99" ending
// under column 9.
void IMPRIMO_TOTAL(ui::TReport* report, double total, int lineas);

}  // namespace app

#endif  // PRESTADORES_APP_INFORMES_DETALLE_H_
