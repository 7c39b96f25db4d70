// A backup copy of an installation: one gzip-compressed tar archive holding
// the installation's `Datos` and `Enviados` folders, stored under
// "Prestadores/Datos/..." and "Prestadores/Enviados/...".
//
// EscribeCopia writes the archive under a pending name in the destination's
// folder, flushes it to disk, reads it back and compares every file with
// what was written, and only then renames it onto its name, private to the
// user (0600).  The folder holds the whole copy or none.
//
// LeeCopia reads a whole archive and refuses one that is damaged (a cut,
// a changed byte) or that is not a copy of this program (a name outside
// those two folders, a link, no provider table).  Failures come back as one
// Spanish text that says what and why.
//
// No Qt: the program's screens and its command line both use this.
#ifndef PRESTADORES_APP_COPIAS_ARCHIVO_COPIA_H_
#define PRESTADORES_APP_COPIAS_ARCHIVO_COPIA_H_

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace copias {

// "Prestadores 2026-12-13 1530.tar.gz" for the local time `cuando`.
std::string NombreDeCopia(std::time_t cuando);

// The archive `destino` means: inside it with NombreDeCopia when it is an
// existing folder, else `destino` itself.
std::string ArchivoDestino(const std::string& destino, std::time_t cuando);

// One table of the copy's `Datos` folder, as its header tells.
struct TablaCopiada {
  std::string nombre = {};  // file name without its folder ("FACSET2026.DBF")
  uint32_t lineas = 0;      // records not marked deleted
  std::string fecha = {};   // last update, "dd/mm/yyyy", from the table's header
  bool es_mes = false;      // a month's table, not one of the installation's own
};

// One file of the archive.
struct Entrada {
  std::string nombre = {};  // "Prestadores/Datos/PERSONAL.DBF"
  uint64_t bytes = 0;
  uint64_t huella = 0;  // a hash of the contents
};

struct Contenido {
  std::vector<Entrada> archivos = {};     // every file, in archive order
  std::vector<TablaCopiada> tablas = {};  // the DBF files of `Datos`
  int enviados = 0;                       // files in `Enviados`
  std::time_t fecha = 0;                  // when the copy was written
};

// A failure, in Spanish, ready to be shown or printed.
struct Falla {
  std::string texto = {};
};

// Writes the copy of `instalacion` (the `Prestadores` folder holding
// `Datos` and `Enviados`) into `archivo`.  Returns the archive's contents.
std::variant<Contenido, Falla> EscribeCopia(const std::string& instalacion,
                                            const std::string& archivo, std::time_t cuando);

// Reads and checks the whole archive `archivo`.
std::variant<Contenido, Falla> LeeCopia(const std::string& archivo);

// The contents told for a person: the copy's date, each month with its
// lines and date, the number of files sent.  Lines end with "\n".
std::string DescribeContenido(const Contenido& contenido);

// The system's reason for `os_error`, in Spanish ("Permiso denegado").
std::string MotivoDelSistema(int os_error);

// A hash of `n` bytes, continuing from `h` (start with kHuellaInicial).
inline constexpr uint64_t kHuellaInicial = 14695981039346656037ull;
uint64_t Huella(uint64_t h, const void* data, size_t n);

}  // namespace copias

#endif  // PRESTADORES_APP_COPIAS_ARCHIVO_COPIA_H_
