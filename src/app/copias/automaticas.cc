/*
 * Makes the automatic copies in the installation's `Copias` folder and keeps only the newest.
 * CopiaAutomatica creates the folder when needed and builds a unique name with second precision
 * that carries the reason. It writes the copy with EscribeCopia and only after that succeeds
 * removes the oldest files EsCopia recognizes.
 */
#include "app/copias/automaticas.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

namespace copias {

namespace fs = std::filesystem;

namespace {

const char kPrefijo[] = "Prestadores ";
const char kSufijo[] = ".tar.gz";

// Recognizes copies only by the "Prestadores " prefix and the ".tar.gz" ending, so copies saved by
// hand into `Copias` under NombreDeCopia's names are counted and pruned too.
bool EsCopia(const std::string& nombre) {
  const std::string sufijo(kSufijo);
  return nombre.rfind(kPrefijo, 0) == 0 && nombre.size() > sufijo.size() &&
         nombre.compare(nombre.size() - sufijo.size(), sufijo.size(), sufijo) == 0;
}

}  // namespace

std::variant<std::string, Falla> CopiaAutomatica(const std::string& instalacion,
                                                 const std::string& motivo, std::time_t cuando) {
  const std::string carpeta = instalacion + "/" + kCarpetaCopias;
  // An existing `Copias` folder is accepted.
  if (::mkdir(carpeta.c_str(), 0700) != 0 && errno != EEXIST) {
    return Falla{"No Se Pudo Crear la Carpeta de Copias\n" + carpeta + "\n\n" +
                 MotivoDelSistema(errno)};
  }
  std::string limpio = motivo;
  // A '/' in the reason would make the name a path into a subfolder, so it becomes '-'.
  std::replace(limpio.begin(), limpio.end(), '/', '-');
  std::tm partes{};
  localtime_r(&cuando, &partes);
  char fecha[32];
  std::strftime(fecha, sizeof fecha, "%Y-%m-%d %H%M%S", &partes);
  std::string base = carpeta + "/" + kPrefijo + fecha + (limpio.empty() ? "" : " " + limpio);
  std::string archivo = base + kSufijo;
  // Appends " (2)", " (3)" and so on until the name is unused.
  for (int n = 2; ::access(archivo.c_str(), F_OK) == 0; ++n) {
    archivo = base + " (" + std::to_string(n) + ")" + kSufijo;
  }
  auto escrita = EscribeCopia(instalacion, archivo, cuando);
  if (Falla* f = std::get_if<Falla>(&escrita)) return *f;

  // Their names start with the date and time, so name order is age order.
  std::vector<std::string> copias;
  std::error_code ec;
  for (const auto& entrada : fs::directory_iterator(carpeta, ec)) {
    const std::string nombre = entrada.path().filename().string();
    if (EsCopia(nombre) && entrada.is_regular_file(ec)) copias.push_back(nombre);
  }
  std::sort(copias.begin(), copias.end());
  // With 13 copies and kCopiasGuardadas 10, i runs over 0, 1 and 2, so the three oldest names are
  // removed; a failed unlink is ignored.
  for (size_t i = 0; i + kCopiasGuardadas < copias.size(); ++i) {
    ::unlink((carpeta + "/" + copias[i]).c_str());
  }
  return archivo;
}

}  // namespace copias
