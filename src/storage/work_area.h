// A work area: one open table with its own record pointer, record buffer,
// record locks and (later) index files.
//
// Records are numbered from 1.  The order of movement is the controlling tag
// of an attached compound index, or record-number order when there is none.  The pointer stands on
// a record or at end of file (RECNO() == RECCOUNT() + 1, with a blank record buffer).  Records
// marked deleted are skipped by every movement while the context's
// deleted_hidden setting is on; DBGOTO reaches any record.
//
// Changes go to a record buffer and reach the file when the record is
// written: on DBUNLOCK, on moving the pointer, on DBCOMMIT and on close.  In
// shared mode every read and write goes straight to the file and the record
// count is read from the header each time it matters, so other work areas on
// the same file (here or in another process) see a change once it is written;
// a record is changed only while locked.  In exclusive mode the file is
// cached and the header is written on commit and close, followed by the
// end-of-file byte with the file cut after it.
//
// Kills: an append writes the record and the count first and its keys
// afterwards, and DBCOMMIT writes the table and leaves the index for later
// (exclusive use) or behind it (shared), so that a
// process killed in between leaves an index that lags its table and never
// one ahead of it.  The index file says how many records it covers; opening
// the table adds the keys of the records beyond that.  An index whose change
// was cut short half way (its trees may be half changed) is built again from
// the table at open, when no other opener uses it.  Either is done through a
// writer of the index file even by a read-only open; when the file cannot be
// written the index is refused.  Pack, copy and create write whole new files
// and rename them into place.
//
// Failures are raised through the Context (see error.h).
#ifndef PRESTADORES_STORAGE_WORK_AREA_H_
#define PRESTADORES_STORAGE_WORK_AREA_H_

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "storage/block_file.h"
#include "storage/cdx_file.h"
#include "storage/context.h"
#include "storage/dbf_header.h"
#include "storage/field_key.h"
#include "storage/index_order.h"
#include "storage/key_expr.h"
#include "storage/value.h"

namespace storage {

struct OpenOptions {
  bool shared = true;
  bool readonly = false;
  // False: the structural index is not opened with the table, whatever
  // state it is in (for a work area that builds it again, RebuildIndex).
  bool structural_index = true;
};

class WorkArea {
 public:
  // Opens the table at `path` (resolved as ResolvePath(path, ".dbf")).
  // Returns nullptr with ctx->neterr set when the file is held elsewhere in a
  // way that forbids this open or access is denied; raises kOpen (missing
  // file, other failures) or kCorruption/kUnsupported (not a usable table)
  // through the context, and returns nullptr when the handler chooses the
  // default.
  static std::unique_ptr<WorkArea> Open(Context* ctx, std::string_view path, std::string_view alias,
                                        OpenOptions options);
  ~WorkArea();
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  const std::string& alias() const { return alias_; }
  const std::string& path() const { return file_.path(); }
  bool shared() const { return options_.shared; }
  bool readonly() const { return options_.readonly; }
  const TableHeader& header() const { return header_; }
  const std::vector<FieldDef>& fields() const { return header_.fields; }
  uint8_t codepage_mark() const { return header_.codepage_mark; }
  int codepage() const;

  // Movement.  The pointer moves over visible records in the current order.
  void DBGOTOP();
  void DBGOBOTTOM();
  void DBSKIP(int64_t count = 1) {
    // The walk's step, in line: one forward in an index with nothing to
    // write.
    if (count == 1 && !dirty_ && order_.controlling() != nullptr) {
      bof_ = false;
      TagStep(+1);
      return;
    }
    SkipBy(count);
  }
  void DBGOTO(int64_t recno);
  // End of file.  (Named so because EOF is the C library's macro.)
  bool DBEOF() const { return eof_; }
  bool BOF() const { return bof_; }
  bool FOUND() const { return found_; }
  uint32_t RECNO() const { return recno_; }
  uint32_t RECCOUNT();
  // The record count the header stated when the table was opened, before it
  // was reconciled with the records the file holds.
  uint32_t stated_count() const { return stated_count_; }
  // Records the header counts that the file does not hold whole, when that
  // is damage (a copy or a disk that cut the table short) rather than what
  // an interrupted write of this program leaves, which the open puts right.
  // While it is above 0 the table is left as it is: every write raises
  // kCorruption, until AcceptHeldRecords.
  uint32_t missing_records() const { return missing_records_; }
  // The user's decision to go on with the records the file holds: their
  // count is written into the header.  Needs exclusive use; false (after
  // raising) when the count cannot be written.
  bool AcceptHeldRecords();
  bool DELETED() const { return !eof_ && buf_[0] == '*'; }

  // Changes.
  // Adds a blank record and stands on it; in shared mode it is locked and the
  // area's other locks released.  On a failed lock sets NETERR and stays put.
  void DBAPPEND();
  // Locks the current record without waiting.  Exclusive mode: always true.
  bool RLOCK();
  // Writes the record and releases every record lock of the area.
  void DBUNLOCK();
  void DBDELETE();
  void DBRECALL();
  // Writes the record and the header.  Shared: the index files are written
  // as they change.  Exclusive: their changed pages stay cached until close
  // (see Kills above).
  void DBCOMMIT();
  // Keeps every other work area and process from appending (shared use),
  // waiting at most `max_ms` for an append under way; with the index files'
  // read locks (CdxFile::Guard) it gives a view of a live table that does
  // not change.  False when the wait ran out.
  bool HoldAppends(int max_ms);
  void ReleaseAppends();
  // True when another work area or process holds the lock of `recno`.
  bool LockedElsewhere(uint32_t recno);
  // Exclusive only: drops deleted records, renumbers, cuts the file.
  void DBPACK();
  // From the first visible record to end of file, runs `action` on every
  // record for which `condition` (when given) holds.
  void DBEVAL(const std::function<void()>& action, const std::function<bool()>& condition = {});
  // Creates `target` with this table's structure (or the named fields, in the
  // order given) and copies every visible record in the current order.
  // (The conventional __DBCOPY; a name with two leading underscores is
  // reserved in C++.  Errors still name the operation __DBCOPY.)
  void DBCOPY(std::string_view target, const std::vector<std::string>& field_names = {});

  // Indexes.  Every record written updates the keys of every tag of every
  // attached index; keys of deleted records stay and are skipped on reading.
  //
  // Attaches a compound index file (".cdx" added without extension).  An
  // empty path attaches nothing; a file already attached (the structural
  // index) is not opened twice.  When no tag controls the order, the file's
  // first tag takes control and the pointer goes to the first visible record
  // in that order.
  void DBSETINDEX(std::string_view path);
  // Makes the named tag (any letter case) controlling; an empty name or one
  // no attached index holds selects record-number order.  The pointer does
  // not move.  Returns the name of the tag that controlled before ("" for
  // record-number order).
  std::string ORDSETFOCUS(std::string_view tag);
  std::string ORDSETFOCUS(int zero);
  // Name of the controlling tag, "" for record-number order.
  std::string ORDNAME() const;
  // Sets the progress callback of the next ORDCREATE: called once per record
  // with that record current; returning false stops the build.
  void ORDCONDSET(std::function<bool()> progress = {});
  // Builds tag `tag` with the key `expression` over every record (deleted
  // ones included) in the current order, into `index_path` (".cdx" added
  // without extension; created when missing and attached; a tag of that name
  // replaced).  The new tag becomes controlling and the pointer goes to its
  // first visible record.  Building the table's structural index sets header
  // byte 28.  A build stopped by the callback keeps the keys of the records
  // visited so far.
  void ORDCREATE(std::string_view index_path, std::string_view tag, std::string_view expression);
  // Builds a new compound index at `index_path` (".cdx" added without
  // extension) holding `tags`, in that order, over every record (deleted
  // ones included) in record-number order, and puts it in the place of the
  // file of that name only once it is whole: it is written under its pending
  // name, put on disk and renamed into place, so that a build stopped,
  // refused or cut short at any moment leaves the old file exactly as it was
  // (an open of the table settles what a kill left, see PendingName).
  // `progress`, when given, is called once per record for each tag with that
  // record current; when it returns false the build stops.  Exclusive use
  // only (kExclusive).  A file of that name attached here is let go first and
  // the new one attached in its place; its first tag then controls and the
  // pointer goes to its first visible record.  Building the structural index
  // sets header byte 28.  True when the new index is in place.
  bool RebuildIndex(std::string_view index_path, const std::vector<CdxFile::TagDef>& tags,
                    const std::function<bool()>& progress = {});
  // Finds the first visible record whose key in the controlling tag starts
  // with `key`.  Without a match: end of file, or with soft seek (absent = the
  // settings' soft_seek) the first visible record with a greater key.
  bool DBSEEK(std::string_view key, std::optional<bool> soft = std::nullopt);
  // The attached index files, structural index first.
  std::vector<CdxFile*> Indexes() const;

  // Fields of the current record.  Names are matched without regard to case.
  int FieldIndex(std::string_view name) const {  // -1 when there is none
    // Callers mostly read fields in table order: the field after the last
    // one found is tried first; then the field last found under a name at
    // the same address (names are mostly literals).  Either guess counts
    // only when the name matches it, whatever string lies there now.
    if (next_field_ < field_keys_.size() && field_keys_[next_field_].Matches(name)) {
      return static_cast<int>(FoundField(next_field_));
    }
    const NameSlot& slot = name_slots_[NameSlotOf(name.data())];
    if (slot.name == name.data() && slot.name != nullptr && field_keys_[slot.field].Matches(name)) {
      return static_cast<int>(FoundField(slot.field));
    }
    return FindField(name);
  }
  Value FieldGet(std::string_view name);
  void FieldPut(std::string_view name, const Value& value);
  std::string GetText(std::string_view name);  // C: stored bytes, blanks kept
  // GetText without the copy: the stored bytes of a field that GetText
  // reads, valid until the record buffer changes (a move, a FieldPut).
  std::string_view GetTextView(std::string_view name);
  double GetNumber(std::string_view name) {
    const FieldDef* f = Field(name, "FIELDGET");
    return f != nullptr && (f->type == 'N' || f->type == 'F') ? ParseNumber(Bytes(*f)) : 0;
  }
  Date GetDate(std::string_view name);
  bool GetLogical(std::string_view name);
  // Stored bytes of field `index` in the record buffer.
  std::string_view FieldBytes(int index) const {
    return Bytes(header_.fields.at(static_cast<size_t>(index)));
  }
  // Stores exactly `bytes` (cut or blank-padded to the width) into field
  // `index`, without conversion; under the same rules as FieldPut.
  void FieldPutBytes(int index, std::string_view bytes);
  // The whole record buffer, deletion mark first.
  std::string_view RecordBytes() const;

  // Writes pending changes and the header, releases locks, closes the file.
  // Safe to call twice.  Raises kWrite when the data cannot be written.
  void Close();

 private:
  WorkArea(Context* ctx, std::string alias, OpenOptions options);

  bool Load(uint32_t recno);  // reads the record; false past the end
  // Load for a step in record order: exclusive use reads a run of records
  // at a time (on in `direction`) and takes the next ones from it.
  bool LoadStep(uint32_t recno, int direction);
  // Drops the run of records read ahead: called whenever the file changes.
  void DropRun() { run_count_ = 0; }
  void SetEof();
  void WriteRecord() {  // writes the buffer when it changed
    if (dirty_) WriteChangedRecord();
  }
  void WriteChangedRecord();
  void WriteHeader();   // date, count; exclusive: EOF byte and cut
  void RefreshCount();  // shared: re-reads the count from the header
  // The current record is deleted and deleted records are hidden.
  bool Hidden() const { return ctx_->settings.deleted_hidden && !eof_ && buf_[0] == '*'; }
  // Load's common case: a record of the table that the block cache holds,
  // copied from it in place; false (nothing changed) for any other.
  bool LoadCached(uint32_t recno) {
    if (recno - 1 >= count_) return false;  // 0 wraps around
    const uint8_t* in = file_.Loaded(RecordOffset(recno), buf_.size());
    if (in == nullptr) return false;
    CopyRecord(buf_.data(), in, buf_.size());
    ReleaseOrig();
    recno_ = recno;
    eof_ = false;
    return true;
  }
  // Shared use's common case: a record of the table that the file's
  // mapping shows, copied from it; false (nothing changed) for any other.
  bool LoadMapped(uint32_t recno) {
    if (recno - 1 >= count_ || !file_.ReadMapped(RecordOffset(recno), buf_.data(), buf_.size())) {
      return false;
    }
    ReleaseOrig();
    recno_ = recno;
    eof_ = false;
    return true;
  }
  // memcpy for the few dozen bytes of a record, as fixed-size moves that
  // need no call.
  static void CopyRecord(uint8_t* dst, const uint8_t* src, size_t n) {
    if (n >= 64 && n <= 128) {
      std::memcpy(dst, src, 64);
      std::memcpy(dst + n - 64, src + n - 64, 64);
    } else if (n >= 32 && n < 64) {
      std::memcpy(dst, src, 32);
      std::memcpy(dst + n - 32, src + n - 32, 32);
    } else {
      std::memcpy(dst, src, n);
    }
  }
  void SkipHidden(int direction);
  void NaturalStep(int direction);
  void CheckWritable(const char* op);
  std::string MissingRecordsText() const;
  void ReleaseLocks();
  // Raises a retryable read or write error of the table file.
  ErrorAction IoError(const char* op, ErrorCode code);
  // False, after raising kNotLocked, when a shared record is not locked.
  bool CheckLocked(const char* op);
  void Corrupt(const char* op, const std::string& what);
  uint64_t RecordOffset(uint32_t recno) const {
    return header_.header_length + static_cast<uint64_t>(recno - 1) * header_.record_length;
  }
  // The field of `name`, or nullptr after raising kNoField under `op`.
  const FieldDef* Field(std::string_view name, const char* op) {
    const int i = FieldIndex(name);
    if (i >= 0) return &header_.fields[static_cast<size_t>(i)];
    NoField(name, op);
    return nullptr;
  }
  int FindField(std::string_view name) const;
  // Notes `i` as the last field found; returns it.
  size_t FoundField(size_t i) const {
    // With a name repeated the first field is tried first every time, and
    // the search goes on from there: the first field of the name wins.
    if (!duplicate_names_) next_field_ = i + 1 < field_keys_.size() ? i + 1 : 0;
    return i;
  }
  static size_t NameSlotOf(const char* name) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(name) * 0x9E3779B97F4A7C15ull) >>
                               (64 - kNameSlotBits));
  }
  // Raises kNoField for `name` under `op`.
  void NoField(std::string_view name, const char* op);
  std::string_view Bytes(const FieldDef& f) const {
    return std::string_view(reinterpret_cast<const char*>(buf_.data()) + f.offset,
                            static_cast<size_t>(f.width));
  }
  void StoreField(const FieldDef& f, std::string_view bytes);
  // The record as last read or written (see orig_).
  std::string_view OrigBytes() const {
    const std::vector<uint8_t>& v = orig_held_ ? orig_ : buf_;
    return std::string_view(reinterpret_cast<const char*>(v.data()), v.size());
  }
  // Keeps the record as read before the buffer's first change.
  void HoldOrig() {
    if (orig_held_) return;
    std::memcpy(orig_.data(), buf_.data(), buf_.size());
    orig_held_ = true;
  }
  // The buffer is now the record as read or written.
  void ReleaseOrig() { orig_held_ = false; }

  // How long an append waits for another appender to finish its header
  // write.
  static constexpr int kAppendLockWaitMs = 1000;

  // Index support (work_area_index.cc).
  IndexOrder::Index* AttachIndex(const std::string& resolved, bool create);
  // A tag written to the table's structural index (its own name with .cdx)
  // sets the header flag that says the table has one; `resolved` is the
  // index written.
  void MarkStructuralIndex(const std::string& resolved);
  // Keys of records the index does not cover yet.
  void CatchUp(IndexOrder::Index* index);
  void CatchUp(CdxFile* file, std::vector<IndexOrder::BoundTag>& tags);
  // Builds the structural index again when a change to it was cut short.
  void RebuildCutShort(const std::string& resolved);
  void UpdateKeys();
  bool LoadVisible(uint32_t recno);  // loads and tells whether it is visible
  void TagFirst(int direction);      // first (+1) or last (-1) visible entry
  void TagStep(int direction);
  void SkipBy(int64_t count);  // DBSKIP
  // TagStep beyond its common case; `from_here`: the cursor was moved on to
  // an entry that could not be shown.
  [[gnu::noinline]] void TagStepFurther(CdxTag* tag, int direction, bool from_here);
  // Lands on the first visible record from the order's cursor on (in
  // `direction`).
  bool CursorLand(CdxTag* tag, const CdxFile* file, bool placed, int direction);
  // Records read in tag order lie all over the table: the ones a few
  // entries further along the cursor's leaf are asked for ahead, so that
  // their cache misses overlap the work on the records before them.
  void PrefetchAhead(int direction);
  // A table that stays in the processor's caches gains nothing from it.
  bool WorthPrefetching() const {
    return static_cast<uint64_t>(count_) * header_.record_length >= kPrefetchFrom;
  }
  static constexpr size_t kPrefetchAhead = 32;
  static constexpr uint64_t kPrefetchFrom = 4u << 20;  // bytes of records
  // Throws kCorruption naming `file` when an entry's record is not in the
  // table.
  void CheckEntry(const CdxFile* file, uint32_t recno);
  std::string CurrentKey(const IndexOrder::BoundTag& t) const;
  void RebuildTags(const IndexOrder::Index* skip);
  // Runs `f`, handing a StorageError it throws to the context under `op`
  // (when it names none): retried, or ended with a default result.
  template <typename F>
  auto Guard(const char* op, F&& f) -> decltype(f());

  Context* ctx_;
  std::string alias_;
  OpenOptions options_;
  BlockFile file_;
  TableHeader header_;
  uint32_t count_ = 0;
  uint32_t stated_count_ = 0;
  uint32_t missing_records_ = 0;  // see missing_records()
  uint32_t header_seen_ = 0;      // header count last reconciled (shared) ...
  uint32_t header_trusted_ = 0;   // ... and the records it came to
  uint32_t recno_ = 1;
  bool eof_ = true;
  bool bof_ = false;
  bool found_ = false;
  bool dirty_ = false;    // buffer differs from the file
  bool changed_ = false;  // the table changed since the header was written
  std::vector<uint8_t> buf_;
  // The record as last read or written, whose keys are in the tags: buf_
  // itself until the first change to the buffer (HoldOrig), then orig_.
  std::vector<uint8_t> orig_;
  bool orig_held_ = false;
  // Records run_first_ to run_first_ + run_count_ - 1 as on file, read ahead
  // for steps in record order (exclusive use only; see LoadStep).
  std::vector<uint8_t> run_;
  uint32_t run_first_ = 0;
  uint32_t run_count_ = 0;
  static constexpr size_t kRunBytes = 32 * 1024;
  bool key_pending_ = false;  // appended record whose keys are not in the tags yet
  std::set<uint32_t> locks_;
  mutable size_t next_field_ = 0;     // where FieldIndex starts looking
  std::vector<FieldKey> field_keys_;  // the fields' names as FieldIndex compares them
  // The field last found under a name at `name`, by a hash of the address.
  // Only a table without repeated names fills it; an empty slot holds no
  // address.
  struct NameSlot {
    const char* name = nullptr;
    size_t field = 0;
  };
  static constexpr int kNameSlotBits = 5;
  mutable NameSlot name_slots_[1 << kNameSlotBits] = {};
  bool duplicate_names_ = false;  // a table from elsewhere repeats a field name
  IndexOrder order_;              // attached indexes, controlling tag, tag cursor
};

struct CreateOptions {
  // A file of the table's name, in any letter case, is replaced only when
  // this is set; otherwise the creation is refused and the file kept.
  bool replace_existing = false;
  uint8_t codepage_mark = 0;  // header byte 29
};

// Creates a table file with `fields` at `path` (".dbf" added when it has no
// extension) and leaves it closed.  Raises kArgument for a bad structure,
// kCreate when a file of that name exists and `options` do not replace it,
// when the file is open elsewhere, or when it cannot be written (nothing is
// left behind then).
void CreateTable(Context* ctx, std::string_view path, std::vector<FieldDef> fields,
                 const CreateOptions& options = {});

// The name a whole new file is written under before it is renamed to
// `resolved`: packs (table and structural index), copies, creations and
// index rebuilds.  An open of a table settles what a kill left under these
// names: a pending table means its pack never took effect and both pending
// files go; a pending structural index alone takes the old one's place when
// it is whole, and goes when it is not.
std::string PendingName(const std::string& resolved);

// The table's structural index: its own name with ".cdx", resolved.
std::string StructuralPath(const std::string& table);

// Checks that a new file may be written at `resolved` (nothing there, or a
// regular file that no work area holds open) and runs `create`, which returns
// false with an errno in its argument.  Failures are raised as kCreate for
// `op`; returns true when `create` succeeded.
bool PrepareTarget(Context* ctx, const char* op, const std::string& resolved,
                   const std::function<bool(int*)>& create);

template <typename F>
auto WorkArea::Guard(const char* op, F&& f) -> decltype(f()) {
  for (;;) {
    try {
      return f();
    } catch (const StorageError& e) {
      Error err = e.error();
      err.InOperation(op);
      if (ctx_->Raise(err) == ErrorAction::kDefault) {
        if constexpr (std::is_void_v<decltype(f())>) {
          return;
        } else {
          return decltype(f()){};
        }
      }
    }
  }
}

}  // namespace storage

#endif  // PRESTADORES_STORAGE_WORK_AREA_H_
