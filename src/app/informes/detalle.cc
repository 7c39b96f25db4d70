#include "app/informes/detalle.h"

#include <cmath>
#include <cstdint>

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
  col("Loc", Numero(factu, "CODLOC"));
  col("Bono", Numero(factu, "NROBONO"), 8);
  col("Barra", Numero(factu, "BARRA"));
  col("Fecha", [&factu] { return ui::RValue(factu.GetDate("FECHA")); });
  col("Hora", Numero(factu, "HORA"), 0, "@R 99:99");
  col("Cant", Numero(factu, "CANT"));
  col("Dig", Numero(factu, "DIGITO"));
  col("Practica", Numero(factu, "CODIGO"));
  col("Importe", Numero(factu, "IMPORTE", 2), 0, "@E 9,999,999.99");
  col("Porc", Numero(factu, "PORCENTAJE", 2));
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
