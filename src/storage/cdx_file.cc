/*
 * Opens, creates and changes a compound index file: a file header whose own tree, the directory,
 * maps tag names to tag header offsets, and each tag holds a tree of fixed-size pages. Every
 * access runs between Enter and Leave. In shared use an access holds a byte lock and compares the
 * version counter at byte 8 with the decoded header, dropping decoded nodes when another opener
 * moved it; exclusive use goes through the block cache. Changes go through WriteBytes, which first
 * sets the interrupted mark; Commit bumps the counter and writes the head, and in exclusive use
 * Flush clears the mark.
 */
#include "storage/cdx_file.h"

#include <time.h>

#include <algorithm>
#include <cstring>

#include "storage/ascii.h"
#include "storage/error.h"

namespace storage {

namespace {

// Longer tag names are refused, directory keys are padded to this length, and a file header with
// any other key length is refused as not a compound index.
constexpr int kDirectoryKeyLength = 10;
constexpr uint8_t kDirectoryPad = ' ';
constexpr uint8_t kTagPad = ' ';
// Lock waits give up after this many milliseconds and fail as locked by another user.
constexpr int kLockWaitMs = 2000;
// Decoded nodes kept per file, in rough bytes: enough for the whole of a
// million-entry tag of short keys.
constexpr size_t kMaxCachedBytes = 48u << 20;
constexpr size_t kMaxExpression = 254;
// Written as the first four bytes of every page FreePage frees; AllocPage takes back only pages
// that start with it.
constexpr uint32_t kFreeMark = 0xFFFF;  // attributes of a page on the free list

// Rounds up to a whole page: 0 stays 0, and 2 * kCdxPageSize + 1 becomes 3 * kCdxPageSize.
uint64_t RoundUp(uint64_t v) { return (v + kCdxPageSize - 1) / kCdxPageSize * kCdxPageSize; }

// One to ten ASCII letters, digits or underscores: "NAME_1" passes, while "A-B" and an
// eleven-character name do not.
bool ValidTagName(std::string_view name) {
  if (name.empty() || name.size() > static_cast<size_t>(kDirectoryKeyLength)) return false;
  for (char c : name) {
    bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

CdxFile::CdxFile(std::string path, bool writable, bool shared)
    : path_(std::move(path)), writable_(writable), shared_(shared) {}

// Errors of this last flush are swallowed, since a throw out of a destructor would end the
// process; Close reports them.
CdxFile::~CdxFile() {
  try {
    Flush();
  } catch (const StorageError&) {
  }
}

void CdxFile::Corrupt(const std::string& what) const {
  throw StorageError(
      Error::Corruption("INDEX", path_, "index file damaged (" + what + "), rebuild it"));
}

// Index I/O errors are marked retryable and carry the BlockFile's last errno.
void CdxFile::IoFail(ErrorCode code, const std::string& what) const {
  throw StorageError(Error::Io(code, "INDEX", path_, what, file_.last_error()).Retryable());
}

void CdxFile::Misuse(ErrorCode code, const std::string& what) const {
  throw StorageError(Error::Misuse(code, "INDEX", path_, what));
}

std::unique_ptr<CdxFile> CdxFile::Open(const std::string& resolved_path, bool writable,
                                       bool shared) {
  return OpenFile(resolved_path, writable, shared, false);
}

// Reports the interrupted mark in the head; a file that cannot be opened or is shorter than the
// head counts as not cut short. Only the mark is looked at, not whether the head decoded.
bool CdxFile::CutShort(const std::string& resolved_path) {
  BlockFile file;
  int os_error = 0;
  uint8_t head[kCdxHeaderSize] = {};
  if (!file.Open(resolved_path, false, &os_error) || !file.ReadExact(0, head, kCdxHeadBytes)) {
    return false;
  }
  CdxHeader h;
  std::string why;
  DecodeCdxHeader(head, &h, &why);
  return h.interrupted;
}

std::vector<CdxFile::TagDef> CdxFile::ReadTagDefs(const std::string& resolved_path) {
  // Read-only, exclusive and in salvage mode, so a file marked as cut short still gives up its tag
  // definitions instead of throwing.
  std::unique_ptr<CdxFile> f = OpenFile(resolved_path, false, false, true);
  std::vector<TagDef> defs;
  for (CdxTag* t : f->Tags()) defs.push_back(TagDef{t->name(), t->expression()});
  return defs;
}

std::unique_ptr<CdxFile> CdxFile::OpenFile(const std::string& resolved_path, bool writable,
                                           bool shared, bool salvage) {
  std::unique_ptr<CdxFile> f(new CdxFile(resolved_path, writable, shared));
  f->salvage_ = salvage;
  int os_error = 0;
  if (!f->file_.Open(resolved_path, writable, &os_error)) {
    throw StorageError(
        Error::Io(ErrorCode::kOpen, "INDEX", resolved_path, "cannot open index file", os_error)
            .Retryable());
  }
  // Held while open: tells FERASE the file is in use.
  f->file_.TryLock(kOpenLockByte, false);
  // Shared: the change counter is looked at before every read, through a
  // mapping of the file rather than a system call.
  if (shared) {
    f->file_.SetMapped(true);
  } else {
    f->file_.SetCached(true);
  }
  // The directory is a tag whose header is the file header at offset 0, with an empty name.
  f->directory_.reset(new CdxTag(f.get(), 0, "", kDirectoryPad));
  {
    Guard g(f.get(), false);
    // In shared use Enter checks the counter under the lock on every access, so only exclusive use
    // needs the check here, once.
    if (!shared) f->CheckVersion();
    f->LoadTags();
  }
  return f;
}

std::unique_ptr<CdxFile> CdxFile::Create(const std::string& resolved_path, bool shared) {
  std::unique_ptr<CdxFile> f(new CdxFile(resolved_path, true, shared));
  int os_error = 0;
  if (!f->file_.Create(resolved_path, &os_error)) {
    throw StorageError(Error::Io(ErrorCode::kCreate, "INDEX", resolved_path,
                                 "cannot create index file", os_error));
  }
  f->file_.TryLock(kOpenLockByte, false);
  if (shared) {
    f->file_.SetMapped(true);
  } else {
    f->file_.SetCached(true);
  }
  // A counter that starts from the clock, so that an opener of a file this
  // one replaced does not mistake the new file for the old.
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  CdxHeader& h = f->file_header_;
  // The directory's root is the empty leaf written right after the file header, in the same write.
  h.root = kCdxHeaderSize;
  h.key_length = kDirectoryKeyLength;
  // Seconds times 1000003 plus nanoseconds, cut to 32 bits; Commit then adds one for each change.
  h.version = static_cast<uint32_t>(ts.tv_sec * 1000003 + ts.tv_nsec);
  // With covered at 0, SetCovered keeps it at 0 and MarkInterrupted never writes the mark, so a
  // file made here never carries it.
  h.covered = 0;
  uint8_t buf[kCdxHeaderSize + kCdxPageSize];
  EncodeCdxHeader(h, buf);
  CdxNode root;
  root.attributes = kCdxRootBit | kCdxLeafBit;
  root.key_length = kDirectoryKeyLength;
  EncodeCdxNode(root, kDirectoryPad, buf + kCdxHeaderSize);
  if (!f->file_.Write(0, buf, sizeof buf)) f->IoFail(ErrorCode::kWrite, "cannot write index file");
  f->directory_.reset(new CdxTag(f.get(), 0, "", kDirectoryPad));
  // The header in memory is the file's, and the listing counts as current, so neither the header
  // nor the empty directory is read back.
  f->header_loaded_ = true;
  f->listed_generation_ = f->generation_;
  return f;
}

void CdxFile::Flush() {
  if (!file_.is_open()) return;
  // A damaged file keeps its mark. In shared use Commit clears the mark instead.
  if (flag_on_disk_ && !shared_ && !damaged_) {
    // The mark is cleared in the file header's block, which goes last, in
    // the same write as the header: once every other changed page is in the
    // file, the file is whole again.
    const uint8_t zero = 0;
    // Flush(0) names block 0, which holds the header, as the block to go last.
    if (!file_.Write(kCdxInterruptedAt, &zero, 1) || !file_.Flush(0)) {
      IoFail(ErrorCode::kWrite, "cannot write index file");
    }
    flag_on_disk_ = false;
    return;
  }
  if (!file_.Flush()) IoFail(ErrorCode::kWrite, "cannot write index file");
}

void CdxFile::Sync() {
  Flush();
  if (file_.is_open() && !file_.Sync()) IoFail(ErrorCode::kWrite, "cannot write index file");
}

void CdxFile::Close() {
  if (!file_.is_open()) return;
  try {
    Flush();
  } catch (const StorageError&) {
    // The file is closed even when the flush fails, and the error is passed on.
    file_.Close();
    throw;
  }
  file_.Close();
}

void CdxFile::Enter(bool write, bool peek) {
  if (!file_.is_open()) Misuse(ErrorCode::kArgument, "index file is closed");
  // Nested entries only count depth; a change may not start inside a read, since it would run
  // without the write lock.
  if (depth_ > 0) {
    if (write && !write_locked_) Misuse(ErrorCode::kArgument, "index change inside a read");
    ++depth_;
    return;
  }
  if (write && !writable_) Misuse(ErrorCode::kReadOnly, "index file is read-only");
  // Peek: a shared read-only access with a decoded header may skip the lock, and unlocked_ tells
  // NeedLock to take it before any page has to come from the file.
  if (shared_ && peek && !write && header_loaded_) {
    // Unchanged since the pages were decoded: read them without the lock.
    // A change in progress elsewhere has not moved the counter yet, and what
    // is decoded is the file as it was before it.
    uint8_t version[4];
    size_t got = 0;
    if (file_.Read(8, version, sizeof version, &got) && got == sizeof version &&
        CdxGet32(version) == file_header_.version) {
      depth_ = 1;
      write_locked_ = false;
      unlocked_ = true;
      modified_ = false;
      alloc_end_ = 0;
      return;
    }
  }
  // A write lock for a change, a read lock otherwise.
  if (shared_ && !file_.LockWait(kCdxLockByte, write, kLockWaitMs)) {
    IoFail(write ? ErrorCode::kWrite : ErrorCode::kRead, "index file is locked by another user");
  }
  depth_ = 1;
  write_locked_ = write;
  modified_ = false;
  alloc_end_ = 0;
  if (shared_) {
    try {
      CheckVersion();
    } catch (...) {
      // Undoes the depth and the lock just taken; nothing has been changed yet.
      Leave(true);
      throw;
    }
  }
}

// True inside an access, else when the counter in the file still matches the decoded header; false
// before any header was loaded.
bool CdxFile::SharedPagesCurrent() {
  if (!file_.is_open()) return false;
  if (depth_ > 0) return true;
  if (!header_loaded_) return false;
  uint8_t version[4];
  size_t got = 0;
  return file_.Read(8, version, sizeof version, &got) && got == sizeof version &&
         CdxGet32(version) == file_header_.version;
}

void CdxFile::Leave(bool committed) noexcept {
  // Only the outermost Leave does anything.
  if (--depth_ > 0) return;
  if (modified_) {
    // A change that failed half way: tell other openers and forget what was
    // decoded, since the file may now differ from it.
    if (!committed) {
      // The trees may be half changed: the file stays marked for a rebuild.
      damaged_ = true;
      ++file_header_.version;
      // A noexcept method cannot report this write's result; the moved counter is what makes other
      // openers drop their decoded pages.
      WriteHead();
    }
    // Any change that Commit did not take (modified_ still set) can leave decoded nodes that
    // differ from the file, so they are dropped.
    DropCache();
    modified_ = false;
  }
  // The next access reads the file's size again, and nodes retired during this one may now be
  // freed.
  alloc_end_ = 0;
  retired_.clear();
  // A peek access that never needed the lock has none to drop.
  if (shared_ && !unlocked_) file_.Unlock(kCdxLockByte);
  unlocked_ = false;
  write_locked_ = false;
}

// Called before each read from the file. In a peek access it first takes the read lock and then
// checks the counter again; if it moved, nodes already used in this access may predate another
// opener's change, and Stale is thrown.
void CdxFile::NeedLock() {
  if (!unlocked_) return;
  if (!file_.LockWait(kCdxLockByte, false, kLockWaitMs)) {
    IoFail(ErrorCode::kRead, "index file is locked by another user");
  }
  unlocked_ = false;  // Leave unlocks from here on
  uint8_t version[4];
  size_t got = 0;
  if (!file_.Read(8, version, sizeof version, &got) || got != sizeof version ||
      CdxGet32(version) != file_header_.version) {
    throw Stale{};
  }
}

void CdxFile::Commit() {
  // Only the outermost level of an access that changed something commits.
  if (depth_ != 1 || !modified_) return;
  ++file_header_.version;
  if (!WriteHead()) IoFail(ErrorCode::kWrite, "cannot write index file");
  // Shared: the change is whole once its head is written.  Exclusive: the
  // mark stays until Flush has written every cached page.
  if (shared_ && !damaged_) flag_on_disk_ = false;
  modified_ = false;
}

bool CdxFile::WriteHead() {
  uint8_t head[kCdxHeaderSize];
  CdxHeader h = file_header_;
  // In exclusive use the head that Commit writes keeps the mark until Flush has sent every cached
  // page; in shared use the mark is written only for a damaged file.
  h.interrupted = damaged_ || (!shared_ && flag_on_disk_);
  EncodeCdxHeader(h, head);
  // Only the head is written: the counter and the mark, not the whole header.
  return file_.Write(0, head, kCdxHeadBytes);
}

void CdxFile::MarkInterrupted() {
  // Written once until cleared, and never for a file whose covered count is 0.
  if (flag_on_disk_ || !file_header_.covered) return;
  // Before the first page of a change reaches the file.  Exclusive: pages
  // reach it only when the cache writes them back, so the mark is written
  // then, and a change that stays in the cache leaves the file as it was.
  const uint8_t one = 1;
  if (shared_) {
    if (!file_.WriteThrough(kCdxInterruptedAt, &one, 1)) {
      IoFail(ErrorCode::kWrite, "cannot write index file");
    }
  } else {
    file_.MarkBeforeWriteBack(kCdxInterruptedAt, one);
  }
  flag_on_disk_ = true;
}

std::optional<uint32_t> CdxFile::covered() {
  return Read([&] { return file_header_.covered; });
}

void CdxFile::SetCovered(uint32_t records) {
  // Allowed only inside a write access; a count of 0 stays 0.
  if (depth_ == 0 || !write_locked_) Misuse(ErrorCode::kArgument, "covered count outside a change");
  if (!file_header_.covered) return;
  file_header_.covered = records;
  modified_ = true;
}

void CdxFile::CheckVersion() {
  uint8_t head[kCdxHeaderSize] = {};
  size_t got = 0;
  if (!file_.Read(0, head, kCdxHeadBytes, &got)) IoFail(ErrorCode::kRead, "cannot read index file");
  if (got < kCdxHeadBytes) Corrupt("file too short");
  CdxHeader h;
  std::string why;
  DecodeCdxHeader(head, &h, &why);
  // A mark is refused unless salvaging, or unless it is this exclusive opener's own mark for
  // changes not yet flushed.
  if (h.interrupted && !salvage_ && !(flag_on_disk_ && !shared_)) {
    Corrupt("a change to it was cut short");
  }
  // Same counter (byte 8 of the head): the decoded header and nodes stay.
  if (header_loaded_ && CdxGet32(head + 8) == file_header_.version) return;
  ReadHeader(0, &h);
  if (h.key_length != kDirectoryKeyLength) Corrupt("not a compound index");
  file_header_ = h;
  header_loaded_ = true;
  // A new counter means another change, so every decoded node and the tag listing are stale.
  DropCache();
}

// The bumped generation_ makes LoadTagsLocked list the tags again.
void CdxFile::DropCache() {
  DropCacheNodes();
  ++generation_;
}

namespace {

// A rough size: 160 bytes of overhead plus buffer capacities, at four bytes per record number and
// per child. 1000 key bytes and 100 record numbers give 160 + 1000 + 400 = 1560.
size_t NodeBytes(const CdxNode& n) {
  return 160 + n.keys.capacity() + 4 * (n.recnos.capacity() + n.children.capacity());
}

}  // namespace

size_t CdxFile::CachedBytes(const CachedNode& c) {
  // Leaves written by this file also keep their raw page, for edits in place.
  return NodeBytes(*c.node) + (c.bytes ? kCdxPageSize : 0);
}

void CdxFile::CacheNode(uint32_t page, std::shared_ptr<const CdxNode> node, const uint8_t* bytes,
                        uint8_t pad) {
  auto [it, added] = nodes_.try_emplace(page);
  CachedNode& c = it->second;
  if (!added) {
    cached_bytes_ -= CachedBytes(c);
    // The replaced node is retired, so a reference handed out earlier in this access stays valid.
    Retire(std::move(c.node));
  }
  c.node = std::move(node);
  c.fits_parent = false;
  if (bytes != nullptr) {
    if (!c.bytes) c.bytes = std::make_unique<uint8_t[]>(kCdxPageSize);
    std::memcpy(c.bytes.get(), bytes, kCdxPageSize);
    c.pad = pad;
  } else {
    c.bytes.reset();
  }
  cached_bytes_ += CachedBytes(c);
  if (cached_bytes_ <= kMaxCachedBytes) return;
  // Over budget: drop leaves (the bulk, and the cheapest to read again) in
  // no particular order until a quarter of the budget is free.
  for (auto i = nodes_.begin(); i != nodes_.end() && cached_bytes_ > kMaxCachedBytes / 4 * 3;) {
    if (i->second.node->leaf() && i->first != page) {
      cached_bytes_ -= CachedBytes(i->second);
      Retire(std::move(i->second.node));
      ForgetRecent(i->first);
      i = nodes_.erase(i);
    } else {
      ++i;
    }
  }
  // If interior nodes alone still exceed the budget, everything goes, the new page too, and
  // ReadNode allows for that.
  if (cached_bytes_ > kMaxCachedBytes) DropCacheNodes();
}

void CdxFile::Retire(std::shared_ptr<const CdxNode> node) {
  // Inside an access the node lives on in retired_ until Leave; outside one it is released here.
  if (depth_ > 0) retired_.push_back(std::move(node));
}

void CdxFile::DropCacheNodes() {
  if (depth_ > 0) {
    for (auto& [page, c] : nodes_) retired_.push_back(std::move(c.node));
  }
  nodes_.clear();
  recent_.fill(Recent{});
  cached_bytes_ = 0;
}

const std::shared_ptr<const CdxNode>& CdxFile::ReadNode(uint32_t page, int key_length, uint8_t pad,
                                                        bool** fits_parent) {
  // A page pointer must lie past the file header and on a page boundary.
  if (page < kCdxHeaderSize || page % kCdxPageSize != 0) {
    Corrupt("bad page pointer " + std::to_string(page));
  }
  Recent& recent = RecentSlot(page);
  // A node decoded with another key length is not reused for this one.
  if (recent.page == page && recent.at->node->key_length == key_length) {
    if (fits_parent != nullptr) *fits_parent = &recent.at->fits_parent;
    return recent.at->node;
  }
  auto it = nodes_.find(page);
  if (it != nodes_.end() && it->second.node->key_length == key_length) {
    recent = Recent{page, &it->second};
    if (fits_parent != nullptr) *fits_parent = &it->second.fits_parent;
    return it->second.node;
  }
  // Not decoded yet: a peek access must take the lock and check the counter before reading the
  // file.
  NeedLock();
  uint8_t buf[kCdxPageSize];
  size_t got = 0;
  if (!file_.Read(page, buf, sizeof buf, &got)) IoFail(ErrorCode::kRead, "cannot read index file");
  if (got < sizeof buf) Corrupt("page " + std::to_string(page) + " beyond end of file");
  auto node = std::make_shared<CdxNode>();
  std::string why;
  if (!DecodeCdxNode(buf, key_length, pad, node.get(), &why)) {
    Corrupt(why + " in page " + std::to_string(page));
  }
  CacheNode(page, node);
  if (fits_parent != nullptr) {
    auto kept = nodes_.find(page);
    // CacheNode may have dropped the page at once when over budget; fits_parent then points at a
    // scratch flag.
    unkept_fits_parent_ = false;
    *fits_parent = kept != nodes_.end() ? &kept->second.fits_parent : &unkept_fits_parent_;
  }
  // The returned reference is to last_read_, so it holds even when the cache let the node go; the
  // next page decoded here replaces it.
  last_read_ = std::move(node);
  return last_read_;
}

void CdxFile::WriteNode(uint32_t page, const CdxNode& node, uint8_t pad) {
  if (!TryWriteNode(page, node, pad)) IoFail(ErrorCode::kWrite, "index node overflow");
}

bool CdxFile::TryWriteNode(uint32_t page, const CdxNode& node, uint8_t pad) {
  uint8_t buf[kCdxPageSize];
  // A leaf this file wrote last is edited where it changed: an insert or a
  // removal costs the entries around it, not the whole leaf.
  CdxEdit edit = CdxEdit::kWhole;
  // An edit needs the raw page this file wrote, with the same pad; otherwise, or when the edit
  // reports kWhole, the node is encoded whole.
  if (auto it = nodes_.find(page);
      node.leaf() && it != nodes_.end() && it->second.bytes && it->second.pad == pad) {
    edit = EncodeCdxLeafEdit(*it->second.node, it->second.bytes.get(), node, pad, buf);
  }
  // A node that no longer fits returns false before anything is written.
  if (edit == CdxEdit::kOverflow) return false;
  if (edit == CdxEdit::kWhole && !EncodeCdxNode(node, pad, buf)) return false;
  WriteBytes(page, buf, sizeof buf);
  // Only leaves keep their raw page, since only leaves are edited in place.
  CacheNode(page, std::make_shared<const CdxNode>(node), node.leaf() ? buf : nullptr, pad);
  return true;
}

void CdxFile::ReadHeader(uint32_t offset, CdxHeader* h) {
  NeedLock();
  uint8_t buf[kCdxHeaderSize];
  size_t got = 0;
  if (!file_.Read(offset, buf, sizeof buf, &got))
    IoFail(ErrorCode::kRead, "cannot read index file");
  if (got < sizeof buf) Corrupt("header " + std::to_string(offset) + " beyond end of file");
  std::string why;
  if (!DecodeCdxHeader(buf, h, &why)) Corrupt(why + " in header " + std::to_string(offset));
  // Descending tags are refused as unsupported, with a hint to rebuild.
  if (h->descending) {
    throw StorageError(
        Error::Unsupported("INDEX", path_, "descending index order not supported, rebuild it"));
  }
}

void CdxFile::WriteHeader(uint32_t offset, const CdxHeader& h) {
  uint8_t buf[kCdxHeaderSize];
  EncodeCdxHeader(h, buf);
  WriteBytes(offset, buf, sizeof buf);
}

void CdxFile::WriteBytes(uint64_t offset, const void* data, size_t n) {
  // The mark comes first: it must be in the file before any page of the change is.
  MarkInterrupted();
  if (!file_.Write(offset, data, n)) IoFail(ErrorCode::kWrite, "cannot write index file");
  modified_ = true;
}

uint32_t CdxFile::AllocPages(int count) {
  // Allocation starts at the file's end rounded up to a page, never inside the header. Within one
  // access it carries on from there without asking the size again.
  if (alloc_end_ == 0) alloc_end_ = std::max<uint64_t>(RoundUp(file_.Size()), kCdxHeaderSize);
  uint64_t page = alloc_end_;
  alloc_end_ += uint64_t(count) * kCdxPageSize;
  // Offsets must stay below kCdxNoPage to fit the 32-bit page pointers.
  if (alloc_end_ > kCdxNoPage) IoFail(ErrorCode::kWrite, "index file too large");
  return static_cast<uint32_t>(page);
}

uint32_t CdxFile::AllocPage() {
  uint32_t page = file_header_.free_list;
  // An empty free list (0 or kCdxNoPage) makes the file grow.
  if (page == kCdxNoPage || page == 0) return AllocPages(1);
  // Only pages this code freed are taken back; a list it does not recognize
  // (another program's, or damaged) is dropped, which at worst leaves some
  // pages unused.
  uint8_t buf[8];
  uint32_t next = kCdxNoPage;
  bool ours = page >= kCdxHeaderSize && page % kCdxPageSize == 0 &&
              file_.ReadExact(page, buf, sizeof buf) && CdxGet32(buf) == kFreeMark;
  if (ours) {
    next = CdxGet32(buf + 4);
    // A page linking to itself ends the list, so it is not handed out again and again.
    if (next == page) next = kCdxNoPage;
  }
  // The head moves on even when the page was not recognised, which drops that list; modified_ is
  // set because the header in memory changed.
  file_header_.free_list = next;
  modified_ = true;
  if (!ours) return AllocPages(1);
  // Any node decoded from the page's old contents is dropped.
  ForgetNode(page);
  return page;
}

void CdxFile::FreePage(uint32_t page) {
  // Pushes the page onto the free list: the mark, then the old head as the next link, the rest
  // zero.
  uint8_t buf[kCdxPageSize] = {};
  CdxPut32(buf, kFreeMark);
  CdxPut32(buf + 4, file_header_.free_list);
  WriteBytes(page, buf, sizeof buf);
  file_header_.free_list = page;
  ForgetNode(page);
}

void CdxFile::ForgetNode(uint32_t page) {
  auto it = nodes_.find(page);
  if (it == nodes_.end()) return;
  cached_bytes_ -= CachedBytes(it->second);
  Retire(std::move(it->second.node));
  ForgetRecent(page);
  nodes_.erase(it);
}

// The file's whole pages plus one: a file of three and a half pages gives 4.
uint64_t CdxFile::PageBudget() { return file_.Size() / kCdxPageSize + 1; }

void CdxFile::LoadTags() {
  Read([&] { LoadTagsLocked(); });
}

void CdxFile::LoadTagsLocked() {
  // An unchanged generation means the listing is current.
  if (listed_generation_ == generation_) return;
  std::vector<CdxTag*> found;
  for (auto e = directory_->First(); e; e = directory_->Next(e->key, e->recno)) {
    uint32_t offset = e->recno;
    // Each directory entry's record number is its tag's header offset.
    if (offset < kCdxHeaderSize || offset % kCdxPageSize != 0) Corrupt("bad tag header pointer");
    std::string name = e->key;
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    std::unique_ptr<CdxTag>& tag = tags_[offset];
    // Tags are kept by header offset and reused, so CdxTag pointers handed out earlier stay valid
    // across reloads; tags that leave the directory stay in tags_.
    if (!tag) tag.reset(new CdxTag(this, offset, name, kTagPad));
    tag->name_ = name;
    tag->Refresh();
    found.push_back(tag.get());
  }
  std::sort(found.begin(), found.end(),
            [](CdxTag* a, CdxTag* b) { return a->header_offset_ < b->header_offset_; });
  // Two directory entries pointing at one header list the tag once.
  found.erase(std::unique(found.begin(), found.end()), found.end());
  listed_ = std::move(found);
  listed_generation_ = generation_;
}

std::vector<CdxTag*> CdxFile::Tags() {
  LoadTags();
  return listed_;
}

CdxTag* CdxFile::FindTag(std::string_view name) {
  // CreateTag stores names in upper case, and the argument is upper-cased to match.
  std::string upper = AsciiUpper(name);
  for (CdxTag* t : Tags()) {
    if (t->name() == upper) return t;
  }
  return nullptr;
}

CdxTag* CdxFile::CreateTag(std::string_view name, std::string_view expression, int key_length,
                           std::span<const CdxEntry> entries) {
  if (key_length < 1 || key_length > kCdxMaxKeyLength)
    Misuse(ErrorCode::kArgument, "bad key length");
  std::string keys;
  std::vector<uint32_t> recnos;
  keys.reserve(entries.size() * static_cast<size_t>(key_length));
  recnos.reserve(entries.size());
  for (const CdxEntry& e : entries) {
    // Each key must be exactly key_length bytes, since keys are packed end to end.
    if (e.key.size() != static_cast<size_t>(key_length)) {
      Misuse(ErrorCode::kArgument, "key of the wrong length");
    }
    keys.append(e.key);
    recnos.push_back(e.recno);
  }
  return CreateTag(name, expression, key_length, keys, recnos);
}

CdxTag* CdxFile::CreateTag(std::string_view name, std::string_view expression, int key_length,
                           std::string_view keys, std::span<const uint32_t> recnos) {
  if (!ValidTagName(name)) Misuse(ErrorCode::kArgument, "bad tag name '" + std::string(name) + "'");
  if (expression.empty() || expression.size() > kMaxExpression) {
    Misuse(ErrorCode::kArgument, "bad key expression length");
  }
  if (key_length < 1 || key_length > kCdxMaxKeyLength)
    Misuse(ErrorCode::kArgument, "bad key length");
  const size_t kl = static_cast<size_t>(key_length);
  if (keys.size() != recnos.size() * kl) Misuse(ErrorCode::kArgument, "key of the wrong length");
  // Entries must rise by key bytes, and equal keys by strictly rising record number: ("AB",7)
  // after ("AB",7), or ("AA",1) after ("AB",7), is refused.
  for (size_t i = 1; i < recnos.size(); ++i) {
    int c = std::memcmp(keys.data() + (i - 1) * kl, keys.data() + i * kl, kl);
    if (c > 0 || (c == 0 && recnos[i - 1] >= recnos[i])) {
      Misuse(ErrorCode::kArgument, "index entries not sorted");
    }
  }
  std::string upper = AsciiUpper(name);

  Guard g(this, true);
  CdxTag* tag = FindTag(upper);
  uint32_t header_offset;
  if (tag != nullptr) {
    header_offset = tag->header_offset_;
    // Free the old tree; a damaged one is left where it is.
    std::vector<uint32_t> pages;
    // The old tree's pages are gathered before any is freed, so a failure while walking it frees
    // none.
    try {
      int visits = 0;
      tag->Refresh();
      tag->FreeTree(tag->header()->root, 0, &visits, &pages);
    } catch (const StorageError&) {
      pages.clear();
    }
    // Sorting and dropping repeats keeps a page reached twice from going onto the free list twice.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    for (uint32_t p : pages) FreePage(p);
  } else {
    // A new tag's header takes two pages at the end of the file.
    header_offset = AllocPages(2);
  }
  CdxHeader h;
  // The tree is built after the old one is freed, so AllocPage can reuse its pages.
  h.root = BuildTree(key_length, kTagPad, keys, recnos);
  h.key_length = key_length;
  h.version = file_header_.version + 1;
  h.expression = std::string(expression);
  // The header is written before the directory names it.
  WriteHeader(header_offset, h);
  if (tag == nullptr) {
    std::string key = upper;
    // A directory key is the upper-case name padded with spaces to ten bytes.
    key.resize(kDirectoryKeyLength, static_cast<char>(kDirectoryPad));
    directory_->Insert(key, header_offset);
    std::unique_ptr<CdxTag>& slot = tags_[header_offset];
    slot.reset(new CdxTag(this, header_offset, upper, kTagPad));
    tag = slot.get();
  }
  tag->own_header_ = h;
  tag->generation_ = generation_;
  // A listing generation of 0 is not taken as current by LoadTagsLocked unless generation_ is 0 as
  // well.
  listed_generation_ = 0;
  g.Commit();
  return tag;
}

}  // namespace storage
