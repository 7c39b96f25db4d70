#include "app/shell/arranque.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>

#include "ui/message/msg_box.h"

namespace app {

namespace {

const char kOpcionInstalacion[] = "--instalacion";
const char kVariableInstalacion[] = "PRESTADORES_INSTALACION";
const char kInterior[] = "Rudizoravudezoreru/Prestadores";

std::string Absoluta(const std::string& dir, const std::string& base) {
  const QString d = QString::fromLocal8Bit(dir.c_str());
  const QString b = QString::fromLocal8Bit(base.c_str());
  return QDir::cleanPath(QDir(b).absoluteFilePath(d)).toLocal8Bit().toStdString();
}

// The `Prestadores` folder meant by DIR (see the header).
std::string CarpetaDe(const std::string& dir, const std::string& base) {
  const std::string abs = Absoluta(dir, base);
  if (EsCarpetaDeInstalacion(abs)) return abs;
  return abs + "/" + kInterior;
}

// Makes `path` and every missing folder above it with `mode`.  Returns 0, or
// the system's error number; a file standing where a folder belongs gives
// ENOTDIR.
int CreaCamino(const std::string& path, mode_t mode) {
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    const int made = ::mkdir(part.c_str(), mode) == 0 ? 0 : errno;
    struct stat st;
    if (::stat(part.c_str(), &st) != 0) return made != 0 && made != EEXIST ? made : errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    if (end == std::string::npos) break;
  }
  return ::access(path.c_str(), R_OK | W_OK | X_OK) == 0 ? 0 : errno;
}

void AvisaCarpeta(const std::string& folder, int os_error) {
  ui::MSGSTOP(QStringLiteral("No Se Puede Usar la Carpeta de Datos\r\n") +
                  QString::fromLocal8Bit(folder.c_str()) + QStringLiteral("\r\n\r\n") +
                  MotivoDeCarpeta(os_error) +
                  QStringLiteral("\r\n\r\nCorríjalo y Vuelva a Iniciar el Aplicativo."),
              QStringLiteral("Atención !!"));
}

}  // namespace

Linea LeeLinea(const std::vector<std::string>& args) {
  Linea linea;
  auto falla = [](std::string why) { return Linea{.pedido = Pedido::kUsoErroneo, .error = why}; };
  if (!args.empty() && args[0] == "--setup-demo") {
    if (args.size() != 2) return falla("--setup-demo lleva una carpeta");
    return Linea{.pedido = Pedido::kDemo, .carpeta = args[1]};
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") return Linea{.pedido = Pedido::kAyuda};
    if (a == "--version") return Linea{.pedido = Pedido::kVersion};
    if (a == "--importar") {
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
    } else if (a.rfind(std::string(kOpcionInstalacion) + "=", 0) == 0) {
      linea.carpeta = a.substr(sizeof kOpcionInstalacion);
      if (linea.carpeta.empty())
        return falla(std::string(kOpcionInstalacion) + " lleva una carpeta");
    } else {
      return falla("opción desconocida: " + a);
    }
  }
  if (linea.forzar && linea.pedido != Pedido::kImportar) {
    return falla("--forzar va con --importar");
  }
  return linea;
}

std::string TextoDeUso() {
  return "Uso: prestadores [--instalacion CARPETA]\n"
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
         "se crea Rudizoravudezoreru/Prestadores dentro de ella.\n"
         "\n"
         "Opciones:\n"
         "  --instalacion CARPETA  usa la instalación de CARPETA\n"
         "  --importar MES ARCHIVO.csv\n"
         "                         agrega a la facturación de MES (mm/aaaa, aaaa-mm o\n"
         "                         FACOCT2009), sin ventanas, las líneas del archivo\n"
         "                         CSV; si alguna no pasa los controles de la carga de\n"
         "                         prácticas, muestra cada fila rechazada con su motivo,\n"
         "                         no graba ninguna y termina con 1\n"
         "  --forzar               con --importar, graba aunque las líneas ya estén en\n"
         "                         el mes (un archivo importado dos veces)\n"
         "  --setup-demo CARPETA   crea una instalación de demostración en CARPETA\n"
         "  --help                 muestra este texto\n"
         "  --version              muestra la versión\n";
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
  if (e.home.empty()) e.home = QDir::homePath().toLocal8Bit().toStdString();
  return e;
}

bool EsCarpetaDeInstalacion(const std::string& folder) {
  const QDir dir(QString::fromLocal8Bit(folder.c_str()));
  const QString name = dir.dirName();
  const QString parent = QFileInfo(dir.absolutePath()).dir().dirName();
  return name.compare(QStringLiteral("Prestadores"), Qt::CaseInsensitive) == 0 &&
         parent.compare(QStringLiteral("Rudizoravudezoreru"), Qt::CaseInsensitive) == 0;
}

Destino EligeCarpeta(const Linea& linea, const Entorno& entorno) {
  if (!linea.carpeta.empty()) {
    return {.origen = Origen::kOpcion, .carpeta = CarpetaDe(linea.carpeta, entorno.actual)};
  }
  if (EsCarpetaDeInstalacion(entorno.actual)) {
    return {.origen = Origen::kActual, .carpeta = Absoluta(".", entorno.actual)};
  }
  if (!entorno.instalacion.empty()) {
    return {.origen = Origen::kEntorno, .carpeta = CarpetaDe(entorno.instalacion, entorno.actual)};
  }
  // A relative XDG_DATA_HOME is not valid and is ignored.
  std::string base = entorno.xdg_data_home;
  if (base.empty() || base[0] != '/') base = entorno.home + "/.local/share";
  return {.origen = Origen::kPropia,
          .carpeta = Absoluta(base + "/prestadores/" + kInterior, entorno.actual)};
}

QString MotivoDeCarpeta(int os_error) {
  switch (os_error) {
    case EACCES:
    case EPERM:
      return QStringLiteral("Permiso denegado");
    case EROFS:
      return QStringLiteral("El disco es de sólo lectura");
    case ENOTDIR:
    case EEXIST:
      return QStringLiteral("Hay un archivo donde debería haber una carpeta");
    case ENOSPC:
    case EDQUOT:
      return QStringLiteral("No queda espacio en el disco");
    case ENOENT:
      return QStringLiteral("No existe");
    case ELOOP:
      return QStringLiteral("Es un enlace que no lleva a ninguna carpeta");
    case ENAMETOOLONG:
      return QStringLiteral("El nombre es demasiado largo");
    case EIO:
      return QStringLiteral("El disco no pudo leerse o escribirse");
    default:
      return QStringLiteral("Error del sistema número %1").arg(os_error);
  }
}

bool EntraEnCarpeta(const Destino& destino) {
  const bool propia = destino.origen == Origen::kPropia;
  // The user's own data home is nobody else's: everything this run makes
  // in it is for the user alone.
  if (propia) ::umask(077);
  const std::string& work = destino.carpeta;
  std::vector<std::string> folders = {work};
  if (propia) {
    folders.push_back(work + "/Datos");
    folders.push_back(work + "/Enviados");
  }
  for (const std::string& folder : folders) {
    if (const int err = CreaCamino(folder, 0700); err != 0) {
      AvisaCarpeta(folder, err);
      return false;
    }
  }
  if (propia) {
    // Folders made before, under a looser umask, are closed too.
    const std::string top = Absoluta("../..", work);
    for (const std::string& folder :
         {top, top + "/Rudizoravudezoreru", work, work + "/Datos", work + "/Enviados"}) {
      ::chmod(folder.c_str(), 0700);
    }
  }
  if (::chdir(work.c_str()) != 0) {
    const int err = errno;
    AvisaCarpeta(work, err);
    return false;
  }
  return true;
}

}  // namespace app
