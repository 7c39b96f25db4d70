// The pre-check of a month before it is sent ("Revisar el Mes").
//
// One pass over the month's live lines, in record order, finds every line the
// fund could refuse or that looks like a typing mistake, against the
// catalogues installed now (catalogues change after lines are typed):
//   - a procedure code or a diagnosis withdrawn on or before the line's date;
//   - a procedure code or a diagnosis not in the catalogues;
//   - a date outside the billed month, or after today (storage::Today());
//   - a line equal to an earlier one in locality, voucher, adherent, date,
//     hour, digit and code;
//   - an integrity code that does not match the line's values;
//   - an amount of zero or less (the entry form does not test it);
//   - a quantity, amount or percentage above ten times the month's median
//     for the same procedure, among at least three lines of it (a warning).
// A line may give several findings; they come in record order, and within a
// line in the order above, the warnings of the median last.
//
// The catalogues are read once into hash tables, so the time grows with the
// lines.  Reasons are Spanish text in UTF-8.  Nothing here depends on Qt;
// dbftool links it too.  Nothing is written; the three areas end in the
// order and on the record they stood on.
#ifndef PRESTADORES_APP_REVISION_REVISION_H_
#define PRESTADORES_APP_REVISION_REVISION_H_

#include <cstdint>
#include <string>
#include <vector>

#include "storage/value.h"

namespace storage {
class WorkArea;
}

namespace app {

enum class Regla {
  kPracticaDeBaja,
  kPracticaInexistente,
  kDiagnosticoDeBaja,
  kDiagnosticoInexistente,
  kFechaFueraDelMes,
  kFechaFutura,
  kLineaRepetida,
  kIntegridad,
  kImporteNulo,
  kValorInusual,
};

struct Observacion {
  uint32_t recno = 0;
  double codloc = 0;
  double nrobono = 0;
  storage::Date fecha;
  double digito = 0;
  double codigo = 0;
  Regla regla = Regla::kIntegridad;
  bool aviso = false;  // a warning: a value to look at, not a refusal
  std::string motivo;  // Spanish, UTF-8
};

// The month billed: its month (1 to 12) and year, from the table's name.
struct MesFacturado {
  int mes = 0;
  int ano = 0;
};

// The month of a base name the system forms ("FACSET2026"); mes 0 when
// `nombre` is no such name.
MesFacturado MesDelNombre(const std::string& nombre);

// Checks every live line of `mes` (a monthly billing table) against
// `nomencla` (DIGITO, CODIGO, FECHA_BAJA) and `diagnos` (CLAVE,
// FECHA_BAJA), for the month `facturado`, on the day `hoy`.  `leidas`, when
// given, receives the number of lines read.
std::vector<Observacion> RevisarMes(storage::WorkArea& mes, storage::WorkArea& nomencla,
                                    storage::WorkArea& diagnos, MesFacturado facturado,
                                    const storage::Date& hoy, uint64_t* leidas = nullptr);

// "dd/mm/aaaa", empty for the empty date.
std::string FechaTexto(const storage::Date& fecha);

}  // namespace app

#endif  // PRESTADORES_APP_REVISION_REVISION_H_
