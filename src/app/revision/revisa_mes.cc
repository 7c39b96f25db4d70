/*
 * Checks the month current in the register and lets the clerk work through what it finds.
 * AbroYReviso opens the month as `Factu` and runs RevisarMes over it; the findings go either to a
 * box saying there are none or to a list dialog. In the list dialog, Modificar opens the chosen
 * line's record in the entry form, checks the month again and redraws the list, while Imprimir
 * lays out the current findings through the report engine. OFREZCO_REVISION runs the same check
 * with errors silenced and only counts the findings. Every path ends in CierroMes, which closes
 * `Factu` and makes `Archivos` the selected area again.
 */
#include "app/revision/revisa_mes.h"

#include <memory>
#include <optional>
#include <vector>

#include "app/informes/encabezado.h"
#include "app/mes/cabecera.h"
#include "app/mes/mes_actual.h"
#include "app/practicas/practicas.h"
#include "app/revision/revision.h"
#include "app/tablas/catalogo.h"
#include "app/tablas/controles.h"
#include "app/utiles/dbuse.h"
#include "app/utiles/estilo.h"
#include "app/utiles/texto.h"
#include "storage/context.h"
#include "storage/error.h"
#include "storage/scoped_error_handler.h"
#include "storage/work_area.h"
#include "ui/browse/wbrowse.h"
#include "ui/dialog/controls.h"
#include "ui/dialog/dialog.h"
#include "ui/message/error_window.h"
#include "ui/message/msg_box.h"
#include "ui/message/wait_cursor.h"
#include "ui/report/printer.h"
#include "ui/report/report.h"

namespace app {

namespace {

// Opens the current month shared as `Factu`, with its index, as the voucher
// list does; false (after saying why) when it cannot be opened or is cut.
bool AbroMes(AppState& state, const std::string& nombre) {
  const std::string path = state.CCAMINO + nombre;
  // The fourth field repeats the table's path as its index, so the month opens with its own index
  // file beside it.
  std::vector<TableDesc> abase = {{path, kAliasFactu, true, path}};
  return DBUSE_(state.engine, abase) && MesCompleto(state.engine, kAliasFactu, nombre, false);
}

// Safe to call whether or not `Factu` got opened; afterwards `Archivos`, when open, is the
// selected area again for the caller's screen.
void CierroMes(storage::Engine& engine) {
  if (engine.Find(kAliasFactu) != nullptr) {
    engine.DBSELECTAREA(kAliasFactu);
    engine.DBCLOSEAREA();
  }
  if (engine.Find(kAliasArchivos) != nullptr) engine.DBSELECTAREA(kAliasArchivos);
}

// The month's year and month come from its base name, not from the lines, so a line dated in
// another month is reported rather than moving the month. It reads the procedure catalogue through
// `Nomenaux` and the diagnosis catalogue through `Diagnos`, which must already be open.
std::vector<Observacion> Revisa(storage::Engine& engine, const std::string& nombre) {
  ui::WaitCursor espera;
  return RevisarMes(engine.Area(kAliasFactu), engine.Area(kAliasNomenaux),
                    engine.Area(kAliasDiagnos), MesDelNombre(nombre), storage::Today());
}

// The month checked, or nothing when it could not be opened (`Factu` is
// then closed; otherwise it stays open).
std::optional<std::vector<Observacion>> AbroYReviso(AppState& state, std::string* nombre) {
  *nombre = MesActual(state.engine);
  // Nothing has been opened yet on these paths, so there is nothing to close.
  if (nombre->empty() || !NombreDeMesValido(state.engine, *nombre)) return std::nullopt;
  // DBUSE_ may have succeeded while MesCompleto refused the month; CierroMes closes `Factu` in
  // that case.
  if (!AbroMes(state, *nombre)) {
    CierroMes(state.engine);
    return std::nullopt;
  }
  return Revisa(state.engine, *nombre);
}

// Digit and code joined by a dash, through ZeroFilled at widths 1 and 6; the list and the report
// both use this form.
QString Codigo(const Observacion& o) {
  return QString::fromStdString(ZeroFilled(o.digito, 1) + "-" + ZeroFilled(o.codigo, 6));
}
QString Tipo(const Observacion& o) {
  return o.aviso ? QStringLiteral("Aviso") : QStringLiteral("Error");
}

// Returns without printing when there are no findings or PRINTERSETUP returns 0.
void Imprimo(storage::Engine& engine, const std::string& nombre,
             const std::vector<Observacion>& obs) {
  if (obs.empty() || ui::PRINTERSETUP() == 0) return;
  // `pos` is the 1-based row the report is on. `fila`, `bSkip` and the while-condition handed to
  // Activate all share it by reference.
  size_t pos = 1;
  auto fila = [&obs, &pos]() -> const Observacion* {
    return pos >= 1 && pos <= obs.size() ? &obs[pos - 1] : nullptr;
  };
  const std::vector<ui::RptFont> fonts = {ui::RptFont::Points(QStringLiteral("Arial"), 10),
                                          ui::RptFont::Points(QStringLiteral("Arial"), 11),
                                          ui::RptFont::Points(QStringLiteral("Arial"), 14, true)};
  const std::vector<ui::RptPen> pens = {ui::RptPen{2}, ui::RptPen{1}};
  // The footer gets the shared pointer before RPTBEGIN has returned; the report is stored into it
  // afterwards, so the footer reaches the report once it is printing.
  auto self = std::make_shared<ui::TReport*>(nullptr);
  *self = ui::RPTBEGIN({ui::Text(QStringLiteral("Revisión de la ") + DescripcionDelMes(engine)),
                        ui::Text(QString::number(obs.size()) + QStringLiteral(" Observaciones"))},
                       LineasPrestador(engine), PieDePagina(self), fonts, pens, false, {}, {},
                       false, true, {}, nullptr, QStringLiteral("Revisión del Mes"),
                       QStringLiteral("CENTER"), QStringLiteral("LEFT"), QStringLiteral("CENTER"));
  // Turns a per-finding formatter into a column block. The block reads the current row through
  // `fila`, and past either end it prints an empty cell.
  auto texto = [&fila](std::function<QString(const Observacion&)> valor) {
    return [&fila, valor = std::move(valor)] {
      const Observacion* o = fila();
      return ui::RValue(o != nullptr ? valor(*o) : QString());
    };
  };
  ui::RPTADDCOLUMN({QStringLiteral("Reg.")}, 0,
                   {texto([](const Observacion& o) { return QString::number(o.recno); })}, 6);
  ui::RPTADDCOLUMN(
      {QStringLiteral("Loc")}, 0,
      {texto([](const Observacion& o) { return QString::fromStdString(STR(o.codloc, 4)); })}, 4);
  ui::RPTADDCOLUMN(
      {QStringLiteral("Bono")}, 0,
      {texto([](const Observacion& o) { return QString::fromStdString(STR(o.nrobono, 8)); })}, 8);
  ui::RPTADDCOLUMN(
      {QStringLiteral("Fecha")}, 0,
      {texto([](const Observacion& o) { return QString::fromStdString(FechaTexto(o.fecha)); })},
      10);
  ui::RPTADDCOLUMN({QStringLiteral("Práctica")}, 0, {texto(Codigo)}, 8);
  ui::RPTADDCOLUMN({QStringLiteral("Tipo")}, 0, {texto(Tipo)}, 5);
  ui::RPTADDCOLUMN({QStringLiteral("Motivo")}, 0,
                   {texto([](const Observacion& o) { return QString::fromStdString(o.motivo); })},
                   60);
  // Every column must be added between RPTBEGIN and RPTEND.
  std::unique_ptr<ui::TReport> report = ui::RPTEND();
  report->cFile = NombreDeArchivo(QStringLiteral("Revision"), nombre);
  // The report engine moves `pos` forward through `bSkip`. With 3 findings, printing stops when
  // `pos` reaches 4.
  report->bSkip = [&pos](int n) { pos += static_cast<size_t>(n); };
  report->nTitleUpLine = 1;
  report->nTitleDnLine = 1;
  report->Activate({}, [&pos, &obs] { return pos <= obs.size(); });
}

// The list of findings over the open month.
void MuestroObservaciones(AppState& state, const std::string& nombre,
                          std::vector<Observacion> obs) {
  storage::Engine& engine = state.engine;
  ui::TFont font = FuenteNegrita();
  ui::TDialog dlg(std::nullopt, QStringLiteral("Revision"), QStringLiteral("Write"));
  dlg.lHelpIcon = false;
  DefineCabecera(dlg, engine, font);
  // This is the browse's 1-based cursor: UseArray moves it, and the row lambda and `modifica` read
  // it.
  int fila = 1;
  std::unique_ptr<ui::TWBrowse> owned(new ui::TWBrowse(
      nullptr, nullptr,
      [&obs, &fila]() -> QStringList {
        if (fila < 1 || static_cast<size_t>(fila) > obs.size()) return {};
        const Observacion& o = obs[static_cast<size_t>(fila - 1)];
        return {QString::fromStdString(STR(o.codloc, 4)),
                QString::fromStdString(STR(o.nrobono, 8)),
                QString::fromStdString(FechaTexto(o.fecha)),
                Codigo(o),
                Tipo(o),
                QString::fromStdString(o.motivo)};
      },
      {QStringLiteral("Loc"), QStringLiteral("Nro.Bono"), QStringLiteral("Fecha"),
       QStringLiteral("Práctica"), QStringLiteral("Tipo"), QStringLiteral("Motivo")},
      {30, 60, 70, 60, 40, 340}, {}, &font.font(), 0, kFondoLista));
  ui::TWBrowse* browse = owned.get();
  browse->UseArray(&fila, [&obs] { return static_cast<int64_t>(obs.size()); });
  browse->aJustify = {true, true, true, true, false, false};
  // Moves `Factu` to the selected finding's record and makes it the current area before the entry
  // form opens. When the form closes, the month is checked again and the cursor is clamped to what
  // is left. For example, if the cursor was on 5 and 3 findings remain it moves to 3, and if none
  // remain it moves to 1.
  const auto modifica = [&] {
    if (fila < 1 || static_cast<size_t>(fila) > obs.size()) return;
    storage::WorkArea& factu = engine.Area(kAliasFactu);
    factu.DBGOTO(obs[static_cast<size_t>(fila - 1)].recno);
    engine.DBSELECTAREA(kAliasFactu);
    SIGOBONOS(state, false);
    obs = Revisa(engine, nombre);
    if (static_cast<size_t>(fila) > obs.size())
      fila = obs.empty() ? 1 : static_cast<int>(obs.size());
    browse->Refresh();
  };
  browse->bLDblClick = [&](int, int, int) { modifica(); };
  dlg.BindWidget(revision::kLista, std::move(owned), {}, &font.font());
  ui::TButton::Define(dlg, revision::kModificar, modifica);
  // Prints `obs` as it stands at the time of the click, so it reflects every re-check made by
  // Modificar.
  ui::TButton::Define(dlg, revision::kImprimir, [&] { Imprimo(engine, nombre, obs); });
  ui::TButton::Define(dlg, revision::kSalir, [&] { dlg.End(); });
  dlg.Activate();
}

}  // namespace

void REVISO_MES(AppState& state) {
  ui::Routine routine("REVISO_MES");
  std::string nombre;
  // An empty result means the month was not opened, or was already closed again.
  std::optional<std::vector<Observacion>> obs = AbroYReviso(state, &nombre);
  if (!obs) return;
  if (obs->empty()) {
    ui::MSGINFO(QStringLiteral("El Mes No Tiene Observaciones"), ui::kAtencion);
  } else {
    MuestroObservaciones(state, nombre, std::move(*obs));
  }
  // Runs after the box or after the list dialog has ended, which closes the month that AbroYReviso
  // opened.
  CierroMes(state.engine);
}

bool OFREZCO_REVISION(AppState& state) {
  ui::Routine routine("OFREZCO_REVISION");
  storage::Engine& engine = state.engine;
  const std::string nombre = MesActual(engine);
  // With no current month, or a name that is not a monthly base name, there is nothing to check
  // and generation goes ahead.
  if (nombre.empty() || !IsMonthlyBaseName(nombre)) return true;
  // Checked without a word: a month that cannot be opened, or is cut
  // short, is for the submission to say and to handle.
  size_t observaciones = 0;
  {
    // The empty handler means a storage failure arrives here as a thrown StorageError instead of
    // opening an error window.
    storage::ScopedErrorHandler sin_ventana(engine.context(), {});
    try {
      // Only a month with no missing records is checked; a cut month counts as having no findings.
      if (engine.DBUSEAREA(true, "", state.CCAMINO + nombre, kAliasFactu, true, true) &&
          engine.Area(kAliasFactu).missing_records() == 0) {
        observaciones = Revisa(engine, nombre).size();
      }
    } catch (const storage::StorageError&) {
      observaciones = 0;
    }
  }
  // Called even when the open failed, to leave `Archivos` selected either way.
  CierroMes(engine);
  if (observaciones == 0) return true;
  if (!ui::MSGYESNO(QStringLiteral("El Mes Tiene ") + QString::number(observaciones) +
                        QStringLiteral(" Observaciones. ¿Desea Verlas Antes de Generar el "
                                       "Archivo?"),
                    ui::kAtencion)) {
    return true;
  }
  REVISO_MES(state);
  // False makes the clerk start the generation again after looking at the list.
  return false;
}

}  // namespace app
