#include "storage/block_file.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "storage/write_seam.h"

namespace storage {

// A file of the memory-file seam: its bytes and the locks its openers hold.
struct MemoryFile {
  struct Lock {
    uint64_t owner;
    uint64_t byte;
    bool write;
  };
  std::vector<uint8_t> data;
  std::vector<Lock> locks;
};

namespace {

// Stands for the descriptor of a memory file; never given to the system.
constexpr int kMemoryFd = 1 << 30;

bool memory_on = false;
uint64_t memory_owners = 0;

std::map<std::string, std::shared_ptr<MemoryFile>>& MemoryRegistry() {
  static std::map<std::string, std::shared_ptr<MemoryFile>> files;
  return files;
}

std::shared_ptr<MemoryFile> FindMemoryFile(const std::string& path) {
  auto it = MemoryRegistry().find(path);
  return it == MemoryRegistry().end() ? nullptr : it->second;
}

bool IsRegular(int fd, int* os_error) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *os_error = errno;
    return false;
  }
  if (S_ISREG(st.st_mode)) return true;
  *os_error = S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
  return false;
}

// Address ranges of the files mapped for reading, for the bus-error
// handler, which may only look at plain atomics.
struct MappedRange {
  std::atomic<uintptr_t> begin{0};  // 0: entry free
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> faulted{false};
};
constexpr int kMaxMapped = 1024;
MappedRange mapped_ranges[kMaxMapped];
std::atomic<int> mapped_high{0};  // entries in use lie below this
std::mutex mapped_mutex;          // taking and freeing entries
struct sigaction previous_bus_action;
uintptr_t page_size = 4096;

// A read from a mapped page that the file no longer reaches: a page of zeros
// goes in its place, the read finishes and the entry tells its owner.  A
// bus error anywhere else goes on to the handler that was there before.
void OnBusError(int sig, siginfo_t* info, void* context) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  const int high = mapped_high.load(std::memory_order_acquire);
  for (int i = 0; i < high; ++i) {
    MappedRange& r = mapped_ranges[i];
    const uintptr_t begin = r.begin.load(std::memory_order_acquire);
    if (begin == 0 || at < begin || at >= r.end.load(std::memory_order_acquire)) continue;
    void* page = reinterpret_cast<void*>(at & ~(page_size - 1));
    if (mmap(page, page_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
        MAP_FAILED) {
      break;
    }
    r.faulted.store(true, std::memory_order_relaxed);
    return;
  }
  if (previous_bus_action.sa_flags & SA_SIGINFO) {
    previous_bus_action.sa_sigaction(sig, info, context);
  } else if (previous_bus_action.sa_handler != SIG_DFL &&
             previous_bus_action.sa_handler != SIG_IGN) {
    previous_bus_action.sa_handler(sig);
  } else {
    // The default action, taken when the faulting instruction runs again.
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGBUS, &dfl, nullptr);
  }
}

bool InstallBusHandler() {
  static const bool installed = [] {
    page_size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = OnBusError;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    return sigaction(SIGBUS, &sa, &previous_bus_action) == 0;
  }();
  return installed;
}

int TakeRange(const void* begin, size_t length) {
  std::lock_guard<std::mutex> lock(mapped_mutex);
  for (int i = 0; i < kMaxMapped; ++i) {
    MappedRange& r = mapped_ranges[i];
    if (r.begin.load(std::memory_order_relaxed) != 0) continue;
    r.faulted.store(false, std::memory_order_relaxed);
    r.end.store(reinterpret_cast<uintptr_t>(begin) + length, std::memory_order_release);
    r.begin.store(reinterpret_cast<uintptr_t>(begin), std::memory_order_release);
    if (i >= mapped_high.load(std::memory_order_relaxed)) {
      mapped_high.store(i + 1, std::memory_order_release);
    }
    return i;
  }
  return -1;
}

void FreeRange(int i) {
  std::lock_guard<std::mutex> lock(mapped_mutex);
  mapped_ranges[i].begin.store(0, std::memory_order_release);
}

}  // namespace

BlockFile::~BlockFile() { Close(); }

bool BlockFile::Open(const std::string& path, bool writable, int* os_error) {
  Close();
  if (memory_on) {
    mem_ = FindMemoryFile(path);
    if (mem_ == nullptr) {
      *os_error = ENOENT;
      return false;
    }
    fd_ = kMemoryFd;
    mem_owner_ = ++memory_owners;
    writable_ = writable;
    path_ = path;
    return true;
  }
  // Non-blocking, so that a FIFO or device named like a table does not
  // stall the open; anything but a regular file is refused before a byte is
  // read from it.
  int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    *os_error = errno;
    return false;
  }
  if (!IsRegular(fd, os_error)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  writable_ = writable;
  path_ = path;
  return true;
}

bool BlockFile::Create(const std::string& path, int* os_error) {
  Close();
  // A process stopped by the write seam creates nothing: it goes on with a
  // nameless scratch file.
  const bool pass = write_seam::Pass();
  if (memory_on) {
    std::shared_ptr<MemoryFile>& named = MemoryRegistry()[path];
    if (named == nullptr) named = std::make_shared<MemoryFile>();
    mem_ = pass ? named : std::make_shared<MemoryFile>();
    mem_->data.clear();
    fd_ = kMemoryFd;
    mem_owner_ = ++memory_owners;
    writable_ = true;
    path_ = path;
    return true;
  }
  int fd = pass ? ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666)
                : ::open("/tmp", O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd < 0) {
    *os_error = errno;
    return false;
  }
  if (!IsRegular(fd, os_error) || ::ftruncate(fd, 0) != 0) {
    if (*os_error == 0) *os_error = errno;
    ::close(fd);
    return false;
  }
  fd_ = fd;
  writable_ = true;
  path_ = path;
  return true;
}

void BlockFile::Close() {
  Unmap();
  mapped_ = false;
  if (mem_ != nullptr) {
    std::erase_if(mem_->locks, [&](const MemoryFile::Lock& l) { return l.owner == mem_owner_; });
    mem_.reset();
  } else if (fd_ >= 0) {
    ::close(fd_);
  }
  fd_ = -1;
  cached_ = false;
  mark_pending_ = false;
  slots_.clear();
  dirty_.clear();
  ReleaseArenas();
}

void BlockFile::Swap(BlockFile& other) {
  std::swap(fd_, other.fd_);
  std::swap(mem_, other.mem_);
  std::swap(mem_owner_, other.mem_owner_);
  std::swap(writable_, other.writable_);
  std::swap(path_, other.path_);
  std::swap(last_error_, other.last_error_);
  std::swap(cached_, other.cached_);
  std::swap(size_, other.size_);
  std::swap(slots_, other.slots_);
  std::swap(dirty_, other.dirty_);
  std::swap(mark_pending_, other.mark_pending_);
  std::swap(mark_offset_, other.mark_offset_);
  std::swap(mark_byte_, other.mark_byte_);
  std::swap(arenas_, other.arenas_);
  std::swap(arena_used_, other.arena_used_);
  std::swap(mapped_, other.mapped_);
  std::swap(map_, other.map_);
  std::swap(map_length_, other.map_length_);
  std::swap(map_valid_, other.map_valid_);
  std::swap(map_range_, other.map_range_);
}

bool BlockFile::RenameTo(const std::string& to, int* os_error, RenameMode mode) {
  if (!RenameFile(path_, to, os_error, mode)) return false;
  path_ = to;
  return true;
}

bool BlockFile::SetCached(bool cached) {
  if (cached == cached_) return true;
  if (!cached) {
    bool ok = Flush();
    slots_.clear();
    dirty_.clear();
    ReleaseArenas();
    cached_ = false;
    return ok;
  }
  if (mem_ != nullptr) {
    size_ = mem_->data.size();
  } else {
    struct stat st;
    if (fstat(fd_, &st) != 0) {
      last_error_ = errno;
      return false;
    }
    size_ = static_cast<uint64_t>(st.st_size);
  }
  slots_.clear();
  dirty_.clear();
  ReleaseArenas();
  slots_.resize(kFirstSlots);
  cached_ = true;
  return true;
}

void BlockFile::SetMapped(bool mapped) {
  if (!mapped) Unmap();
  mapped_ = mapped && mem_ == nullptr && InstallBusHandler();
}

void BlockFile::Unmap() {
  if (map_ == nullptr) return;
  FreeRange(map_range_);
  munmap(const_cast<uint8_t*>(map_), map_length_);
  map_ = nullptr;
  map_length_ = 0;
  map_valid_ = 0;
  map_range_ = -1;
}

bool BlockFile::Remap() {
  struct stat st;
  if (fstat(fd_, &st) != 0) return false;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (map_ != nullptr && size <= map_length_) {
    map_valid_ = size;
    return true;
  }
  Unmap();
  if (size == 0 || size > SIZE_MAX / 2) return false;
  // Room to grow, so that a file that others append to is not mapped again
  // for every record.
  const size_t pages = (static_cast<size_t>(size + size / 4) + page_size - 1) / page_size;
  const size_t length = pages * page_size;
  void* at = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd_, 0);
  if (at == MAP_FAILED) return false;
  const int range = TakeRange(at, length);
  if (range < 0) {
    munmap(at, length);
    return false;
  }
  map_ = static_cast<const uint8_t*>(at);
  map_length_ = length;
  map_valid_ = size;
  map_range_ = range;
  return true;
}

bool BlockFile::MappedRead(uint64_t offset, uint8_t* dst, size_t n) {
  if (offset + n > map_valid_ || map_ == nullptr) {
    if (!Remap() || offset + n > map_valid_) return false;
  }
  MappedRange& range = mapped_ranges[map_range_];
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(dst, map_ + offset, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (range.faulted.load(std::memory_order_relaxed)) {
    // The file was cut under the mapping: read it the ordinary way.
    Unmap();
    return false;
  }
  return true;
}

void BlockFile::MarkBeforeWriteBack(uint64_t offset, uint8_t byte) {
  mark_pending_ = true;
  mark_offset_ = offset;
  mark_byte_ = byte;
}

bool BlockFile::WriteBack(Slot* s) {
  if (s->dirty_hi <= s->dirty_lo) return true;
  if (mark_pending_) {
    // Straight to the file, ahead of the block.
    mark_pending_ = false;
    cached_ = false;
    const bool ok = Write(mark_offset_, &mark_byte_, 1);
    cached_ = true;
    if (!ok) {
      mark_pending_ = true;
      return false;
    }
  }
  if (!write_seam::Pass()) {
    s->dirty_lo = s->dirty_hi = 0;
    return true;
  }
  uint64_t base = static_cast<uint64_t>(s->block) * kBlockSize;
  size_t lo = s->dirty_lo, hi = s->dirty_hi;
  while (lo < hi) {
    ssize_t n = PWrite(s->data + lo, hi - lo, base + lo);
    if (n < 0) {
      if (errno == EINTR) continue;
      last_error_ = errno;
      return false;
    }
    if (n == 0) {
      last_error_ = ENOSPC;
      return false;
    }
    lo += static_cast<size_t>(n);
  }
  s->dirty_lo = s->dirty_hi = 0;
  return true;
}

namespace {

// Arenas of closed caches, kept for the next one: memory fresh from the
// system costs a page fault per page on first use, which would cost more
// than the reads that fill it.  Bounded; guarded for callers on several
// threads.
std::mutex spare_mutex;
std::vector<std::unique_ptr<uint8_t[]>> spare_arenas;
constexpr size_t kMaxSpareArenas = 64;  // 16 MiB

}  // namespace

uint8_t* BlockFile::NewBlock() {
  // Blocks come from arenas of many at a time: one allocation instead of
  // one per block, given back whole when the cache goes.
  if (arena_used_ == kArenaBlocks || arenas_.empty()) {
    std::unique_ptr<uint8_t[]> arena;
    {
      std::lock_guard<std::mutex> lock(spare_mutex);
      if (!spare_arenas.empty()) {
        arena = std::move(spare_arenas.back());
        spare_arenas.pop_back();
      }
    }
    if (!arena) arena.reset(new uint8_t[kArenaBlocks * kBlockSize]);
    arenas_.push_back(std::move(arena));
    arena_used_ = 0;
  }
  return arenas_.back().get() + kBlockSize * arena_used_++;
}

void BlockFile::ReleaseArenas() {
  std::lock_guard<std::mutex> lock(spare_mutex);
  for (auto& arena : arenas_) {
    if (spare_arenas.size() < kMaxSpareArenas) spare_arenas.push_back(std::move(arena));
  }
  arenas_.clear();
  arena_used_ = 0;
}

void BlockFile::ListDirty() {
  dirty_.clear();
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].dirty_hi > slots_[i].dirty_lo) dirty_.push_back(static_cast<uint32_t>(i));
  }
}

BlockFile::Slot* BlockFile::Load(int64_t block) {
  if (static_cast<uint64_t>(block) >= slots_.size() && slots_.size() < kSlots) {
    // More slots as the file grows: a block's slot only ever splits in two,
    // so no two blocks meet in the larger table.
    size_t size = slots_.size();
    while (size <= static_cast<uint64_t>(block) && size < kSlots) size *= 2;
    std::vector<Slot> grown(size);
    for (Slot& old : slots_) {
      if (old.block >= 0) grown[static_cast<size_t>(old.block) % size] = std::move(old);
    }
    slots_.swap(grown);
    ListDirty();
  }
  Slot& s = slots_[static_cast<size_t>(block) % slots_.size()];
  if (s.block == block) return &s;
  if (!WriteBack(&s)) return nullptr;
  if (s.data == nullptr) s.data = NewBlock();
  uint64_t base = static_cast<uint64_t>(block) * kBlockSize;
  size_t have = 0;
  if (base < size_) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kBlockSize, size_ - base));
    while (have < want) {
      ssize_t n = PRead(s.data + have, want - have, base + have);
      if (n < 0) {
        if (errno == EINTR) continue;
        last_error_ = errno;
        s.block = -1;
        return nullptr;
      }
      if (n == 0) break;
      have += static_cast<size_t>(n);
    }
  }
  std::memset(s.data + have, 0, kBlockSize - have);
  s.block = block;
  return &s;
}

bool BlockFile::Read(uint64_t offset, void* dst, size_t n, size_t* got) {
  *got = 0;
  uint8_t* out = static_cast<uint8_t*>(dst);
  if (!cached_) {
    if (mapped_ && n > 0 && MappedRead(offset, out, n)) {
      *got = n;
      return true;
    }
    while (*got < n) {
      ssize_t r = PRead(out + *got, n - *got, offset + *got);
      if (r < 0) {
        if (errno == EINTR) continue;
        last_error_ = errno;
        return false;
      }
      if (r == 0) break;
      *got += static_cast<size_t>(r);
    }
    return true;
  }
  if (offset >= size_) return true;
  n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
  while (*got < n) {
    uint64_t pos = offset + *got;
    Slot* s = Load(static_cast<int64_t>(pos / kBlockSize));
    if (s == nullptr) return false;
    size_t in = static_cast<size_t>(pos % kBlockSize);
    size_t take = std::min(n - *got, kBlockSize - in);
    std::memcpy(out + *got, s->data + in, take);
    *got += take;
  }
  return true;
}

bool BlockFile::ReadExact(uint64_t offset, void* dst, size_t n) {
  size_t got = 0;
  return Read(offset, dst, n, &got) && got == n;
}

bool BlockFile::Write(uint64_t offset, const void* src, size_t n) {
  const uint8_t* in = static_cast<const uint8_t*>(src);
  if (!cached_) {
    if (!write_seam::Pass()) return true;
    size_t done = 0;
    while (done < n) {
      ssize_t r = PWrite(in + done, n - done, offset + done);
      if (r < 0) {
        if (errno == EINTR) continue;
        last_error_ = errno;
        return false;
      }
      if (r == 0) {
        last_error_ = ENOSPC;
        return false;
      }
      done += static_cast<size_t>(r);
    }
    return true;
  }
  size_t done = 0;
  while (done < n) {
    uint64_t pos = offset + done;
    Slot* s = Load(static_cast<int64_t>(pos / kBlockSize));
    if (s == nullptr) return false;
    size_t at = static_cast<size_t>(pos % kBlockSize);
    size_t take = std::min(n - done, kBlockSize - at);
    std::memcpy(s->data + at, in + done, take);
    if (s->dirty_hi <= s->dirty_lo) {
      if (dirty_.size() >= 2 * slots_.size()) {
        // Blocks written back on eviction and changed again: keep the list
        // no longer than the table.
        ListDirty();
      }
      dirty_.push_back(static_cast<uint32_t>(s - slots_.data()));
      s->dirty_lo = at;
      s->dirty_hi = at + take;
    } else {
      s->dirty_lo = std::min(s->dirty_lo, at);
      s->dirty_hi = std::max(s->dirty_hi, at + take);
    }
    done += take;
  }
  size_ = std::max(size_, offset + n);
  return true;
}

bool BlockFile::WriteThrough(uint64_t offset, const void* src, size_t n) {
  if (!cached_) return Write(offset, src, n);
  if (!Write(offset, src, n)) return false;
  cached_ = false;
  bool ok = Write(offset, src, n);
  cached_ = true;
  return ok;
}

bool BlockFile::Flush(int64_t last_block) {
  if (!cached_) return true;
  // Write blocks in file order so that a growing file is extended without
  // holes.
  // Only the slots written since the last flush: a commit after each
  // record must not cost a walk over every cached block.
  std::vector<Slot*> dirty;
  dirty.reserve(dirty_.size());
  for (uint32_t i : dirty_) {
    Slot& s = slots_[i];
    if (s.block >= 0 && s.dirty_hi > s.dirty_lo) dirty.push_back(&s);
  }
  std::sort(dirty.begin(), dirty.end(), [last_block](Slot* a, Slot* b) {
    if ((a->block == last_block) != (b->block == last_block)) return b->block == last_block;
    return a->block < b->block;
  });
  if (mark_pending_ && dirty.size() == 1 &&
      dirty[0]->block == static_cast<int64_t>(mark_offset_ / kBlockSize)) {
    mark_pending_ = false;  // one write: the block as it stands
  }
  for (Slot* s : dirty) {
    if (!WriteBack(s)) return false;
  }
  dirty_.clear();
  return true;
}

bool BlockFile::Truncate(uint64_t size) {
  if (!Flush()) return false;
  if (mem_ != nullptr) {
    if (write_seam::Pass()) mem_->data.resize(size);
  } else if (write_seam::Pass() && ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    last_error_ = errno;
    return false;
  }
  if (map_valid_ > size) map_valid_ = size;
  if (cached_) {
    size_ = size;
    // Drop blocks past the new end so stale bytes are not read back.
    for (Slot& s : slots_) {
      if (s.block >= 0 && static_cast<uint64_t>(s.block) * kBlockSize >= size) s.block = -1;
      if (s.block >= 0) {
        uint64_t base = static_cast<uint64_t>(s.block) * kBlockSize;
        if (base + kBlockSize > size) {
          size_t keep = static_cast<size_t>(size - base);
          std::memset(s.data + keep, 0, kBlockSize - keep);
        }
      }
    }
  }
  return true;
}

bool BlockFile::Sync() {
  if (!Flush()) return false;
  if (mem_ == nullptr && write_seam::Pass() && ::fsync(fd_) != 0) {
    last_error_ = errno;
    return false;
  }
  return true;
}

uint64_t BlockFile::Size() {
  if (cached_) return size_;
  if (mem_ != nullptr) return mem_->data.size();
  struct stat st;
  if (fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

namespace {

struct flock MakeLock(uint64_t byte, short type) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(byte);
  fl.l_len = 1;
  return fl;
}

}  // namespace

bool BlockFile::TryLock(uint64_t byte, bool exclusive) {
  // A read-only descriptor cannot take a write lock; it takes a read lock,
  // which still keeps every writer out.
  short type = exclusive && writable_ ? F_WRLCK : F_RDLCK;
  if (mem_ != nullptr) {
    const bool write = type == F_WRLCK;
    MemoryFile::Lock* own = nullptr;
    for (MemoryFile::Lock& l : mem_->locks) {
      if (l.byte != byte) continue;
      if (l.owner == mem_owner_) {
        own = &l;
      } else if (write || l.write) {
        last_error_ = EAGAIN;
        return false;
      }
    }
    if (own != nullptr) {
      own->write = write;
    } else {
      mem_->locks.push_back(MemoryFile::Lock{mem_owner_, byte, write});
    }
    return true;
  }
  struct flock fl = MakeLock(byte, type);
  while (fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
    if (errno == EINTR) continue;
    last_error_ = errno;
    return false;
  }
  return true;
}

bool BlockFile::LockWait(uint64_t byte, bool exclusive, int max_ms) {
  for (int waited = 0;; ++waited) {
    if (TryLock(byte, exclusive)) return true;
    if (waited >= max_ms) return false;
    struct timespec ts = {0, 1000 * 1000};
    nanosleep(&ts, nullptr);
  }
}

void BlockFile::Unlock(uint64_t byte) {
  if (mem_ != nullptr) {
    std::erase_if(mem_->locks, [&](const MemoryFile::Lock& l) {
      return l.owner == mem_owner_ && l.byte == byte;
    });
    return;
  }
  struct flock fl = MakeLock(byte, F_UNLCK);
  fcntl(fd_, F_OFD_SETLK, &fl);
}

bool BlockFile::LockedElsewhere(uint64_t byte, bool exclusive) {
  if (mem_ != nullptr) {
    for (const MemoryFile::Lock& l : mem_->locks) {
      if (l.byte == byte && l.owner != mem_owner_ && (exclusive || l.write)) return true;
    }
    return false;
  }
  struct flock fl = MakeLock(byte, exclusive ? F_WRLCK : F_RDLCK);
  if (fcntl(fd_, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

bool RenameFile(const std::string& from, const std::string& to, int* os_error, RenameMode mode) {
  if (!write_seam::Pass()) return true;
  const bool keep = mode == RenameMode::kKeepExisting;
  if (memory_on) {
    std::shared_ptr<MemoryFile> f = FindMemoryFile(from);
    if (f == nullptr || (keep && FindMemoryFile(to) != nullptr)) {
      *os_error = f == nullptr ? ENOENT : EEXIST;
      return false;
    }
    MemoryRegistry().erase(from);
    MemoryRegistry()[to] = std::move(f);
    return true;
  }
  int done = -1;
  if (keep) {
    done = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    // A file system without the flag: look first, then rename.  Only this
    // program's single copy creates tables there, so nothing comes between.
    if (done != 0 && (errno == EINVAL || errno == ENOSYS)) {
      if (NameTaken(to)) {
        errno = EEXIST;
      } else {
        done = ::rename(from.c_str(), to.c_str());
      }
    }
  } else {
    done = ::rename(from.c_str(), to.c_str());
  }
  if (done != 0) {
    *os_error = errno;
    return false;
  }
  // Make the new name last: sync the folder that holds it.
  const size_t slash = to.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : to.substr(0, slash + 1);
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    if (write_seam::Pass()) ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool RemoveFile(const std::string& path) {
  if (!write_seam::Pass()) return true;
  if (memory_on) {
    MemoryRegistry().erase(path);
    return true;
  }
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

ssize_t BlockFile::PRead(void* dst, size_t n, uint64_t offset) {
  if (mem_ == nullptr) return ::pread(fd_, dst, n, static_cast<off_t>(offset));
  const std::vector<uint8_t>& data = mem_->data;
  if (offset >= data.size()) return 0;
  const size_t take = static_cast<size_t>(std::min<uint64_t>(n, data.size() - offset));
  std::memcpy(dst, data.data() + offset, take);
  return static_cast<ssize_t>(take);
}

ssize_t BlockFile::PWrite(const void* src, size_t n, uint64_t offset) {
  if (mem_ == nullptr) return ::pwrite(fd_, src, n, static_cast<off_t>(offset));
  std::vector<uint8_t>& data = mem_->data;
  if (data.size() < offset + n) data.resize(offset + n);
  std::memcpy(data.data() + offset, src, n);
  return static_cast<ssize_t>(n);
}

bool NameTaken(const std::string& path) {
  if (memory_on) return FindMemoryFile(path) != nullptr;
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool StatFile(const std::string& path, struct stat* st) {
  if (!memory_on) return ::stat(path.c_str(), st) == 0;
  std::shared_ptr<MemoryFile> f = FindMemoryFile(path);
  if (f == nullptr) return false;
  std::memset(st, 0, sizeof *st);
  st->st_mode = S_IFREG | 0666;
  st->st_size = static_cast<off_t>(f->data.size());
  st->st_ino = static_cast<ino_t>(reinterpret_cast<uintptr_t>(f.get()));
  return true;
}

namespace memory_files {

void Enable(bool on) {
  memory_on = on;
  if (!on) MemoryRegistry().clear();
}

bool Enabled() { return memory_on; }

void Put(const std::string& path, std::string_view bytes) {
  auto f = std::make_shared<MemoryFile>();
  f->data.assign(bytes.begin(), bytes.end());
  MemoryRegistry()[path] = std::move(f);
}

std::string Get(const std::string& path) {
  std::shared_ptr<MemoryFile> f = FindMemoryFile(path);
  return f == nullptr ? std::string() : std::string(f->data.begin(), f->data.end());
}

void Clear() { MemoryRegistry().clear(); }

std::string MatchEntry(const std::string& dir, const std::string& name) {
  const std::string prefix = dir.empty() ? std::string() : (dir == "/" ? dir : dir + "/");
  if (MemoryRegistry().count(prefix + name) != 0) return name;
  std::string best;
  bool found = false;
  for (const auto& [path, file] : MemoryRegistry()) {
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
    const char* entry = path.c_str() + prefix.size();
    if (std::strchr(entry, '/') != nullptr) continue;
    if (strcasecmp(entry, name.c_str()) == 0 && (!found || best.compare(entry) > 0)) {
      best = entry;
      found = true;
    }
  }
  return found ? best : name;
}

}  // namespace memory_files

}  // namespace storage
