/*
 * Wraps one descriptor of a regular file as a FileBackend: positioned reads and writes, length,
 * truncation, fsync and one-byte OFD locks. Open and Create refuse anything but a regular file
 * before a PosixFile exists. The constructor asks once whether the file is on a network file
 * system. Once SetShared(true) has been called on a network file, ReadAt and Size call Refresh
 * before they touch the file, and WriteAt and TruncateTo call it after their change.
 */
#include "storage/posix_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "storage/block_file.h"
#include "storage/network_fs.h"

namespace storage {

namespace {

bool IsRegular(int fd, int* os_error) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *os_error = errno;
    return false;
  }
  if (S_ISREG(st.st_mode)) return true;
  *os_error = S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
  return false;
}

struct flock MakeLock(uint64_t byte, short type) {
  struct flock fl;
  // Zeroed so that l_pid is 0, as the OFD lock commands require; l_len 1 covers exactly the one
  // byte at l_start.
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(byte);
  fl.l_len = 1;
  return fl;
}

}  // namespace

PosixFile::PosixFile(int fd) : fd_(fd), network_(network_fs::OnNetwork(fd)) {}

PosixFile::~PosixFile() { Close(); }

std::unique_ptr<PosixFile> PosixFile::Open(const std::string& path, bool writable, int* os_error) {
  // Non-blocking, so that a FIFO or device named like a table does not
  // stall the open; anything but a regular file is refused before a byte is
  // read from it.
  int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    *os_error = errno;
    return nullptr;
  }
  if (!IsRegular(fd, os_error)) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<PosixFile>(new PosixFile(fd));
}

std::unique_ptr<PosixFile> PosixFile::Create(const std::string& path, bool scratch, int* os_error) {
  // A scratch file ignores `path`: O_TMPFILE gives an unnamed file in /tmp that is gone once
  // closed.
  int fd = scratch
               ? ::open("/tmp", O_RDWR | O_TMPFILE | O_CLOEXEC, 0600)
               : ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) {
    *os_error = errno;
    return nullptr;
  }
  if (!IsRegular(fd, os_error) || ::ftruncate(fd, 0) != 0) {
    // IsRegular sets its own code. An ftruncate failure stores errno only while *os_error is still
    // 0, so this relies on *os_error being 0 on entry.
    if (*os_error == 0) *os_error = errno;
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<PosixFile>(new PosixFile(fd));
}

void PosixFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Setting -1 makes a second Close do nothing, such as the destructor's after an explicit call.
  fd_ = -1;
}

void PosixFile::Refresh() {
  if (!network_ || !shared_) return;
  struct flock fl = MakeLock(kRefreshLockByte, F_RDLCK);
  // If the read lock cannot be had at once, for example because another open holds a write lock on
  // the byte, nothing was taken and there is nothing to drop.
  if (fcntl(fd_, F_OFD_SETLK, &fl) != 0) return;
  fl = MakeLock(kRefreshLockByte, F_UNLCK);
  fcntl(fd_, F_OFD_SETLK, &fl);
}

bool PosixFile::ReadAt(uint64_t offset, void* dst, size_t n, size_t* got, int* error) {
  Refresh();
  uint8_t* out = static_cast<uint8_t*>(dst);
  *got = 0;
  while (*got < n) {
    ssize_t r = ::pread(fd_, out + *got, n - *got, static_cast<off_t>(offset + *got));
    if (r < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    // A zero-byte read means end of file. The call still succeeds with *got below n: asking for
    // 100 bytes where 40 remain gives 40.
    if (r == 0) break;
    *got += static_cast<size_t>(r);
  }
  return true;
}

bool PosixFile::WriteAt(uint64_t offset, const void* src, size_t n, int* error) {
  const uint8_t* in = static_cast<const uint8_t*>(src);
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    // A write of nothing would never advance `done`, so it is reported as a full disk instead of
    // looping.
    if (r == 0) {
      *error = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(r);
  }
  // Comes after the change, so the client sends it on before the call returns.
  Refresh();
  return true;
}

bool PosixFile::Size(uint64_t* size, int* error) {
  // Comes before fstat, so the length is not an attribute the client kept.
  Refresh();
  struct stat st;
  if (fstat(fd_, &st) != 0) {
    *error = errno;
    return false;
  }
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool PosixFile::TruncateTo(uint64_t size, int* error) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    *error = errno;
    return false;
  }
  Refresh();
  return true;
}

bool PosixFile::SyncData(int* error) {
  if (::fsync(fd_) != 0) {
    *error = errno;
    return false;
  }
  return true;
}

bool PosixFile::TryLock(uint64_t byte, bool write, int* error) {
  struct flock fl = MakeLock(byte, write ? F_WRLCK : F_RDLCK);
  // F_OFD_SETLK never waits: a conflicting lock fails at once with its errno, and only an
  // interrupted call is retried. Two opens of the file within one process conflict as well.
  while (fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
    if (errno == EINTR) continue;
    *error = errno;
    return false;
  }
  return true;
}

void PosixFile::Unlock(uint64_t byte) {
  struct flock fl = MakeLock(byte, F_UNLCK);
  fcntl(fd_, F_OFD_SETLK, &fl);
}

bool PosixFile::LockedElsewhere(uint64_t byte, bool write) {
  struct flock fl = MakeLock(byte, write ? F_WRLCK : F_RDLCK);
  // A failed query is reported as not locked. Locks of this same open never conflict, so F_UNLCK
  // coming back means no other open holds a lock that would block this one.
  if (fcntl(fd_, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

}  // namespace storage
