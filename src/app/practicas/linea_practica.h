// One procedure line as the entry form edits it: the seventeen values that
// become one record of a monthly billing file, each named after the field it
// is stored into.
#ifndef PRESTADORES_APP_PRACTICAS_LINEA_PRACTICA_H_
#define PRESTADORES_APP_PRACTICAS_LINEA_PRACTICA_H_

#include <array>
#include <string>

#include "storage/value.h"

namespace app {

// The value of a diagnosis left empty: four blanks.
inline const std::string kDiagVacio = "    ";

struct LineaPractica {
  double codloc = 0;      // CODLOC
  double nrobono = 0;     // NROBONO
  double barra = 0;       // BARRA, the adherent suffix
  storage::Date fecha{};  // FECHA, the procedure date
  double hora = 0;        // HORA, hours times 100 plus minutes
  double cant = 0;        // CANT
  double digito = 0;      // DIGITO, the kind of service
  double codigo = 0;      // CODIGO, the procedure code
  double importe = 0;     // IMPORTE, two decimals
  double porcentaje = 0;  // PORCENTAJE, two decimals
  double codprescri = 0;  // CODPRESCRI
  double matprescri = 0;  // MATPRESCRI
  // DIAG1 to DIAG5: stored bytes, four each.
  std::array<std::string, 5> diag{kDiagVacio, kDiagVacio, kDiagVacio, kDiagVacio, kDiagVacio};

  friend bool operator==(const LineaPractica&, const LineaPractica&) = default;
};

// True for a diagnosis of blanks only.
inline bool DiagVacio(const std::string& diag) {
  return diag.find_first_not_of(' ') == std::string::npos;
}

}  // namespace app

#endif  // PRESTADORES_APP_PRACTICAS_LINEA_PRACTICA_H_
