#pragma once
// A value that glides to a new target over the samples the host's ramp grid gives it
// (YAudioPlugin::RampSpan) rather than over the call it arrived in: a cell of the grid that a
// host's short blocks split into several calls then glides as one, at the same samples and
// with the same values as a call over the whole cell.
#include <algorithm>
#include <cstdint>

struct YSpanGlide {
  // The value at sample k of the glide is start + k * step.
  double start = 0;
  double step = 0;
  int32_t length = 0;
  int32_t done = 0;

  bool Moving() const { return done < length; }
  // Where the glide stands now.
  double Now() const { return start + done * step; }
  void Begin(double from, double perSample, int32_t samples) {
    start = from;
    step = perSample;
    length = samples;
    done = 0;
  }
  void Advance(int32_t n) { done = static_cast<int32_t>(std::min<int64_t>(length, int64_t{done} + n)); }
  void Stop() { length = done = 0; }

  // For a call of n samples of a ramp from `begin` to `end` that a new target starts (moved)
  // or that goes on: the start and step of this call, the ramp taken over span samples (at
  // least n) from where the value stands; false when nothing glides.
  bool Next(bool moved, double begin, double end, int32_t n, int32_t span, double& first, double& perSample) {
    if (moved && n > 0) {
      const int32_t samples = std::max(span, n);
      const double from = Moving() ? Now() : begin;
      Begin(from, (end - from) / samples, samples);
    }
    if (!Moving()) return false;
    first = Now();
    perSample = step;
    Advance(n);
    return true;
  }
};
