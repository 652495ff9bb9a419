#pragma once
// The loudness weighting of ITU-R BS.1770 (K-weighting) as two biquad sections, and the gain
// that makes a convolution with an impulse response as loud as the dry signal.
#include <cstdint>

struct YBiquad;

// Designs filters[0] as the weighting's high shelf (+4 dB at 1501.5 Hz) and filters[1] as its
// high-pass (38.05 Hz), both at sampleRate. The high-pass numerator is raised slightly so
// that, like the published 48 kHz coefficients, its pass band sits a little above unity.
// Run the two as a cascade of two stages.
void DesignKWeighting(YBiquad* filters, double sampleRate);

// The sizes MeasureImpulseLoudnessGain works with for a response of length samples:
// fftSize = length + int(3 sampleRate), raised to the next power of two from 3 on, and
// span = max(int(sampleRate), length), the measured tail. Responses longer than the largest
// transform allows are measured over their first kMaximumImpulseLoudnessFft - int(3 rate)
// samples. Both 0 for a rate that cannot be measured (see below).
inline constexpr int32_t kMaximumImpulseLoudnessFft = int32_t{1} << 28;
void GetImpulseLoudnessSizes(double sampleRate, int32_t length, int32_t& fftSize,
                             int32_t& span);

// The gain by which response (length samples, read only) is to be multiplied so that a
// convolution with it is as loud as the dry signal: fixed pink noise at -17 dB, K-weighted,
// against the same noise convolved with the response, energies compared over the last span
// samples. Depends on nothing but the arguments. 1 when the convolution is silent; 1 also for
// a sample rate below 1 Hz, not finite or too high to size the transform (3 rate at or above
// kMaximumImpulseLoudnessFft), for a null response, for a NaN or an infinity among the
// measured samples and for a result that is not finite. Allocates; never call it on the
// audio path. A failed allocation throws std::bad_alloc.
double MeasureImpulseLoudnessGain(double sampleRate, const float* response, int32_t length);
