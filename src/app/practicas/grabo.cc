#include "app/practicas/grabo.h"

#include <QString>

#include "app/tablas/catalogo.h"
#include "ui/message/error_window.h"
#include "ui/message/msg_box.h"

namespace app {

Grabado GrabarLinea(AppState& state, bool esalta, const LineaPractica& linea,
                    std::vector<LineaPractica>& lista) {
  storage::Engine& engine = state.engine;
  storage::WorkArea& factu = engine.Area(kAliasFactu);
  LineaPractica grabada = linea;
  grabada.diag = CompactarDiagnosticos(linea.diag);

  if (esalta) {
    // A failed append leaves the work area where it stood, on another line:
    // only a new record past the old end is ours to write.
    const uint32_t antes = factu.RECCOUNT();
    factu.DBAPPEND();
    if (engine.NETERR() || factu.DBEOF() || factu.RECNO() <= antes) return Grabado::kAltaFallida;
  } else if (factu.DBEOF()) {
    return Grabado::kSinRegistro;
  }
  if (!factu.RLOCK()) return Grabado::kRegistroEnUso;

  EscribeLinea(factu, PrestadorDe(engine.Area(kAliasPersonal)), grabada);
  factu.DBUNLOCK();

  if (!lista.empty() && lista.front().codloc == 0) lista.clear();
  lista.push_back(grabada);
  return Grabado::kSi;
}

bool GRABO(AppState& state, bool esalta, const LineaPractica& linea,
           std::vector<LineaPractica>& lista) {
  ui::Routine routine("GRABO");
  const Grabado r = GrabarLinea(state, esalta, linea, lista);
  QString por;
  switch (r) {
    case Grabado::kSi:
      return true;
    case Grabado::kAltaFallida:
      por = QStringLiteral(
          "No Se Pudo Agregar Un Registro a La Facturación:\r\n"
          "el Archivo Está Ocupado Por Otro Programa o No Se Puede Escribir.");
      break;
    case Grabado::kRegistroEnUso:
      por = QStringLiteral("Este Registro Está Siendo Usado Por Otro Programa.");
      break;
    case Grabado::kSinRegistro:
      por = QStringLiteral("Este Registro Ya No Existe en La Facturación.");
      break;
  }
  ui::MSGSTOP(por + QStringLiteral("\r\n\r\nLa Práctica NO Fue Grabada."), ui::kAtencion);
  return false;
}

}  // namespace app
