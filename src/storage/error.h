// Run-time errors of the table layer.
//
// How a failure reaches the caller:
//
// - Refused, returned.  A table or record held elsewhere is not an error: an
//   open refused by a sharing violation or denied access returns false (a
//   work area: nullptr) and sets NETERR, an append whose lock is not granted
//   sets NETERR and stays put, RLOCK returns false, HoldAppends returns false,
//   FERASE returns -1.  The caller decides, as it would between two users.
// - Raised.  Every other failure of a work area or engine operation (a missing
//   file, an I/O error, a damaged file, a misuse such as a write without a
//   lock or a number too wide for its field) is an Error handed to the
//   Context's error handler through Context::Raise.  The handler decides:
//   kRetry runs the failed step again, kDefault lets the operation finish with
//   its documented default, kThrow (also what happens without a handler, or
//   when it picks an action the error does not allow) throws StorageError.
// - Below the work area, the building blocks report to their one caller,
//   which turns the failure into an Error at once: BlockFile returns false
//   with errno, as the system calls it wraps; the header parser returns false
//   with the reason and its code; CdxFile and KeyExpr throw StorageError,
//   which the work area hands to the handler under the operation's name.
//
// An Error is built only through its named constructors (Io, Corruption,
// Unsupported, Mismatch, Misuse), and what the handler may choose besides throwing is
// added by name: Error::Io(...).Retryable(), Error::Misuse(...).WithDefault().
// The code is decided where the failure is found and never read back from
// the description.  The layer itself never aborts.
#ifndef PRESTADORES_STORAGE_ERROR_H_
#define PRESTADORES_STORAGE_ERROR_H_

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace storage {

enum class ErrorCode {
  kOpen,         // a table or index file cannot be opened
  kCreate,       // a file cannot be created
  kRead,         // an I/O error while reading
  kWrite,        // an I/O error while writing (disk full, ...)
  kSync,         // written data cannot be put on disk
  kRename,       // a whole new file cannot be renamed into place
  kCorruption,   // the file's contents are not a valid table or index
  kUnsupported,  // a valid file of a kind the layer does not handle
  kMismatch,     // a file read back is not what was written to it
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

class Error {
 public:
  // An operating-system failure on `file`: `code` is kOpen, kCreate, kRead,
  // kWrite, kSync or kRename, `os_error` the errno (0 when the failure has
  // none).
  static Error Io(ErrorCode code, std::string operation, std::string file, std::string description,
                  int os_error);
  // The contents of `file` are not a valid table or index.
  static Error Corruption(std::string operation, std::string file, std::string description);
  // `file` is valid but of a kind the layer does not handle.
  static Error Unsupported(std::string operation, std::string file, std::string description);
  // `file`, just written, reads back otherwise than it was written, or
  // cannot be read back (`os_error` the errno when the system said why).
  static Error Mismatch(std::string operation, std::string file, std::string description,
                        int os_error = 0);
  // The caller asked for something the table or the arguments do not allow
  // (a bad argument, no such field or alias, a write without a lock, a value
  // that does not fit its field, ...): `code` is one of kDataWidth through
  // kArgument.  `file` may be empty.
  static Error Misuse(ErrorCode code, std::string operation, std::string file,
                      std::string description);

  // The handler may choose kRetry: the failed step is run again.
  Error& Retryable() & {
    can_retry_ = true;
    return *this;
  }
  Error&& Retryable() && { return std::move(Retryable()); }
  // The handler may choose kDefault: the operation ends with its documented
  // default (nothing done, a null result).
  Error& WithDefault() & {
    can_default_ = true;
    return *this;
  }
  Error&& WithDefault() && { return std::move(WithDefault()); }
  // Names the operation when the building block that failed did not.
  Error& InOperation(std::string operation) & {
    if (operation_.empty()) operation_ = std::move(operation);
    return *this;
  }

  ErrorCode code() const { return code_; }
  // The layer's operation, e.g. "DBUSEAREA".
  const std::string& operation() const { return operation_; }
  // The file involved, may be empty.
  const std::string& filename() const { return filename_; }
  // One line, for the user.
  const std::string& description() const { return description_; }
  // The errno, 0 when none.
  int os_error() const { return os_error_; }
  bool can_retry() const { return can_retry_; }
  bool can_default() const { return can_default_; }

  // "TABLE/OPEN  Open error: <file> (DBUSEAREA)" style one-line text.
  std::string ToString() const;

 private:
  Error(ErrorCode c, std::string op, std::string file, std::string what, int os)
      : code_(c),
        operation_(std::move(op)),
        filename_(std::move(file)),
        description_(std::move(what)),
        os_error_(os) {}

  ErrorCode code_;
  std::string operation_;
  std::string filename_;
  std::string description_;
  int os_error_;
  bool can_retry_ = false;
  bool can_default_ = false;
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
