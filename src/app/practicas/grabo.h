// Storing one procedure line of the entry form into the month's file
// (GRABO).
//
// The month's file is the work area `Factu`; `Personal` gives the provider's
// code and registration number.  Nothing else is needed: no dialog has to be
// open, so lines can be stored from code as well as from the form.
//
// A line is written under its record lock: in new mode the append locks the
// new record, in change mode the current record of `Factu` is locked.  The
// fields go in this order: CODLOC, NROBONO, BARRA, FECHA, HORA, CANT, DIGITO,
// CODIGO, IMPORTE, PORCENTAJE, CODPRESCRI, MATPRESCRI, DIAG1 to DIAG5, CODPRE
// and MATPRE from `Personal`, and last CRC, the integrity code of the values
// being stored (raw bytes, see app/integridad/integridad.h); then the lock is
// released.  The diagnoses are compacted first (CompactarDiagnosticos): the
// stored line and the row added to the stored-lines list carry the compacted
// diagnoses, the caller's values are left alone.
//
// Failures store nothing at all: an append that fails (the file held by
// another program, or a write error) never falls back on the record the
// work area stood on, and a refused record lock writes no field.  Then no
// row is added to the list.
#ifndef PRESTADORES_APP_PRACTICAS_GRABO_H_
#define PRESTADORES_APP_PRACTICAS_GRABO_H_

#include <array>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/practicas/escribe_linea.h"
#include "app/practicas/linea_practica.h"

namespace app {

enum class Grabado {
  kSi,             // stored, the list has its row
  kAltaFallida,    // new mode: the append failed
  kRegistroEnUso,  // the record lock was refused
  kSinRegistro,    // change mode: `Factu` stands on no record
};

// Stores `linea` (appended when `esalta`, over the current line of `Factu`
// otherwise) and, when stored, adds its row to `lista`, first dropping the
// placeholder row (a first row with locality 0).  Shows nothing.
Grabado GrabarLinea(AppState& state, bool esalta, const LineaPractica& linea,
                    std::vector<LineaPractica>& lista);

// GrabarLinea, and a stop box titled "Atención !!" saying that the line was
// not stored, and why, when it was not.  True when the line was stored.
bool GRABO(AppState& state, bool esalta, const LineaPractica& linea,
           std::vector<LineaPractica>& lista);

}  // namespace app

#endif  // PRESTADORES_APP_PRACTICAS_GRABO_H_
