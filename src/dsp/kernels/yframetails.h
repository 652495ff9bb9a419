// The scalar steps that finish three frame kernels past their last whole vector, shared by
// every build so that the tails agree with the lanes bit for bit, and the walk over a list of
// moves. Included inside each build's
// namespace (the wide builds are compiled with other instruction sets, so each gets its own
// copy rather than one inline function for all).
#pragma once

// A louder move's bins from j on: where the moved magnitude is larger, it and the moved phase
// take the bin, and store(j, x, y) puts the bin's rotated pair (x, y) where the caller keeps it.
template <typename Store>
inline void MoveLouderTail(double* magnitudes, double* phases, const float* magnitude, const float* phase,
                           const float* pairs, double gain, double turn, int32_t j, int32_t n, Store store) {
  for (; j < n; ++j) {
    const double a = magnitude[j] * gain;
    if (a > magnitudes[j]) {
      magnitudes[j] = a;
      phases[j] = phase[j] + turn;
      store(j, double{pairs[2 * j]}, double{pairs[2 * j + 1]});
    }
  }
}

// MoveLouderPairs' bins from j on, the rotated pair in two rows of doubles.
inline void MoveLouderPairsTail(double* magnitudes, double* phases, double* re, double* im, const float* magnitude,
                                const float* phase, const float* pairs, double gain, double turn, double c, double s,
                                int32_t j, int32_t n) {
  MoveLouderTail(magnitudes, phases, magnitude, phase, pairs, gain, turn, j, n, [&](int32_t k, double x, double y) {
    re[k] = x * c - y * s;
    im[k] = x * s + y * c;
  });
}

// A bin's rotated pair rounded to float, (x c - y s, x s + y c) formed as MoveLouderPairs forms
// it, at rotated[0] and rotated[1]: stored as bytes, as the list's callers may lend it storage
// that holds doubles at other times.
inline void StoreRotatedPair(float* rotated, double x, double y, double c, double s) {
  const float both[2] = {static_cast<float>(x * c - y * s), static_cast<float>(x * s + y * c)};
  std::memcpy(rotated, both, sizeof(both));
}

// MoveLouderPairList's bins from j on of one move, the rotated pair in float.
inline void MoveLouderRotatedTail(double* magnitudes, double* phases, float* rotated, const float* magnitude,
                                  const float* phase, const float* pairs, double gain, double turn, double c, double s,
                                  int32_t j, int32_t n) {
  MoveLouderTail(magnitudes, phases, magnitude, phase, pairs, gain, turn, j, n,
                 [&](int32_t k, double x, double y) { StoreRotatedPair(rotated + 2 * k, x, y, c, s); });
}

// MoveLouderPairList's moves in their order (a later move meets the magnitudes that the earlier
// ones left), each made by the build's own move(to, from, gain, turn, c, s, n) of n bins from
// bin to of the targets' arrays and bin from of the sources'. Inlined, so that the rows the
// move reaches stay in registers: called, the walk read them back from memory at every step.
template <typename Move>
inline __attribute__((always_inline)) void EachLouderMove(Move move, const int32_t* moves, const double* levels,
                                                          const double* turns, const double* cosines,
                                                          const double* sines, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const double level = levels[i];
    move(std::ptrdiff_t{moves[3 * i]}, std::ptrdiff_t{moves[3 * i + 1]}, level, turns[i], level * cosines[i],
         level * sines[i], moves[3 * i + 2]);
  }
}

// AddTakenPairs' bins from k on (the rotated pairs read as bytes, as they are stored).
inline void AddTakenPairsTail(float* pairs, float* copy, const float* dry, float scale, const double* magnitudes,
                              const float* rotated, int32_t k, int32_t n) {
  for (; k < n; ++k) {
    float both[2];
    std::memcpy(both, rotated + 2 * k, sizeof(both));
    const bool taken = magnitudes[k] > 0;
    for (int32_t p = 0; p < 2; ++p) {
      const float sum = dry[2 * k + p] * scale + (taken ? both[p] : 0.0f);
      pairs[2 * k + p] = sum;
      copy[2 * k + p] = sum;
    }
  }
}

// OverlapAddFrame's samples from i on (the gain's product first, then the window's), then the
// accumulator's new hop cleared.
inline void OverlapAddFrameTail(float* accumulator, float* data, const float* window, int32_t i, int32_t n,
                                int32_t hop, float gain, bool scaled, uint8_t windowed) {
  for (; i < n; ++i) {
    float v = data[i];
    if (scaled) v *= gain;
    if (windowed != 0) v *= window[i];
    data[i] = v;
    accumulator[i] = accumulator[i + hop] + v;
  }
  if (hop > 0) std::memset(accumulator + n, 0, sizeof(float) * static_cast<size_t>(hop));
}
