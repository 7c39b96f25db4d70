#include "app/practicas/permanentes.h"

namespace app {

void VEO_BORRADO(const CajasPermanentes& cajas, LineaPractica& l) {
  const auto borra = [&cajas](int caja) { return !cajas[static_cast<size_t>(caja - 1)]; };
  if (borra(1)) l.codloc = 0;
  if (borra(2)) l.nrobono = 0;
  if (borra(3)) l.barra = 0;
  if (borra(4)) l.fecha = storage::Date{};
  if (borra(5)) l.hora = 0;
  if (borra(6)) l.importe = 0;
  if (borra(7)) l.porcentaje = 0;
  if (borra(8)) {
    l.codprescri = 0;
    l.matprescri = 0;
  }
  if (borra(9)) l.diag.fill(kDiagVacio);
  if (borra(10)) l.digito = 0;
  if (borra(11)) l.codigo = 0;
  if (borra(12)) l.cant = 0;
}

}  // namespace app
