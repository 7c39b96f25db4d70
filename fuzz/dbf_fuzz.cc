// libFuzzer target for the table layer: the input bytes are a table file (a
// memory file, see storage/block_file.h), which is then opened shared and exclusive,
// walked both ways, read field by field, dumped as dbftool dumps it, copied, and changed. Every
// failure must be a storage::StorageError (or dbftool's own error); anything else (a crash, a
// sanitizer report, a hang) is a finding.
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "storage/block_file.h"
#include "storage/engine.h"
#include "tools/table_commands.h"

namespace {

// The files of one input, in memory: no file system under each input.
const std::string kTable = "/fuzz/T.dbf";
const std::string kCopy = "/fuzz/C.dbf";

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
  storage::memory_files::Enable(true);
  storage::memory_files::Clear();
  storage::memory_files::Put(kTable, std::string_view(reinterpret_cast<const char*>(data), size));

  // Read-only passes first, on the bytes as given.
  Try([&] {
    storage::Engine engine;
    engine.settings().deleted_hidden = size % 2 == 0;
    if (!engine.DBUSEAREA(true, "", kTable, "", true, true)) return;
    Walk(engine.Current());
    engine.Current().DBCOPY(kCopy);
    engine.DBCLOSEALL();
  });
  for (bool all : {false, true}) {
    std::ostringstream sink;
    try {
      dbftool::Dump(kTable, all, "", sink);
    } catch (const storage::StorageError&) {
    } catch (const dbftool::ToolError&) {
    }
  }

  // Then an exclusive open that changes the file.
  Try([&] {
    storage::Engine engine;
    if (!engine.DBUSEAREA(true, "", kTable, "", false)) return;
    Walk(engine.Current());
    Change(engine.Current());
    engine.DBCLOSEALL();
  });
  return 0;
}
