#include "app/utiles/dbuse.h"

#include <QDir>
#include <QString>

#include "app/tablas/catalogo.h"
#include "storage/ascii.h"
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
  const std::string& f = e.filename;
  return e.code == storage::ErrorCode::kCorruption && f.size() >= 4 &&
         storage::EqualsIgnoreCase(f.substr(f.size() - 4), ".cdx");
}

// The handler for an open: an index the layer refuses is thrown back to the
// caller instead of going to the program's run-time error handler
// (`previous`); every other error still goes there.
storage::ErrorHandler IndexErrorsThrown(storage::ErrorHandler previous) {
  return [previous = std::move(previous)](const storage::Error& e) {
    if (IndexRefused(e) || !previous) return storage::ErrorAction::kThrow;
    return previous(e);
  };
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
      const std::string folder = storage::ResolvePath(storage::DirName(entry.path));
      ui::MSGSTOP(QStringLiteral("No Se Encuentra El Archivo ") +
                      QString::fromLatin1(upper.c_str()) +
                      QStringLiteral(".DBF\r\n\r\nCopie El Catálogo Enviado Por Varenta En La "
                                     "Carpeta\r\n") +
                      QDir(QString::fromLocal8Bit(folder.c_str())).absolutePath(),
                  QStringLiteral("Atención !!"));
      return false;
    }
    bool opened = false;
    try {
      storage::ScopedErrorHandler here(engine.context(),
                                       IndexErrorsThrown(engine.context().error_handler));
      opened = engine.DBUSEAREA(true, "", entry.path, entry.alias, entry.shared.value_or(true));
    } catch (const storage::StorageError& e) {
      if (!IndexRefused(e.error())) throw;
      Reorganizar(entry.alias.empty() ? entry.path : entry.alias);
      return false;
    }
    if (!entry.alias.empty()) entry.path = entry.alias;

    const std::string index = entry.index.value_or("");
    if (!index.empty() && !storage::FILE_EXISTS(index + ".CDX")) {
      Reorganizar(entry.path);
      return false;
    }
    if (!opened) {
      ui::MSGALERT(QStringLiteral("No Pudo Abrirse ") + QString::fromLatin1(entry.path.c_str()),
                   QStringLiteral("Atención !!"));
      for (size_t k = n; k-- > 0;) {
        const TableDesc& earlier = abases[k];
        engine.DBSELECTAREA(earlier.alias.empty() ? storage::BaseName(earlier.path)
                                                  : earlier.alias);
        engine.DBCLOSEAREA();
      }
      return false;
    }
    if (entry.index.has_value() && !index.empty()) {
      try {
        storage::ScopedErrorHandler here(engine.context(),
                                         IndexErrorsThrown(engine.context().error_handler));
        engine.Current().DBSETINDEX(index);
      } catch (const storage::StorageError& e) {
        if (!IndexRefused(e.error())) throw;
        Reorganizar(entry.path);
        return false;
      }
    }
  }
  return true;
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
