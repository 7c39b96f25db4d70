// A copy of an open table that takes the place of a file only once it has
// been read back and found to be exactly what was meant.
//
// WriteVerifiedCopy writes the visible records of `source`, in its current
// order, under a pending name in the folder of the final name: the header
// BuildHeader gives for the copy (version 3, no flags, the date of
// ctx->today(), the count of records written), the records with a blank
// deletion mark, and the end-of-file byte.  It puts the file on disk, then
// reads it back: the header byte for byte, the file's length, the end mark,
// and, through a work area opened on the copy, every record against the
// source's visible records, again in order; the caller may add a check of
// its own on each record and on the whole copy.  Only then is the copy
// renamed onto the final name, replacing an earlier file of that name in one
// step, and the folder synced.
//
// Every change to the file system goes through the layer's own functions
// (BlockFile, RenameFile, RemoveFile), so the write seam sees each one: a
// process killed at any moment leaves the earlier file under the final name
// as it was, or the new one whole; a pending file is never taken for the
// final one.  On a failure the pending file is removed.
//
// Failures come back as an Error, never through the context's handler (an
// empty one is in force while the copy runs): kArgument for a final name
// that is none or is the source itself, kCreate, kWrite, kSync and kRename
// with the errno for the system's failures, and kMismatch for anything the
// read-back finds, with its particulars in CopyMismatch.  An error raised by
// the source's own reads while writing comes back as it was raised.
#ifndef PRESTADORES_STORAGE_TABLE_COPY_H_
#define PRESTADORES_STORAGE_TABLE_COPY_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "storage/context.h"
#include "storage/error.h"

namespace storage {

class WorkArea;

// What the read-back of a copy found (errors of code kMismatch).
struct CopyMismatch {
  enum class What {
    kNone,
    kUnreadable,   // the copy cannot be read as bytes (the error's os_error)
    kNotOpened,    // the copy cannot be opened as a table: held elsewhere
    kRaised,       // the layer failed while reading back (the error's description)
    kLength,       // the file is `found` bytes long, `expected` meant
    kHeaderByte,   // header byte `at` is not the one built for the copy
    kEndMark,      // no end-of-file byte after the records
    kRecordCount,  // the copy opens with `found` records, `expected` written
    kRecord,       // record `at` of the copy is not the source's record
    kSourceCount,  // the source holds `found` visible records, `expected` written
    kRefused,      // the caller's check refused record `at` (0: the whole copy)
  };
  What what = What::kNone;
  uint64_t at = 0;
  uint64_t found = 0;
  uint64_t expected = 0;
};

struct CopyOptions {
  // Where the copy is written first, in the final name's folder; empty:
  // PendingName(final name).
  std::string pending = {};
  // Header byte 29 of the copy; absent: the source's.
  std::optional<uint8_t> codepage_mark = {};
  // Called once the copy is written and on disk, before it is read back.
  std::function<void(const std::string& pending)> written = {};
  // Called for each record read back and found equal to the source's, the
  // copy's work area standing on it; false refuses the copy.
  std::function<bool(WorkArea& copy)> check_record = {};
  // Called once every record has been read back and found equal, with their
  // count, before the rename; false refuses the copy.
  std::function<bool(uint32_t records)> check_copy = {};
};

// Copies `source` to `final_path` (taken as it is, no extension added) as
// told above.  Nothing on success; on a kMismatch failure *mismatch (when
// given) says what was found.  The source is left at end of file.
std::optional<Error> WriteVerifiedCopy(Context* ctx, WorkArea& source,
                                       const std::string& final_path,
                                       const CopyOptions& options = {},
                                       CopyMismatch* mismatch = nullptr);

}  // namespace storage

#endif  // PRESTADORES_STORAGE_TABLE_COPY_H_
