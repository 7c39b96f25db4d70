// A compound index file in the compact layout: several named orders (tags) of
// one table in a file of 512-byte pages.
//
// The file starts with the tag directory, itself a compact index whose keys
// are the tag names (upper case, sorted by name) and whose record numbers are
// the offsets of the tags' headers.  Each tag is a B-tree of (key, record
// number) entries ordered by key bytes (unsigned) and then record number.
//
// Order of tags: Tags() lists them in creation order, which is the order of
// their header offsets: a new tag's header is always placed at the end of the
// file, and rebuilding a tag (CreateTag with a name already present) keeps its
// header where it is and only replaces its tree.
//
// Pages: a page freed by a removal or a rebuild goes on one free list for the
// whole file, headed in the file header, and is taken again before the file
// grows.  Bytes 8-11 of the file header hold a change counter that moves with
// every change.
//
// Kills: bytes 16-23 of the file header hold the number of records whose
// keys every tag holds (the covered count, kept by the work area, see
// WorkArea), and byte 24 is set before the first page of a change is written
// and cleared when the change has ended (shared) or when every cached page
// has been written (exclusive, where the mark goes to the file just before
// the cache first writes a changed page back, and is cleared in the same
// write as the header, after every other page).  A file found with byte 24 set was left half
// changed and is refused as damaged.  Files from elsewhere carry neither.
//
// Sharing: the same file may be open several times, in this process or in
// others.  A shared CdxFile takes a write lock on kCdxLockByte for every
// change, and keeps decoded pages only while the change counter in the file
// header stays where it was; any change made through another opener makes it
// drop them.  A read first looks at the counter without locking: while it
// has not moved, the decoded pages are the file as it stands and the read is
// served from them; a read that needs a page from the file, or finds that the
// counter moved, takes the read lock (starting again when the counter moved
// meanwhile).  Every opener holds a read lock on kOpenLockByte while the
// file is open, so that the file is not deleted under it.  An exclusive CdxFile (only one
// opener, as the caller guarantees) takes no locks and caches file blocks;
// Flush or Close writes them.
//
// Every failure throws StorageError: kCorruption for a damaged or foreign file
// (the message names the file and says to rebuild it), kOpen, kCreate, kRead,
// kWrite for I/O, kReadOnly for a change through a read-only opener, kArgument
// for bad arguments.  Damaged files never crash, hang or over-read.
#ifndef PRESTADORES_STORAGE_CDX_FILE_H_
#define PRESTADORES_STORAGE_CDX_FILE_H_

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "storage/block_file.h"
#include "storage/cdx_node.h"
#include "storage/cdx_tag.h"
#include "storage/error.h"

namespace storage {

// Byte of the index file locked (read or write) around each access.
inline constexpr uint64_t kCdxLockByte = 0x100000002ULL;

class CdxFile {
 public:
  // Opens an existing index file; `shared` selects locking (true) or caching
  // (false).  Throws kOpen when it cannot be opened, kCorruption when it is
  // not a compound index.
  static std::unique_ptr<CdxFile> Open(const std::string& resolved_path, bool writable,
                                       bool shared);
  // Whether the file at that path carries the mark of a change that never
  // ended (false too when it cannot be read or does not keep the mark).
  static bool CutShort(const std::string& resolved_path);
  // The names and key expressions of the tags of a file, in creation order,
  // read even when a change to it was cut short (the trees are not read).
  // Throws like Open when the file or its tag list is unusable.
  struct TagDef {
    std::string name;
    std::string expression;
  };
  static std::vector<TagDef> ReadTagDefs(const std::string& resolved_path);
  // Creates an empty compound index, replacing any file of that name.
  static std::unique_ptr<CdxFile> Create(const std::string& resolved_path, bool shared = false);
  // Flushes (errors ignored: call Close to see them) and closes.
  ~CdxFile();
  CdxFile(const CdxFile&) = delete;
  CdxFile& operator=(const CdxFile&) = delete;

  const std::string& path() const { return path_; }
  bool writable() const { return writable_; }
  bool shared() const { return shared_; }

  // The tags in creation order.  Pointers stay valid while the file is open.
  std::vector<CdxTag*> Tags();
  // The tag of that name (any letter case), nullptr when none.
  CdxTag* FindTag(std::string_view name);
  // Builds a tag from `entries`, which must be sorted by (key, recno) with
  // keys of exactly key_length bytes, and replaces any tag of that name.
  // `name`: 1 to 10 letters, digits or '_', stored upper case.
  CdxTag* CreateTag(std::string_view name, std::string_view expression, int key_length,
                    std::span<const CdxEntry> entries);
  // The same from keys back to back in `keys` (recnos.size() keys of
  // key_length bytes) with their record numbers, sorted likewise.
  CdxTag* CreateTag(std::string_view name, std::string_view expression, int key_length,
                    std::string_view keys, std::span<const uint32_t> recnos);

  // Holds the file's lock for one operation; operations nest, and only the
  // outermost one locks and commits.  A write Guard held by a caller around
  // several changes (of one or more tags) makes them cost one lock and one
  // counter update; it must Commit when all went through.
  class Guard {
   public:
    Guard(CdxFile* file, bool write, bool peek = false) : file_(file) { file_->Enter(write, peek); }
    ~Guard() { file_->Leave(committed_); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    // Ends a change: moves the change counter so other openers see it.
    void Commit() {
      file_->Commit();
      committed_ = true;
    }

   private:
    CdxFile* file_;
    bool committed_ = false;
  };

  // Every record up to this number has its keys in every tag; nullopt when
  // the file does not say (an index written elsewhere).
  std::optional<uint32_t> covered();
  // Sets that number; only inside a write Guard, which writes it on Commit.
  // Does nothing to a file that does not keep the number.
  void SetCovered(uint32_t records);

  // Writes cached blocks (exclusive use).
  void Flush();
  // Flushes and has the system put the file on disk.
  void Sync();
  // Flushes and closes; later calls do nothing.
  void Close();

 private:
  friend class CdxFileForTag;
  struct Stale {};  // a read without the lock found the file changed

  // Runs the read `f` under a read Guard: first without the lock when the
  // file is shared and unchanged, again under the lock when that fails.
  template <typename F>
  auto Read(F&& f) -> decltype(f()) {
    const bool outermost = depth_ == 0;
    try {
      Guard g(this, false, outermost);
      return f();
    } catch (const Stale&) {
      if (!outermost) throw;
    }
    Guard g(this, false);
    return f();
  }

  CdxFile(std::string path, bool writable, bool shared);
  static std::unique_ptr<CdxFile> OpenFile(const std::string& resolved_path, bool writable,
                                           bool shared, bool salvage);
  [[noreturn]] void Corrupt(const std::string& what) const;
  // Throw StorageError: an I/O failure of the file (retryable, with its
  // errno) / a misuse of the file by the layer's own code.
  [[noreturn]] void IoFail(ErrorCode code, const std::string& what) const;
  [[noreturn]] void Misuse(ErrorCode code, const std::string& what) const;

  void Enter(bool write, bool peek);
  // Whether decoded pages may be used now, without a Guard of their own:
  // always in exclusive use, inside a read or change under way, and in
  // shared use when the change counter in the file has not moved since
  // they were decoded (the same look a read without the lock takes).
  bool PagesCurrent() { return shared_ ? SharedPagesCurrent() : file_.is_open(); }
  bool SharedPagesCurrent();
  void NeedLock();  // before reading the file during a read without the lock
  void Leave(bool committed) noexcept;
  void Commit();
  bool WriteHead();        // the leading bytes of the file header (kCdxHeadBytes)
  void MarkInterrupted();  // marks the file as in the middle of a change
  void CheckVersion();
  void DropCache();

  // The decoded page, from the cache or the file.  The reference holds until
  // the next call that reads or writes a page; the node itself lives at
  // least until the outermost Guard ends (see Retire), so a plain pointer
  // to it serves a walk down the tree.
  // With `fits_parent`, *fits_parent points at the cached node's mark that
  // it was checked against its parent (a mark of no node when the node is
  // not kept); it may be set until the next call that reads or writes.
  const std::shared_ptr<const CdxNode>& ReadNode(uint32_t page, int key_length, uint8_t pad,
                                                 bool** fits_parent = nullptr);
  void WriteNode(uint32_t page, const CdxNode& node, uint8_t pad);
  // Writes the node when its entries fit one page; false, nothing written,
  // when they do not.
  bool TryWriteNode(uint32_t page, const CdxNode& node, uint8_t pad);
  void ReadHeader(uint32_t offset, CdxHeader* h);
  void WriteHeader(uint32_t offset, const CdxHeader& h);
  void WriteBytes(uint64_t offset, const void* data, size_t n);
  uint32_t AllocPages(int count);  // from the end of the file
  uint32_t AllocPage();            // from the free list, else the end
  void FreePage(uint32_t page);
  uint64_t PageBudget();
  uint32_t BuildTree(int key_length, uint8_t pad, std::string_view keys,
                     std::span<const uint32_t> recnos);
  // Keeps `node` as the content of `page`; `bytes`, when given, are the page
  // as just written with `pad`, which the next write of the page edits.
  void CacheNode(uint32_t page, std::shared_ptr<const CdxNode> node, const uint8_t* bytes = nullptr,
                 uint8_t pad = 0);
  void DropCacheNodes();
  void ForgetNode(uint32_t page);
  // Keeps a node dropped from the cache during an operation alive until the
  // operation's outermost Guard ends.
  void Retire(std::shared_ptr<const CdxNode> node);
  void LoadTags();
  void LoadTagsLocked();

  std::string path_;
  bool writable_;
  bool shared_;
  BlockFile file_;
  CdxHeader file_header_;  // the directory's header: free list and change counter
  std::unique_ptr<CdxTag> directory_;
  std::map<uint32_t, std::unique_ptr<CdxTag>> tags_;  // by header offset
  std::vector<CdxTag*> listed_;                       // current tags in creation order
  uint64_t listed_generation_ = 0;

  bool header_loaded_ = false;
  int depth_ = 0;  // nesting of Guards
  bool write_locked_ = false;
  bool unlocked_ = false;  // a read going on without the lock
  bool modified_ = false;
  // The file says a change is under way: set before the first page of a
  // change is written, cleared when it ends (shared) or when every cached
  // page is in the file (exclusive).  An open that finds it set refuses the
  // file.
  bool flag_on_disk_ = false;
  bool damaged_ = false;     // a change failed half way: the mark stays
  bool salvage_ = false;     // reads the tag list despite the mark
  uint64_t alloc_end_ = 0;   // next page at the end of the file during a change
  uint64_t generation_ = 1;  // moves each time the cache is dropped
  struct CachedNode {
    std::shared_ptr<const CdxNode> node;
    // The page as this file last wrote it (leaves only; empty for a node read
    // from the file), and the pad its keys were written with.
    std::unique_ptr<uint8_t[]> bytes;
    uint8_t pad = 0;
    // Its entries were found to lie within the range its parent gives it on
    // a walk down the tree (CdxTag::CheckChild).  A node replaced in the
    // cache starts unchecked; in shared use any change elsewhere empties the
    // cache, and in exclusive use only this file changes the tree.
    bool fits_parent = false;
  };
  static size_t CachedBytes(const CachedNode& c);  // rough memory of one entry
  std::unordered_map<uint32_t, CachedNode> nodes_;
  size_t cached_bytes_ = 0;  // rough memory of nodes_
  // The pages found last, one per slot by page number: a walk down the tree
  // finds its upper pages here without hashing.  An entry of nodes_ stays
  // where it is while it lives; its slot is emptied when it goes.
  struct Recent {
    uint32_t page = kCdxNoPage;
    CachedNode* at = nullptr;
  };
  static constexpr size_t kRecentSlots = 4096;
  Recent& RecentSlot(uint32_t page) { return recent_[(page / kCdxPageSize) % kRecentSlots]; }
  void ForgetRecent(uint32_t page) {
    Recent& r = RecentSlot(page);
    if (r.page == page) r = Recent{};
  }
  std::array<Recent, kRecentSlots> recent_{};
  std::vector<std::shared_ptr<const CdxNode>> retired_;  // see Retire
  bool unkept_fits_parent_ = false;                      // see ReadNode
  std::shared_ptr<const CdxNode> last_read_;             // the page ReadNode decoded last
};

template <typename F>
auto CdxFileForTag::Read(F&& f) -> decltype(f()) {
  return file_->Read(std::forward<F>(f));
}
inline const std::shared_ptr<const CdxNode>& CdxFileForTag::ReadNode(uint32_t page, int key_length,
                                                                     uint8_t pad,
                                                                     bool** fits_parent) {
  return file_->ReadNode(page, key_length, pad, fits_parent);
}
inline void CdxFileForTag::WriteNode(uint32_t page, const CdxNode& node, uint8_t pad) {
  file_->WriteNode(page, node, pad);
}
inline bool CdxFileForTag::TryWriteNode(uint32_t page, const CdxNode& node, uint8_t pad) {
  return file_->TryWriteNode(page, node, pad);
}
inline void CdxFileForTag::ReadHeader(uint32_t offset, CdxHeader* h) {
  file_->ReadHeader(offset, h);
}
inline void CdxFileForTag::WriteHeader(uint32_t offset, const CdxHeader& h) {
  file_->WriteHeader(offset, h);
}
inline uint32_t CdxFileForTag::AllocPage() { return file_->AllocPage(); }
inline void CdxFileForTag::FreePage(uint32_t page) { file_->FreePage(page); }
inline uint64_t CdxFileForTag::PageBudget() { return file_->PageBudget(); }
inline void CdxFileForTag::Corrupt(const std::string& what) const { file_->Corrupt(what); }
inline void CdxFileForTag::Misuse(ErrorCode code, const std::string& what) const {
  file_->Misuse(code, what);
}
inline CdxHeader& CdxFileForTag::file_header() { return file_->file_header_; }
inline const CdxHeader& CdxFileForTag::file_header() const { return file_->file_header_; }
inline uint64_t CdxFileForTag::generation() const { return file_->generation_; }
inline bool CdxFileForTag::PagesCurrent() { return file_->PagesCurrent(); }
inline void CdxFileForTag::MarkModified() { file_->modified_ = true; }

// Here, where the file's accessors are seen, so that a walk's every step
// has it in line.
inline bool CdxTag::StepInLeaf(Cursor* c, int direction) {
  // Within the decoded leaf, while it is still the file as it stands: no
  // Guard, no lookup, only the index moves.
  if (c->leaf != nullptr && (direction > 0 ? c->index + 1 < c->leaf->size() : c->index > 0) &&
      c->generation == file_.generation() && c->version == file_.file_header().version &&
      file_.PagesCurrent()) {
    c->index += direction > 0 ? 1 : -1;
    return true;
  }
  return false;
}

}  // namespace storage

#endif  // PRESTADORES_STORAGE_CDX_FILE_H_
