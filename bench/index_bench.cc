// Compound indexes against SQLite and LMDB doing the same work in the same
// run, on a nomenclator-like table (DIGITO N1, CODIGO N6, DESCRIP C60):
//   - building the tag STR(DIGITO,1)+STR(CODIGO,6) / DESCRIP vs CREATE INDEX;
//   - random seeks vs indexed point SELECTs / mdb_get;
//   - appends committed one by one with two tags vs INSERTs with two indexes /
//     one write transaction putting both keys, into an empty table and into
//     tables of each size;
//   - a full scan in tag order reading two fields vs an ordered SELECT of the
//     same two columns / a cursor over the codes.
// SQLite runs with synchronous off, WAL journal, prepared statements and one
// transaction for bulk loads; LMDB without syncing (a commit reaches the file
// system and waits for no disk, as ours and SQLite's do).  A peer's row
// marked exclusive or shared is set up as our table opened that way (see
// SqlSetup and OpenLmdb).  Sizes: 10,000, 100,000, 1,000,000 records.  Items
// are records (or seeks).  See README.md.
#include <benchmark/benchmark.h>
#include <lmdb.h>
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

// Our shared reader looks at the index's change counter before every seek
// and every step, so it sees another process's commit at the next one.  A
// shared peer opens one read transaction per this many seeks or records
// scanned and sees commits between them.
constexpr int kSharedBatch = 100;

// How SQLite is set up for a row.  The default keeps SQLite's default page
// cache (2 MiB), which at 1,000,000 records leaves most pages to the file
// system, and gives every statement its own transaction.  The tuned one is
// what an engineer tuning it for this work would do: a page cache that holds
// the whole database, memory-mapped reads, and transactions as wide as the
// row allows: exclusive rows (our table opened exclusive) in exclusive
// locking mode, reads in one transaction per batch (the whole batch when
// exclusive, kSharedBatch when shared); appends stay one transaction per
// record, as ours commits each record.
struct SqlSetup {
  bool tuned = false;
  bool exclusive = false;
  int read_batch = 0;  // reads per read transaction; 0: one per statement
};

constexpr SqlSetup kSqlDefault{};
SqlSetup SqlTuned(bool shared, int whole_batch) {
  return {.tuned = true, .exclusive = !shared, .read_batch = shared ? kSharedBatch : whole_batch};
}

void Tune(sqlite3* db, const SqlSetup& setup) {
  // Before the journal mode, so that WAL keeps no shared-memory index.
  if (setup.exclusive) Exec(db, "PRAGMA locking_mode=EXCLUSIVE;");
  Exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=WAL;");
  if (setup.tuned) {
    Exec(db, "PRAGMA cache_size=-1048576; PRAGMA mmap_size=4294967296; PRAGMA temp_store=MEMORY;");
  }
}

sqlite3* OpenSql(int64_t n, const SqlSetup& setup = kSqlDefault) {
  sqlite3* db = nullptr;
  sqlite3_open(SqlPath(n).c_str(), &db);
  Tune(db, setup);
  return db;
}

// --- LMDB ---------------------------------------------------------------------
// One file (no sub-folder) with two databases: "codigo", the 7-byte key of
// the codes' tag to the whole 67-byte record, and "descrip", the 60-byte
// description to the record's code key (descriptions repeat: sorted
// duplicates), as our second tag points at the record.

void Check(int rc, const char* what) {
  if (rc != MDB_SUCCESS) {
    std::fprintf(stderr, "lmdb: %s: %s\n", what, mdb_strerror(rc));
    std::abort();
  }
}

std::string LmdbPath(int64_t n) { return (Dir() / ("nom" + std::to_string(n) + ".mdb")).string(); }

void RemoveLmdb(const std::string& path) {
  fs::remove(path);
  fs::remove(path + "-lock");
}

struct Lmdb {
  MDB_env* env = nullptr;
  MDB_dbi codigo = 0;
  MDB_dbi descrip = 0;
  ~Lmdb() { mdb_env_close(env); }
};

// Exclusive: one environment in one process, no lock file (MDB_NOLOCK).
// Shared: the lock file and its reader table, as several processes use it.
void OpenLmdb(Lmdb& db, const std::string& path, bool exclusive) {
  Check(mdb_env_create(&db.env), "env_create");
  Check(mdb_env_set_maxdbs(db.env, 2), "set_maxdbs");
  Check(mdb_env_set_mapsize(db.env, size_t{4} << 30), "set_mapsize");
  Check(mdb_env_open(db.env, path.c_str(), MDB_NOSUBDIR | MDB_NOSYNC | (exclusive ? MDB_NOLOCK : 0),
                     0644),
        "env_open");
  MDB_txn* txn = nullptr;
  Check(mdb_txn_begin(db.env, nullptr, 0, &txn), "txn_begin");
  Check(mdb_dbi_open(txn, "codigo", MDB_CREATE, &db.codigo), "dbi_open codigo");
  Check(mdb_dbi_open(txn, "descrip", MDB_CREATE | MDB_DUPSORT, &db.descrip), "dbi_open descrip");
  Check(mdb_txn_commit(txn), "txn_commit");
}

MDB_val Val(const std::string& s) { return {s.size(), const_cast<char*>(s.data())}; }

void PutLmdb(Lmdb& db, MDB_txn* txn, const Row& r) {
  std::string key = Key(r), record = key + r.descrip;
  MDB_val k = Val(key), v = Val(record), d = Val(r.descrip);
  Check(mdb_put(txn, db.codigo, &k, &v, 0), "put codigo");
  Check(mdb_put(txn, db.descrip, &d, &k, 0), "put descrip");
}

// One write transaction per record, as ours commits each record.
void AppendCommittedLmdb(Lmdb& db, const Row& r) {
  MDB_txn* txn = nullptr;
  Check(mdb_txn_begin(db.env, nullptr, 0, &txn), "txn_begin");
  PutLmdb(db, txn, r);
  Check(mdb_txn_commit(txn), "txn_commit");
}

// CODIGO from the record's bytes 1-6 (right-aligned digits).
int CodigoOf(const char* record) {
  int v = 0;
  for (int i = 1; i < 7; ++i) {
    if (record[i] != ' ') v = v * 10 + (record[i] - '0');
  }
  return v;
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

  RemoveLmdb(LmdbPath(n));
  Lmdb env;
  OpenLmdb(env, LmdbPath(n), true);
  MDB_txn* txn = nullptr;
  Check(mdb_txn_begin(env.env, nullptr, 0, &txn), "txn_begin");
  for (int64_t i = 0; i < n; ++i) PutLmdb(env, txn, MakeRow(i));
  Check(mdb_txn_commit(txn), "txn_commit");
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

void BuildTagSqlite(benchmark::State& state, const char* columns, const SqlSetup& setup) {
  const int64_t n = state.range(0);
  EnsureFixture(n);
  sqlite3* db = OpenSql(n, setup);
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

void SeekSqlite(benchmark::State& state, const SqlSetup& setup) {
  const int64_t n = state.range(0);
  EnsureFixture(n);
  std::vector<Row> rows = SeekRows(n);
  sqlite3* db = OpenSql(n, setup);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT descrip FROM nom WHERE digito=?1 AND codigo=?2 LIMIT 1", -1, &q,
                     nullptr);
  int64_t found = 0;
  const size_t batch = setup.read_batch;
  for (auto _ : state) {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (batch != 0 && i % batch == 0) {
        if (i != 0) Exec(db, "COMMIT");
        Exec(db, "BEGIN");
      }
      sqlite3_bind_int(q, 1, rows[i].digito);
      sqlite3_bind_int(q, 2, rows[i].codigo);
      if (sqlite3_step(q) == SQLITE_ROW) found += sqlite3_column_text(q, 0)[0] != ' ';
      sqlite3_reset(q);
    }
    if (batch != 0) Exec(db, "COMMIT");
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  if (found != state.iterations() * kSeeks) state.SkipWithError("a key was not found");
  state.SetItemsProcessed(state.iterations() * kSeeks);
}

// A read transaction per batch: the whole batch when exclusive, kSharedBatch
// seeks when shared (reset and renewed, as a long-lived reader does).
void BM_Seek_Lmdb(benchmark::State& state, bool shared) {
  const int64_t n = state.range(0);
  EnsureFixture(n);
  std::vector<std::string> keys;
  for (const Row& r : SeekRows(n)) keys.push_back(Key(r));
  Lmdb db;
  OpenLmdb(db, LmdbPath(n), !shared);
  const size_t batch = shared ? kSharedBatch : keys.size();
  MDB_txn* txn = nullptr;
  Check(mdb_txn_begin(db.env, nullptr, MDB_RDONLY, &txn), "txn_begin");
  mdb_txn_reset(txn);
  int64_t found = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (i % batch == 0) {
        if (i != 0) mdb_txn_reset(txn);
        Check(mdb_txn_renew(txn), "txn_renew");
      }
      MDB_val k = Val(keys[i]), v;
      if (mdb_get(txn, db.codigo, &k, &v) == MDB_SUCCESS) {
        found += static_cast<const char*>(v.mv_data)[7] != ' ';
      }
    }
    mdb_txn_reset(txn);
  }
  mdb_txn_abort(txn);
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
    fs::remove(table);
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

void AppendSqlite(benchmark::State& state, const SqlSetup& setup) {
  std::string path = (Dir() / "app.sqlite").string();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(path);
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    Tune(db, setup);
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

void BM_Append_Lmdb(benchmark::State& state, bool shared) {
  const std::string path = (Dir() / "app.mdb").string();
  for (auto _ : state) {
    state.PauseTiming();
    RemoveLmdb(path);
    {
      Lmdb db;
      OpenLmdb(db, path, !shared);
      state.ResumeTiming();
      for (int i = 0; i < kAppends; ++i) AppendCommittedLmdb(db, MakeRow(i));
    }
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

void AppendToSqlite(benchmark::State& state, const SqlSetup& setup) {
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
    Tune(db, setup);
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

void BM_AppendTo_Lmdb(benchmark::State& state, bool shared) {
  const int64_t n = state.range(0);
  EnsureFixture(n);
  const std::vector<Row> rows = AppendRows();
  const std::string path = (Dir() / "appto.mdb").string();
  for (auto _ : state) {
    state.PauseTiming();
    RemoveLmdb(path);
    fs::copy_file(LmdbPath(n), path);
    {
      Lmdb db;
      OpenLmdb(db, path, !shared);
      state.ResumeTiming();
      for (const Row& r : rows) AppendCommittedLmdb(db, r);
    }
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

// One statement reads in one transaction, so a scan in batches of
// kSharedBatch records takes up each batch after the last key of the one
// before (the keys are unique), in a transaction of its own.
void ScanSqlite(benchmark::State& state, const SqlSetup& setup) {
  const int64_t n = state.range(0);
  EnsureFixture(n);
  sqlite3* db = OpenSql(n, setup);
  sqlite3_stmt* q = nullptr;
  const bool batched = setup.read_batch != 0 && setup.read_batch < n;
  sqlite3_prepare_v2(db,
                     batched ? "SELECT codigo, descrip, digito FROM nom WHERE (digito, codigo) > "
                               "(?1, ?2) ORDER BY digito, codigo LIMIT ?3"
                             : "SELECT codigo, descrip FROM nom ORDER BY digito, codigo",
                     -1, &q, nullptr);
  int64_t rows = 0;
  for (auto _ : state) {
    double sum = 0;
    int digito = -1, codigo = -1, got = setup.read_batch;
    while (got == setup.read_batch) {
      if (batched) {
        Exec(db, "BEGIN");
        sqlite3_bind_int(q, 1, digito);
        sqlite3_bind_int(q, 2, codigo);
        sqlite3_bind_int(q, 3, setup.read_batch);
      }
      got = 0;
      while (sqlite3_step(q) == SQLITE_ROW) {
        codigo = sqlite3_column_int(q, 0);
        sum += codigo + sqlite3_column_text(q, 1)[0];
        if (batched) digito = sqlite3_column_int(q, 2);
        ++got;
      }
      if (batched) Exec(db, "COMMIT");
      sqlite3_reset(q);
      rows += got;
      if (!batched) break;
    }
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  if (rows != state.iterations() * n) state.SkipWithError("scan lost records");
  state.SetItemsProcessed(rows);
}

// A cursor over the codes; shared: a read transaction per kSharedBatch
// records, the cursor set again after the last key read.
void BM_Scan_Lmdb(benchmark::State& state, bool shared) {
  const int64_t n = state.range(0);
  EnsureFixture(n);
  Lmdb db;
  OpenLmdb(db, LmdbPath(n), !shared);
  const int64_t batch = shared ? kSharedBatch : n;
  MDB_txn* txn = nullptr;
  Check(mdb_txn_begin(db.env, nullptr, MDB_RDONLY, &txn), "txn_begin");
  MDB_cursor* c = nullptr;
  Check(mdb_cursor_open(txn, db.codigo, &c), "cursor_open");
  mdb_txn_reset(txn);
  int64_t rows = 0;
  std::string last;
  for (auto _ : state) {
    double sum = 0;
    Check(mdb_txn_renew(txn), "txn_renew");
    Check(mdb_cursor_renew(txn, c), "cursor_renew");
    MDB_val k, v;
    int rc = mdb_cursor_get(c, &k, &v, MDB_FIRST);
    for (int64_t i = 1; rc == MDB_SUCCESS; ++i) {
      const char* record = static_cast<const char*>(v.mv_data);
      sum += CodigoOf(record) + static_cast<unsigned char>(record[7]);
      ++rows;
      if (i % batch == 0) {
        last.assign(static_cast<const char*>(k.mv_data), k.mv_size);
        mdb_txn_reset(txn);
        Check(mdb_txn_renew(txn), "txn_renew");
        Check(mdb_cursor_renew(txn, c), "cursor_renew");
        k = Val(last);
        rc = mdb_cursor_get(c, &k, &v, MDB_SET_RANGE);
        if (rc == MDB_SUCCESS &&
            std::string_view(static_cast<const char*>(k.mv_data), k.mv_size) == last) {
          rc = mdb_cursor_get(c, &k, &v, MDB_NEXT);
        }
      } else {
        rc = mdb_cursor_get(c, &k, &v, MDB_NEXT);
      }
    }
    mdb_txn_reset(txn);
    benchmark::DoNotOptimize(sum);
  }
  mdb_cursor_close(c);
  mdb_txn_abort(txn);
  if (rows != state.iterations() * n) state.SkipWithError("scan lost records");
  state.SetItemsProcessed(rows);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

// Every SQLite row twice: the default set-up, and tuned (SqlSetup) as our
// table is opened, exclusive or shared.  LMDB's rows as our table is opened.
void BM_BuildTag_Sqlite(benchmark::State& s, const char* c) { BuildTagSqlite(s, c, kSqlDefault); }
void BM_BuildTag_SqliteTuned(benchmark::State& s, const char* c) {
  BuildTagSqlite(s, c, SqlTuned(false, 0));
}
void BM_Seek_Sqlite(benchmark::State& s) { SeekSqlite(s, kSqlDefault); }
void BM_Seek_SqliteTuned(benchmark::State& s, bool shared) {
  SeekSqlite(s, SqlTuned(shared, kSeeks));
}
void BM_Append_Sqlite(benchmark::State& s) { AppendSqlite(s, kSqlDefault); }
void BM_Append_SqliteTuned(benchmark::State& s, bool shared) {
  AppendSqlite(s, SqlTuned(shared, 0));
}
void BM_AppendTo_Sqlite(benchmark::State& s) { AppendToSqlite(s, kSqlDefault); }
void BM_AppendTo_SqliteTuned(benchmark::State& s, bool shared) {
  AppendToSqlite(s, SqlTuned(shared, 0));
}
void BM_Scan_Sqlite(benchmark::State& s) { ScanSqlite(s, kSqlDefault); }
void BM_Scan_SqliteTuned(benchmark::State& s, bool shared) { ScanSqlite(s, SqlTuned(shared, 0)); }

BENCHMARK_CAPTURE(BM_BuildTag_Ours, codigo, "Codigo", "STR(DIGITO,1)+STR(CODIGO,6)")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_BuildTag_Sqlite, codigo, "digito, codigo")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_BuildTag_SqliteTuned, codigo, "digito, codigo")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_BuildTag_Ours, descrip, "Descrip", "DESCRIP")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_BuildTag_Sqlite, descrip, "descrip")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_BuildTag_SqliteTuned, descrip, "descrip")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Seek_Ours, exclusive, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Seek_Ours, shared, true)->Apply(Sizes);
BENCHMARK(BM_Seek_Sqlite)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Seek_SqliteTuned, exclusive, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Seek_SqliteTuned, shared, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Seek_Lmdb, exclusive, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Seek_Lmdb, shared, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Append_Ours, exclusive, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Append_Ours, shared, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Append_Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Append_SqliteTuned, exclusive, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Append_SqliteTuned, shared, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Append_Lmdb, exclusive, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Append_Lmdb, shared, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AppendTo_Ours, exclusive, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_AppendTo_Ours, shared, true)->Apply(Sizes);
BENCHMARK(BM_AppendTo_Sqlite)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_AppendTo_SqliteTuned, exclusive, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_AppendTo_SqliteTuned, shared, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_AppendTo_Lmdb, exclusive, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_AppendTo_Lmdb, shared, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Scan_Ours, exclusive, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Scan_Ours, shared, true)->Apply(Sizes);
BENCHMARK(BM_Scan_Sqlite)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Scan_SqliteTuned, exclusive, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Scan_SqliteTuned, shared, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Scan_Lmdb, exclusive, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Scan_Lmdb, shared, true)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Dir(), ec);
  return 0;
}
