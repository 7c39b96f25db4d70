// Reads from a read-only shared mapping of a file, laid over the file's own
// backend, which does everything else (writes, locks, length) and serves
// every read the mapping cannot.
//
// The mapping shows the same page cache that positioned reads and writes go
// through, so a change written by any opener of a local file is seen by the
// next read exactly as a positioned read would see it.  Bytes are only taken
// from the mapping below a length that an fstat has shown; the mapping
// leaves room to grow, and is made again when the file outgrows it.  A file
// cut shorter under the mapping (by another program) makes the read that
// touches a vanished page stop (bus_guard.h); the mapping is dropped and
// the read goes to the file, which then reports the short file.  (Bytes of
// a cut page that still lies partly within the file read as zeros, as the
// system gives them.)
//
// The mapping is made at the first read, and counted with bus_guard::Hold
// while it lives.  Files that no mapping shows current (MapDescriptor -1)
// are not mapped: Over hands them back as they are.
#ifndef PRESTADORES_STORAGE_MAPPED_FILE_H_
#define PRESTADORES_STORAGE_MAPPED_FILE_H_

#include <algorithm>
#include <memory>

#include "storage/file_backend.h"

namespace storage {

class MappedFile final : public FileBackend {
 public:
  // `file` with a mapping over it, or `file` itself when it cannot be
  // mapped (or already is).
  static std::unique_ptr<FileBackend> Over(std::unique_ptr<FileBackend> file);
  // The file under the mapping (the mapping is dropped), or `file` itself
  // when it is not mapped.
  static std::unique_ptr<FileBackend> Under(std::unique_ptr<FileBackend> file);
  ~MappedFile() override;

  bool ReadAt(uint64_t offset, void* dst, size_t n, size_t* got, int* error) override;
  // A prefetch of a mapped page touches nothing: a page cut from the file
  // meanwhile is not read, so it cannot stop the process.
  void Prefetch(uint64_t offset, size_t n) const override {
    if (offset < map_valid_)
      PrefetchLines(map_ + offset, std::min<uint64_t>(n, map_valid_ - offset));
  }
  // The mapped bytes [offset, offset + n) when the mapping, as last looked
  // at, shows them all, else nullptr (ReadAt then maps again or reads).
  // Only for bus_guard::Copy: the file may be cut under them.
  const uint8_t* View(uint64_t offset, size_t n) const {
    return map_ != nullptr && offset + n <= map_valid_ ? map_ + offset : nullptr;
  }
  bool Size(uint64_t* size, int* error) override { return file_->Size(size, error); }
  bool TryLock(uint64_t byte, bool write, int* error) override {
    return file_->TryLock(byte, write, error);
  }
  void Unlock(uint64_t byte) override { file_->Unlock(byte); }
  bool LockedElsewhere(uint64_t byte, bool write) override {
    return file_->LockedElsewhere(byte, write);
  }
  void Close() override;
  void SetShared(bool shared) override { file_->SetShared(shared); }

 protected:
  bool WriteAt(uint64_t offset, const void* src, size_t n, int* error) override {
    return file_->WriteAt(offset, src, n, error);
  }
  bool TruncateTo(uint64_t size, int* error) override;
  bool SyncData(int* error) override { return file_->SyncData(error); }

 private:
  explicit MappedFile(std::unique_ptr<FileBackend> file);
  // Copies [offset, offset + n) from the mapping; false when that range is
  // not (or no longer) mapped, and the caller reads the file instead.
  bool MappedRead(uint64_t offset, void* dst, size_t n);
  bool Remap();  // maps the file as long as it is now
  void Unmap();

  std::unique_ptr<FileBackend> file_;
  int fd_;
  const uint8_t* map_ = nullptr;  // nullptr: not mapped now
  size_t map_length_ = 0;         // bytes of address space mapped
  uint64_t map_valid_ = 0;        // the file's length when last looked at
};

}  // namespace storage

#endif  // PRESTADORES_STORAGE_MAPPED_FILE_H_
