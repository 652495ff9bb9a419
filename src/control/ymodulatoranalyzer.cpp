/*
 * Measures transients sample by sample and manages the state an analysed block works on. Setup
 * prepares the detector, side chain, channel states and averages for one rate, and has to run
 * before the transient detector yields anything but zeros. Process then chains two running means,
 * the root of the first feeding the second, and scales the step of the second by a limit fixed in
 * Setup.
 */
#include "control/ymodulatoranalyzer.h"

#include <algorithm>
#include <cmath>

namespace ymodulator {

double TransientLimit(double T) {
  const double f = T * T;
  return ((6571.60321045 * f + 1110.73858786) * f + 9.19609538838) * f + 0.010402976880000026 +
         ((-4340.17949486 * f - 139.423931897) * f - 0.354776623542) * T;
}

void YTransientDetector::Average::SetLength(int32_t length) {
  // At least one slot keeps the index in Push and the division below valid.
  length = std::max(length, 1);
  ring.assign(static_cast<size_t>(length), 0.0f);
  position = 0;
  sum = 0;
  scale = 1.0 / length;
}

double YTransientDetector::Average::Push(double x) {
  float& slot = ring[static_cast<size_t>(position)];
  // The slot holds the oldest sample, so swapping it in the sum gives the new mean without walking
  // the ring.
  sum += x - slot;
  slot = static_cast<float>(x);
  if (++position >= static_cast<int32_t>(ring.size())) position = 0;
  return sum * scale;
}

void YTransientDetector::Setup(double rate) {
  T = 0.05;
  // A longer window at a higher rate moves less per sample, and the gain makes up for it: 1 at
  // 44100, 2 at 88200.
  gain = rate / 44100.0;
  power.SetLength(static_cast<int32_t>(std::max(T, 0.01) * rate));
  rms.SetLength(static_cast<int32_t>(T * rate));
  limit = TransientLimit(T);
  lastRms = 0;
}

void YTransientDetector::Process(const float* input, float* output, int32_t n, bool enhanced, bool attackOnly) {
  if (power.ring.empty() || rms.ring.empty()) {
    std::fill(output, output + n, 0.0f);
    return;
  }
  double r = lastRms;
  for (int32_t i = 0; i < n; ++i) {
    const double x = input[i];
    r = std::sqrt(std::max(0.0, power.Push(x)));
    // The mean is read before the push replaces it. Both floors prevent a division by zero, and in
    // silence they make the ratio 1 and d 0.
    const double before = std::max(rms.scale * rms.sum, 1e-8);
    const double after = std::max(rms.Push(r), 1e-8);
    double ratio = after / before;
    double d;
    if (attackOnly) {
      d = ratio > 1 ? std::min((ratio - 1) * gain, limit) / limit : 0.0;
    } else {
      if (ratio <= 1) ratio = 1 / ratio;
      // At gain 1 and a limit of 0.0039, a ratio of 1.002 gives about 0.51, and anything from
      // 1.0039 up gives 1.
      d = std::min((ratio - 1) * gain, limit) / limit;
    }
    output[i] = static_cast<float>(enhanced ? x * d : d);
  }
  lastRms = r;
}

}  // namespace ymodulator

YModulatorAnalyzer::YModulatorAnalyzer(YAudioPlugin* plugin) { Init(plugin); }

YModulatorAnalyzer::~YModulatorAnalyzer() {
  // The analyzer owns the channel states through raw pointers, which is why it cannot be copied.
  for (YSideChainChannel* state : channelStates) delete state;
}

void YModulatorAnalyzer::ResetSettings() {
  detectorSettings = YDynamicsDetectorSettings();
  detector.ResetShapes();
  ResetDefaults();
}

void YModulatorAnalyzer::ResizeChannels(int32_t channels, bool clear) {
  channels = std::max(channels, 0);
  while (static_cast<int32_t>(channelStates.size()) > channels) {
    delete channelStates.back();
    channelStates.pop_back();
  }
  while (static_cast<int32_t>(channelStates.size()) < channels) {
    channelStates.push_back(new YSideChainChannel);
    ClearState(*channelStates.back());
  }
  // Without clear, channels that remain keep their filter history and only added ones start
  // zeroed.
  if (clear) {
    for (YSideChainChannel* state : channelStates) ClearState(*state);
  }
}

void YModulatorAnalyzer::Reserve(int32_t n, int32_t channels) {
  const int64_t need = std::max(n, 0);
  if (levelBuffer.count < need) {
    levelBuffer.AppendFill(static_cast<int32_t>(need - levelBuffer.count), 0.0f);
    scratch.AppendFill(static_cast<int32_t>(need - scratch.count), 0.0f);
  }
  // The filtered buffer holds n samples per channel, 1024 for 512 samples on two channels. The
  // product is taken in 64 bits so that the test sees an overflow before the count is narrowed.
  const int64_t all = need * std::max(channels, 1);
  if (all > INT32_MAX) yarray::ThrowCapacityOverflow();
  if (filtered.count < all) filtered.AppendFill(static_cast<int32_t>(all - filtered.count), 0.0f);
}

void YModulatorAnalyzer::Setup(double newRate, int32_t channels) {
  rate = newRate;
  detector.ResetState(detectorState);
  EnabledSideChain = true;
  SetSampleRate(rate);
  ResizeChannels(channels, true);
  transientDetector.Setup(rate);
}
