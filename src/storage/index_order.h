// The order side of a work area: the compound index files attached to it
// with their tags bound to the table's fields, the controlling tag (none for
// record-number order), where the last movement in tag order left off, and
// the progress callback of the next tag build.
//
// It knows nothing of records: the work area reads them, and asks this class
// which tag controls, which file holds a tag, and whether its cursor still
// stands where the last movement left it.  Failures throw StorageError (see
// error.h); the work area hands them to its Context.
#ifndef PRESTADORES_STORAGE_INDEX_ORDER_H_
#define PRESTADORES_STORAGE_INDEX_ORDER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/cdx_file.h"
#include "storage/dbf_header.h"
#include "storage/key_expr.h"

namespace storage {

class IndexOrder {
 public:
  // An index tag with its key expression bound to the table's fields.
  struct BoundTag {
    CdxTag* tag;
    KeyExpr expr;
  };
  struct Index {
    std::unique_ptr<CdxFile> file;
    std::vector<BoundTag> tags;
  };

  // The attached index files, in the order they were attached (the
  // structural index first).
  std::vector<std::unique_ptr<Index>>& indexes() { return indexes_; }
  const std::vector<std::unique_ptr<Index>>& indexes() const { return indexes_; }
  std::vector<CdxFile*> Files() const;
  // The attached index of that resolved path, nullptr when none.
  Index* Attached(const std::string& resolved) const;
  // A new index for `file`, its tags bound to `fields`, not attached yet.
  std::unique_ptr<Index> Make(std::unique_ptr<CdxFile> file, const std::vector<FieldDef>& fields);
  // Attaches `index` after the others.
  Index* Add(std::unique_ptr<Index> index);
  // Binds the tags `index` holds now to `fields`, keeping the controlling
  // tag when it is still there.  Throws kCorruption when a tag's expression
  // does not fit the table.
  void Bind(Index* index, const std::vector<FieldDef>& fields);
  // Forgets every index (the files are closed by their destructors).
  void Clear();
  // Forgets `index` (its file is closed by its destructor); record-number
  // order controls when one of its tags did.
  void Remove(const Index* index);

  // The controlling tag, nullptr for record-number order.
  BoundTag* controlling() const { return order_; }
  // Its name, "" for record-number order.
  std::string Name() const;
  // Makes the named tag (any letter case) controlling; an empty name or one
  // no attached index holds selects record-number order.
  void Focus(std::string_view name);
  // The same by position (1 = the first tag of the first file); 0 or a
  // position beyond the last tag selects record-number order.
  void Focus(int position);
  // The same by tag; nullptr selects record-number order.
  void Focus(const CdxTag* tag);
  // The file that holds `bound`.
  CdxFile* FileOf(const BoundTag* bound) const;

  // Where the last movement in tag order left off: valid while the work area
  // stands on that record and that tag and the index is unchanged.
  CdxTag::Cursor& cursor() { return cursor_; }
  bool StandsOn(const CdxTag* tag, uint32_t recno) const {
    return cursor_tag_ == tag && cursor_recno_ == recno;
  }
  void Stand(const CdxTag* tag, uint32_t recno) {
    cursor_tag_ = tag;
    cursor_recno_ = recno;
  }
  void Forget() { cursor_tag_ = nullptr; }
  // Forgets the cursor and the page it holds.
  void Reset() {
    cursor_tag_ = nullptr;
    cursor_.leaf.reset();
  }
  // Moves the cursor one entry of `tag` in `direction`; when the index
  // changed meanwhile, finds the way again from the entry's value.  False at
  // the end.  Throws kCorruption naming `file` when entries come out of order.
  bool Skip(CdxTag* tag, const CdxFile* file, int direction);

  // The progress callback of the next tag build, handed over once.
  void SetProgress(std::function<bool()> progress) { progress_ = std::move(progress); }
  std::function<bool()> TakeProgress() { return std::exchange(progress_, nullptr); }

 private:
  std::vector<std::unique_ptr<Index>> indexes_;
  BoundTag* order_ = nullptr;
  CdxTag::Cursor cursor_;
  const CdxTag* cursor_tag_ = nullptr;
  uint32_t cursor_recno_ = 0;
  std::function<bool()> progress_;
};

// Throws kCorruption naming `file` unless (e_key, e_recno) comes strictly
// after (key, recno) in `direction`.
void CheckOrder(const CdxFile* file, std::string_view e_key, uint32_t e_recno, std::string_view key,
                uint32_t recno, int direction);

// Sorts entries held as keys back to back (key_length bytes each) with their
// record numbers by (key, record number).
void SortEntries(int key_length, std::string* keys, std::vector<uint32_t>* recnos);

// Writes a new compound index at `path`: one tag per entry of `defs`, whose
// keys (key_lengths[t] bytes each, one per record of `recnos`, in that
// order) are in (*keys)[t]; the file is marked as covering `covered`
// records, synced and closed.  Each tag's keys are released once written.
void WriteWholeIndex(const std::string& path, const std::vector<CdxFile::TagDef>& defs,
                     const std::vector<int>& key_lengths, std::vector<std::string>* keys,
                     const std::vector<uint32_t>& recnos, uint32_t covered);

}  // namespace storage

#endif  // PRESTADORES_STORAGE_INDEX_ORDER_H_
