/*
 * Reads a copy archive one entry at a time and vets it. NombreValido confines names to the
 * program's two folders. RecorreCopia refuses anything but folders and regular files, reads each
 * file whole, checks its recorded size and requires a `Datos` folder entry by the end.
 * ErrorDelDisco separates file and disk error numbers from damage, so the Falla text says which.
 */
#include "app/copias/lectura_copia.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <memory>

namespace copias {

namespace {

// True for a name the program writes: under one of its two folders, with
// no empty, "." or ".." part (a folder's name ends with "/").
bool NombreValido(const std::string& nombre) {
  // The root alone is accepted, with or without its trailing slash.
  if (nombre == "Prestadores/" || nombre == "Prestadores") return true;
  std::string resto;
  for (const char* raiz : {"Prestadores/Datos/", "Prestadores/Enviados/"}) {
    const std::string r(raiz);
    if (nombre.rfind(r, 0) == 0) resto = nombre.substr(r.size());
    // "Prestadores/Datos" and "Prestadores/Datos/" pass directly, and likewise for `Enviados`.
    if (nombre + "/" == r || nombre == r) return true;
  }
  // A name under neither root leaves resto empty and is refused, e.g. "Prestadores/Otra/x".
  if (resto.empty()) return false;
  if (resto.back() == '/') resto.pop_back();
  size_t inicio = 0;
  for (;;) {
    const size_t fin = resto.find('/', inicio);
    const std::string parte = resto.substr(inicio, fin - inicio);
    // "Prestadores/Datos/a//b" fails at its empty part, and "Prestadores/Datos/../x" fails at
    // "..".
    if (parte.empty() || parte == "." || parte == "..") return false;
    if (fin == std::string::npos) return true;
    inicio = fin + 1;
  }
}

}  // namespace

bool ErrorDelDisco(int os_error) {
  switch (os_error) {
    case ENOENT:
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTDIR:
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EROFS:
    case EIO:
    case ELOOP:
    case ENAMETOOLONG:
      return true;
    default:
      return false;
  }
}

std::optional<Falla> RecorreCopia(
    const std::string& archivo,
    const std::function<void(const Entrada&, const std::string&)>& cada_archivo, std::time_t* fecha,
    const std::function<void(const std::string&)>& cada_carpeta) {
  std::unique_ptr<archive, decltype(&archive_read_free)> a(archive_read_new(), &archive_read_free);
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  const std::string cabeza = "No Se Puede Usar la Copia\n" + archivo + "\n\n";
  // Reads with 64 KiB blocks. An open failure with a disk error number gets the system's reason;
  // any other is reported as not a copy.
  if (archive_read_open_filename(a.get(), archivo.c_str(), 1 << 16) != ARCHIVE_OK) {
    const int err = archive_errno(a.get());
    if (ErrorDelDisco(err)) {
      return Falla{cabeza + MotivoDelSistema(err)};
    }
    return Falla{cabeza + "No es un archivo de copia (.tar.gz) o está dañado"};
  }
  const Falla danado{cabeza + "El archivo está dañado o incompleto"};
  // Set once a `Datos` folder entry is seen; without one the archive is refused at the end.
  bool datos = false;
  std::string contenido;
  for (;;) {
    archive_entry* e = nullptr;
    const int r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) return danado;
    const char* p = archive_entry_pathname(e);
    const std::string nombre = p ? p : "";
    if (!NombreValido(nombre)) {
      return Falla{cabeza + "Contiene \"" + nombre + "\", que no es parte de una instalación"};
    }
    const mode_t tipo = archive_entry_filetype(e);
    if (tipo == AE_IFDIR) {
      if (nombre == "Prestadores/Datos/" || nombre == "Prestadores/Datos") {
        datos = true;
        // `fecha` is written only from this entry; if there is none, it keeps whatever the caller
        // put there.
        if (fecha) *fecha = archive_entry_mtime(e);
      }
      if (cada_carpeta) cada_carpeta(nombre.back() == '/' ? nombre : nombre + "/");
      continue;
    }
    // Links, devices, and a regular file whose name ends with a slash are refused.
    if (tipo != AE_IFREG || nombre.back() == '/') {
      return Falla{cabeza + "Contiene \"" + nombre + "\", que no es un archivo común"};
    }
    contenido.clear();
    char bloque[1 << 16];
    for (;;) {
      const la_ssize_t n = archive_read_data(a.get(), bloque, sizeof bloque);
      if (n < 0) return danado;
      if (n == 0) break;
      contenido.append(bloque, static_cast<size_t>(n));
    }
    // Compares against the size recorded in the header, when there is one, so an entry cut short
    // counts as damage.
    if (archive_entry_size_is_set(e) &&
        static_cast<uint64_t>(archive_entry_size(e)) != contenido.size()) {
      return danado;
    }
    // The callback runs only after the entry is read whole and checked. `contenido` is reused for
    // the next file, so the callback must copy anything it keeps.
    cada_archivo(Entrada{.nombre = nombre,
                         .bytes = contenido.size(),
                         .huella = Huella(kHuellaInicial, contenido.data(), contenido.size())},
                 contenido);
  }
  // Checked only after every file has already been handed to the callback.
  if (!datos) return Falla{cabeza + "No contiene la carpeta Datos de una instalación"};
  return std::nullopt;
}

}  // namespace copias
