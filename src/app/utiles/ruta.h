// A path of the table layer ("..\..\Rudizoravudezoreru\Prestadores\Datos\")
// as the user's file manager shows it: absolute, with '/', the folders
// found on disk in whatever case they have.
#ifndef PRESTADORES_APP_UTILES_RUTA_H_
#define PRESTADORES_APP_UTILES_RUTA_H_

#include <QString>
#include <string>

namespace app {

// `path` resolved against the working folder and cleaned.
QString RutaEnDisco(const std::string& path);

}  // namespace app

#endif  // PRESTADORES_APP_UTILES_RUTA_H_
