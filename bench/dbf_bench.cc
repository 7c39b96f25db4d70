// The table layer against shapelib (libshp) on the same work: 100,000
// appends of monthly lines with every field set, a full scan counting live
// records, a scan reading every field, pack and copy.  Each pair runs in the
// same process on the same files; items are records.  See README.md.
#include <benchmark/benchmark.h>
#include <shapefil.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/tablas/catalogo.h"
#include "bench_dir.h"
#include "shapelib_copy.h"
#include "storage/engine.h"

namespace {

namespace fs = std::filesystem;
using storage::Date;
using storage::Engine;
using storage::FieldDef;
using storage::WorkArea;

// kLive below is derived from this: 100,000 records less the 10,000 marked deleted leaves 90,000.
constexpr int kRecords = 100000;
constexpr int kDeletedEvery = 10;  // fixture: records 10, 20, ... are deleted

// The values of monthly line `i`, field by field in table order: numbers as
// doubles, the date as a Date, text as bytes.
struct Line {
  // The arrays are indexed by field position, so the table given to MakeLine must have at most 20
  // fields.
  double number[20];
  Date date;
  std::string text[20];
};

// Both sides write the values this returns, so the appended files hold the same data. Non-numeric
// fields get 0 in number[] and non-text fields get an empty text[].
Line MakeLine(const std::vector<FieldDef>& fields, int i) {
  Line l;
  for (size_t f = 0; f < fields.size(); ++f) {
    l.number[f] = 0;
    if (fields[f].type == 'N') {
      double limit = 1;
      // The integer digits of a numeric field are its width less its decimals and the point. For
      // example, N 8,2 gives 8 - 3 = 5 digits, so limit is 100,000.
      for (int w = 0; w < fields[f].width - (fields[f].decimals ? fields[f].decimals + 1 : 0);
           ++w) {
        limit *= 10;
      }
      // The value is kept under the limit so it fits the field. With N 8,2, f = 3 and i = 1, it is
      // (7919 + 93) % 99,999 = 8,012. The 1e9 cap keeps the modulus within int.
      l.number[f] = static_cast<double>((i * 7919 + static_cast<int>(f) * 31) %
                                        static_cast<int>(std::min(limit, 1e9) - 1));
      // Adds hundredths from i % 100, so i = 1 gives 8,012.01.
      if (fields[f].decimals) l.number[f] += (i % 100) / 100.0;
    } else if (fields[f].type == 'C') {
      // A letter from i % 26 followed by i % 1000. For example, i = 27 gives "B27".
      l.text[f].assign(1, static_cast<char>('A' + i % 26));
      l.text[f] += std::to_string(i % 1000);
      // Cut to the field's width.
      if (static_cast<int>(l.text[f].size()) > fields[f].width) l.text[f].resize(fields[f].width);
    }
  }
  // Day stays in 1..28, so every month gives a valid date.
  l.date = Date{2009, 1 + i % 12, 1 + i % 28};
  return l;
}

// Made on first call; BenchDir's destructor removes the folder and all the files in it at program
// exit.
const bench::BenchDir& Dir() {
  static const bench::BenchDir dir("dbf_bench");
  return dir;
}

// Creates the table anew (replace_existing), so every call starts from an empty table, whether it
// builds the fixture or runs a timed append.
void AppendOurs(const std::string& path, int count, bool mark_deleted) {
  const std::vector<FieldDef> fields = app::MonthlyFields();
  Engine engine;
  engine.DBCREATE(path, fields, {.replace_existing = true});
  engine.DBUSEAREA(true, "", path, "", false);
  WorkArea& wa = engine.Current();
  // Lines are counted from 1, so with mark_deleted the records 10, 20, ... are the ones marked.
  for (int i = 1; i <= count; ++i) {
    Line l = MakeLine(fields, i);
    wa.DBAPPEND();
    for (size_t f = 0; f < fields.size(); ++f) {
      switch (fields[f].type) {
        case 'N':
          wa.FieldPut(fields[f].name, l.number[f]);
          break;
        case 'D':
          wa.FieldPut(fields[f].name, l.date);
          break;
        // Any type other than 'N' or 'D' is written as text.
        default:
          wa.FieldPut(fields[f].name, l.text[f]);
          break;
      }
    }
    // Marks the record just appended and filled.
    if (mark_deleted && i % kDeletedEvery == 0) wa.DBDELETE();
  }
  engine.DBCLOSEALL();
}

// The fixture both sides read: kRecords lines, every tenth deleted.
const std::string& Fixture() {
  // Built once on first call. Each benchmark calls this before its timed loop or while timing is
  // paused, so building the fixture is never timed.
  static const std::string path = [] {
    std::string p = Dir() / "fixture.dbf";
    AppendOurs(p, kRecords, true);
    return p;
  }();
  return path;
}

// Items are the records of the table: lines appended, or records of the
// fixture scanned, packed or copied (deleted ones included).
void Report(benchmark::State& state, int64_t per_iteration) {
  // For example, 3 iterations of 100,000 records report 300,000 items.
  state.SetItemsProcessed(state.iterations() * per_iteration);
}

// --- append --------------------------------------------------------------

void BM_Append_Ours(benchmark::State& state) {
  const std::string path = Dir() / "append_ours.dbf";
  // Each iteration recreates the file, so each one appends into an empty table.
  for (auto _ : state) AppendOurs(path, kRecords, false);
  Report(state, kRecords);
}

void BM_Append_Shapelib(benchmark::State& state) {
  const std::string path = Dir() / "append_shp.dbf";
  const std::vector<FieldDef> fields = app::MonthlyFields();
  for (auto _ : state) {
    // A new file each iteration, matching AppendOurs' replace.
    DBFHandle h = DBFCreate(path.c_str());
    for (const FieldDef& f : fields) {
      // Same field list, names, types and widths as ours, so both files have the same layout.
      DBFAddNativeFieldType(h, f.name.c_str(), f.type, f.width, f.decimals);
    }
    for (int i = 1; i <= kRecords; ++i) {
      Line l = MakeLine(fields, i);
      // shapelib numbers records from 0; the lines are numbered from 1.
      const int rec = i - 1;
      for (size_t f = 0; f < fields.size(); ++f) {
        const int fi = static_cast<int>(f);
        switch (fields[f].type) {
          case 'N':
            // Fields with decimals are written as doubles, the others as integers.
            if (fields[f].decimals) {
              DBFWriteDoubleAttribute(h, rec, fi, l.number[f]);
            } else {
              DBFWriteIntegerAttribute(h, rec, fi, static_cast<int>(l.number[f]));
            }
            break;
          case 'D':
            // The date goes in as the string ToDbf makes.
            DBFWriteStringAttribute(h, rec, fi, l.date.ToDbf().c_str());
            break;
          default:
            DBFWriteStringAttribute(h, rec, fi, l.text[f].c_str());
            break;
        }
      }
    }
    DBFClose(h);
  }
  Report(state, kRecords);
}

// --- scans ---------------------------------------------------------------

constexpr int kLive = kRecords - kRecords / kDeletedEvery;

void BM_Scan_Ours(benchmark::State& state) {
  const std::string& path = Fixture();
  for (auto _ : state) {
    Engine engine;
    engine.DBUSEAREA(true, "", path, "", false);
    WorkArea& wa = engine.Current();
    int live = 0;
    // Counts every record the loop visits; the check against kLive expects deleted records not to
    // be visited.
    for (wa.DBGOTOP(); !wa.DBEOF(); wa.DBSKIP()) ++live;
    engine.DBCLOSEALL();
    // A wrong count marks the run as failed but does not stop the loop.
    if (live != kLive) state.SkipWithError("wrong count");
  }
  Report(state, kRecords);
}

void BM_Scan_Shapelib(benchmark::State& state) {
  const std::string& path = Fixture();
  for (auto _ : state) {
    DBFHandle h = DBFOpen(path.c_str(), "rb");
    int live = 0;
    const int n = DBFGetRecordCount(h);
    // shapelib visits every record, so the deleted mark is tested here.
    for (int i = 0; i < n; ++i) live += DBFIsRecordDeleted(h, i) ? 0 : 1;
    DBFClose(h);
    if (live != kLive) state.SkipWithError("wrong count");
  }
  // Items count all 100,000 records, deleted ones included, on both sides.
  Report(state, kRecords);
}

void BM_ScanRead_Ours(benchmark::State& state) {
  const std::string& path = Fixture();
  const std::vector<FieldDef> fields = app::MonthlyFields();
  for (auto _ : state) {
    Engine engine;
    engine.DBUSEAREA(true, "", path, "", false);
    WorkArea& wa = engine.Current();
    double sum = 0;
    size_t chars = 0;
    for (wa.DBGOTOP(); !wa.DBEOF(); wa.DBSKIP()) {
      for (const FieldDef& f : fields) {
        switch (f.type) {
          case 'N':
            sum += wa.GetNumber(f.name);
            break;
          case 'D':
            // A date counts by its day, on both sides.
            sum += wa.GetDate(f.name).day;
            break;
          default:
            chars += wa.GetText(f.name).size();
            break;
        }
      }
    }
    engine.DBCLOSEALL();
    // Keeps the reads from being dropped as unused.
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
  }
  Report(state, kRecords);
}

void BM_ScanRead_Shapelib(benchmark::State& state) {
  const std::string& path = Fixture();
  const std::vector<FieldDef> fields = app::MonthlyFields();
  for (auto _ : state) {
    DBFHandle h = DBFOpen(path.c_str(), "rb");
    double sum = 0;
    size_t chars = 0;
    const int n = DBFGetRecordCount(h);
    for (int i = 0; i < n; ++i) {
      // Deleted records are skipped so that both sides read the same 90,000 records.
      if (DBFIsRecordDeleted(h, i)) continue;
      for (size_t f = 0; f < fields.size(); ++f) {
        const int fi = static_cast<int>(f);
        switch (fields[f].type) {
          case 'N':
            // Integers are read as doubles too, like GetNumber on our side.
            sum += DBFReadDoubleAttribute(h, i, fi);
            break;
          case 'D':
            sum += Date::FromDbf(DBFReadStringAttribute(h, i, fi)).day;
            break;
          default:
            // Copied into a string only to take its length, as GetText gives a string.
            chars += std::string(DBFReadStringAttribute(h, i, fi)).size();
            break;
        }
      }
    }
    DBFClose(h);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
  }
  Report(state, kRecords);
}

// --- pack and copy -------------------------------------------------------

using bench::CopyLiveShapelib;

void BM_Pack_Ours(benchmark::State& state) {
  const std::string path = Dir() / "pack_ours.dbf";
  for (auto _ : state) {
    // DBPACK rewrites the file, so each iteration restores the fixture while timing is paused.
    // Without this, later iterations would pack a table with nothing deleted.
    state.PauseTiming();
    fs::copy_file(Fixture(), path, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    Engine engine;
    engine.DBUSEAREA(true, "", path, "", false);
    engine.Current().DBPACK();
    engine.DBCLOSEALL();
  }
  Report(state, kRecords);
}

void BM_Pack_Shapelib(benchmark::State& state) {
  const std::string path = Dir() / "pack_shp.dbf";
  const std::string temp = Dir() / "pack_shp_new.dbf";
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(Fixture(), path, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    // shapelib has no pack: the live records are copied to a new file, which then replaces the
    // original.
    CopyLiveShapelib(path, temp);
    fs::rename(temp, path);
  }
  Report(state, kRecords);
}

void BM_Copy_Ours(benchmark::State& state) {
  const std::string& path = Fixture();
  const std::string target = Dir() / "copy_ours.dbf";
  for (auto _ : state) {
    Engine engine;
    engine.DBUSEAREA(true, "", path, "", false);
    // Writes over the target each iteration.
    engine.Current().DBCOPY(target);
    engine.DBCLOSEALL();
  }
  Report(state, kRecords);
}

void BM_Copy_Shapelib(benchmark::State& state) {
  const std::string& path = Fixture();
  const std::string target = Dir() / "copy_shp.dbf";
  // The same live-record copy the pack pair uses, without the rename.
  for (auto _ : state) CopyLiveShapelib(path, target);
  Report(state, kRecords);
}

BENCHMARK(BM_Append_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Append_Shapelib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan_Shapelib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanRead_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanRead_Shapelib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pack_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pack_Shapelib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy_Shapelib)->Unit(benchmark::kMillisecond);

}  // namespace

// Provides main. The folder from Dir() is removed when the program exits.
BENCHMARK_MAIN();
