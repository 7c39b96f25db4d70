// Writing one procedure line into a record of a monthly billing file, and
// reading it back, the part of storing a line that needs no screen: the entry form's store
// (grabo.h) and the import both write lines through here, so that a line
// brought in from a file is stored exactly as a typed one.
//
// The fields go in this order: CODLOC, NROBONO, BARRA, FECHA, HORA, CANT,
// DIGITO, CODIGO, IMPORTE, PORCENTAJE, CODPRESCRI, MATPRESCRI, DIAG1 to
// DIAG5, CODPRE and MATPRE from the provider's record, and last CRC, the
// integrity code of the values being stored (app/integridad/integridad.h).
#ifndef PRESTADORES_APP_PRACTICAS_ESCRIBE_LINEA_H_
#define PRESTADORES_APP_PRACTICAS_ESCRIBE_LINEA_H_

#include <array>
#include <string>

#include "app/practicas/linea_practica.h"
#include "storage/work_area.h"

namespace app {

// Closes at most one gap among diagnoses 2 to 5, by the first rule that
// applies: D2-D4 empty and D5 not, D2 takes D5; D2-D3 empty and D4 not, D2
// takes D4; D2 empty and D3 not, D2 takes D3; D3-D4 empty and D5 not, D3
// takes D5; D3 empty and D4 not, D3 takes D4; D4 empty and D5 not, D4 takes
// D5.  The diagnosis moved becomes empty; diagnosis 1 never moves.
std::array<std::string, 5> CompactarDiagnosticos(std::array<std::string, 5> diag);

// The provider's code and registration, as `Personal` holds them.
struct Prestador {
  double codigo = 0;     // CODIGO
  double matricula = 0;  // MATRICULA
};
Prestador PrestadorDe(storage::WorkArea& personal);

// The line stored in the current record of `factu`: the reverse of
// EscribeLinea for the seventeen values the form edits.
LineaPractica LeeLinea(storage::WorkArea& factu);

// Writes `grabada` (its diagnoses already compacted) into the current record
// of `factu`, which the caller has locked or holds exclusively.
void EscribeLinea(storage::WorkArea& factu, const Prestador& prestador,
                  const LineaPractica& grabada);

}  // namespace app

#endif  // PRESTADORES_APP_PRACTICAS_ESCRIBE_LINEA_H_
