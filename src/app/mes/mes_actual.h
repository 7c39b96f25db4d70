// The month current in the billing files register, as the screens that work
// on it (voucher list, submission, deletion, reports, rebuild) take it.
#ifndef PRESTADORES_APP_MES_MES_ACTUAL_H_
#define PRESTADORES_APP_MES_MES_ACTUAL_H_

#include <string>

#include "storage/engine.h"

namespace app {

// NOMBRE of the register's current record without trailing blanks; empty when
// the register is not open or has no current record.
std::string MesActual(storage::Engine& engine);

// True when `nombre` is a base name the system forms itself ("FAC", month,
// year): only such a name may reach the file system.  Otherwise shows a stop
// box naming the record and returns false.
bool NombreDeMesValido(storage::Engine& engine, const std::string& nombre);

// False, after telling the user, when the month's table open under `alias`
// holds fewer whole records than its header counts (a copy or a disk cut it
// short): it is left as it is.  With `ofrecer_aceptar` (the table open
// exclusively) the user may instead accept the records it holds, knowingly,
// in a question that states both counts; the header then counts them and
// the result is true.
bool MesCompleto(storage::Engine& engine, const char* alias, const std::string& nombre,
                 bool ofrecer_aceptar);

}  // namespace app

#endif  // PRESTADORES_APP_MES_MES_ACTUAL_H_
