/*
 * Sends every change through the write seam before it reaches an implementation, and picks between
 * a memory file and a file-system file each time one is opened or created.
 */
#include "storage/file_backend.h"

#include "storage/memory_file.h"
#include "storage/posix_file.h"
#include "storage/write_seam.h"

namespace storage {

// When write_seam::Pass() is false, the short-circuit skips the change and returns true with
// *error untouched; Truncate and Sync below work the same way.
bool FileBackend::Write(uint64_t offset, const void* src, size_t n, int* error) {
  return !write_seam::Pass() || WriteAt(offset, src, n, error);
}

bool FileBackend::Truncate(uint64_t size, int* error) {
  return !write_seam::Pass() || TruncateTo(size, error);
}

bool FileBackend::Sync(int* error) { return !write_seam::Pass() || SyncData(error); }

std::unique_ptr<FileBackend> OpenFileBackend(const std::string& path, bool writable,
                                             int* os_error) {
  // The check runs on each call, so files opened before and after the switch can be of different
  // kinds. The memory path does not use `writable`.
  if (memory_files::Enabled()) return MemoryFile::Open(path, os_error);
  return PosixFile::Open(path, writable, os_error);
}

std::unique_ptr<FileBackend> CreateFileBackend(const std::string& path, bool scratch,
                                               int* os_error) {
  if (memory_files::Enabled()) return MemoryFile::Create(path, scratch);
  return PosixFile::Create(path, scratch, os_error);
}

}  // namespace storage
