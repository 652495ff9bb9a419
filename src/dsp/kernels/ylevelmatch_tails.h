// The scalar steps of the level matcher's kernels past their last whole vector, shared by every
// build so that the tails agree with the lanes bit for bit. Included inside each build's
// namespace (the wide builds are compiled with other instruction sets, so each gets its own
// copy rather than one inline function for all).
#pragma once

// LevelMatchGains at sample i: std::clamp's bounds but for a NaN (infinite levels both ways),
// which the lanes' maximum replaces by the floor.
inline void LevelMatchGainAt(float* gains, const float* processed, float* left, float* right, int32_t i,
                             int32_t mode, double floor, double ceiling, double amount) {
  constexpr float kLevelFloor = 1e-10f;
  const double r = gains[i] >= kLevelFloor ? gains[i] : kLevelFloor;
  const double p = processed[i] >= kLevelFloor ? processed[i] : kLevelFloor;
  double g = mode == 0 ? r / p : (mode == 1 ? std::min(1.0, r / p) : std::max(floor, std::min(1.0, floor / r)));
  g = g > floor ? g : floor;
  g = g < ceiling ? g : ceiling;
  const float f = static_cast<float>((1 - amount) + amount * g);
  gains[i] = f;
  if (left != nullptr) {
    left[i] *= f;
    right[i] *= f;
  }
}

// MeanSquarePair at sample i.
inline void MeanSquarePairAt(float* out, const float* a, const float* b, int32_t i, float scale) {
  const float u = std::isfinite(a[i]) ? a[i] : 0.0f;
  const float v = std::isfinite(b[i]) ? b[i] : 0.0f;
  const float sum = u * u + v * v;
  out[i] = sum * scale;
}

// PowerAmplitudes at sample i.
inline void PowerAmplitudeAt(float* x, float* offsets, int32_t i, float offset) {
  const float v = std::isfinite(x[i]) ? x[i] : (x[i] > 0.0f ? FLT_MAX : 0.0f);
  x[i] = std::sqrt(std::max(v, 0.0f));
  if (offsets != nullptr) offsets[i] = x[i] + offset;
}
