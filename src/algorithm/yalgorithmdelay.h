#pragma once
// The plain sample delay ("delay", "d"), the gain stages ("level", "l" in dB or from the
// gain lists; "levelc", "lc" as a linear factor) and the delay ring that the networks keep
// per line.
#include <cstdint>

#include "algorithm/yalgorithmprocessor.h"
#include "core/yarray.h"
#include "dsp/ydelaybuffer.h"

// A ring of Length samples with separate read and write positions. The networks advance
// both by the same amount per block, so a block read holds the values written Length
// samples earlier; a reader may run ahead of the writer by up to Length samples.
class YDelayRing {
 public:
  YDelayRing() = default;
  YDelayRing(const YDelayRing&) = delete;
  YDelayRing& operator=(const YDelayRing&) = delete;

  // n' = max(n, 1). The same length returns false and changes nothing; otherwise the stored
  // signal is stretched to the new length (StretchLinear), both positions go to 0 and the
  // result is true. May allocate: set-up only.
  bool SetLength(int32_t n);
  // Rotates the ring so that the write position is 0, the read position keeping its
  // distance.
  void Linearize();
  // k <= Length samples from the read position onward, wrapping; the position advances.
  void ReadBlock(float* destination, int32_t k);
  // k <= Length samples to the write position onward, wrapping; the position advances.
  void WriteBlock(const float* source, int32_t k);
  // Releases the storage; length and both positions become 0.
  void Reset();
  // Silences the ring in place at its length, both positions 0: what SetLength of the same
  // length then gives equals a new ring's, without taking memory. A ring never written since
  // its last clear is left untouched, so that pages a new ring has not touched stay so.
  void Clear();

  YFloatArray storage;
  int32_t Length = 0;
  int32_t WriteIndex = 0;
  int32_t ReadIndex = 0;
  // Set by WriteBlock, cleared by Clear and Reset.
  bool Written = false;
};

// The delay-time item of a parameter text: milliseconds, at most 60 s. Returns the time in
// seconds; fixed tells whether it is long enough to be used instead of a drawn length.
float ReadDelayTime(const YString& item, bool& fixed);
// The length in samples of a fixed time: time x rate, to the nearest integer (ties to even),
// rate 48000 with Fixed48k; the line is counted against the channel's bound.
int32_t FixedDelayLength(float seconds, YAlgorithmChannelState& state);

// Runs samples values through a delay buffer's ring in place: for each sample, step(stored,
// x) receives the value written length samples earlier (to be replaced by the value to
// store) and the input, and returns the output. The block is cut where the ring wraps; in
// may equal out.
template <typename Step>
void RunThroughRing(YDelayBuffer& ring, const float* in, float* out, int32_t samples,
                    Step&& step) {
  const int32_t length = ring.length;
  float* line = ring.samples.data;
  int32_t position = ring.position;
  for (int32_t done = 0; done < samples;) {
    const int32_t k = length - position < samples - done ? length - position : samples - done;
    float* stored = line + position;
    for (int32_t i = 0; i < k; ++i) out[done + i] = step(stored[i], in[done + i]);
    done += k;
    position += k;
    if (position >= length) position = 0;
  }
  ring.position = position;
}

class YAlgorithmDelay : public YAlgorithmProcessor {
 public:
  void SetParameters(YString text) override;
  void Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) override;
  void Reset() override;
  int32_t GetLatency(int32_t channel) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  YChannelObjects<YDelayBuffer> rings;
  bool FixedDelay = false;
  float DelayTime = -1.0f;

 protected:
  // Reads the delay-time item into FixedDelay and DelayTime.
  void SetDelayItem(const YString& item);
};

class YAlgorithmLevel : public YAlgorithmProcessor {
 public:
  // The sources of the gain.
  static constexpr int32_t kFixed = 0;
  static constexpr int32_t kInputGain = 1;
  static constexpr int32_t kOutputGain = 2;

  // "in" or "out" (case and accents ignored) take the gain from a list; any other text is a
  // level in dB, -100 to 100.
  void SetParameters(YString text) override;
  void Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  // One gain for every channel: the channel updated last decides.
  float Gain = 1.0f;
  int32_t Source = kFixed;
};

class YAlgorithmLevelC : public YAlgorithmLevel {
 public:
  // A linear factor, -1 to 1.
  void SetParameters(YString text) override;
};
