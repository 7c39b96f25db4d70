#include "storage/work_area.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <type_traits>

#include "storage/ascii.h"
#include "storage/codepage.h"
#include "storage/path.h"

namespace storage {

namespace {

// Errors of an open that mean "held elsewhere or not allowed" rather than a
// missing or broken file: they set NETERR instead of raising.
bool IsSharingError(int e) { return e == EACCES || e == EPERM || e == EROFS || e == ETXTBSY; }

bool ValidMark(uint8_t mark) { return mark == ' ' || mark == '*'; }

// The first record after `from`, up to `to`, whose deletion mark is not
// (`valid` false: is) blank or '*'; to + 1 when there is none.  A record the
// file does not hold, or that cannot be read, counts as one with a bad mark.
// Reads the marks a chunk at a time.
uint32_t FirstMarkNot(BlockFile* f, uint64_t hl, uint64_t rl, uint32_t from, uint32_t to,
                      bool valid) {
  const uint32_t per = static_cast<uint32_t>(std::max<uint64_t>(1, (1u << 20) / rl));
  std::vector<uint8_t> chunk;
  for (uint32_t first = from + 1; first <= to && first != 0;) {
    const uint32_t n = std::min(per, to - first + 1);
    chunk.resize(static_cast<size_t>(n) * rl);
    size_t got = 0;
    if (!f->Read(hl + static_cast<uint64_t>(first - 1) * rl, chunk.data(), chunk.size(), &got)) {
      got = 0;
    }
    for (uint32_t i = 0; i < n; ++i) {
      const bool held = static_cast<size_t>(i) * rl < got;
      const bool good = held && ValidMark(chunk[i * rl]);
      if (good != valid) return first + i;
      if (!held) return to + 1;  // nothing readable follows
    }
    first += n;
  }
  return to + 1;
}

// Records after `from`, up to `to`, go on while their deletion marks are
// blank or '*': the first record with any other mark ends the table (the
// zeros of a file extended past its records, the end-of-file byte, or damage
// are not records).  Returns the last record of that run, `from` when there
// is none.
uint32_t MarkedRun(BlockFile* f, uint64_t hl, uint64_t rl, uint32_t from, uint32_t to) {
  return FirstMarkNot(f, hl, rl, from, to, /*valid=*/true) - 1;
}

bool Exists(const std::string& path) {
  struct stat st;
  if (memory_files::Enabled()) return StatFile(path, &st);
  return ::lstat(path.c_str(), &st) == 0;
}

// Settles what a pack killed half way left behind, before the table is
// read: while the new table still waits under its pending name the pack never
// took effect, and both pending files go (the index's first, so that a
// pending index is never left alone by an undone pack); once the table is in
// place, a pending index is the one that belongs to it and takes the old
// one's place.  False with *why when that cannot be done.
// Whether a pack of `table` left files under their pending names.
bool PackLeftHalfWay(const std::string& table) {
  return Exists(PendingName(table)) || Exists(PendingName(StructuralPath(table)));
}

bool SettlePendingPack(const std::string& table, std::string* why) {
  const std::string index = StructuralPath(table);
  const std::string table_new = PendingName(table), index_new = PendingName(index);
  if (Exists(table_new)) {
    if (RemoveFile(index_new)) RemoveFile(table_new);
    return true;
  }
  if (!Exists(index_new)) return true;
  // A pack renames its index only once the table is in place, and writes it
  // whole before that; a rebuild of the index alone may have been cut
  // while writing it, and then the old index stays.
  bool whole = false;
  try {
    whole = CdxFile::Open(index_new, false, false) != nullptr;
  } catch (const StorageError&) {
  }
  if (!whole) {
    if (RemoveFile(index_new)) return true;
    *why = "an index rebuild that was interrupted left a file that cannot be removed";
    return false;
  }
  int err = 0;
  if (!RenameFile(index_new, index, &err)) {
    *why = "the index of a pack that was interrupted cannot be put in place (" +
           std::string(std::strerror(err)) + "); rebuild the index";
    return false;
  }
  return true;
}

}  // namespace

std::string StructuralPath(const std::string& table) {
  return ResolvePath(DirName(table) + BaseName(table) + ".cdx");
}

WorkArea::WorkArea(Context* ctx, std::string alias, OpenOptions options)
    : ctx_(ctx), alias_(std::move(alias)), options_(options) {}

WorkArea::~WorkArea() {
  try {
    Close();
  } catch (const StorageError&) {
    // Close() is called explicitly by every orderly path; here only the
    // descriptor is released.
  }
}

int WorkArea::codepage() const { return CodePageForMark(header_.codepage_mark); }

std::unique_ptr<WorkArea> WorkArea::Open(Context* ctx, std::string_view path,
                                         std::string_view alias, OpenOptions options) {
  std::string resolved = ResolvePath(path, ".dbf");
  std::unique_ptr<WorkArea> wa(new WorkArea(ctx, std::string(alias), options));
  for (;;) {
    int err = 0;
    if (wa->file_.Open(resolved, !options.readonly, &err)) break;
    if (IsSharingError(err)) {
      ctx->neterr = true;
      return nullptr;
    }
    Error e = Error::Io(ErrorCode::kOpen, "DBUSEAREA", resolved,
                        err == ENOENT    ? "Open error, file not found"
                        : err == ENOTSUP ? "Open error, not a regular file"
                                         : "Open error",
                        err)
                  .WithDefault();
    // A folder or a device under the table's name stays what it is.
    if (err != ENOTSUP && err != EISDIR) e.Retryable();
    if (ctx->Raise(e) == ErrorAction::kDefault) return nullptr;
  }
  BlockFile& f = wa->file_;
  if (!f.TryLock(kOpenLockByte, !options.shared)) {
    ctx->neterr = true;
    return nullptr;
  }

  // Nobody else has the table open in a way that lets a pack run: finish or
  // undo one that a killed process left half way.
  if (!ctx->settings.repair_on_open) {
    if (PackLeftHalfWay(resolved)) {
      f.Close();
      ctx->Raise(Error::Corruption("DBUSEAREA", resolved,
                                   "a pack was cut short; the next open for writing settles it")
                     .WithDefault());
      return nullptr;
    }
  } else if (std::string why; !SettlePendingPack(resolved, &why)) {
    f.Close();
    ctx->Raise(Error::Corruption("DBUSEAREA", StructuralPath(resolved), why).WithDefault());
    return nullptr;
  }

  // Read and check the header.  In shared mode the append lock keeps other
  // appenders still while the count is reconciled.
  bool append_locked = options.shared && f.LockWait(kAppendLockByte, true, kAppendLockWaitMs);
  auto fail = [&](Error e) -> std::unique_ptr<WorkArea> {
    if (append_locked) f.Unlock(kAppendLockByte);
    f.Close();
    ctx->Raise(e.WithDefault());
    return nullptr;
  };
  uint64_t size = f.Size();
  uint8_t fixed[kHeaderFixedSize];
  std::string why;
  if (!f.ReadExact(0, fixed, sizeof fixed)) {
    return fail(Error::Corruption("DBUSEAREA", resolved,
                                  "Corruption detected: file too short for a table header"));
  }
  if (bool unsupported = false;
      !ParseFixedHeader(fixed, sizeof fixed, &wa->header_, &why, &unsupported)) {
    const std::string what = "Not a usable table: " + why;
    return fail(unsupported ? Error::Unsupported("DBUSEAREA", resolved, what)
                            : Error::Corruption("DBUSEAREA", resolved, what));
  }
  if (size < wa->header_.header_length) {
    return fail(Error::Corruption("DBUSEAREA", resolved,
                                  "Corruption detected: header longer than the file"));
  }
  std::vector<uint8_t> hdr(wa->header_.header_length);
  if (!f.ReadExact(0, hdr.data(), hdr.size()) ||
      !ParseDescriptors(hdr.data(), hdr.size(), &wa->header_, &why)) {
    return fail(Error::Corruption("DBUSEAREA", resolved, "Corruption detected: " + why));
  }

  // The count comes from the file: the complete records from the first on,
  // up to the first whose deletion mark is neither blank nor '*', which ends
  // the table.  An append cut short by a crash leaves a record the header
  // does not count, a truncated or zero-extended file a count with no
  // records behind it.
  const uint64_t hl = wa->header_.header_length, rl = wa->header_.record_length;
  const uint64_t complete = std::min<uint64_t>((size - hl) / rl, UINT32_MAX - 1);
  wa->stated_count_ = wa->header_.record_count;
  uint32_t count = MarkedRun(&f, hl, rl, 0, static_cast<uint32_t>(complete));
  // A bad mark ends the table when nothing but filler follows it, or when
  // it is filler itself (the end-of-file byte or zeros an append cut short
  // left where its first record was to go).  Any other byte with good
  // records after it is damage in the middle of the table: taking the count
  // from it would hide those records, and the next exclusive commit would
  // cut them off the file.
  if (count < complete) {
    const uint32_t bad = count + 1;
    uint8_t mark = 0;
    const bool filler = !f.ReadExact(hl + static_cast<uint64_t>(count) * rl, &mark, 1) ||
                        mark == 0 || mark == kEofByte;
    if (!filler && FirstMarkNot(&f, hl, rl, bad, static_cast<uint32_t>(complete),
                                /*valid=*/false) <= complete) {
      return fail(Error::Corruption("DBUSEAREA", resolved,
                                    "Corruption detected: record " + std::to_string(bad) +
                                        " has a damaged deletion mark, with records after it"));
    }
  }
  // A header that counts more records than the file holds whole: what an
  // interrupted write of this program leaves (its header written, its
  // records not: nothing after the whole records, or only the end-of-file
  // byte or zeros where the next record would start) is put right.  Anything
  // else there, part of a record above all, is a table cut short by a copy
  // or a disk: its count is kept as the file says it, and the work area
  // refuses every write until the caller accepts the records it holds.
  if (count < wa->header_.record_count) {
    const uint64_t records_end = hl + static_cast<uint64_t>(count) * rl;
    const uint64_t tail = size > records_end ? std::min<uint64_t>(size - records_end, rl) : 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(tail));
    bool interrupted = tail == 0 || f.ReadExact(records_end, bytes.data(), bytes.size());
    for (uint8_t b : bytes) interrupted = interrupted && (b == 0 || b == kEofByte);
    if (!interrupted) wa->missing_records_ = wa->header_.record_count - count;
  }
  if (count != wa->header_.record_count && f.writable() && ctx->settings.repair_on_open &&
      wa->missing_records_ == 0) {
    uint8_t b[4];
    PutU32(b, count);
    f.WriteThrough(4, b, 4);
  }
  wa->header_.record_count = count;
  wa->count_ = count;
  wa->header_seen_ = wa->stated_count_;
  wa->header_trusted_ = count;
  if (append_locked) f.Unlock(kAppendLockByte);

  // Exclusive: blocks are cached from here on (the marks above were read
  // before, which keeps a pack from paying for them twice).  Shared: records
  // are read through a mapping of the file, which shows other openers'
  // writes as they are made, without a system call each.
  if (!options.shared) f.SetCached(true);
  if (options.shared) f.SetMapped(true);
  std::set<std::string> names;
  for (const FieldDef& fd : wa->header_.fields) {
    if (!names.insert(fd.name).second) wa->duplicate_names_ = true;
    FieldKey key;
    FieldKey::Make(fd.name, &key);  // names on file are at most 11 bytes
    wa->field_keys_.push_back(key);
  }
  wa->buf_.assign(rl, ' ');
  wa->orig_ = wa->buf_;  // sized as the buffer; see HoldOrig

  // The structural index opens with its table whenever its file exists.
  std::string structural = ResolvePath(DirName(resolved) + BaseName(resolved) + ".cdx");
  if (options.structural_index && FILE_EXISTS(structural)) {
    wa->Guard("DBUSEAREA", [&] {
      if (ctx->settings.repair_on_open) wa->RebuildCutShort(structural);
      wa->AttachIndex(structural, false);
    });
  }
  wa->DBGOTOP();
  return wa;
}

ErrorAction WorkArea::IoError(const char* op, ErrorCode code) {
  // Throws unless retried; the caller then repeats its step.
  return ctx_->Raise(Error::Io(code, op, file_.path(),
                               code == ErrorCode::kWrite ? "Write error" : "Read error",
                               file_.last_error())
                         .Retryable());
}

void WorkArea::Corrupt(const char* op, const std::string& what) {
  ctx_->Raise(Error::Corruption(op, file_.path(), "Corruption detected: " + what));
}

bool WorkArea::CheckLocked(const char* op) {
  if (!options_.shared || locks_.count(recno_) > 0) return true;
  ctx_->Raise(
      Error::Misuse(ErrorCode::kNotLocked, op, file_.path(), "Record not locked").WithDefault());
  return false;
}

void WorkArea::RefreshCount() {
  if (!options_.shared || !file_.is_open()) return;
  uint8_t b[4];
  if (!file_.ReadExact(4, b, 4)) return;
  uint32_t on_disk = GetU32(b);
  // Never count records the file does not hold completely, nor a tail that
  // is not records.
  uint64_t size = file_.Size();
  uint64_t complete =
      size > header_.header_length ? (size - header_.header_length) / header_.record_length : 0;
  uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(on_disk, complete));
  if (on_disk == header_seen_) {
    // Nobody has written the header since it was reconciled: the records
    // it came to stand, also when the header counted fewer.
    count = static_cast<uint32_t>(std::min<uint64_t>(header_trusted_, complete));
  } else if (count > count_) {
    count = MarkedRun(&file_, header_.header_length, header_.record_length, count_, count);
    header_seen_ = on_disk;
    header_trusted_ = count;
  }
  count_ = count;
}

uint32_t WorkArea::RECCOUNT() {
  RefreshCount();
  return count_;
}

bool WorkArea::Load(uint32_t recno) {
  if (LoadCached(recno)) return true;
  if (recno < 1) return false;
  // Shared: the count only grows while others have the table open, so it is
  // read again only when a record lies beyond it.
  if (recno > count_) RefreshCount();
  if (recno > count_) return false;
  for (;;) {
    size_t got = 0;
    if (file_.Read(RecordOffset(recno), buf_.data(), buf_.size(), &got) && got == buf_.size()) {
      break;
    }
    if (got != buf_.size() && file_.last_error() == 0) {
      if (options_.shared) {
        RefreshCount();
        if (recno > count_) return false;
      }
      Corrupt("DBSKIP", "record " + std::to_string(recno) + " lies beyond the end of the file");
      return false;
    }
    IoError("DBSKIP", ErrorCode::kRead);
  }
  recno_ = recno;
  eof_ = false;
  ReleaseOrig();
  return true;
}

bool WorkArea::LoadStep(uint32_t recno, int direction) {
  // Shared use reads every record afresh (another process may change it).
  if (options_.shared || recno < 1 || recno > count_) return Load(recno);
  const size_t rl = buf_.size();
  if (recno < run_first_ || recno - run_first_ >= run_count_) {
    const uint32_t per = static_cast<uint32_t>(std::max<size_t>(1, kRunBytes / rl));
    const uint32_t first = direction > 0 ? recno : recno > per ? recno - per + 1 : 1;
    const uint32_t n = std::min(per, count_ - first + 1);
    run_.resize(static_cast<size_t>(n) * rl);
    size_t got = 0;
    if (!file_.Read(RecordOffset(first), run_.data(), run_.size(), &got) || got != run_.size()) {
      DropRun();
      return Load(recno);  // which reports what went wrong
    }
    run_first_ = first;
    run_count_ = n;
  }
  std::memcpy(buf_.data(), run_.data() + static_cast<size_t>(recno - run_first_) * rl, rl);
  recno_ = recno;
  eof_ = false;
  ReleaseOrig();
  return true;
}

void WorkArea::SetEof() {
  RefreshCount();
  recno_ = count_ + 1;
  eof_ = true;
  HoldOrig();
  std::fill(buf_.begin(), buf_.end(), ' ');
}

void WorkArea::NaturalStep(int direction) {
  int64_t next = static_cast<int64_t>(recno_) + direction;
  if (next < 1 || next > UINT32_MAX || !LoadStep(static_cast<uint32_t>(next), direction)) {
    if (direction > 0) {
      SetEof();
    } else {
      bof_ = true;
    }
  }
}

void WorkArea::SkipHidden(int direction) {
  while (!eof_ && Hidden()) {
    NaturalStep(direction);
    if (direction < 0 && bof_) return;  // ran off the top: every earlier record is hidden
  }
}

void WorkArea::DBGOTOP() {
  WriteRecord();
  bof_ = false;
  found_ = false;
  if (order_.controlling() != nullptr) {
    TagFirst(+1);
    if (eof_) bof_ = true;
    return;
  }
  if (!Load(1)) {
    SetEof();
    bof_ = true;
    return;
  }
  SkipHidden(+1);
  if (eof_) bof_ = true;
}

void WorkArea::DBGOBOTTOM() {
  WriteRecord();
  RefreshCount();
  bof_ = false;
  found_ = false;
  if (order_.controlling() != nullptr) {
    TagFirst(-1);
    if (eof_) bof_ = true;
    return;
  }
  if (!Load(count_)) {
    SetEof();
    bof_ = true;
    return;
  }
  SkipHidden(-1);
  if (bof_) {
    // Every record is hidden.
    SetEof();
  }
}

void WorkArea::SkipBy(int64_t count) {
  WriteRecord();
  bof_ = false;
  if (count == 0) {
    if (!eof_ && !Load(recno_)) SetEof();
    return;
  }
  const int direction = count > 0 ? 1 : -1;
  for (int64_t n = count > 0 ? count : -count; n > 0; --n) {
    if (order_.controlling() != nullptr) {
      TagStep(direction);
      if (eof_ || bof_) return;
    } else if (direction > 0) {
      if (eof_) return;
      NaturalStep(+1);
      SkipHidden(+1);
      if (eof_) return;
    } else {
      if (eof_) {
        // From end of file one step back is the last visible record.
        RefreshCount();
        if (!Load(count_)) {
          bof_ = true;
          return;
        }
      } else {
        NaturalStep(-1);
      }
      SkipHidden(-1);
      if (bof_) {
        // Stand on the first visible record, keeping the BOF flag.
        DBGOTOP();
        bof_ = true;
        return;
      }
    }
  }
}

void WorkArea::DBGOTO(int64_t recno) {
  WriteRecord();
  bof_ = false;
  found_ = false;
  if (recno < 1 || recno > UINT32_MAX || !Load(static_cast<uint32_t>(recno))) SetEof();
}

void WorkArea::CheckWritable(const char* op) {
  if (options_.readonly) {
    ctx_->Raise(Error::Misuse(ErrorCode::kReadOnly, op, file_.path(), "Table is open read-only"));
  } else if (missing_records_ > 0) {
    ctx_->Raise(Error::Corruption(op, file_.path(), MissingRecordsText()));
  }
}

std::string WorkArea::MissingRecordsText() const {
  return "Corruption detected: the header counts " + std::to_string(stated_count_) +
         " records; the file holds " + std::to_string(stated_count_ - missing_records_) +
         " whole records";
}

bool WorkArea::AcceptHeldRecords() {
  if (missing_records_ == 0) return true;
  if (options_.shared || options_.readonly) {
    ctx_->Raise(Error::Misuse(ErrorCode::kExclusive, "ACCEPTHELD", file_.path(),
                              "Accepting the records held needs exclusive use"));
    return false;
  }
  uint8_t b[4];
  PutU32(b, count_);
  while (!file_.WriteThrough(4, b, 4)) {
    if (IoError("ACCEPTHELD", ErrorCode::kWrite) != ErrorAction::kRetry) return false;
  }
  missing_records_ = 0;
  stated_count_ = count_;
  return true;
}

void WorkArea::WriteChangedRecord() {
  if (!dirty_ || !file_.is_open()) return;
  // Shared: the record and its keys change under the index files' locks, so
  // that a reader holding them sees both before or both after.
  std::vector<std::unique_ptr<CdxFile::Guard>> held;
  if (options_.shared) {
    for (auto& index : order_.indexes()) {
      held.push_back(Guard(
          "DBCOMMIT", [&] { return std::make_unique<CdxFile::Guard>(index->file.get(), true); }));
    }
  }
  DropRun();
  while (!file_.Write(RecordOffset(recno_), buf_.data(), buf_.size())) {
    IoError("DBCOMMIT", ErrorCode::kWrite);
  }
  dirty_ = false;
  changed_ = true;
  UpdateKeys();
  for (auto& g : held) {
    if (g) g->Commit();
  }
}

void WorkArea::WriteHeader() {
  if (!changed_ || !file_.is_open() || !file_.writable()) return;
  // Bytes 0 to 7 of the header as they are to be: the date (1 to 3) and the
  // count (4 to 7) are written, byte 0 stays as it is on file.
  uint8_t h[8] = {};
  StampHeaderDate(h, ctx_->today());
  bool locked = false;
  if (options_.shared) {
    // When the header already holds today's date and a count no lower than
    // ours (appends write it at once), there is nothing to write.
    uint8_t now[7];
    if (file_.ReadExact(1, now, sizeof now) && std::memcmp(now, h + 1, 3) == 0 &&
        GetU32(now + 3) >= count_) {
      changed_ = false;
      return;
    }
    // Appenders keep the count; take it as they left it.
    locked = file_.LockWait(kAppendLockByte, true, kAppendLockWaitMs);
    RefreshCount();
    if (!locked) {
      // Only the date is written; the count belongs to the appender.
      while (!file_.Write(1, h + 1, 3)) IoError("DBCOMMIT", ErrorCode::kWrite);
      changed_ = false;
      return;
    }
  }
  PutU32(h + 4, count_);
  DropRun();
  bool ok = file_.Write(1, h + 1, 7);
  if (ok && !options_.shared) {
    uint64_t end = RecordOffset(count_ + 1);
    ok = file_.Write(end, &kEofByte, 1) && (file_.Size() == end + 1 || file_.Truncate(end + 1));
  }
  ok = ok && file_.Flush();
  if (locked) file_.Unlock(kAppendLockByte);
  if (!ok) {
    if (IoError("DBCOMMIT", ErrorCode::kWrite) == ErrorAction::kRetry) return WriteHeader();
    return;
  }
  changed_ = false;
}

void WorkArea::DBCOMMIT() {
  // The table goes first: after a kill in between, the index lags the table
  // (its covered count tells by how much, and the next open adds the
  // missing keys) but never knows a record the table does not hold.
  WriteRecord();
  WriteHeader();
  // Shared use writes index pages as they change.  Exclusive use leaves the
  // changed pages in the index's cache (nobody else reads the file): the
  // file stays as it was, whole, and says how many records it covers, so a
  // process killed now leaves an index that the next open brings up to date
  // from the table; close writes the pages.
}

bool WorkArea::HoldAppends(int max_ms) {
  if (!options_.shared) return true;
  if (!file_.LockWait(kAppendLockByte, true, max_ms)) return false;
  RefreshCount();
  return true;
}

void WorkArea::ReleaseAppends() {
  if (options_.shared) file_.Unlock(kAppendLockByte);
}

bool WorkArea::LockedElsewhere(uint32_t recno) {
  return options_.shared && file_.LockedElsewhere(kRecordLockBase + recno, true);
}

void WorkArea::ReleaseLocks() {
  for (uint32_t r : locks_) file_.Unlock(kRecordLockBase + r);
  locks_.clear();
}

bool WorkArea::RLOCK() {
  if (!options_.shared) return true;
  WriteRecord();
  if (eof_) return true;
  bool held = locks_.count(recno_) > 0;
  for (auto it = locks_.begin(); it != locks_.end();) {
    if (*it != recno_) {
      file_.Unlock(kRecordLockBase + *it);
      it = locks_.erase(it);
    } else {
      ++it;
    }
  }
  if (!held) {
    if (!file_.TryLock(kRecordLockBase + recno_, true)) return false;
    locks_.insert(recno_);
  }
  // Work on the record as it is now, not as it was read before the lock.
  Load(recno_);
  return true;
}

void WorkArea::DBUNLOCK() {
  WriteRecord();
  ReleaseLocks();
}

void WorkArea::DBAPPEND() {
  CheckWritable("DBAPPEND");
  WriteRecord();
  DropRun();
  ctx_->neterr = false;
  bof_ = false;
  found_ = false;
  if (!options_.shared) {
    if (count_ >= UINT32_MAX - 1) {
      Corrupt("DBAPPEND", "table is full");
      return;
    }
    ++count_;
    recno_ = count_;
    eof_ = false;
    std::fill(buf_.begin(), buf_.end(), ' ');
    ReleaseOrig();
    dirty_ = true;
    key_pending_ = true;  // the keys go in when the record is written
    changed_ = true;
    return;
  }
  ReleaseLocks();
  if (!file_.LockWait(kAppendLockByte, true, kAppendLockWaitMs)) {
    ctx_->neterr = true;
    return;
  }
  RefreshCount();
  uint32_t recno = count_ + 1;
  if (!file_.TryLock(kRecordLockBase + recno, true)) {
    file_.Unlock(kAppendLockByte);
    ctx_->neterr = true;
    return;
  }
  std::vector<uint8_t> blank(buf_.size(), ' ');
  blank.push_back(kEofByte);
  uint8_t c[4];
  PutU32(c, recno);
  bool ok = file_.Write(RecordOffset(recno), blank.data(), blank.size()) && file_.Write(4, c, 4);
  file_.Unlock(kAppendLockByte);
  if (!ok) {
    file_.Unlock(kRecordLockBase + recno);
    ctx_->Raise(
        Error::Io(ErrorCode::kWrite, "DBAPPEND", file_.path(), "Write error", file_.last_error())
            .WithDefault());
    return;
  }
  locks_.insert(recno);
  count_ = recno;
  recno_ = recno;
  eof_ = false;
  std::fill(buf_.begin(), buf_.end(), ' ');
  ReleaseOrig();
  changed_ = true;
  // The keys go in when the record is written (at the latest on DBUNLOCK),
  // so that other work areas find it by its real key.
  dirty_ = true;
  key_pending_ = true;
}

void WorkArea::DBDELETE() {
  CheckWritable("DBDELETE");
  if (eof_ || !CheckLocked("DBDELETE")) return;
  if (buf_[0] != '*') {
    HoldOrig();
    buf_[0] = '*';
    dirty_ = true;
  }
}

void WorkArea::DBRECALL() {
  CheckWritable("DBRECALL");
  if (eof_ || !CheckLocked("DBRECALL")) return;
  if (buf_[0] != ' ') {
    HoldOrig();
    buf_[0] = ' ';
    dirty_ = true;
  }
}

void WorkArea::DBEVAL(const std::function<void()>& action, const std::function<bool()>& condition) {
  for (DBGOTOP(); !eof_; DBSKIP(1)) {
    if (!condition || condition()) action();
  }
}

int WorkArea::FindField(std::string_view name) const {
  FieldKey key;
  if (!FieldKey::Make(name, &key)) return -1;
  // From the field after the last one found, round to it; from the first
  // field when a table from elsewhere repeats a name.
  const size_t n = field_keys_.size();
  size_t i = duplicate_names_ ? 0 : next_field_;
  for (size_t k = 0; k < n; ++k, ++i) {
    if (i >= n) i = 0;
    if (field_keys_[i] == key) {
      if (!duplicate_names_) name_slots_[NameSlotOf(name.data())] = {name.data(), i};
      return static_cast<int>(FoundField(i));
    }
  }
  return -1;
}

void WorkArea::NoField(std::string_view name, const char* op) {
  ctx_->Raise(Error::Misuse(ErrorCode::kNoField, op, file_.path(),
                            "Variable does not exist: " + alias_ + "->" + std::string(name))
                  .WithDefault());
}

std::string_view WorkArea::RecordBytes() const {
  return std::string_view(reinterpret_cast<const char*>(buf_.data()), buf_.size());
}

Value WorkArea::FieldGet(std::string_view name) {
  const FieldDef* f = Field(name, "FIELDGET");
  if (f == nullptr) return std::string();
  std::string_view bytes = FieldBytes(static_cast<int>(f - header_.fields.data()));
  switch (f->type) {
    case 'N':
    case 'F':
      return ParseNumber(bytes);
    case 'D':
      return Date::FromDbf(bytes);
    case 'L':
      return bytes[0] == 'T' || bytes[0] == 't' || bytes[0] == 'Y' || bytes[0] == 'y';
    default:
      return std::string(bytes);
  }
}

// The typed readers go to the record's bytes directly; each gives what
// FieldGet's value would give, and the empty value of its type for a field
// of another type.
std::string_view WorkArea::GetTextView(std::string_view name) {
  const FieldDef* f = Field(name, "FIELDGET");
  if (f == nullptr) return {};
  switch (f->type) {
    case 'N':
    case 'F':
    case 'D':
    case 'L':
      return {};
    default:
      return Bytes(*f);
  }
}

std::string WorkArea::GetText(std::string_view name) { return std::string(GetTextView(name)); }

Date WorkArea::GetDate(std::string_view name) {
  const FieldDef* f = Field(name, "FIELDGET");
  if (f == nullptr || f->type != 'D') return {};
  return Date::FromDbf(Bytes(*f));
}

bool WorkArea::GetLogical(std::string_view name) {
  Value v = FieldGet(name);
  if (auto* b = std::get_if<bool>(&v)) return *b;
  return false;
}

void WorkArea::StoreField(const FieldDef& f, std::string_view bytes) {
  uint8_t* dst = buf_.data() + f.offset;
  size_t w = static_cast<size_t>(f.width);
  size_t n = std::min(w, bytes.size());
  if (std::memcmp(dst, bytes.data(), n) != 0 ||
      std::any_of(dst + n, dst + w, [](uint8_t c) { return c != ' '; })) {
    HoldOrig();
    std::memcpy(dst, bytes.data(), n);
    std::memset(dst + n, ' ', w - n);
    dirty_ = true;
  }
}

void WorkArea::FieldPutBytes(int index, std::string_view bytes) {
  const FieldDef& f = header_.fields.at(static_cast<size_t>(index));
  CheckWritable("FIELDPUT");
  if (eof_ || !CheckLocked("FIELDPUT")) return;
  StoreField(f, bytes);
}

void WorkArea::FieldPut(std::string_view name, const Value& value) {
  const FieldDef* f = Field(name, "FIELDPUT");
  if (f == nullptr) return;
  CheckWritable("FIELDPUT");
  auto type_error = [&] {
    ctx_->Raise(Error::Misuse(ErrorCode::kDataType, "FIELDPUT", file_.path(),
                              "Data type error: " + alias_ + "->" + f->name)
                    .WithDefault());
  };
  auto width_error = [&] {
    ctx_->Raise(Error::Misuse(ErrorCode::kDataWidth, "FIELDPUT", file_.path(),
                              "Data width error: " + alias_ + "->" + f->name)
                    .WithDefault());
  };
  std::string text;
  bool too_wide = false;
  switch (f->type) {
    case 'C':
      if (auto* s = std::get_if<std::string>(&value)) {
        text = *s;
      } else {
        return type_error();
      }
      break;
    case 'N':
    case 'F':
      if (auto* d = std::get_if<double>(&value)) {
        too_wide = !FormatNumber(*d, f->width, f->decimals, &text);
      } else {
        return type_error();
      }
      break;
    case 'D':
      if (auto* d = std::get_if<Date>(&value); d != nullptr && d->valid()) {
        text = d->ToDbf();
        // A date field from elsewhere narrower than a date: cutting the
        // digits would store another date, so nothing is stored.
        if (f->width < static_cast<int>(text.size())) {
          return width_error();
        }
      } else {
        return type_error();
      }
      break;
    case 'L':
      if (auto* b = std::get_if<bool>(&value)) {
        text = *b ? "T" : "F";
      } else {
        return type_error();
      }
      break;
    default: {
      ctx_->Raise(
          Error::Unsupported("FIELDPUT", file_.path(), "Field type not supported: " + f->name)
              .WithDefault());
      return;
    }
  }
  FieldPutBytes(static_cast<int>(f - header_.fields.data()), text);
  if (too_wide) width_error();
}

void WorkArea::Close() {
  if (!file_.is_open()) return;
  // Release the file even when writing fails, then report.
  struct Closer {
    WorkArea* wa;
    ~Closer() {
      wa->ReleaseLocks();
      wa->order_.Clear();
      wa->file_.Close();
    }
  } closer{this};
  WriteRecord();
  WriteHeader();
  for (auto& index : order_.indexes()) Guard("DBCLOSEAREA", [&] { index->file->Close(); });
}

}  // namespace storage
