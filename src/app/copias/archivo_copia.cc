/*
 * Builds, checks and summarizes the gzip-compressed tar copies of an installation. EscribeCopia
 * lists the `Datos` and `Enviados` folders with Recorre and streams every folder and file into a
 * pending archive beside the target. It then reads that archive back through LeeContenido, which
 * walks it with RecorreCopia, and renames it into place only when every name, size and hash
 * matches what was written. LeeContenido also takes, from the header of each DBF file directly
 * inside `Datos`, the count of live records and the update date that DescribeContenido prints.
 * LeeCopia adds the requirement that `Personal.dbf` be present, and failures travel as Falla texts
 * built from MotivoDelSistema or MotivoDeArchivo.
 */
#include "app/copias/archivo_copia.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "app/copias/disco.h"
#include "app/copias/lectura_copia.h"

namespace copias {

namespace fs = std::filesystem;

namespace {

// Prefix of every archive name. Its length without the final zero (sizeof kRaiz - 1, twelve
// characters) is what EscribeCopia strips to map a name back onto the installation folder.
const char kRaiz[] = "Prestadores/";

// Formats `cuando` in local time with a strftime pattern, going through localtime_r so no shared
// static result is used.
std::string FechaLocal(std::time_t cuando, const char* formato) {
  std::tm partes{};
  localtime_r(&cuando, &partes);
  char texto[64];
  std::strftime(texto, sizeof texto, formato, &partes);
  return texto;
}

// Lowers only ASCII A to Z, so names compare without case in the same way under any locale; every
// other byte, UTF-8 ones included, passes unchanged.
std::string Minusculas(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Reads the whole file `path`; false with errno set when it cannot.
bool LeeArchivoEntero(const std::string& path, std::string& datos) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  datos.clear();
  // Reads in 64 KiB blocks until read returns 0; an EINTR retries the same read instead of
  // failing.
  char bloque[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, bloque, sizeof bloque);
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved around close so that the caller's MotivoDelSistema sees the read's error,
      // not one from close.
      const int err = errno;
      ::close(fd);
      errno = err;
      return false;
    }
    if (n == 0) break;
    datos.append(bloque, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

// The files and folders of `Datos` and `Enviados`, as archive names, sorted.
struct Arbol {
  // Folder names end in "/", so sorting puts each parent before its children, e.g.
  // "Prestadores/Datos/" before "Prestadores/Datos/A/", and folders are written in that order.
  std::vector<std::string> carpetas;
  std::vector<std::string> archivos;
};

// A missing folder, or one that is a link, is skipped rather than failing; EscribeCopia checks
// that `Datos` exists before calling this.
Arbol Recorre(const std::string& instalacion) {
  Arbol arbol;
  for (const char* sub : {"Datos", "Enviados"}) {
    const fs::path base = fs::path(instalacion) / sub;
    std::error_code ec;
    // symlink_status keeps a link to a folder from being taken as the folder itself.
    if (!fs::is_directory(fs::symlink_status(base, ec))) continue;
    arbol.carpetas.push_back(std::string(kRaiz) + sub + "/");
    // The walk stops quietly at the first error left in ec and keeps what it listed so far; the
    // read-back compares only against what was actually written.
    for (auto it = fs::recursive_directory_iterator(base, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // Entries are classified without following links, so links and special files match neither
      // branch and stay out of the copy, matching RecorreCopia, which refuses anything but folders
      // and plain files.
      const fs::file_status st = it->symlink_status(ec);
      const std::string rel =
          std::string(kRaiz) + sub + "/" + fs::relative(it->path(), base, ec).generic_string();
      if (fs::is_directory(st)) {
        arbol.carpetas.push_back(rel + "/");
      } else if (fs::is_regular_file(st)) {
        arbol.archivos.push_back(rel);
      }
    }
  }
  std::sort(arbol.carpetas.begin(), arbol.carpetas.end());
  std::sort(arbol.archivos.begin(), arbol.archivos.end());
  return arbol;
}

// An errno that ErrorDelDisco counts as a file or disk problem is explained with its system
// reason; any other libarchive failure is reported as damage.
std::string MotivoDeArchivo(archive* a) {
  const int err = archive_errno(a);
  if (ErrorDelDisco(err)) {
    return MotivoDelSistema(err);
  }
  return "El archivo está dañado o incompleto";
}

// Shared shape of every write failure: a title, the target path, a blank line, then the reason.
Falla NoSeEscribio(const std::string& archivo, const std::string& motivo) {
  return Falla{"No Se Pudo Escribir la Copia\n" + archivo + "\n\n" + motivo};
}

// Reads the whole archive; the provider table is not required (a copy taken
// before a step is made of whatever the installation holds).
std::variant<Contenido, Falla> LeeContenido(const std::string& archivo) {
  // Collects every entry RecorreCopia accepts, without requiring the provider table. That makes it
  // usable both for the read-back and, through LeeCopia, for a stricter check.
  Contenido contenido;
  const std::optional<Falla> falla = RecorreCopia(
      archivo,
      [&](const Entrada& entrada, const std::string& datos) {
        contenido.archivos.push_back(entrada);
        const std::string datos_dir = std::string(kRaiz) + "Datos/";
        // Files under "Enviados/" are only counted; only files directly inside "Datos/" are looked
        // at further.
        if (entrada.nombre.rfind(std::string(kRaiz) + "Enviados/", 0) == 0) ++contenido.enviados;
        if (entrada.nombre.rfind(datos_dir, 0) != 0) return;
        const std::string nombre = entrada.nombre.substr(datos_dir.size());
        const std::string menor = Minusculas(nombre);
        // Skips files in subfolders, names shorter than five characters or not ending in ".dbf" in
        // any case, and data shorter than the 32 header bytes whose fields are read below.
        if (nombre.find('/') != std::string::npos || menor.size() < 5 ||
            menor.compare(menor.size() - 4, 4, ".dbf") != 0 || datos.size() < 32) {
          return;
        }
        // The header fields are little-endian: bytes 4 to 7 hold the record count, 8 and 9 the
        // offset of the first record, 10 and 11 the length of each record.
        const auto* h = reinterpret_cast<const unsigned char*>(datos.data());
        const uint32_t registros =
            h[4] | h[5] << 8 | h[6] << 16 | static_cast<uint32_t>(h[7]) << 24;
        const size_t cabecera = h[8] | h[9] << 8;
        const size_t largo = h[10] | h[11] << 8;
        TablaCopiada t{.nombre = nombre, .lineas = 0, .fecha = {}, .es_mes = false};
        // Counts records whose first byte is not '*'. A zero record length counts nothing, and a
        // record count larger than the data stops at its end. Example: cabecera 97, largo 40,
        // registros 3 and 150 bytes of data: records at 97 and 137 are examined, the one at 177 is
        // past the end, so at most 2 lines.
        for (uint32_t i = 0; largo > 0 && i < registros; ++i) {
          const size_t at = cabecera + i * largo;
          if (at >= datos.size()) break;
          if (datos[at] != '*') ++t.lineas;
        }
        char fecha[16];
        // Bytes 3, 2 and 1 give day, month and years since 1900, printed as day/month/year; a year
        // byte of 100 prints 2000. The % 100 keeps day and month to two digits so the text fits
        // the buffer.
        std::snprintf(fecha, sizeof fecha, "%02d/%02d/%04d", h[3] % 100, h[2] % 100, 1900 + h[1]);
        t.fecha = fecha;
        // The four installation tables named here are not months; every other DBF file directly in
        // `Datos` counts as a month's table.
        const std::string base = menor.substr(0, menor.size() - 4);
        t.es_mes =
            base != "personal" && base != "archivos" && base != "nomencla" && base != "diagnos";
        contenido.tablas.push_back(t);
      },
      &contenido.fecha);
  if (falla) return *falla;
  return contenido;
}

}  // namespace

// Folds the bytes into `h` one by one: XOR with the byte, then multiply by the constant, wrapping
// modulo 2^64. Passing a result back as `h` continues the hash, so hashing in pieces equals
// hashing the joined bytes.
uint64_t Huella(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

// Error numbers listed together share one text; any number not listed is reported with its value.
std::string MotivoDelSistema(int os_error) {
  switch (os_error) {
    case EACCES:
    case EPERM:
      return "Permiso denegado";
    case EROFS:
      return "El disco es de sólo lectura";
    case ENOTDIR:
    case EEXIST:
      return "Hay un archivo donde debería haber una carpeta";
    case ENOSPC:
    case EDQUOT:
      return "No queda espacio en el disco";
    case EFBIG:
      return "El archivo supera el tamaño permitido";
    case ENOENT:
      return "No existe";
    case EISDIR:
      return "Es una carpeta";
    case ELOOP:
      return "Es un enlace que no lleva a ninguna parte";
    case ENAMETOOLONG:
      return "El nombre es demasiado largo";
    case EIO:
      return "El disco no pudo leerse o escribirse";
    default:
      return "Error del sistema número " + std::to_string(os_error);
  }
}

// The name has minute precision, so two copies made in the same minute to the same folder get the
// same name; COPIASEGURIDAD asks before replacing one.
std::string NombreDeCopia(std::time_t cuando) {
  return "Prestadores " + FechaLocal(cuando, "%Y-%m-%d %H%M") + ".tar.gz";
}

// A path that does not exist, or that is a file, is returned unchanged as the archive's name.
std::string ArchivoDestino(const std::string& destino, std::time_t cuando) {
  std::error_code ec;
  if (fs::is_directory(destino, ec)) return (fs::path(destino) / NombreDeCopia(cuando)).string();
  return destino;
}

std::variant<Contenido, Falla> EscribeCopia(const std::string& instalacion,
                                            const std::string& archivo, std::time_t cuando) {
  std::error_code ec;
  // Only `Datos` is required; `Enviados` may be missing.
  if (!fs::is_directory(fs::path(instalacion) / "Datos", ec)) {
    return Falla{"No Hay Datos Para Copiar\n" + instalacion + "/Datos\n\n" +
                 MotivoDelSistema(ENOENT)};
  }
  const Arbol arbol = Recorre(instalacion);
  const fs::path destino(archivo);
  const fs::path carpeta = destino.has_parent_path() ? destino.parent_path() : fs::path(".");
  // The pending file is a hidden ".<name>.pendiente" in the target's own folder, so the final
  // rename stays on one file system and replaces the target in one step; "/x/C.tar.gz" is written
  // first as "/x/.C.tar.gz.pendiente".
  const std::string pendiente =
      (carpeta / ("." + destino.filename().string() + ".pendiente")).string();

  const int fd = ::open(pendiente.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return NoSeEscribio(archivo, MotivoDelSistema(errno));
  ::fchmod(fd, 0600);
  // Every failure from here to the close goes through descarta, so the descriptor is closed and
  // the partial pending file removed.
  auto descarta = [&](const std::string& motivo) {
    ::close(fd);
    ::unlink(pendiente.c_str());
    return NoSeEscribio(archivo, motivo);
  };

  std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(),
                                                            &archive_write_free);
  archive_write_add_filter_gzip(a.get());
  // Gzip over restricted pax tar, which RecorreCopia reads with its gzip filter and tar format
  // support.
  archive_write_set_format_pax_restricted(a.get());
  if (archive_write_open_fd(a.get(), fd) != ARCHIVE_OK) return descarta(MotivoDeArchivo(a.get()));

  // Size and hash of each file as written, keyed by archive name, for the comparison after the
  // read-back.
  std::map<std::string, Entrada> escritas;
  std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(),
                                                                  &archive_entry_free);
  // Folders go first, with fixed mode 0700 and mtime `cuando`; the `Datos` entry's mtime becomes
  // the copy date that LeeContenido reports.
  for (const std::string& nombre : arbol.carpetas) {
    archive_entry_clear(e.get());
    archive_entry_set_pathname(e.get(), nombre.c_str());
    archive_entry_set_filetype(e.get(), AE_IFDIR);
    archive_entry_set_perm(e.get(), 0700);
    archive_entry_set_mtime(e.get(), cuando, 0);
    if (archive_write_header(a.get(), e.get()) != ARCHIVE_OK) {
      return descarta(MotivoDeArchivo(a.get()));
    }
  }
  std::string datos;
  for (const std::string& nombre : arbol.archivos) {
    // "Prestadores/Datos/PERSONAL.DBF" is read from instalacion + "/Datos/PERSONAL.DBF".
    const std::string origen = instalacion + "/" + nombre.substr(sizeof kRaiz - 1);
    struct stat st {};
    // The file is read whole before its header is written, because the header must carry the size;
    // stat then supplies the modification time kept in the archive.
    if (!LeeArchivoEntero(origen, datos) || ::stat(origen.c_str(), &st) != 0) {
      return descarta("No se pudo leer " + origen + ": " + MotivoDelSistema(errno));
    }
    archive_entry_clear(e.get());
    archive_entry_set_pathname(e.get(), nombre.c_str());
    archive_entry_set_filetype(e.get(), AE_IFREG);
    archive_entry_set_perm(e.get(), 0600);
    archive_entry_set_size(e.get(), static_cast<la_int64_t>(datos.size()));
    archive_entry_set_mtime(e.get(), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    // An empty file gets only its header; a non-empty one must be taken whole by a single
    // archive_write_data call, or the write fails.
    if (archive_write_header(a.get(), e.get()) != ARCHIVE_OK ||
        (!datos.empty() && archive_write_data(a.get(), datos.data(), datos.size()) !=
                               static_cast<la_ssize_t>(datos.size()))) {
      return descarta(MotivoDeArchivo(a.get()));
    }
    escritas[nombre] = Entrada{.nombre = nombre,
                               .bytes = datos.size(),
                               .huella = Huella(kHuellaInicial, datos.data(), datos.size())};
  }
  // Closing the archive finishes the gzip stream, and fsync then forces it to disk before the
  // read-back.
  if (archive_write_close(a.get()) != ARCHIVE_OK) return descarta(MotivoDeArchivo(a.get()));
  if (::fsync(fd) != 0) return descarta(MotivoDelSistema(errno));
  // The descriptor is already given up here, so descarta, which would close it again, is not used.
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(pendiente.c_str());
    return NoSeEscribio(archivo, MotivoDelSistema(err));
  }

  // Read back: every file whole, with the bytes that were written.
  auto leida = LeeContenido(pendiente);
  std::string diferencia;
  if (const Falla* f = std::get_if<Falla>(&leida)) {
    diferencia = f->texto;
  } else {
    const Contenido& c = std::get<Contenido>(leida);
    // The count check catches a written file that is missing; the loop catches extra, renamed,
    // resized or altered files and stops at the first one.
    if (c.archivos.size() != escritas.size()) diferencia = "Faltan archivos en la copia";
    for (const Entrada& en : c.archivos) {
      auto it = escritas.find(en.nombre);
      if (it == escritas.end() || it->second.bytes != en.bytes || it->second.huella != en.huella) {
        diferencia = "La copia leída no coincide con los datos: " + en.nombre;
        break;
      }
    }
  }
  if (!diferencia.empty()) {
    ::unlink(pendiente.c_str());
    return NoSeEscribio(archivo, diferencia);
  }
  // Any existing file at `archivo` is replaced only after the read-back matched.
  if (::rename(pendiente.c_str(), archivo.c_str()) != 0) {
    const int err = errno;
    ::unlink(pendiente.c_str());
    return NoSeEscribio(archivo, MotivoDelSistema(err));
  }
  // Flushes the folder so that the rename itself reaches the disk.
  SincronizaCarpeta(carpeta.string());
  // The contents returned are the ones read back, with the date taken from the archive.
  return std::get<Contenido>(std::move(leida));
}

std::variant<Contenido, Falla> LeeCopia(const std::string& archivo) {
  auto leida = LeeContenido(archivo);
  const Contenido* contenido = std::get_if<Contenido>(&leida);
  if (!contenido) return leida;
  bool personal = false;
  for (const Entrada& e : contenido->archivos) {
    // The case-insensitive comparison is against this exact path, so a Personal.dbf in a subfolder
    // does not count.
    personal = personal || Minusculas(e.nombre) == "prestadores/datos/personal.dbf";
  }
  if (!personal) {
    return Falla{"El Archivo No Es una Copia de Prestadores\n" + archivo +
                 "\n\nNo contiene los datos del prestador (Datos/Personal.dbf)"};
  }
  return leida;
}

std::string DescribeContenido(const Contenido& contenido) {
  // Each month table is listed by name without extension, e.g. "FACSET2026.DBF" with one record
  // gives "  FACSET2026: 1 Línea, Modificado el " followed by its date; the singular is used only
  // for exactly one.
  std::string texto = "Copia del " + FechaLocal(contenido.fecha, "%d/%m/%Y a las %H:%M") + "\n\n";
  int meses = 0;
  for (const TablaCopiada& t : contenido.tablas) {
    if (!t.es_mes) continue;
    ++meses;
    // Drops the four characters of the ".dbf" ending that LeeContenido required.
    const std::string base = t.nombre.substr(0, t.nombre.size() - 4);
    texto += "  " + base + ": " + std::to_string(t.lineas) +
             (t.lineas == 1 ? " Línea" : " Líneas") + ", Modificado el " + t.fecha + "\n";
  }
  if (meses == 0) texto += "  Ningún Mes Facturado\n";
  texto += "\nArchivos Enviados a Varenta: " + std::to_string(contenido.enviados) + "\n";
  return texto;
}

}  // namespace copias
