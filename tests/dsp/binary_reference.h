#pragma once
// Large reference data goes to and from numpy as raw binary files rather than text: inputs
// are written as float32 or float64, the references come back as float64.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testutil {

// A temporary file that is removed when the object goes.
class TempFile {
 public:
  TempFile() {
    char name[] = "/tmp/ombrivox_bin_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) {
      close(fd);
      path = name;
    }
  }
  ~TempFile() {
    if (!path.empty()) unlink(path.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  template <typename T>
  bool Write(const std::vector<T>& values) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(values.data(), sizeof(T), values.size(), f) == values.size();
    return std::fclose(f) == 0 && ok;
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
};

// Deterministic values in -1..1 (a linear congruential generator).
template <typename T>
std::vector<T> Noise(size_t count, uint32_t seed) {
  std::vector<T> values(count);
  for (T& v : values) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<T>(static_cast<double>(seed >> 8) / 8388608.0 - 1.0);
  }
  return values;
}

}  // namespace testutil
