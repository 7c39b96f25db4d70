// Storing a line from the entry form, on a month that already holds 10,000
// (and then 100,000) lines, with a nomenclator of 1,000,000 entries opened shared as the
// billing files register opens it.
//   - StoreSequence: the real form in new mode, boxes 1 and 3 to 11 ticked;
//     per iteration the voucher number and the quantity are typed untimed,
//     then the timed part: the Tab that leaves the quantity field (data and
//     nomenclator checks, GRABO, VEO_BORRADO, the repaints, the list back to
//     its first row, the focus to the locality) and a synchronous repaint of
//     the whole dialog, so that the form is ready for the next key.
//   - ChecksAndGrabo: the same two checks and GrabarLinea without a dialog.
// The argument is the month's size before the run: the month is filled up to
// it untimed.  Each run stores a fixed 2,000 lines on top.  Items are lines
// stored.  See README.md.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "app/app_state.h"
#include "app/facturacion/facturacion.h"
#include "app/facturacion/veoarchivo.h"
#include "app/practicas/grabo.h"
#include "app/practicas/practicas.h"
#include "app/recursos/recursos.h"
#include "app/setup/install.h"
#include "app/tablas/catalogo.h"
#include "app/tablas/controles.h"
#include "app/utiles/dbuse.h"
#include "app/validacion/validacion.h"
#include "storage/context.h"
#include "ui/dialog/dialog.h"
#include "ui/dialog/dialog_seam.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNomenclador = 1000000;
constexpr int kLineasPorCorrida = 2000;

// Every message box is refused at once and counted, so that a refusal never
// waits for an answer.
ui::DialogSeam* g_seam = nullptr;

const fs::path& Root() {
  static const fs::path dir =
      fs::temp_directory_path() / ("prestadores-practicas-bench-" + std::to_string(getpid()));
  return dir;
}

// The line every iteration stores; its procedure and diagnosis exist.
app::LineaPractica Linea(double nrobono) {
  app::LineaPractica l;
  l.codloc = 12;
  l.nrobono = nrobono;
  l.fecha = {2009, 10, 5};
  l.hora = 930;
  l.cant = 1;
  l.digito = 3;
  l.codigo = 1000;
  l.importe = 150;
  l.diag[0] = "A001";
  return l;
}

// A scratch installation whose nomenclator has kNomenclador entries (digits
// 0 to 6, codes from 1 up, so (3, 1000) is among them), the register open and the month
// FACOCT2009 open as the voucher list opens it (State(lineas) fills it).
app::AppState& State() {
  static app::AppState* state = [] {
    const fs::path work = Root() / "Rudizoravudezoreru" / "Prestadores";
    fs::create_directories(work);
    QDir::setCurrent(QString::fromStdString(work.string()));
    auto* s = new app::AppState;
    app::EnsureInstallation(*s);
    app::CreateDemoCatalogues(*s);
    storage::Engine& e = s->engine;
    {
      e.DBUSEAREA(true, "", s->CCAMINO + "Personal", "P", false);
      e.Current().FieldPut("CODIGO", 25.0);
      e.Current().FieldPut("MATRICULA", 1234.0);
      e.DBCLOSEAREA();
    }
    // The demo catalogue gives way to the large one.
    const std::string nomencla = s->CCAMINO + "Nomencla";
    e.DBCREATE(nomencla, app::NomenclaFields(), {.replace_existing = true});
    e.DBUSEAREA(true, "", nomencla, "N", false);
    storage::WorkArea& n = e.Current();
    for (int i = 0; i < kNomenclador; ++i) {
      n.DBAPPEND();
      n.FieldPut("DIGITO", static_cast<double>(i % 7));
      n.FieldPut("CODIGO", static_cast<double>(i / 7 + 1));
      n.FieldPut("DESCRIP", "PRACTICA NUMERO " + std::to_string(i));
    }
    app::CreateTags(n, nomencla, app::NomenclaTags());
    e.DBCLOSEAREA();

    std::vector<app::TableDesc> registro = app::TablasDelRegistro(*s);
    if (!app::DBUSE_(e, registro)) std::abort();
    storage::FixToday(storage::Date{2009, 11, 20});
    bool lerror = false;
    app::VEOARCHIVO(*s, 10, 2009, &lerror);
    if (lerror) std::abort();
    const std::string mes = s->CCAMINO + "FACOCT2009";
    std::vector<app::TableDesc> abase = {{mes, "Factuaux", true, mes}, {mes, "Factu", true, mes}};
    if (!app::DBUSE_(e, abase)) std::abort();
    e.Area("Nomencla").ORDSETFOCUS("Codigo");
    return s;
  }();
  return *state;
}

// The state, its month filled up to `lineas` lines.
app::AppState& State(int64_t lineas) {
  app::AppState& state = State();
  storage::WorkArea& factu = state.engine.Area("Factu");
  std::vector<app::LineaPractica> lista(1);
  static std::mt19937 rng(7);
  for (int64_t i = factu.RECCOUNT(); i < lineas; ++i) {
    app::GrabarLinea(state, true, Linea(1 + rng() % 99999999), lista);
  }
  return state;
}

void ChecksAndGrabo(benchmark::State& st) {
  app::AppState& state = State(st.range(0));
  const int boxes = g_seam->unanswered();
  std::vector<app::LineaPractica> lista(1);
  std::mt19937 rng(11);
  for (auto _ : st) {
    const app::LineaPractica l = Linea(1 + rng() % 99999999);
    bool lerror_datos = false, lerror_nomencla = false;
    app::VALIDO_DATOS(l.codloc, l.nrobono, l.fecha, l.hora, l.cant, l.digito, l.codigo, l.importe,
                      l.porcentaje, l.diag[0], lerror_datos);
    app::VALIDO_NOMENCLA(state, l.digito, l.codigo, l.fecha, lerror_nomencla);
    if (lerror_datos || lerror_nomencla || g_seam->unanswered() != boxes ||
        app::GrabarLinea(state, true, l, lista) != app::Grabado::kSi) {
      st.SkipWithError("line not stored");
      break;
    }
  }
  st.SetItemsProcessed(st.iterations());
}

void Press(ui::TDialog& d, int id) {
  QWidget* w = d.WidgetOf(id);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(3, w->height() / 2));
}

void TypeAndTab(ui::TDialog& d, const QString& text) {
  QWidget* at = d.FocusWidget();
  QTest::keyClicks(at, text);
  if (d.FocusWidget() == at) QTest::keyClick(at, Qt::Key_Tab);
}

void StoreSequence(benchmark::State& st) {
  app::AppState& state = State(st.range(0));
  ui::DialogSeam& seam = *g_seam;
  const int boxes = seam.unanswered();
  std::mt19937 rng(13);
  seam.ActOnNext([&](QDialog* window) {
    ui::TDialog& d = *ui::TDialog::Current();
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window, 2000);
    for (int box = 1; box <= 11; ++box) {
      if (box != 2) Press(d, app::practicas::kCaja1 + box - 1);
    }
    Press(d, app::practicas::kCodLoc);
    for (const char* text : {"12", "1", "", "05102009", "930", "150", "", "", "", "a001", "", "",
                             "", "", "3", "1000", "1"}) {
      TypeAndTab(d, QString::fromLatin1(text));
    }
    for (auto _ : st) {
      st.PauseTiming();
      Press(d, app::practicas::kNroBono);
      TypeAndTab(d, QString::number(1 + rng() % 99999999));
      Press(d, app::practicas::kCant);
      QTest::keyClicks(d.FocusWidget(), "1");
      st.ResumeTiming();
      QTest::keyClick(d.FocusWidget(), Qt::Key_Tab);
      window->repaint();
      if (d.FocusControl() != d.Find(app::practicas::kCodLoc)) {
        st.SkipWithError("the line was not stored");
        break;
      }
    }
    d.End();
  });
  app::SIGOBONOS(state, true);
  if (seam.unanswered() != boxes) st.SkipWithError("a message box appeared");
  st.SetItemsProcessed(st.iterations());
}

BENCHMARK(StoreSequence)->Arg(10000)->Iterations(kLineasPorCorrida)->Unit(benchmark::kMillisecond);
BENCHMARK(ChecksAndGrabo)->Arg(10000)->Iterations(kLineasPorCorrida)->Unit(benchmark::kMillisecond);
BENCHMARK(StoreSequence)->Arg(100000)->Iterations(kLineasPorCorrida)->Unit(benchmark::kMillisecond);
BENCHMARK(ChecksAndGrabo)
    ->Arg(100000)
    ->Iterations(kLineasPorCorrida)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  app::CargaRecursos();
  ui::DialogSeam seam;
  g_seam = &seam;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Root(), ec);
  return 0;
}
