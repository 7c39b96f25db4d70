// libFuzzer target for the table layer: the input bytes are written to a
// table file (in a RAM-backed folder when there is one), which is then opened shared and exclusive,
// walked both ways, read field by field, dumped as dbftool dumps it, copied, and changed. Every
// failure must be a storage::StorageError (or dbftool's own error); anything else (a crash, a
// sanitizer report, a hang) is a finding.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "storage/engine.h"
#include "tools/table_commands.h"

namespace {

// The files one fuzzing process works on, removed when it ends.
struct Scratch {
  std::string table;
  std::string copy;

  Scratch() {
    // A RAM-backed folder when there is one: no disk under each input.
    const char* tmp = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : getenv("TMPDIR");
    std::string base = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dbf_fuzz_" +
                       std::to_string(getpid());
    table = base + ".dbf";
    copy = base + "_copy.dbf";
  }
  ~Scratch() {
    for (const std::string& f : {table, copy, table + ".new", copy + ".new"}) {
      std::remove(f.c_str());
    }
  }
};

void ReadEveryField(storage::WorkArea& wa) {
  for (size_t i = 0; i < wa.fields().size(); ++i) {
    const std::string& name = wa.fields()[i].name;
    (void)wa.FieldBytes(static_cast<int>(i));
    (void)wa.FieldGet(name);
    (void)wa.GetText(name);
    (void)wa.GetNumber(name);
    (void)wa.GetDate(name);
    (void)wa.GetLogical(name);
  }
  (void)wa.RecordBytes();
  (void)wa.DELETED();
}

void Walk(storage::WorkArea& wa) {
  for (wa.DBGOTOP(); !wa.DBEOF(); wa.DBSKIP(1)) ReadEveryField(wa);
  for (wa.DBGOBOTTOM(); !wa.BOF() && !wa.DBEOF(); wa.DBSKIP(-1)) ReadEveryField(wa);
  wa.DBGOTO(wa.RECCOUNT());
  wa.DBSKIP(0);
  wa.DBSKIP(-3);
  wa.DBSKIP(5);
}

// Runs `step`, treating a StorageError as an expected outcome.
template <typename F>
void Try(F step) {
  try {
    step();
  } catch (const storage::StorageError&) {
  }
}

// Changes the table the way the application does: delete, append with a
// value in every field, recall, pack.
void Change(storage::WorkArea& wa) {
  Try([&] {
    wa.DBGOTO(1);
    wa.DBDELETE();
  });
  Try([&] { wa.DBAPPEND(); });
  for (const storage::FieldDef& f : wa.fields()) {
    Try([&] {
      switch (f.type) {
        case 'C':
          wa.FieldPut(f.name, std::string("fuzz"));
          break;
        case 'N':
        case 'F':
          wa.FieldPut(f.name, 1.5);
          break;
        case 'D':
          wa.FieldPut(f.name, storage::Date{2009, 3, 15});
          break;
        case 'L':
          wa.FieldPut(f.name, true);
          break;
        default:
          wa.FieldPutBytes(static_cast<int>(&f - wa.fields().data()), "?");
          break;
      }
    });
  }
  Try([&] { wa.DBCOMMIT(); });
  Try([&] { wa.DBRECALL(); });
  Try([&] { wa.DBPACK(); });
  Try([&] { Walk(wa); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Scratch scratch;
  FILE* f = std::fopen(scratch.table.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  // Read-only passes first, on the bytes as given.
  Try([&] {
    storage::Engine engine;
    engine.settings().deleted_hidden = size % 2 == 0;
    if (!engine.DBUSEAREA(true, "", scratch.table, "", true, true)) return;
    Walk(engine.Current());
    engine.Current().DBCOPY(scratch.copy);
    engine.DBCLOSEALL();
  });
  for (bool all : {false, true}) {
    std::ostringstream sink;
    try {
      dbftool::Dump(scratch.table, all, "", sink);
    } catch (const storage::StorageError&) {
    } catch (const dbftool::ToolError&) {
    }
  }

  // Then an exclusive open that changes the file.
  Try([&] {
    storage::Engine engine;
    if (!engine.DBUSEAREA(true, "", scratch.table, "", false)) return;
    Walk(engine.Current());
    Change(engine.Current());
    engine.DBCLOSEALL();
  });
  return 0;
}
