#include "audio_file.h"

#include <sndfile.h>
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

std::string Temporary(const std::string& path) { return path + ".tmp" + std::to_string(getpid()); }

void Commit(const std::string& temporary, const std::string& path) {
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
  const sf_count_t read = sf_readf_float(file, audio.samples.data(), info.frames);
  sf_close(file);
  audio.samples.resize(static_cast<std::size_t>(read * info.channels));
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
    std::remove(temporary.c_str());
    throw HostError("Could not write all of the audio file \"" + path + "\".");
  }
  Commit(temporary, path);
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
      std::remove(temporary.c_str());
      throw HostError("Could not write all of \"" + path + "\".");
    }
  }
  Commit(temporary, path);
}

}  // namespace host
