// The four checks a procedure line passes before it is stored.
//
// Each takes its values and an error flag by reference.  The caller sets the
// flag to false; the check tests its rules in a fixed order and, at the first
// that fails, shows one stop box titled "Atención !!" with that rule's text,
// sets the flag and returns.  A check that passes shows nothing and leaves the
// flag alone; none ever sets it back to false.  The one exception: an empty
// first diagnosis shows its message without setting the flag.
//
// VALIDO_NOMENCLA moves only the record pointer of `Nomencla` (under its tag
// "Codigo"), VALIDO_DIAG only that of `Diagaux` (under its controlling tag,
// "Clave"); nothing is written.
#ifndef PRESTADORES_APP_VALIDACION_VALIDACION_H_
#define PRESTADORES_APP_VALIDACION_VALIDACION_H_

#include <string>

#include "app/app_state.h"
#include "storage/value.h"

namespace app {

// The line's own values.  ndigito, ncodigo, nimporte and nporcentaje are
// taken but not tested.
void VALIDO_DATOS(double ncodloc, double nnrobono, const storage::Date& dfecha, double nhora,
                  double ncant, double ndigito, double ncodigo, double nimporte, double nporcentaje,
                  const std::string& cdiag1, bool& lerror);

// The kind of service; sets `ctipo` to the service type name of digits 0 to 6.
void VALIDO_DIGITO(double ndigito, std::string& ctipo, bool& lerror);

// The procedure must exist in `Nomencla` and be in force on `dfecha`.
void VALIDO_NOMENCLA(AppState& state, double ndigito, double ncodigo, const storage::Date& dfecha,
                     bool& lerror);

// Diagnosis `cdiag` (4 characters, as typed) at position `nposicion` (1 to 5)
// must exist in `Diagaux` and be in force on `dfecha`.
void VALIDO_DIAG(AppState& state, const std::string& cdiag, int nposicion,
                 const storage::Date& dfecha, bool& lerror);

}  // namespace app

#endif  // PRESTADORES_APP_VALIDACION_VALIDACION_H_
