// Compound indexes against SQLite doing the same work in the same run, on a
// nomenclator-like table (DIGITO N1, CODIGO N6, DESCRIP C60):
//   - building the tag STR(DIGITO,1)+STR(CODIGO,6) / DESCRIP vs CREATE INDEX;
//   - random seeks vs indexed point SELECTs;
//   - appends committed one by one with two tags vs INSERTs with two indexes,
//     into an empty table and into tables of each size;
//   - a full scan in tag order reading two fields vs an ordered SELECT of the
//     same two columns.
// SQLite runs with synchronous off, WAL journal, prepared statements and one
// transaction for bulk loads.  Sizes: 10,000, 100,000, 1,000,000 records.
// Items are records (or seeks).  See README.md.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "storage/engine.h"

namespace {

namespace fs = std::filesystem;
using storage::Engine;
using storage::WorkArea;

const fs::path& Dir() {
  static const fs::path dir = [] {
    fs::path d =
        fs::temp_directory_path() / ("prestadores-index-bench-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

struct Row {
  int digito;
  int codigo;
  std::string descrip;
};

Row MakeRow(int64_t i) {
  static const char* kWords[] = {"CONSULTA", "PRACTICA", "ESTUDIO", "RADIOGRAFIA", "ANALISIS",
                                 "CIRUGIA",  "CONTROL",  "SESION",  "ECOGRAFIA",   "GRIPE"};
  std::mt19937 rng(static_cast<uint32_t>(i * 2654435761u));
  Row r;
  r.digito = static_cast<int>(i % 7);
  r.codigo = static_cast<int>((i * 7919) % 1000000);
  for (int w = 0; w < 6; ++w) {
    if (!r.descrip.empty()) r.descrip += ' ';
    r.descrip += kWords[rng() % 10];
  }
  r.descrip.resize(60, ' ');
  return r;
}

// One append with both tags kept, committed and unlocked, as the program
// stores a line.
void AppendCommitted(WorkArea& t, const Row& r) {
  t.DBAPPEND();
  t.FieldPut("DIGITO", double(r.digito));
  t.FieldPut("CODIGO", double(r.codigo));
  t.FieldPut("DESCRIP", r.descrip);
  t.DBCOMMIT();
  t.DBUNLOCK();
}

std::string Key(const Row& r) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%1d%6d", r.digito, r.codigo);
  return buf;
}

std::string TablePath(int64_t n) { return (Dir() / ("NOM" + std::to_string(n) + ".DBF")).string(); }
std::string IndexPath(int64_t n) { return (Dir() / ("NOM" + std::to_string(n) + ".CDX")).string(); }
std::string SqlPath(int64_t n) {
  return (Dir() / ("nom" + std::to_string(n) + ".sqlite")).string();
}

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql, err);
    sqlite3_free(err);
    std::abort();
  }
}

// The default set-up keeps SQLite's default page cache (2 MiB), which at
// 1,000,000 records leaves most pages to the file system.  The tuned one is
// what an engineer tuning it would do: a page cache that holds the whole
// database and memory-mapped reads.
void Tune(sqlite3* db, bool tuned) {
  Exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=WAL;");
  if (tuned) {
    Exec(db, "PRAGMA cache_size=-1048576; PRAGMA mmap_size=4294967296; PRAGMA temp_store=MEMORY;");
  }
}

sqlite3* OpenSql(int64_t n, bool tuned = false) {
  sqlite3* db = nullptr;
  sqlite3_open(SqlPath(n).c_str(), &db);
  Tune(db, tuned);
  return db;
}

// Builds the table, its index with both tags, and the SQLite copy once per size.
void EnsureFixture(int64_t n) {
  static std::map<int64_t, bool> done;
  if (done[n]) return;
  done[n] = true;
  {
    Engine db;
    db.DBCREATE(TablePath(n),
                {{"DIGITO", 'N', 1, 0}, {"CODIGO", 'N', 6, 0}, {"DESCRIP", 'C', 60, 0}});
    db.DBUSEAREA(true, "", TablePath(n), "NOM", false);
    WorkArea& t = db.Current();
    for (int64_t i = 0; i < n; ++i) {
      Row r = MakeRow(i);
      t.DBAPPEND();
      t.FieldPut("DIGITO", double(r.digito));
      t.FieldPut("CODIGO", double(r.codigo));
      t.FieldPut("DESCRIP", r.descrip);
    }
    t.ORDCREATE(IndexPath(n), "Codigo", "STR(DIGITO,1)+STR(CODIGO,6)");
    t.ORDSETFOCUS(0);
    t.ORDCREATE(IndexPath(n), "Descrip", "DESCRIP");
    db.DBCLOSEALL();
  }
  fs::remove(SqlPath(n));
  sqlite3* db = OpenSql(n);
  Exec(db, "CREATE TABLE nom(digito INTEGER, codigo INTEGER, descrip TEXT)");
  Exec(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO nom VALUES(?,?,?)", -1, &ins, nullptr);
  for (int64_t i = 0; i < n; ++i) {
    Row r = MakeRow(i);
    sqlite3_bind_int(ins, 1, r.digito);
    sqlite3_bind_int(ins, 2, r.codigo);
    sqlite3_bind_text(ins, 3, r.descrip.data(), static_cast<int>(r.descrip.size()), SQLITE_STATIC);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  Exec(db, "COMMIT");
  Exec(db, "CREATE INDEX codigo ON nom(digito, codigo); CREATE INDEX descrip ON nom(descrip)");
  sqlite3_close(db);
}

// --- tag builds -------------------------------------------------------------

void BM_BuildTag_Ours(benchmark::State& state, const char* tag, const char* expr) {
  const int64_t n = state.range(0);
  EnsureFixture(n);
  std::string scratch = (Dir() / "BUILD.CDX").string();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(scratch);
    Engine db;
    db.DBUSEAREA(true, "", TablePath(n), "NOM", false);
    db.Current().ORDSETFOCUS(0);
    state.ResumeTiming();
    db.Current().ORDCREATE(scratch, tag, expr);
    db.DBCLOSEALL();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BuildTagSqlite(benchmark::State& state, const char* columns, bool tuned) {
  const int64_t n = state.range(0);
  EnsureFixture(n);
  sqlite3* db = OpenSql(n, tuned);
  std::string create = std::string("CREATE INDEX scratch ON nom(") + columns + ")";
  for (auto _ : state) {
    state.PauseTiming();
    Exec(db, "DROP INDEX IF EXISTS scratch");
    state.ResumeTiming();
    Exec(db, create.c_str());
  }
  Exec(db, "DROP INDEX IF EXISTS scratch");
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * n);
}

// --- seeks ------------------------------------------------------------------

constexpr int kSeeks = 1000000;

std::vector<Row> SeekRows(int64_t n) {
  std::mt19937 rng(42);
  std::vector<Row> rows;
  rows.reserve(kSeeks);
  for (int i = 0; i < kSeeks; ++i) rows.push_back(MakeRow(rng() % n));
  return rows;
}

void BM_Seek_Ours(benchmark::State& state, bool shared) {
  const int64_t n = state.range(0);
  EnsureFixture(n);
  std::vector<std::string> keys;
  for (const Row& r : SeekRows(n)) keys.push_back(Key(r));
  Engine db;
  db.DBUSEAREA(true, "", TablePath(n), "NOM", shared);
  WorkArea& t = db.Current();
  t.DBSETINDEX(IndexPath(n));
  int64_t found = 0;
  for (auto _ : state) {
    for (const std::string& k : keys) {
      if (t.DBSEEK(k)) found += t.FieldBytes(2)[0] != ' ';
    }
  }
  if (found != state.iterations() * kSeeks) state.SkipWithError("a key was not found");
  state.SetItemsProcessed(state.iterations() * kSeeks);
}

void SeekSqlite(benchmark::State& state, bool tuned) {
  const int64_t n = state.range(0);
  EnsureFixture(n);
  std::vector<Row> rows = SeekRows(n);
  sqlite3* db = OpenSql(n, tuned);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT descrip FROM nom WHERE digito=?1 AND codigo=?2 LIMIT 1", -1, &q,
                     nullptr);
  int64_t found = 0;
  for (auto _ : state) {
    for (const Row& r : rows) {
      sqlite3_bind_int(q, 1, r.digito);
      sqlite3_bind_int(q, 2, r.codigo);
      if (sqlite3_step(q) == SQLITE_ROW) found += sqlite3_column_text(q, 0)[0] != ' ';
      sqlite3_reset(q);
    }
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  if (found != state.iterations() * kSeeks) state.SkipWithError("a key was not found");
  state.SetItemsProcessed(state.iterations() * kSeeks);
}

// --- appends, each committed, two tags -------------------------------------

constexpr int kAppends = 100000;

void BM_Append_Ours(benchmark::State& state, bool shared) {
  std::string table = (Dir() / "APP.DBF").string();
  std::string index = (Dir() / "APP.CDX").string();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(index);
    Engine db;
    db.DBCREATE(table, {{"DIGITO", 'N', 1, 0}, {"CODIGO", 'N', 6, 0}, {"DESCRIP", 'C', 60, 0}});
    db.DBUSEAREA(true, "", table, "APP", false);
    db.Current().ORDCREATE(index, "Codigo", "STR(DIGITO,1)+STR(CODIGO,6)");
    db.Current().ORDCREATE(index, "Descrip", "DESCRIP");
    db.DBCLOSEALL();
    db.DBUSEAREA(true, "", table, "APP", shared);
    WorkArea& t = db.Current();
    state.ResumeTiming();
    for (int i = 0; i < kAppends; ++i) {
      AppendCommitted(t, MakeRow(i));
    }
    db.DBCLOSEALL();
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}

void AppendSqlite(benchmark::State& state, bool tuned) {
  std::string path = (Dir() / "app.sqlite").string();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(path);
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    Tune(db, tuned);
    Exec(db,
         "CREATE TABLE nom(digito INTEGER, codigo INTEGER, descrip TEXT);"
         "CREATE INDEX codigo ON nom(digito, codigo); CREATE INDEX descrip ON nom(descrip)");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO nom VALUES(?,?,?)", -1, &ins, nullptr);
    state.ResumeTiming();
    for (int i = 0; i < kAppends; ++i) {
      Row r = MakeRow(i);
      sqlite3_bind_int(ins, 1, r.digito);
      sqlite3_bind_int(ins, 2, r.codigo);
      sqlite3_bind_text(ins, 3, r.descrip.data(), static_cast<int>(r.descrip.size()),
                        SQLITE_TRANSIENT);
      sqlite3_step(ins);  // autocommit: one transaction per row
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}

// --- appends into a table that already holds n records ---------------------
// How the cost of a committed append grows with the table: 10,000 appends,
// each committed, into a copy of the n-record table with both tags (SQLite:
// a copy of its database with both indexes).  Rows are made before the
// timing.

constexpr int kAppendsTo = 10000;

std::vector<Row> AppendRows() {
  std::vector<Row> rows;
  rows.reserve(kAppendsTo);
  for (int i = 0; i < kAppendsTo; ++i) rows.push_back(MakeRow(5000000 + i));
  return rows;
}

void BM_AppendTo_Ours(benchmark::State& state, bool shared) {
  const int64_t n = state.range(0);
  EnsureFixture(n);
  const std::vector<Row> rows = AppendRows();
  const fs::path table = Dir() / "APPTO.DBF", index = Dir() / "APPTO.CDX";
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(TablePath(n), table, fs::copy_options::overwrite_existing);
    fs::copy_file(IndexPath(n), index, fs::copy_options::overwrite_existing);
    Engine db;
    db.DBUSEAREA(true, "", table.string(), "APP", shared);
    WorkArea& t = db.Current();
    state.ResumeTiming();
    for (const Row& r : rows) {
      AppendCommitted(t, r);
    }
    db.DBCLOSEALL();
  }
  state.SetItemsProcessed(state.iterations() * kAppendsTo);
}

void AppendToSqlite(benchmark::State& state, bool tuned) {
  const int64_t n = state.range(0);
  EnsureFixture(n);
  const std::vector<Row> rows = AppendRows();
  const std::string path = (Dir() / "appto.sqlite").string();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");
    fs::copy_file(SqlPath(n), path, fs::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    Tune(db, tuned);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO nom VALUES(?,?,?)", -1, &ins, nullptr);
    state.ResumeTiming();
    for (const Row& r : rows) {
      sqlite3_bind_int(ins, 1, r.digito);
      sqlite3_bind_int(ins, 2, r.codigo);
      sqlite3_bind_text(ins, 3, r.descrip.data(), static_cast<int>(r.descrip.size()),
                        SQLITE_STATIC);
      sqlite3_step(ins);  // autocommit: one transaction per row
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * kAppendsTo);
}

// --- ordered scans ----------------------------------------------------------

void BM_Scan_Ours(benchmark::State& state, bool shared) {
  const int64_t n = state.range(0);
  EnsureFixture(n);
  Engine db;
  db.DBUSEAREA(true, "", TablePath(n), "NOM", shared);
  WorkArea& t = db.Current();
  t.DBSETINDEX(IndexPath(n));
  int64_t rows = 0;
  for (auto _ : state) {
    double sum = 0;
    for (t.DBGOTOP(); !t.DBEOF(); t.DBSKIP()) {
      sum += t.GetNumber("CODIGO") + static_cast<unsigned char>(t.FieldBytes(2)[0]);
      ++rows;
    }
    benchmark::DoNotOptimize(sum);
  }
  if (rows != state.iterations() * n) state.SkipWithError("scan lost records");
  state.SetItemsProcessed(rows);
}

void ScanSqlite(benchmark::State& state, bool tuned) {
  const int64_t n = state.range(0);
  EnsureFixture(n);
  sqlite3* db = OpenSql(n, tuned);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT codigo, descrip FROM nom ORDER BY digito, codigo", -1, &q,
                     nullptr);
  int64_t rows = 0;
  for (auto _ : state) {
    double sum = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
      sum += sqlite3_column_int(q, 0) + sqlite3_column_text(q, 1)[0];
      ++rows;
    }
    sqlite3_reset(q);
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  state.SetItemsProcessed(rows);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

// Each SQLite row twice: default set-up and tuned (see Tune).
void BM_BuildTag_Sqlite(benchmark::State& s, const char* c) { BuildTagSqlite(s, c, false); }
void BM_BuildTag_SqliteTuned(benchmark::State& s, const char* c) { BuildTagSqlite(s, c, true); }
void BM_Seek_Sqlite(benchmark::State& s) { SeekSqlite(s, false); }
void BM_Seek_SqliteTuned(benchmark::State& s) { SeekSqlite(s, true); }
void BM_Append_Sqlite(benchmark::State& s) { AppendSqlite(s, false); }
void BM_Append_SqliteTuned(benchmark::State& s) { AppendSqlite(s, true); }
void BM_AppendTo_Sqlite(benchmark::State& s) { AppendToSqlite(s, false); }
void BM_AppendTo_SqliteTuned(benchmark::State& s) { AppendToSqlite(s, true); }
void BM_Scan_Sqlite(benchmark::State& s) { ScanSqlite(s, false); }
void BM_Scan_SqliteTuned(benchmark::State& s) { ScanSqlite(s, true); }

BENCHMARK_CAPTURE(BM_BuildTag_Ours, codigo, "Codigo", "STR(DIGITO,1)+STR(CODIGO,6)")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_BuildTag_Sqlite, codigo, "digito, codigo")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_BuildTag_SqliteTuned, codigo, "digito, codigo")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_BuildTag_Ours, descrip, "Descrip", "DESCRIP")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_BuildTag_Sqlite, descrip, "descrip")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_BuildTag_SqliteTuned, descrip, "descrip")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Seek_Ours, exclusive, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Seek_Ours, shared, true)->Apply(Sizes);
BENCHMARK(BM_Seek_Sqlite)->Apply(Sizes);
BENCHMARK(BM_Seek_SqliteTuned)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Append_Ours, exclusive, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Append_Ours, shared, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Append_Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Append_SqliteTuned)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AppendTo_Ours, exclusive, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_AppendTo_Ours, shared, true)->Apply(Sizes);
BENCHMARK(BM_AppendTo_Sqlite)->Apply(Sizes);
BENCHMARK(BM_AppendTo_SqliteTuned)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Scan_Ours, exclusive, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Scan_Ours, shared, true)->Apply(Sizes);
BENCHMARK(BM_Scan_Sqlite)->Apply(Sizes);
BENCHMARK(BM_Scan_SqliteTuned)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Dir(), ec);
  return 0;
}
