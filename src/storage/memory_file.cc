#include "storage/memory_file.h"

#include <errno.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace storage {

namespace {

bool memory_on = false;
uint64_t memory_owners = 0;

using Registry = std::map<std::string, std::shared_ptr<MemoryFile::Contents>>;

Registry& MemoryRegistry() {
  static Registry files;
  return files;
}

std::shared_ptr<MemoryFile::Contents> Find(const std::string& path) {
  auto it = MemoryRegistry().find(path);
  return it == MemoryRegistry().end() ? nullptr : it->second;
}

}  // namespace

MemoryFile::MemoryFile(std::shared_ptr<Contents> contents)
    : contents_(std::move(contents)), owner_(++memory_owners) {}

MemoryFile::~MemoryFile() { Close(); }

std::unique_ptr<MemoryFile> MemoryFile::Open(const std::string& path, int* os_error) {
  std::shared_ptr<Contents> c = Find(path);
  if (c == nullptr) {
    *os_error = ENOENT;
    return nullptr;
  }
  return std::unique_ptr<MemoryFile>(new MemoryFile(std::move(c)));
}

std::unique_ptr<MemoryFile> MemoryFile::Create(const std::string& path, bool scratch) {
  std::shared_ptr<Contents> c;
  if (scratch) {
    c = std::make_shared<Contents>();
  } else {
    std::shared_ptr<Contents>& named = MemoryRegistry()[path];
    if (named == nullptr) named = std::make_shared<Contents>();
    c = named;
  }
  c->data.clear();
  return std::unique_ptr<MemoryFile>(new MemoryFile(std::move(c)));
}

void MemoryFile::Close() {
  if (contents_ == nullptr) return;
  std::erase_if(contents_->locks, [&](const Contents::Lock& l) { return l.owner == owner_; });
  contents_.reset();
}

bool MemoryFile::ReadAt(uint64_t offset, void* dst, size_t n, size_t* got, int*) {
  const std::vector<uint8_t>& data = contents_->data;
  *got = 0;
  if (offset >= data.size()) return true;
  *got = static_cast<size_t>(std::min<uint64_t>(n, data.size() - offset));
  std::memcpy(dst, data.data() + offset, *got);
  return true;
}

bool MemoryFile::WriteAt(uint64_t offset, const void* src, size_t n, int*) {
  std::vector<uint8_t>& data = contents_->data;
  if (data.size() < offset + n) data.resize(offset + n);
  std::memcpy(data.data() + offset, src, n);
  return true;
}

bool MemoryFile::Size(uint64_t* size, int*) {
  *size = contents_->data.size();
  return true;
}

bool MemoryFile::TruncateTo(uint64_t size, int*) {
  contents_->data.resize(size);
  return true;
}

bool MemoryFile::TryLock(uint64_t byte, bool write, int* error) {
  Contents::Lock* own = nullptr;
  for (Contents::Lock& l : contents_->locks) {
    if (l.byte != byte) continue;
    if (l.owner == owner_) {
      own = &l;
    } else if (write || l.write) {
      *error = EAGAIN;
      return false;
    }
  }
  if (own != nullptr) {
    own->write = write;
  } else {
    contents_->locks.push_back(Contents::Lock{owner_, byte, write});
  }
  return true;
}

void MemoryFile::Unlock(uint64_t byte) {
  std::erase_if(contents_->locks,
                [&](const Contents::Lock& l) { return l.owner == owner_ && l.byte == byte; });
}

bool MemoryFile::LockedElsewhere(uint64_t byte, bool write) {
  for (const Contents::Lock& l : contents_->locks) {
    if (l.byte == byte && l.owner != owner_ && (write || l.write)) return true;
  }
  return false;
}

namespace memory_files {

void Enable(bool on) {
  memory_on = on;
  if (!on) MemoryRegistry().clear();
}

bool Enabled() { return memory_on; }

void Put(const std::string& path, std::string_view bytes) {
  auto c = std::make_shared<MemoryFile::Contents>();
  c->data.assign(bytes.begin(), bytes.end());
  MemoryRegistry()[path] = std::move(c);
}

std::string Get(const std::string& path) {
  std::shared_ptr<MemoryFile::Contents> c = Find(path);
  return c == nullptr ? std::string() : std::string(c->data.begin(), c->data.end());
}

void Clear() { MemoryRegistry().clear(); }

std::string MatchEntry(const std::string& dir, const std::string& name) {
  const std::string prefix = dir.empty() ? std::string() : (dir == "/" ? dir : dir + "/");
  if (MemoryRegistry().count(prefix + name) != 0) return name;
  std::string best;
  bool found = false;
  for (const auto& [path, file] : MemoryRegistry()) {
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
    const char* entry = path.c_str() + prefix.size();
    if (std::strchr(entry, '/') != nullptr) continue;
    if (strcasecmp(entry, name.c_str()) == 0 && (!found || best.compare(entry) > 0)) {
      best = entry;
      found = true;
    }
  }
  return found ? best : name;
}

bool Rename(const std::string& from, const std::string& to, bool keep_existing, int* os_error) {
  std::shared_ptr<MemoryFile::Contents> c = Find(from);
  if (c == nullptr || (keep_existing && Find(to) != nullptr)) {
    *os_error = c == nullptr ? ENOENT : EEXIST;
    return false;
  }
  MemoryRegistry().erase(from);
  MemoryRegistry()[to] = std::move(c);
  return true;
}

void Remove(const std::string& path) { MemoryRegistry().erase(path); }

bool Exists(const std::string& path) { return Find(path) != nullptr; }

bool Stat(const std::string& path, struct stat* st) {
  std::shared_ptr<MemoryFile::Contents> c = Find(path);
  if (c == nullptr) return false;
  std::memset(st, 0, sizeof *st);
  st->st_mode = S_IFREG | 0666;
  st->st_size = static_cast<off_t>(c->data.size());
  st->st_ino = static_cast<ino_t>(reinterpret_cast<uintptr_t>(c.get()));
  return true;
}

}  // namespace memory_files

}  // namespace storage
