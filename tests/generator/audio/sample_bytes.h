#pragma once
// Hand-made audio file bytes for the sample reader tests: RIFF and AIFF chunks and YAF1
// headers, each field written as the format stores it.
#include <cstdint>
#include <cstring>
#include <string>

#include "generator/audio/ysamples.h"
#include "temp_files.h"
#include "text_util.h"

namespace sampletest {

inline std::string Le(uint64_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  return out;
}
inline std::string Be(uint64_t v, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  return out;
}

// A RIFF chunk: identifier, the given size field and the data (with a pad byte when odd).
inline std::string Chunk(const std::string& id, const std::string& data, int64_t sizeField = -1) {
  std::string out = id + Le(static_cast<uint32_t>(sizeField < 0 ? data.size() : sizeField), 4) + data;
  if (data.size() % 2 == 1) out.push_back('\0');
  return out;
}

inline std::string Fmt(int tag, int channels, int rate, int bits, const std::string& extra = {}) {
  return Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * channels * bits / 8, 4) +
         Le(channels * bits / 8, 2) + Le(bits, 2) + extra;
}

inline std::string Riff(const std::string& chunks) { return "RIFF" + Le(4 + chunks.size(), 4) + "WAVE" + chunks; }

// A 16-bit PCM WAV of the given interleaved values.
inline std::string Wav16(int channels, int rate, const std::vector<int16_t>& values) {
  std::string data;
  for (int16_t v : values) data += Le(static_cast<uint16_t>(v), 2);
  return Riff(Chunk("fmt ", Fmt(1, channels, rate, 16)) + Chunk("data", data));
}

// An AIFF or AIFF-C file: "COMM" of the given size (18 or more), then "SSND".
inline std::string Aiff(const std::string& type, int channels, int bits, const std::string& rate80,
                        const std::string& compression, const std::string& sampleData,
                        const std::string& before = {}) {
  std::string common = Be(channels, 2) + Be(0, 4) + Be(bits, 2) + rate80;
  if (!compression.empty()) common += compression + std::string("\x00\x00", 2);
  std::string comm = "COMM" + Be(common.size(), 4) + common;
  std::string ssnd = "SSND" + Be(sampleData.size() + 8, 4) + Be(0, 4) + Be(0, 4) + sampleData;
  std::string body = type + before + comm + ssnd;
  return "FORM" + Be(body.size(), 4) + body;
}

inline const std::string kRate44100("\x40\x0E\xAC\x44\x00\x00\x00\x00\x00\x00", 10);

inline std::string Yaf(int32_t rate, int32_t channels, int32_t frames, float scale, const std::string& samples) {
  uint32_t scaleBits;
  std::memcpy(&scaleBits, &scale, 4);
  return "YAF1" + std::string(32, '\0') + Le(static_cast<uint32_t>(rate), 4) + Le(static_cast<uint32_t>(channels), 4) +
         Le(static_cast<uint32_t>(frames), 4) + Le(scaleBits, 4) + std::string(8, '\0') + samples;
}

// Loads bytes through a file of the given name, the way the dialogs do.
inline void LoadAs(YSamples& samples, const testutil::TempFolder& folder, const std::string& name,
                   const std::string& bytes) {
  testutil::WriteFile(folder / name, bytes);
  samples.LoadFile(testutil::U(folder / name));
}

}  // namespace sampletest
