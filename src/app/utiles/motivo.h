// Why the table layer failed, in the user's words.
//
// Stop boxes that name a file add this reason on a line of their own; the
// layer's own descriptions are English and technical, and stay in the
// run-time error window and its report.
#ifndef PRESTADORES_APP_UTILES_MOTIVO_H_
#define PRESTADORES_APP_UTILES_MOTIVO_H_

#include <QString>
#include <string>

#include "storage/error.h"

namespace app {

// The reason for `e`, in Spanish: "No Existe", "Está Dañado", "No Tiene
// Permiso Para Usarlo", "El Disco Está Lleno", ...
QString MotivoDeFalla(const storage::Error& e);

// The reason for a table that another copy of the program (or another
// program) holds open: "Está En Uso Por Otro Programa".
QString MotivoEnUso();

// What stands under the name `path` (resolved) when it is no usable table
// file: a dangling or looping link, a folder, a device or pipe.  Empty when
// it is a regular file or nothing is there.
QString MotivoDelNombre(const std::string& path);

}  // namespace app

#endif  // PRESTADORES_APP_UTILES_MOTIVO_H_
