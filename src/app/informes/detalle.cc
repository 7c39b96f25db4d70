#include "app/informes/detalle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/informes/encabezado.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/texto.h"
#include "ui/get/picture.h"
#include "ui/message/error_window.h"
#include "ui/report/printer.h"
#include "ui/report/report.h"

namespace app {

namespace {

constexpr int kColBarra = 3;
constexpr int kColImporte = 9;

// A numeric field of the line with the decimals it is stored with.
ui::RptValue Numero(storage::WorkArea& factu, const char* campo, int decimales = 0) {
  return [&factu, campo, decimales] { return ui::RValue(factu.GetNumber(campo), decimales); };
}

// Characters the widest value of the numeric field `campo` takes as printed
// (through `picture` when there is one), so that no value of the field is
// cut by its column; 0 when the table has no such field.
int AnchoDelCampo(const storage::WorkArea& factu, const char* campo, const char* picture) {
  for (const storage::FieldDef& f : factu.fields()) {
    if (f.name != campo) continue;
    if (picture[0] == '\0') return f.width;
    const int enteros = f.width - (f.decimals > 0 ? f.decimals + 1 : 0);
    const double mayor = std::pow(10.0, enteros) - std::pow(10.0, -f.decimals);
    return static_cast<int>(ui::TRANSFORM(mayor, picture).size());
  }
  return 0;
}

}  // namespace

void IMPRIMO_TOTAL(ui::TReport* report, double total, int lineas) {
  report->Separator();
  report->Say(
      kColBarra,
      QStringLiteral("Total de Resgistros :") +
          QString::fromStdString(ui::TRANSFORM(lineas, PictureQueCabe(lineas, "@E 99,999"))),
      1, 2);
  report->Say(
      kColImporte,
      QStringLiteral("Total Importe       :") +
          QString::fromStdString(ui::TRANSFORM(total, PictureQueCabe(total, "@E 9,999,999.99"))),
      1, 2);
  report->NewLine();
}

void IMPRIMO(AppState& state) {
  ui::Routine routine("IMPRIMO");
  storage::Engine& engine = state.engine;
  const std::string nombre = MesActual(engine);
  if (nombre.empty()) return;
  if (ui::PRINTERSETUP() == 0) return;
  if (!AbroFactu(state, nombre, false)) return;
  storage::WorkArea& factu = engine.Area(kAliasFactu);
  const int cp = factu.codepage();

  // Amounts are summed in cents, so the total is right to the cent however
  // many lines the month holds.
  int64_t centavos = 0;
  int lineas = 0;
  factu.DBGOTOP();

  const std::vector<ui::RptFont> fonts = {ui::RptFont::Points(QStringLiteral("Arial"), 11),
                                          ui::RptFont::Points(QStringLiteral("Arial"), 12),
                                          ui::RptFont::Points(QStringLiteral("Arial"), 14, true)};
  const std::vector<ui::RptPen> pens = {ui::RptPen{2}, ui::RptPen{1}};
  auto self = std::make_shared<ui::TReport*>(nullptr);
  *self = ui::RPTBEGIN({ui::Text(QStringLiteral("Corresponde a la ") + DescripcionDelMes(engine))},
                       LineasPrestador(engine), PieDePagina(self), fonts, pens, false, {}, {},
                       false, true, {}, nullptr, kDocumentoFacturacion, QStringLiteral("CENTER"),
                       QStringLiteral("LEFT"), QStringLiteral("CENTER"));
  auto col = [](const char* title, ui::RptValue value, int size = 0, const char* picture = "") {
    ui::RPTADDCOLUMN({QString::fromUtf8(title)}, 0, {std::move(value)}, size,
                     {QString::fromUtf8(picture)});
  };
  // A number column is as wide as its title or its field's widest value,
  // whichever is longer: a wider value further down the month is never cut.
  auto numero = [&](const char* title, const char* campo, int decimales = 0,
                    const char* picture = "") {
    const int ancho =
        std::max(static_cast<int>(std::strlen(title)), AnchoDelCampo(factu, campo, picture));
    col(title, Numero(factu, campo, decimales), ancho, picture);
  };
  numero("Loc", "CODLOC");
  col("Bono", Numero(factu, "NROBONO"), 8);
  numero("Barra", "BARRA");
  col("Fecha", [&factu] { return ui::RValue(factu.GetDate("FECHA")); });
  numero("Hora", "HORA", 0, "@R 99:99");
  numero("Cant", "CANT");
  numero("Dig", "DIGITO");
  numero("Practica", "CODIGO");
  numero("Importe", "IMPORTE", 2, "@E 9,999,999.99");
  numero("Porc", "PORCENTAJE", 2);
  col("Prescriptor", [&factu] {
    return ui::RValue(QString::fromStdString(STR(factu.GetNumber("CODPRESCRI"), 4) + "-" +
                                             STR(factu.GetNumber("MATPRESCRI"), 6)));
  });
  col("Diagnosticos", [&factu, cp] {
    std::string diags;
    for (const char* campo : {"DIAG1", "DIAG2", "DIAG3", "DIAG4", "DIAG5"}) {
      if (!diags.empty()) diags += '-';
      diags += factu.GetText(campo);
    }
    return ui::RValue(TablaTexto(diags, cp));
  });
  std::unique_ptr<ui::TReport> report = ui::RPTEND();

  report->cFile = NombreDeArchivo(QStringLiteral("Detalle"), nombre);
  report->oEngine = &engine;
  report->bStartRecord = [&](ui::TReport*) {
    centavos += std::llround(factu.GetNumber("IMPORTE") * 100);
    ++lineas;
  };
  report->cGrandTotal = QStringLiteral("Total General  ");
  report->cPageTotal = QStringLiteral("Total Parcial Pagina: ");
  report->nTitleUpLine = 1;
  report->nTitleDnLine = 1;
  report->nTotalLine = 0;
  report->nGroupLine = 0;
  report->Activate({}, {}, {}, [&](ui::TReport* r) {
    IMPRIMO_TOTAL(r, static_cast<double>(centavos) / 100.0, lineas);
  });
  report.reset();
  CierroFactu(engine);
}

}  // namespace app
