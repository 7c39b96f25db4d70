// The rules of the four line checks, without screens: each answers the text
// of the first rule a line breaks (UTF-8, lines separated by "\r\n"), or
// nothing when it passes.  The entry form shows that text in its stop box
// (validacion.h); the import lists it against the row.
//
// ReglaNomencla moves only the record pointer of `Nomencla` (under its tag
// "Codigo"), ReglaDiag only that of `Diagaux` (under its controlling tag,
// "Clave"); nothing is written.
#ifndef PRESTADORES_APP_VALIDACION_REGLAS_H_
#define PRESTADORES_APP_VALIDACION_REGLAS_H_

#include <optional>
#include <string>

#include "storage/engine.h"
#include "storage/value.h"

namespace app {

using Rechazo = std::optional<std::string>;

// The text shown for an empty first diagnosis; the diagnosis check shows it
// without refusing the field (the data check refuses the line).
inline constexpr char kDiagUnoVacio[] = "Primer Código de Diagnóstico, No Puede Estar Vacio";

// The line's own values, in this order: locality, voucher, date, hour and
// minutes, first diagnosis, quantity.
Rechazo ReglaDatos(double ncodloc, double nnrobono, const storage::Date& dfecha, double nhora,
                   double ncant, const std::string& cdiag1);

// The kind of service: 0 to 6; `ctipo` gets its name when it passes.
Rechazo ReglaDigito(double ndigito, std::string* ctipo = nullptr);

// The procedure must exist in `Nomencla` and be in force on `dfecha`.
Rechazo ReglaNomencla(storage::Engine& engine, double ndigito, double ncodigo,
                      const storage::Date& dfecha);

// Diagnosis `cdiag` must exist in `Diagaux` and be in force on `dfecha`.
// An empty first diagnosis is not looked for: kDiagUnoVacio covers it.
Rechazo ReglaDiag(storage::Engine& engine, const std::string& cdiag, const storage::Date& dfecha);

// The adherent suffix the form accepts: 0 to 35.
Rechazo ReglaBarra(double nbarra);

}  // namespace app

#endif  // PRESTADORES_APP_VALIDACION_REGLAS_H_
