// The two billing reports on large months, offscreen, on the PDF printer the
// program falls back on without a system printer:
//   - Resumen/lines: the summary of a month of `lines` lines over 5,000
//     distinct (digit, code) pairs, from the first record to the preview's
//     first page drawn (GENERORESUMEN after the question: rows built, every
//     page made into its page file, preview opened and painted);
//   - ArmoResumen/lines: the rows alone, the part that grows with the lines;
//   - Detalle/lines: the detail of a month of `lines` lines, from the
//     printer choice (answered at once) to the preview's first page drawn;
//   - DetallePrimeraPagina/lines: the same run, timed only until the
//     preview shows its first page;
//   - DetallePdf/lines: the detail's every page saved as a PDF file from the
//     preview (its progress dialog running), the making of the pages untimed;
//   - Bonos/lines: the voucher list opened on the month and drawn, then End
//     and the list drawn again on its last line;
//   - Registro: the billing files register opened and drawn, its tables
//     opened by it.
// Items are lines.  See README.md.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <ctime>
#include <map>
#include <string>

#include "app/app_state.h"
#include "app/bonos/bonos.h"
#include "app/facturacion/facturacion.h"
#include "app/informes/detalle.h"
#include "app/informes/encabezado.h"
#include "app/informes/resumen.h"
#include "app/recursos/recursos.h"
#include "app/setup/install.h"
#include "app/tablas/catalogo.h"
#include "app/tablas/controles.h"
#include "app/utiles/dbuse.h"
#include "ui/dialog/dialog.h"
#include "ui/dialog/dialog_seam.h"
#include "ui/report/preview.h"
#include "ui/report/preview_print.h"
#include "ui/report/tprinter.h"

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
  int pages = 0;
  for (auto _ : bs) {
    seam.ActOnNext([](QDialog* d) { d->accept(); });  // the printer choice
    app::IMPRIMO(s);
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* p = qobject_cast<ui::TPreview*>(w)) pages = p->PageCount();
    }
    ShowAndClose();
  }
  bs.counters["pages"] = pages;
  bs.SetItemsProcessed(bs.iterations() * bs.range(0));
}

// The time from the printer choice until the preview window shows the
// report's first page drawn, whether it opens during the run or after its
// last page; the report then runs to its end untimed.  Looked at whenever
// the engine handles window events (every 10 ms).  Counter first_made_ms:
// until the progress window turns to page 2 (the first page made).
void BM_DetallePrimeraPagina(benchmark::State& bs) {
  app::AppState& s = *State();
  Month(bs.range(0));
  ui::DialogSeam seam;
  double made_ms = 0;
  for (auto _ : bs) {
    QElapsedTimer clock;
    qint64 made = -1, shown = -1;
    auto look = [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* page = w->findChild<QLabel*>(QStringLiteral("101"));
        if (made < 0 && page != nullptr && page->text().toInt() >= 2) made = clock.nsecsElapsed();
        auto* preview = qobject_cast<ui::TPreview*>(w);
        if (shown < 0 && preview != nullptr && preview->isVisible()) {
          preview->canvas()->grab();
          shown = clock.nsecsElapsed();
        }
      }
    };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, look);
    watch.start(1);
    seam.ActOnNext([](QDialog* d) { d->accept(); });  // the printer choice
    clock.start();
    app::IMPRIMO(s);
    watch.stop();
    look();  // a preview opened after the last page
    ShowAndClose();
    if (made < 0 || shown < 0) {
      bs.SkipWithError("no first page");
      break;
    }
    bs.SetIterationTime(shown / 1e9);
    made_ms += made / 1e6;
  }
  bs.counters["first_made_ms"] = made_ms / double(bs.iterations());
  bs.SetItemsProcessed(bs.iterations() * bs.range(0));
}

// Saving every page of the detail's preview as a PDF file, as "Archivo PDF"
// does once the file is named: under the progress dialog, page by page.
// User and system CPU time of the whole process so far (every thread).
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void BM_DetallePdf(benchmark::State& bs) {
  app::AppState& s = *State();
  Month(bs.range(0));
  ui::DialogSeam seam;
  const QString file = QString::fromLocal8Bit(qgetenv("TEMP")) + QStringLiteral("/detalle.pdf");
  int pages = 0;
  double cpu = 0;  // process CPU seconds spent saving
  for (auto _ : bs) {
    bs.PauseTiming();
    seam.ActOnNext([](QDialog* d) { d->accept(); });  // the printer choice
    app::IMPRIMO(s);
    ui::TPreview* preview = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* p = qobject_cast<ui::TPreview*>(w)) preview = p;
    }
    if (preview == nullptr) {
      bs.SkipWithError("no preview");
      break;
    }
    pages = preview->PageCount();
    QPrinter* printer = preview->device()->printer();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    bs.ResumeTiming();
    const double cpu_before = ProcessCpuSeconds();
    ui::PrintRange(preview, preview->device(), {.from = 1, .to = pages, .printer = {}});
    cpu += ProcessCpuSeconds() - cpu_before;
    bs.PauseTiming();
    delete preview;
    QFile::remove(file);
    bs.ResumeTiming();
  }
  bs.counters["pages"] = pages;
  bs.counters["cpu_s"] = bs.iterations() ? cpu / double(bs.iterations()) : 0;
  bs.counters["pages_per_s"] =
      benchmark::Counter(double(pages) * double(bs.iterations()), benchmark::Counter::kIsRate);
  bs.SetItemsProcessed(bs.iterations() * pages);
}

// Opens the voucher list on the month: the time until it is drawn (rendered
// into an image), then End until the list is drawn again on the last line
// (counter end_ms).
void BM_Bonos(benchmark::State& bs) {
  app::AppState& s = *State();
  Month(bs.range(0));
  ui::DialogSeam seam;
  double end_ms = 0;
  for (auto _ : bs) {
    QElapsedTimer clock;
    qint64 shown = 0, at_end = 0;
    seam.ActOnNext([&](QDialog* window) {
      window->grab();
      shown = clock.nsecsElapsed();
      ui::TDialog& d = *ui::TDialog::Current();
      auto* list = qobject_cast<QAbstractScrollArea*>(d.WidgetOf(app::muestrabusca::kLista));
      QTest::keyClick(list, Qt::Key_End);
      list->grab();
      at_end = clock.nsecsElapsed();
      storage::WorkArea& factu = s.engine.Area("Factu");
      factu.DBSKIP(1);
      if (!factu.DBEOF()) bs.SkipWithError("End did not reach the last line");
      d.End();
    });
    clock.start();
    app::BONOS(s);
    bs.SetIterationTime(shown / 1e9);
    end_ms += (at_end - shown) / 1e6;
  }
  bs.counters["end_ms"] = end_ms / double(bs.iterations());
  bs.SetItemsProcessed(bs.iterations() * bs.range(0));
}

// Opens the billing files register (its tables too) until it is drawn.
void BM_Registro(benchmark::State& bs) {
  app::AppState& s = *State();
  Month(bs.range(0));
  s.engine.DBCLOSEALL();
  ui::DialogSeam seam;
  for (auto _ : bs) {
    QElapsedTimer clock;
    qint64 shown = 0;
    seam.ActOnNext([&](QDialog* window) {
      window->grab();
      shown = clock.nsecsElapsed();
      ui::TDialog::Current()->End();
    });
    clock.start();
    app::FACTURACION(s);
    bs.SetIterationTime(shown / 1e9);
  }
  std::vector<app::TableDesc> abase = app::TablasDelRegistro(s);
  app::DBUSE_(s.engine, abase);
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
// A report of 100,000 lines takes seconds: one iteration per repetition.
BENCHMARK(BM_Detalle)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetallePrimeraPagina)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetallePdf)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bonos)->Arg(10000)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_Registro)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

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
