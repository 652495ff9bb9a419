#pragma once
// Temporary files and folders for tests, under ${TMPDIR:-/tmp}, removed when the object goes.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testutil {

// The system's temporary folder: TMPDIR when it is set, else /tmp.
inline std::string TempDirectory() {
  const char* dir = getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// The bytes of a file (empty when it cannot be read), and a file made to hold bytes.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that exists for the object's lifetime, empty or holding the given bytes (`ok` tells
// whether they were written). Arrays go in and come back as raw native-endian values, the
// form numpy's fromfile and tofile use.
class TempFile {
 public:
  TempFile() { Create(nullptr); }
  explicit TempFile(const std::string& bytes) { Create(&bytes); }
  ~TempFile() {
    if (!path.empty()) unlink(path.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  template <typename T>
  bool Write(const std::vector<T>& values) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(values.data(), sizeof(T), values.size(), f) == values.size();
    return std::fclose(f) == 0 && written;
  }

  template <typename T>
  std::vector<T> Read() const {
    std::vector<T> values;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return values;
    T chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, sizeof(T), 4096, f)) > 0)
      values.insert(values.end(), chunk, chunk + n);
    std::fclose(f);
    return values;
  }

  std::string path;
  bool ok = false;

 private:
  void Create(const std::string* bytes) {
    std::string pattern = TempDirectory() + "/ombrivox_test_XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    path = pattern;
    ok = bytes == nullptr ||
         write(fd, bytes->data(), bytes->size()) == static_cast<ssize_t>(bytes->size());
    close(fd);
  }
};

// A folder that is removed with everything in it when the object goes.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = TempDirectory() + "/ombrivox_XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // The names in the folder, sorted (to see that no temporary file is left behind).
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

}  // namespace testutil
