// The billing files register (FACTURACION) and its new-month dialog
// (GENERA): the hub of the monthly work.  While the register is open its
// tables stay open and the register record current in its list is the month
// the other screens work on.
#ifndef PRESTADORES_APP_FACTURACION_FACTURACION_H_
#define PRESTADORES_APP_FACTURACION_FACTURACION_H_

#include <vector>

#include "app/app_state.h"
#include "app/utiles/dbuse.h"

namespace app {

// The register's tables, in opening order: `Personal` exclusive; the
// nomenclator as `Nomencla` and `Nomenaux`, the diagnoses as `Diagnos` and
// `Diagaux`, the register as `Buscoarch` and `Archivos`, all shared with
// their indexes.
std::vector<TableDesc> TablasDelRegistro(const AppState& state);

// Opens `Personal`, the two catalogues and the register (each catalogue and
// the register under two aliases), refuses without provider data, and runs
// the register screen until it is closed; every table is closed afterwards.
void FACTURACION(AppState& state);

// The new-month dialog; needs the register's tables open.
void GENERA(AppState& state);

}  // namespace app

#endif  // PRESTADORES_APP_FACTURACION_FACTURACION_H_
