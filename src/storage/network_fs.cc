#include "storage/network_fs.h"

#include <sys/vfs.h>

#include <atomic>

namespace storage::network_fs {

namespace {

// Magic numbers of statfs' f_type.
constexpr uint64_t kNfs = 0x6969;
constexpr uint64_t kSmb = 0x517B;
constexpr uint64_t kSmb2 = 0xFE534D42;
constexpr uint64_t kCifs = 0xFF534D42;
constexpr uint64_t kFuse = 0x65735546;

bool ByFileSystemType(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  // f_type is signed on some targets: the magic is its low 32 bits.
  return IsNetworkType(static_cast<uint32_t>(fs.f_type));
}

std::atomic<Detector> detector{ByFileSystemType};

}  // namespace

bool IsNetworkType(uint64_t f_type) {
  switch (f_type) {
    case kNfs:
    case kSmb:
    case kSmb2:
    case kCifs:
    case kFuse:
      return true;
    default:
      return false;
  }
}

bool OnNetwork(int fd) { return detector.load()(fd); }

Detector SetDetector(Detector d) { return detector.exchange(d == nullptr ? ByFileSystemType : d); }

}  // namespace storage::network_fs
