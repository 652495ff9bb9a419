#include "audio_file.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "hosted_plugin.h"

namespace host {
namespace {

// An input longer than this (in samples over all channels) is refused rather than read.
constexpr sf_count_t kMaxSamples = sf_count_t{1} << 31;

// libsndfile's messages may end in a full stop of their own.
std::string Why(SNDFILE* file) {
  std::string text = sf_strerror(file);
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text;
}

// The header's and the file's sizes of the audio data chunk ("data" of WAV, "SSND" of AIFF)
// when the file holds less than its header gives, from the lines of libsndfile's log that read
// "data : 38400 (should be 34400)"; empty when the chunk is whole.
std::string ShortenedDataChunk(SNDFILE* file) {
  std::string log(16384, '\0');
  sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  log.resize(std::strlen(log.c_str()));
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    start = end + 1;
    if (line.rfind("data", 0) != 0 && line.rfind("SSND", 0) != 0) continue;
    unsigned long long given = 0, held = 0;
    if (std::sscanf(line.c_str() + 4, " : %llu (should be %llu)", &given, &held) == 2 && held < given) {
      return "its header gives " + std::to_string(given) + " bytes of audio data, the file holds " +
             std::to_string(held);
    }
  }
  return std::string();
}

// A regular file is written beside its target and renamed over it, so that a failed render
// leaves the old file whole. Anything else that already stands at the path (a device such as
// /dev/null, a pipe a reader waits on) is written straight to: a rename would replace it with
// a plain file, and no temporary can be made beside a device in its folder anyway.
bool WritesInPlace(const std::string& path) {
  struct stat status{};
  return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

std::string Temporary(const std::string& path) {
  return WritesInPlace(path) ? path : path + ".tmp" + std::to_string(getpid());
}

void Discard(const std::string& temporary, const std::string& path) {
  if (temporary != path) std::remove(temporary.c_str());
}

void Commit(const std::string& temporary, const std::string& path) {
  if (temporary == path) return;
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    std::remove(temporary.c_str());
    throw HostError("Could not write \"" + path + "\": " + why + ".");
  }
}

}  // namespace

Audio ReadAudio(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    throw HostError("Could not read the audio file \"" + path + "\": " + Why(nullptr) + ".");
  }
  Audio audio;
  if (info.channels < 1 || info.channels > 256 || info.samplerate < 1 || info.frames < 0 ||
      info.frames > kMaxSamples / info.channels) {
    sf_close(file);
    throw HostError("The audio file \"" + path + "\" has an unusable layout.");
  }
  audio.channels = info.channels;
  audio.sampleRate = info.samplerate;
  audio.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
  // libsndfile shortens a cut data chunk to what the file holds and only notes it in its log;
  // rendering that is not the render asked for.
  const std::string shortened = ShortenedDataChunk(file);
  const sf_count_t read = sf_readf_float(file, audio.samples.data(), info.frames);
  sf_close(file);
  if (!shortened.empty()) {
    throw HostError("The audio file \"" + path + "\" ends early: " + shortened + ".");
  }
  if (read != info.frames) {
    throw HostError("The audio file \"" + path + "\" ends early: it holds " + std::to_string(read) +
                    " of the " + std::to_string(info.frames) + " frames its header gives.");
  }
  return audio;
}

void WriteAudio(const std::string& path, const Audio& audio) {
  SF_INFO info{};
  info.channels = audio.channels;
  info.samplerate = static_cast<int>(audio.sampleRate);
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  const std::string temporary = Temporary(path);
  SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    throw HostError("Could not write the audio file \"" + path + "\": " + Why(nullptr) + ".");
  }
  const sf_count_t written = sf_writef_float(file, audio.samples.data(), audio.frames());
  const int closed = sf_close(file);
  if (written != audio.frames() || closed != 0) {
    Discard(temporary, path);
    throw HostError("Could not write all of the audio file \"" + path + "\".");
  }
  Commit(temporary, path);
}

std::string DescribeState(const std::vector<uint8_t>& state) {
  constexpr std::size_t kShown = 16;
  static const char kHex[] = "0123456789abcdef";
  std::string prefix;
  for (std::size_t i = 0; i < state.size() && i < kShown; ++i) {
    const uint8_t c = state[i];
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      prefix += static_cast<char>(c);
    } else {
      prefix += "\\x";
      prefix += kHex[c >> 4];
      prefix += kHex[c & 15];
    }
  }
  if (state.size() > kShown) prefix += "...";
  return std::to_string(state.size()) + (state.size() == 1 ? " byte" : " bytes") + ", starting \"" + prefix + "\"";
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw HostError("Could not open \"" + path + "\": " + std::strerror(errno) + ".");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) throw HostError("Could not read \"" + path + "\".");
  return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string temporary = Temporary(path);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) throw HostError("Could not write \"" + path + "\": " + std::strerror(errno) + ".");
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      Discard(temporary, path);
      throw HostError("Could not write all of \"" + path + "\".");
    }
  }
  Commit(temporary, path);
}

}  // namespace host
