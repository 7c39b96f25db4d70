/*
 * Runs a copy or a restore from the command line. It chooses the installation, then holds the
 * single-instance lock for the whole run. A copy checks `Datos`, runs CompletaRestauracion, and
 * writes and verifies the archive. A restore prepares the installation folder and restores into
 * it, and results print to standard output while failures go through Falla to standard error.
 */
#include "app/copias/linea_copias.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "app/copias/archivo_copia.h"
#include "app/copias/restaura.h"
#include "app/shell/single_instance.h"

namespace app {

namespace {

// Prints with a "prestadores: " prefix and gives exit status 1. It shadows copias::Falla in this
// file, so the type is always written qualified.
int Falla(const std::string& texto) {
  std::fprintf(stderr, "prestadores: %s\n", texto.c_str());
  return 1;
}

}  // namespace

int CopiaDesdeLinea(const Linea& linea, const std::string& exe) {
  const Destino destino = EligeCarpeta(linea, EntornoDelProceso());
  // A folder named on the command line that holds no installation yet gets
  // one from a restore, in its usual place inside that folder.
  const std::string instalacion = linea.pedido == Pedido::kRestaurar && !destino.buscado.empty()
                                      ? destino.buscado.back()
                                      : destino.carpeta;
  // The lock object lives until the function returns, so the program cannot open on the data while
  // the copy or restore runs.
  SingleInstance instancia(exe);
  if (!instancia.acquired()) {
    return Falla("El Aplicativo Está Abierto; Ciérrelo y Vuelva a Intentar.");
  }
  const std::time_t ahora = std::time(nullptr);
  if (linea.pedido == Pedido::kCopia) {
    struct stat st {};
    // Checked first, so a missing `Datos` gives a short message before anything else runs.
    if (::stat((instalacion + "/Datos").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      return Falla("No Hay Datos Para Copiar en " + instalacion);
    }
    // A failure here stops the copy before any archive is written.
    if (auto f = copias::CompletaRestauracion(instalacion)) return Falla(f->texto);
    const std::string archivo = copias::ArchivoDestino(linea.copia, ahora);
    const auto hecha = copias::EscribeCopia(instalacion, archivo, ahora);
    if (const auto* f = std::get_if<copias::Falla>(&hecha)) return Falla(f->texto);
    std::printf("Copia de Seguridad Escrita y Verificada en\n%s\n\n%s",
                std::filesystem::absolute(archivo).c_str(),
                copias::DescribeContenido(std::get<copias::Contenido>(hecha)).c_str());
    return 0;
  }
  // A restore may fill an installation not made yet; the user's own is
  // private to the user.
  if (destino.origen == Origen::kPropia) ::umask(077);
  std::error_code ec;
  std::filesystem::create_directories(instalacion, ec);
  if (ec) {
    return Falla("No Se Puede Usar la Carpeta de Datos\n" + instalacion + "\n\n" +
                 copias::MotivoDelSistema(ec.value()));
  }
  // create_directories leaves an existing folder's mode as it was, so chmod sets 0700 on it as
  // well.
  if (destino.origen == Origen::kPropia) ::chmod(instalacion.c_str(), 0700);
  const auto hecha = copias::Restaura(instalacion, linea.copia, ahora);
  if (const auto* f = std::get_if<copias::Falla>(&hecha)) return Falla(f->texto);
  const auto& r = std::get<copias::Restaurada>(hecha);
  std::printf("Copia Restaurada en\n%s\n\n%s", instalacion.c_str(),
              copias::DescribeContenido(r.contenido).c_str());
  // An empty copia_previa prints no line about earlier data.
  if (!r.copia_previa.empty()) {
    std::printf("\nLos Datos Anteriores Quedaron en\n%s\n", r.copia_previa.c_str());
  }
  return 0;
}

}  // namespace app
