#pragma once
// Test helpers for passing numbers to and from the reference scripts.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace testutil {

// A text file that lives as long as the object: inputs for the reference scripts.
class TempFile {
 public:
  explicit TempFile(const std::string& text) {
    char name[] = "/tmp/ombrivox_biquad_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) {
      path = name;
      ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      close(fd);
    }
  }
  ~TempFile() {
    if (!path.empty()) unlink(path.c_str());
  }
  std::string path;
  bool ok = false;
};

// One row of numbers per line.
inline std::vector<std::vector<double>> ParseLines(const std::string& text) {
  std::vector<std::vector<double>> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream numbers(line);
    std::vector<double> values;
    double v;
    while (numbers >> v) values.push_back(v);
    lines.push_back(values);
  }
  return lines;
}

// A double as text that reads back exactly.
inline std::string Number(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "%.17g", v);
  return buffer;
}

}  // namespace testutil
