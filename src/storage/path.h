// File names as the system writes them: Windows style, with backslashes and
// any letter case ("..\..\Rudizoravudezoreru\Prestadores\Datos\Personal",
// "Datos\NOMENCLA.CDX").  They resolve on the local file system with '\' and
// '/' both taken as separators and every folder and file name matched without
// regard to case.
#ifndef PRESTADORES_STORAGE_PATH_H_
#define PRESTADORES_STORAGE_PATH_H_

#include <string>
#include <string_view>

namespace storage {

// Resolves `path` against the working folder.  When the last component has no
// extension, `default_ext` (".dbf", ".cdx", or empty) is appended first.
// Each component that exists under another letter case is replaced by the
// existing name (an exact match wins; among several, the first in byte
// order).  A component that does not exist is kept as given, so a new file is
// created with the name exactly as the caller spelled it.
std::string ResolvePath(std::string_view path, std::string_view default_ext = {});

// True when the last component of `path` carries an extension.
bool HasExtension(std::string_view path);

// The last component without folder and extension ("Datos\Nomencla.Cdx" ->
// "Nomencla").
std::string BaseName(std::string_view path);

// The folder part of `path` including its trailing separator, "" if none.
std::string DirName(std::string_view path);

// True when both resolved paths name the same existing file.
bool SameFile(std::string_view a, std::string_view b);

// True when a file (not a folder) exists at the resolved path.  (The
// conventional FILE, renamed so as not to hide the C library's FILE.)
bool FILE_EXISTS(std::string_view path);

// Deletes the file at the resolved path: 0 on success, -1 when it cannot be
// deleted (missing, a folder, read-only, no permission, or open in a work
// area of this or another process).
int FERASE(std::string_view path);

}  // namespace storage

#endif  // PRESTADORES_STORAGE_PATH_H_
