#include "storage/block_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "storage/mapped_file.h"
#include "storage/write_seam.h"

namespace storage {

BlockFile::~BlockFile() { Close(); }

bool BlockFile::Open(const std::string& path, bool writable, int* os_error) {
  Close();
  file_ = OpenFileBackend(path, writable, os_error);
  mapped_ = nullptr;
  if (file_ == nullptr) return false;
  writable_ = writable;
  path_ = path;
  return true;
}

bool BlockFile::Create(const std::string& path, int* os_error) {
  Close();
  // A process stopped by the write seam creates nothing: it goes on with a
  // nameless scratch file.
  file_ = CreateFileBackend(path, !write_seam::Pass(), os_error);
  mapped_ = nullptr;
  if (file_ == nullptr) return false;
  writable_ = true;
  path_ = path;
  return true;
}

void BlockFile::Close() {
  cache_.reset();
  if (file_ != nullptr) file_->Close();
  file_.reset();
  mapped_ = nullptr;
}

void BlockFile::Swap(BlockFile& other) {
  std::swap(file_, other.file_);
  std::swap(mapped_, other.mapped_);
  std::swap(cache_, other.cache_);
  std::swap(writable_, other.writable_);
  std::swap(path_, other.path_);
  std::swap(last_error_, other.last_error_);
}

bool BlockFile::RenameTo(const std::string& to, int* os_error, RenameMode mode) {
  if (!RenameFile(path_, to, os_error, mode)) return false;
  path_ = to;
  return true;
}

bool BlockFile::SetCached(bool cached) {
  if (cached == (cache_ != nullptr)) return true;
  if (!cached) {
    const bool ok = Flush();
    cache_.reset();
    return ok;
  }
  uint64_t size = 0;
  if (!file_->Size(&size, &last_error_)) return false;
  cache_ = std::make_unique<BlockCache>(size);
  return true;
}

void BlockFile::SetMapped(bool mapped) {
  if (file_ == nullptr) return;
  file_->SetShared(mapped);
  file_ = mapped ? MappedFile::Over(std::move(file_)) : MappedFile::Under(std::move(file_));
  mapped_ = dynamic_cast<MappedFile*>(file_.get());
}

bool BlockFile::ReadFrom(uint64_t offset, void* dst, size_t n, size_t* got) {
  if (cache_ != nullptr) return cache_->Read(*file_, offset, dst, n, got, &last_error_);
  return file_->ReadAt(offset, dst, n, got, &last_error_);
}

bool BlockFile::ReadExact(uint64_t offset, void* dst, size_t n) {
  size_t got = 0;
  return Read(offset, dst, n, &got) && got == n;
}

bool BlockFile::Write(uint64_t offset, const void* src, size_t n) {
  if (cache_ != nullptr) return cache_->Write(*file_, offset, src, n, &last_error_);
  return file_->Write(offset, src, n, &last_error_);
}

bool BlockFile::WriteThrough(uint64_t offset, const void* src, size_t n) {
  if (!Write(offset, src, n)) return false;
  return cache_ == nullptr || file_->Write(offset, src, n, &last_error_);
}

void BlockFile::MarkBeforeWriteBack(uint64_t offset, uint8_t byte) {
  if (cache_ != nullptr) cache_->MarkBeforeWriteBack(offset, byte);
}

bool BlockFile::Flush(int64_t last_block) {
  return cache_ == nullptr || cache_->Flush(*file_, last_block, &last_error_);
}

bool BlockFile::Truncate(uint64_t size) {
  if (!Flush()) return false;
  if (!file_->Truncate(size, &last_error_)) return false;
  if (cache_ != nullptr) cache_->Cut(size);
  return true;
}

bool BlockFile::Sync() { return Flush() && file_->Sync(&last_error_); }

uint64_t BlockFile::Size() {
  if (cache_ != nullptr) return cache_->size();
  uint64_t size = 0;
  int error = 0;
  return file_->Size(&size, &error) ? size : 0;
}

bool BlockFile::TryLock(uint64_t byte, bool exclusive) {
  // A read-only descriptor cannot take a write lock; it takes a read lock,
  // which still keeps every writer out.
  return file_->TryLock(byte, exclusive && writable_, &last_error_);
}

bool BlockFile::LockWait(uint64_t byte, bool exclusive, int max_ms) {
  for (int waited = 0;; ++waited) {
    if (TryLock(byte, exclusive)) return true;
    if (waited >= max_ms) return false;
    struct timespec ts = {0, 1000 * 1000};
    nanosleep(&ts, nullptr);
  }
}

void BlockFile::Unlock(uint64_t byte) { file_->Unlock(byte); }

bool BlockFile::LockedElsewhere(uint64_t byte, bool exclusive) {
  return file_->LockedElsewhere(byte, exclusive);
}

bool RenameFile(const std::string& from, const std::string& to, int* os_error, RenameMode mode) {
  if (!write_seam::Pass()) return true;
  const bool keep = mode == RenameMode::kKeepExisting;
  if (memory_files::Enabled()) return memory_files::Rename(from, to, keep, os_error);
  int done = -1;
  if (keep) {
    done = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    // A file system without the flag: look first, then rename.  Only this
    // program's single copy creates tables there, so nothing comes between.
    if (done != 0 && (errno == EINVAL || errno == ENOSYS)) {
      if (NameTaken(to)) {
        errno = EEXIST;
      } else {
        done = ::rename(from.c_str(), to.c_str());
      }
    }
  } else {
    done = ::rename(from.c_str(), to.c_str());
  }
  if (done != 0) {
    *os_error = errno;
    return false;
  }
  // Make the new name last: sync the folder that holds it.
  const size_t slash = to.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : to.substr(0, slash + 1);
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    if (write_seam::Pass()) ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool RemoveFile(const std::string& path) {
  if (!write_seam::Pass()) return true;
  if (memory_files::Enabled()) {
    memory_files::Remove(path);
    return true;
  }
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool NameTaken(const std::string& path) {
  if (memory_files::Enabled()) return memory_files::Exists(path);
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool StatFile(const std::string& path, struct stat* st) {
  if (memory_files::Enabled()) return memory_files::Stat(path, st);
  return ::stat(path.c_str(), st) == 0;
}

}  // namespace storage
