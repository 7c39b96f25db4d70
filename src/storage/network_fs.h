// Whether an open file lives on a network file system: NFS, SMB/CIFS, or a
// FUSE file system (which may well be one).  The client of such a system
// keeps its own copy of pages and attributes and checks it against the
// server only now and then, so a shared mapping of the file may show pages
// that another machine has since changed.  See posix_file.h for what the
// layer does about it.
//
// The answer comes from fstatfs, asked once when the file is opened.  Tests
// put their own detector in place (SetDetector) instead of needing a mount.
#ifndef PRESTADORES_STORAGE_NETWORK_FS_H_
#define PRESTADORES_STORAGE_NETWORK_FS_H_

#include <cstdint>

namespace storage::network_fs {

// True for the f_type of a network file system.
bool IsNetworkType(uint64_t f_type);
// True when the file open as `fd` lives on one.
bool OnNetwork(int fd);

// Puts `detector` in place of the fstatfs check (nullptr: back to it) and
// returns the one it replaces.  For tests.
using Detector = bool (*)(int fd);
Detector SetDetector(Detector detector);

}  // namespace storage::network_fs

#endif  // PRESTADORES_STORAGE_NETWORK_FS_H_
