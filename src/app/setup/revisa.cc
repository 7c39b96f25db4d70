/*
 * Checks the installation's folders and own tables at start-up and asks the user before changing
 * any of them. RevisaInstalacion runs its checks in a fixed order: names that differ only in case,
 * files the user may not write, names unusable as tables, and then a missing provider table or
 * register. Each refusal shows a stop box and returns false. The register is rebuilt by
 * RehaceRegistro, which opens Archivos with its index and adds each readable month table.
 */
#include "app/setup/revisa.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/mes/registro.h"
#include "app/setup/install.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/motivo.h"
#include "storage/ascii.h"
#include "storage/path.h"
#include "storage/scoped_error_handler.h"
#include "ui/message/msg_box.h"

namespace app {

namespace {

// The file's path as the user finds it on disk.
QString Ruta(const std::string& resolved) {
  // Resolved paths may be relative to the working folder; they are made absolute and tidied so the
  // message names a file the user can find.
  return QDir::cleanPath(
      QDir::current().absoluteFilePath(QString::fromLocal8Bit(resolved.c_str())));
}

// EnsureInstallation runs first so that an empty Archivos with its tags exists to add to.
bool RehaceRegistro(AppState& state, const std::vector<MesEnDisco>& meses) {
  EnsureInstallation(state);
  storage::Engine& engine = state.engine;
  std::optional<storage::Error> falla;
  {
    // Inside this block a failed open, index or addition ends in the catch, and its error is kept
    // in `falla` for one stop box after the block.
    storage::ScopedErrorHandler sin_ventana(engine.context(), {});
    try {
      // A false open is turned into an error too, so both kinds of failure take the same path to
      // the message.
      if (!engine.DBUSEAREA(true, "", state.CCAMINO + "Archivos", kAliasArchivos, false)) {
        throw storage::StorageError(storage::Error::Io(
            storage::ErrorCode::kOpen, "DBUSEAREA", state.CCAMINO + "Archivos", "in use", EBUSY));
      }
      storage::WorkArea& archivos = engine.Current();
      archivos.DBSETINDEX(state.CCAMINO + "Archivos");
      for (const MesEnDisco& mes : meses) {
        // Only months with no problema recorded are added.
        if (mes.problema.isEmpty()) AltaEnRegistro(archivos, mes);
      }
    } catch (const storage::StorageError& e) {
      falla = e.error();
    }
    // Closed on both paths before the message, so no table stays open after a failed rebuild.
    engine.DBCLOSEALL();
  }
  if (falla) {
    ui::MSGSTOP(QStringLiteral("No Se Pudo Reconstruir el Registro de Facturaciones:\r\n") +
                    MotivoDeFalla(*falla),
                ui::kAtencion);
    return false;
  }
  return true;
}

// Tables and indexes of the data folder whose names differ only in letter
// case (a fresh table beside one copied from another computer): the layer
// would take one of them silently.  One line each, with size and date.
QString NombresRepetidos(const AppState& state) {
  const QDir datos(QString::fromLocal8Bit(storage::ResolvePath(state.CCAMINO).c_str()));
  // Keyed by the upper-cased full file name, extension included, so Personal.dbf and PERSONAL.DBF
  // meet while a table and its .cdx stay apart; the map also sorts the report by name.
  std::map<QString, QFileInfoList> por_nombre;
  // QDir::System also lists entries such as broken links, which QDir::Files alone would leave out.
  for (const QFileInfo& f : datos.entryInfoList(QDir::Files | QDir::System, QDir::Name)) {
    const QString suffix = f.suffix().toLower();
    if (suffix == QStringLiteral("dbf") || suffix == QStringLiteral("cdx")) {
      por_nombre[f.fileName().toUpper()].append(f);
    }
  }
  QString lista;
  for (const auto& [nombre, archivos] : por_nombre) {
    // A name with a single file is no clash and gives no line.
    if (archivos.size() < 2) continue;
    for (const QFileInfo& f : archivos) {
      lista += QStringLiteral("\r\n") + f.fileName() + QStringLiteral("  ") +
               QString::number(f.size()) + QStringLiteral(" Bytes  ") +
               f.lastModified().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    }
  }
  return lista;
}

// A file or folder of the installation this user may not write.
struct SinEscritura {
  std::string ruta;
  QString motivo;
  bool habilitable;  // the user owns it on a writable disk: a chmod mends it
};

bool PuedeEscribir(const std::string& path, bool carpeta) {
  // AT_EACCESS tests with the effective user; a folder also needs search permission for files to
  // be created in it.
  return ::faccessat(AT_FDCWD, path.c_str(), carpeta ? W_OK | X_OK : W_OK, AT_EACCESS) == 0;
}

// The folders and files of the installation that the program writes: the
// working folder, `Datos` and `Enviados`, and the program's own tables and
// indexes (the fund's catalogues are only read, and may stay read-only).
std::vector<SinEscritura> NoEscribibles(const AppState& state) {
  // Index 1 is the data folder, read below to list its tables; `true` marks a folder.
  std::vector<std::pair<std::string, bool>> nombres = {
      {".", true},
      {storage::ResolvePath(state.CCAMINO), true},
      {storage::ResolvePath(state.CCAMINO_ENVIO), true}};
  const QDir datos(QString::fromLocal8Bit(nombres[1].first.c_str()));
  for (const QFileInfo& f : datos.entryInfoList(QDir::Files, QDir::Name)) {
    const std::string base = f.completeBaseName().toLocal8Bit().toStdString();
    const QString suffix = f.suffix().toLower();
    if (suffix != QStringLiteral("dbf") && suffix != QStringLiteral("cdx")) continue;
    // Matched in any letter case, so NOMENCLA.DBF is skipped as well.
    if (storage::EqualsIgnoreCase(base, "Nomencla") || storage::EqualsIgnoreCase(base, "Diagnos"))
      continue;
    nombres.emplace_back(f.filePath().toLocal8Bit().toStdString(), false);
  }
  std::vector<SinEscritura> lista;
  for (const auto& [ruta, carpeta] : nombres) {
    struct stat st;
    // A path that cannot be stat'ed is not listed, and neither is one that passes the access test.
    if (::stat(ruta.c_str(), &st) != 0 || PuedeEscribir(ruta, carpeta)) continue;
    // errno is read right after the failed faccessat; EROFS means the disk itself is read-only,
    // which no chmod can mend.
    const bool disco_ro = errno == EROFS;
    const bool propio = st.st_uid == ::geteuid();
    // An owned file with its owner write bit clear is reported as read-only; any other denial,
    // such as another user's file, as lacking permission.
    QString motivo = disco_ro ? QStringLiteral("El Disco Es de Sólo Lectura")
                     : (st.st_mode & S_IWUSR) == 0 && propio
                         ? QStringLiteral("Es de Sólo Lectura")
                         : QStringLiteral("No Tiene Permiso Para Modificarlo");
    // Only entries this user owns on a writable disk count as mendable.
    lista.push_back({ruta, motivo, propio && !disco_ro});
  }
  return lista;
}

// Gives the user the right to write every file of `Datos` and `Enviados`
// and the folders themselves (catalogues included: the reorganisation
// rebuilds their indexes).  What is already writable keeps its mode.
void Habilita(const AppState& state) {
  // The working folder itself gets owner read, write and search, but its files are left as they
  // are.
  for (const std::string& carpeta : {std::string("."), storage::ResolvePath(state.CCAMINO),
                                     storage::ResolvePath(state.CCAMINO_ENVIO)}) {
    struct stat st;
    if (::stat(carpeta.c_str(), &st) != 0) continue;
    ::chmod(carpeta.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR | S_IXUSR);
    if (carpeta == ".") continue;
    const QDir dir(QString::fromLocal8Bit(carpeta.c_str()));
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files)) {
      const std::string ruta = f.filePath().toLocal8Bit().toStdString();
      // stat follows links, so a link to a regular file has its target changed; other entries are
      // left alone.
      if (::stat(ruta.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        ::chmod(ruta.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR);
      }
    }
  }
}

// Read-only copies: said with each file and its reason; when the user owns
// them all, made writable if the user agrees.  False: the program must end.
bool RevisaEscritura(const AppState& state) {
  const std::vector<SinEscritura> lista = NoEscribibles(state);
  if (lista.empty()) return true;
  QString texto = QStringLiteral("Estos Archivos de la Instalación No Pueden Modificarse:");
  // A single entry the user cannot mend is enough to withhold the offer for all of them.
  bool habilitables = true;
  for (const SinEscritura& s : lista) {
    texto += QStringLiteral("\r\n") + Ruta(s.ruta) + QStringLiteral(": ") + s.motivo;
    habilitables = habilitables && s.habilitable;
  }
  if (!habilitables) {
    ui::MSGSTOP(texto + QStringLiteral("\r\n\r\nNo Se Modificó Nada. Pida Permiso de Escritura a "
                                       "Quien Administra el Equipo, o Copie los Datos a Su "
                                       "Carpeta Con prestadores --traer CARPETA."),
                ui::kAtencion);
    return false;
  }
  if (!ui::MSGYESNO(texto + QStringLiteral("\r\n\r\nLos Archivos Copiados Son de Sólo Lectura. "
                                           "¿Desea Habilitarlos?"),
                    ui::kAtencion)) {
    return false;
  }
  Habilita(state);
  // Checked again after the chmods, since a failed chmod gives no report of its own.
  if (const std::vector<SinEscritura> quedan = NoEscribibles(state); !quedan.empty()) {
    QString resto;
    for (const SinEscritura& s : quedan) resto += QStringLiteral("\r\n") + Ruta(s.ruta);
    ui::MSGSTOP(QStringLiteral("No Se Pudieron Habilitar:") + resto, ui::kAtencion);
    return false;
  }
  return true;
}

}  // namespace

bool RevisaInstalacion(AppState& state) {
  // Runs before any table is opened, since with two names differing only in case the layer would
  // pick one silently.
  if (const QString repetidos = NombresRepetidos(state); !repetidos.isEmpty()) {
    ui::MSGSTOP(QStringLiteral("En la Carpeta de Datos Hay Archivos Con el Mismo Nombre en "
                               "Mayúsculas y Minúsculas:") +
                    repetidos +
                    QStringLiteral("\r\n\r\nNo Se Modificó Nada. Deje Uno Solo de Cada Nombre, "
                                   "o Ponga Orden Con prestadores --traer y la Carpeta Datos, "
                                   "y Vuelva a Iniciar el Aplicativo."),
                ui::kAtencion);
    return false;
  }
  if (!RevisaEscritura(state)) return false;
  const std::string personal = storage::ResolvePath(state.CCAMINO + "Personal", ".dbf");
  const std::string archivos = storage::ResolvePath(state.CCAMINO + "Archivos", ".dbf");
  for (const std::string& path : {personal, archivos}) {
    // A non-empty reason from MotivoDelNombre stops start-up and leaves the file as it is.
    if (const QString why = MotivoDelNombre(path); !why.isEmpty()) {
      ui::MSGSTOP(QStringLiteral("El Archivo ") + Ruta(path) +
                      QStringLiteral("\r\nNo Puede Usarse: ") + why +
                      QStringLiteral("\r\n\r\nNo Se Modificó. Corríjalo y Vuelva a Iniciar "
                                     "el Aplicativo."),
                  ui::kAtencion);
      return false;
    }
  }
  const bool hay_personal = storage::FILE_EXISTS(personal);
  const bool hay_archivos = storage::FILE_EXISTS(archivos);
  // Both tables present pass at once; the month tables are looked for only when one is missing.
  if (hay_personal && hay_archivos) return true;
  const std::vector<MesEnDisco> meses = MesesEnDisco(state);
  // A new installation: its tables are made without a word.
  if (!hay_personal && !hay_archivos && meses.empty()) return true;

  // A missing provider table lets start-up go on only if the user answers yes; any other answer
  // ends it.
  if (!hay_personal &&
      !ui::MSGNOYES(QStringLiteral("No Se Encontró el Archivo de Datos Personales\r\n") +
                        Ruta(personal) +
                        QStringLiteral("\r\n\r\n¿Desea Crearlo Vacío? Deberá Ingresar Sus "
                                       "Datos Nuevamente."),
                    ui::kAtencion)) {
    return false;
  }
  // With the register present nothing more is asked.
  if (hay_archivos) return true;
  // No register and no month tables: the user is told the register is made empty, and start-up
  // goes on.
  if (meses.empty()) {
    ui::MSGINFO(QStringLiteral("No Se Encontró el Registro de Facturaciones\r\n") + Ruta(archivos) +
                    QStringLiteral("\r\n\r\nNo Hay Archivos de Facturación en la Carpeta de "
                                   "Datos: Se Crea Vacío."),
                ui::kAtencion);
    return true;
  }
  QString lista;
  bool alguno_bueno = false;
  // Every month is listed, readable or not; one readable month is enough to offer the rebuild.
  for (const MesEnDisco& mes : meses) {
    lista += QStringLiteral("\r\n") + RenglonDeMes(mes);
    alguno_bueno = alguno_bueno || mes.problema.isEmpty();
  }
  QString pregunta =
      QStringLiteral("No Se Encontró el Registro de Facturaciones\r\n") + Ruta(archivos) +
      QStringLiteral("\r\n\r\nEn la Carpeta de Datos Hay Estos Archivos de Facturación:") + lista +
      QStringLiteral("\r\n\r\n");
  // When no month can be read a rebuild would add nothing, so start-up stops.
  if (!alguno_bueno) {
    ui::MSGSTOP(pregunta + QStringLiteral("Ninguno Puede Leerse. No Se Modificó Nada."),
                ui::kAtencion);
    return false;
  }
  pregunta += QStringLiteral("¿Desea Reconstruir el Registro Con Ellos?");
  if (!ui::MSGYESNO(pregunta, ui::kAtencion)) return false;
  return RehaceRegistro(state, meses);
}

}  // namespace app
