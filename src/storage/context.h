// The state a set of work areas shares: program-wide table settings, the
// clock used for header dates, the run-time error handler and the NETERR flag.
// An Engine owns one; there is no global state in the layer.
#ifndef PRESTADORES_STORAGE_CONTEXT_H_
#define PRESTADORES_STORAGE_CONTEXT_H_

#include <functional>

#include "storage/error.h"
#include "storage/value.h"

namespace storage {

struct Settings {
  bool deleted_hidden = true;     // records marked deleted are invisible
  bool soft_seek = false;         // a failed seek stops on the next greater key
  bool shared_by_default = true;  // tables open shared unless asked otherwise
};

class Context {
 public:
  Context();

  Settings settings;
  // Today's local date; replaceable so that tests can fix "today".
  std::function<Date()> today;
  // Receives run-time errors; empty means every error throws.
  ErrorHandler error_handler;
  // Set when the last open or append failed because the file or record is
  // held elsewhere.
  bool neterr = false;

  // Hands `e` to the handler.  Returns kRetry or kDefault when the handler
  // chose one the error allows; otherwise throws StorageError.
  ErrorAction Raise(const Error& e);
};

// The local date of the system clock.
Date LocalToday();

}  // namespace storage

#endif  // PRESTADORES_STORAGE_CONTEXT_H_
