// The single-instance rule: a lock named after the executable's file name,
// held while the program runs and released by the system when the process
// ends, however it ends.
#ifndef PRESTADORES_APP_SHELL_SINGLE_INSTANCE_H_
#define PRESTADORES_APP_SHELL_SINGLE_INSTANCE_H_

#include <string>

namespace app {

class SingleInstance {
 public:
  // Takes the lock `name` for this user ($XDG_RUNTIME_DIR, else the
  // temporary folder).  acquired() is false when another copy holds it.
  explicit SingleInstance(const std::string& name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  bool acquired() const { return acquired_; }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  bool acquired_ = false;
  std::string path_;
};

}  // namespace app

#endif  // PRESTADORES_APP_SHELL_SINGLE_INSTANCE_H_
