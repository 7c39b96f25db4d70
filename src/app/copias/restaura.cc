/*
 * Restores a copy archive over an installation through three work folders inside it, whose
 * presence marks how far a restore got. Restaura unpacks the archive into the "nuevo" folder,
 * checks it against the archive, copies the current data away, and renames the folder to "cambio",
 * which commits the restore. CompletaRestauracion then moves Datos and Enviados out through the
 * "viejo" folder, puts the new ones in their place and removes the leftovers. It acts only on what
 * it finds on disk, so running it again after any stop either finishes the move or discards a
 * half-unpacked "nuevo". Restaura calls it first, so an earlier interrupted restore is settled
 * before a new one starts.
 */
#include "app/copias/restaura.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "app/copias/automaticas.h"
#include "app/copias/disco.h"
#include "app/copias/lectura_copia.h"

namespace copias {

namespace fs = std::filesystem;

namespace {

// The work folders sit inside the installation, so each rename between them and Datos or Enviados
// stays on one file system.
const char kNuevo[] = ".restaura-nuevo";
const char kCambio[] = ".restaura-cambio";
const char kViejo[] = ".restaura-viejo";
// Both folders are created in "nuevo" even when the archive holds nothing for them, so the new
// data always has both.
const char* const kCarpetas[] = {"Datos", "Enviados"};

// lstat does not follow a symbolic link, so a dangling link at a name counts as taken.
bool Existe(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Makes every missing folder of `path` below `base` (0700).
int CreaCarpetas(const std::string& base, const std::string& rel) {
  // Only the prefixes that end at a '/' are made: for "Datos/sub/a.dbf" it makes "Datos" and
  // "Datos/sub", never the last part. The first error other than EEXIST is returned.
  for (size_t fin = rel.find('/'); fin != std::string::npos; fin = rel.find('/', fin + 1)) {
    const std::string carpeta = base + "/" + rel.substr(0, fin);
    if (::mkdir(carpeta.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

Falla NoSeRestauro(const std::string& archivo, const std::string& motivo) {
  return Falla{"No Se Restauró la Copia\n" + archivo + "\n\n" + motivo +
               "\n\nLos Datos Actuales No Fueron Modificados"};
}

// Reads every file under `carpeta` back and compares it with the archive.
bool CoincideConCopia(const std::string& carpeta, const std::map<std::string, Entrada>& copia) {
  // Each regular file found must match a distinct archive entry, so a count equal to the map's
  // size means no entry is missing. A file not in the archive fails at the lookup.
  size_t vistos = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(carpeta, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string nombre =
        "Prestadores/" + fs::relative(it->path(), carpeta, ec).generic_string();
    auto en = copia.find(nombre);
    if (en == copia.end()) return false;
    std::string datos;
    FILE* f = std::fopen(it->path().c_str(), "rb");
    if (!f) return false;
    char bloque[1 << 16];
    for (size_t n; (n = std::fread(bloque, 1, sizeof bloque, f)) > 0;) datos.append(bloque, n);
    std::fclose(f);
    if (datos.size() != en->second.bytes ||
        Huella(kHuellaInicial, datos.data(), datos.size()) != en->second.huella) {
      return false;
    }
    ++vistos;
  }
  // An iteration error that stopped the loop early also counts as a mismatch.
  return !ec && vistos == copia.size();
}

}  // namespace

std::optional<Falla> CompletaRestauracion(const std::string& instalacion) {
  const std::string nuevo = instalacion + "/" + kNuevo;
  const std::string cambio = instalacion + "/" + kCambio;
  const std::string viejo = instalacion + "/" + kViejo;
  std::error_code ec;
  // Whether "cambio" exists alone decides between finishing and discarding.
  if (!Existe(cambio)) {
    // Undecided (the old data is whole where it was) or already finished.
    fs::remove_all(nuevo, ec);
    fs::remove_all(viejo, ec);
    return std::nullopt;
  }
  auto falla = [&](const std::string& que, int err) {
    return Falla{"No Se Pudo Terminar de Restaurar la Copia\n" + que + "\n\n" +
                 MotivoDelSistema(err) + "\n\nCorríjalo y Vuelva a Iniciar el Aplicativo."};
  };
  if (::mkdir(viejo.c_str(), 0700) != 0 && errno != EEXIST) return falla(viejo, errno);
  for (const char* sub : kCarpetas) {
    const std::string entra = cambio + "/" + sub;
    const std::string lugar = instalacion + "/" + sub;
    const std::string sale = viejo + "/" + sub;
    // A folder already moved out of "cambio" by an interrupted run is skipped, so the loop can
    // resume part way through.
    if (!Existe(entra)) continue;  // already in place
    if (Existe(lugar)) {
      // Stops rather than overwrite old data already set aside under the same name.
      if (Existe(sale)) return falla(lugar, EEXIST);
      // Each rename is synced in both folders it touches before the next step, so the order of
      // moves survives a power cut.
      if (::rename(lugar.c_str(), sale.c_str()) != 0) return falla(lugar, errno);
      SincronizaCarpeta(viejo);
      SincronizaCarpeta(instalacion);
    }
    if (::rename(entra.c_str(), lugar.c_str()) != 0) return falla(lugar, errno);
    SincronizaCarpeta(instalacion);
    SincronizaCarpeta(cambio);
  }
  // rmdir works only when "cambio" is empty, that is, once both folders have moved. Its removal
  // marks the restore finished, so "viejo" is deleted only after it.
  if (::rmdir(cambio.c_str()) != 0) return falla(cambio, errno);
  SincronizaCarpeta(instalacion);
  fs::remove_all(viejo, ec);
  return std::nullopt;
}

std::variant<Restaurada, Falla> Restaura(const std::string& instalacion, const std::string& archivo,
                                         std::time_t cuando) {
  // Settles a stopped restore first; a leftover "nuevo" would otherwise make the mkdir below fail.
  if (auto f = CompletaRestauracion(instalacion)) return *f;
  const std::string nuevo = instalacion + "/" + kNuevo;
  // No EEXIST tolerance here: "nuevo" must be new.
  if (::mkdir(nuevo.c_str(), 0700) != 0) return NoSeRestauro(archivo, MotivoDelSistema(errno));
  std::error_code ec;
  auto descarta = [&](const std::string& motivo) {
    fs::remove_all(nuevo, ec);
    return NoSeRestauro(archivo, motivo);
  };

  // 1. Unpack and check.  A damaged archive stops here.
  Restaurada hecho;
  std::map<std::string, Entrada> esperado;
  int error_disco = 0;
  const auto leida = RecorreCopia(
      archivo,
      [&](const Entrada& entrada, const std::string& datos) {
        // After a disk error, later entries are skipped but reading goes on, so a damaged archive
        // is still reported, and that report comes first.
        if (error_disco != 0) return;
        // Drops the first 12 characters, the length of "Prestadores/".
        const std::string rel = entrada.nombre.substr(sizeof "Prestadores/" - 1);
        error_disco = CreaCarpetas(nuevo, rel);
        if (error_disco == 0) error_disco = EscribeNuevo(nuevo + "/" + rel, datos);
        esperado[entrada.nombre] = entrada;
      },
      nullptr,
      [&](const std::string& carpeta) {
        if (error_disco == 0) {
          error_disco = CreaCarpetas(nuevo, carpeta.substr(sizeof "Prestadores/" - 1));
        }
      });
  if (leida) {
    fs::remove_all(nuevo, ec);
    return Falla{leida->texto + "\n\nLos Datos Actuales No Fueron Modificados"};
  }
  if (error_disco != 0) return descarta(MotivoDelSistema(error_disco));
  // The archive is read a second time for its summary.
  auto contenido = LeeCopia(archivo);  // the summary, and the check for a provider table
  if (Falla* f = std::get_if<Falla>(&contenido)) {
    fs::remove_all(nuevo, ec);
    return Falla{f->texto + "\n\nLos Datos Actuales No Fueron Modificados"};
  }
  hecho.contenido = std::get<Contenido>(std::move(contenido));
  for (const char* sub : kCarpetas) {
    const std::string carpeta = nuevo + "/" + sub;
    if (::mkdir(carpeta.c_str(), 0700) != 0 && errno != EEXIST) {
      return descarta(MotivoDelSistema(errno));
    }
    SincronizaCarpeta(carpeta);
  }
  SincronizaCarpeta(nuevo);
  // The files are compared only after being synced, so what is read back is what was written.
  if (!CoincideConCopia(nuevo, esperado)) {
    return descarta("Los archivos escritos no coinciden con la copia");
  }

  // 2. The data it replaces, kept to undo the restore.
  if (Existe(instalacion + "/Datos")) {
    auto previa = CopiaAutomatica(instalacion, "Antes de Restaurar", cuando);
    if (Falla* f = std::get_if<Falla>(&previa)) return descarta(f->texto);
    hecho.copia_previa = std::get<std::string>(previa);
  }

  // 3. Decided.
  const std::string cambio = instalacion + "/" + kCambio;
  // The commit point: before this rename, every failure removes "nuevo" and leaves the data
  // untouched.
  if (::rename(nuevo.c_str(), cambio.c_str()) != 0) return descarta(MotivoDelSistema(errno));
  SincronizaCarpeta(instalacion);

  // 4 and 5.
  if (auto f = CompletaRestauracion(instalacion)) return *f;
  return hecho;
}

}  // namespace copias
