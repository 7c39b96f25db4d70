/*
 * Brings an installation's data folder from another folder or .zip into the installation at a
 * destination, and changes nothing there until the copy has been checked and prepared. TraerDatos
 * unpacks a .zip into a temporary folder and finds the data folder with LocalizaDatos. It checks
 * each table with RevisaTabla, then groups the files by canonical name and picks one file per
 * name. The chosen files are copied into `.Traer` beside the destination, where ReparaIndice
 * rebuilds indexes and RegistraMeses adds missing months, all through an AppState whose paths
 * point at the prepared folders. After confirmation, the current Datos and Enviados move into a
 * dated copy and the prepared folders take their place; if that fails, the moves are undone.
 */
#include "app/setup/traer.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "app/app_state.h"
#include "app/mes/registro.h"
#include "app/setup/install.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/dbuse.h"
#include "app/utiles/motivo.h"
#include "storage/ascii.h"
#include "storage/path.h"
#include "storage/scoped_error_handler.h"

namespace app {

namespace {

// The alias under which RevisaTabla and ReparaIndice open a table; both close the area opened
// under it before returning.
const char kAliasTraer[] = "TRAER_";

// Paths cross to the storage layer in the local 8-bit encoding and come back through DeLocal.
std::string Local(const QString& s) { return s.toLocal8Bit().toStdString(); }
QString DeLocal(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }

// The entry of `dir` named `name` in any letter case; empty when none.
QString Entrada(const QDir& dir, const QString& name) {
  // An exact match costs one lookup. The listing with a case-blind comparison runs only when that
  // fails, and the first match in listing order wins.
  if (QFileInfo::exists(dir.filePath(name))) return name;
  for (const QString& e : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    if (e.compare(name, Qt::CaseInsensitive) == 0) return e;
  }
  return {};
}

// The folder `dir`/`name` in any letter case; empty when there is none.
QString SubCarpeta(const QString& dir, const QString& name) {
  const QString e = Entrada(QDir(dir), name);
  // An entry with the wanted name that is not a folder counts as none.
  if (e.isEmpty() || !QFileInfo(dir + "/" + e).isDir()) return {};
  return dir + "/" + e;
}

// Unpacks the .zip `zip` into `dir`.  Names are taken with '\' as a
// separator too; an entry that would land outside `dir` (an absolute name,
// "..") or is no plain file or folder is left out.  Empty on success.
QString ExtraeZip(const QString& zip, const QString& dir) {
  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  QString error;
  // Reads the archive in blocks of 64 KiB (1 << 16 bytes).
  if (archive_read_open_filename(a, Local(zip).c_str(), 1 << 16) != ARCHIVE_OK) {
    error = QStringLiteral("No Es Un Archivo .zip Que Pueda Leerse: ") +
            QString::fromLocal8Bit(archive_error_string(a));
    archive_read_free(a);
    return error;
  }
  archive_entry* entry = nullptr;
  int r;
  while ((r = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
    QString name = QString::fromLocal8Bit(archive_entry_pathname(entry));
    // Backslashes count as separators, so zips made on Windows unpack into folders:
    // `Prestadores\Datos\Personal.dbf` lands at `dir/Prestadores/Datos/Personal.dbf`.
    name.replace('\\', '/');
    const QStringList parts = name.split('/', Qt::SkipEmptyParts);
    // `..\x` becomes `../x` and is left out for its `..` part, and `C:\x` for its colon. A name
    // made only of separators gives no parts.
    const bool afuera = name.startsWith('/') || parts.contains(QStringLiteral("..")) ||
                        parts.isEmpty() || name.contains(':');
    const mode_t tipo = archive_entry_filetype(entry);
    // Built from the non-empty parts only, so doubled separators collapse.
    const QString destino = dir + "/" + parts.join('/');
    if (afuera || (tipo != AE_IFREG && tipo != AE_IFDIR)) {
      // The data of a skipped entry is still passed over, so that the next header can be read.
      archive_read_data_skip(a);
      continue;
    }
    // A regular entry whose name ends in a separator is also taken as a folder.
    if (tipo == AE_IFDIR || name.endsWith('/')) {
      QDir().mkpath(destino);
      continue;
    }
    // Parent folders are made first, because a zip may list a file before its folder or without
    // it.
    QDir().mkpath(QFileInfo(destino).path());
    QFile out(destino);
    if (!out.open(QIODevice::WriteOnly)) {
      error = QStringLiteral("No Pudo Extraerse ") + name;
      break;
    }
    const void* buf = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int d;
    while ((d = archive_read_data_block(a, &buf, &size, &offset)) == ARCHIVE_OK) {
      // Seeking to each block's offset keeps the file correct when the reader hands back blocks
      // with gaps between them.
      out.seek(offset);
      out.write(static_cast<const char*>(buf), static_cast<qint64>(size));
    }
    // The inner loop ends on EOF for a complete entry. Any other result is a read failure for this
    // entry and stops the extraction.
    if (d != ARCHIVE_EOF) {
      error = QStringLiteral("El Archivo .zip Está Dañado en ") + name;
      break;
    }
  }
  // Reached only with no earlier error. The header loop must have ended on EOF; otherwise the
  // archive broke between entries.
  if (error.isEmpty() && r != ARCHIVE_EOF) {
    error = QStringLiteral("El Archivo .zip Está Dañado: ") +
            QString::fromLocal8Bit(archive_error_string(a));
  }
  // Freed after a successful open on every path, the breaks above included.
  archive_read_free(a);
  return error;
}

// A folder counts as a data folder when it holds Personal.dbf or Archivos.dbf in any letter case.
bool TieneTablasPropias(const QString& datos) {
  const QDir d(datos);
  return !Entrada(d, QStringLiteral("Personal.dbf")).isEmpty() ||
         !Entrada(d, QStringLiteral("Archivos.dbf")).isEmpty();
}

// The source's `Datos` folder (or the folder holding its tables), and the
// folders looked in when there is none.
QString LocalizaDatos(const QString& raiz, QStringList* buscado) {
  // The layouts are tried from the deepest to the shallowest, and the empty path tests `raiz`
  // itself. For `raiz` = /x holding only `datos/Personal.dbf`, the first two paths fail at their
  // first folder and the third returns /x/datos.
  std::vector<QStringList> caminos = {
      {"Rudizoravudezoreru", "Prestadores", "Datos"}, {"Prestadores", "Datos"}, {"Datos"}, {}};
  for (const QStringList& camino : caminos) {
    QString dir = raiz;
    QString mostrado = raiz;
    for (const QString& parte : camino) {
      // The shown path grows part by part as written, even past a missing folder, so the error
      // lists each place in its expected spelling.
      mostrado += "/" + parte;
      // Once a part is missing, `dir` stays empty and the remaining parts only extend the shown
      // path.
      if (!dir.isEmpty()) dir = SubCarpeta(dir, parte);
    }
    buscado->append(mostrado);
    if (!dir.isEmpty() && TieneTablasPropias(dir)) return dir;
  }
  return {};
}

// The name a file of the data folder takes: the program's tables and
// indexes theirs ("Personal.dbf", "FACNOV2026.cdx"), other files their own.
QString NombreCanonico(const QString& name) {
  const QFileInfo f(name);
  const QString suffix = f.suffix().toLower();
  // Only .dbf and .cdx files are renamed. Their suffix comes out in lower case, so `PERSONAL.DBF`
  // becomes `Personal.dbf`.
  if (suffix != QStringLiteral("dbf") && suffix != QStringLiteral("cdx")) return name;
  const std::string base = Local(f.completeBaseName());
  for (const char* propia : {"Personal", "Archivos", "Nomencla", "Diagnos"}) {
    if (storage::EqualsIgnoreCase(base, propia)) return QString::fromLatin1(propia) + "." + suffix;
  }
  // A monthly base is upper-cased: `facnov2026.CDX` becomes `FACNOV2026.cdx` when
  // IsMonthlyBaseName accepts `facnov2026`.
  if (IsMonthlyBaseName(base)) return DeLocal(storage::AsciiUpper(base)) + "." + suffix;
  // Any other table or index keeps its name exactly, suffix case included.
  return name;
}

// What the layer says of the table at `path`: its record count, or why it
// cannot be used.
struct Revision {
  uint32_t registros = 0;
  bool con_datos = false;  // records, and for `Personal` a provider code
  // Empty when the table can be used. Otherwise it holds the reason shown to the user, and that
  // reason stops the whole import.
  QString problema = {};
};

// Opens each table shared, read-only and without its structural index, so a broken or missing
// index does not stop the check of the table itself.
Revision RevisaTabla(storage::Engine& engine, const std::string& path) {
  Revision r;
  const std::string base = storage::BaseName(path);
  storage::ScopedErrorHandler sin_ventana(engine.context(), {});
  try {
    if (!engine.DBUSEAREA(path, kAliasTraer,
                          {.shared = true, .readonly = true, .structural_index = false})) {
      // A refused opening is reported with the in-use reason.
      r.problema = MotivoEnUso();
      return r;
    }
    storage::WorkArea& wa = engine.Current();
    r.registros = wa.RECCOUNT();
    r.con_datos = r.registros > 0;
    if (storage::EqualsIgnoreCase(base, "Personal") && r.con_datos &&
        wa.FieldIndex("CODIGO") >= 0) {
      // A first start leaves one record with code 0: no provider yet.
      wa.DBGOTOP();
      // A Personal with one record whose CODIGO is 0 gets registros 1 but con_datos false, so a
      // filled Personal in another letter case wins over it.
      r.con_datos = !wa.DBEOF() && wa.GetNumber("CODIGO") != 0;
    }
    // Missing records are reported before any field check, and the field check names only the
    // first bad field.
    if (wa.missing_records() > 0) {
      r.problema = QStringLiteral("Está Incompleto: Le Faltan %1 de los %2 Registros Que Indica")
                       .arg(wa.missing_records())
                       .arg(wa.stated_count());
    } else if (const std::vector<storage::FieldDef>* needed = NeededFields(base)) {
      for (const storage::FieldDef& f : *needed) {
        const int i = wa.FieldIndex(f.name);
        // A field counts as present only with both the same name and the type NeededFields gives;
        // a field of another type is reported like a missing one.
        if (i < 0 || wa.fields()[static_cast<size_t>(i)].type != f.type) {
          r.problema = QStringLiteral("No Tiene la Estructura Esperada: el Campo ") +
                       QString::fromLatin1(f.name.c_str()) +
                       QStringLiteral(" Falta o Es de Otro Tipo");
          break;
        }
      }
    }
    // Closed here on success; the catch below closes the area when a storage error interrupted the
    // check.
    engine.DBCLOSEAREA();
  } catch (const storage::StorageError& e) {
    r.problema = MotivoDeFalla(e.error());
    // The close is tried only while the alias is still open. Any error there is swallowed, so the
    // first reason is the one reported.
    try {
      if (engine.Find(kAliasTraer) != nullptr) {
        engine.DBSELECTAREA(kAliasTraer);
        engine.DBCLOSEAREA();
      }
    } catch (const storage::StorageError&) {
    }
  }
  return r;
}

// A file of the source's data folder and what it is to become.
struct Archivo {
  QString origen;  // full path
  QString nombre;  // the name it takes
  // Filled only for .dbf files, from RevisaTabla; other files keep 0 and false.
  uint32_t registros = 0;
  bool con_datos = false;
  // The last change time, used as the final tie-breaker between files of one name.
  QDateTime fecha;
};

// Rebuilds the index of the table `tabla` (a path without extension) when
// it is missing, refused, or lacks a tag.  True when one was built.
bool ReparaIndice(storage::Engine& engine, const std::string& tabla, QString* problema) {
  const std::vector<TagDef>* tags = NeededTags(storage::BaseName(tabla));
  // Tables with no required tags, and Personal, are never rebuilt here.
  if (tags == nullptr || storage::EqualsIgnoreCase(storage::BaseName(tabla), "Personal")) {
    return false;
  }
  // An index that ESTADOINDICE finds usable is kept as it was copied.
  if (ESTADOINDICE(engine, tabla, tabla) == EstadoIndice::kUtilizable) return false;
  storage::ScopedErrorHandler sin_ventana(engine.context(), {});
  try {
    // The table is opened exclusively and without its structural index, so the faulty .cdx is not
    // read. RebuildTags is given `tabla` plus .cdx: .../FACNOV2026 gives .../FACNOV2026.cdx.
    if (engine.DBUSEAREA(tabla, kAliasTraer, {.shared = false, .structural_index = false})) {
      const bool hecho = RebuildTags(engine.Current(), tabla + ".cdx", *tags);
      engine.DBCLOSEAREA();
      // A refused opening and a false from RebuildTags both fall through to the generic problem.
      if (hecho) return true;
    }
    *problema = QStringLiteral("No Se Pudo Reconstruir el Índice");
  } catch (const storage::StorageError& e) {
    *problema = QStringLiteral("No Se Pudo Reconstruir el Índice: ") + MotivoDeFalla(e.error());
    if (engine.Find(kAliasTraer) != nullptr) {
      engine.DBSELECTAREA(kAliasTraer);
      engine.DBCLOSEAREA();
    }
  }
  // False with an empty `problema` means nothing was needed; false with `problema` set means the
  // rebuild failed. The caller tells the two apart.
  return false;
}

// Adds to the register the months of the data folder that it lacks.
QStringList RegistraMeses(AppState& state) {
  QStringList agregados;
  storage::Engine& engine = state.engine;
  // The months are read before Archivos is opened.
  const std::vector<MesEnDisco> meses = MesesEnDisco(state);
  storage::ScopedErrorHandler sin_ventana(engine.context(), {});
  // Archivos is opened exclusively with its index. If it cannot be opened, nothing is added and no
  // reason is given.
  if (!engine.DBUSEAREA(state.CCAMINO + "Archivos", kAliasArchivos, {.shared = false})) {
    return agregados;
  }
  storage::WorkArea& archivos = engine.Current();
  archivos.DBSETINDEX(state.CCAMINO + "Archivos");
  for (const MesEnDisco& mes : meses) {
    // Months with a problem of their own, and months already found in the register, are skipped. A
    // second run therefore adds nothing.
    if (!mes.problema.isEmpty() || BuscaEnRegistro(archivos, mes.nombre) != 0) continue;
    AltaEnRegistro(archivos, mes);
    agregados << RenglonDeMes(mes);
  }
  engine.DBCLOSEAREA();
  return agregados;
}

// Months, lines and sent months of the installation whose data folder is
// `state.CCAMINO`, with `problemas` at the end.
QString Resumen(const AppState& state, const QString& titulo, const QStringList& problemas) {
  const std::vector<MesEnDisco> meses = MesesEnDisco(state);
  // Line counts are summed in 64 bits over every month, and each month adds one listed line.
  uint64_t lineas = 0;
  int enviados = 0;
  QString lista;
  for (const MesEnDisco& mes : meses) {
    lineas += mes.lineas;
    enviados += mes.enviado ? 1 : 0;
    lista += QStringLiteral("\r\n  ") + RenglonDeMes(mes);
  }
  QString texto = titulo + QStringLiteral("\r\nMeses: ") + QString::number(meses.size()) + lista +
                  QStringLiteral("\r\nLíneas: ") + QString::number(lineas) +
                  QStringLiteral("\r\nMeses Enviados: ") + QString::number(enviados);
  // Each problem goes on its own indented line, or the text reads `Ninguna` when there are none.
  texto +=
      QStringLiteral("\r\nObservaciones: ") +
      (problemas.isEmpty() ? QStringLiteral("Ninguna")
                           : QStringLiteral("\r\n  ") + problemas.join(QStringLiteral("\r\n  ")));
  return texto;
}

// Copies every file of `desde` into `hacia` (made when missing) that has no
// file of its name there in any letter case.
bool CopiaArchivos(const QString& desde, const QString& hacia) {
  // The target is made even when there is nothing to copy, so an absent `desde` still leaves an
  // empty folder.
  if (!QDir().mkpath(hacia)) return false;
  if (desde.isEmpty()) return true;
  const QDir d(hacia);
  for (const QFileInfo& f : QDir(desde).entryInfoList(QDir::Files)) {
    // A name already present in any letter case is not overwritten.
    if (!Entrada(d, f.fileName()).isEmpty()) continue;
    const QString to = d.filePath(f.fileName());
    // Stops at the first failed copy and leaves the files already copied in place.
    if (!QFile::copy(f.filePath(), to)) return false;
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
  }
  return true;
}

// Moves the folder `name` of `prestadores` (in any letter case) into
// `copia`; true when there is none.
bool Aparta(const QString& prestadores, const QString& name, const QString& copia) {
  const QString actual = SubCarpeta(prestadores, name);
  if (actual.isEmpty()) return true;
  if (!QDir().mkpath(copia)) return false;
  // The folder keeps its on-disk name inside `copia`. The restore loop in TraerDatos matches it by
  // that name, case-blind.
  return QDir().rename(actual, copia + "/" + QFileInfo(actual).fileName());
}

}  // namespace

Traida TraerDatos(const OpcionesTraer& opciones) {
  Traida t;
  // Both paths are made absolute and cleaned, so later uses such as `raiz.size()` and the `.Traer`
  // folder rest on a single spelling.
  const QString origen = QDir::cleanPath(QFileInfo(DeLocal(opciones.origen)).absoluteFilePath());
  const QString destino = QDir::cleanPath(QFileInfo(DeLocal(opciones.destino)).absoluteFilePath());
  const QFileInfo info(origen);
  if (!info.exists()) {
    t.error = QStringLiteral("No Existe ") + origen;
    return t;
  }
  // Made even for a folder source, and removed with its contents when the function returns, so a
  // .zip's contents exist only for this call.
  QTemporaryDir extraido;
  QString raiz = origen;
  if (!info.isDir()) {
    if (!extraido.isValid()) {
      t.error = QStringLiteral("No Se Pudo Crear Una Carpeta Temporal Para Extraer ") + origen;
      return t;
    }
    if (const QString e = ExtraeZip(origen, extraido.path()); !e.isEmpty()) {
      t.error = origen + QStringLiteral("\r\n") + e;
      return t;
    }
    raiz = extraido.path();
  }
  QStringList buscado;
  const QString datos = LocalizaDatos(raiz, &buscado);
  if (datos.isEmpty()) {
    // In the list of places searched, the temporary folder's path is replaced by the .zip's path.
    if (!info.isDir()) buscado.replaceInStrings(raiz, origen);
    t.error = QStringLiteral("No Se Encontró Una Instalación de Prestadores. Se Buscó En:\r\n") +
              buscado.join(QStringLiteral("\r\n"));
    return t;
  }
  // Sought beside the data folder found, in any letter case. It is empty when absent, which
  // CopiaArchivos accepts.
  const QString enviados_origen = SubCarpeta(QFileInfo(datos).path(), QStringLiteral("Enviados"));
  auto mostrado = [&](const QString& path) {
    // Inside a .zip, a path is shown as the archive plus the part within it, such as
    // `/h/copia.zip:/Prestadores/Datos/Personal.dbf`.
    return info.isDir() ? path : origen + QStringLiteral(":") + path.mid(raiz.size());
  };

  // Every file of the source's data folder, checked; names in two cases
  // settled.
  AppState state;
  state.engine.settings().deleted_hidden = true;
  std::map<QString, std::vector<Archivo>> por_nombre;
  // System files are listed too, sorted by name, and only regular files go on.
  for (const QFileInfo& f : QDir(datos).entryInfoList(QDir::Files | QDir::System, QDir::Name)) {
    if (!f.isFile()) continue;
    Archivo a{
        .origen = f.filePath(), .nombre = NombreCanonico(f.fileName()), .fecha = f.lastModified()};
    if (f.suffix().compare(QStringLiteral("dbf"), Qt::CaseInsensitive) == 0) {
      // A table that cannot be used stops everything before a single file of the destination is
      // made.
      const Revision r = RevisaTabla(state.engine, Local(f.filePath()));
      if (!r.problema.isEmpty()) {
        t.error = QStringLiteral("El Archivo ") + mostrado(f.filePath()) +
                  QStringLiteral("\r\nNo Puede Traerse: ") + r.problema +
                  QStringLiteral("\r\n\r\nNo Se Modificó Nada.");
        return t;
      }
      a.registros = r.registros;
      a.con_datos = r.con_datos;
    }
    // Files are grouped by their canonical name upper-cased, so `personal.dbf` and `PERSONAL.DBF`
    // share the key `PERSONAL.DBF`. Other files group by their own name in any letter case.
    por_nombre[a.nombre.toUpper()].push_back(a);
  }
  QStringList problemas;
  std::vector<Archivo> elegidos;
  std::vector<QString> sin_indice;  // tables whose index is built anew
  for (auto& [clave, grupo] : por_nombre) {
    // A name with a single file goes through without a note.
    if (grupo.size() == 1) {
      elegidos.push_back(grupo[0]);
      continue;
    }
    // The table with data over an empty one, then the one with more
    // records, then the newer.
    std::sort(grupo.begin(), grupo.end(), [](const Archivo& x, const Archivo& y) {
      // For two files with data holding 10 and 12 records, the one with 12 comes first. Non-table
      // files tie on both counts, so the newer one wins.
      if (x.con_datos != y.con_datos) return x.con_datos;
      return x.registros != y.registros ? x.registros > y.registros : x.fecha > y.fecha;
    });
    elegidos.push_back(grupo[0]);
    for (size_t i = 1; i < grupo.size(); ++i) {
      // Each file left behind is noted with its record count, beside the one brought.
      problemas << QFileInfo(grupo[i].origen).fileName() + QStringLiteral(" (") +
                       QString::number(grupo[i].registros) +
                       QStringLiteral(" Registros) Se Dejó; Se Trajo ") +
                       QFileInfo(grupo[0].origen).fileName() + QStringLiteral(" (") +
                       QString::number(grupo[0].registros) + QStringLiteral(" Registros)");
    }
    // The .cdx that comes with a duplicated table may belong to the copy left behind. It is
    // therefore not copied, and the index is rebuilt later.
    if (clave.endsWith(QStringLiteral(".DBF")))
      sin_indice.push_back(QFileInfo(clave).completeBaseName());
  }

  // The new data folder is prepared beside the installation's.
  if (!QDir().mkpath(destino)) {
    t.error = QStringLiteral("No Se Pudo Crear la Carpeta ") + destino;
    return t;
  }
  // Prepared inside the destination, so the final moves are renames within it. Leftovers of an
  // earlier run are cleared first.
  const QString preparando = destino + QStringLiteral("/.Traer");
  QDir(preparando).removeRecursively();
  const QString nuevos_datos = preparando + QStringLiteral("/Datos");
  const QString nuevos_enviados = preparando + QStringLiteral("/Enviados");
  // Every failure from here removes the prepared folder and says nothing changed; this holds until
  // Aparta below moves the current folders.
  auto falla = [&](const QString& why) {
    QDir(preparando).removeRecursively();
    t.error = why + QStringLiteral("\r\n\r\nNo Se Modificó Nada.");
    return t;
  };
  if (!QDir().mkpath(nuevos_datos))
    return falla(QStringLiteral("No Se Pudo Crear ") + nuevos_datos);
  for (const Archivo& a : elegidos) {
    bool indice_descartado = false;
    // Compared case-blind, because each base comes from an upper-cased key.
    for (const QString& base : sin_indice) {
      indice_descartado = indice_descartado ||
                          a.nombre.compare(base + QStringLiteral(".cdx"), Qt::CaseInsensitive) == 0;
    }
    if (indice_descartado) continue;
    const QString to = nuevos_datos + "/" + a.nombre;
    if (!QFile::copy(a.origen, to)) return falla(QStringLiteral("No Se Pudo Copiar ") + a.origen);
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
  }
  // The installation's sent files go in first and the source's after, so a name present in both
  // keeps the installation's copy.
  if (!CopiaArchivos(SubCarpeta(destino, QStringLiteral("Enviados")), nuevos_enviados) ||
      !CopiaArchivos(enviados_origen, nuevos_enviados)) {
    return falla(QStringLiteral("No Se Pudieron Copiar los Archivos Enviados"));
  }
  // From here the state points at the prepared folders, so the steps below change only the copy.
  state.CCAMINO = Local(nuevos_datos) + "/";
  state.CCAMINO_ENVIO = Local(nuevos_enviados) + "/";
  try {
    storage::ScopedErrorHandler sin_ventana(state.engine.context(), {});
    EnsureInstallation(state);
    // Each table copied has its index checked. A failed rebuild stops the import and names the
    // table.
    for (const QFileInfo& f : QDir(nuevos_datos).entryInfoList({"*.dbf"}, QDir::Files)) {
      const std::string tabla = Local(f.path() + "/" + f.completeBaseName());
      QString problema;
      if (ReparaIndice(state.engine, tabla, &problema)) {
        problemas << f.completeBaseName() + QStringLiteral(": Índice Reconstruido");
      } else if (!problema.isEmpty()) {
        return falla(f.completeBaseName() + QStringLiteral(": ") + problema);
      }
    }
    for (const QString& renglon : RegistraMeses(state)) {
      problemas << renglon + QStringLiteral(": Agregado al Registro");
    }
  } catch (const storage::StorageError& e) {
    // All tables are closed before `falla` deletes the files they were opened from.
    state.engine.DBCLOSEALL();
    return falla(QString::fromStdString(e.error().filename()) + QStringLiteral(": ") +
                 MotivoDeFalla(e.error()));
  }
  // Set again for the files the steps above made, such as rebuilt indexes.
  for (const QFileInfo& f : QDir(nuevos_datos).entryInfoList(QDir::Files)) {
    QFile::setPermissions(f.filePath(), QFile::ReadOwner | QFile::WriteOwner);
  }
  t.antes = Resumen(state, QStringLiteral("Se Traerán los Datos de ") + mostrado(datos), problemas);
  // With no `confirma`, the import goes on without asking.
  if (opciones.confirma && !opciones.confirma(t.antes)) {
    QDir(preparando).removeRecursively();
    t.error = QStringLiteral("No Se Trajo Nada.");
    return t;
  }

  // The installation's folders give way to the new ones.
  const QString copia =
      destino + QStringLiteral("/Copias/Antes de Traer ") +
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
  // The copy is named by date and time, with dots for the colons. Each folder moves only if
  // present, so `copia` may never be made.
  if (!Aparta(destino, QStringLiteral("Datos"), copia) ||
      !Aparta(destino, QStringLiteral("Enviados"), copia)) {
    return falla(QStringLiteral("No Se Pudo Apartar la Carpeta de Datos Actual en ") + copia);
  }
  if (!QDir().rename(nuevos_datos, destino + QStringLiteral("/Datos")) ||
      !QDir().rename(nuevos_enviados, destino + QStringLiteral("/Enviados"))) {
    // The folders set aside go back where they were.
    for (const QString& name : {QStringLiteral("Datos"), QStringLiteral("Enviados")}) {
      const QString puesta = destino + "/" + name;
      // The new folder goes back into the prepared folder only while both still exist; `falla`
      // then removes it.
      if (QFileInfo::exists(puesta) && QFileInfo::exists(preparando)) {
        QDir().rename(puesta, preparando + "/" + name);
      }
      // Folders set aside are matched case-blind and restored under their own names.
      for (const QString& apartada : QDir(copia).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (apartada.compare(name, Qt::CaseInsensitive) == 0) {
          QDir().rename(copia + "/" + apartada, destino + "/" + apartada);
        }
      }
    }
    // rmdir removes `copia` only once it is empty, so a folder that could not be restored stays
    // inside it.
    QDir(copia).rmdir(copia);
    return falla(QStringLiteral("No Se Pudo Poner la Carpeta de Datos Nueva en ") + destino);
  }
  // What is left of the prepared folder is removed.
  QDir(preparando).removeRecursively();
  for (const QString& folder :
       {destino + QStringLiteral("/Datos"), destino + QStringLiteral("/Enviados")}) {
    // The folders get read, write and search permission for the owner only.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // Reported only when Aparta actually moved something.
  if (QFileInfo::exists(copia)) t.copia = copia;
  // Repointed at the installation's new folders, so the final summary describes them.
  state.CCAMINO = Local(destino) + "/Datos/";
  state.CCAMINO_ENVIO = Local(destino) + "/Enviados/";
  t.despues = Resumen(
      state, QStringLiteral("Datos Traídos a ") + destino + QStringLiteral("/Datos"), problemas);
  t.hecha = true;
  return t;
}

}  // namespace app
