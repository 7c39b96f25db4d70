// Opens arbitrary bytes as a compound index and uses every tag found: walks
// both ways, seeks, inserts and removes.  Any outcome but a StorageError or
// success is a bug.
#include <cstdint>
#include <string>

#include "storage/block_file.h"
#include "storage/cdx_file.h"
#include "storage/error.h"

namespace {

void UseTag(storage::CdxTag* t) {
  int steps = 0;
  for (auto e = t->First(); e && steps < 300; e = t->Next(e->key, e->recno)) ++steps;
  for (auto e = t->Last(); e && steps < 600; e = t->Prev(e->key, e->recno)) ++steps;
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
