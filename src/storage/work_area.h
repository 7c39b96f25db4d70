// A work area: one open table with its own record pointer, record buffer,
// record locks and (later) index files.
//
// Records are numbered from 1.  The pointer stands on a record or at end of
// file (RECNO() == RECCOUNT() + 1, with a blank record buffer).  Records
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
// Failures are raised through the Context (see error.h).
#ifndef PRESTADORES_STORAGE_WORK_AREA_H_
#define PRESTADORES_STORAGE_WORK_AREA_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "storage/block_file.h"
#include "storage/context.h"
#include "storage/dbf_header.h"
#include "storage/value.h"

namespace storage {

struct OpenOptions {
  bool shared = true;
  bool readonly = false;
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
  void DBSKIP(int64_t count = 1);
  void DBGOTO(int64_t recno);
  // End of file.  (Named so because EOF is the C library's macro.)
  bool DBEOF() const { return eof_; }
  bool BOF() const { return bof_; }
  bool FOUND() const { return found_; }
  uint32_t RECNO() const { return recno_; }
  uint32_t RECCOUNT();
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
  // Writes the record and the header.
  void DBCOMMIT();
  // Exclusive only: drops deleted records, renumbers, cuts the file.
  void DBPACK();
  // From the first visible record to end of file, runs `action` on every
  // record for which `condition` (when given) holds.
  void DBEVAL(const std::function<void()>& action, const std::function<bool()>& condition = {});
  // Creates `target` with this table's structure (or the named fields, in the
  // order given) and copies every visible record in the current order.
  void __DBCOPY(std::string_view target, const std::vector<std::string>& field_names = {});

  // Fields of the current record.  Names are matched without regard to case.
  int FieldIndex(std::string_view name) const;  // -1 when there is none
  Value FieldGet(std::string_view name);
  void FieldPut(std::string_view name, const Value& value);
  std::string GetText(std::string_view name);  // C: stored bytes, blanks kept
  double GetNumber(std::string_view name);
  Date GetDate(std::string_view name);
  bool GetLogical(std::string_view name);
  // Stored bytes of field `index` in the record buffer.
  std::string_view FieldBytes(int index) const;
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
  void SetEof();
  void WriteRecord();   // writes the buffer when it changed
  void WriteHeader();   // date, count; exclusive: EOF byte and cut
  void RefreshCount();  // shared: re-reads the count from the header
  bool Hidden() const;  // current record is deleted and deleted are hidden
  void SkipHidden(int direction);
  void NaturalStep(int direction);
  void CheckWritable(const char* op);
  void ReleaseLocks();
  void IoError(const char* op, ErrorCode code);
  void Corrupt(const char* op, const std::string& what);
  uint64_t RecordOffset(uint32_t recno) const;
  const FieldDef* Field(std::string_view name, const char* op);
  void StoreField(const FieldDef& f, std::string_view bytes);

  Context* ctx_;
  std::string alias_;
  OpenOptions options_;
  BlockFile file_;
  TableHeader header_;
  uint32_t count_ = 0;
  uint32_t recno_ = 1;
  bool eof_ = true;
  bool bof_ = false;
  bool found_ = false;
  bool dirty_ = false;    // buffer differs from the file
  bool changed_ = false;  // the table changed since the header was written
  std::vector<uint8_t> buf_;
  std::set<uint32_t> locks_;
};

// Creates a table file with `fields` at `path` (".dbf" added when it has no
// extension), replacing a file of that name, and leaves it closed.  Raises
// kArgument for a bad structure, kCreate when the file is open elsewhere or
// cannot be written (nothing is left behind then).
void CreateTable(Context* ctx, std::string_view path, std::vector<FieldDef> fields,
                 uint8_t codepage_mark = 0);

}  // namespace storage

#endif  // PRESTADORES_STORAGE_WORK_AREA_H_
