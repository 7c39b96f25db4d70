/*
 * Two small POSIX helpers that make copy steps durable. One flushes a folder's list of names; the
 * other creates a file exclusively, writes it and flushes its data before closing.
 */
#include "app/copias/disco.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace copias {

void SincronizaCarpeta(const std::string& carpeta) {
  const int fd = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened is skipped without any report.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

int EscribeNuevo(const std::string& path, const std::string& datos) {
  // O_EXCL makes an existing path fail with EEXIST instead of overwriting it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  size_t hecho = 0;
  while (hecho < datos.size()) {
    const ssize_t n = ::write(fd, datos.data() + hecho, datos.size() - hecho);
    if (n < 0 && errno == EINTR) continue;
    // A partial write continues from `hecho` and EINTR retries; a write of zero bytes is reported
    // as EIO, so the loop cannot spin.
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      return err;
    }
    hecho += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace copias
