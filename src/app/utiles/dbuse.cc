#include "app/utiles/dbuse.h"

#include <QString>
#include <cctype>

#include "storage/path.h"
#include "ui/msg_box.h"

namespace app {

bool DBUSE_(storage::Engine& engine, std::vector<TableDesc>& abases) {
  for (size_t n = 0; n < abases.size(); ++n) {
    TableDesc& entry = abases[n];
    bool opened = engine.DBUSEAREA(true, "", entry.path, entry.alias, entry.shared.value_or(true));
    if (!entry.alias.empty()) entry.path = entry.alias;

    const std::string index = entry.index.value_or("");
    if (!index.empty() && !storage::FILE(index + ".CDX")) {
      std::string name = entry.path;
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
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
  static const char* const kNames[] = {"Enero",     "Febrero", "Marzo",     "Abril",
                                       "Mayo",      "Junio",   "Julio",     "Agosto",
                                       "Setiembre", "Octubre", "Noviembre", "Diciembre"};
  if (nmes >= 1 && nmes <= 12) cmes = kNames[nmes - 1];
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
