// The submission file of the current month (ENVIO), started from the
// register screen's "&Genera Archivo".
//
// It counts the month's live lines, lists the lines whose integrity code no
// longer matches their values and asks whether to send them anyway, asks for
// confirmation, packs the month, writes the file into the outgoing folder
// (see archivo_envio.h: the right file or none) and marks the month as sent.
// A file that could not be written or verified leaves the month not sent and
// says what failed.
#ifndef PRESTADORES_APP_ENVIO_ENVIO_H_
#define PRESTADORES_APP_ENVIO_ENVIO_H_

#include "app/app_state.h"

namespace app {

// Needs the register screen's tables open, with the month to send current
// under `Archivos`.  The register's cursors stay open whatever happens.
void ENVIO(AppState& state);

}  // namespace app

#endif  // PRESTADORES_APP_ENVIO_ENVIO_H_
