/*
 * Writes a copy of an open table, reads it back, and only then renames it onto its final name.
 * WriteVerifiedCopy checks the name and puts an empty error handler in place so that the layer
 * throws. It then builds a Copier, whose constructor fixes the header and record layout once.
 * Write streams the source's records into a pending file. Verify reads the file back in two
 * passes, raw bytes and then a work area on the copy, both against that same header and count.
 * Every failure ends with the pending file removed.
 */
#include "storage/table_copy.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "storage/block_file.h"
#include "storage/dbf_header.h"
#include "storage/path.h"
#include "storage/scoped_error_handler.h"
#include "storage/work_area.h"

namespace storage {

namespace {

constexpr const char* kOperation = "VERIFIEDCOPY";

// One copy under way: the header meant for it, and the source's records as
// the copy holds them.
class Copier {
 public:
  // BuildHeader fills record_length and the field offsets into h. record_ starts as all blanks,
  // and TakeRecord never touches byte 0, so the deletion mark stays blank in every record.
  Copier(Context* ctx, WorkArea& source, std::string pending, const CopyOptions& options,
         CopyMismatch* mismatch)
      : ctx_(ctx),
        source_(source),
        pending_(std::move(pending)),
        options_(options),
        mismatch_(mismatch) {
    TableHeader h;
    h.fields = source.fields();
    h.codepage_mark = options.codepage_mark.value_or(source.codepage_mark());
    head_ = BuildHeader(&h);
    // The date is stamped once, here, so the header written and the one VerifyBytes compares
    // against stay equal even if the day turns between them.
    StampHeaderDate(head_.data(), ctx->today());
    fields_ = std::move(h.fields);
    record_.assign(h.record_length, ' ');
  }

  std::optional<Error> Write();
  std::optional<Error> Verify();

 private:
  // record_ from the source's current record: a blank deletion mark, then
  // the fields where the copy's header puts them.
  void TakeRecord();
  std::string_view Record() const {
    return std::string_view(reinterpret_cast<const char*>(record_.data()), record_.size());
  }
  // Records count from 1. With a 97-byte header and 51-byte records, record 1 starts at 97 and
  // record 3 at 199. RecordOffset(count_ + 1) is just past the last record, where the end-of-file
  // byte goes.
  uint64_t RecordOffset(uint64_t recno) const {
    return head_.size() + (recno - 1) * record_.size();
  }
  Error Found(CopyMismatch::What what, std::string description, uint64_t at = 0, uint64_t found = 0,
              uint64_t expected = 0, int os_error = 0);
  std::optional<Error> VerifyBytes();
  std::optional<Error> VerifyRecords();

  Context* ctx_;
  WorkArea& source_;
  std::string pending_;
  const CopyOptions& options_;
  CopyMismatch* mismatch_;
  std::vector<uint8_t> head_;     // the header as BuildHeader gives it, count still 0
  std::vector<FieldDef> fields_;  // the copy's fields, offsets filled in
  std::vector<uint8_t> record_;
  // 32 bits, as PutU32 writes it into header bytes 4 to 7.
  uint32_t count_ = 0;  // records written
};

void Copier::TakeRecord() {
  const std::string_view from = source_.RecordBytes();
  // Equal lengths mean the same layout, so everything after the deletion mark is copied in one
  // step.
  if (from.size() == record_.size()) {
    std::memcpy(record_.data() + 1, from.data() + 1, from.size() - 1);
    return;
  }
  // A table from elsewhere whose records are longer than its fields.
  const std::vector<FieldDef>& source_fields = source_.fields();
  // Field i of the copy takes field i of the source; both lists come from source.fields() in the
  // same order.
  for (size_t i = 0; i < fields_.size(); ++i) {
    std::memcpy(record_.data() + fields_[i].offset, from.data() + source_fields[i].offset,
                static_cast<size_t>(fields_[i].width));
  }
}

Error Copier::Found(CopyMismatch::What what, std::string description, uint64_t at, uint64_t found,
                    uint64_t expected, int os_error) {
  // Filled only when the caller asked for it; particulars a case does not use stay 0.
  if (mismatch_ != nullptr) *mismatch_ = CopyMismatch{what, at, found, expected};
  return Error::Mismatch(kOperation, pending_, "Verify error: " + description, os_error);
}

std::optional<Error> Copier::Write() {
  BlockFile out;
  int err = 0;
  if (!out.Create(pending_, &err)) {
    return Error::Io(ErrorCode::kCreate, kOperation, pending_, "Create error", err);
  }
  out.SetCached(true);
  auto write_error = [&] {
    return Error::Io(ErrorCode::kWrite, kOperation, pending_, "Write error", out.last_error());
  };
  // Visits the source's visible records in its current order and leaves it at end of file. Each
  // record goes to its place before the header exists.
  for (source_.DBGOTOP(); !source_.DBEOF(); source_.DBSKIP()) {
    TakeRecord();
    if (!out.Write(RecordOffset(count_ + 1), record_.data(), record_.size())) return write_error();
    ++count_;
  }
  // The count is known only after the loop, so the header is written last. An empty source gives a
  // file of just the header and the end byte.
  PutU32(head_.data() + 4, count_);
  if (!out.Write(0, head_.data(), head_.size()) ||
      !out.Write(RecordOffset(count_ + 1), &kEofByte, 1) || !out.Flush()) {
    return write_error();
  }
  // A sync failure gets its own code, kSync, apart from write failures.
  if (!out.Sync()) {
    return Error::Io(ErrorCode::kSync, kOperation, pending_, "Sync error", out.last_error());
  }
  return std::nullopt;
}

std::optional<Error> Copier::VerifyBytes() {
  using What = CopyMismatch::What;
  BlockFile in;
  int err = 0;
  if (!in.Open(pending_, false, &err)) return Found(What::kUnreadable, "cannot open", 0, 0, 0, err);
  // Header, count_ records and one end byte: two 51-byte records under a 97-byte header give 97 +
  // 102 + 1 = 200.
  const uint64_t length = RecordOffset(count_ + 1) + 1;
  if (const uint64_t size = in.Size(); size != length) {
    return Found(What::kLength, "the file is " + std::to_string(size) + " bytes long", 0, size,
                 length);
  }
  std::vector<uint8_t> head(head_.size());
  if (!in.ReadExact(0, head.data(), head.size())) {
    return Found(What::kUnreadable, "cannot read the header", 0, 0, 0, in.last_error());
  }
  // Only the first differing byte is reported, with its index in `at`.
  for (size_t i = 0; i < head.size(); ++i) {
    if (head[i] != head_[i]) {
      return Found(What::kHeaderByte, "header byte " + std::to_string(i) + " differs", i);
    }
  }
  uint8_t end = 0;
  if (!in.ReadExact(length - 1, &end, 1)) {
    return Found(What::kUnreadable, "cannot read the end mark", 0, 0, 0, in.last_error());
  }
  if (end != kEofByte) return Found(What::kEndMark, "no end-of-file mark");
  return std::nullopt;
}

std::optional<Error> Copier::VerifyRecords() {
  using What = CopyMismatch::What;
  // Exclusive use reads through the block cache.  Nothing is written: the
  // header has been found to count exactly the records the file holds, so
  // the open has nothing to put right.
  std::unique_ptr<WorkArea> copy = WorkArea::Open(
      ctx_, pending_, "COPY", OpenOptions{.shared = false, .structural_index = false});
  // The open is exclusive, so a copy that another open holds fails here as kNotOpened.
  if (!copy) return Found(What::kNotOpened, "the copy cannot be opened");
  if (const uint32_t held = copy->RECCOUNT(); held != count_) {
    return Found(What::kRecordCount, "the copy holds " + std::to_string(held) + " records", 0, held,
                 count_);
  }
  uint64_t n = 0;
  for (source_.DBGOTOP(); !source_.DBEOF(); source_.DBSKIP()) {
    // Source records past count_ are only counted, so kSourceCount below can say how many the
    // source now holds.
    if (++n > count_) continue;  // counted only
    copy->DBGOTO(static_cast<int64_t>(n));
    // record_ is rebuilt from the source with a blank mark, so the comparison also requires the
    // copy's deletion byte to be blank.
    TakeRecord();
    if (copy->DBEOF() || copy->RecordBytes() != Record()) {
      return Found(What::kRecord, "record " + std::to_string(n) + " differs", n);
    }
    // The caller's check sees only records already found equal to the source's.
    if (options_.check_record && !options_.check_record(*copy)) {
      return Found(What::kRefused, "record " + std::to_string(n) + " refused", n);
    }
  }
  // A different number of visible records means the source changed between the write and this
  // pass.
  if (n != count_) {
    return Found(What::kSourceCount, "the source now holds " + std::to_string(n) + " records", 0, n,
                 count_);
  }
  if (options_.check_copy && !options_.check_copy(count_)) {
    return Found(What::kRefused, "the copy is refused");
  }
  // Closed here so that the copy is no longer held open when the caller renames it.
  copy->Close();
  return std::nullopt;
}

std::optional<Error> Copier::Verify() {
  // The byte checks run first, so a file of the wrong length or header is never opened as a table.
  if (std::optional<Error> e = VerifyBytes()) return e;
  try {
    return VerifyRecords();
  } catch (const StorageError& e) {
    return Found(CopyMismatch::What::kRaised, e.error().description(), 0, 0, 0,
                 e.error().os_error());
  }
}

}  // namespace

std::optional<Error> WriteVerifiedCopy(Context* ctx, WorkArea& source,
                                       const std::string& final_path, const CopyOptions& options,
                                       CopyMismatch* mismatch) {
  // A name ending in '/' names a folder, not a table.
  if (final_path.empty() || final_path.back() == '/') {
    return Error::Misuse(ErrorCode::kArgument, kOperation, final_path, "No target table name");
  }
  // The text comparison catches the plain case; SameFile catches another spelling of the same file
  // by device and inode.
  if (final_path == source.path() || SameFile(final_path, source.path())) {
    return Error::Misuse(ErrorCode::kArgument, kOperation, final_path,
                         "Cannot copy a table onto itself");
  }
  // Stays in force until return, whichever path returns. The earlier handler is put back only
  // after the pending file has been removed.
  ScopedErrorHandler thrown(*ctx, {});
  const std::string pending = options.pending.empty() ? PendingName(final_path) : options.pending;
  Copier copier(ctx, source, pending, options, mismatch);
  std::optional<Error> failure;
  try {
    failure = copier.Write();
  } catch (const StorageError& e) {
    // An error thrown by the source's reads is returned unchanged, not turned into a mismatch.
    failure = e.error();  // the source's own
  }
  if (!failure) {
    if (options.written) options.written(pending);
    failure = copier.Verify();
  }
  if (!failure) {
    int err = 0;
    // After a successful rename the pending name no longer exists, so nothing is removed.
    if (RenameFile(pending, final_path, &err)) return std::nullopt;
    failure = Error::Io(ErrorCode::kRename, kOperation, final_path, "Rename error", err);
  }
  // Reached on every failure, including one before the pending file was created; the outcome of
  // the removal is not checked.
  RemoveFile(pending);
  return failure;
}

}  // namespace storage
