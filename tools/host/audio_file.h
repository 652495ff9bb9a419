#pragma once
// Audio files for the command-line host, through libsndfile: interleaved 32-bit float
// samples in memory, 32-bit float WAV on output.
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Audio {
  int channels = 0;
  double sampleRate = 0.0;
  std::vector<float> samples;  // interleaved, frames() × channels

  long frames() const { return channels > 0 ? static_cast<long>(samples.size()) / channels : 0; }
  float at(long frame, int channel) const {
    return samples[static_cast<std::size_t>(frame) * static_cast<std::size_t>(channels) +
                   static_cast<std::size_t>(channel)];
  }
};

// Throws HostError when the file is missing, unreadable or not audio.
Audio ReadAudio(const std::string& path);
// Writes beside the target first and renames it over the target, so a failed write never
// leaves a half-written file in its place.
void WriteAudio(const std::string& path, const Audio& audio);

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace host
