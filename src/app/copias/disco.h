// Small file-system steps that a copy and a restore take, each one flushed
// to disk before it returns, so that what follows can count on it.
#ifndef PRESTADORES_APP_COPIAS_DISCO_H_
#define PRESTADORES_APP_COPIAS_DISCO_H_

#include <string>

namespace copias {

// Flushes the folder's list of names (a rename or a new file in it).
void SincronizaCarpeta(const std::string& carpeta);

// Writes `datos` as the new file `path` (which must not exist), private to
// the user (0600), and flushes it.  Returns 0, or the system's error number.
int EscribeNuevo(const std::string& path, const std::string& datos);

}  // namespace copias

#endif  // PRESTADORES_APP_COPIAS_DISCO_H_
