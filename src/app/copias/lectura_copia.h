// Walks a copy's archive entry by entry, checking each as it goes: only
// folders and plain files, only under "Prestadores/Datos/" and
// "Prestadores/Enviados/", no ".." or empty part, and every file's data
// whole (the compression's own check catches a changed byte or a cut).
#ifndef PRESTADORES_APP_COPIAS_LECTURA_COPIA_H_
#define PRESTADORES_APP_COPIAS_LECTURA_COPIA_H_

#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "app/copias/archivo_copia.h"

namespace copias {

// True for an error number that tells of the file or the disk (missing, no
// permission, full, unreadable) rather than of a damaged archive.
bool ErrorDelDisco(int os_error);

// Calls `cada_archivo` with each file and its whole contents, and
// `cada_carpeta`, when given, with each folder's name (ending in "/").  `fecha`, when
// given, receives the time the copy's `Datos` folder entry carries.  Returns
// the first failure, after which no more files are handed on.
std::optional<Falla> RecorreCopia(
    const std::string& archivo,
    const std::function<void(const Entrada&, const std::string&)>& cada_archivo,
    std::time_t* fecha = nullptr, const std::function<void(const std::string&)>& cada_carpeta = {});

}  // namespace copias

#endif  // PRESTADORES_APP_COPIAS_LECTURA_COPIA_H_
