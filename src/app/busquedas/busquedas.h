// The catalogue look-ups of the entry form: BUSCO_DIAG over `Diagaux` and
// BUSCO_NOMENCLA over `Nomenaux`, both opened by the billing files register.
// Each shows the whole catalogue, ordered by code or by description, finds a
// typed code or a description prefix, shows withdrawn entries in red, prints
// the catalogue, and hands the chosen code back through its arguments.
#ifndef PRESTADORES_APP_BUSQUEDAS_BUSQUEDAS_H_
#define PRESTADORES_APP_BUSQUEDAS_BUSQUEDAS_H_

#include <string>

#include "app/app_state.h"
#include "storage/value.h"

namespace app {

// Writes the chosen CLAVE into `cdiag` (4 characters); unchanged otherwise.
// Leaves "Clave" controlling on `Diagaux` whatever order the user chose.
void BUSCO_DIAG(AppState& state, std::string& cdiag);

// Writes the chosen DIGITO and CODIGO; then runs VALIDO_NOMENCLA on the pair
// now held (chosen or not) with `dfecha` and sets both to 0 when it refuses.
void BUSCO_NOMENCLA(AppState& state, double& ndigito, double& ncodigo, const storage::Date& dfecha);

// Text colour of the current record: 255 (red) when FECHA_BAJA is not empty,
// else 0.
int SELCOLORDIAGAUX(AppState& state);
int SELCOLORNOMENAUX(AppState& state);

}  // namespace app

#endif  // PRESTADORES_APP_BUSQUEDAS_BUSQUEDAS_H_
