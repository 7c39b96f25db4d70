// Copies and restores of an installation, checked on real files: the
// archive read back by an independent tool (tar), restores compared byte for
// byte, damaged archives refused with the data untouched, and restores
// killed at random moments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "app/copias/archivo_copia.h"
#include "app/copias/automaticas.h"
#include "app/copias/restaura.h"

namespace copias {
namespace {

namespace fs = std::filesystem;
using Arbol = std::map<std::string, std::string>;  // relative path -> size and hash

void Escribe(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Lee(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Resumen(const std::string& bytes) {
  return std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
}

// Every file and folder under `Datos` and `Enviados` ("/" ends a folder).
Arbol LeeArbol(const std::string& instalacion) {
  Arbol arbol;
  for (const char* sub : {"Datos", "Enviados"}) {
    const fs::path base = fs::path(instalacion) / sub;
    if (!fs::exists(base)) continue;
    arbol[std::string(sub) + "/"] = "";
    for (const auto& e : fs::recursive_directory_iterator(base)) {
      const std::string rel = std::string(sub) + "/" + fs::relative(e.path(), base).string();
      arbol[e.is_directory() ? rel + "/" : rel] = e.is_directory() ? "" : Resumen(Lee(e.path()));
    }
  }
  return arbol;
}

// A table of `lineas` records of 11 bytes, the ones in `borradas` marked
// deleted, last updated on 13/12/2026.
std::string Tabla(int lineas, std::vector<int> borradas = {}, char relleno = 'A') {
  std::string t(32, '\0');
  t[0] = 0x03;
  t[1] = 126;
  t[2] = 12;
  t[3] = 13;
  t[4] = static_cast<char>(lineas);
  t[8] = 65;  // header: 32 + one field of 32 + the terminator
  t[10] = 11;
  std::string campo(32, '\0');
  campo.replace(0, 6, "CODIGO");
  campo[11] = 'C';
  campo[16] = 10;
  t += campo + "\x0d";
  for (int i = 0; i < lineas; ++i) {
    const bool borrada = std::find(borradas.begin(), borradas.end(), i) != borradas.end();
    t += (borrada ? "*" : " ") + std::string(10, static_cast<char>(relleno + i % 20));
  }
  return t + "\x1a";
}

class CopiasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char plantilla[] = "/tmp/copias_test.XXXXXX";
    ASSERT_NE(mkdtemp(plantilla), nullptr);
    raiz_ = plantilla;
    inst_ = raiz_ + "/Rudizoravudezoreru/Prestadores";
    Llena();
  }
  void Llena() {
    Escribe(inst_ + "/Datos/Personal.dbf", Tabla(1));
    Escribe(inst_ + "/Datos/Personal.cdx", std::string(1024, '\x01'));
    Escribe(inst_ + "/Datos/FACSET2026.DBF", Tabla(5, {1, 3}, 'a'));
    Escribe(inst_ + "/Datos/Vacia.txt", "");
    Escribe(inst_ + "/Enviados/A123 FACSET2026.dbf", "enviado");
    fs::create_directories(inst_ + "/Enviados/Viejos");
  }
  void TearDown() override { fs::remove_all(raiz_); }

  std::string CopiaEn(const std::string& archivo) {
    auto r = EscribeCopia(inst_, archivo, kCuando);
    if (auto* f = std::get_if<Falla>(&r)) ADD_FAILURE() << f->texto;
    return archivo;
  }
  // No folder of a restore in progress is left behind.
  void SinRestos() {
    for (const char* resto : {".restaura-nuevo", ".restaura-cambio", ".restaura-viejo"}) {
      EXPECT_FALSE(fs::exists(inst_ + "/" + resto)) << resto;
    }
  }

  static constexpr std::time_t kCuando = 1797175800;  // 2026-12-13 15:30 UTC
  std::string raiz_, inst_;
};

TEST_F(CopiasTest, RestoreOntoAnEmptiedInstallationGivesTheSameBytes) {
  setenv("TZ", "UTC", 1);
  tzset();
  const Arbol antes = LeeArbol(inst_);
  const std::string archivo = ArchivoDestino(raiz_, kCuando);
  EXPECT_EQ(fs::path(archivo).filename(), "Prestadores 2026-12-13 1530.tar.gz");
  CopiaEn(archivo);
  struct stat st {};
  ASSERT_EQ(::stat(archivo.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (const auto& e : fs::directory_iterator(raiz_)) {
    EXPECT_EQ(e.path().filename().string().find(".pendiente"), std::string::npos);
  }

  // An independent reader sees the same files.
  const std::string fuera = raiz_ + "/tar";
  fs::create_directories(fuera);
  ASSERT_EQ(std::system(("tar -xzf '" + archivo + "' -C '" + fuera + "'").c_str()), 0);
  EXPECT_EQ(LeeArbol(fuera + "/Prestadores"), antes);

  fs::remove_all(inst_ + "/Datos");
  fs::remove_all(inst_ + "/Enviados");
  auto r = Restaura(inst_, archivo, kCuando + 60);
  ASSERT_TRUE(std::holds_alternative<Restaurada>(r)) << std::get<Falla>(r).texto;
  EXPECT_EQ(LeeArbol(inst_), antes);
  EXPECT_EQ(std::get<Restaurada>(r).copia_previa, "");  // nothing was there to keep
  SinRestos();

  // What the copy holds: the month with its live lines and its date.
  const Contenido& c = std::get<Restaurada>(r).contenido;
  EXPECT_EQ(c.enviados, 1);
  EXPECT_EQ(DescribeContenido(c),
            "Copia del 13/12/2026 a las 15:30\n\n"
            "  FACSET2026: 3 Líneas, Modificado el 13/12/2026\n\n"
            "Archivos Enviados a Varenta: 1\n");
}

// A restore over data keeps that data in `Copias` first, and restoring that
// copy puts it back.
TEST_F(CopiasTest, ARestoreCanBeUndoneFromTheCopyItKept) {
  const std::string archivo = CopiaEn(raiz_ + "/copia.tar.gz");
  const Arbol copiado = LeeArbol(inst_);
  Escribe(inst_ + "/Datos/FACOCT2026.DBF", Tabla(2));
  Escribe(inst_ + "/Datos/FACSET2026.DBF", Tabla(7));
  const Arbol actual = LeeArbol(inst_);

  auto r = Restaura(inst_, archivo, kCuando);
  ASSERT_TRUE(std::holds_alternative<Restaurada>(r)) << std::get<Falla>(r).texto;
  EXPECT_EQ(LeeArbol(inst_), copiado);
  const std::string previa = std::get<Restaurada>(r).copia_previa;
  ASSERT_EQ(fs::path(previa).parent_path(), fs::path(inst_ + "/Copias"));

  auto deshecha = Restaura(inst_, previa, kCuando + 1);
  ASSERT_TRUE(std::holds_alternative<Restaurada>(deshecha)) << std::get<Falla>(deshecha).texto;
  EXPECT_EQ(LeeArbol(inst_), actual);
  SinRestos();
}

// A damaged archive, or one that is not a copy of this program, is refused
// with its reason, and no byte of the installation changes.
TEST_F(CopiasTest, ADamagedOrForeignArchiveIsRefusedAndNothingChanges) {
  const std::string buena = CopiaEn(raiz_ + "/buena.tar.gz");
  const std::string bytes = Lee(buena);
  const std::string otra = raiz_ + "/otra";
  Escribe(otra + "/Prestadores/Datos/FACSET2026.DBF", Tabla(2));
  Escribe(otra + "/etc/passwd", "x");
  struct Caso {
    const char* nombre;
    std::string contenido;  // empty: made with tar from `otra`
    const char* tar;
    const char* motivo;
  } casos[] = {
      {"cortada", bytes.substr(0, bytes.size() / 2), "", "dañado"},
      {"byte cambiado",
       [&] {
         std::string b = bytes;
         b[b.size() / 2] ^= 0x40;
         return b;
       }(),
       "", "dañado"},
      {"texto", "no soy una copia", "", "No es un archivo de copia (.tar.gz) o está dañado"},
      {"sin prestador", "", "Prestadores", "No contiene los datos del prestador"},
      {"nombre ajeno", "", "Prestadores etc",
       "Contiene \"etc/\", que no es parte de una instalación"},
      {"inexistente", "", "", "No existe"},
  };
  const Arbol antes = LeeArbol(inst_);
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const std::string archivo = raiz_ + "/" + caso.nombre + ".tar.gz";
    if (!caso.contenido.empty()) Escribe(archivo, caso.contenido);
    if (*caso.tar) {
      ASSERT_EQ(std::system(("tar -czf '" + archivo + "' -C '" + otra + "' " + caso.tar).c_str()),
                0);
    }
    auto r = Restaura(inst_, archivo, kCuando);
    ASSERT_TRUE(std::holds_alternative<Falla>(r));
    const std::string& texto = std::get<Falla>(r).texto;
    EXPECT_NE(texto.find(caso.motivo), std::string::npos) << texto;
    EXPECT_NE(texto.find("Los Datos Actuales No Fueron Modificados"), std::string::npos) << texto;
    EXPECT_TRUE(std::holds_alternative<Falla>(LeeCopia(archivo)));
    EXPECT_EQ(LeeArbol(inst_), antes);
    EXPECT_FALSE(fs::exists(inst_ + "/Copias"));  // refused before any copy was taken
    SinRestos();
  }
}

// A copy that cannot be written says why and leaves no file behind.
TEST_F(CopiasTest, ACopyThatCannotBeWrittenFailsCleanly) {
  struct Caso {
    const char* nombre;
    std::string archivo;
    const char* motivo;
  } casos[] = {
      {"carpeta bajo un archivo", inst_ + "/Datos/Personal.dbf/copia.tar.gz",
       "Hay un archivo donde debería haber una carpeta"},
      {"carpeta que no existe", raiz_ + "/no/hay/copia.tar.gz", "No existe"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    auto r = EscribeCopia(inst_, caso.archivo, kCuando);
    ASSERT_TRUE(std::holds_alternative<Falla>(r));
    EXPECT_NE(std::get<Falla>(r).texto.find(caso.motivo), std::string::npos)
        << std::get<Falla>(r).texto;
  }
  // A read-only folder (root writes in any folder, so only as a user).
  if (::geteuid() != 0) {
    const std::string cerrada = raiz_ + "/cerrada";
    fs::create_directories(cerrada);
    ::chmod(cerrada.c_str(), 0500);
    auto r = EscribeCopia(inst_, cerrada + "/copia.tar.gz", kCuando);
    ASSERT_TRUE(std::holds_alternative<Falla>(r));
    EXPECT_NE(std::get<Falla>(r).texto.find("Permiso denegado"), std::string::npos);
    ::chmod(cerrada.c_str(), 0700);
  }
  // A full disk, as a file-size limit: the pending file goes, no copy stays.
  std::mt19937 azar(7);
  std::string grande(1 << 20, '\0');
  for (char& c : grande) c = static_cast<char>(azar());
  Escribe(inst_ + "/Datos/Grande.dbf", grande);
  const std::string carpeta = raiz_ + "/llena";
  fs::create_directories(carpeta);
  const pid_t hijo = fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limite = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limite);
    auto r = EscribeCopia(inst_, carpeta + "/copia.tar.gz", kCuando);
    const Falla* f = std::get_if<Falla>(&r);
    _exit(f && f->texto.find("El archivo supera el tamaño permitido") != std::string::npos ? 0 : 1);
  }
  int estado = 0;
  ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
  EXPECT_TRUE(fs::is_empty(carpeta));
}

TEST_F(CopiasTest, OnlyTheNewestAutomaticCopiesAreKept) {
  setenv("TZ", "UTC", 1);
  tzset();
  Escribe(inst_ + "/Copias/Mia.tar.gz", "una copia del usuario");
  std::vector<std::string> hechas;
  for (int i = 0; i < kCopiasGuardadas + 2; ++i) {
    auto r = CopiaAutomatica(inst_, "Antes de Eliminar FACSET2026", kCuando + 3600 * i);
    ASSERT_TRUE(std::holds_alternative<std::string>(r)) << std::get<Falla>(r).texto;
    hechas.push_back(fs::path(std::get<std::string>(r)).filename());
  }
  EXPECT_EQ(hechas[0], "Prestadores 2026-12-13 153000 Antes de Eliminar FACSET2026.tar.gz");
  std::vector<std::string> quedan;
  for (const auto& e : fs::directory_iterator(inst_ + "/Copias")) {
    quedan.push_back(e.path().filename());
  }
  std::sort(quedan.begin(), quedan.end());
  std::vector<std::string> esperadas(hechas.begin() + 2, hechas.end());
  esperadas.push_back("Mia.tar.gz");
  std::sort(esperadas.begin(), esperadas.end());
  EXPECT_EQ(quedan, esperadas);
  // Each one is a whole copy.
  EXPECT_TRUE(std::holds_alternative<Contenido>(LeeCopia(inst_ + "/Copias/" + hechas.back())));
}

// Restores killed at random moments: after the next start's recovery the
// installation holds the old data or the new, each whole, never a mix.
TEST_F(CopiasTest, ARestoreKilledAnywhereLeavesTheOldDataOrTheNew) {
  std::mt19937 azar(2026);
  std::string grande(3 << 20, '\0');
  for (char& c : grande) c = static_cast<char>(azar());
  Escribe(inst_ + "/Datos/FACOCT2026.DBF", grande);
  const std::string archivo = CopiaEn(raiz_ + "/nueva.tar.gz");
  const Arbol nuevo = LeeArbol(inst_);
  fs::remove(inst_ + "/Datos/FACOCT2026.DBF");
  Escribe(inst_ + "/Datos/FACSET2026.DBF", Tabla(9));
  Escribe(inst_ + "/Enviados/otro.dbf", "otro");
  const Arbol viejo = LeeArbol(inst_);
  const std::string set_viejo = Lee(inst_ + "/Datos/FACSET2026.DBF");

  auto restaura = [&] {
    auto r = Restaura(inst_, archivo, kCuando);
    _exit(std::holds_alternative<Restaurada>(r) ? 0 : 1);
  };
  // How long a whole restore takes here, to kill within it.
  const auto inicio = std::chrono::steady_clock::now();
  pid_t hijo = fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) restaura();
  int estado = 0;
  ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
  ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
  const auto duracion = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - inicio)
                            .count();
  ASSERT_EQ(LeeArbol(inst_), nuevo);

  int viejos = 0, nuevos = 0;
  for (int vuelta = 0; vuelta < 30; ++vuelta) {
    SCOPED_TRACE(vuelta);
    // Start each round from the old data.
    fs::remove_all(inst_);
    Llena();
    Escribe(inst_ + "/Datos/FACSET2026.DBF", set_viejo);
    Escribe(inst_ + "/Enviados/otro.dbf", "otro");
    ASSERT_EQ(LeeArbol(inst_), viejo);
    hijo = fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) restaura();
    ::usleep(static_cast<useconds_t>(azar() % (duracion + 1)));
    ::kill(hijo, SIGKILL);
    ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
    ASSERT_EQ(CompletaRestauracion(inst_), std::nullopt);
    const Arbol ahora = LeeArbol(inst_);
    if (ahora == viejo) {
      ++viejos;
    } else {
      ASSERT_EQ(ahora, nuevo) << "ni los datos viejos ni los nuevos";
      ++nuevos;
    }
    SinRestos();
  }
  std::printf("restauraciones cortadas: %d con los datos viejos, %d con los nuevos (%lld us)\n",
              viejos, nuevos, static_cast<long long>(duracion));
}

}  // namespace
}  // namespace copias
