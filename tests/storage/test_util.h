// Helpers shared by the table layer tests: a scratch folder per test and
// the structure of the monthly billing table.
#ifndef PRESTADORES_TESTS_STORAGE_TEST_UTIL_H_
#define PRESTADORES_TESTS_STORAGE_TEST_UTIL_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/tablas/catalogo.h"
#include "storage/value.h"

namespace testutil {

// Creates a fresh folder and makes it the working folder for the test;
// removes it afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/prestadores-test-XXXXXX";
    char* d = mkdtemp(tmpl);
    if (d == nullptr) std::abort();
    path_ = d;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::filesystem::path old_;
};

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testutil

#endif  // PRESTADORES_TESTS_STORAGE_TEST_UTIL_H_
