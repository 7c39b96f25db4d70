// The submission file on disk: its name, and its writing so that the
// outgoing folder holds either the right file or none.
//
// EscribeEnvio copies the live lines of the month, in the order of the month
// table's controlling tag, into a temporary file of the outgoing folder,
// flushes it to disk, reads it back and compares it with the month, and only
// then renames it onto the final name: the table layer's verified copy
// (storage/table_copy.h) does all of it, so that a process killed at any
// moment leaves the earlier file of the final name or the new one whole.  On
// any failure the temporary file is removed and an earlier file of the final
// name is left as it was.
//
// The checks of the read-back: the header byte for byte (version 3, the
// generation date, the record count, header length 32 + 32 per field + 2,
// record length, bytes 12 to 31 zero even when the month's table carries a
// code-page mark, one descriptor per field of the month, 13 and 0),
// the file length (header, records, the end mark 26), every record byte for
// byte equal to the month's line at the same place, and every integrity code
// computed again from the line's values.
//
// Nothing here shows a window; the caller tells the user.
#ifndef PRESTADORES_APP_ENVIO_ARCHIVO_ENVIO_H_
#define PRESTADORES_APP_ENVIO_ARCHIVO_ENVIO_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "storage/context.h"
#include "storage/value.h"

namespace storage {
class WorkArea;
}

namespace app {

// Provider code (3 digits), registration number (6), the monthly base name
// without trailing blanks (10) and the line count (5), then ".DBF": 28
// characters.  Empty when a number is negative or does not fit its digits.
std::string NombreEnvio(double codigo, double matricula, std::string_view nombre, uint64_t lineas);

struct DatosEnvio {
  std::string carpeta;  // the outgoing folder as the program names it; created when missing
  std::string nombre;   // the file name, without folder
  uint64_t lineas = 0;  // live lines of the month: the records the file must hold
  // Lines whose stored integrity code does not match their values, which
  // the user accepted to send: the copy must show exactly as many.
  uint64_t alteradas = 0;
  storage::Date fecha;  // the generation date, written into the header
};

// Writes the submission file from `factu` (open exclusive in `ctx`, its
// controlling tag setting the order) as told above.  Returns nothing on
// success, otherwise what failed, as a sentence for the user (UTF-8).
// Errors of the table layer are caught here: the context's error handler is
// not called while this runs.
std::optional<std::string> EscribeEnvio(storage::Context& ctx, storage::WorkArea& factu,
                                        const DatosEnvio& datos);

// True for the leftovers of a generation cut short: "~" + a submission
// file's name with ".TMP" in place of ".DBF" ("~025001234FACMAR200900056.TMP"),
// alone or followed by ".new" (the table layer's pending name for it), in
// any letter case.
bool EsRestoDeEnvio(std::string_view nombre);

// Removes from the outgoing folder the plain files EsRestoDeEnvio names,
// and nothing else; returns how many went.  EscribeEnvio calls it before it
// writes, and the program at start-up.
int BorraRestosDeEnvio(const std::string& carpeta);

// Where a test may step in: once the temporary file is written and flushed
// (`etapa` kEscrito, `temporal` its path) and before anything is written
// (kAntesDeEscribir).  None in production.
enum class EtapaEnvio { kAntesDeEscribir, kEscrito };
void FijarGanchoEnvio(std::function<void(EtapaEnvio etapa, const std::string& temporal)> gancho);

}  // namespace app

#endif  // PRESTADORES_APP_ENVIO_ARCHIVO_ENVIO_H_
