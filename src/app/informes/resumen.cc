/*
 * Builds the month's billing summary. `ArmoResumen` walks the month table, grouping lines by
 * (digit, code) through a map to row positions. It sums quantities and cents, looks each
 * description up once and sorts by key text. `RESUMEN` counts the lines, asks for confirmation and
 * runs `GENERORESUMEN` inside the progress dialog. `GENERORESUMEN` sizes the summed columns from
 * the grand totals, then drives the report over the row vector, not the table, with a 1-based
 * position that the report's skip advances.
 */
#include "app/informes/resumen.h"

#include <QDialog>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "app/informes/encabezado.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/texto.h"
#include "ui/get/picture.h"
#include "ui/message/error_window.h"
#include "ui/message/meter.h"
#include "ui/message/msg_box.h"
#include "ui/report/report.h"

namespace app {

std::vector<FilaResumen> ArmoResumen(storage::WorkArea& factu, storage::WorkArea& nomencla,
                                     const std::function<void(int)>& avance) {
  std::vector<FilaResumen> filas;
  // Maps each pair to its index in `filas`. Indices stay valid because rows are only appended
  // until the sort, which happens after the last look-up.
  std::map<std::pair<double, double>, size_t> indice;
  // The tag is set once so every DBSEEK below searches by code key.
  nomencla.ORDSETFOCUS("Codigo");
  const int cp = nomencla.codepage();
  int leidas = 0;
  for (factu.DBGOTOP(); !factu.DBEOF(); factu.DBSKIP(1)) {
    const double digito = factu.GetNumber("DIGITO");
    const double codigo = factu.GetNumber("CODIGO");
    const double cant = factu.GetNumber("CANT");
    // Each line is rounded to cents before summing, e.g. 10.5 becomes 1050, so the totals add up
    // to the cent.
    const int64_t centavos = std::llround(factu.GetNumber("IMPORTE") * 100);
    auto [it, nueva] = indice.try_emplace({digito, codigo}, filas.size());
    if (nueva) {
      FilaResumen fila;
      fila.digito = digito;
      fila.codigo = codigo;
      // The key is the digit in 1 and the code right-aligned in 6. With the fixed widths, text
      // order follows numeric order for codes of up to 6 digits.
      fila.clave = STR(digito, 1) + STR(codigo, 6);
      // Seeks only for a pair met the first time; a code missing from the nomenclator prints "No
      // Existe".
      fila.descrip = nomencla.DBSEEK(fila.clave, false)
                         ? TablaTexto(nomencla.GetText("DESCRIP"), cp)
                         : QStringLiteral("No Existe");
      filas.push_back(std::move(fila));
    }
    FilaResumen& fila = filas[it->second];
    fila.cant += cant;
    fila.centavos += centavos;
    ++leidas;
    if (avance) avance(leidas);
  }
  // Stable, so rows with equal keys keep the order they were first met in.
  std::stable_sort(filas.begin(), filas.end(),
                   [](const FilaResumen& a, const FilaResumen& b) { return a.clave < b.clave; });
  return filas;
}

void RESUMEN(AppState& state) {
  ui::Routine routine("RESUMEN");
  storage::Engine& engine = state.engine;
  const std::string nombre = MesActual(engine);
  if (nombre.empty()) return;
  if (!AbroFactu(state, nombre, true)) return;
  storage::WorkArea& factu = engine.Area(kAliasFactu);
  int nregistros = 0;
  // Counts the records visited from top to end of file; the count feeds the question and the
  // meter's total.
  for (factu.DBGOTOP(); !factu.DBEOF(); factu.DBSKIP(1)) ++nregistros;

  const QString pregunta =
      QStringLiteral("Desea Generar Resumen de Presentación Bonos y/o Prácticas de \r\n\r\n") +
      DescripcionDelMes(engine) + QStringLiteral(" Con ") +
      QString::fromStdString(ui::TRANSFORM(nregistros, "@EZ 99,999")) +
      QStringLiteral(" Registros\r\n\r\nLa Cual Debe Presentar a la Varenta ?");
  // A No answer skips the report; the month is closed either way below.
  if (ui::MSGYESNO(pregunta, ui::kAtencion)) {
    ui::MSGMETER(
        [&](ui::Meter* meter, QLabel* texto, QDialog* dialogo, bool* cancelado, QPushButton*) {
          GENERORESUMEN(state, nregistros, meter, texto, dialogo, cancelado);
        },
        QStringLiteral("Resumen de Presentación Bonos y/o Prácticas"),
        QStringLiteral("Favor de Esperar"));
  }
  CierroFactu(engine);
}

void GENERORESUMEN(AppState& state, int nregistros, ui::Meter* meter, QLabel* /*texto*/,
                   QDialog* /*dialogo*/, bool* /*cancelado*/) {
  storage::Engine& engine = state.engine;
  if (meter != nullptr) meter->nTotal = nregistros;
  std::vector<FilaResumen> filas =
      ArmoResumen(engine.Area(kAliasFactu), engine.Area(kAliasNomencla), [meter](int leidas) {
        if (meter != nullptr) meter->Set(leidas);
        ui::SYSREFRESH();
      });
  // An empty month gets a message instead of an empty report.
  if (filas.empty()) {
    ui::MSGSTOP(QStringLiteral("No Existen Registros a Enviar"), ui::kAtencion);
    return;
  }

  // The totals of the last page decide how wide the two summed columns are.
  double cant = 0;
  int64_t centavos = 0;
  for (const FilaResumen& f : filas) {
    cant += f.cant;
    centavos += f.centavos;
  }
  // The running totals end at the grand total, so pictures sized for it fit every page total.
  const QString pic_cant = QString::fromStdString(PictureQueCabe(cant, "@E 99,999"));
  const QString pic_importe = QString::fromStdString(
      PictureQueCabe(static_cast<double>(centavos) / 100.0, "@E 999,999.99"));

  // 1-based. Once `pos` passes the last row, fila() returns null and the columns print blanks or
  // zeros.
  size_t pos = 1;  // the row being printed
  auto fila = [&filas, &pos]() -> const FilaResumen* {
    return pos >= 1 && pos <= filas.size() ? &filas[pos - 1] : nullptr;
  };
  const std::vector<ui::RptFont> fonts = {ui::RptFont::Points(QStringLiteral("Arial"), 11),
                                          ui::RptFont::Points(QStringLiteral("Arial"), 10),
                                          ui::RptFont::Points(QStringLiteral("Arial"), 14, true)};
  const std::vector<ui::RptPen> pens = {ui::RptPen{2}, ui::RptPen{1}};
  auto self = std::make_shared<ui::TReport*>(nullptr);
  *self = ui::RPTBEGIN(
      {ui::Text(QStringLiteral("Listado Correspondiente a la ") + DescripcionDelMes(engine)),
       ui::Text(QStringLiteral("Para Ser Presentado a La Varenta"))},
      LineasPrestador(engine), PieDePagina(self), fonts, pens, false, {}, {}, false, true, {},
      nullptr, kDocumentoFacturacion, QStringLiteral("CENTER"), QStringLiteral("LEFT"),
      QStringLiteral("CENTER"));
  ui::RPTADDCOLUMN({QStringLiteral("Dig")}, 0, {[fila] {
                     const FilaResumen* f = fila();
                     return ui::RValue(f ? QString::fromStdString(STR(f->digito, 1)) : QString());
                   }});
  ui::RPTADDCOLUMN({QStringLiteral("Codigo")}, 0,
                   {[fila] { return ui::RValue(fila() ? fila()->codigo : 0.0, 0); }});
  ui::RPTADDCOLUMN({QStringLiteral("Descripcion")}, 0,
                   {[fila] { return ui::RValue(fila() ? fila()->descrip : QString()); }}, 40);
  ui::RPTADDCOLUMN({QStringLiteral("Cant")}, 0,
                   {[fila] { return ui::RValue(fila() ? fila()->cant : 0.0, 0); }}, 0, {pic_cant},
                   {}, true);
  ui::RPTADDCOLUMN({QStringLiteral("Importe")}, 0,
                   {[fila] { return ui::RValue(fila() ? fila()->importe() : 0.0, 2); }}, 0,
                   {pic_importe}, {}, true);
  std::unique_ptr<ui::TReport> report = ui::RPTEND();

  report->cFile = NombreDeArchivo(QStringLiteral("Resumen"), MesActual(engine));
  // Each skip moves the report to the next row of the vector.
  report->bSkip = [&pos](int n) { pos += static_cast<size_t>(n); };
  report->cGrandTotal = QStringLiteral("Total General  ");
  report->cPageTotal = QStringLiteral("Total Parcial Pagina: ");
  report->nTitleUpLine = 1;
  report->nTitleDnLine = 1;
  report->nTotalLine = 1;
  // The report runs while `pos` still names a row, i.e. once per summary row.
  report->Activate({}, [&pos, &filas] { return pos <= filas.size(); });
}

}  // namespace app
