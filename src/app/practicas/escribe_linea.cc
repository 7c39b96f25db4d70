#include "app/practicas/escribe_linea.h"

#include "app/integridad/integridad.h"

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

Prestador PrestadorDe(storage::WorkArea& personal) {
  return {.codigo = personal.GetNumber("CODIGO"), .matricula = personal.GetNumber("MATRICULA")};
}

LineaPractica LeeLinea(storage::WorkArea& factu) {
  LineaPractica l;
  l.codloc = factu.GetNumber("CODLOC");
  l.nrobono = factu.GetNumber("NROBONO");
  l.barra = factu.GetNumber("BARRA");
  l.fecha = factu.GetDate("FECHA");
  l.hora = factu.GetNumber("HORA");
  l.cant = factu.GetNumber("CANT");
  l.digito = factu.GetNumber("DIGITO");
  l.codigo = factu.GetNumber("CODIGO");
  l.importe = factu.GetNumber("IMPORTE");
  l.porcentaje = factu.GetNumber("PORCENTAJE");
  l.codprescri = factu.GetNumber("CODPRESCRI");
  l.matprescri = factu.GetNumber("MATPRESCRI");
  static const char* const kDiag[] = {"DIAG1", "DIAG2", "DIAG3", "DIAG4", "DIAG5"};
  for (size_t i = 0; i < l.diag.size(); ++i) {
    l.diag[i] = factu.GetText(kDiag[i]);
    l.diag[i].resize(4, ' ');
  }
  return l;
}

void EscribeLinea(storage::WorkArea& factu, const Prestador& prestador,
                  const LineaPractica& grabada) {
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
  factu.FieldPut("CODPRE", prestador.codigo);
  factu.FieldPut("MATPRE", prestador.matricula);
  factu.FieldPutBytes(factu.FieldIndex("CRC"), CodigoIntegridad(grabada.nrobono, grabada.hora,
                                                                grabada.importe, grabada.codigo));
}

}  // namespace app
