/*
 * Turns error codes into short report names and builds Error values through named constructors. Io
 * and Misuse take the code from the caller and assert it belongs to their group, while Corruption,
 * Unsupported and Mismatch fix it themselves. ToString joins the parts into the one-line text that
 * StorageError carries.
 */
#include "storage/error.h"

#include <cassert>

namespace storage {

// Several names differ from their enumerators: kNoField gives NOVAR, kAliasInUse gives DUPALIAS
// and kExclusive gives SHARED. The switch has no default, so a value outside the enumerators falls
// through to UNKNOWN.
const char* ErrorCodeName(ErrorCode code) {
  switch (code) {
    case ErrorCode::kOpen:
      return "OPEN";
    case ErrorCode::kCreate:
      return "CREATE";
    case ErrorCode::kRead:
      return "READ";
    case ErrorCode::kWrite:
      return "WRITE";
    case ErrorCode::kSync:
      return "SYNC";
    case ErrorCode::kRename:
      return "RENAME";
    case ErrorCode::kCorruption:
      return "CORRUPTION";
    case ErrorCode::kUnsupported:
      return "UNSUPPORTED";
    case ErrorCode::kMismatch:
      return "MISMATCH";
    case ErrorCode::kDataWidth:
      return "DATAWIDTH";
    case ErrorCode::kDataType:
      return "DATATYPE";
    case ErrorCode::kNoField:
      return "NOVAR";
    case ErrorCode::kNoAlias:
      return "NOALIAS";
    case ErrorCode::kAliasInUse:
      return "DUPALIAS";
    case ErrorCode::kNoTable:
      return "NOTABLE";
    case ErrorCode::kExclusive:
      return "SHARED";
    case ErrorCode::kReadOnly:
      return "READONLY";
    case ErrorCode::kNotLocked:
      return "UNLOCKED";
    case ErrorCode::kArgument:
      return "ARG";
  }
  return "UNKNOWN";
}

Error Error::Io(ErrorCode code, std::string operation, std::string file, std::string description,
                int os_error) {
  // The check runs only when NDEBUG is not defined; otherwise any code is accepted.
  assert(code == ErrorCode::kOpen || code == ErrorCode::kCreate || code == ErrorCode::kRead ||
         code == ErrorCode::kWrite || code == ErrorCode::kSync || code == ErrorCode::kRename);
  return Error(code, std::move(operation), std::move(file), std::move(description), os_error);
}

Error Error::Corruption(std::string operation, std::string file, std::string description) {
  return Error(ErrorCode::kCorruption, std::move(operation), std::move(file),
               std::move(description), 0);
}

Error Error::Unsupported(std::string operation, std::string file, std::string description) {
  return Error(ErrorCode::kUnsupported, std::move(operation), std::move(file),
               std::move(description), 0);
}

Error Error::Mismatch(std::string operation, std::string file, std::string description,
                      int os_error) {
  return Error(ErrorCode::kMismatch, std::move(operation), std::move(file), std::move(description),
               os_error);
}

Error Error::Misuse(ErrorCode code, std::string operation, std::string file,
                    std::string description) {
  // The range check depends on the enum order, where kDataWidth through kArgument are the last
  // contiguous enumerators. Reordering the enum changes which codes pass.
  assert(code >= ErrorCode::kDataWidth && code <= ErrorCode::kArgument);
  return Error(code, std::move(operation), std::move(file), std::move(description), 0);
}

// Empty parts are left out. For example, kOpen with "Open error", file "a.dbf", operation
// "DBUSEAREA" and errno 2 gives "TABLE/OPEN  Open error: a.dbf (DBUSEAREA) [errno 2]".
std::string Error::ToString() const {
  std::string s = "TABLE/";
  s += ErrorCodeName(code_);
  s += "  ";
  s += description_;
  if (!filename_.empty()) {
    s += ": ";
    s += filename_;
  }
  if (!operation_.empty()) {
    s += " (";
    s += operation_;
    s += ")";
  }
  if (os_error_ != 0) {
    s += " [errno ";
    s += std::to_string(os_error_);
    s += "]";
  }
  return s;
}

}  // namespace storage
