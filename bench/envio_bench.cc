// The submission file of a month of 99,999 live lines, the most its name can
// count (109,998 records, every eleventh deleted, entered out of voucher
// order), against the same copy made with shapelib.  See README.md.
//
//   Envio_Ours        pack, copy in "Clave" order into a temporary file,
//                     flush it to disk, read it back and check it, rename
//   EnvioCopy_Ours    pack, copy in "Clave" order, flush, rename: no check
//   Envio_Shapelib    the same file made with shapelib's DBF functions: the
//                     live records sorted by the month's key, written to a
//                     new file, flushed to disk, read back and checked
//                     against the month and by each line's integrity code
//   Envio_ShapelibCopyOnly  the live records copied to a new file, record order,
//                     nothing else (the earlier peer, kept for comparison)
//   CopiaAutomatica   the copy of the data "Genera Archivo" makes before the
//                     pack: an installation holding the month, archived
//                     whole and verified into its Copias folder
//
// Each iteration starts from a fresh copy of the month and its index, made
// outside the timing.  Items are the lines of the submission file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <shapefil.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/copias/automaticas.h"
#include "app/envio/archivo_envio.h"
#include "app/integridad/integridad.h"
#include "app/tablas/catalogo.h"
#include "bench_dir.h"
#include "shapelib_copy.h"
#include "storage/engine.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 109998;
constexpr int kDeletedEvery = 11;
constexpr int kLines = kRecords - kRecords / kDeletedEvery;

const bench::BenchDir& Dir() {
  static const bench::BenchDir dir("envio_bench");
  return dir;
}

// The month every iteration starts from: FIXTURE.dbf with FIXTURE.cdx.
const std::string& Fixture() {
  static const std::string path = [] {
    std::string p = Dir() / "FIXTURE";
    storage::Engine engine;
    engine.DBCREATE(p, app::MonthlyFields());
    engine.DBUSEAREA(true, "", p, "", false);
    storage::WorkArea& wa = engine.Current();
    for (int i = 1; i <= kRecords; ++i) {
      const double nrobono = (i * 7919) % 10000000;
      const double importe = (i % 5000) + (i % 100) / 100.0;
      const double codigo = 420000 + i % 1000;
      wa.DBAPPEND();
      wa.FieldPut("CODLOC", static_cast<double>(i % 50));
      wa.FieldPut("NROBONO", nrobono);
      wa.FieldPut("BARRA", static_cast<double>(i % 10));
      wa.FieldPut("FECHA", storage::Date{2009, 3, 1 + i % 28});
      wa.FieldPut("HORA", 930.0);
      wa.FieldPut("CANT", 1.0);
      wa.FieldPut("DIGITO", 4.0);
      wa.FieldPut("CODIGO", codigo);
      wa.FieldPut("IMPORTE", importe);
      wa.FieldPut("PORCENTAJE", 100.0);
      wa.FieldPut("DIAG1", std::string("A01"));
      wa.FieldPut("CODPRE", 25.0);
      wa.FieldPut("MATPRE", 1234.0);
      wa.FieldPut("CRC", app::CodigoIntegridad(nrobono, 930, importe, codigo));
      if (i % kDeletedEvery == 0) wa.DBDELETE();
    }
    app::CreateTags(wa, p + ".cdx", app::MonthlyTags());
    engine.DBCLOSEALL();
    return p;
  }();
  return path;
}

// A fresh copy of the month as FACMAR2009, open exclusive under `Factu`.
void FreshMonth(benchmark::State& state, storage::Engine& engine) {
  state.PauseTiming();
  const std::string month = Dir() / "FACMAR2009";
  fs::copy_file(Fixture() + ".dbf", month + ".dbf", fs::copy_options::overwrite_existing);
  fs::copy_file(Fixture() + ".cdx", month + ".cdx", fs::copy_options::overwrite_existing);
  state.ResumeTiming();
  engine.DBUSEAREA(true, "", month, "Factu", false);
  engine.Current().DBSETINDEX(month);
}

void Pack(storage::WorkArea& factu) {
  factu.DBPACK();
  factu.DBCOMMIT();
  factu.ORDSETFOCUS("Clave");
}

void BM_Envio_Ours(benchmark::State& state) {
  const std::string name = app::NombreEnvio(25, 1234, "FACMAR2009", kLines);
  for (auto _ : state) {
    storage::Engine engine;
    FreshMonth(state, engine);
    storage::WorkArea& factu = engine.Current();
    Pack(factu);
    auto falla = app::EscribeEnvio(engine.context(), factu,
                                   app::DatosEnvio{.carpeta = Dir() / "Enviados",
                                                   .nombre = name,
                                                   .lineas = kLines,
                                                   .fecha = storage::Date{2009, 4, 2}});
    if (falla) state.SkipWithError(falla->c_str());
    engine.DBCLOSEALL();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_EnvioCopy_Ours(benchmark::State& state) {
  const std::string temp = Dir() / "copia.tmp";
  const std::string final_path = Dir() / "copia.dbf";
  for (auto _ : state) {
    storage::Engine engine;
    FreshMonth(state, engine);
    storage::WorkArea& factu = engine.Current();
    Pack(factu);
    factu.DBCOPY(temp);
    const int fd = ::open(temp.c_str(), O_RDONLY);
    ::fsync(fd);
    ::close(fd);
    std::rename(temp.c_str(), final_path.c_str());
    engine.DBCLOSEALL();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

// Key of a record as the month's tag makes it: STR(CODLOC,4)+STR(NROBONO,8).
std::string ClaveShapelib(DBFHandle in, int i, int codloc, int nrobono) {
  char key[16];
  std::snprintf(key, sizeof key, "%4d%8d", DBFReadIntegerAttribute(in, i, codloc),
                DBFReadIntegerAttribute(in, i, nrobono));
  return key;
}

bool EnvioShapelib(const std::string& from, const std::string& temp, const std::string& to) {
  DBFHandle in = DBFOpen(from.c_str(), "rb");
  const int codloc = DBFGetFieldIndex(in, "CODLOC");
  const int nrobono = DBFGetFieldIndex(in, "NROBONO");
  std::vector<std::pair<std::string, int>> order;
  for (int i = 0, n = DBFGetRecordCount(in); i < n; ++i) {
    if (!DBFIsRecordDeleted(in, i)) order.emplace_back(ClaveShapelib(in, i, codloc, nrobono), i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  DBFHandle out = DBFCloneEmpty(in, temp.c_str());
  int length = 1;  // the deletion mark, then the fields
  size_t crc_at = 0, crc_width = 0;
  for (int f = 0; f < DBFGetFieldCount(in); ++f) {
    char name[XBASE_FLDNAME_LEN_READ + 1];
    int width = 0;
    DBFGetFieldInfo(in, f, name, &width, nullptr);
    if (std::strcmp(name, "CRC") == 0) {
      crc_at = static_cast<size_t>(length);
      crc_width = static_cast<size_t>(width);
    }
    length += width;
  }
  for (size_t w = 0; w < order.size(); ++w) {
    DBFWriteTuple(out, static_cast<int>(w), const_cast<char*>(DBFReadTuple(in, order[w].second)));
  }
  DBFClose(out);
  const int fd = ::open(temp.c_str(), O_RDONLY);
  ::fsync(fd);
  ::close(fd);
  // Read back: every record as in the month, and each line's code right.
  DBFHandle back = DBFOpen(temp.c_str(), "rb");
  bool ok = back != nullptr && DBFGetRecordCount(back) == static_cast<int>(order.size());
  const int f_nro = DBFGetFieldIndex(back, "NROBONO"), f_hora = DBFGetFieldIndex(back, "HORA"),
            f_imp = DBFGetFieldIndex(back, "IMPORTE"), f_cod = DBFGetFieldIndex(back, "CODIGO");
  std::string record;
  for (size_t r = 0; ok && r < order.size(); ++r) {
    const int i = static_cast<int>(r);
    record.assign(DBFReadTuple(back, i), static_cast<size_t>(length));
    ok = std::memcmp(record.data(), DBFReadTuple(in, order[r].second), record.size()) == 0 &&
         app::CodigoIntegridad(
             DBFReadDoubleAttribute(back, i, f_nro), DBFReadDoubleAttribute(back, i, f_hora),
             DBFReadDoubleAttribute(back, i, f_imp), DBFReadDoubleAttribute(back, i, f_cod)) ==
             std::string_view(record).substr(crc_at, crc_width);
  }
  if (back != nullptr) DBFClose(back);
  DBFClose(in);
  return ok && std::rename(temp.c_str(), to.c_str()) == 0;
}

void BM_Envio_Shapelib(benchmark::State& state) {
  const std::string from = Fixture() + ".dbf";
  // shapelib gives every file it makes the extension .dbf.
  const std::string temp = Dir() / "envio_shp_tmp.dbf";
  const std::string to = Dir() / "envio_shp.dbf";
  for (auto _ : state) {
    if (!EnvioShapelib(from, temp, to)) state.SkipWithError("the copy read back differs");
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_Envio_ShapelibCopyOnly(benchmark::State& state) {
  const std::string from = Fixture() + ".dbf";
  const std::string to = Dir() / "copia_shp.dbf";
  for (auto _ : state) bench::CopyLiveShapelib(from, to);
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_CopiaAutomatica(benchmark::State& state) {
  const fs::path instalacion = fs::path(Dir() / "Instalacion");
  fs::create_directories(instalacion / "Datos");
  fs::create_directories(instalacion / "Enviados");
  fs::copy_file(Fixture() + ".dbf", instalacion / "Datos" / "FACMAR2009.dbf",
                fs::copy_options::overwrite_existing);
  fs::copy_file(Fixture() + ".cdx", instalacion / "Datos" / "FACMAR2009.cdx",
                fs::copy_options::overwrite_existing);
  std::time_t cuando = 1700000000;
  for (auto _ : state) {
    const auto hecha = copias::CopiaAutomatica(instalacion.string(), "Antes de Generar", ++cuando);
    if (const auto* f = std::get_if<copias::Falla>(&hecha)) state.SkipWithError(f->texto.c_str());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(BM_Envio_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnvioCopy_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Envio_Shapelib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Envio_ShapelibCopyOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopiaAutomatica)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
