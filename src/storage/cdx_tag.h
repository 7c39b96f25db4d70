// One order (tag) of a compound index file: a B-tree of (key, record number)
// entries ordered by key bytes (unsigned) and then record number, read and
// changed through the pages of its CdxFile (see cdx_file.h for the file, its
// locking and its caching).
//
// A tag reaches its file only through CdxFileForTag: decoded pages, its own
// header, page allocation and the counters that tell whether what it decoded
// is still current.  Every failure throws StorageError like the file's.
#ifndef PRESTADORES_STORAGE_CDX_TAG_H_
#define PRESTADORES_STORAGE_CDX_TAG_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/cdx_node.h"
#include "storage/error.h"

namespace storage {

class CdxFile;

// What a tag may use of its file, and nothing more.  Only CdxTag makes and
// calls one; the members forward to CdxFile (defined in cdx_file.h).
class CdxFileForTag {
 private:
  friend class CdxTag;
  explicit CdxFileForTag(CdxFile* file) : file_(file) {}

  template <typename F>
  auto Read(F&& f) -> decltype(f());
  const std::shared_ptr<const CdxNode>& ReadNode(uint32_t page, int key_length, uint8_t pad,
                                                 bool** fits_parent = nullptr);
  void WriteNode(uint32_t page, const CdxNode& node, uint8_t pad);
  bool TryWriteNode(uint32_t page, const CdxNode& node, uint8_t pad);
  void ReadHeader(uint32_t offset, CdxHeader* h);
  void WriteHeader(uint32_t offset, const CdxHeader& h);
  uint32_t AllocPage();
  void FreePage(uint32_t page);
  uint64_t PageBudget();
  [[noreturn]] void Corrupt(const std::string& what) const;
  [[noreturn]] void Misuse(ErrorCode code, const std::string& what) const;
  // The directory's header (the file header), the cache generation, and the
  // mark that the file header must be written when the change ends.
  CdxHeader& file_header();
  const CdxHeader& file_header() const;
  uint64_t generation() const;
  // Whether decoded pages may be used without a Read of their own (see
  // CdxFile::PagesCurrent).
  bool PagesCurrent();
  void MarkModified();

  // The file itself, for its public side (CdxFile::Guard).
  CdxFile* file() const { return file_; }

  CdxFile* file_;
};

struct CdxEntry {
  std::string key;
  uint32_t recno = 0;
  friend bool operator==(const CdxEntry&, const CdxEntry&) = default;
};

// One order of the index.  Positions are entry values, not cursors: each call
// finds its answer from the root, so a tag needs no refresh when the file is
// changed between calls.  Keys passed to Next, Prev, Insert and Remove must be
// exactly key_length() bytes.  Owned by its CdxFile.
class CdxTag {
 public:
  // A place in the tag for walking it in order: Skip moves within a decoded
  // leaf and along the sibling links without descending from the root, for
  // as long as the file stays unchanged.
  struct Cursor {
    std::shared_ptr<const CdxNode> leaf;  // nullptr: not placed
    size_t index = 0;
    uint64_t generation = 0;  // the file's cache generation and change counter
    uint32_t version = 0;     // when it was placed
    // The entry under the cursor (placed cursors only).
    std::string_view key() const { return leaf->key(index); }
    uint32_t recno() const { return leaf->recnos[index]; }
  };
  enum class Stepped { kMoved, kEnd, kStale };

  CdxTag(const CdxTag&) = delete;
  CdxTag& operator=(const CdxTag&) = delete;

  const std::string& name() const { return name_; }
  const std::string& expression() const { return header()->expression; }
  int key_length() const { return header()->key_length; }

  std::optional<CdxEntry> First();
  std::optional<CdxEntry> Last();
  // The first entry after (key, recno) / the last entry before it.
  std::optional<CdxEntry> Next(std::string_view key, uint32_t recno);
  std::optional<CdxEntry> Prev(std::string_view key, uint32_t recno);
  // The first entry whose key's first prefix.size() bytes are >= prefix.
  std::optional<CdxEntry> SeekGE(std::string_view prefix);

  // The same, placing *cursor on the entry found; false (cursor unplaced)
  // when there is none.
  bool First(Cursor* cursor);
  bool Last(Cursor* cursor);
  bool Next(std::string_view key, uint32_t recno, Cursor* cursor);
  bool Prev(std::string_view key, uint32_t recno, Cursor* cursor);
  bool SeekGE(std::string_view prefix, Cursor* cursor);
  // Moves a placed cursor one entry forward (direction > 0) or back.  kEnd
  // when there is none (the cursor stays); kStale when the file changed since
  // the cursor was placed (it stays, and the caller finds its way by value).
  // A sibling whose entries do not follow throws kCorruption.
  Stepped Skip(Cursor* cursor, int direction);
  // Skip's cheap case: moves a placed cursor one entry within its decoded
  // leaf while the file is as it was when the leaf was read; false (the
  // cursor stays) otherwise.  Reads no page and never throws.  (In line, in
  // cdx_file.h.)
  inline bool StepInLeaf(Cursor* cursor, int direction);

  // Adds an entry; false when it is already there.
  bool Insert(std::string_view key, uint32_t recno);
  // Removes an entry; false when it is not there.
  bool Remove(std::string_view key, uint32_t recno);

  // Number of entries (walks the whole tree).
  uint64_t Count();
  // Checks the whole tree: order across nodes, parent keys, sibling links,
  // equal leaf depth.  Throws kCorruption on the first defect.
  void Verify();

 private:
  friend class CdxFile;
  struct Step;
  using Path = std::vector<Step>;
  template <typename Pred>
  bool FindFirst(uint32_t page, int depth, const Pred& pred, Cursor* out, int* visits,
                 const CdxNode* parent = nullptr, size_t slot = 0);
  template <typename Pred>
  bool FindLast(uint32_t page, int depth, const Pred& pred, Cursor* out, int* visits,
                const CdxNode* parent = nullptr, size_t slot = 0);
  // The node at `page` on the way down from entry `slot` of `parent`, for
  // FindFirst and FindLast: the depth and the count of pages visited
  // bounded, the node checked against its parent once while both stay
  // decoded, its keys fetched ahead.  The reference lives as long as the
  // read does (CdxFile::ReadNode).
  const std::shared_ptr<const CdxNode>& Visit(uint32_t page, int depth, int* visits,
                                              const CdxNode* parent, size_t slot);
  // Throws kCorruption when `child`, read from `page` through entry `slot`
  // of `parent`, holds entries outside the range that entry gives it.
  void CheckChild(const CdxNode* parent, size_t slot, uint32_t page, const CdxNode& child) const;
  void Place(Cursor* c, const std::shared_ptr<const CdxNode>& leaf, size_t index) const;
  static std::optional<CdxEntry> EntryAt(bool found, const Cursor& c);
  struct ScanState;

  CdxTag(CdxFile* file, uint32_t header_offset, std::string name, uint8_t pad);
  CdxHeader* header();
  const CdxHeader* header() const;
  void Refresh();  // re-reads the header when the file's cache was dropped
  void CheckKey(std::string_view key, const char* op) const;
  Path Descend(std::string_view key, uint32_t recno, bool* beyond_last);
  void Store(Path* path, size_t level, CdxNode node);
  void SetRoot(uint32_t page);
  void CollapseRoot();
  void Scan(uint32_t page, int depth, ScanState* state);
  uint64_t ScanTree(bool strict);
  void FreeTree(uint32_t page, int depth, int* visits, std::vector<uint32_t>* pages);

  CdxFileForTag file_;  // the part of the file a tag works through
  uint32_t header_offset_;
  std::string name_;
  uint8_t pad_;
  CdxHeader own_header_;
  uint64_t generation_ = 0;  // file generation the header was read in
};

}  // namespace storage

#endif  // PRESTADORES_STORAGE_CDX_TAG_H_
