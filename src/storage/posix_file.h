// A file of the file system behind a descriptor: pread/pwrite, fstat,
// ftruncate, fsync, and open-file-description locks (fcntl F_OFD_SETLK),
// which belong to this open of the file and not to the process.
//
// Network files (network_fs.h) in shared use: the client of a network file
// system may serve reads from pages and attributes it keeps, and hold back
// writes, for some seconds at a time; a read could then miss a change that
// another machine has finished, and a change of ours could stay unseen
// there.  An NFS client drops what it keeps of a file when a lock on it is
// taken (unless the server has promised it that nobody else writes), and
// sends what it holds back before any lock or unlock.  So in shared use each
// read, and each look at the length, is preceded by taking and dropping a
// read lock on kRefreshLockByte, and each change is followed by one: no
// read is stale.  An SMB client keeps pages only while the server lets it
// (and takes that back before another client writes); the same lock costs
// it one round trip more.  A FUSE file system's pages are as current as the
// file system makes them.  A network file is never mapped (MapDescriptor
// is -1): a mapped page is not dropped that way by every client.
// Exclusive use needs none of it: nobody else changes the file, and the
// close sends everything.
#ifndef PRESTADORES_STORAGE_POSIX_FILE_H_
#define PRESTADORES_STORAGE_POSIX_FILE_H_

#include <memory>
#include <string>

#include "storage/file_backend.h"

namespace storage {

class PosixFile final : public FileBackend {
 public:
  // Opens an existing regular file without blocking (a FIFO or device is
  // refused with ENOTSUP, a folder with EISDIR, before anything is read).
  static std::unique_ptr<PosixFile> Open(const std::string& path, bool writable, int* os_error);
  // Creates or empties `path`; a scratch file is a nameless one in /tmp.
  static std::unique_ptr<PosixFile> Create(const std::string& path, bool scratch, int* os_error);
  ~PosixFile() override;

  bool ReadAt(uint64_t offset, void* dst, size_t n, size_t* got, int* error) override;
  bool Size(uint64_t* size, int* error) override;
  bool TryLock(uint64_t byte, bool write, int* error) override;
  void Unlock(uint64_t byte) override;
  bool LockedElsewhere(uint64_t byte, bool write) override;
  void Close() override;
  void SetShared(bool shared) override { shared_ = shared; }
  int MapDescriptor() const override { return network_ ? -1 : fd_; }

 protected:
  bool WriteAt(uint64_t offset, const void* src, size_t n, int* error) override;
  bool TruncateTo(uint64_t size, int* error) override;
  bool SyncData(int* error) override;

 private:
  explicit PosixFile(int fd);
  // On a network file in shared use: makes the client drop what it keeps
  // of the file and send what it holds back.
  void Refresh();

  int fd_;
  bool network_;
  bool shared_ = false;
};

}  // namespace storage

#endif  // PRESTADORES_STORAGE_POSIX_FILE_H_
