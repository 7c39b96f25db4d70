#include "app/utiles/dbuse.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QString>

#include "app/tablas/catalogo.h"
#include "app/utiles/motivo.h"
#include "app/utiles/ruta.h"
#include "storage/ascii.h"
#include "storage/cdx_file.h"
#include "storage/cdx_tag.h"
#include "storage/path.h"
#include "storage/scoped_error_handler.h"
#include "ui/message/msg_box.h"

namespace app {

namespace {

// The stop message that sends the user to the reorganisation, naming the
// entry (its alias) in upper case.
void Reorganizar(const std::string& name) {
  ui::MSGSTOP(QStringLiteral("Existe Un Error En El Siguiente Archivo \r\n\r\n") +
                  QString::fromLatin1(storage::AsciiUpper(name).c_str()) +
                  QStringLiteral("\r\n\r\nPor Lo Cual, Debe Ser Reorganizado\r\n\r\n"
                                 "Con La Opción de Reorganizar Archivos"),
              QStringLiteral("Atencion !!"));
}

// The layer's refusal of an index file it cannot trust: damaged, or lagging
// its table with no way to bring it in step.  The user's way out is the
// reorganisation.
bool IndexRefused(const storage::Error& e) {
  const std::string& f = e.filename();
  return e.code() == storage::ErrorCode::kCorruption && f.size() >= 4 &&
         storage::EqualsIgnoreCase(f.substr(f.size() - 4), ".cdx");
}

// A table file that is missing, damaged, not a file or not a table: foreseen
// faults of a copied or damaged installation, which the user is told about
// in a stop box.
bool TableRefused(const storage::Error& e) {
  switch (e.code()) {
    case storage::ErrorCode::kOpen:
    case storage::ErrorCode::kRead:
    case storage::ErrorCode::kCorruption:
    case storage::ErrorCode::kUnsupported:
      return true;
    default:
      return false;
  }
}

// The handler for an open: a table or an index the layer refuses is thrown
// back to the caller instead of going to the program's run-time error
// handler (`previous`); every other error still goes there.
storage::ErrorHandler OpenErrorsThrown(storage::ErrorHandler previous) {
  return [previous = std::move(previous)](const storage::Error& e) {
    if (IndexRefused(e) || TableRefused(e) || !previous) return storage::ErrorAction::kThrow;
    return previous(e);
  };
}

// The first field the system reads of the table `base` that the open table
// lacks (or holds with another type), empty when none is missing.
std::string CampoFaltante(const storage::WorkArea& wa, const std::string& base) {
  const std::vector<storage::FieldDef>* needed = NeededFields(base);
  if (needed == nullptr) return {};
  for (const storage::FieldDef& f : *needed) {
    const int i = wa.FieldIndex(f.name);
    if (i < 0 || wa.fields()[static_cast<size_t>(i)].type != f.type) return f.name;
  }
  return {};
}

// True when the index files attached to `wa` hold every tag the system
// needs of the table `base`.
bool TieneSusEtiquetas(const storage::WorkArea& wa, const std::string& base) {
  const std::vector<TagDef>* needed = NeededTags(base);
  if (needed == nullptr) return true;
  for (const TagDef& t : *needed) {
    bool found = false;
    for (storage::CdxFile* file : wa.Indexes()) {
      for (storage::CdxTag* tag : file->Tags()) {
        found = found || storage::EqualsIgnoreCase(tag->name(), t.name);
      }
    }
    if (!found) return false;
  }
  return true;
}

// Closes the work areas of `abases` before entry `n`, which failed.
void CierraAnteriores(storage::Engine& engine, const std::vector<TableDesc>& abases, size_t n) {
  for (size_t k = n; k-- > 0;) {
    const TableDesc& earlier = abases[k];
    engine.DBSELECTAREA(earlier.alias.empty() ? storage::BaseName(earlier.path) : earlier.alias);
    engine.DBCLOSEAREA();
  }
}

// True when this user may write the file at `path` (in any letter case), or
// it is not there.
bool Escribible(const std::string& path, std::string_view ext) {
  const std::string resolved = storage::ResolvePath(path, ext);
  if (::access(resolved.c_str(), F_OK) != 0) return true;
  return ::faccessat(AT_FDCWD, resolved.c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace

bool DBUSE_(storage::Engine& engine, std::vector<TableDesc>& abases) {
  for (size_t n = 0; n < abases.size(); ++n) {
    TableDesc& entry = abases[n];
    // The fund's catalogues are copied in by the provider; say where they go
    // instead of failing with a bare run-time error.
    const std::string base = storage::BaseName(entry.path);
    if ((storage::EqualsIgnoreCase(base, "Nomencla") ||
         storage::EqualsIgnoreCase(base, "Diagnos")) &&
        !storage::FILE_EXISTS(entry.path + ".dbf")) {
      const std::string upper = storage::AsciiUpper(base);
      ui::MSGSTOP(QStringLiteral("No Se Encuentra El Archivo ") +
                      QString::fromLatin1(upper.c_str()) +
                      QStringLiteral(".DBF\r\n\r\nCopie El Catálogo Enviado Por Varenta En La "
                                     "Carpeta\r\n") +
                      RutaEnDisco(storage::DirName(entry.path)),
                  ui::kAtencion);
      return false;
    }
    // The catalogues are only read: a copy from a CD, read-only, serves as
    // well as any.
    const bool catalogo =
        storage::EqualsIgnoreCase(base, "Nomencla") || storage::EqualsIgnoreCase(base, "Diagnos");
    const bool readonly = catalogo && (!Escribible(entry.path, ".dbf") ||
                                       !Escribible(entry.index.value_or(entry.path), ".cdx"));
    bool opened = false;
    try {
      storage::ScopedErrorHandler here(engine.context(),
                                       OpenErrorsThrown(engine.context().error_handler));
      opened = engine.DBUSEAREA(entry.path, entry.alias,
                                {.shared = entry.shared.value_or(true),
                                 .readonly = readonly,
                                 .structural_index = entry.structural_index});
    } catch (const storage::StorageError& e) {
      if (IndexRefused(e.error())) {
        Reorganizar(entry.alias.empty() ? entry.path : entry.alias);
      } else if (!TableRefused(e.error())) {
        throw;
      } else {
        const std::string name = storage::AsciiUpper(base);
        ui::MSGSTOP(QStringLiteral("No Pudo Abrirse ") + QString::fromLatin1(name.c_str()) +
                        QStringLiteral("\r\n") + MotivoDeFalla(e.error()),
                    ui::kAtencion);
      }
      CierraAnteriores(engine, abases, n);
      return false;
    }
    const std::string file = storage::ResolvePath(entry.path, ".dbf");
    if (!entry.alias.empty()) entry.path = entry.alias;

    const std::string index = entry.index.value_or("");
    if (!index.empty() && !storage::FILE_EXISTS(index + ".CDX")) {
      Reorganizar(entry.path);
      return false;
    }
    if (!opened) {
      // Refused without an error: held by another copy of the program (two
      // clerks take turns), or not to be written by this user.
      const bool escribible = Escribible(file, {});
      ui::MSGALERT(QStringLiteral("No Pudo Abrirse ") + QString::fromLatin1(entry.path.c_str()) +
                       (escribible ? QStringLiteral("\r\nEstá En Uso Por Otra Copia del Programa "
                                                    "(Otro Usuario u Otro Puesto).\r\nSe Podrá "
                                                    "Abrir Cuando el Otro Deje Esta Pantalla.")
                                   : QStringLiteral("\r\nEs de Sólo Lectura o No Tiene Permiso "
                                                    "Para Modificarlo.")),
                   ui::kAtencion);
      CierraAnteriores(engine, abases, n);
      return false;
    }
    // A table of another structure under a system table's name (a copy gone
    // wrong) is said here, not at the first field the screen reads.
    if (const std::string falta = CampoFaltante(engine.Current(), base); !falta.empty()) {
      const std::string name = storage::AsciiUpper(base);
      ui::MSGSTOP(QStringLiteral("No Pudo Abrirse ") + QString::fromLatin1(name.c_str()) +
                      QStringLiteral("\r\nNo Tiene la Estructura Esperada: el Campo ") +
                      QString::fromLatin1(falta.c_str()) +
                      QStringLiteral(" Falta o Es de Otro Tipo"),
                  ui::kAtencion);
      engine.DBCLOSEAREA();
      CierraAnteriores(engine, abases, n);
      return false;
    }
    if (entry.index.has_value() && !index.empty()) {
      try {
        storage::ScopedErrorHandler here(engine.context(),
                                         OpenErrorsThrown(engine.context().error_handler));
        engine.Current().DBSETINDEX(index);
      } catch (const storage::StorageError& e) {
        if (!IndexRefused(e.error()) && !TableRefused(e.error())) throw;
        Reorganizar(entry.path);
        return false;
      }
      // An index that lacks a tag the screens order by is as damaged as one
      // the layer refuses.
      if (!TieneSusEtiquetas(engine.Current(), base)) {
        Reorganizar(entry.path);
        return false;
      }
    }
  }
  return true;
}

EstadoIndice ESTADOINDICE(storage::Engine& engine, const std::string& table,
                          const std::string& index) {
  if (!storage::FILE_EXISTS(table + ".dbf")) return EstadoIndice::kOtraFalla;
  if (!storage::FILE_EXISTS(index + ".CDX")) return EstadoIndice::kReorganizar;
  const std::string base = storage::BaseName(table);
  EstadoIndice estado = EstadoIndice::kOtraFalla;
  try {
    storage::ScopedErrorHandler here(engine.context(), {});
    if (!engine.DBUSEAREA(true, "", table, kAliasRevisa, true)) return EstadoIndice::kOtraFalla;
    storage::WorkArea& wa = engine.Current();
    wa.DBSETINDEX(index);
    estado = TieneSusEtiquetas(wa, base) ? EstadoIndice::kUtilizable : EstadoIndice::kReorganizar;
  } catch (const storage::StorageError& e) {
    if (IndexRefused(e.error())) estado = EstadoIndice::kReorganizar;
  }
  if (engine.Find(kAliasRevisa) != nullptr) {
    engine.DBSELECTAREA(kAliasRevisa);
    try {
      storage::ScopedErrorHandler here(engine.context(), {});
      engine.DBCLOSEAREA();
    } catch (const storage::StorageError&) {
    }
  }
  return estado;
}

void NOMBREMES(int nmes, std::string& cmes) {
  if (const char* name = MonthName(nmes)) cmes = name;
}

void LOCALIZA(storage::Engine& engine, const std::string& ckey) {
  storage::WorkArea& wa = engine.Current();
  uint32_t recno = wa.RECNO();
  std::string key = ckey.empty() ? ckey : ckey.substr(0, ckey.size() - 1);
  wa.DBSEEK(key, true);
  bool match = !wa.DBEOF() && wa.FOUND();
  if (!match) wa.DBGOTO(recno);
}

}  // namespace app
