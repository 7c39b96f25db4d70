// Puts an error handler in a Context for the length of a scope.
//
// The handler in place before is put back when the scope ends, however it
// ends: normally, through a StorageError, or through any other exception.
// Screens that want the layer's errors thrown to them instead of shown (an
// empty handler) or answered in their own way use one of these rather than
// swapping the handler by hand.
#ifndef PRESTADORES_STORAGE_SCOPED_ERROR_HANDLER_H_
#define PRESTADORES_STORAGE_SCOPED_ERROR_HANDLER_H_

#include <utility>

#include "storage/context.h"

namespace storage {

class ScopedErrorHandler {
 public:
  // An empty `handler` makes every error throw StorageError.
  ScopedErrorHandler(Context& ctx, ErrorHandler handler)
      : ctx_(ctx), previous_(std::exchange(ctx.error_handler, std::move(handler))) {}
  ~ScopedErrorHandler() { ctx_.error_handler = std::move(previous_); }
  ScopedErrorHandler(const ScopedErrorHandler&) = delete;
  ScopedErrorHandler& operator=(const ScopedErrorHandler&) = delete;

 private:
  Context& ctx_;
  ErrorHandler previous_;
};

}  // namespace storage

#endif  // PRESTADORES_STORAGE_SCOPED_ERROR_HANDLER_H_
