#include "app/practicas/grabo.h"

#include <QString>

#include "app/integridad/integridad.h"
#include "app/tablas/catalogo.h"
#include "ui/message/error_window.h"
#include "ui/message/msg_box.h"

namespace app {

std::array<std::string, 5> CompactarDiagnosticos(std::array<std::string, 5> d) {
  const auto vacio = [&d](int n) { return DiagVacio(d[n - 1]); };
  const auto mueve = [&d](int to, int from) {
    d[to - 1] = d[from - 1];
    d[from - 1] = kDiagVacio;
  };
  if (vacio(2) && vacio(3) && vacio(4) && !vacio(5)) {
    mueve(2, 5);
  } else if (vacio(2) && vacio(3) && !vacio(4)) {
    mueve(2, 4);
  } else if (vacio(2) && !vacio(3)) {
    mueve(2, 3);
  } else if (vacio(3) && vacio(4) && !vacio(5)) {
    mueve(3, 5);
  } else if (vacio(3) && !vacio(4)) {
    mueve(3, 4);
  } else if (vacio(4) && !vacio(5)) {
    mueve(4, 5);
  }
  return d;
}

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

  factu.FieldPut("CODLOC", grabada.codloc);
  factu.FieldPut("NROBONO", grabada.nrobono);
  factu.FieldPut("BARRA", grabada.barra);
  factu.FieldPut("FECHA", grabada.fecha);
  factu.FieldPut("HORA", grabada.hora);
  factu.FieldPut("CANT", grabada.cant);
  factu.FieldPut("DIGITO", grabada.digito);
  factu.FieldPut("CODIGO", grabada.codigo);
  factu.FieldPut("IMPORTE", grabada.importe);
  factu.FieldPut("PORCENTAJE", grabada.porcentaje);
  factu.FieldPut("CODPRESCRI", grabada.codprescri);
  factu.FieldPut("MATPRESCRI", grabada.matprescri);
  static const char* const kDiagFields[] = {"DIAG1", "DIAG2", "DIAG3", "DIAG4", "DIAG5"};
  for (size_t i = 0; i < grabada.diag.size(); ++i) factu.FieldPut(kDiagFields[i], grabada.diag[i]);
  storage::WorkArea& personal = engine.Area(kAliasPersonal);
  factu.FieldPut("CODPRE", personal.GetNumber("CODIGO"));
  factu.FieldPut("MATPRE", personal.GetNumber("MATRICULA"));
  factu.FieldPutBytes(factu.FieldIndex("CRC"), CodigoIntegridad(grabada.nrobono, grabada.hora,
                                                                grabada.importe, grabada.codigo));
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
