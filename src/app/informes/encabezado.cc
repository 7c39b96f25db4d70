/*
 * Helpers shared by both billing reports. `AbroFactu` and `CierroFactu` open and close the month's
 * table under `kAliasFactu`; closing leaves `Archivos` selected. `DescripcionDelMes` and
 * `LineasPrestador` read the current records of `Archivos` and `Personal` for header texts.
 * `PieDePagina` builds a footer that reads the page number through a shared pointer filled in only
 * after the report exists. `PictureQueCabe` widens a numeric picture until a value prints without
 * asterisks.
 */
#include "app/informes/encabezado.h"

#include <QTime>
#include <vector>

#include "app/mes/mes_actual.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/dbuse.h"
#include "app/utiles/texto.h"
#include "storage/context.h"
#include "ui/get/picture.h"
#include "ui/message/msg_box.h"

namespace app {

namespace {

QString HoyTexto() { return QString::fromStdString(ui::DateText(storage::Today())); }

}  // namespace

bool AbroFactu(AppState& state, const std::string& nombre, bool con_indice) {
  storage::Engine& engine = state.engine;
  if (!NombreDeMesValido(engine, nombre)) return false;
  const std::string path = state.CCAMINO + nombre;
  // The index path equals the table path when `con_indice` is set; an empty path means no index.
  std::vector<TableDesc> abase = {{path, kAliasFactu, false, con_indice ? path : std::string()}};
  // A month opened but found incomplete is closed again, leaving the register's other tables open.
  if (!DBUSE_(engine, abase) || !MesCompleto(engine, kAliasFactu, nombre, false)) {
    CierroFactu(engine);
    return false;
  }
  engine.DBSELECTAREA(kAliasFactu);
  return true;
}

void CierroFactu(storage::Engine& engine) {
  if (engine.Find(kAliasFactu) != nullptr) {
    engine.DBSELECTAREA(kAliasFactu);
    engine.DBCLOSEAREA();
  }
  if (engine.Find(kAliasArchivos) != nullptr) engine.DBSELECTAREA(kAliasArchivos);
}

QString DescripcionDelMes(storage::Engine& engine) {
  storage::WorkArea& archivos = engine.Area(kAliasArchivos);
  return TablaTexto(archivos.GetText("DESCRIP"), archivos.codepage()).trimmed();
}

ui::RptTexts LineasPrestador(storage::Engine& engine) {
  storage::WorkArea& personal = engine.Area(kAliasPersonal);
  const QString prestador =
      QStringLiteral("Prestador :") + QString::fromStdString(STR(personal.GetNumber("CODIGO"), 4)) +
      QStringLiteral(" - ") +
      QString::fromStdString(ui::TRANSFORM(personal.GetNumber("MATRICULA"), "@E 999,999")) +
      QStringLiteral(" - ") + TablaTexto(personal.GetText("RAZON"), personal.codepage());
  return {ui::Text(prestador), [] { return QStringLiteral("Fecha: ") + HoyTexto(); }};
}

ui::RptTexts PieDePagina(std::shared_ptr<ui::TReport*> report) {
  return {[report] {
    // The pointer is set only after RPTBEGIN returns, so anything printed before then shows page
    // 0.
    const int pagina = *report != nullptr ? (*report)->nPage : 0;
    return QStringLiteral("- Confeccionado el ") + HoyTexto() + QStringLiteral(" Hora :") +
           QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(" Página: ") +
           QStringLiteral("%1").arg(pagina, 3);
  }};
}

std::string PictureQueCabe(double valor, const std::string& picture) {
  std::string p = picture;
  // At most 12 widenings. Each adds "9", or "9," when the leading group already holds three
  // digits. "@E 99,999" for 1234567 becomes "@E 999,999", then "@E 9,999,999", which fits.
  for (int i = 0; i < 12 && ui::TRANSFORM(valor, p).find('*') != std::string::npos; ++i) {
    const size_t inicio = p.rfind(' ') + 1;  // the template after the functions
    const size_t coma = p.find(',', inicio);
    const bool grupo_lleno = coma != std::string::npos && coma - inicio == 3;
    p.insert(inicio, grupo_lleno ? "9," : "9");
  }
  return p;
}

QString NombreDeArchivo(const QString& informe, const std::string& nombre) {
  return informe + QLatin1Char(' ') + QString::fromStdString(nombre);
}

}  // namespace app
