// Bringing a month's procedure lines in from a CSV file (csv.h): each line
// passes the entry form's checks and is stored as the form stores it.
//
// RevisaImportacion checks every row read, in the order the entry form
// meets its checks when a line is typed: the adherent suffix, the diagnoses
// 1 to 5 (the first always, the others when given), the digit, the
// procedure code when not zero, and then the store's own checks, the data
// check and the nomenclator check.  The first that refuses gives the row's
// message, the very text the form shows.  It needs `Nomencla` and `Diagaux`
// open (validacion/reglas.h); it only moves their record pointers.  It also
// counts the lines the month already holds with the same values: a file
// imported before.
//
// GrabaImportacion stores lines all or nothing.  With the month's table
// held exclusively by the caller, it copies the table to a work table beside
// it, appends every line there exactly as the entry form's store writes one
// (practicas/escribe_linea.h: compacted diagnoses, the provider's code and
// registration, the integrity code), builds the month's index for it, puts
// both files on disk, and puts them in place by the table layer's pending
// names: the table first under its pending name, then the index, then the
// table in its place (the moment the import takes effect), then the index.
// A process killed at any moment leaves the month as it was or with every
// line: opening the month settles what is left under pending names (see
// storage::PendingName).  A cancel or a failure before the table is in place
// removes the work files and leaves the month untouched.  The caller must
// open the month again afterwards: its open work area still reads the old
// file.
#ifndef PRESTADORES_APP_IMPORTAR_IMPORTACION_H_
#define PRESTADORES_APP_IMPORTAR_IMPORTACION_H_

#include <functional>
#include <string>
#include <vector>

#include "app/importar/csv.h"
#include "app/practicas/escribe_linea.h"
#include "storage/engine.h"

namespace app {

struct Rechazada {
  int fila = 0;
  std::string mensaje;  // UTF-8; the checks' texts keep their "\r\n"
  std::string texto;    // the row as read
};

struct Revision {
  int lineas = 0;                     // data rows in the file
  std::vector<FilaCsv> aceptadas;     // the rows that pass, in file order
  std::vector<Rechazada> rechazadas;  // format faults and refusals, by row
  int repetidas = 0;                  // accepted lines the month already holds
};

// Called now and then with the rows done and the rows in all; false stops.
using Avance = std::function<bool(int hechas, int total)>;

// Checks `archivo`'s rows; `mes` is the month's open work area (read for
// the lines it already holds).  Empty when stopped by `avance`.
std::optional<Revision> RevisaImportacion(storage::Engine& engine, storage::WorkArea& mes,
                                          const ArchivoCsv& archivo, const Avance& avance = {});

// The message for lines already in the month: "Estas líneas ya fueron
// importadas: ...", with the count.
std::string MensajeRepetidas(const Revision& revision);

// One refusal as a single line of text: "Fila N: message".
std::string RechazoEnUnaLinea(const Rechazada& r);

enum class Grabacion { kGrabada, kCancelada, kFallida };

// Stores `lineas` into the month's table `tabla` (its path, resolved) as
// described above.  `error` gets the reason of a kFallida, in Spanish.
Grabacion GrabaImportacion(storage::Context* ctx, const std::string& tabla,
                           const Prestador& prestador, const std::vector<FilaCsv>& lineas,
                           const Avance& avance, std::string* error);

}  // namespace app

#endif  // PRESTADORES_APP_IMPORTAR_IMPORTACION_H_
