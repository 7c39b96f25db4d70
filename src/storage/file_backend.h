// One way to reach the bytes of an open file: positioned reads and writes,
// its length, a cut, a sync, one-byte locks and the close.  BlockFile holds
// one of these and knows nothing more of where the bytes live.
//
// Implementations: PosixFile (a file of the file system, posix_file.h),
// MemoryFile (a buffer of this process, memory_file.h) and MappedFile (reads
// from a shared mapping, laid over a PosixFile, mapped_file.h).
//
// A failing call returns false and puts an errno value in *error.  A read
// or write covers the whole range before it returns (an interrupted system
// call is repeated); only end of file makes a read short, and a write that
// the system takes none of fails with ENOSPC.
//
// Every change (Write, Truncate, Sync) first asks the write seam
// (write_seam.h); when the seam stops it, nothing happens and the call
// reports success.  Implementations supply the unchecked *At/*Data forms.
//
// Locks cover one byte each, a write lock or a read lock, and never wait.
// They belong to this opener alone: two openers of one file conflict even
// inside one process, as two processes do.  They go when the file closes.
#ifndef PRESTADORES_STORAGE_FILE_BACKEND_H_
#define PRESTADORES_STORAGE_FILE_BACKEND_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace storage {

// Asks for the cache lines of the n bytes at `p` ahead of their use: those
// of the first, middle and last byte, which are every line of up to 192
// bytes (a record of a few dozen bytes seldom sits in one line).
inline void PrefetchLines(const uint8_t* p, size_t n) {
  if (n == 0) return;
  __builtin_prefetch(p);
  if (n > 128) __builtin_prefetch(p + n / 2);
  __builtin_prefetch(p + n - 1);
  // The compiler takes a function that only prefetches for one without
  // effect and may drop calls to it, with the prefetches; this empty
  // statement counts as an effect.
  asm volatile("" : : "r"(p));
}

class FileBackend {
 public:
  virtual ~FileBackend() = default;

  // Reads up to n bytes at `offset`; *got receives the count (short only at
  // end of file).
  virtual bool ReadAt(uint64_t offset, void* dst, size_t n, size_t* got, int* error) = 0;
  // Changes, through the write seam.
  bool Write(uint64_t offset, const void* src, size_t n, int* error);
  bool Truncate(uint64_t size, int* error);
  bool Sync(int* error);  // puts the file's contents on disk
  virtual bool Size(uint64_t* size, int* error) = 0;

  virtual bool TryLock(uint64_t byte, bool write, int* error) = 0;
  virtual void Unlock(uint64_t byte) = 0;
  // True when another opener holds a lock on `byte` that conflicts with a
  // lock of the given kind.
  virtual bool LockedElsewhere(uint64_t byte, bool write) = 0;
  virtual void Close() = 0;

  // Shared use: other openers may change the file between two calls, and
  // each read must show what they have finished (see block_file.h).
  virtual void SetShared(bool shared) { (void)shared; }
  // A descriptor whose shared mapping shows the file's current bytes, or -1
  // when no mapping of this file does (memory files, network files).
  virtual int MapDescriptor() const { return -1; }
  // A hint that the n bytes at `offset` will be read soon; never reads,
  // never fails (see BlockFile::Prefetch).
  virtual void Prefetch(uint64_t offset, size_t n) const {
    (void)offset;
    (void)n;
  }

 protected:
  friend class MappedFile;  // passes changes on to the file under it
  virtual bool WriteAt(uint64_t offset, const void* src, size_t n, int* error) = 0;
  virtual bool TruncateTo(uint64_t size, int* error) = 0;
  virtual bool SyncData(int* error) = 0;
};

// Opens an existing regular file: a memory file while memory files are on
// (memory_file.h), else a file of the file system.
std::unique_ptr<FileBackend> OpenFileBackend(const std::string& path, bool writable, int* os_error);
// Creates (or empties) a file for reading and writing.  A `scratch` file
// gets no name: nobody else sees it, and it is gone once closed.
std::unique_ptr<FileBackend> CreateFileBackend(const std::string& path, bool scratch,
                                               int* os_error);

}  // namespace storage

#endif  // PRESTADORES_STORAGE_FILE_BACKEND_H_
