// An open file with positioned reads and writes, an optional write-back block
// cache, and byte-range locks.  The bytes are reached through a FileBackend
// (file_backend.h): a file of the file system, or a memory file while
// memory files are on (memory_file.h), each with the same contract.
//
// The cache (block_cache.h) may only be switched on while no other opener
// can change the file (exclusive use); otherwise every read and write goes
// straight to the file so that other work areas and processes see changes
// at once.
//
// Shared use (SetMapped) may serve reads from a read-only shared mapping of
// the file instead of a system call each (mapped_file.h): the mapping shows
// the same page cache that positioned reads and writes go through, so a
// change written by any opener is seen by the next read exactly as a
// positioned read would see it; a file cut shorter under the mapping gives a
// short read, never a crash.
//
// Which reads could be stale: in shared use, those of a file on a network
// file system, whose client may keep pages and attributes of its own, and
// a mapping of such a file most of all.  None is: a network file is never
// mapped, and its reads are positioned reads that each follow a lock taken
// and dropped, the point where an NFS client drops what it keeps; each
// change is followed by one too, which sends it to the server
// (posix_file.h).  Exclusive use reads from its own cache, which nobody
// else can make stale.
//
// Locks are open-file-description locks: they belong to this object's own
// open of the file, so two BlockFiles on the same file conflict with each
// other even inside one process, exactly as two processes do.  Locks are
// released when the file is closed.
//
// Every change goes through the write seam (write_seam.h).
#ifndef PRESTADORES_STORAGE_BLOCK_FILE_H_
#define PRESTADORES_STORAGE_BLOCK_FILE_H_

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "storage/block_cache.h"
#include "storage/bus_guard.h"
#include "storage/file_backend.h"
#include "storage/mapped_file.h"
#include "storage/memory_file.h"

namespace storage {

// What a rename does when its target name is taken.
enum class RenameMode {
  kReplace,       // the target is replaced, atomically
  kKeepExisting,  // the rename fails with EEXIST and the target stays as it is
};

class BlockFile {
 public:
  BlockFile() = default;
  ~BlockFile();
  BlockFile(const BlockFile&) = delete;
  BlockFile& operator=(const BlockFile&) = delete;

  // Opens an existing regular file without blocking (a FIFO or device is
  // refused with ENOTSUP, a folder with EISDIR, before anything is read).  On
  // failure returns false and sets *os_error.
  bool Open(const std::string& path, bool writable, int* os_error);
  // Creates (or empties) a regular file for reading and writing.
  bool Create(const std::string& path, int* os_error);
  // Closes without flushing: call Flush first when the cache holds changes.
  void Close();
  bool is_open() const { return file_ != nullptr; }
  bool writable() const { return writable_; }
  const std::string& path() const { return path_; }

  // Trades places with `other`: open file, cache and name.
  void Swap(BlockFile& other);
  // Renames the open file to `to` (see RenameFile); its name becomes `to`.
  bool RenameTo(const std::string& to, int* os_error, RenameMode mode = RenameMode::kReplace);

  // Switches the block cache on or off; switching off flushes first.
  bool SetCached(bool cached);
  // Switches shared use, and with it reads from a shared mapping, on or off
  // (used only while the cache is off).  Files that no mapping shows current
  // (network and memory files), or a mapping that cannot be made, leave
  // reads as positioned reads.
  void SetMapped(bool mapped);

  // Reads up to n bytes at `offset`; *got receives the count read (short at
  // end of file).  False on an I/O error (errno in last_error()).
  bool Read(uint64_t offset, void* dst, size_t n, size_t* got) {
    if (const uint8_t* in = Loaded(offset, n)) {
      std::memcpy(dst, in, n);
      *got = n;
      return true;
    }
    if (ReadMapped(offset, dst, n)) {
      *got = n;
      return true;
    }
    return ReadFrom(offset, dst, n, got);
  }
  // Shared use: the n bytes at `offset` straight from the mapping when it
  // shows them all; false (read them with Read, which goes the long way and
  // settles the mapping) otherwise, also when the file was cut under it.
  bool ReadMapped(uint64_t offset, void* dst, size_t n) const {
    if (mapped_ == nullptr || n == 0) return false;
    const uint8_t* at = mapped_->View(offset, n);
    return at != nullptr && bus_guard::Copy(dst, at, n);
  }
  // The bytes [offset, offset + n) in place when the cache holds them in one
  // block, else nullptr (read them with Read).  Valid until the next call.
  const uint8_t* Loaded(uint64_t offset, size_t n) const {
    return cache_ != nullptr ? cache_->Loaded(offset, n) : nullptr;
  }
  // A hint that the n bytes at `offset` will be read soon: each cache line
  // of them, in its cached block or mapped page, is brought towards the
  // processor.  Never reads the file, never fails.
  void Prefetch(uint64_t offset, size_t n) const {
    if (cache_ != nullptr) {
      cache_->Prefetch(offset, n);
    } else if (file_ != nullptr) {
      file_->Prefetch(offset, n);
    }
  }
  // Reads exactly n bytes; false on short read or error.
  bool ReadExact(uint64_t offset, void* dst, size_t n);
  bool Write(uint64_t offset, const void* src, size_t n);
  // Writes at once, past the cache (which is kept in step): for a mark that
  // must reach the file before any cached change does.
  bool WriteThrough(uint64_t offset, const void* src, size_t n);
  // Cached use: before the first block of the next write-back (a flush, or
  // a changed block making room for another) goes to the file, `byte` is
  // written at `offset` straight to the file, once.  A flush that has only
  // the block holding `offset` to write skips it: that one write carries
  // the block as it stands.  For a mark that must be in the file before any
  // cached change is.
  void MarkBeforeWriteBack(uint64_t offset, uint8_t byte);
  // Writes cached changes to the file, in file order; with `last_block`,
  // that block goes last.
  bool Flush(int64_t last_block = -1);
  // Flushes and asks the system to put the file's contents on disk.
  bool Sync();
  // Sets the file's length (the cache is flushed first).
  bool Truncate(uint64_t size);
  // Current length, counting writes still in the cache.
  uint64_t Size();
  int last_error() const { return last_error_; }

  // Non-blocking lock of one byte; `exclusive` selects a write lock, else a
  // read lock.  True when the lock is held.
  bool TryLock(uint64_t byte, bool exclusive);
  // Waits for the lock at most `max_ms` milliseconds.
  bool LockWait(uint64_t byte, bool exclusive, int max_ms);
  void Unlock(uint64_t byte);
  // True when some other open file description holds a lock on `byte` that
  // conflicts with a lock of the given kind.
  bool LockedElsewhere(uint64_t byte, bool exclusive);

 private:
  bool ReadFrom(uint64_t offset, void* dst, size_t n, size_t* got);

  std::unique_ptr<FileBackend> file_;  // nullptr: closed
  MappedFile* mapped_ = nullptr;       // file_ when it is a mapping
  std::unique_ptr<BlockCache> cache_;  // nullptr: not cached
  bool writable_ = false;
  std::string path_;
  int last_error_ = 0;
};

// Renames `from` to `to` and syncs the folder of `to`.  False with *os_error
// on failure.
bool RenameFile(const std::string& from, const std::string& to, int* os_error,
                RenameMode mode = RenameMode::kReplace);
// True when something (a file, a folder, a link, dangling or not) has the
// name `path`.
bool NameTaken(const std::string& path);
// Removes a file; true when it is gone (or was not there).
bool RemoveFile(const std::string& path);
// stat() of the path, or of the memory file registered under it (a regular
// file; st_ino tells files apart).
bool StatFile(const std::string& path, struct stat* st);

// Lock bytes used by tables and indexes, far beyond any real file length.
inline constexpr uint64_t kOpenLockByte = 0x100000000ULL;    // shared: read lock; exclusive: write
inline constexpr uint64_t kAppendLockByte = 0x100000001ULL;  // header and append
inline constexpr uint64_t kRecordLockBase = 0x200000000ULL;  // + record number
// Taken and dropped at once by readers of network files (posix_file.h);
// past the index's lock byte (cdx_file.h).
inline constexpr uint64_t kRefreshLockByte = 0x100000003ULL;

}  // namespace storage

#endif  // PRESTADORES_STORAGE_BLOCK_FILE_H_
