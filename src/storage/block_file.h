// An open file with positioned reads and writes, an optional write-back block
// cache, and byte-range locks.
//
// The cache may only be switched on while no other opener can change the file
// (exclusive use); otherwise every read and write goes straight to the file so
// that other work areas and processes see changes at once.
//
// Shared use may serve reads from a read-only shared mapping of the file
// (SetMapped) instead of a system call each: the mapping shows the same page
// cache that positioned reads and writes go through, so a change written by
// any opener is seen by the next read exactly as a positioned read would see
// it.  Bytes are only taken from the mapping below a length that an fstat
// has shown; a file cut shorter under the mapping (by another program) makes
// the read that touches a vanished page fall back to a positioned read,
// which then reports the short file, instead of killing the process: a bus
// error on a mapped page is caught, a page of zeros is put in its place and
// the mapping is dropped.  (Bytes of a cut page that still lies partly within
// the file read as zeros, as the system gives them.)
//
// Locks are open-file-description locks: they belong to this object's own
// open of the file, so two BlockFiles on the same file conflict with each
// other even inside one process, exactly as two processes do.  Locks are
// released when the file is closed.
//
// Memory files: while memory_files::Enable(true) is in force, every file is
// a buffer of this process registered under its path (see below), with the
// same contract, locks included; nothing reaches the file system.  Meant for
// fuzzing and tests, single-threaded.
#ifndef PRESTADORES_STORAGE_BLOCK_FILE_H_
#define PRESTADORES_STORAGE_BLOCK_FILE_H_

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace storage {

struct MemoryFile;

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
  bool is_open() const { return fd_ >= 0; }
  bool writable() const { return writable_; }
  const std::string& path() const { return path_; }

  // Trades places with `other`: open file, cache and name.
  void Swap(BlockFile& other);
  // Renames the open file to `to` (see RenameFile); its name becomes `to`.
  bool RenameTo(const std::string& to, int* os_error, RenameMode mode = RenameMode::kReplace);

  // Switches the block cache on or off; switching off flushes first.
  bool SetCached(bool cached);
  // Switches reads from a shared mapping on or off (used only while the
  // cache is off).  Without memory for the mapping, reads stay system calls.
  void SetMapped(bool mapped);

  // Reads up to n bytes at `offset`; *got receives the count read (short at
  // end of file).  False on an I/O error (errno in last_error()).
  bool Read(uint64_t offset, void* dst, size_t n, size_t* got);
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
  struct Slot {
    int64_t block = -1;
    size_t dirty_lo = 0, dirty_hi = 0;  // dirty byte range inside the block
    uint8_t* data = nullptr;            // kBlockSize bytes in one of arenas_
  };
  // Small blocks serve records read in index order (all over the file), one
  // page each; many of them keep a large table's working set (up to 64 MiB,
  // allocated as blocks are first used).
  static constexpr size_t kBlockSize = 4 * 1024;
  static constexpr size_t kSlots = 16384;
  // Slots of a file just cached; the table doubles as blocks further in are
  // used, up to kSlots.
  static constexpr size_t kFirstSlots = 64;

  Slot* Load(int64_t block);
  uint8_t* NewBlock();
  void ReleaseArenas();  // arenas back to the spares (slots must be cleared)
  static constexpr size_t kArenaBlocks = 64;
  bool WriteBack(Slot* s);
  void ListDirty();  // dirty_ from the slots themselves
  // Copies [offset, offset + n) from the mapping; false when that range is
  // not (or no longer) mapped, and the caller reads the file instead.
  bool MappedRead(uint64_t offset, uint8_t* dst, size_t n);
  bool Remap();  // maps the file as long as it is now
  void Unmap();

  ssize_t PRead(void* dst, size_t n, uint64_t offset);
  ssize_t PWrite(const void* src, size_t n, uint64_t offset);

  int fd_ = -1;
  std::shared_ptr<MemoryFile> mem_;  // a memory file instead of fd_
  uint64_t mem_owner_ = 0;           // whose locks are this open's
  bool writable_ = false;
  std::string path_;
  int last_error_ = 0;
  bool cached_ = false;
  uint64_t size_ = 0;  // logical size while cached
  std::vector<Slot> slots_;
  std::vector<uint32_t> dirty_;  // slots that may hold changes, by index
  std::vector<std::unique_ptr<uint8_t[]>> arenas_;
  size_t arena_used_ = 0;  // blocks handed out from the last arena
  bool mapped_ = false;
  const uint8_t* map_ = nullptr;  // nullptr: not mapped now
  size_t map_length_ = 0;         // bytes of address space mapped
  uint64_t map_valid_ = 0;        // the file's length when last looked at
  int map_range_ = -1;            // its entry in the bus-error table
  bool mark_pending_ = false;     // see MarkBeforeWriteBack
  uint64_t mark_offset_ = 0;
  uint8_t mark_byte_ = 0;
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

}  // namespace memory_files

// Lock bytes used by tables and indexes, far beyond any real file length.
inline constexpr uint64_t kOpenLockByte = 0x100000000ULL;    // shared: read lock; exclusive: write
inline constexpr uint64_t kAppendLockByte = 0x100000001ULL;  // header and append
inline constexpr uint64_t kRecordLockBase = 0x200000000ULL;  // + record number

}  // namespace storage

#endif  // PRESTADORES_STORAGE_BLOCK_FILE_H_
