#include "app/utiles/dbuse.h"

#include <QDir>
#include <QString>

#include "app/tablas/catalogo.h"
#include "storage/ascii.h"
#include "storage/path.h"
#include "ui/msg_box.h"

namespace app {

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
    bool opened = engine.DBUSEAREA(true, "", entry.path, entry.alias, entry.shared.value_or(true));
    if (!entry.alias.empty()) entry.path = entry.alias;

    const std::string index = entry.index.value_or("");
    if (!index.empty() && !storage::FILE_EXISTS(index + ".CDX")) {
      const std::string name = storage::AsciiUpper(entry.path);
      ui::MSGSTOP(QStringLiteral("Existe Un Error En El Siguiente Archivo \r\n\r\n") +
                      QString::fromLatin1(name.c_str()) +
                      QStringLiteral("\r\n\r\nPor Lo Cual, Debe Ser Reorganizado\r\n\r\n"
                                     "Con La Opción de Reorganizar Archivos"),
                  QStringLiteral("Atencion !!"));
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
    if (entry.index.has_value() && !index.empty()) engine.Current().DBSETINDEX(index);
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
