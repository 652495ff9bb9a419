/*
 * Checks the peak meter, its measuring-free base class and the history ring by feeding known
 * samples and comparing levels, ring contents and buffer addresses. Samples enter through
 * InputChannel, one channel at a time with the last channel starting the measurement, or through
 * ProcessChannels with all channels at once. The meter cuts the stream into blocks of the owner's
 * length, passes each to ProcessBlock, then pushes one value into the ring. Block length and
 * position sharing come from the owner, which the tests change between calls. Prepare has to run
 * before samples are fed, since it connects that owner and sizes the channels and the ring.
 */
#include "dsp/ylevelmeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "text_util.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kPi = 3.14159265358979323846;

// An owner whose answers are plain fields, so a test can change them in mid-stream and see the
// meter follow on its next call.
struct TestOwner : YMeterOwner {
  int32_t GetMeasurementBlockLength() const override { return blockLength; }
  bool IsHistoryPositionShared() const override { return shared; }
  void SetSharedHistoryPosition(int32_t p) override { sharedPosition = p; }

  int32_t blockLength = 64;
  bool shared = false;
  // Stays at -1 until the meter reports a position, which lets a test prove that no report was
  // made.
  int32_t sharedPosition = -1;
};

// A peak meter that logs the measurement blocks it is given.
class RecordingMeter : public YMultiChannelPeakMeter {
 public:
  // The pointer is kept for its address: comparing it with the input or with a gathering buffer
  // tells whether a block was measured in place or copied first. It is not dereferenced.
  struct Block {
    const float* first;  // channel 0's pointer
    int32_t count;
  };

  // Logs first and then runs the real measurement, so levels and history are the same as without
  // the recording. A null list or zero channels is logged as a null pointer.
  void ProcessBlock(const float* const* p, int32_t count, int32_t channelCount) override {
    blocks.push_back({p != nullptr && channelCount > 0 ? p[0] : nullptr, count});
    YMultiChannelPeakMeter::ProcessBlock(p, count, channelCount);
  }

  std::vector<Block> blocks;
};

// A meter owned by `owner` with `channelCount` channels and a history of historyLength.
template <typename Meter = RecordingMeter>
void Prepare(Meter& meter, TestOwner& owner, int32_t channelCount, int32_t historyLength,
             float floorValue = 0) {
  // The owner comes first because resizing the history asks it whether the position is shared, and
  // the floor comes before ClearHistory because the cleared ring is filled with it.
  meter.owner = &owner;
  meter.floor = floorValue;
  meter.Setup(channelCount, 2560);
  meter.SetHistoryLength(historyLength);
  meter.ClearHistory();
  meter.Reset();
}

// The history from oldest to newest.
std::vector<float> TimeOrdered(YMultiChannelProcessor& meter) {
  YFloatArray copy;
  int32_t position = 0;
  // With an unshared position, the index returned is that of the oldest value. With a shared one
  // CopyHistory returns 0, so the result would be in index order instead.
  meter.CopyHistory(copy, position);
  std::vector<float> values;
  // Wraps at the end of the ring: with 5 values and position 2 the indices read are 2, 3, 4, 0, 1.
  // An empty ring never reaches the modulo.
  for (int32_t i = 0; i < copy.count; ++i) values.push_back(copy[(position + i) % copy.count]);
  return values;
}

// Index order, wherever the position stands; use TimeOrdered for age order.
std::vector<float> Values(const YFloatArray& a) { return std::vector<float>(a.begin(), a.end()); }

TEST(YMultiChannelPeakMeterTest, SteadySinesReadTheirPeakLevel) {
  struct Case {
    double rate, frequency;
    bool onSample;  // a sample falls on every crest: the reading is the amplitude itself
  };
  const Case cases[] = {{8000, 1000, true},     {8000, 200, true},      {44100, 997, false},
                        {48000, 1200, true},    {96000, 1000, false},   {192000, 4800, true},
                        {384000, 1000, false},  {384000, 9600, true}};
  const double amplitudes[3] = {0.5, 0.25, 0.001};  // -6, -12 and -60 dB
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz rate, " << c.frequency << " Hz sine");
    TestOwner owner;
    // At 48000 Hz this is 480 samples, at 44100 Hz 441, so half a second gives 50 history values
    // at each rate.
    owner.blockLength = static_cast<int32_t>(c.rate / 100);  // 10 ms per history value
    RecordingMeter meter;
    Prepare(meter, owner, 3, 64);
    // Repeats the setup with the real rate. The ring made by Prepare survives because its position
    // is still 0.
    meter.Setup(3, c.rate);
    const int32_t total = static_cast<int32_t>(c.rate / 2);
    std::vector<std::vector<float>> signal(3, std::vector<float>(static_cast<size_t>(total)));
    for (int ch = 0; ch < 3; ++ch) {
      for (int32_t i = 0; i < total; ++i) {
        // Each channel is shifted by a quarter period, so the crests of neighbouring channels fall
        // on different samples and a mix-up of channels would show in the levels.
        signal[ch][i] = static_cast<float>(amplitudes[ch] *
                                           std::sin(2 * kPi * c.frequency * i / c.rate + ch * kPi / 2));
      }
    }
    // The crests between samples are missed by at most the angle of half a sample step.
    const double low = c.onSample ? 1.0 : std::cos(kPi * c.frequency / c.rate);
    // Seeded with the rate, so a failing case repeats with the same cuts.
    std::mt19937 rng(static_cast<uint32_t>(c.rate));
    for (int32_t at = 0; at < total;) {
      // Pieces of 1 to 2048 samples, cut to what remains, so input boundaries fall anywhere within
      // measurement blocks.
      const int32_t n = std::min(total - at, 1 + static_cast<int32_t>(rng() % 2048));
      for (int ch = 0; ch < 3; ++ch) meter.InputChannel(ch, signal[ch].data() + at, n);
      at += n;
    }
    const std::vector<float> history = TimeOrdered(meter);
    ASSERT_EQ(history.size(), 64u);
    // 50 blocks of 10 ms in half a second; the ring's oldest 14 values are the cleared floor.
    for (size_t i = 0; i < 14; ++i) EXPECT_EQ(history[i], 0.0f);
    for (size_t i = 14; i < 64; ++i) {
      // The small margin covers rounding the amplitude to float; 0.001, for one, has no exact
      // float value.
      EXPECT_LE(history[i], amplitudes[0] * (1 + 1e-7));
      EXPECT_GE(history[i], amplitudes[0] * low * (1 - 1e-7));
    }
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_LE(meter.GetChannelLevel(ch), amplitudes[ch] * (1 + 1e-7)) << ch;
      EXPECT_GE(meter.GetChannelLevel(ch), amplitudes[ch] * low * (1 - 1e-7)) << ch;
    }
    // The total is the loudest channel, here channel 0, and the last push came from the same
    // block, so level and newest history value agree.
    EXPECT_DOUBLE_EQ(meter.GetLevel(), history.back());
    EXPECT_LE(meter.GetMaximum(), amplitudes[0] * (1 + 1e-7));
    EXPECT_GE(meter.GetMaximum(), meter.GetLevel());
    if (c.onSample) {
      YString text;
      meter.FormatLevel(text, meter.GetLevel(), true);
      // 20 * log10(0.5) is -6.0206 and 20 * log10(0.001) is -60; both come out with three
      // significant digits, hence two decimals here and one below.
      EXPECT_EQ(testutil::S(text), "-6.02 dB");
      meter.FormatLevel(text, meter.GetChannelLevel(2), false);
      EXPECT_EQ(testutil::S(text), "-60.0");
    }
  }
}

// The expected values follow decay = exp(-10 / t), smoothing = 1 - decay and hold = 2 t cut to an
// integer. For t = 44100.7 the hold is 88201.4, stored as 88201; for 1e12 it is limited to the
// largest int32_t. A t near zero gives decay 0 and smoothing 1 instead of a division by almost
// nothing.
TEST(YMultiChannelPeakMeterTest, TimeConstantSetsDecaySmoothingAndHold) {
  struct Case {
    double t, decay, smoothing;
    int32_t hold;
  };
  const Case cases[] = {
      {2560, 0.9961013694701175, 0.0038986305298824853, 5120},
      {48000, std::exp(-10.0 / 48000), 1 - std::exp(-10.0 / 48000), 96000},
      {44100.7, std::exp(-10.0 / 44100.7), 1 - std::exp(-10.0 / 44100.7), 88201},
      {0, 0, 1, 0},
      {5e-10, 0, 1, 0},  // |0.1 t| below 1e-10
      {1e12, std::exp(-1e-11), 1 - std::exp(-1e-11), 2147483647},
  };
  const YMeterChannel fresh;
  EXPECT_DOUBLE_EQ(fresh.decay, 0.9961013694701175);
  EXPECT_DOUBLE_EQ(fresh.smoothing, 0.0038986305298824853);
  // An untouched channel already has the decay that belongs to 2560, but its hold is 256; Setup
  // with 2560 makes it 5120.
  EXPECT_EQ(fresh.holdLength, 256);
  EXPECT_EQ(fresh.power, 0);
  EXPECT_EQ(fresh.maximum, 0);
  EXPECT_EQ(fresh.history.GetLength(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    YMultiChannelPeakMeter meter;
    meter.Setup(3, c.t);
    // Stops the test on a wrong count, since the loop below indexes channel 2.
    ASSERT_EQ(meter.channelMeters.count, 3);
    for (const YMeterChannel* m : {&meter.total, &meter.channelMeters[0], &meter.channelMeters[2]}) {
      EXPECT_DOUBLE_EQ(m->decay, c.decay);
      EXPECT_DOUBLE_EQ(m->smoothing, c.smoothing);
      EXPECT_EQ(m->holdLength, c.hold);
    }
  }
}

TEST(YMultiChannelPeakMeterTest, LevelFollowsTheNewestBlockAndTheMaximumHoldsUntilReset) {
  TestOwner owner;
  owner.blockLength = 40;
  RecordingMeter meter;
  Prepare(meter, owner, 2, 8, 0.001f);
  std::vector<float> sine(80), silence(80, 0.0f);
  // A period of 40 samples matches the block length, so both blocks of the loud input contain a
  // crest, at samples 10 and 50.
  for (int i = 0; i < 80; ++i) sine[i] = static_cast<float>(0.8 * std::sin(2 * kPi * i / 40));
  const float* loud[2] = {sine.data(), silence.data()};
  const float* quiet[2] = {silence.data(), silence.data()};
  meter.ProcessChannels(loud, 80, 2);
  EXPECT_FLOAT_EQ(static_cast<float>(meter.GetLevel()), 0.8f);
  EXPECT_FLOAT_EQ(static_cast<float>(meter.GetChannelLevel(0)), 0.8f);
  // A channel that is present but silent measures 0, below the floor of 0.001. The floor stands
  // for missing data and cleared history, and does not clamp measured levels.
  EXPECT_EQ(meter.GetChannelLevel(1), 0.0);
  meter.ProcessChannels(quiet, 40, 2);
  // No smoothing in the peak meter itself: the next block's level replaces the last.
  EXPECT_EQ(meter.GetLevel(), 0.0);
  EXPECT_EQ(meter.GetChannelLevel(0), 0.0);
  EXPECT_FLOAT_EQ(static_cast<float>(meter.GetMaximum()), 0.8f);
  const std::vector<float> history = TimeOrdered(meter);
  EXPECT_EQ(history, (std::vector<float>{0.001f, 0.001f, 0.001f, 0.001f, 0.001f, 0.8f, 0.8f, 0}));
  // The held levels are the subclasses' business; here they stay at 0.
  EXPECT_EQ(meter.GetHeld(), 0.0);
  // Reset takes the maxima down to the floor, not to 0, and returns that floor.
  EXPECT_EQ(meter.Reset(), 0.001f);
  EXPECT_FLOAT_EQ(static_cast<float>(meter.GetMaximum()), 0.001f);
  EXPECT_FLOAT_EQ(static_cast<float>(meter.GetChannelMaximum(1)), 0.001f);
  EXPECT_EQ(meter.GetLevel(), 0.0);
}

TEST(YMultiChannelPeakMeterTest, MeasurementBlocksSpanProcessingBlocks) {
  TestOwner owner;
  RecordingMeter meter;
  Prepare(meter, owner, 1, 16);
  std::vector<float> first(100, 0.1f), second(100, 0.1f);
  first[70] = -0.9f;  // among the gathered samples
  second[10] = 0.7f;  // completes that block
  second[50] = 0.3f;  // in the block taken straight from the input
  const float* p1[1] = {first.data()};
  const float* p2[1] = {second.data()};
  meter.ProcessChannels(p1, 100, 1);
  ASSERT_EQ(meter.blocks.size(), 1u);
  EXPECT_EQ(meter.blocks[0].first, first.data());  // measured in place
  EXPECT_EQ(meter.blocks[0].count, 64);
  // 100 samples hold one block of 64; the other 36 wait in the gathering buffer.
  EXPECT_EQ(meter.fill, 36);
  meter.ProcessChannels(p2, 100, 1);
  ASSERT_EQ(meter.blocks.size(), 3u);
  EXPECT_EQ(meter.blocks[1].first, meter.blockBuffers[0].data);  // gathered
  // The first 28 samples of the second input completed the waiting 36 to 64, so the next block
  // starts at index 28 and is measured without copying.
  EXPECT_EQ(meter.blocks[2].first, second.data() + 28);
  EXPECT_EQ(meter.blocks[2].count, 64);
  // 100 - 28 - 64 leaves 8.
  EXPECT_EQ(meter.fill, 8);
  const std::vector<float> history = TimeOrdered(meter);
  // The middle value is 0.9 and not 0.7: the gathered block contains both peaks, one from each
  // input, and the larger wins regardless of sign.
  EXPECT_EQ(std::vector<float>(history.end() - 3, history.end()),
            (std::vector<float>{0.1f, 0.9f, 0.3f}));
}

TEST(YMultiChannelPeakMeterTest, WithoutHistoryEveryInputIsOneMeasurement) {
  TestOwner owner;
  RecordingMeter meter;
  // A history length of 0 switches off the division into blocks, so the owner's 64 has no effect
  // even on 5000 samples.
  Prepare(meter, owner, 2, 0);
  std::vector<float> samples(5000, 0.25f);
  samples[4999] = 0.5f;
  for (const int32_t n : {1, 100, 5000}) {
    meter.blocks.clear();
    // Each input is the tail of the same array, so it ends with the 0.5 sample; for n = 1 it is
    // that sample alone.
    for (int ch = 0; ch < 2; ++ch) meter.InputChannel(ch, samples.data() + 5000 - n, n);
    ASSERT_EQ(meter.blocks.size(), 1u);
    EXPECT_EQ(meter.blocks[0].count, n);
    EXPECT_EQ(meter.GetLevel(), 0.5);
  }
  EXPECT_EQ(meter.total.history.GetLength(), 0);
  EXPECT_EQ(meter.fill, 0);
}

TEST(YMultiChannelPeakMeterTest, MissingChannelsCountAsFloor) {
  TestOwner owner;
  owner.blockLength = 4;
  std::vector<float> loud(10, -0.5f);
  const float* oneMissing[2] = {loud.data(), nullptr};
  struct Case {
    const char* name;
    bool throughInput;
    const float* const* pointers;
    int32_t count;
    double level0, level1;
  };
  const Case cases[] = {
      {"second pointer null, whole blocks", false, oneMissing, 8, 0.5, 0.125},
      {"second pointer null, gathered", false, oneMissing, 3, 0.5, 0.125},
      {"pointer list null", false, nullptr, 10, 0.125, 0.125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingMeter meter;
    // A floor of 0.125 differs from both silence and the signal, and all three are exact in
    // binary, so the levels can be compared exactly.
    Prepare(meter, owner, 2, 8, 0.125f);
    // One sample now and three in the next call fill a block of 4, so the missing channel passes
    // through the gathering buffer.
    if (c.count < 4) meter.ProcessChannels(c.pointers, 1, 2);  // so that the block fills
    meter.ProcessChannels(c.pointers, c.count, 2);
    EXPECT_EQ(meter.GetChannelLevel(0), c.level0);
    EXPECT_EQ(meter.GetChannelLevel(1), c.level1);
    EXPECT_EQ(meter.GetLevel(), std::max(c.level0, c.level1));
  }
  // Through InputChannel: a missing first channel is floor; a missing last one makes all.
  RecordingMeter meter;
  Prepare(meter, owner, 2, 8, 0.125f);
  meter.InputChannel(0, nullptr, 4);
  meter.InputChannel(1, loud.data(), 4);
  EXPECT_EQ(meter.GetChannelLevel(0), 0.125);
  EXPECT_EQ(meter.GetChannelLevel(1), 0.5);
  meter.InputChannel(0, loud.data(), 4);
  // Channel 0 was supplied with 0.5, but a null last channel turns the whole input into floor.
  meter.InputChannel(1, nullptr, 4);
  EXPECT_EQ(meter.GetChannelLevel(0), 0.125);
  EXPECT_EQ(meter.GetChannelLevel(1), 0.125);
  // A first channel staged with fewer samples than the last one's block is not read past.
  meter.InputChannel(0, loud.data(), 2);
  meter.InputChannel(1, loud.data(), 8);
  // Eight samples make two blocks and the level is that of the second, samples 4 to 7, of which
  // channel 0 supplied none.
  EXPECT_EQ(meter.GetChannelLevel(0), 0.125);
  EXPECT_EQ(meter.GetChannelLevel(1), 0.5);
}

// NaN samples are skipped rather than passed on, so a block of nothing but NaN reads 0, as an
// empty block does. A null pointer is different: it reads the floor.
TEST(YMultiChannelPeakMeterTest, MeasureChannelIsTheLargestMagnitude) {
  YMultiChannelPeakMeter meter;
  meter.floor = 0.01f;
  const float negative[4] = {-0.1f, -0.75f, -0.2f, -0.0f};
  const float withNaN[3] = {0.2f, kNaN, -0.3f};
  const float withInf[3] = {0.2f, -kInf, 0.1f};
  const float allNaN[2] = {kNaN, kNaN};
  EXPECT_EQ(meter.MeasureChannel(0, negative, 4), 0.75f);
  EXPECT_EQ(meter.MeasureChannel(0, withNaN, 3), 0.3f);
  EXPECT_EQ(meter.MeasureChannel(0, withInf, 3), kInf);
  EXPECT_EQ(meter.MeasureChannel(0, allNaN, 2), 0.0);
  EXPECT_EQ(meter.MeasureChannel(0, negative, 0), 0.0);
  EXPECT_EQ(meter.MeasureChannel(0, nullptr, 4), 0.01f);

  // An infinite block shows once and leaves no trace but the maximum.
  TestOwner owner;
  // Three samples per block make each ProcessChannels call below exactly one measurement.
  owner.blockLength = 3;
  Prepare(meter, owner, 1, 4);
  const float* inf[1] = {withInf};
  const float* fine[1] = {negative};
  meter.ProcessChannels(inf, 3, 1);
  EXPECT_EQ(meter.GetLevel(), kInf);
  meter.ProcessChannels(fine, 3, 1);
  EXPECT_EQ(meter.GetLevel(), 0.75f);
  EXPECT_EQ(meter.GetMaximum(), kInf);
}

// Pushes the values 1 .. count through a history of the given length.
void PushValues(YMultiChannelProcessor& meter, int32_t count) {
  for (int32_t v = 1; v <= count; ++v) {
    meter.SetLevel(v);
    meter.PushHistory();
  }
}

TEST(YMultiChannelPeakMeterTest, HistoryPositionRotatesOrReleasesTheRing) {
  TestOwner owner;
  YMultiChannelPeakMeter meter;
  Prepare(meter, owner, 1, 5);
  // A channel ring too, as the subclasses keep them.
  meter.channelMeters[0].history.Resize(5, true, 0);
  // The total ring will also stand at 2 after seven pushes into five places, so both rings agree
  // before the moves.
  meter.channelMeters[0].history.position = 2;
  meter.channelMeters[0].history[2] = 42;
  PushValues(meter, 7);
  // 6 and 7 have overwritten 1 and 2, leaving 3 as the oldest, at index 2.
  ASSERT_EQ(Values(meter.total.history), (std::vector<float>{6, 7, 3, 4, 5}));
  ASSERT_EQ(meter.total.history.position, 2);
  meter.total.historyFlag = 1;

  struct Step {
    int32_t p;
    std::vector<float> ring;
    int32_t position;
  };
  // Steps run on the same meter, each starting from the ring the last one left. A move rotates the
  // values so that the oldest sits at the new position: moving to 3 puts the 3 at index 3, with 4
  // after it and 5, 6, 7 wrapped to the front.
  const Step steps[] = {
      {2, {6, 7, 3, 4, 5}, 2},  // the current position: unchanged
      {0, {3, 4, 5, 6, 7}, 0},
      {3, {5, 6, 7, 3, 4}, 3},
      {-1, {5, 6, 7, 3, 4}, 3},  // only the block restarts
      {5, {}, 5},                // at the length: released
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.p);
    // A nonzero fill and flag before each step make it visible that both are cleared, even when
    // the ring itself does not move.
    meter.fill = 9;
    meter.SetHistoryPosition(s.p);
    EXPECT_EQ(meter.fill, 0);
    EXPECT_EQ(meter.total.historyFlag, 0);
    EXPECT_EQ(Values(meter.total.history), s.ring);
    EXPECT_EQ(meter.total.history.position, s.position);
    meter.total.historyFlag = 1;
  }
  // The channel ring moved with the total one and was released with it.
  EXPECT_EQ(meter.channelMeters[0].history.GetLength(), 0);
  EXPECT_EQ(meter.channelMeters[0].history.position, 5);
}

TEST(YMultiChannelPeakMeterTest, SetupKeepsARingAtPositionZeroOnly) {
  TestOwner owner;
  YMultiChannelPeakMeter meter;
  Prepare(meter, owner, 2, 4);
  // Four pushes into four places wrap the position to 0, where index order equals age order and
  // the ring can be kept.
  PushValues(meter, 4);  // the position is back at 0
  meter.Setup(3, 1000);
  EXPECT_EQ(Values(meter.total.history), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(meter.channelMeters.count, 3);
  EXPECT_EQ(meter.stagingBuffers.count, 3);
  EXPECT_EQ(meter.blockBuffers.count, 3);
  // One more push moves the position to 1, so the next Setup releases the ring and puts the
  // position back to 0.
  PushValues(meter, 1);
  meter.Setup(1, 1000);
  EXPECT_EQ(meter.total.history.GetLength(), 0);
  EXPECT_EQ(meter.total.history.position, 0);
  EXPECT_EQ(meter.channelMeters.count, 1);
  EXPECT_EQ(meter.sourcePointers.count, 1);
  // A negative channel count is taken as 0.
  meter.Setup(-4, 1000);
  EXPECT_EQ(meter.channels, 0);
  EXPECT_EQ(meter.channelMeters.count, 0);
}

// Without keepOrder the values are laid out by age from index 0, fill goes in front as the oldest,
// and shrinking drops the oldest. With keepOrder the indices stay, fill goes to the end and
// shrinking cuts the end; a position beyond the new length becomes 0, as with 3 cut to 2.
TEST(YFloatRingTest, ResizeKeepsTheIndexOrderOrTheNewestValues) {
  constexpr float f = -1;
  struct Case {
    int32_t position, n;
    bool keepOrder;
    std::vector<float> ring;
    int32_t newPosition;
  };
  // The ring holds 1, 2, 3, 4 at indices 0 to 3.
  const Case cases[] = {
      {0, 6, false, {f, f, 1, 2, 3, 4}, 0},
      {2, 6, false, {f, f, 3, 4, 1, 2}, 0},
      {1, 2, false, {4, 1}, 0},  // the two newest, oldest first
      {0, 2, false, {3, 4}, 0},
      {3, 6, true, {1, 2, 3, 4, f, f}, 3},
      {3, 2, true, {1, 2}, 0},
      {1, 2, true, {1, 2}, 1},
      {2, 4, false, {1, 2, 3, 4}, 2},  // the same length: nothing
      {2, 0, false, {}, 0},
      {2, -3, true, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << " to " << c.n
                                    << (c.keepOrder ? " keeping order" : ""));
    YFloatRing ring;
    ring.AppendFill(4, 0);
    for (int i = 0; i < 4; ++i) ring[i] = static_cast<float>(i + 1);
    ring.position = c.position;
    ring.Resize(c.n, c.keepOrder, f);
    EXPECT_EQ(Values(ring), c.ring);
    EXPECT_EQ(ring.position, c.newPosition);
    // Storage follows the new count in both directions, so shrinking or emptying the ring also
    // gives memory back.
    EXPECT_EQ(ring.capacity, YFloatArray::FittedCapacity(ring.count));
  }

  // Through the meter: the owner's shared position keeps the index order.
  TestOwner owner;
  YMultiChannelProcessor meter;
  Prepare(meter, owner, 1, 4, 0.5f);
  PushValues(meter, 6);  // 5, 6, 3, 4 with the position at 2
  owner.shared = true;
  meter.SetHistoryLength(6);
  // With kept indices the two floor values land between 4 and 5 in age order, which is why one of
  // them is among the newest three after the next resize.
  EXPECT_EQ(Values(meter.total.history), (std::vector<float>{5, 6, 3, 4, 0.5f, 0.5f}));
  owner.shared = false;
  meter.SetHistoryLength(3);  // oldest 3, 4, 0.5, 0.5, 5, 6: the newest three
  EXPECT_EQ(Values(meter.total.history), (std::vector<float>{0.5f, 5, 6}));
  EXPECT_EQ(meter.total.history.position, 0);
}

TEST(YMultiChannelProcessorTest, CopyHistoryReportsThePositionToWhoeverOwnsIt) {
  TestOwner owner;
  YMultiChannelProcessor meter;
  Prepare(meter, owner, 1, 5);
  PushValues(meter, 3);
  YFloatArray copy;
  int32_t position = -1;
  meter.CopyHistory(copy, position);
  EXPECT_EQ(Values(copy), (std::vector<float>{1, 2, 3, 0, 0}));
  EXPECT_EQ(position, 3);
  // The owner hears nothing while the position is not shared; the caller alone receives it.
  EXPECT_EQ(owner.sharedPosition, -1);
  owner.shared = true;
  meter.CopyHistory(copy, position);
  // With a shared position the roles swap: the owner is told 3 and the caller gets 0, so the
  // offset is not applied twice.
  EXPECT_EQ(position, 0);
  EXPECT_EQ(owner.sharedPosition, 3);
}

TEST(YMultiChannelProcessorTest, BaseKeepsNoChannelMeters) {
  TestOwner owner;
  YMultiChannelProcessor meter;
  Prepare(meter, owner, 2, 4);
  std::vector<float> loud(64, 0.9f);
  // 64 samples are one full block at the default length, which accounts for the single push
  // checked below.
  for (int ch = 0; ch < 2; ++ch) meter.InputChannel(ch, loud.data(), 64);
  EXPECT_EQ(meter.GetLevel(), 0.0);  // the base measures nothing
  EXPECT_EQ(Values(meter.total.history), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(meter.total.history.position, 1);  // but pushes one value per block
  // Without channel meters the per-channel getters answer -1, a value no real level can have.
  EXPECT_EQ(meter.GetChannelLevel(0), -1.0);
  EXPECT_EQ(meter.GetChannelHeld(0), -1.0);
  EXPECT_EQ(meter.GetChannelMaximum(0), -1.0);
  EXPECT_FALSE(meter.HasOwnSettings());
  EXPECT_TRUE(meter.HasContextMenu());
  // SetLevel returns the square of its argument, so the sign is lost.
  EXPECT_EQ(meter.SetLevel(-3), 9.0);
  EXPECT_EQ(meter.MapLevel(0.3), 0.3);
  EXPECT_EQ(meter.MapHistoryValue(0.3), 0.3);
  struct Format {
    double value;
    bool withUnit;
    const char* text;
  };
  // Zero and tiny values have no useful decibel figure and become a word, "silence" with the unit
  // and "-inf" without it.
  for (const Format& f : {Format{0.5, true, "-6.02 dB"}, Format{0.5, false, "-6.02"},
                          Format{10, true, "20.0 dB"}, Format{0, true, "silence"},
                          Format{1e-11, false, "-inf"}}) {
    YString text;
    meter.FormatLevel(text, f.value, f.withUnit);
    EXPECT_EQ(testutil::S(text), f.text);
  }
}

TEST(YMultiChannelPeakMeterTest, ShorterBlockUnderAPartialOneMeasuresThatPartFirst) {
  TestOwner owner;
  RecordingMeter meter;
  Prepare(meter, owner, 1, 8);
  std::vector<float> a(50, 0.2f), b(20, 0.4f);
  const float* pa[1] = {a.data()};
  const float* pb[1] = {b.data()};
  meter.ProcessChannels(pa, 50, 1);
  EXPECT_EQ(meter.fill, 50);
  // The 50 waiting samples now exceed a whole block. They are measured as one block of 50, not cut
  // into pieces of 16, and the new input then starts a block of its own.
  owner.blockLength = 16;
  meter.ProcessChannels(pb, 20, 1);
  ASSERT_EQ(meter.blocks.size(), 2u);
  EXPECT_EQ(meter.blocks[0].count, 50);
  EXPECT_EQ(meter.blocks[1].first, b.data());
  EXPECT_EQ(meter.blocks[1].count, 16);
  // 20 - 16 leaves 4.
  EXPECT_EQ(meter.fill, 4);
  const std::vector<float> history = TimeOrdered(meter);
  EXPECT_EQ(std::vector<float>(history.end() - 2, history.end()), (std::vector<float>{0.2f, 0.4f}));
  owner.blockLength = 0;  // taken as 1
  meter.ProcessChannels(pb, 3, 1);
  // At length 1 every sample completes a block, so nothing can stay behind, including the 4 that
  // were waiting.
  EXPECT_EQ(meter.fill, 0);
}

// Any block length from 1 up, any measurement length, silence, NaN and infinity: the history
// is the peak of every measurement block of the joined stream, and once the buffers are
// reserved nothing is reallocated.
TEST(YMultiChannelPeakMeterTest, HistoryIsThePeakOfEveryMeasurementBlock) {
  constexpr int32_t kChannels = 2, kTotal = 60000, kHistory = 256, kMaxBlock = 4096;
  // 5000 is longer than any single input here, so each of those blocks has to be gathered over
  // several calls.
  for (const int32_t blockLength : {1, 7, 64, 480, 4096, 5000}) {
    SCOPED_TRACE(blockLength);
    std::mt19937 rng(static_cast<uint32_t>(blockLength));
    std::vector<std::vector<float>> signal(kChannels, std::vector<float>(kTotal));
    for (auto& channel : signal) {
      for (int32_t i = 0; i < kTotal; ++i) {
        const uint32_t r = rng();
        channel[i] = (i / 3000) % 3 == 1 ? 0.0f  // stretches of silence
                                         : static_cast<float>(r % 20001) / 10000.0f - 1.0f;
        // Written after the silence, so NaN and infinity also occur inside the silent stretches.
        if (r % 7919 == 0) channel[i] = kNaN;
        if (r % 15013 == 0) channel[i] = -kInf;
      }
    }
    std::vector<float> expected;
    // A last block that is not full gives no value, just as the meter leaves it waiting.
    for (int32_t start = 0; start + blockLength <= kTotal; start += blockLength) {
      float peak = 0;
      for (const auto& channel : signal) {
        for (int32_t i = start; i < start + blockLength; ++i) {
          // A comparison with NaN is false, so this reference skips NaN as the meter does.
          if (std::fabs(channel[i]) > peak) peak = std::fabs(channel[i]);
        }
      }
      expected.push_back(peak);
    }
    TestOwner owner;
    owner.blockLength = blockLength;
    YMultiChannelPeakMeter meter;
    Prepare(meter, owner, kChannels, kHistory);
    // Has to come before the addresses are noted, because reserving may itself move the buffers.
    meter.ReserveBuffers(kMaxBlock, blockLength);
    std::vector<const float*> before;
    for (int ch = 0; ch < kChannels; ++ch) {
      // Two entries per channel: staging at 2 * ch, gathering at 2 * ch + 1.
      before.push_back(meter.stagingBuffers[ch].data);
      before.push_back(meter.blockBuffers[ch].data);
    }
    for (int32_t at = 0; at < kTotal;) {
      const int32_t n = std::min(kTotal - at, 1 + static_cast<int32_t>(rng() % kMaxBlock));
      for (int ch = 0; ch < kChannels; ++ch) meter.InputChannel(ch, signal[ch].data() + at, n);
      at += n;
    }
    for (int ch = 0; ch < kChannels; ++ch) {
      EXPECT_EQ(meter.stagingBuffers[ch].data, before[2 * ch]);
      EXPECT_EQ(meter.blockBuffers[ch].data, before[2 * ch + 1]);
    }
    const std::vector<float> history = TimeOrdered(meter);
    // Long blocks do not fill the ring: a length of 4096 gives 14 values, so the older entries are
    // cleared floor and are left out of the comparison.
    const size_t shown = std::min<size_t>(kHistory, expected.size());
    EXPECT_EQ(std::vector<float>(history.end() - static_cast<std::ptrdiff_t>(shown), history.end()),
              std::vector<float>(expected.end() - static_cast<std::ptrdiff_t>(shown), expected.end()));
    // The remainder is still waiting, for example 60000 - 14 * 4096 = 2656 samples.
    EXPECT_EQ(meter.fill, kTotal % blockLength);
  }
}

}  // namespace
