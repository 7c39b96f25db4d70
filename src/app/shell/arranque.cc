/*
 * Parses the command line into a Linea, reads the environment, and picks the installation's
 * Prestadores folder by a fixed order: the option, the current folder, the PRESTADORES_INSTALACION
 * variable, then the user's data home. EligeCarpeta makes the choice. EntraEnCarpeta then refuses
 * an installation not found, makes the folders needed (owner-only in the data-home case) and
 * changes into the folder. Folder names are matched in any letter case through NombreEnCarpeta.
 */
#include "app/shell/arranque.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>

#include "app/copias/archivo_copia.h"
#include "storage/ascii.h"
#include "ui/message/msg_box.h"

namespace app {

namespace {

const char kOpcionInstalacion[] = "--instalacion";
const char kOpcionTraer[] = "--traer";
const char kVariableInstalacion[] = "PRESTADORES_INSTALACION";
const char kRaiz[] = "Rudizoravudezoreru";
const char kPrestadores[] = "Prestadores";

// Resolves `dir` against `base`: an absolute `dir` stays as it is, and "." gives `base` itself,
// cleaned.
std::string Absoluta(const std::string& dir, const std::string& base) {
  const QString d = QString::fromLocal8Bit(dir.c_str());
  const QString b = QString::fromLocal8Bit(base.c_str());
  return QDir::cleanPath(QDir(b).absoluteFilePath(d)).toLocal8Bit().toStdString();
}

// stat follows symbolic links, so a link to a folder counts as a folder.
bool EsCarpeta(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// `dir`/Rudizoravudezoreru/Prestadores, each name as it is on disk.
std::string Interior(const std::string& dir) {
  // Names not found on disk come back unchanged, so the result may name folders yet to be made.
  const std::string raiz = dir + "/" + NombreEnCarpeta(dir, kRaiz);
  return raiz + "/" + NombreEnCarpeta(raiz, kPrestadores);
}

// The `Prestadores` folder meant by DIR, named by the user (see the header).
Destino CarpetaDe(Origen origen, const std::string& dir, const std::string& base) {
  const std::string abs = Absoluta(dir, base);
  // `abs` itself is taken only when it is named like an installation folder and exists; otherwise
  // the Rudizoravudezoreru/Prestadores inside it is tried.
  if (EsCarpetaDeInstalacion(abs) && EsCarpeta(abs)) return {.origen = origen, .carpeta = abs};
  const std::string interior = Interior(abs);
  if (EsCarpeta(interior)) return {.origen = origen, .carpeta = interior};
  // A non-empty `buscado` marks the choice as refused; EntraEnCarpeta then shows both places and
  // makes nothing.
  return {.origen = origen, .carpeta = abs, .buscado = {abs, interior}};
}

// Makes `path` and every missing folder above it with `mode`.  Returns 0, or
// the system's error number; a file standing where a folder belongs gives
// ENOTDIR.
int CreaCamino(const std::string& path, mode_t mode) {
  // Walks each prefix ending before a '/', starting from the second character so a leading root is
  // not a step, and finally the whole path. For /a/b it tries /a, then /a/b.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    // EEXIST from mkdir is expected for folders already there; stat decides whether the step is
    // usable.
    const int made = ::mkdir(part.c_str(), mode) == 0 ? 0 : errno;
    struct stat st;
    // When the step cannot be stat'ed, a real mkdir error is the reason given, otherwise stat's
    // own error.
    if (::stat(part.c_str(), &st) != 0) return made != 0 && made != EEXIST ? made : errno;
    // For /a/b with /a a plain file, mkdir gives EEXIST, stat succeeds, and this returns ENOTDIR.
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    if (end == std::string::npos) break;
  }
  // Making the folder is not enough: the user must also be able to read, write and enter it.
  return ::access(path.c_str(), R_OK | W_OK | X_OK) == 0 ? 0 : errno;
}

void AvisaCarpeta(const std::string& folder, int os_error) {
  ui::MSGSTOP(QStringLiteral("No Se Puede Usar la Carpeta de Datos\r\n") +
                  QString::fromLocal8Bit(folder.c_str()) + QStringLiteral("\r\n\r\n") +
                  QString::fromStdString(copias::MotivoDelSistema(os_error)) +
                  QStringLiteral("\r\n\r\nCorríjalo y Vuelva a Iniciar el Aplicativo."),
              ui::kAtencion);
}

void AvisaSinInstalacion(const Destino& destino) {
  QString lista;
  for (const std::string& folder : destino.buscado) {
    lista += QStringLiteral("\r\n") + QString::fromLocal8Bit(folder.c_str());
  }
  ui::MSGSTOP(QStringLiteral("No Se Encontró Una Instalación de Prestadores. Se Buscó En:") +
                  lista +
                  QStringLiteral("\r\n\r\nNo Se Creó Nada. Indique la Carpeta Que Contiene "
                                 "Rudizoravudezoreru\\Prestadores, o Traiga los Datos Con "
                                 "prestadores --traer CARPETA."),
              ui::kAtencion);
}

}  // namespace

std::string NombreEnCarpeta(const std::string& dir, const std::string& name) {
  const QDir d(QString::fromLocal8Bit(dir.c_str()));
  const QString wanted = QString::fromLocal8Bit(name.c_str());
  // An exact name is returned as given. Otherwise the first entry in name order that matches in
  // any case is returned, or else the name unchanged for the caller to create.
  if (d.exists(wanted)) return name;
  QStringList found = d.entryList(
      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString& entry : found) {
    if (storage::EqualsIgnoreCase(entry.toLocal8Bit().toStdString(), name)) {
      return entry.toLocal8Bit().toStdString();
    }
  }
  return name;
}

Linea LeeLinea(const std::vector<std::string>& args) {
  Linea linea;
  auto falla = [](std::string why) { return Linea{.pedido = Pedido::kUsoErroneo, .error = why}; };
  // --setup-demo is recognised only as the first argument and must be followed by exactly one
  // folder and nothing else.
  if (!args.empty() && args[0] == "--setup-demo") {
    if (args.size() != 2) return falla("--setup-demo lleva una carpeta");
    return Linea{.pedido = Pedido::kDemo, .carpeta = args[1]};
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Help and version return at once and ignore the rest of the line.
    if (a == "--help" || a == "-h") return Linea{.pedido = Pedido::kAyuda};
    if (a == "--version") return Linea{.pedido = Pedido::kVersion};
    if (a == "--importar") {
      // Needs two more arguments; `--importar 11/2009` with no file is refused.
      if (i + 2 >= args.size()) return falla("--importar lleva un mes y un archivo");
      linea.pedido = Pedido::kImportar;
      linea.mes = args[++i];
      linea.archivo = args[++i];
    } else if (a == "--forzar") {
      linea.forzar = true;
    } else if (a == kOpcionInstalacion) {
      if (i + 1 == args.size() || args[i + 1].empty()) {
        return falla(std::string(kOpcionInstalacion) + " lleva una carpeta");
      }
      linea.carpeta = args[++i];
    } else if (a == "--copia" || a == "--restaurar") {
      if (i + 1 == args.size() || args[i + 1].empty()) {
        return falla(a +
                     (a == "--copia" ? " lleva una carpeta o un archivo" : " lleva un archivo"));
      }
      // Refused when an earlier option already set a request, a previous --copia included.
      if (linea.pedido != Pedido::kPrograma) return falla("--copia y --restaurar van solas");
      linea.pedido = a == "--copia" ? Pedido::kCopia : Pedido::kRestaurar;
      linea.copia = args[++i];
    } else if (a == kOpcionTraer) {
      if (i + 1 == args.size() || args[i + 1].empty()) {
        return falla(std::string(kOpcionTraer) + " lleva una carpeta o un archivo .zip");
      }
      linea.traer = args[++i];
      linea.pedido = Pedido::kTraer;
    } else if (a.rfind(std::string(kOpcionInstalacion) + "=", 0) == 0) {
      // `sizeof` counts the terminating null, so it equals the option's length plus one and also
      // skips the '=': `--instalacion=/x` gives `/x`.
      linea.carpeta = a.substr(sizeof kOpcionInstalacion);
      if (linea.carpeta.empty())
        return falla(std::string(kOpcionInstalacion) + " lleva una carpeta");
    } else {
      return falla("opción desconocida: " + a);
    }
  }
  // Checked after the loop, so --forzar may come before or after --importar.
  if (linea.forzar && linea.pedido != Pedido::kImportar) {
    return falla("--forzar va con --importar");
  }
  return linea;
}

std::string TextoDeUso() {
  return "Uso: prestadores [--instalacion CARPETA]\n"
         "     prestadores [--instalacion CARPETA] --copia CARPETA|ARCHIVO\n"
         "     prestadores [--instalacion CARPETA] --restaurar ARCHIVO\n"
         "     prestadores [--instalacion CARPETA] --traer ORIGEN\n"
         "     prestadores [--instalacion CARPETA] --importar MES ARCHIVO.csv [--forzar]\n"
         "     prestadores --setup-demo CARPETA\n"
         "     prestadores --help | --version\n"
         "\n"
         "Facturación de bonos y prácticas a Varenta.\n"
         "\n"
         "Los datos se guardan en la carpeta de la instalación, que es, en este orden:\n"
         "  - la indicada con --instalacion CARPETA;\n"
         "  - la carpeta actual, si es la carpeta Prestadores de una instalación\n"
         "    (.../Rudizoravudezoreru/Prestadores);\n"
         "  - la indicada por la variable de entorno PRESTADORES_INSTALACION;\n"
         "  - la carpeta propia del usuario:\n"
         "    $XDG_DATA_HOME/prestadores/Rudizoravudezoreru/Prestadores\n"
         "    ($XDG_DATA_HOME es ~/.local/share si no está definida).\n"
         "CARPETA puede ser la carpeta Prestadores de una instalación o la que\n"
         "contiene Rudizoravudezoreru/Prestadores; si no tiene ninguna de las dos,\n"
         "se rechaza sin crear nada.  Los nombres se reconocen en mayúsculas o\n"
         "minúsculas.\n"
         "\n"
         "--traer ORIGEN trae a esa instalación los datos de otra PC: ORIGEN es la\n"
         "carpeta copiada (la que contiene Rudizoravudezoreru, su carpeta\n"
         "Prestadores o su carpeta Datos) o un archivo .zip de ella.  Revisa cada\n"
         "tabla, resuelve los nombres repetidos en mayúsculas y minúsculas, da a\n"
         "cada archivo su nombre, los habilita para escritura, rehace los índices\n"
         "que faltan o están dañados y agrega al registro los meses que no tiene.\n"
         "Muestra un resumen antes y después; los datos anteriores quedan en\n"
         "Prestadores/Copias.  No necesita pantalla.  Si ORIGEN no tiene una\n"
         "instalación o alguna tabla está dañada, lo dice y no cambia nada.\n"
         "\n"
         "Opciones:\n"
         "  --instalacion CARPETA  usa la instalación de CARPETA\n"
         "  --traer ORIGEN         trae los datos de otra PC (carpeta o .zip)\n"
         "  --importar MES ARCHIVO.csv\n"
         "                         agrega a la facturación de MES (mm/aaaa, aaaa-mm o\n"
         "                         FACOCT2009), sin ventanas, las líneas del archivo\n"
         "                         CSV; si alguna no pasa los controles de la carga de\n"
         "                         prácticas, muestra cada fila rechazada con su motivo,\n"
         "                         no graba ninguna y termina con 1\n"
         "  --forzar               con --importar, graba aunque las líneas ya estén en\n"
         "                         el mes (un archivo importado dos veces)\n"
         "  --setup-demo CARPETA   crea una instalación de demostración en CARPETA\n"
         "  --copia CARPETA|ARCHIVO\n"
         "                         escribe una copia de seguridad (Datos y Enviados)\n"
         "                         en ARCHIVO, o en CARPETA con la fecha en el nombre\n"
         "                         (\"Prestadores 2026-12-13 1530.tar.gz\"), la verifica\n"
         "                         leyéndola otra vez y dice dónde quedó\n"
         "  --restaurar ARCHIVO    reemplaza Datos y Enviados por los de la copia;\n"
         "                         antes guarda los datos actuales en la carpeta\n"
         "                         Copias de la instalación\n"
         "  --help                 muestra este texto\n"
         "  --version              muestra la versión\n"
         "\n"
         "--copia y --restaurar no abren ninguna ventana: escriben el resultado y\n"
         "terminan con 0, o con 1 y el motivo.  Antes de eliminar un mes, de\n"
         "generar el archivo de envío y de restaurar, el programa guarda sin\n"
         "preguntar una copia en la carpeta Copias de la instalación (junto a\n"
         "Datos); se conservan las 10 últimas.\n";
}

Entorno EntornoDelProceso() {
  auto var = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  Entorno e{.actual = QDir::currentPath().toLocal8Bit().toStdString(),
            .instalacion = var(kVariableInstalacion),
            .xdg_data_home = var("XDG_DATA_HOME"),
            .home = var("HOME")};
  // An unset or empty HOME falls back to Qt's home folder.
  if (e.home.empty()) e.home = QDir::homePath().toLocal8Bit().toStdString();
  return e;
}

bool EsCarpetaDeInstalacion(const std::string& folder) {
  const QDir dir(QString::fromLocal8Bit(folder.c_str()));
  const QString name = dir.dirName();
  // Checks names only, not whether the folders exist. `absolutePath` gives a relative folder such
  // as "." a real parent.
  const QString parent = QFileInfo(dir.absolutePath()).dir().dirName();
  return name.compare(QStringLiteral("Prestadores"), Qt::CaseInsensitive) == 0 &&
         parent.compare(QStringLiteral("Rudizoravudezoreru"), Qt::CaseInsensitive) == 0;
}

Destino EligeCarpeta(const Linea& linea, const Entorno& entorno) {
  // An explicit folder is resolved against the current folder.
  if (!linea.carpeta.empty()) return CarpetaDe(Origen::kOpcion, linea.carpeta, entorno.actual);
  if (EsCarpetaDeInstalacion(entorno.actual)) {
    // The current folder is used as it is, made absolute and cleaned.
    return {.origen = Origen::kActual, .carpeta = Absoluta(".", entorno.actual)};
  }
  if (!entorno.instalacion.empty()) {
    return CarpetaDe(Origen::kEntorno, entorno.instalacion, entorno.actual);
  }
  // A relative XDG_DATA_HOME is not valid and is ignored.
  std::string base = entorno.xdg_data_home;
  // An unset, empty or relative XDG_DATA_HOME falls back to HOME/.local/share.
  if (base.empty() || base[0] != '/') base = entorno.home + "/.local/share";
  const std::string home = Absoluta(base + "/prestadores", entorno.actual);
  // In the data home the installation is made rather than looked for, so this case never fills
  // `buscado`.
  return {.origen = Origen::kPropia, .carpeta = Interior(home)};
}

bool EntraEnCarpeta(const Destino& destino) {
  if (!destino.buscado.empty()) {
    AvisaSinInstalacion(destino);
    return false;
  }
  const bool propia = destino.origen == Origen::kPropia;
  // The user's own data home is nobody else's: everything this run makes
  // in it is for the user alone.
  if (propia) ::umask(077);
  const std::string& work = destino.carpeta;
  std::vector<std::string> folders = {work};
  if (propia) {
    // Datos and Enviados are made here only in the user's data home, each under the name already
    // on disk in any letter case.
    folders.push_back(work + "/" + NombreEnCarpeta(work, "Datos"));
    folders.push_back(work + "/" + NombreEnCarpeta(work, "Enviados"));
  }
  for (const std::string& folder : folders) {
    // The 0700 mode applies only to folders made now. Existing ones keep their mode unless the
    // chmod below covers them, which happens only in the data-home case.
    if (const int err = CreaCamino(folder, 0700); err != 0) {
      AvisaCarpeta(folder, err);
      return false;
    }
  }
  if (propia) {
    // Folders made before, under a looser umask, are closed too.
    const std::string raiz = Absoluta("..", work);
    const std::string top = Absoluta("..", raiz);
    // chmod failures are ignored.
    for (const std::string& folder : {top, raiz, work, folders[1], folders[2]}) {
      ::chmod(folder.c_str(), 0700);
    }
  }
  // The process works inside the installation folder from here on, and the import screen takes
  // this folder as its destination.
  if (::chdir(work.c_str()) != 0) {
    const int err = errno;
    AvisaCarpeta(work, err);
    return false;
  }
  return true;
}

}  // namespace app
