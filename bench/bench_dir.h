// A benchmark's own folder under the system's temporary folder, made on first
// use and removed with everything in it when the program ends.
#ifndef PRESTADORES_BENCH_BENCH_DIR_H_
#define PRESTADORES_BENCH_BENCH_DIR_H_

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace bench {

class BenchDir {
 public:
  explicit BenchDir(const char* prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / prefix).string() + "_XXXXXX";
    dir_ = ::mkdtemp(tmpl.data());
  }
  ~BenchDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  BenchDir(const BenchDir&) = delete;
  BenchDir& operator=(const BenchDir&) = delete;

  // The path of `name` inside the folder.
  std::string operator/(const char* name) const { return (dir_ / name).string(); }
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace bench

#endif  // PRESTADORES_BENCH_BENCH_DIR_H_
