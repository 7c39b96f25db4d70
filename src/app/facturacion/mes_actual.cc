#include "app/facturacion/mes_actual.h"

#include "app/tablas/catalogo.h"
#include "app/utiles/texto.h"
#include "storage/work_area.h"
#include "ui/message/msg_box.h"

namespace app {

std::string MesActual(storage::Engine& engine) {
  storage::WorkArea* archivos = engine.Find(kAliasArchivos);
  if (archivos == nullptr || archivos->DBEOF()) return {};
  std::string nombre = archivos->GetText("NOMBRE");
  nombre.erase(nombre.find_last_not_of(' ') + 1);
  return nombre;
}

bool NombreDeMesValido(storage::Engine& engine, const std::string& nombre) {
  if (IsMonthlyBaseName(nombre)) return true;
  storage::WorkArea* archivos = engine.Find(kAliasArchivos);
  const int cp = archivos != nullptr ? archivos->codepage() : 850;
  ui::MSGSTOP(QStringLiteral("El Registro No Corresponde a Un Archivo de Facturación:\r\n") +
                  TablaTexto(nombre, cp),
              QStringLiteral("Atención !!"));
  return false;
}

}  // namespace app
