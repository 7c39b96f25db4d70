// Restoring a copy over an installation, so that a stop at any moment (the
// process killed, the power cut) leaves either the old data or the new, each
// whole, never a mix:
//   1. the archive is unpacked into ".restaura-nuevo" inside the
//      installation, every file flushed to disk and then compared with the
//      archive;
//   2. the current data is copied into `Copias` (restoring that copy undoes
//      the restore);
//   3. ".restaura-nuevo" is renamed ".restaura-cambio": from here on the
//      restore is decided;
//   4. `Datos` and then `Enviados` move into ".restaura-viejo", each
//      followed by the new one from ".restaura-cambio" taking its place;
//   5. ".restaura-cambio" and then ".restaura-viejo" are removed.
// CompletaRestauracion, run before anything uses the installation, takes a
// restore stopped after step 3 to its end and removes what one stopped
// before it left, so the old data stays.
#ifndef PRESTADORES_APP_COPIAS_RESTAURA_H_
#define PRESTADORES_APP_COPIAS_RESTAURA_H_

#include <ctime>
#include <optional>
#include <string>
#include <variant>

#include "app/copias/archivo_copia.h"

namespace copias {

struct Restaurada {
  Contenido contenido = {};       // what the copy held
  std::string copia_previa = {};  // the automatic copy of the data it replaced ("" if none)
};

// Restores `archivo` over `instalacion` (the `Prestadores` folder).  On any
// failure before step 3 the installation is left as it was.
std::variant<Restaurada, Falla> Restaura(const std::string& instalacion, const std::string& archivo,
                                         std::time_t cuando);

// Finishes or rolls back a restore a stop interrupted (see above).
std::optional<Falla> CompletaRestauracion(const std::string& instalacion);

}  // namespace copias

#endif  // PRESTADORES_APP_COPIAS_RESTAURA_H_
