// Takes away, for its lifetime, the right of a privileged process to write
// where the permission bits forbid it (tests run as root in CI), so that a
// read-only file or folder is read-only to the test too.
#ifndef PRESTADORES_TESTS_APP_SIN_PRIVILEGIO_H_
#define PRESTADORES_TESTS_APP_SIN_PRIVILEGIO_H_

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

class SinPrivilegioDeEscritura {
 public:
  SinPrivilegioDeEscritura() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2];
    std::memcpy(reduced, saved_, sizeof reduced);
    reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    active_ = syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~SinPrivilegioDeEscritura() {
    if (active_) syscall(SYS_capset, &header_, saved_);
  }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

#endif  // PRESTADORES_TESTS_APP_SIN_PRIVILEGIO_H_
