// The two billing reports on large months, offscreen, on the PDF printer the
// program falls back on without a system printer:
//   - Resumen/lines: the summary of a month of `lines` lines over 5,000
//     distinct (digit, code) pairs, from the first record to the preview's
//     first page drawn (GENERORESUMEN after the question: rows built, every
//     page made into its page file, preview opened and painted);
//   - ArmoResumen/lines: the rows alone, the part that grows with the lines;
//   - Detalle/lines: the detail of a month of `lines` lines, from the
//     printer choice (answered at once) to the preview's first page drawn.
// Items are lines.  See README.md.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTemporaryDir>
#include <map>
#include <string>

#include "app/app_state.h"
#include "app/facturacion/facturacion.h"
#include "app/informes/detalle.h"
#include "app/informes/encabezado.h"
#include "app/informes/resumen.h"
#include "app/recursos/recursos.h"
#include "app/setup/install.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/dbuse.h"
#include "ui/dialog_seam.h"
#include "ui/preview.h"

namespace {

constexpr int kCodes = 5000;

app::AppState* State() {
  static app::AppState* state = [] {
    static QTemporaryDir root;
    const QString work = root.filePath(QStringLiteral("Rudizoravudezoreru/Prestadores"));
    QDir().mkpath(work);
    QDir::setCurrent(work);
    qputenv("TEMP", root.path().toLocal8Bit());
    auto* s = new app::AppState;
    app::EnsureInstallation(*s);
    app::CreateDemoCatalogues(*s);
    storage::Engine e;
    e.DBUSEAREA(true, "", s->CCAMINO + "Personal", "P", false);
    e.Current().FieldPut("CODIGO", 25.0);
    e.Current().FieldPut("MATRICULA", 123456.0);
    e.Current().FieldPut("RAZON", std::string("PRUEBA DE RENDIMIENTO"));
    e.DBCLOSEALL();
    std::vector<app::TableDesc> abase = app::TablasDelRegistro(*s);
    app::DBUSE_(s->engine, abase);
    return s;
  }();
  return state;
}

// A month of `lines` lines over kCodes pairs, made once; the register
// record stands on it afterwards.
std::string Month(int64_t lines) {
  static std::map<int64_t, std::string> made;
  app::AppState& s = *State();
  std::string& name = made[lines];
  if (name.empty()) {
    const int month = static_cast<int>(made.size());
    name = app::MonthlyBaseName(month, 2026);
    const std::string path = s.CCAMINO + name;
    storage::Engine e;
    e.DBCREATE(path, app::MonthlyFields());
    e.DBUSEAREA(true, "", path, "F", false);
    storage::WorkArea& f = e.Current();
    for (int64_t i = 0; i < lines; ++i) {
      const int64_t k = (i * 7919) % kCodes;
      f.DBAPPEND();
      f.FieldPut("CODLOC", double(1 + i % 3));
      f.FieldPut("NROBONO", double(100000 + i / 3));
      f.FieldPut("FECHA", storage::Date{2026, month, 1 + int(i % 28)});
      f.FieldPut("HORA", double(800 + i % 10 * 100));
      f.FieldPut("CANT", 1.0);
      f.FieldPut("DIGITO", double(k % 7));
      f.FieldPut("CODIGO", double(10000 + k));
      f.FieldPut("IMPORTE", 100.0 + double(i % 1000) / 4);
      f.FieldPut("PORCENTAJE", 100.0);
      f.FieldPut("DIAG1", std::string("A001"));
    }
    app::CreateTags(f, path, app::MonthlyTags());
    e.DBCLOSEALL();
    storage::WorkArea& a = s.engine.Area("Archivos");
    a.DBAPPEND();
    a.FieldPut("NOMBRE", name);
    a.FieldPut("DESCRIP", "Facturación de prueba " + std::to_string(lines));
    a.FieldPut("ANO", 2026.0);
    a.FieldPut("MES", double(month));
    a.DBUNLOCK();
  }
  storage::WorkArea& a = s.engine.Area("Archivos");
  a.ORDSETFOCUS("Nombre");
  a.DBSEEK(name, false);
  return name;
}

// Paints the preview's first page and closes it.
void ShowAndClose() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* p = qobject_cast<ui::TPreview*>(w)) {
      p->canvas()->grab();
      delete p;
    }
  }
}

void BM_Resumen(benchmark::State& bs) {
  app::AppState& s = *State();
  const std::string name = Month(bs.range(0));
  for (auto _ : bs) {
    app::AbroFactu(s, name, true);
    app::GENERORESUMEN(s, static_cast<int>(bs.range(0)), nullptr, nullptr, nullptr, nullptr);
    ShowAndClose();
    app::CierroFactu(s.engine);
  }
  bs.SetItemsProcessed(bs.iterations() * bs.range(0));
  bs.SetComplexityN(bs.range(0));
}

void BM_ArmoResumen(benchmark::State& bs) {
  app::AppState& s = *State();
  const std::string name = Month(bs.range(0));
  app::AbroFactu(s, name, true);
  size_t rows = 0;
  for (auto _ : bs) {
    rows = app::ArmoResumen(s.engine.Area("Factu"), s.engine.Area("Nomencla")).size();
  }
  app::CierroFactu(s.engine);
  bs.counters["rows"] = double(rows);
  bs.SetItemsProcessed(bs.iterations() * bs.range(0));
  bs.SetComplexityN(bs.range(0));
}

void BM_Detalle(benchmark::State& bs) {
  app::AppState& s = *State();
  Month(bs.range(0));
  ui::DialogSeam seam;
  for (auto _ : bs) {
    seam.ActOnNext([](QDialog* d) { d->accept(); });  // the printer choice
    app::IMPRIMO(s);
    ShowAndClose();
  }
  bs.SetItemsProcessed(bs.iterations() * bs.range(0));
}

BENCHMARK(BM_Resumen)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ArmoResumen)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_Detalle)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  app::CargaRecursos();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
