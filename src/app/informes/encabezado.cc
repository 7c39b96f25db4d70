#include "app/informes/encabezado.h"

#include <QTime>
#include <vector>

#include "app/tablas/catalogo.h"
#include "app/utiles/dbuse.h"
#include "app/utiles/hoy.h"
#include "app/utiles/texto.h"
#include "ui/msg_box.h"
#include "ui/picture.h"

namespace app {

namespace {

QString HoyTexto() { return QString::fromStdString(ui::DateText(Hoy())); }

}  // namespace

std::string MesActual(storage::Engine& engine) {
  storage::WorkArea* archivos = engine.Find("Archivos");
  if (archivos == nullptr || archivos->DBEOF()) return {};
  std::string nombre = archivos->GetText("NOMBRE");
  nombre.erase(nombre.find_last_not_of(' ') + 1);
  return nombre;
}

bool AbroFactu(AppState& state, const std::string& nombre, bool con_indice) {
  storage::Engine& engine = state.engine;
  if (!IsMonthlyBaseName(nombre)) {
    // Only a name the system forms itself may reach the file system.
    const int cp = engine.Area("Archivos").codepage();
    ui::MSGSTOP(QStringLiteral("El Registro No Corresponde a Un Archivo de Facturación:\r\n") +
                    TablaTexto(nombre, cp),
                QStringLiteral("Atención !!"));
    return false;
  }
  const std::string path = state.CCAMINO + nombre;
  std::vector<TableDesc> abase = {{path, "Factu", false, con_indice ? path : std::string()}};
  if (!DBUSE_(engine, abase)) {
    CierroFactu(engine);
    return false;
  }
  engine.DBSELECTAREA("Factu");
  return true;
}

void CierroFactu(storage::Engine& engine) {
  if (engine.Find("Factu") != nullptr) {
    engine.DBSELECTAREA("Factu");
    engine.DBCLOSEAREA();
  }
  if (engine.Find("Archivos") != nullptr) engine.DBSELECTAREA("Archivos");
}

QString DescripcionDelMes(storage::Engine& engine) {
  storage::WorkArea& archivos = engine.Area("Archivos");
  return TablaTexto(archivos.GetText("DESCRIP"), archivos.codepage()).trimmed();
}

ui::RptTexts LineasPrestador(storage::Engine& engine) {
  storage::WorkArea& personal = engine.Area("Personal");
  const QString prestador =
      QStringLiteral("Prestador :") + QString::fromStdString(STR(personal.GetNumber("CODIGO"), 4)) +
      QStringLiteral(" - ") +
      QString::fromStdString(ui::TRANSFORM(personal.GetNumber("MATRICULA"), "@E 999,999")) +
      QStringLiteral(" - ") + TablaTexto(personal.GetText("RAZON"), personal.codepage());
  return {ui::Text(prestador), [] { return QStringLiteral("Fecha: ") + HoyTexto(); }};
}

ui::RptTexts PieDePagina(std::shared_ptr<ui::TReport*> report) {
  return {[report] {
    const int pagina = *report != nullptr ? (*report)->nPage : 0;
    return QStringLiteral("- Confeccionado el ") + HoyTexto() + QStringLiteral(" Hora :") +
           QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(" Página: ") +
           QStringLiteral("%1").arg(pagina, 3);
  }};
}

QString NombreDeArchivo(const QString& informe, const std::string& nombre) {
  return informe + QLatin1Char(' ') + QString::fromStdString(nombre);
}

}  // namespace app
