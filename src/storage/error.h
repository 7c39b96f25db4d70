// Run-time errors of the table layer.
//
// Every failure the layer cannot report through a return value (a missing
// table file, a number too wide for its field, a damaged file) is described by
// an Error and passed to the Context's error handler.  The handler decides:
// kRetry runs the failed step again, kDefault lets the operation finish with
// its documented default, kThrow (also what happens without a handler) raises
// StorageError.  The layer itself never aborts.
#ifndef PRESTADORES_STORAGE_ERROR_H_
#define PRESTADORES_STORAGE_ERROR_H_

#include <functional>
#include <stdexcept>
#include <string>

namespace storage {

enum class ErrorCode {
  kOpen,         // a table or index file cannot be opened
  kCreate,       // a file cannot be created
  kRead,         // an I/O error while reading
  kWrite,        // an I/O error while writing (disk full, ...)
  kCorruption,   // the file's contents are not a valid table or index
  kUnsupported,  // a valid file of a kind the layer does not handle
  kDataWidth,    // a number too wide for its N field
  kDataType,     // a value of the wrong type for a field
  kNoField,      // no field of that name
  kNoAlias,      // no work area under that alias
  kAliasInUse,   // the alias is already taken
  kNoTable,      // an operation needs an open work area
  kExclusive,    // the operation needs exclusive use
  kReadOnly,     // a write to a read-only work area
  kNotLocked,    // a write to a shared record that is not locked
  kArgument,     // a bad argument (bad structure, bad name)
};

// Short upper-case name of the code ("DATAWIDTH"), for error reports.
const char* ErrorCodeName(ErrorCode code);

struct Error {
  ErrorCode code = ErrorCode::kArgument;
  std::string operation;    // the layer's operation, e.g. "DBUSEAREA"
  std::string filename;     // file involved, may be empty
  std::string description;  // one line, for the user
  int os_error = 0;         // errno, 0 when none
  bool can_retry = false;
  bool can_default = false;

  // "TABLE/OPEN  Open error: <file> (DBUSEAREA)" style one-line text.
  std::string ToString() const;
};

enum class ErrorAction { kThrow, kRetry, kDefault };

using ErrorHandler = std::function<ErrorAction(const Error&)>;

class StorageError : public std::runtime_error {
 public:
  explicit StorageError(Error e) : std::runtime_error(e.ToString()), error_(std::move(e)) {}
  const Error& error() const { return error_; }

 private:
  Error error_;
};

}  // namespace storage

#endif  // PRESTADORES_STORAGE_ERROR_H_
