#include "dsp/ypitchquantizer.h"

#include <algorithm>
#include <cmath>

#include "core/yintlimits.h"

namespace {

// Candidate notes reach 6 semitones past the rounded pitch; a rounded pitch beyond this
// cannot be searched in int32 and has no note.
constexpr double kHighestRounded = double{kInt32Max} - 6.0;

double Pow4(double v) {
  const double square = v * v;
  return square * square;
}

}  // namespace

YPitchQuantizer::YPitchQuantizer() noexcept { std::fill(noteEnabled, noteEnabled + 12, true); }

void YPitchQuantizer::UpdateCoefficients() {
  glideRate = 1.0 / (sampleRate * Pow4(1.0 - speed) + 1.0);
  smoothing = sampleRate * Pow4(1.0 - depth);
}

int32_t YPitchQuantizer::FindNearestNote(double pitch) const {
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  const double rounded = std::nearbyint(pitch);
  // Also rejects NaN.
  if (!(rounded >= 0.0) || rounded > kHighestRounded) return -1;
  const int32_t r = static_cast<int32_t>(rounded);
  const auto enabled = [this](int32_t note) { return noteEnabled[((note % 12) + 12) % 12]; };
  if (enabled(r)) return r;
  const int32_t d = pitch > rounded ? 1 : -1;
  for (int32_t k = 1; k <= 6; ++k) {
    if (enabled(r + k * d)) return r + k * d;
    // Distance 6 reaches the same pitch class on both sides.
    if (k < 6 && enabled(r - k * d)) return r - k * d;
  }
  return -1;
}

void YPitchQuantizer::Process(double pitch, int32_t sampleCount) {
  input = pitch;
  const int32_t note = FindNearestNote(pitch);
  if (note < 0) {
    output = pitch;
    currentNote = -1;
    return;
  }
  if (note != currentNote) {
    progress = 0;
    deviation = 0;
  }
  currentNote = note;
  const double n = sampleCount;
  const double decay = std::fabs(smoothing / n) >= 1e-10 ? std::exp(-n / smoothing) : 0.0;
  const double offset = pitch - note;
  deviation = offset + (deviation - offset) * decay;
  output = pitch - deviation * progress;
  progress = std::min(progress + n * glideRate, 1.0);
}
