// One processor slot while audio and MIDI run: bypass, mute, a mono host, analyzer taps,
// the MIDI filter and the note, controller and pedal triggers; and the host's block and
// latency re-check around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "core/ylock.h"
#include "core/yrandom.h"
#include "io/yxmlitem.h"
#include "modular/yaudiopluginmodular.h"
#include "modular/yprocessor.h"
#include "modular_fixture.h"
#include "plugin/test_host.h"

namespace {

using modulartest::ModularTest;

// One block of n samples on every bus of the host: input bus b channel j holds b + 1 + j / 10.
struct Block {
  Block(YAudioPluginModular& host, int32_t n) : samples(n) {
    const int32_t S = host.ChannelStride;
    inputs.resize(static_cast<std::size_t>(std::max(host.InputBusCount, 1) * S));
    outputs.resize(static_cast<std::size_t>(std::max(host.OutputBusCount, 1) * S));
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      inputs[k].assign(static_cast<std::size_t>(n), static_cast<float>(1 + k / S) + 0.1f * (k % S));
    }
    for (auto& out : outputs) out.assign(static_cast<std::size_t>(n), 7.0f);
  }
  void Process(YAudioPluginModular& host) {
    std::vector<float*> in;
    std::vector<float*> out;
    for (auto& v : inputs) in.push_back(v.data());
    for (auto& v : outputs) out.push_back(v.data());
    YAudioPluginBase::ProcessCore(&host, in.data(), out.data(), samples, YTransportInfo());
  }
  int32_t samples;
  std::vector<std::vector<float>> inputs;
  std::vector<std::vector<float>> outputs;
};

YAudioPluginModular::Processor* Slot(YAudioPluginModular& host, int32_t row, int32_t column, double gain) {
  auto* slot = ModularTest::Place(host, row, column, "Band-pass");
  ModularTest::ModuleOf(slot).gain.value.Set(gain);
  return slot;
}

TEST_F(ModularTest, AnEmptyHostPassesBusZeroAndSilencesTheBusesWithoutInput) {
  auto host = std::make_unique<YAudioPluginModular>(modulartest::TestContext(), false);
  host->OutputBusCount = 2;
  host->Initialize();
  host->SampleRate = 48000;
  host->Setup();
  Block block(*host, 64);
  block.Process(*host);
  EXPECT_EQ(block.outputs[0], block.inputs[0]);
  EXPECT_EQ(block.outputs[1], block.inputs[1]);
  for (int32_t k = 2; k < 4; ++k) {
    for (float x : block.outputs[k]) ASSERT_EQ(x, 0.0f);
  }
}

TEST_F(ModularTest, BypassMuteAndTheDWBSwitchDecideWhatAProcessorLeaves) {
  struct Case {
    bool bypass, dwb, mute;
    float expected;  // on output channel 0, input 1.0
  };
  // The processor writes row 1, which is added to the output with row 0's dry input.
  const Case cases[] = {
      {false, false, false, 1.0f + 0.5f},
      {false, false, true, 1.0f},
      // The core's own bypass passes the module's input through.
      {true, false, false, 1.0f + 1.0f},
      // Not processed at all: the row buffer keeps what it held, which was silence.
      {true, true, false, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bypass << c.dwb << c.mute);
    auto host = MakeHost();
    auto* slot = Slot(*host, 1, 0, 0.5);
    slot->InputIndex[0] = 0;
    slot->Mute = c.mute;
    slot->DWB = c.dwb;
    ModuleOf(slot).Bypass.SetOn(c.bypass);
    host->Setup();
    // The core's bypass fades in over its own time.
    Block block(*host, 256);
    for (int32_t i = 0; i < 40; ++i) block.Process(*host);
    EXPECT_NEAR(block.outputs[0][255], c.expected, 1e-6);
  }
}

TEST_F(ModularTest, AModuleWhoseLockAnotherThreadHoldsPassesItsInputThroughDry) {
  // The host's block runs on the thread its entry marked, where each module takes the core's
  // lean road: a lock of the module that another thread holds (a settings load, a table
  // rebuild) still lets the block through dry, and the block after its release is processed.
  // A block cut into sub-blocks holds its modules' locks over all of them: a lock held
  // elsewhere gives every sub-block the same dry pass, and after the block both locks are free
  // for another thread again.
  enum class Held { kNone, kProcessing, kData };
  struct Case {
    Held held;
    float whileHeld;  // on output channel 0: row 0's dry input 1.0 plus the module's row
    int32_t subBlock;
  };
  const Case cases[] = {{Held::kNone, 1.5f, 256}, {Held::kProcessing, 2.0f, 256}, {Held::kData, 2.0f, 256},
                        {Held::kNone, 1.5f, 32},  {Held::kProcessing, 2.0f, 32},  {Held::kData, 2.0f, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.held) << " " << c.subBlock);
    auto host = MakeHost();
    auto* slot = Slot(*host, 1, 0, 0.5);
    slot->InputIndex[0] = 0;
    host->Setup();
    host->MaxSubBlockSize = c.subBlock;
    host->SubBlockSize = c.subBlock;
    auto& module = ModuleOf(slot);
    YLockable* lock = c.held == Held::kProcessing ? module.GetProcessingLock()
                      : c.held == Held::kData     ? module.GetDataLock()
                                                  : nullptr;
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
      if (lock == nullptr) {
        held = true;
        return;
      }
      YLock hold(lock, true, true);
      held = true;
      while (!release) std::this_thread::yield();
    });
    while (!held) std::this_thread::yield();
    Block block(*host, 256);
    for (int32_t i = 0; i < 4; ++i) block.Process(*host);
    EXPECT_NEAR(block.outputs[0][255], c.whileHeld, 1e-6);
    for (int32_t i = 0; i < 256; ++i) ASSERT_NEAR(block.outputs[0][i], c.whileHeld, 1e-6) << i;
    release = true;
    holder.join();
    block.Process(*host);
    for (int32_t i = 0; i < 256; ++i) ASSERT_NEAR(block.outputs[0][i], 1.5f, 1e-6) << i;
    for (YLockable* free : {module.GetProcessingLock(), module.GetDataLock(), host->GetProcessingLock()}) {
      bool taken = false;
      std::thread other([&] {
        taken = free->TryLock(true);
        if (taken) free->Release(true);
      });
      other.join();
      EXPECT_TRUE(taken);
    }
  }
}

TEST_F(ModularTest, AHostsOutputsLeaveClippedAndMeasuredWhateverItsLastModuleWrote) {
  // A sample far over the clip level and a NaN: the module's clip takes both, and the
  // host's outputs and its measured peak are what a clip of its own would leave.
  for (int32_t column : {0, 3}) {
    SCOPED_TRACE(column);
    auto host = MakeHost();
    Slot(*host, 0, column, 2.0);
    host->Setup();
    // As the host above it asks when a meter reads the host's outputs.
    host->measureClipPeak = true;
    Block block(*host, 32);
    block.inputs[0][3] = 1e9f;
    block.inputs[1][5] = std::nanf("");
    block.Process(*host);
    EXPECT_EQ(block.outputs[0][3], YAudioPlugin::kOutputClip);
    EXPECT_EQ(block.outputs[1][5], 0.0f);
    EXPECT_EQ(block.outputs[0][4], 2.0f);
    EXPECT_EQ(host->clippedOutputPeak, YAudioPlugin::kOutputClip);
    EXPECT_EQ(host->clippedPeakChannels, 2);
  }
}

TEST_F(ModularTest, AnInputMeterShowsThePeakOfWhatItsModuleReads) {
  // A module that reads what the one before it just wrote meters the peak that module's clip
  // measured; one beside it, on the host's input, measures that input; a module after a muted
  // one reads the muted silence.
  struct Case {
    const char* name;
    int32_t secondRow, secondColumn;
    bool muteFirst;
    double peak;  // of the second module's input, the input peak 0.8 and the first gain 0.5
  };
  const Case cases[] = {
      {"after the first", 0, 1, false, 0.4},
      {"beside the first", 1, 0, false, 0.8},
      {"after a muted first", 0, 1, true, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto host = MakeHost();
    host->EffectOptions |= YAudioPluginWithFX::MetersEnabled;
    Slot(*host, 0, 0, 0.5)->Mute = c.muteFirst;
    auto* second = Slot(*host, c.secondRow, c.secondColumn, 1.0);
    if (c.secondRow > 0) second->InputIndex[0] = 0;
    host->Setup();
    Block block(*host, 64);
    for (int32_t k = 0; k < 2; ++k) std::fill(block.inputs[k].begin(), block.inputs[k].end(), k == 0 ? 0.8f : -0.6f);
    for (int32_t i = 0; i < 4; ++i) block.Process(*host);
    // From a floor the block's own peak decides both meters, read from this block on.
    second->MetersIn.value.Set(0);
    second->MetersInDb.value.Set(-200);
    second->MetersIn.NoteRead();
    second->MetersInDb.NoteRead();
    block.Process(*host);
    EXPECT_DOUBLE_EQ(second->MetersIn.value.Get(), std::sqrt(static_cast<double>(static_cast<float>(c.peak))));
    const double decibels = 20 * std::log10(std::max(static_cast<double>(static_cast<float>(c.peak)), 1e-10));
    EXPECT_NEAR(second->MetersInDb.value.Get(), std::clamp(decibels, second->MetersInDb.value.min, 0.0), 1e-9);
  }
}

TEST_F(ModularTest, AMonoHostHandsAStereoModuleItsOneChannelTwice) {
  auto host = MakeHost();
  host->ChannelMode = 0;
  auto* slot = Slot(*host, 0, 0, 2.0);
  ModuleOf(slot).MinChannelCount = 2;
  host->MaxChannelCount = 1;
  host->BusChannelCount = 1;
  host->Setup();
  if (host->InternalChannelCount != 1) GTEST_SKIP() << "the core gave this host " << host->InternalChannelCount << " channels";
  Block block(*host, 16);
  block.Process(*host);
  for (float x : block.outputs[0]) ASSERT_NEAR(x, 2.0f, 1e-6);
  // The module's second channel went to scratch, not over the host's buffers.
  for (float x : block.inputs[1]) ASSERT_NEAR(x, 1.1f, 1e-6);
}

TEST_F(ModularTest, AProcessorReadsAndWritesTheBuffersTheHostHandsEachBlock) {
  // The slot reads host input 0 and writes host output 0 straight; the host hands other
  // buffers in the second block, which the slot must follow, leaving the first ones alone.
  for (const bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "mono" : "stereo");
    auto host = MakeHost();
    auto* slot = Slot(*host, 0, 0, 2.0);
    if (mono) {
      host->ChannelMode = 0;
      ModuleOf(slot).MinChannelCount = 2;
      host->MaxChannelCount = 1;
      host->BusChannelCount = 1;
    }
    host->Setup();
    const int32_t channels = mono ? 1 : 2;
    if (host->InternalChannelCount != channels) GTEST_SKIP() << "the core gave this host " << host->InternalChannelCount << " channels";
    Block first(*host, 16);
    first.Process(*host);
    Block second(*host, 16);
    for (auto& channel : second.inputs) {
      for (float& x : channel) x *= 3.0f;
    }
    second.Process(*host);
    for (int32_t j = 0; j < channels; ++j) {
      SCOPED_TRACE(j);
      for (float x : first.outputs[j]) ASSERT_NEAR(x, 2.0f * (1.0f + 0.1f * j), 1e-5);
      for (float x : second.outputs[j]) ASSERT_NEAR(x, 6.0f * (1.0f + 0.1f * j), 1e-5);
    }
    // A mono module's second channel goes to scratch in every block, not over a host buffer.
    for (const Block* block : {&first, &second}) {
      for (std::size_t k = 1; k < block->inputs.size(); ++k) {
        const float expected = (1 + k / host->ChannelStride + 0.1f * (k % host->ChannelStride)) * (block == &first ? 1.0f : 3.0f);
        for (float x : block->inputs[k]) ASSERT_NEAR(x, expected, 1e-5) << k;
      }
    }
  }
}

TEST_F(ModularTest, NodesFollowTheHostBuffersBackAndForthAndInPlace) {
  // Two slots in a row, the first reading host input 0, the second writing host output 0:
  // a host that hands one set of buffers, another, the first again, then the first in place
  // (each input its output, twice) and the first once more gets each block's own input times
  // six.
  auto host = MakeHost();
  Slot(*host, 0, 0, 2.0);
  Slot(*host, 0, 1, 3.0);
  host->Setup();
  const int32_t S = host->ChannelStride;
  const int32_t ch = std::clamp(host->InternalChannelCount, 1, S);
  constexpr int32_t n = 16;
  Block sets[2] = {Block(*host, n), Block(*host, n)};
  struct Step {
    int32_t set;
    bool inPlace;
  };
  const Step steps[] = {{0, false}, {1, false}, {0, false}, {0, true}, {0, true}, {0, false}, {1, true}, {1, false}};
  float scale = 1.0f;
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "set " << step.set << (step.inPlace ? " in place" : "") << " x" << scale);
    Block& block = sets[step.set];
    for (std::size_t k = 0; k < block.inputs.size(); ++k) {
      const float value = scale * (static_cast<float>(1 + k / S) + 0.1f * (k % S));
      std::fill(block.inputs[k].begin(), block.inputs[k].end(), value);
    }
    for (auto& out : block.outputs) std::fill(out.begin(), out.end(), 7.0f);
    std::vector<float*> in;
    std::vector<float*> out;
    for (auto& v : block.inputs) in.push_back(v.data());
    for (std::size_t k = 0; k < block.outputs.size(); ++k) {
      out.push_back(step.inPlace && k < block.inputs.size() ? block.inputs[k].data() : block.outputs[k].data());
    }
    YAudioPluginBase::ProcessCore(host.get(), in.data(), out.data(), n, YTransportInfo());
    for (int32_t j = 0; j < ch; ++j) {
      for (int32_t i = 0; i < n; ++i) ASSERT_NEAR(out[j][i], 6.0f * scale * (1.0f + 0.1f * j), 1e-4) << j << " " << i;
    }
    scale += 1.0f;
  }
}

TEST_F(ModularTest, NodesFollowTheHostBuffersOneOffsetFurtherOnAndOtherwise) {
  // The sub-blocks of a longer block hand a host its buffers one offset further on each time;
  // the same two slots follow them there, and also through moves that are no single offset:
  // the outputs alone moved, the outputs moved onto the inputs (in place), and on from there.
  // Row 0's slot writes host output 0 straight and row 1's reads host input 0 as well; in place
  // the outputs are the inputs' buffers crosswise, which the core's own copy of an input
  // written in place (output 0 on input 0) leaves to the host. Each block's window gets its own
  // input times 2 + 0.5, and nothing outside the window is touched.
  auto host = MakeHost();
  Slot(*host, 0, 0, 2.0);
  Slot(*host, 1, 0, 0.5)->InputIndex[0] = 0;
  host->Setup();
  const int32_t S = host->ChannelStride;
  const int32_t ch = std::clamp(host->InternalChannelCount, 1, S);
  if (S != 2 || ch != 2) GTEST_SKIP() << "the core gave this host " << ch << " channels in " << S;
  constexpr int32_t n = 16;
  constexpr int32_t length = 6 * n;
  Block buffers(*host, length);
  struct Step {
    int32_t inputAt, outputAt;
    bool inPlace;
  };
  const Step steps[] = {{0, 0, false},  {n, n, false},      {2 * n, 2 * n, false}, {2 * n, 3 * n, false},
                        {3 * n, 4 * n, false}, {3 * n, 3 * n, true}, {4 * n, 4 * n, true},  {5 * n, 5 * n, false},
                        {n, 0, false}};
  float scale = 1.0f;
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.inputAt << " " << step.outputAt << (step.inPlace ? " in place" : ""));
    for (std::size_t k = 0; k < buffers.inputs.size(); ++k) {
      const float value = scale * (static_cast<float>(1 + k / S) + 0.1f * (k % S));
      std::fill(buffers.inputs[k].begin(), buffers.inputs[k].end(), -1.0f);
      std::fill(buffers.inputs[k].begin() + step.inputAt, buffers.inputs[k].begin() + step.inputAt + n, value);
    }
    for (auto& out : buffers.outputs) std::fill(out.begin(), out.end(), 7.0f);
    std::vector<float*> in;
    std::vector<float*> out;
    for (auto& v : buffers.inputs) in.push_back(v.data() + step.inputAt);
    for (std::size_t k = 0; k < buffers.outputs.size(); ++k) {
      out.push_back(step.inPlace && k < 2 ? in[k ^ 1] : buffers.outputs[k].data() + step.outputAt);
    }
    YAudioPluginBase::ProcessCore(host.get(), in.data(), out.data(), n, YTransportInfo());
    for (int32_t j = 0; j < ch; ++j) {
      for (int32_t i = 0; i < n; ++i) ASSERT_NEAR(out[j][i], 2.5f * scale * (1.0f + 0.1f * j), 1e-4) << j << " " << i;
      const std::vector<float>& written = step.inPlace ? buffers.inputs[j ^ 1] : buffers.outputs[j];
      const int32_t at = step.inPlace ? step.inputAt : step.outputAt;
      for (int32_t i = 0; i < length; ++i) {
        if (i < at || i >= at + n) ASSERT_EQ(written[i], step.inPlace ? -1.0f : 7.0f) << j << " " << i;
      }
    }
    scale += 1.0f;
  }
}

TEST_F(ModularTest, TapsTakeTheScaledFirstOutputAndASecondWriterOfTheSameLengthReplacesIt) {
  auto host = MakeHost();
  auto* a = Slot(*host, 0, 0, 0.5);
  a->FeedbackChannel = 2;
  a->FeedbackGain = 2.0;
  auto* b = Slot(*host, 1, 0, 0.25);
  b->InputIndex[0] = 0;
  b->FeedbackChannel = 2;
  host->Setup();
  Block block(*host, 40);
  block.Process(*host);
  YAnalyzerTap& tap = host->settings->analyzerTaps->slots[2];
  ASSERT_EQ(tap.sampleCount, 40);
  ASSERT_EQ(tap.channelCount, 2);
  for (int32_t i = 0; i < 40; ++i) ASSERT_NEAR(tap.channels[0][i], 0.25f, 1e-6) << i;
  // A shorter block adds to what the tap holds, as long as nobody took it.
  Block shorter(*host, 20);
  b->FeedbackChannel = -1;
  shorter.Process(*host);
  EXPECT_EQ(tap.sampleCount, 40);
  EXPECT_NEAR(tap.channels[1][0], 0.25f * 1.1f + 1.0f * 1.1f, 1e-5);
}

TEST_F(ModularTest, TheMIDIFilterTakesTheChannelTheNoteRangeAndBypass) {
  auto host = MakeHost();
  auto* slot = Slot(*host, 0, 0, 1.0);
  slot->MIDIChannel = 10;
  slot->EnableMIDIInput = true;
  slot->NoteMin = 40;
  slot->NoteMax = 80;
  host->Setup();
  ASSERT_EQ(host->RoutingNodes.count, 1);
  auto accepts = [&](int8_t channel, int8_t note) {
    YMIDINoteEvent event;
    event.Channel = channel;
    event.Note = note;
    return host->AcceptsMIDIEvent(0, event);
  };
  EXPECT_TRUE(accepts(9, 60));
  EXPECT_FALSE(accepts(10, 60));
  EXPECT_FALSE(accepts(9, 39));
  EXPECT_TRUE(accepts(9, 80));
  EXPECT_FALSE(accepts(9, 81));
  ModuleOf(slot).Bypass.SetOn(true);
  EXPECT_FALSE(accepts(9, 60));
  EXPECT_FALSE(host->AcceptsMIDIEvent(1, YMIDINoteEvent()));
  // The rebuild gives the module's MIDI part the slot's filter.
  EXPECT_EQ(slot->Module->channelMask, 1u << 9);
  EXPECT_EQ(slot->Module->lowestNote, 40);
}

TEST_F(ModularTest, ANoteOffTriggerPlaysANoteWhoseVelocityFollowsTheHeldTime) {
  testhost::ManualClock clock;
  struct Case {
    uint64_t heldMs;
    int32_t velocity;  // of the scheduled release, 0..127
  };
  for (const Case& c : {Case{2000, 102}, Case{12000, 0}}) {
    auto host = MakeHost();
    auto* slot = Slot(*host, 0, 0, 1.0);
    slot->TNoteOff = true;
    slot->TVOBy = 2;
    host->Setup();
    YMIDINoteEvent on;
    on.Note = 64;
    on.Kind = YMIDINoteEvent::kNoteOn;
    on.Value = 0.7;
    EXPECT_TRUE(slot->AcceptNote(on));
    EXPECT_FLOAT_EQ(host->NoteOnVelocities[64], 0.7f);
    clock.Advance(c.heldMs);
    YMIDINoteEvent off = on;
    off.Kind = YMIDINoteEvent::kNoteOff;
    off.Value = 0;
    EXPECT_FALSE(slot->AcceptNote(off));
    YAudioPlugin& module = *slot->Module;
    ASSERT_EQ(module.midiEventQueue.count, 1);
    const YScheduledMIDIEvent& release = module.midiEventQueue[0];
    EXPECT_EQ(release.message[0], 0x80);
    EXPECT_EQ(release.message[1], 64);
    EXPECT_EQ(release.message[2], c.velocity);
    EXPECT_EQ(module.soundingCounts[0][64], 1);
  }
}

// A nested module takes MIDI messages into its queue only from its slot's note-off
// trigger, whose end it holds for a second: a load that switches the trigger on gives the
// queue the room of a top plug-in's set-up, which a nested module's set-up leaves out.
TEST_F(ModularTest, OnlyANoteOffTriggerGivesTheNestedModuleItsMIDIQueueRoom) {
  auto host = MakeHost();
  auto* plain = Slot(*host, 0, 0, 1.0);
  auto* triggered = Slot(*host, 1, 0, 1.0);
  triggered->TNoteOff = true;
  YXmlItem stored;
  stored.name = YString("Plugin");
  YArchive store{YArchive::Storing, &stored};
  triggered->Store(store);
  triggered->TNoteOff = false;
  YArchive load{0, &stored};
  triggered->Store(load);
  ASSERT_TRUE(triggered->TNoteOff);
  host->Setup();
  EXPECT_GE(host->midiEventQueue.GetCapacity(), YAudioPluginBase::kMIDIQueueCapacity);
  EXPECT_LT(plain->Module->midiEventQueue.GetCapacity(), YAudioPluginBase::kMIDIQueueCapacity);
  EXPECT_GE(triggered->Module->midiEventQueue.GetCapacity(), YAudioPluginBase::kMIDIQueueCapacity);
  // Each note's end waits a second in the queue: many held notes all keep theirs.
  for (int32_t k = 0; k < 100; ++k) {
    YMIDINoteEvent on;
    on.Note = k;
    on.Kind = YMIDINoteEvent::kNoteOn;
    on.Value = 0.5;
    triggered->AcceptNote(on);
    YMIDINoteEvent off = on;
    off.Kind = YMIDINoteEvent::kNoteOff;
    EXPECT_FALSE(triggered->AcceptNote(off));
  }
  EXPECT_EQ(triggered->Module->midiEventQueue.count, 100);
}

TEST_F(ModularTest, ControllerAndPedalTriggersPlayNote60OnEachCrossing) {
  auto host = MakeHost();
  auto* slot = Slot(*host, 0, 0, 1.0);
  slot->TCCOn = true;
  slot->TSustainOff = true;
  host->Setup();
  auto sounding = [&] { return slot->Module->HasNoteCounters(0) ? slot->Module->soundingCounts[0][60] : 0; };
  EXPECT_TRUE(slot->AcceptController(0, 0, 0, 65, 0.9));
  EXPECT_EQ(sounding(), 0) << "another controller";
  EXPECT_TRUE(slot->AcceptController(0, 0, 0, 66, 0.4));
  EXPECT_EQ(sounding(), 0);
  EXPECT_TRUE(slot->AcceptController(0, 0, 0, 66, 0.6));
  EXPECT_EQ(sounding(), 1);
  EXPECT_TRUE(slot->AcceptController(0, 0, 0, 66, 0.9));
  EXPECT_EQ(sounding(), 1);
  EXPECT_TRUE(slot->AcceptController(0, 0, 0, 66, 0.3));
  EXPECT_EQ(sounding(), 0);
  // The pedal with TSustainOff: a note while the pedal is up.
  EXPECT_TRUE(slot->AcceptSustain(0, 0, 0, true, 1.0));
  EXPECT_EQ(sounding(), 0);
  EXPECT_TRUE(slot->AcceptSustain(0, 0, 0, false, 0.0));
  EXPECT_EQ(sounding(), 1);
}

TEST_F(ModularTest, TheTriggerProbabilityDecidesEveryMessageOnItsOwn) {
  auto host = MakeHost();
  auto* slot = Slot(*host, 0, 0, 1.0);
  YMIDINoteEvent on;
  on.Note = 50;
  on.Kind = YMIDINoteEvent::kNoteOn;
  // 1.0 makes no draw.
  const uint64_t state = YRandom::GetSharedState();
  EXPECT_TRUE(slot->AcceptNote(on));
  EXPECT_EQ(YRandom::GetSharedState(), state);
  slot->TProbability = 0.5;
  int passed = 0;
  for (int i = 0; i < 2000; ++i) passed += slot->AcceptNote(on) ? 1 : 0;
  EXPECT_NEAR(passed, 1000, 120);
  // A note number outside the MIDI range indexes nothing.
  slot->TProbability = 1.0;
  on.Note = -3;
  EXPECT_TRUE(slot->AcceptNote(on));
}

TEST_F(ModularTest, TheLatencyRecheckMeasuresAgainAndReportsAChange) {
  auto host = MakeHost();
  auto* slot = Slot(*host, 0, 0, 1.0);
  host->Setup();
  EXPECT_EQ(host->ChainLatency, 0);
  ModuleOf(slot).latency = 96;
  EXPECT_TRUE(host->CanRecheckLatency());
  EXPECT_EQ(host->ChainLatency, 96);
  EXPECT_EQ(host->GetTotalLatency(), 96);
  // Only tried: a lock held elsewhere makes it give up for now.
  std::atomic<bool> busy{true};
  std::atomic<bool> held{false};
  std::thread holder([&] {
    YLock lock(host->GetProcessingLock(), true, true);
    held = true;
    while (busy) std::this_thread::yield();
  });
  // Awaited, not slept for: a loaded machine may start the holder late.
  while (!held) std::this_thread::yield();
  EXPECT_FALSE(host->CanRecheckLatency());
  busy = false;
  holder.join();
}

}  // namespace

namespace {

// Row 0 of a host holding two gains in columns 0 and 1, one enabled at a time, as the modes of
// the product's wet path are; bus 0 carries 1.0 on channel 0.
struct Switcher {
  Switcher(int32_t latencyOfSecond) : host(ModularTest::MakeHost()) {
    first = Slot(*host, 0, 0, 0.5);
    second = Slot(*host, 0, 1, 2.0);
    ModularTest::ModuleOf(second).latency = latencyOfSecond;
    second->Enabled.SetNormalized(0);
    GlobalEventQueue.ExecutePendingEvents();
    host->Setup();
  }
  // Channel 0 of n more samples, in blocks of 64.
  std::vector<float> Run(int32_t n) {
    std::vector<float> out;
    for (int32_t done = 0; done < n; done += 64) {
      Block block(*host, 64);
      block.Process(*host);
      out.insert(out.end(), block.outputs[0].begin(), block.outputs[0].end());
    }
    return out;
  }
  void Switch() {
    first->Enabled.SetNormalized(0);
    second->Enabled.SetNormalized(1);
    GlobalEventQueue.ExecutePendingEvents();
  }
  std::unique_ptr<YAudioPluginModular> host;
  YAudioPluginModular::Processor* first = nullptr;
  YAudioPluginModular::Processor* second = nullptr;
};

}  // namespace

TEST_F(ModularTest, ASwitchBetweenProcessorsCrossfadesLinearlyOverFiftyMilliseconds) {
  for (int32_t latency : {0, 100}) {
    SCOPED_TRACE(latency);
    Switcher s(latency);
    const std::vector<float> steady = s.Run(640);
    EXPECT_FLOAT_EQ(steady.back(), 0.5f);
    s.Switch();
    EXPECT_TRUE(s.host->IsSwitchFading());
    const std::vector<float> out = s.Run(3200);
    // The outgoing gain alone while the incoming one's latency passes, then 2400 samples
    // (50 ms at 48 kHz) of a linear fade from 0.5 to 2.0, as the bypass fades.
    for (int32_t i = 0; i < latency; ++i) ASSERT_FLOAT_EQ(out[static_cast<std::size_t>(i)], 0.5f) << i;
    for (int32_t i = 0; i < 2400; i += 100) {
      const double w = std::min(1.0, (i + 1) / 2400.0);
      EXPECT_NEAR(out[static_cast<std::size_t>(latency + i)], 0.5 + 1.5 * w, 1e-4) << i;
    }
    EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(latency + 2400)], 2.0f);
    EXPECT_FALSE(s.host->IsSwitchFading());
  }
}

// The crossfade gives, sample for sample and bit for bit, what the plain loop gives: the float
// difference, the double product with a weight that rises one sum a sample, the double sum,
// rounded to float. Blocks of every length about the four-sample groups, a hold before and past
// the block, a weight that reaches 1 inside one, and samples the lanes must carry as they are.
TEST(Crossfade, GivesThePlainLoopsSamplesAndWeight) {
  struct Case {
    int32_t n;
    int32_t hold;
    double weight;
    double step;
  };
  const Case cases[] = {
      {256, 0, 0.0, 1.0 / 2400}, {257, 3, 0.3, 0.01}, {7, 0, 0.999, 0.0005}, {3, 0, 0.25, 0.25},
      {5, 9, 0.5, 0.1},          {0, 0, 0.5, 0.1},    {64, 61, 0.0, 0.125},  {130, 1, 1.0, 1.0 / 48000},
  };
  const float special[] = {std::nanf(""), INFINITY, -INFINITY, 1e-40f, -0.0f, 3.4e38f, -3.4e38f, 1e-45f};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " hold " << c.hold << " weight " << c.weight);
    const std::size_t length = static_cast<std::size_t>(std::max(c.n, c.hold)) + 1;
    std::vector<float> from(length);
    std::vector<float> out(length);
    uint64_t state = static_cast<uint64_t>(c.n * 31 + c.hold);
    auto draw = [&state] { return YRandom::ToUniform(YRandom::Next(state), 1.0); };
    for (std::size_t i = 0; i < length; ++i) {
      from[i] = static_cast<float>(draw() * 2 - 1);
      out[i] = i % 11 == 5 ? special[i / 11 % 8] : static_cast<float>(draw() * 4 - 2);
    }
    std::vector<float> expected = out;
    double weight = c.weight;
    for (int32_t i = 0; i < c.hold; ++i) expected[static_cast<std::size_t>(i)] = from[static_cast<std::size_t>(i)];
    for (int32_t i = c.hold; i < c.n; ++i) {
      weight = std::min(1.0, weight + c.step);
      const std::size_t k = static_cast<std::size_t>(i);
      expected[k] = static_cast<float>((expected[k] - from[k]) * weight + from[k]);
    }
    const double reached = YAudioPluginModular::Crossfade(out.data(), from.data(), c.n, c.hold, c.weight, c.step);
    EXPECT_EQ(reached, weight);
    // The sample past the block stays as it was.
    EXPECT_EQ(std::memcmp(out.data(), expected.data(), length * sizeof(float)), 0);
  }
}

// The block reads the processors' Enabled switches again only after a switch moved: whichever
// way the marks change, the block after the change takes the routing made ready for the new
// mode, as the drive's switch would.
TEST_F(ModularTest, TheBlockAfterAnyChangeOfTheEnabledMarksTakesTheReadyRouting) {
  using Processor = YAudioPluginModular::Processor;
  struct Case {
    const char* name;
    void (*change)(Processor& from, Processor& to);
  };
  const Case cases[] = {
      {"SetOn",
       [](Processor& from, Processor& to) {
         from.Enabled.SetOn(false);
         to.Enabled.SetOn(true);
       }},
      {"SetNormalized",
       [](Processor& from, Processor& to) {
         from.Enabled.SetNormalized(0);
         to.Enabled.SetNormalized(1);
       }},
      {"ProcessorSettingsLoaded",
       [](Processor& from, Processor& to) {
         // As a chain's processor settings carry the mark: the incoming one's off state stored
         // switches the outgoing one off, and settings without it load the default, on.
         YXmlItem off;
         YArchive store{YArchive::Storing | YArchive::HashKeys, &off};
         to.Enabled.TransferBool(store, YString("Enabled"), true);
         YArchive loadOff{YArchive::HashKeys, &off};
         from.Enabled.TransferBool(loadOff, YString("Enabled"), true);
         YXmlItem empty;
         YArchive loadDefault{YArchive::HashKeys, &empty};
         to.Enabled.TransferBool(loadDefault, YString("Enabled"), true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Switcher s(0);
    s.Run(640);
    for (int32_t round = 0; round < 8 && s.host->PrepareNextMode(); ++round) {
    }
    ASSERT_TRUE(s.host->IsModePrepared(s.second));
    // A block with the marks as they were keeps the playing routing.
    s.Run(64);
    ASSERT_TRUE(s.host->IsModePrepared(s.second));
    ASSERT_FALSE(s.host->IsSwitchFading());
    c.change(*s.first, *s.second);
    ASSERT_FALSE(s.first->Enabled.IsOn());
    ASSERT_TRUE(s.second->Enabled.IsOn());
    s.Run(64);
    EXPECT_FALSE(s.host->IsModePrepared(s.second));
    EXPECT_TRUE(s.host->IsSwitchFading());
    GlobalEventQueue.ExecutePendingEvents();
    const std::vector<float> out = s.Run(3200);
    EXPECT_FLOAT_EQ(out.back(), 2.0f);
  }
}

// A chain made ready ahead stays ready through a set-up of its host that changes nothing it
// was readied with (a VST3 activation after the host's set-up, a VST2 resume after the rate);
// one that changes what it reads, its own settings, or that it has played since, sets it up
// again. The playing chain is set up by every set-up.
TEST_F(ModularTest, AReadyChainIsSetUpAgainOnlyWhenWhatItWasReadiedWithChanged) {
  struct Case {
    const char* name;
    void (*change)(Switcher& s);
    bool setUpAgain;
  };
  const Case cases[] = {
      {"nothing", [](Switcher&) {}, false},
      {"the rate", [](Switcher& s) { s.host->SampleRate = 44100; }, true},
      {"offline", [](Switcher& s) { s.host->ModeFlags |= YAudioPlugin::kOffline; }, true},
      {"its own gain", [](Switcher& s) { ModularTest::ModuleOf(s.second).gain.SetNormalized(0.75); }, true},
      {"it played since",
       [](Switcher& s) {
         s.Switch();
         s.Run(3200);
         s.second->Enabled.SetNormalized(0);
         s.first->Enabled.SetNormalized(1);
         GlobalEventQueue.ExecutePendingEvents();
         s.Run(3200);
       },
       true},
  };
  const auto prepare = [](Switcher& s) {
    for (int32_t round = 0; round < 8 && s.host->PrepareNextMode(); ++round) {
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Switcher s(0);
    s.Run(640);
    prepare(s);
    ASSERT_TRUE(s.host->IsModePrepared(s.second));
    c.change(s);
    prepare(s);
    const int32_t ready = ModularTest::ModuleOf(s.second).setups;
    const int32_t playing = ModularTest::ModuleOf(s.first).setups;
    s.host->Setup();
    prepare(s);
    ASSERT_TRUE(s.host->IsModePrepared(s.second));
    EXPECT_EQ(ModularTest::ModuleOf(s.second).setups > ready, c.setUpAgain);
    EXPECT_GT(ModularTest::ModuleOf(s.first).setups, playing);
    // Ready either way: the switch lands on it and plays it.
    s.Switch();
    const std::vector<float> out = s.Run(3200);
    EXPECT_FLOAT_EQ(out.back(), c.change == cases[3].change ? 3.0f : 2.0f);
  }
}

TEST_F(ModularTest, ASwitchThatKeepsAProcessorCutsWithoutAFade) {
  // A processor in both routings runs once a block, in the routing it belongs to now.
  Switcher s(0);
  Slot(*s.host, 1, 0, 1.0);
  s.Run(64);
  s.second->Enabled.SetNormalized(1);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_FALSE(s.host->IsSwitchFading());
}

// A node left out skips clearing its outputs again only where no other node writes the same
// row buffer: the rows alternate between their two buffers column by column, so a row's
// writers two columns apart share one, and a node that writes the host's outputs never owns
// what it writes.
TEST_F(ModularTest, ANodeOwnsTheBuffersItClearsOnlyWhereNoOtherNodeWritesThem) {
  struct Case {
    std::vector<int32_t> columns;  // of the processors on row 0, in order
    std::vector<bool> owns;        // each one's mark after the rebuild
  };
  const Case cases[] = {
      {{0}, {false}},
      {{0, 1}, {true, false}},
      {{0, 1, 2}, {false, true, false}},
      {{0, 2}, {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.columns.size() << " processors, the last in column " << c.columns.back());
    auto host = MakeHost();
    for (const int32_t column : c.columns) Slot(*host, 0, column, 1.0);
    host->Setup();
    ASSERT_EQ(host->RoutingNodes.count, static_cast<int32_t>(c.owns.size()));
    for (std::size_t k = 0; k < c.owns.size(); ++k) EXPECT_EQ(host->RoutingNodes[static_cast<int32_t>(k)]->OwnsOutputs, c.owns[k]) << k;
  }
}
