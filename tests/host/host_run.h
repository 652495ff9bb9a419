/*
 * Starts a command line through the shell, collects what it prints and picks values out of that
 * text, while separate helpers make, store, load and compare interleaved float audio. A test
 * typically writes input with WriteWav, passes the paths to RunHost, then looks up lines with
 * Field and measures the file read by ReadWav. Nothing is shared between calls except the files
 * themselves, and failures mostly come back as empty or -1 results for the caller to check.
 */
#pragma once
// Running the command-line host as its own process, and the WAV files and listings it
// writes, for the end-to-end tests.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace hostrun {

// Third-party plug-ins are not ours to check for leaks or for mismatched allocation calls.
constexpr const char* kForeignSanitizerOptions =
    "ASAN_OPTIONS=detect_leaks=0:alloc_dealloc_mismatch=0 ";

struct Result {
  int status = -1;  // the exit status; -1 when the host did not exit normally (a crash)
  std::string output;
};

// A single quote can't be escaped inside single quotes, so each one closes the string, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline Result RunHost(const std::vector<std::string>& args, bool foreign = true) {
  std::string command = foreign ? kForeignSanitizerOptions : "";
  command += Quote(OMBRIVOX_HOST);
  for (const std::string& arg : args) command += " " + Quote(arg);
  command += " 2>&1";
  Result result;
  FILE* pipe = popen(command.c_str(), "r");
  // Status stays -1 here too, with empty output, when no process could be started.
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  // The pipe is read to its end first, so a host that prints a lot is not stuck on a full pipe
  // while pclose waits for it.
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

struct Wav {
  int channels = 0;
  int rate = 0;
  std::vector<float> samples;  // interleaved
  // Zero channels, as in a Wav that failed to load, gives 0 frames instead of a division by zero.
  long frames() const { return channels ? static_cast<long>(samples.size()) / channels : 0; }
};

inline Wav ReadWav(const std::string& path) {
  Wav wav;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return wav;
  wav.channels = info.channels;
  wav.rate = info.samplerate;
  wav.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(file, wav.samples.data(), info.frames);
  sf_close(file);
  return wav;
}

// Float samples are stored without rounding to integers. The ASSERT needs a void function and
// leaves only this one, so the caller runs on after a failure.
inline void WriteWav(const std::string& path, const Wav& wav) {
  SF_INFO info{};
  info.channels = wav.channels;
  info.samplerate = wav.rate;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  sf_writef_float(file, wav.samples.data(), wav.frames());
  sf_close(file);
}

// Deterministic test audio of our own: noise, or a sine of the given frequency.
inline Wav MakeWav(int channels, int rate, long frames, double frequency, uint32_t seed) {
  Wav wav{channels, rate, std::vector<float>(static_cast<std::size_t>(frames * channels))};
  for (long f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      float v;
      if (frequency > 0.0) {
        // The channel number shifts the phase by one radian, so the channels differ.
        v = static_cast<float>(
            0.4 * std::sin(2.0 * M_PI * frequency * static_cast<double>(f) / rate + c));
      } else {
        // Unsigned wrap-around is intended; the top 24 bits of each step, 0 to 16777215, map to
        // -0.5 up to just below 0.5.
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<double>(seed >> 8) / 16777216.0 - 0.5);
      }
      wav.samples[static_cast<std::size_t>(f * channels + c)] = v;
    }
  }
  return wav;
}

inline double Rms(const Wav& wav) {
  double sum = 0.0;
  for (float v : wav.samples) sum += static_cast<double>(v) * v;
  return wav.samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(wav.samples.size()));
}

inline double MaxDifference(const Wav& a, const Wav& b) {
  // Infinity fails any finite tolerance, so a length mismatch can't pass as equal.
  if (a.samples.size() != b.samples.size()) return INFINITY;
  double worst = 0.0;
  for (std::size_t i = 0; i < a.samples.size(); ++i)
    worst = std::max(worst, std::fabs(double(a.samples[i]) - b.samples[i]));
  return worst;
}

// The key must start a line, so "latency" does not match "VST3 latency: 8192". For "latency: 8192"
// at the very start, the value begins at 0 + 7 + 2 = 9. A missing key and an empty value both give
// "".
inline std::string Field(const std::string& output, const std::string& key) {
  const std::size_t at = output.find("\n" + key + ": ") != std::string::npos
                             ? output.find("\n" + key + ": ") + 1
                             : (output.rfind(key + ": ", 0) == 0 ? 0 : std::string::npos);
  if (at == std::string::npos) return "";
  const std::size_t start = at + key.size() + 2;
  return output.substr(start, output.find('\n', start) - start);
}

// The lines of --list whose first field is a parameter index.
inline std::vector<std::vector<std::string>> ParameterRows(const std::string& output) {
  std::vector<std::vector<std::string>> rows;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] < '0' || line[0] > '9' || line.find('\t') == std::string::npos)
      continue;
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1) {
      fields.push_back(line.substr(from, tab - from));
    }
    // The text after the last tab has no tab to end it; empty fields are kept, so column positions
    // hold.
    fields.push_back(line.substr(from));
    rows.push_back(fields);
  }
  return rows;
}

}  // namespace hostrun
