// Opens arbitrary bytes as a compound index and uses every tag found: walks
// both ways with a cursor and by value, seeks, inserts and removes.  Any outcome but a StorageError
// or success is a bug.
#include <cstdint>
#include <string>

#include "storage/block_file.h"
#include "storage/cdx_file.h"
#include "storage/error.h"

namespace {

// Walks the tag with a cursor, which moves within a leaf and along the
// sibling links; falls back to finding the next entry by value from the root
// when the cursor reports the file changed.
int Walk(storage::CdxTag* t, int direction, int limit) {
  storage::CdxTag::Cursor c;
  int steps = 0;
  if (!(direction > 0 ? t->First(&c) : t->Last(&c))) return 0;
  while (++steps < limit) {
    const auto moved = t->Skip(&c, direction);
    if (moved == storage::CdxTag::Stepped::kEnd) break;
    if (moved == storage::CdxTag::Stepped::kStale) {
      const std::string key(c.key());
      const uint32_t recno = c.recno();
      if (!(direction > 0 ? t->Next(key, recno, &c) : t->Prev(key, recno, &c))) break;
    }
  }
  return steps;
}

void UseTag(storage::CdxTag* t) {
  Walk(t, 1, 300);
  Walk(t, -1, 300);
  // A few steps by value, each from the root.
  int steps = 0;
  for (auto e = t->First(); e && steps < 8; e = t->Next(e->key, e->recno)) ++steps;
  for (auto e = t->Last(); e && steps < 16; e = t->Prev(e->key, e->recno)) ++steps;
  for (const char* prefix : {"", "A", "M", "\xFF"}) t->SeekGE(prefix);
  std::string key(t->key_length(), 'M');
  t->Insert(key, 7);
  t->Remove(key, 7);
  t->Verify();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A memory file: no file system under each input.
  static const std::string path = "/fuzz/T.cdx";
  storage::memory_files::Enable(true);
  storage::memory_files::Put(path, std::string_view(reinterpret_cast<const char*>(data), size));
  for (bool shared : {false, true}) {
    try {
      auto index = storage::CdxFile::Open(path, true, shared);
      for (storage::CdxTag* t : index->Tags()) {
        try {
          UseTag(t);
        } catch (const storage::StorageError&) {
        }
      }
      index->Close();
    } catch (const storage::StorageError&) {
    }
  }
  return 0;
}
