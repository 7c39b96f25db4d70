#include "storage/bus_guard.h"

#include <signal.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace storage::bus_guard {

namespace {

// The copy under way on this thread, if any: where it jumps back to and the
// source bytes it covers.  Initial-exec storage, which a handler may read
// without any call into the dynamic linker.
// Where a copy jumps back to: the frame, the place and the stack of the
// compiler's own non-local jump, cheaper than sigsetjmp's full register
// save (the handler runs with the signal mask of the copy, SA_NODEFER, so
// no mask needs putting back either).
using JumpBack = void* [5];

struct Guarded {
  JumpBack* back;
  uintptr_t begin, end;
};
__attribute__((tls_model("initial-exec"))) thread_local Guarded* volatile current = nullptr;

std::mutex hold_mutex;
int live = 0;               // mappings counted by Hold
struct sigaction previous;  // what was there before ours, while live > 0

void OnBusError(int sig, siginfo_t* info, void* context) {
  Guarded* g = current;
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  if (g != nullptr && at >= g->begin && at < g->end) {
    current = nullptr;
#if defined(__SANITIZE_ADDRESS__)
    // The frames jumped over are given back to the address checker, as its
    // own siglongjmp would.
    __asan_handle_no_return();
#endif
    __builtin_longjmp(*g->back, 1);
  }
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(sig, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(sig);
  } else {
    // The default action, taken when the faulting instruction runs again.
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGBUS, &dfl, nullptr);
  }
}

}  // namespace

bool Hold() {
  std::lock_guard<std::mutex> lock(hold_mutex);
  if (live == 0) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = OnBusError;
    // SA_NODEFER: the signal mask is the same inside the handler as outside,
    // so the jump back needs no mask restored (no system call per copy).
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGBUS, &sa, &previous) != 0) return false;
  }
  ++live;
  return true;
}

void Release() {
  std::lock_guard<std::mutex> lock(hold_mutex);
  if (live > 0 && --live == 0) sigaction(SIGBUS, &previous, nullptr);
}

bool Copy(void* dst, const void* src, size_t n) {
  JumpBack back;
  Guarded g{&back, reinterpret_cast<uintptr_t>(src), reinterpret_cast<uintptr_t>(src) + n};
  if (__builtin_setjmp(back) != 0) return false;
  current = &g;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // The sizes read most (an index's change counter, a record of a few
  // dozen bytes) as fixed moves, without a call.
  if (n == 4) {
    std::memcpy(dst, src, 4);
  } else if (n >= 64 && n <= 128) {
    std::memcpy(dst, src, 64);
    std::memcpy(static_cast<char*>(dst) + n - 64, static_cast<const char*>(src) + n - 64, 64);
  } else {
    std::memcpy(dst, src, n);
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  current = nullptr;
  return true;
}

}  // namespace storage::bus_guard
