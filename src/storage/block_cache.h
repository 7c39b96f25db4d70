// The write-back block cache of a file in exclusive use: reads fill blocks
// from the file, writes change blocks, and changed blocks go to the file
// when they make room for others or at Flush, in file order.  The cache
// keeps the file's logical length, counting writes not yet written back.
//
// Every write back is a change through the backend's write seam.  A mark
// set with MarkBeforeWriteBack goes to the file, once, ahead of the first
// block of the next write-back (see block_file.h).
#ifndef PRESTADORES_STORAGE_BLOCK_CACHE_H_
#define PRESTADORES_STORAGE_BLOCK_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "storage/file_backend.h"

namespace storage {

class BlockCache {
 public:
  // A cache over a file now `size` bytes long.
  explicit BlockCache(uint64_t size);
  ~BlockCache();  // gives its memory back (changes not flushed are lost)
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;

  uint64_t size() const { return size_; }
  bool Read(FileBackend& file, uint64_t offset, void* dst, size_t n, size_t* got, int* error);
  // The bytes [offset, offset + n) when one block already in the cache
  // holds them all, else nullptr (Read then loads what is missing).  Valid
  // until the next call that may load or write.
  const uint8_t* Loaded(uint64_t offset, size_t n) const {
    const uint64_t block = offset / kBlockSize;
    const size_t in = static_cast<size_t>(offset % kBlockSize);
    if (in + n > kBlockSize || offset + n > size_) return nullptr;
    // The table's size is a power of two: the mask is Load's modulo.
    const Slot& s = slots_[static_cast<size_t>(block) & (slots_.size() - 1)];
    return s.block == static_cast<int64_t>(block) ? s.data + in : nullptr;
  }
  // Brings the bytes [offset, offset + n) that cached blocks hold towards
  // the processor (see PrefetchLines); loads nothing.
  void Prefetch(uint64_t offset, size_t n) const {
    if (n == 0) return;
    if (const uint8_t* all = Loaded(offset, n)) return PrefetchLines(all, n);
    // Across two blocks (or a part not cached): each end on its own.
    if (const uint8_t* first = Loaded(offset, 1)) PrefetchLines(first, 1);
    if (const uint8_t* last = Loaded(offset + n - 1, 1)) PrefetchLines(last, 1);
  }
  bool Write(FileBackend& file, uint64_t offset, const void* src, size_t n, int* error);
  void MarkBeforeWriteBack(uint64_t offset, uint8_t byte);
  // Writes the changed blocks; with `last_block`, that block goes last.
  bool Flush(FileBackend& file, int64_t last_block, int* error);
  // After the file was cut to `size`: blocks past it are dropped.
  void Cut(uint64_t size);

 private:
  struct Slot {
    int64_t block = -1;
    size_t dirty_lo = 0, dirty_hi = 0;  // dirty byte range inside the block
    uint8_t* data = nullptr;            // kBlockSize bytes in one of arenas_
  };
  // Small blocks serve records read in index order (all over the file), one
  // page each; many of them keep a large table's working set (up to 128 MiB,
  // allocated as blocks are first used).
  static constexpr size_t kBlockSize = 4 * 1024;
  static constexpr size_t kSlots = 32768;
  // Slots of a file just cached; the table doubles as blocks further in are
  // used, up to kSlots.
  static constexpr size_t kFirstSlots = 64;
  static_assert((kFirstSlots & (kFirstSlots - 1)) == 0 && (kSlots & (kSlots - 1)) == 0,
                "slot tables double from a power of two: Loaded masks where Load divides");
  // Blocks come in arenas: the first kSmallArenas of kArenaBlocks each,
  // then large ones of kLargeArenaBlocks that the system may back with huge
  // pages.  Reads in index order (a walk, seeks) touch a different page at
  // every record, and past the first few MiB each touch of a small page
  // costs a walk of the page tables, which stalls the processor even under
  // a prefetch; a table of a few MiB already seeks faster in huge pages.
  static constexpr size_t kArenaBlocks = 64;        // 256 KiB
  static constexpr size_t kSmallArenas = 4;         // 1 MiB in small arenas
  static constexpr size_t kLargeArenaBlocks = 512;  // 2 MiB, one huge page
  struct Arena {
    uint8_t* data = nullptr;
    bool large = false;
  };
  static Arena TakeArena(bool large);  // from the spares, or new
  static void GiveArena(Arena arena);  // to the spares, or freed

  Slot* Load(FileBackend& file, int64_t block, int* error);
  uint8_t* NewBlock();
  bool WriteBack(FileBackend& file, Slot* s, int* error);
  void ListDirty();  // dirty_ from the slots themselves

  uint64_t size_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> dirty_;  // slots that may hold changes, by index
  std::vector<Arena> arenas_;
  size_t arena_used_ = 0;      // blocks handed out from the last arena
  bool mark_pending_ = false;  // see MarkBeforeWriteBack
  uint64_t mark_offset_ = 0;
  uint8_t mark_byte_ = 0;
};

}  // namespace storage

#endif  // PRESTADORES_STORAGE_BLOCK_CACHE_H_
