// The screen of the month's pre-check (REVISO_MES), started from the
// register screen's "Re&visar el Mes", and the offer of it before
// "&Genera Archivo" (OFREZCO_REVISION).
//
// The findings of the month current in the register (see revision.h) are
// listed one a line: locality, voucher, date, code, "Error" or "Aviso" and
// the reason.  "&Modificar" (or a double click) opens the listed line in the
// entry form's change mode; the month is checked again when the form
// closes and the list shows what is left.  "&Imprimir" lays the findings
// out through the report engine (preview, print, PDF).
//
// Both need the register's tables open with the month current under
// `Archivos`; they open the month shared as `Factu` and close it again.
#ifndef PRESTADORES_APP_REVISION_REVISA_MES_H_
#define PRESTADORES_APP_REVISION_REVISA_MES_H_

#include "app/app_state.h"

namespace app {

// Checks the month and shows its findings; a month without any says so in
// a box instead.
void REVISO_MES(AppState& state);

// Checks the month before it is sent: with findings, asks
// "El Mes Tiene N Observaciones. ¿Desea Verlas Antes de Generar el
// Archivo?" (default Sí) and on Sí shows them as REVISO_MES does.  Returns
// true when the file may be generated now: no findings, No, or a month that
// could not be checked (opened read-only and without a word: a missing,
// held, damaged or cut month is for the submission to say and handle);
// false after the findings were shown, so that the clerk starts "&Genera
// Archivo" again once they are looked at.
bool OFREZCO_REVISION(AppState& state);

}  // namespace app

#endif  // PRESTADORES_APP_REVISION_REVISA_MES_H_
