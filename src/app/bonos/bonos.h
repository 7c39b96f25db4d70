// The voucher list of the month current in the register (BONOS) and the
// deletion of one of its lines (BORRO_FACTU).
#ifndef PRESTADORES_APP_BONOS_BONOS_H_
#define PRESTADORES_APP_BONOS_BONOS_H_

#include "app/app_state.h"

namespace app {

// Runs the voucher list on the month of the current `Archivos` record.
// Needs the register's tables open; opens the month's file as `Factuaux` and
// `Factu` and closes both before returning, after writing the number of live
// lines into the register record's BONOS.  Returns at once when the register
// has no current month.  "&Importar" (a month not sent) closes the list,
// runs the import (app/importar/importo.h) and shows the list again.
void BONOS(AppState& state);

// Asks, and on Yes deletes the current line of `Factu` under its record lock;
// when another program holds the lock, a stop box says the line was not
// deleted.  With `esalta` false and `ncodloc` 0 there is no line: nothing
// happens.
void BORRO_FACTU(AppState& state, bool esalta, double ncodloc);

}  // namespace app

#endif  // PRESTADORES_APP_BONOS_BONOS_H_
