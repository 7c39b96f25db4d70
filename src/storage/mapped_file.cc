#include "storage/mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "storage/bus_guard.h"

namespace storage {

MappedFile::MappedFile(std::unique_ptr<FileBackend> file)
    : file_(std::move(file)), fd_(file_->MapDescriptor()) {}

MappedFile::~MappedFile() { Unmap(); }

std::unique_ptr<FileBackend> MappedFile::Over(std::unique_ptr<FileBackend> file) {
  if (file->MapDescriptor() < 0) return file;
  return std::unique_ptr<FileBackend>(new MappedFile(std::move(file)));
}

std::unique_ptr<FileBackend> MappedFile::Under(std::unique_ptr<FileBackend> file) {
  MappedFile* mapped = dynamic_cast<MappedFile*>(file.get());
  if (mapped == nullptr) return file;
  mapped->Unmap();
  return std::move(mapped->file_);
}

void MappedFile::Close() {
  Unmap();
  file_->Close();
}

bool MappedFile::TruncateTo(uint64_t size, int* error) {
  if (!file_->TruncateTo(size, error)) return false;
  if (map_valid_ > size) map_valid_ = size;
  return true;
}

bool MappedFile::ReadAt(uint64_t offset, void* dst, size_t n, size_t* got, int* error) {
  if (n > 0 && MappedRead(offset, dst, n)) {
    *got = n;
    return true;
  }
  return file_->ReadAt(offset, dst, n, got, error);
}

void MappedFile::Unmap() {
  if (map_ == nullptr) return;
  munmap(const_cast<uint8_t*>(map_), map_length_);
  bus_guard::Release();
  map_ = nullptr;
  map_length_ = 0;
  map_valid_ = 0;
}

bool MappedFile::Remap() {
  struct stat st;
  if (fstat(fd_, &st) != 0) return false;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (map_ != nullptr && size <= map_length_) {
    map_valid_ = size;
    return true;
  }
  Unmap();
  if (size == 0 || size > SIZE_MAX / 2) return false;
  // Room to grow, so that a file that others append to is not mapped again
  // for every record.
  static const size_t page_size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t pages = (static_cast<size_t>(size + size / 4) + page_size - 1) / page_size;
  const size_t length = pages * page_size;
  if (!bus_guard::Hold()) return false;
  void* at = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd_, 0);
  if (at == MAP_FAILED) {
    bus_guard::Release();
    return false;
  }
  map_ = static_cast<const uint8_t*>(at);
  map_length_ = length;
  map_valid_ = size;
  return true;
}

bool MappedFile::MappedRead(uint64_t offset, void* dst, size_t n) {
  if (offset + n > map_valid_ || map_ == nullptr) {
    if (!Remap() || offset + n > map_valid_) return false;
  }
  if (!bus_guard::Copy(dst, map_ + offset, n)) {
    // The file was cut under the mapping: read it the ordinary way.
    Unmap();
    return false;
  }
  return true;
}

}  // namespace storage
