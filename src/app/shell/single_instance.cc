#include "app/shell/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace app {

SingleInstance::SingleInstance(const std::string& name) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (dir && *dir) {
    path_ = std::string(dir) + "/" + name + ".lock";
  } else {
    const char* tmp = std::getenv("TMPDIR");
    path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "-" + std::to_string(getuid()) +
            ".lock";
  }
  fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // Without a lock file the rule cannot be enforced; the program still runs.
  if (fd_ < 0) {
    acquired_ = true;
    return;
  }
  acquired_ = flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

SingleInstance::~SingleInstance() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace app
