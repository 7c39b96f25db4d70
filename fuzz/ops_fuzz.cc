// libFuzzer target: the input is a sequence of operations (append, replace,
// delete, recall, pack, seek, skip, reindex, and a run of appends that lets a
// short input grow trees of several levels) applied to a table with two tags,
// ID = STR(ID,8) and NAME, and to a plain in-memory model of the same table.
// Every answer of the layer (found or not, the record it stands on, the
// records a walk visits in each order, the record count) must equal the
// model's, and so must the files when opened again at the end; a difference
// aborts.  The files are memory files.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "storage/block_file.h"
#include "storage/engine.h"

namespace {

struct Record {
  int id = 0;
  std::string name;  // stored bytes, blank-padded to kNameWidth
  bool deleted = false;
};

// The table and its index live in memory files (see storage/block_file.h):
// no file system under each input.  Every input starts from the same empty
// table with its two tags, made once and put back before each input.
const std::string kBase = "/fuzz/T";
// NAME is wide, so that its keys fill leaves and interior nodes quickly: a
// few hundred records grow its tree three levels deep.
constexpr int kNameWidth = 60;

struct Blank {
  std::string table, index;
};

const Blank& MakeBlank() {
  static const Blank blank = [] {
    storage::Engine db;
    db.DBCREATE(kBase + ".dbf", {{"ID", 'N', 8, 0}, {"NAME", 'C', kNameWidth, 0}});
    if (!db.DBUSEAREA(true, "", kBase, "T", false)) abort();
    db.Current().ORDCREATE(kBase + ".cdx", "ID", "STR(ID,8)");
    db.Current().ORDCREATE(kBase + ".cdx", "NAME", "NAME");
    db.DBCLOSEALL();
    return Blank{storage::memory_files::Get(kBase + ".dbf"),
                 storage::memory_files::Get(kBase + ".cdx")};
  }();
  return blank;
}

// Reads the input a byte at a time; zeros once it is used up.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
};

[[noreturn]] void Mismatch(const char* what, long layer, long model) {
  std::fprintf(stderr, "ops_fuzz: %s: layer %ld, model %ld\n", what, layer, model);
  abort();
}

void Expect(const char* what, long layer, long model) {
  if (layer != model) Mismatch(what, layer, model);
}

std::string IdKey(int id) {
  char key[16];
  std::snprintf(key, sizeof key, "%8d", id);
  return key;
}

std::string Padded(std::string name) {
  name.resize(kNameWidth, ' ');
  return name;
}

// A name of `length` letters A to D drawn from `seed`: the same seed and
// length give the same name, so that names repeat as well as differ.
std::string MakeName(uint32_t seed, size_t length) {
  std::string name(length, ' ');
  for (char& c : name) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>('A' + (seed >> 16) % 4);
  }
  return name;
}

// Record numbers of the live records in the order of `order` (0 natural, 1
// ID, 2 NAME); equal keys in record order.
std::vector<uint32_t> ModelOrder(const std::vector<Record>& model, int order) {
  std::vector<uint32_t> out;
  for (uint32_t r = 1; r <= model.size(); ++r) {
    if (!model[r - 1].deleted) out.push_back(r);
  }
  if (order != 0) {
    // Each key made once, not once per comparison.
    std::vector<std::string> keys(model.size() + 1);
    for (uint32_t r : out) keys[r] = order == 1 ? IdKey(model[r - 1].id) : model[r - 1].name;
    std::stable_sort(out.begin(), out.end(),
                     [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  }
  return out;
}

// The record a seek for `prefix` finds in `order`, 0 when none: the live
// record with the least key that starts with it, the first such in record
// order.
uint32_t ModelSeek(const std::vector<Record>& model, int order, const std::string& prefix) {
  uint32_t best = 0;
  std::string best_key;
  for (uint32_t r = 1; r <= model.size(); ++r) {
    const Record& rec = model[r - 1];
    if (rec.deleted) continue;
    std::string key = order == 1 ? IdKey(rec.id) : rec.name;
    if (key.compare(0, prefix.size(), prefix) != 0) continue;
    if (best == 0 || key < best_key) {
      best = r;
      best_key = std::move(key);
    }
  }
  return best;
}

const char* const kOrders[] = {"", "ID", "NAME"};
constexpr size_t kMaxRecords = 300;
// Operations per input: enough, with runs of up to 64 appends, to grow,
// split and empty leaves, and few enough that each input is quick.
constexpr int kMaxSteps = 64;

void Run(Input* in, const std::string& base) {
  const Blank& blank = MakeBlank();
  storage::memory_files::Clear();
  storage::memory_files::Put(base + ".dbf", blank.table);
  storage::memory_files::Put(base + ".cdx", blank.index);
  storage::Engine db;
  const bool shared = in->byte() % 2 == 0;
  if (!db.DBUSEAREA(true, "", base, "T", shared)) abort();
  storage::WorkArea& t = db.Current();
  t.DBSETINDEX(base + ".cdx");
  t.ORDSETFOCUS("NAME");
  std::vector<Record> model;

  // Stands on record r (1..count) and locks it; false when there is none.
  auto go = [&](uint8_t b) -> uint32_t {
    if (model.empty()) return 0;
    uint32_t r = b % model.size() + 1;
    t.DBGOTO(r);
    Expect("goto", t.RECNO(), r);
    if (!t.RLOCK()) abort();
    return r;
  };
  // Appends a record with these keys to the table and the model.
  auto append = [&](int id, std::string name) {
    Record rec{.id = id, .name = Padded(std::move(name))};
    t.DBAPPEND();
    if (db.NETERR()) abort();
    t.FieldPut("ID", double(rec.id));
    t.FieldPut("NAME", rec.name);
    model.push_back(rec);
  };
  for (int steps = 0; in->more() && steps < kMaxSteps; ++steps) {
    const uint8_t op = in->byte() % 10;
    switch (op) {
      case 0: {  // append
        if (model.size() >= kMaxRecords) break;
        const int id = in->byte() % 40;
        const size_t length = 1 + in->byte() % kNameWidth;
        append(id, MakeName(in->byte(), length));
        if (in->byte() % 2) t.DBUNLOCK();
        break;
      }
      case 9: {  // a run of appends, keys drawn from the input's next byte
        const int count = 1 + in->byte() % 64;
        const int seed = in->byte();
        for (int i = 0; i < count && model.size() < kMaxRecords; ++i) {
          const int mixed = seed * 31 + i * 7;
          // One name in four a single letter (many equal keys), the rest of
          // any length.
          const size_t length = i % 4 == 0 ? 1 : 1 + mixed % kNameWidth;
          append(mixed % 40, MakeName(static_cast<uint32_t>(mixed), length));
        }
        t.DBUNLOCK();
        break;
      }
      case 1: {  // replace the ID or the NAME
        if (uint32_t r = go(in->byte())) {
          const uint8_t b = in->byte();
          if (b % 2) {
            model[r - 1].id = b / 2 % 40;
            t.FieldPut("ID", double(model[r - 1].id));
          } else {
            model[r - 1].name = Padded(MakeName(in->byte(), 1 + b / 2 % kNameWidth));
            t.FieldPut("NAME", model[r - 1].name);
          }
          t.DBUNLOCK();
        }
        break;
      }
      case 2:  // delete
      case 3:  // recall
        if (uint32_t r = go(in->byte())) {
          if (op == 2) {
            t.DBDELETE();
          } else {
            t.DBRECALL();
          }
          model[r - 1].deleted = op == 2;
          t.DBUNLOCK();
        }
        break;
      case 4:  // pack
        if (!shared) {
          t.DBPACK();
          model.erase(
              std::remove_if(model.begin(), model.end(), [](const Record& r) { return r.deleted; }),
              model.end());
        }
        break;
      case 5: {  // seek
        const int order = 1 + in->byte() % 2;
        const uint8_t b = in->byte();
        std::string prefix = order == 1 ? IdKey(b % 44) : MakeName(b, 1 + in->byte() % 3);
        if (order == 2 && b % 5 == 0) prefix[0] = 'E';  // beyond every name
        if (in->byte() % 2 && order == 1) prefix = prefix.substr(0, 6);
        t.ORDSETFOCUS(kOrders[order]);
        const uint32_t want = ModelSeek(model, order, prefix);
        const bool found = t.DBSEEK(prefix);
        Expect("seek found", found, want != 0);
        Expect("seek record", t.DBEOF() ? 0 : t.RECNO(), want);
        break;
      }
      case 6: {  // walk both ways in one order
        const int order = in->byte() % 3;
        t.ORDSETFOCUS(kOrders[order]);
        std::vector<uint32_t> want = ModelOrder(model, order), forward, backward;
        for (t.DBGOTOP(); !t.DBEOF(); t.DBSKIP()) forward.push_back(t.RECNO());
        for (t.DBGOBOTTOM(); !t.DBEOF() && !t.BOF(); t.DBSKIP(-1)) backward.push_back(t.RECNO());
        std::reverse(backward.begin(), backward.end());
        if (forward != want) Mismatch("walk", static_cast<long>(forward.size()), want.size());
        if (backward != want)
          Mismatch("walk back", static_cast<long>(backward.size()), want.size());
        break;
      }
      case 7:  // reindex
        if (!shared) {
          t.ORDSETFOCUS(0);
          if (in->byte() % 2) {
            t.ORDCREATE(base + ".cdx", "ID", "STR(ID,8)");
          } else {
            t.ORDCREATE(base + ".cdx", "NAME", "NAME");
          }
        }
        break;
      case 8:  // count and a commit
        Expect("count", t.RECCOUNT(), static_cast<long>(model.size()));
        t.DBCOMMIT();
        break;
    }
  }
  Expect("count at the end", t.RECCOUNT(), static_cast<long>(model.size()));
  db.DBCLOSEALL();

  // The files themselves, opened afresh, hold what the layer answered: the
  // index pages were written in place, not only kept in its cache.
  if (!db.DBUSEAREA(true, "", base, "T", false)) abort();
  storage::WorkArea& again = db.Current();
  again.DBSETINDEX(base + ".cdx");
  Expect("count reopened", again.RECCOUNT(), static_cast<long>(model.size()));
  for (int order = 1; order <= 2; ++order) {
    again.ORDSETFOCUS(kOrders[order]);
    std::vector<uint32_t> walked;
    for (again.DBGOTOP(); !again.DBEOF(); again.DBSKIP()) walked.push_back(again.RECNO());
    const std::vector<uint32_t> want = ModelOrder(model, order);
    if (walked != want) Mismatch("walk reopened", static_cast<long>(walked.size()), want.size());
  }
  db.DBCLOSEALL();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  storage::memory_files::Enable(true);
  Input in{data, size};
  try {
    Run(&in, kBase);
  } catch (const storage::StorageError& e) {
    // Nothing here is damaged or shared with anyone: every error is a bug.
    std::fprintf(stderr, "ops_fuzz: %s\n", e.what());
    abort();
  }
  return 0;
}
