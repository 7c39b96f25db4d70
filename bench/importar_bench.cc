// Importing 100,000 lines into a month: reading and checking the CSV file
// (what the preview waits for) and storing them all or nothing
// (work copy, appends, index, renames).  Tables are made in a
// temporary folder: a nomenclator of 1,000 procedures and 100 diagnoses.
// Items are lines.  See README.md.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/importar/importacion.h"
#include "app/tablas/catalogo.h"
#include "storage/engine.h"

namespace {

namespace fs = std::filesystem;

// The number of CSV rows made and the count of accepted lines the check expects.
constexpr int kLineas = 100000;

// The tables and CSV text every benchmark shares, in a folder named after the process id.
struct Mesa {
  fs::path dir;
  std::string csv;
  std::string Tabla() const { return (dir / "FACOCT2009.dbf").string(); }

  Mesa() {
    dir = fs::temp_directory_path() / ("importar_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    storage::Engine e;
    const std::string d = dir.string() + "/";
    e.DBCREATE(d + "Nomencla", app::NomenclaFields(), {.replace_existing = true});
    e.DBUSEAREA(true, "", d + "Nomencla", "N", false);
    // 1,000 procedures: DIGITO is i % 7 and CODIGO is 100,000 + i, the same pairs the CSV rows
    // carry.
    for (int i = 0; i < 1000; ++i) {
      e.Current().DBAPPEND();
      e.Current().FieldPut("DIGITO", static_cast<double>(i % 7));
      e.Current().FieldPut("CODIGO", static_cast<double>(100000 + i));
    }
    app::CreateTags(e.Current(), d + "Nomencla", app::NomenclaTags());
    e.DBCLOSEAREA();
    e.DBCREATE(d + "Diagnos", app::DiagnosFields(), {.replace_existing = true});
    e.DBUSEAREA(true, "", d + "Diagnos", "D", false);
    for (int i = 0; i < 100; ++i) {
      char clave[8];
      // Keys A000 to A099, which cover every diagnosis the CSV rows name.
      std::snprintf(clave, sizeof clave, "A%03d", i);
      e.Current().DBAPPEND();
      e.Current().FieldPut("CLAVE", std::string(clave));
    }
    app::CreateTags(e.Current(), d + "Diagnos", app::DiagnosTags());
    e.DBCLOSEAREA();
    csv =
        "CODLOC;NROBONO;BARRA;FECHA;HORA;IMPORTE;PORCENTAJE;CODPRESCRI;MATPRESCRI;"
        "DIAG1;DIAG2;DIAG3;DIAG4;DIAG5;DIGITO;CODIGO;CANT\n";
    char fila[160];
    for (int i = 0; i < kLineas; ++i) {
      const int p = i % 1000;
      // For example, i = 0 gives
      // "1;1000000;0;05/10/2009;800;100,50;100;0;0;A000;A007;;;;0;100000;1". The amount uses a
      // comma as its decimal separator, and the pair 0/100000 is procedure 0 of the nomenclator.
      std::snprintf(fila, sizeof fila,
                    "%d;%d;0;05/10/2009;%d;%d,50;100;0;0;A%03d;A%03d;;;;%d;%d;1\n", 1 + i % 40,
                    1000000 + i, 800 + i % 12 * 100, 100 + i % 900, i % 100, (i + 7) % 100, p % 7,
                    100000 + p);
      csv += fila;
    }
  }
  // Runs at program exit, since the only Mesa is a function-local static.
  ~Mesa() { fs::remove_all(dir); }
  // Recreates the month empty and rebuilds its tags, so each store starts from nothing.
  void MesVacio() {
    storage::Engine e;
    e.DBCREATE(Tabla(), app::MonthlyFields(), {.replace_existing = true});
    e.DBUSEAREA(true, "", Tabla(), "F", false);
    app::RebuildTags(e.Current(), (dir / "FACOCT2009.cdx").string(), app::MonthlyTags());
  }
  // Each DBSETINDEX and ORDSETFOCUS acts on Current(), so it must directly follow its own table's
  // DBUSEAREA.
  void Abre(storage::Engine& e) {
    const std::string d = dir.string() + "/";
    e.DBUSEAREA(true, "", d + "Nomencla", app::kAliasNomencla, true);
    e.Current().DBSETINDEX(d + "Nomencla");
    e.Current().ORDSETFOCUS("Codigo");
    e.DBUSEAREA(true, "", d + "Diagnos", app::kAliasDiagaux, true);
    e.Current().DBSETINDEX(d + "Diagnos");
    e.DBUSEAREA(true, "", Tabla(), app::kAliasFactu, false);
  }
};

// Built on first call, before any timed loop, so making the tables and CSV is never timed.
Mesa& LaMesa() {
  static Mesa m;
  return m;
}

// Nothing is stored, so every iteration checks against the same empty month opened once.
void BM_ImportarReadAndCheck_Ours(benchmark::State& state) {
  Mesa& m = LaMesa();
  m.MesVacio();
  storage::Engine e;
  m.Abre(e);
  for (auto _ : state) {
    const app::ArchivoCsv a = app::LeeCsv(m.csv, app::Codificacion::kDetectar, 850);
    const auto r = app::RevisaImportacion(e, e.Area(app::kAliasFactu), a);
    // Fails the run if the check gives no result or refuses any line.
    if (!r || r->aceptadas.size() != kLineas) state.SkipWithError("lines refused");
  }
  state.SetItemsProcessed(state.iterations() * kLineas);
}
BENCHMARK(BM_ImportarReadAndCheck_Ours)->Unit(benchmark::kMillisecond);

void BM_ImportarStore_Ours(benchmark::State& state) {
  Mesa& m = LaMesa();
  // The CSV is parsed once, outside the loop, so only storing is timed.
  const app::ArchivoCsv a = app::LeeCsv(m.csv, app::Codificacion::kDetectar, 850);
  for (auto _ : state) {
    state.PauseTiming();
    // Emptying the month and making the engine happen while timing is paused.
    m.MesVacio();
    storage::Engine e;
    state.ResumeTiming();
    std::string error;
    // Any outcome other than kGrabada fails the run with the error text it returned.
    if (app::GrabaImportacion(&e.context(), m.Tabla(), {25, 1234}, a.filas, {}, &error) !=
        app::Grabacion::kGrabada) {
      state.SkipWithError(error.c_str());
    }
  }
  state.SetItemsProcessed(state.iterations() * kLineas);
}
BENCHMARK(BM_ImportarStore_Ours)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
