// Memory files: while memory_files::Enable(true) is in force, every file the
// layer opens or creates is a buffer of this process registered under its
// path, with the contract of a file on disk, locks included; nothing
// reaches the file system.  Meant for fuzzing and tests, single-threaded.
//
// A MemoryFile is one opener of such a buffer.  Its locks are told apart
// from other openers' by an owner number of its own.
#ifndef PRESTADORES_STORAGE_MEMORY_FILE_H_
#define PRESTADORES_STORAGE_MEMORY_FILE_H_

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/file_backend.h"

namespace storage {

class MemoryFile final : public FileBackend {
 public:
  // The buffer and the locks its openers hold.
  struct Contents {
    struct Lock {
      uint64_t owner;
      uint64_t byte;
      bool write;
    };
    std::vector<uint8_t> data;
    std::vector<Lock> locks;
  };

  // The file registered at `path`; ENOENT when there is none.
  static std::unique_ptr<MemoryFile> Open(const std::string& path, int* os_error);
  // Empties (or registers) the file at `path`; a scratch file is registered
  // nowhere.
  static std::unique_ptr<MemoryFile> Create(const std::string& path, bool scratch);
  ~MemoryFile() override;

  bool ReadAt(uint64_t offset, void* dst, size_t n, size_t* got, int* error) override;
  bool Size(uint64_t* size, int* error) override;
  bool TryLock(uint64_t byte, bool write, int* error) override;
  void Unlock(uint64_t byte) override;
  bool LockedElsewhere(uint64_t byte, bool write) override;
  void Close() override;

 protected:
  bool WriteAt(uint64_t offset, const void* src, size_t n, int* error) override;
  bool TruncateTo(uint64_t size, int* error) override;
  bool SyncData(int*) override { return true; }

 private:
  explicit MemoryFile(std::shared_ptr<Contents> contents);

  std::shared_ptr<Contents> contents_;
  uint64_t owner_;
};

namespace memory_files {

// Switches memory files on or off for the whole process.  Switching off
// forgets every memory file.
void Enable(bool on);
bool Enabled();
// Registers `bytes` as the file at `path`, replacing any file there; openers
// of the file it replaces keep theirs, as after a rename on disk.
void Put(const std::string& path, std::string_view bytes);
// The bytes of the file at `path`; empty when there is none.
std::string Get(const std::string& path);
// Forgets every file (files still open stay readable by their openers).
void Clear();
// The name under which folder `dir` ("" for the current one) holds `name`
// without regard to ASCII case, or `name` itself when it holds none.
std::string MatchEntry(const std::string& dir, const std::string& name);

// The name operations of block_file.h on memory files.
bool Rename(const std::string& from, const std::string& to, bool keep_existing, int* os_error);
void Remove(const std::string& path);
bool Exists(const std::string& path);
bool Stat(const std::string& path, struct stat* st);

}  // namespace memory_files

}  // namespace storage

#endif  // PRESTADORES_STORAGE_MEMORY_FILE_H_
