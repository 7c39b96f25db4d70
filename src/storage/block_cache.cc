#include "storage/block_cache.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace storage {

namespace {

// Arenas of closed caches, kept for the next one: memory fresh from the
// system costs a page fault per page on first use, which would cost more
// than the reads that fill it.  Bounded; guarded for callers on several
// threads.
std::mutex spare_mutex;
struct Spares {
  std::vector<uint8_t*> small, large;
  ~Spares() {
    for (uint8_t* arena : small) delete[] arena;
    for (uint8_t* arena : large) std::free(arena);
  }
};
Spares spares;
constexpr size_t kMaxSpareSmall = 64;  // 16 MiB
constexpr size_t kMaxSpareLarge = 8;   // 16 MiB

}  // namespace

BlockCache::Arena BlockCache::TakeArena(bool large) {
  {
    std::lock_guard<std::mutex> lock(spare_mutex);
    std::vector<uint8_t*>& spare = large ? spares.large : spares.small;
    if (!spare.empty()) {
      uint8_t* data = spare.back();
      spare.pop_back();
      return Arena{data, large};
    }
  }
  if (!large) return Arena{new uint8_t[kArenaBlocks * kBlockSize], false};
  constexpr size_t kBytes = kLargeArenaBlocks * kBlockSize;
  void* at = std::aligned_alloc(kBytes, kBytes);
  if (at == nullptr) throw std::bad_alloc();
  // A hint: without huge pages the arena serves as well, only slower.
  madvise(at, kBytes, MADV_HUGEPAGE);
  return Arena{static_cast<uint8_t*>(at), true};
}

void BlockCache::GiveArena(Arena arena) {
  {
    std::lock_guard<std::mutex> lock(spare_mutex);
    std::vector<uint8_t*>& spare = arena.large ? spares.large : spares.small;
    if (spare.size() < (arena.large ? kMaxSpareLarge : kMaxSpareSmall)) {
      spare.push_back(arena.data);
      return;
    }
  }
  if (arena.large) {
    std::free(arena.data);
  } else {
    delete[] arena.data;
  }
}

BlockCache::BlockCache(uint64_t size) : size_(size), slots_(kFirstSlots) {}

BlockCache::~BlockCache() {
  for (const Arena& arena : arenas_) GiveArena(arena);
}

void BlockCache::MarkBeforeWriteBack(uint64_t offset, uint8_t byte) {
  mark_pending_ = true;
  mark_offset_ = offset;
  mark_byte_ = byte;
}

bool BlockCache::WriteBack(FileBackend& file, Slot* s, int* error) {
  if (s->dirty_hi <= s->dirty_lo) return true;
  if (mark_pending_) {
    // Straight to the file, ahead of the block.
    if (!file.Write(mark_offset_, &mark_byte_, 1, error)) return false;
    mark_pending_ = false;
  }
  const uint64_t base = static_cast<uint64_t>(s->block) * kBlockSize;
  if (!file.Write(base + s->dirty_lo, s->data + s->dirty_lo, s->dirty_hi - s->dirty_lo, error)) {
    return false;
  }
  s->dirty_lo = s->dirty_hi = 0;
  return true;
}

uint8_t* BlockCache::NewBlock() {
  // Blocks come from arenas of many at a time: one allocation instead of
  // one per block, given back whole when the cache goes.
  const size_t room = arenas_.empty() ? 0 : arenas_.back().large ? kLargeArenaBlocks : kArenaBlocks;
  if (arena_used_ == room) {
    arenas_.push_back(TakeArena(arenas_.size() >= kSmallArenas));
    arena_used_ = 0;
  }
  return arenas_.back().data + kBlockSize * arena_used_++;
}

void BlockCache::ListDirty() {
  dirty_.clear();
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].dirty_hi > slots_[i].dirty_lo) dirty_.push_back(static_cast<uint32_t>(i));
  }
}

BlockCache::Slot* BlockCache::Load(FileBackend& file, int64_t block, int* error) {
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
  if (!WriteBack(file, &s, error)) return nullptr;
  if (s.data == nullptr) s.data = NewBlock();
  const uint64_t base = static_cast<uint64_t>(block) * kBlockSize;
  size_t have = 0;
  if (base < size_) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlockSize, size_ - base));
    if (!file.ReadAt(base, s.data, want, &have, error)) {
      s.block = -1;
      return nullptr;
    }
  }
  std::memset(s.data + have, 0, kBlockSize - have);
  s.block = block;
  return &s;
}

bool BlockCache::Read(FileBackend& file, uint64_t offset, void* dst, size_t n, size_t* got,
                      int* error) {
  uint8_t* out = static_cast<uint8_t*>(dst);
  *got = 0;
  if (offset >= size_) return true;
  n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
  while (*got < n) {
    const uint64_t pos = offset + *got;
    Slot* s = Load(file, static_cast<int64_t>(pos / kBlockSize), error);
    if (s == nullptr) return false;
    const size_t in = static_cast<size_t>(pos % kBlockSize);
    const size_t take = std::min(n - *got, kBlockSize - in);
    std::memcpy(out + *got, s->data + in, take);
    *got += take;
  }
  return true;
}

bool BlockCache::Write(FileBackend& file, uint64_t offset, const void* src, size_t n, int* error) {
  const uint8_t* in = static_cast<const uint8_t*>(src);
  size_t done = 0;
  while (done < n) {
    const uint64_t pos = offset + done;
    Slot* s = Load(file, static_cast<int64_t>(pos / kBlockSize), error);
    if (s == nullptr) return false;
    const size_t at = static_cast<size_t>(pos % kBlockSize);
    const size_t take = std::min(n - done, kBlockSize - at);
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

bool BlockCache::Flush(FileBackend& file, int64_t last_block, int* error) {
  // Write blocks in file order so that a growing file is extended without
  // holes.  Only the slots written since the last flush: a commit after
  // each record must not cost a walk over every cached block.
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
    if (!WriteBack(file, s, error)) return false;
  }
  dirty_.clear();
  return true;
}

void BlockCache::Cut(uint64_t size) {
  size_ = size;
  // Drop blocks past the new end so stale bytes are not read back.
  for (Slot& s : slots_) {
    if (s.block >= 0 && static_cast<uint64_t>(s.block) * kBlockSize >= size) s.block = -1;
    if (s.block >= 0) {
      const uint64_t base = static_cast<uint64_t>(s.block) * kBlockSize;
      if (base + kBlockSize > size) {
        const size_t keep = static_cast<size_t>(size - base);
        std::memset(s.data + keep, 0, kBlockSize - keep);
      }
    }
  }
}

}  // namespace storage
