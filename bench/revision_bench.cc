// The month's pre-check (app::RevisarMes) on months of 10,000 and 100,000
// lines over a nomenclator of 2,000 procedures and 300 diagnoses, the month
// open shared from its file as the screen and dbftool open it.  One line in
// fifty has a finding (an unknown code, a date outside the month, a
// repeated line).  Items are lines; equal items per second at both sizes
// show a time that grows with the lines.  See README.md.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "app/integridad/integridad.h"
#include "app/revision/revision.h"
#include "app/tablas/catalogo.h"
#include "bench_dir.h"
#include "storage/engine.h"
#include "storage/work_area.h"

namespace {

constexpr int kProcedures = 2000;
constexpr int kDiagnoses = 300;

bench::BenchDir& Dir() {
  static bench::BenchDir dir("revision_bench");
  return dir;
}

void Catalogues() {
  static bool made = false;
  if (made) return;
  made = true;
  storage::Engine e;
  e.DBCREATE(Dir() / "Nomencla", app::NomenclaFields());
  e.DBUSEAREA(true, "", Dir() / "Nomencla", "N", false);
  for (int i = 0; i < kProcedures; ++i) {
    e.Current().DBAPPEND();
    e.Current().FieldPut("DIGITO", double(i % 7));
    e.Current().FieldPut("CODIGO", double(10000 + i));
    if (i % 97 == 3) e.Current().FieldPut("FECHA_BAJA", storage::Date{2026, 3, 15});
  }
  e.DBCREATE(Dir() / "Diagnos", app::DiagnosFields());
  e.DBUSEAREA(true, "", Dir() / "Diagnos", "D", false);
  for (int i = 0; i < kDiagnoses; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "%c%03d", 'A' + i / 20 % 26, i);
    e.Current().DBAPPEND();
    e.Current().FieldPut("CLAVE", std::string(key));
  }
  e.DBCLOSEALL();
}

// March 2026 with `lines` lines, made once.
std::string Month(int64_t lines) {
  static std::map<int64_t, std::string> made;
  std::string& path = made[lines];
  if (!path.empty()) return path;
  path = Dir() / ("FACMAR2026_" + std::to_string(lines)).c_str();
  Catalogues();
  storage::Engine e;
  e.DBCREATE(path, app::MonthlyFields());
  e.DBUSEAREA(true, "", path, "F", false);
  storage::WorkArea& f = e.Current();
  for (int64_t i = 0; i < lines; ++i) {
    const int64_t k = (i * 7919) % kProcedures;
    const double bono = double(100000 + (i % 50 == 49 ? i - 1 : i) / 2);
    const double codigo = double(10000 + k) + (i % 50 == 7 ? 500000 : 0);
    const double importe = 100.0 + double(i % 1000) / 4;
    f.DBAPPEND();
    f.FieldPut("CODLOC", double(1 + i % 3));
    f.FieldPut("NROBONO", bono);
    f.FieldPut("BARRA", 1.0);
    f.FieldPut("FECHA", storage::Date{2026, i % 50 == 21 ? 4 : 3, 1 + int(i % 28)});
    f.FieldPut("HORA", double(800 + i % 10 * 100));
    f.FieldPut("CANT", 1.0);
    f.FieldPut("DIGITO", double(k % 7));
    f.FieldPut("CODIGO", codigo);
    f.FieldPut("IMPORTE", importe);
    f.FieldPut("PORCENTAJE", 100.0);
    char diag[8];
    std::snprintf(diag, sizeof diag, "%c%03d", 'A' + int(i % kDiagnoses) / 20 % 26,
                  int(i % kDiagnoses));
    f.FieldPut("DIAG1", std::string(diag));
    f.FieldPutBytes(f.FieldIndex("CRC"),
                    app::CodigoIntegridad(bono, f.GetNumber("HORA"), importe, codigo));
  }
  e.DBCLOSEALL();
  return path;
}

void BM_RevisarMes(benchmark::State& bs) {
  const std::string path = Month(bs.range(0));
  storage::Engine e;
  e.DBUSEAREA(true, "", Dir() / "Nomencla", "Nomencla", true);
  e.DBUSEAREA(true, "", Dir() / "Diagnos", "Diagnos", true);
  e.DBUSEAREA(true, "", path, "Factu", true);
  size_t findings = 0;
  for (auto _ : bs) {
    findings = app::RevisarMes(e.Area("Factu"), e.Area("Nomencla"), e.Area("Diagnos"),
                               app::MesFacturado{3, 2026}, storage::Date{2026, 4, 10})
                   .size();
  }
  bs.counters["findings"] = double(findings);
  bs.SetItemsProcessed(bs.iterations() * bs.range(0));
  bs.SetComplexityN(bs.range(0));
}
BENCHMARK(BM_RevisarMes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
