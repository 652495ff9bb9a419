#pragma once
// Test tones that sox makes: the samples of a mono 32-bit float WAV file written from the
// given effects ("synth 1 sine 440").
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "reference_script.h"
#include "temp_files.h"
#include "text_util.h"

namespace testutil {

// The samples of a mono 32-bit float WAV file that sox writes from the given effects.
inline std::vector<float> Sox(const std::string& effects, double rate = 48000) {
  TempFile wav;
  bool ok = false;
  // -R: the same noise on every run, so that the plucks are the same.
  RunCommand("sox -R -n -r " + std::to_string(static_cast<int>(rate)) + " -b 32 -e floating-point -t wav " +
                 ShellQuote(wav.path) + " " + effects + " 2>&1",
             ok);
  if (!ok) throw ReferenceFailure("sox " + effects + " failed");
  const std::string bytes = ReadFile(wav.path);
  // Walk the chunks to "data".
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (bytes.compare(at, 4, "data") == 0) {
      std::vector<float> x(std::min<size_t>(size, bytes.size() - at - 8) / 4);
      std::memcpy(x.data(), bytes.data() + at + 8, x.size() * 4);
      return x;
    }
    at += 8 + size + (size & 1);
  }
  throw ReferenceFailure("no data chunk from sox");
}

}  // namespace testutil
