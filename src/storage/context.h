// The state a set of work areas shares: program-wide table settings, the
// clock used for header dates, the run-time error handler and the NETERR flag.
// An Engine owns one; the only state the layer keeps outside it is the date
// fixed with FixToday.
#ifndef PRESTADORES_STORAGE_CONTEXT_H_
#define PRESTADORES_STORAGE_CONTEXT_H_

#include <functional>
#include <optional>

#include "storage/error.h"
#include "storage/value.h"

namespace storage {

struct Settings {
  bool deleted_hidden = true;     // records marked deleted are invisible
  bool soft_seek = false;         // a failed seek stops on the next greater key
  bool shared_by_default = true;  // tables open shared unless asked otherwise
  // An open puts right what a change cut short left behind: it writes the
  // record count the file holds into the header (writable opens), settles a
  // pack left half way, rebuilds an index file left half written and adds
  // the keys of records an append left out, the last two even through a
  // read-only open.  Off, an open changes no byte of any file: a pack or an
  // index change left half way is refused as damage, and keys an append left
  // out stay missing (the index's covered count tells them).
  bool repair_on_open = true;
};

class Context {
 public:
  Context();

  Settings settings;
  // Today's local date for header dates (Today() unless replaced, as a copy
  // that must carry a date of its own does).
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

// Today's local date: the system clock's, or the date fixed with FixToday.
// This is the program's one clock: every Context's `today` starts as this
// function and the screens take their "today" from it, so that fixing the
// date once fixes the screens' date rules and the dates written into table
// headers alike.
Date Today();
// Fixes the date Today() returns until it is reset with std::nullopt.
void FixToday(std::optional<Date> date);

}  // namespace storage

#endif  // PRESTADORES_STORAGE_CONTEXT_H_
