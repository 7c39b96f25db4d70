// Opens arbitrary bytes as a compound index and uses every tag found: walks
// both ways, seeks, inserts and removes.  Any outcome but a StorageError or
// success is a bug.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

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
  // A RAM-backed folder when there is one: no disk under each input.
  static const std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                  "/cdx_fuzz_" + std::to_string(getpid()) + ".cdx";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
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
