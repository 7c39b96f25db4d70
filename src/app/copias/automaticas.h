// The copies the program makes by itself, without asking, before every step
// that destroys data (deleting a month, packing a month to send it,
// restoring a copy).  They live in the installation's `Copias` folder,
// beside `Datos`, private to the user; only the newest kCopiasGuardadas are
// kept, the oldest are removed after each new one.
#ifndef PRESTADORES_APP_COPIAS_AUTOMATICAS_H_
#define PRESTADORES_APP_COPIAS_AUTOMATICAS_H_

#include <ctime>
#include <string>
#include <variant>

#include "app/copias/archivo_copia.h"

namespace copias {

inline constexpr int kCopiasGuardadas = 10;
inline constexpr char kCarpetaCopias[] = "Copias";

// Writes "Copias/Prestadores 2026-12-13 153012 <motivo>.tar.gz" of
// `instalacion` and removes the oldest beyond kCopiasGuardadas.  Returns the
// archive's path.
std::variant<std::string, Falla> CopiaAutomatica(const std::string& instalacion,
                                                 const std::string& motivo, std::time_t cuando);

}  // namespace copias

#endif  // PRESTADORES_APP_COPIAS_AUTOMATICAS_H_
