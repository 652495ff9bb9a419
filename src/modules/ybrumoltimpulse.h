#pragma once
// The impulse responses of the dynamics module's convolution stage: read from a file, made
// to the engine's rate when asked, and limited in length, so that a state that names any file
// can never make the stage reserve more than a bounded amount of memory.
//
// Until the framework's audio file readers exist, responses are read from WAV files here
// (PCM of 8, 16, 24 or 32 bits, 32- or 64-bit floats, any channel count); any other format is
// refused with "Unknown audio format {0}.".
#include <cstdint>
#include <vector>

#include "core/ystring.h"

struct YImpulseResponse {
  // The longest response taken, in seconds at its own rate and at the engine's.
  static constexpr double kMaxSeconds = 30.0;

  double sampleRate = 0;
  // One vector per channel, all of the same length.
  std::vector<std::vector<float>> channels;

  int32_t GetLength() const { return channels.empty() ? 0 : static_cast<int32_t>(channels[0].size()); }
};

// Reads the response at path; throws a YException with a clear message when the file is
// missing, unreadable, malformed, of an unknown format or longer than kMaxSeconds.
YImpulseResponse ReadImpulseResponse(const YString& path);

// Linear-interpolation resampling of every channel to rate (nothing when the rounded rates
// are equal); throws when the result would be longer than kMaxSeconds.
void ResampleImpulse(YImpulseResponse& response, double rate);
