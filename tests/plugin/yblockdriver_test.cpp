// The block driver and the sub-block stage: bypass crossfades and their alignment, sub-block
// cuts at MIDI events, in-place hosts, oversampling, the settings update, the locked module
// run and the editor-side refresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "automation_fixture.h"
#include "fake_window.h"
#include "io/yarchive.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"
#include "test_host.h"
#include "audio_plugin_probe.h"

using testhost::GainPlugin;
using testhost::RecordingHost;

namespace {

constexpr double kRate = 48000;
// One sample's step of the 50 ms crossfade at 48 kHz.
constexpr double kFadeStep = 20.0 / kRate;

// A gain plug-in that logs its sub-blocks, notes and settings updates, and can run as a pure
// delay of its reported latency.
class ProbePlugin : public GainPlugin {
 public:
  explicit ProbePlugin(float g = 1.0f) : GainPlugin(g) {}

  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) override {
    log.push_back("P" + std::to_string(n));
    lengths.push_back(n);
    for (int32_t k = 0; inputs != nullptr && k < ProcessChannelCount; ++k) {
      for (int32_t j = 0; j < ProcessChannelCount; ++j) sharedBuffers |= inputs[k] == outputs[j];
    }
    if (!delayProcessing) {
      GainPlugin::ProcessBasicPlugin(inputs, outputs, n);
      return;
    }
    for (int32_t k = 0; k < ProcessChannelCount; ++k) {
      std::vector<float>& ring = rings[k];
      if (ring.size() != static_cast<size_t>(latency)) ring.assign(static_cast<size_t>(latency), 0.0f);
      for (int32_t i = 0; i < n; ++i) {
        const float x = inputs[k][i];
        outputs[k][i] = ring[positions[k]];
        ring[positions[k]] = x;
        positions[k] = (positions[k] + 1) % latency;
      }
    }
  }
  void UpdateParameters() override { log.push_back("U"); }
  void CheckModulatorsActive(int32_t n) override {
    ++looks;
    GainPlugin::CheckModulatorsActive(n);
  }
  void ProcessNote(YMIDINoteEvent& event) override {
    log.push_back("N" + std::to_string(event.Note));
    if (event.Note == 99) flagsB |= kParametersChanged;
  }

  bool delayProcessing = false;
  // Whether a block gave the processing an input buffer that is also an output.
  bool sharedBuffers = false;
  std::vector<float> rings[2];
  int32_t positions[2] = {0, 0};
  std::vector<std::string> log;
  std::vector<int32_t> lengths;
  // Calls of the controllers' look.
  int32_t looks = 0;
};

struct Rig {
  explicit Rig(float gain = 1.0f, int32_t latency = 0, int32_t mode = 0) {
    plugin = new ProbePlugin(gain);
    plugin->latency = latency;
    plugin->MaxChannelCount = 2;
    plugin->ChannelMode = mode;
    host.AttachPlugin(plugin, YString("Host"));
    host.SetSampleRate(kRate);
    host.SetChannelCounts(2, 2);
    host.UpdateChannelConfiguration(false);
    plugin->Setup();
  }

  // One block straight into the driver; output channels start as garbage.
  void Run(const std::vector<float>& left, const std::vector<float>& right, size_t start,
           int32_t n, std::vector<float>& outLeft, std::vector<float>& outRight) {
    std::vector<float> l(left.begin() + static_cast<long>(start), left.begin() + static_cast<long>(start) + n);
    std::vector<float> r(right.begin() + static_cast<long>(start), right.begin() + static_cast<long>(start) + n);
    std::vector<float> ol(static_cast<size_t>(n), 777.0f), orr(static_cast<size_t>(n), 777.0f);
    float* ins[2] = {l.data(), r.data()};
    float* outs[2] = {ol.data(), orr.data()};
    plugin->ProcessAudio_Locked(ins, outs, n, host.GetTransport());
    outLeft.insert(outLeft.end(), ol.begin(), ol.end());
    outRight.insert(outRight.end(), orr.begin(), orr.end());
  }

  RecordingHost host;
  ProbePlugin* plugin;
};

std::vector<float> Ramp(size_t n, float scale) {
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = scale * static_cast<float>((i % 1000) + 1);
  return x;
}

void NoteOn(YAudioPlugin* p, int32_t time, uint8_t note) {
  const uint8_t message[4] = {0x90, note, 100, 0};
  p->ScheduleMIDIEvent(time, message);
}

}  // namespace

TEST(YBlockDriver, BypassFadesOver50MillisecondsAndRestartsMidFade) {
  // The processing is silence and the input a constant 1, so the output is the dry weight.
  Rig rig(0.0f);
  const std::vector<float> one(20000, 1.0f);
  std::vector<float> l, r;
  rig.Run(one, one, 0, 512, l, r);
  EXPECT_EQ(l[511], 0.0f);
  rig.plugin->Bypass.SetOn(true);
  l.clear();
  r.clear();
  for (size_t done = 0; done < 3072; done += 512) rig.Run(one, one, done, 512, l, r);
  for (size_t i = 0; i < l.size(); ++i) {
    ASSERT_NEAR(l[i], std::min(1.0, i * kFadeStep), 1e-6) << i;
    ASSERT_EQ(l[i], r[i]) << i;
  }
  // Back half-way through the fade in: the new fade starts from the processed weight 0.
  rig.plugin->Bypass.SetOn(false);
  l.clear();
  r.clear();
  rig.Run(one, one, 0, 1200, l, r);
  rig.plugin->Bypass.SetOn(true);
  rig.Run(one, one, 0, 2600, l, r);
  for (size_t i = 0; i < 1200; ++i) ASSERT_NEAR(l[i], 1.0 - i * kFadeStep, 1e-6) << i;
  for (size_t i = 0; i < 2600; ++i) ASSERT_NEAR(l[1200 + i], std::min(1.0, i * kFadeStep), 1e-6) << i;
}

TEST(YBlockDriver, ASineThroughTheSwitchHasNoClick) {
  Rig rig(0.5f);
  std::vector<float> x(12000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = 0.8f * static_cast<float>(std::sin(2 * M_PI * 440 * i / kRate));
  std::vector<float> l, r;
  size_t done = 0;
  for (const int32_t n : {1000, 700, 1300, 900, 4000, 4100}) {
    if (done == 1000 || done == 3900) rig.plugin->Bypass.SetOn(!rig.plugin->Bypass.IsOn());
    rig.Run(x, x, done, n, l, r);
    done += static_cast<size_t>(n);
  }
  // The dry sine's own largest step, plus what the fade adds per sample to the difference of
  // the processed and the dry signal (at most 0.4).
  double sineStep = 0, outputStep = 0;
  for (size_t i = 1; i < done; ++i) {
    sineStep = std::max(sineStep, std::fabs(static_cast<double>(x[i]) - x[i - 1]));
    outputStep = std::max(outputStep, std::fabs(static_cast<double>(l[i]) - l[i - 1]));
  }
  EXPECT_LE(outputStep, sineStep + 0.4 * kFadeStep + 1e-6);
  // Back to fully processed at the end.
  EXPECT_FALSE(rig.plugin->Bypass.IsOn());
  for (size_t i = done - 100; i < done; ++i) ASSERT_FLOAT_EQ(l[i], 0.5f * x[i]);
}

TEST(YBlockDriver, WithoutSmartBypassTheSwitchActsAtABlockAndSkipsTheProcessing) {
  Rig rig(0.5f);
  rig.plugin->SmartBypass = false;
  const std::vector<float> x = Ramp(4096, 0.001f);
  std::vector<float> l, r;
  rig.plugin->Bypass.SetOn(true);
  const int calls = rig.plugin->processCalls;
  rig.Run(x, x, 0, 256, l, r);
  EXPECT_EQ(rig.plugin->processCalls, calls);
  for (int32_t i = 0; i < 256; ++i) ASSERT_EQ(l[i], x[i]);
  rig.plugin->Bypass.SetOn(false);
  rig.Run(x, x, 256, 256, l, r);
  EXPECT_EQ(rig.plugin->processCalls, calls + 1);
  for (int32_t i = 0; i < 256; ++i) ASSERT_FLOAT_EQ(l[256 + i], 0.5f * x[256 + i]);
}

TEST(YBlockDriver, WithLatencyTheDryPathStaysAlignedThroughTheWholeFade) {
  // A plug-in that is a pure delay of its latency: any misalignment of the dry path shows.
  constexpr int32_t kLatency = 100;
  Rig rig(1.0f, kLatency);
  rig.plugin->delayProcessing = true;
  ASSERT_GT(rig.plugin->DryDelayLines.count, 0);
  const std::vector<float> x = Ramp(12000, 0.0005f);
  std::vector<float> l, r;
  size_t done = 0;
  auto run = [&](int32_t n) {
    rig.Run(x, x, done, n, l, r);
    done += static_cast<size_t>(n);
  };
  run(1000);
  rig.plugin->Bypass.SetOn(true);
  for (int k = 0; k < 7; ++k) run(441);
  rig.plugin->Bypass.SetOn(false);
  run(1500);
  rig.plugin->Bypass.SetOn(true);
  run(4000);
  for (size_t i = kLatency; i < done; ++i) ASSERT_NEAR(l[i], x[i - kLatency], 1e-6) << i;
  // Fully bypassed, the plug-in still runs so that its dry path stays current.
  EXPECT_GT(rig.plugin->lengths.size(), 10u);
}

TEST(YBlockDriver, ARestartLeavesEveryLatencyLineSilentWhateverItHeld) {
  // What each line holds before the restart: nothing, or sound at one place (a start, the
  // seam of two stretches the silence test looks at, the end of the storage past the ring,
  // a negative zero), or everywhere.
  struct Case {
    const char* what;
    std::vector<int32_t> at;
    float value;
  };
  const std::vector<Case> cases = {
      {"silence", {}, 0.0f},         {"first sample", {0}, 0.25f},        {"second stretch", {1024}, -1.0f},
      {"last sample", {-1}, 1e-30f}, {"negative zero", {2047}, -0.0f}, {"everywhere", {-2}, 0.5f},
  };
  for (const Case& c : cases) {
    Rig rig(1.0f, 3000);
    ASSERT_GT(rig.plugin->DryDelayLines.count, 0);
    for (YDelayBuffer* line : rig.plugin->DryDelayLines) {
      ASSERT_GT(line->samples.count, 2048);
      float* samples = line->samples.GetData();
      const int32_t n = line->samples.count;
      for (int32_t i : c.at) {
        if (i == -2) {
          std::fill(samples, samples + n, c.value);
        } else {
          samples[i < 0 ? n - 1 : i] = c.value;
        }
      }
    }
    rig.plugin->ForgetLastRender();
    for (YDelayBuffer* line : rig.plugin->DryDelayLines) {
      const float* samples = line->samples.GetData();
      for (int32_t i = 0; i < line->samples.count; ++i) {
        ASSERT_EQ(std::bit_cast<uint32_t>(samples[i]), 0u) << c.what << " at " << i;
      }
    }
  }
}

TEST(YBlockDriver, SubBlocksEndAtQueuedEvents) {
  Rig rig;
  const std::vector<float> x = Ramp(512, 0.001f);
  NoteOn(rig.plugin, 300, 62);
  NoteOn(rig.plugin, 0, 60);
  NoteOn(rig.plugin, 100, 61);
  rig.plugin->log.clear();
  std::vector<float> l, r;
  rig.Run(x, x, 0, 512, l, r);
  const std::vector<std::string> expected = {"N60", "P100", "N61", "P200", "N62", "P212"};
  EXPECT_EQ(rig.plugin->log, expected);
  for (int32_t i = 0; i < 512; ++i) ASSERT_EQ(l[i], x[i]);
  EXPECT_EQ(rig.plugin->midiEventQueue.count, 0);
}

TEST(YBlockDriver, SubBlocksEndAtScheduleStepsAndEventsAlike) {
  struct LoggingPlugin : automationtest::SchedulePlugin {
    void ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) override {
      lengths.push_back(n);
      SchedulePlugin::ProcessBasicPlugin(inputs, outputs, n);
    }
    std::vector<int32_t> lengths;
  };
  struct Case {
    std::vector<int32_t> points;
    std::vector<int32_t> events;
    std::vector<int32_t> lengths;
  } cases[] = {
      {{100}, {}, {100, 412}},
      {{100}, {300}, {100, 200, 212}},
      {{300}, {100}, {100, 200, 212}},
      {{250}, {250}, {250, 262}},
      {{}, {0, 511}, {511, 1}},
  };
  for (const Case& c : cases) {
    LoggingPlugin p;
    for (size_t k = 0; k < c.points.size(); ++k) p.AddValue("V" + std::to_string(k), 0.1);
    p.SampleRate = kRate;
    p.Start();
    p.Setup();
    YAudioPluginProbe::processingFlags(p) &= static_cast<uint8_t>(~YAudioPluginBase::kNoBlockProcessed);
    for (size_t k = 0; k < c.points.size(); ++k) {
      p.SetParameterEdited(c.points[k], static_cast<int32_t>(k), 0.9);
    }
    for (const int32_t t : c.events) NoteOn(&p, t, 60);
    std::vector<float> l(512, 0.25f), r(512, 0.25f), ol(512), orr(512);
    float* ins[2] = {l.data(), r.data()};
    float* outs[2] = {ol.data(), orr.data()};
    YTransportInfo transport;
    p.ProcessAudio_Locked(ins, outs, 512, transport);
    EXPECT_EQ(p.lengths, c.lengths) << testing::PrintToString(c.points) << " "
                                    << testing::PrintToString(c.events);
  }
}

// A host's change ramps on the grid of the set-up: a host's block that ends inside a cell
// gives its sub-block the ramp's value at the cell's end and the glide's length to there, so
// each sample sees the same target, and a glide that ends at the same sample, whatever the
// host's block size.
TEST(YBlockDriver, AHostsRampGivesEverySampleTheSameTargetAndGlideAtEveryBlockSize) {
  struct LoggingPlugin : automationtest::SchedulePlugin {
    void ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) override {
      for (int32_t i = 0; i < n; ++i) {
        targets.push_back(Target(0));
        glideEnds.push_back(at + RampSpan(n));
      }
      at += n;
      SchedulePlugin::ProcessBasicPlugin(inputs, outputs, n);
    }
    std::vector<double> targets;
    std::vector<int64_t> glideEnds;
    int64_t at = 0;
  };
  constexpr int32_t kLength = 1536;
  const auto render = [](int32_t block) {
    auto p = std::make_unique<LoggingPlugin>();
    p->AddValue("V", 0.1);
    p->SampleRate = kRate;
    p->Start();
    p->Setup();
    YAudioPluginProbe::processingFlags(*p) &= static_cast<uint8_t>(~YAudioPluginBase::kNoBlockProcessed);
    // Off the grid of 32, and ramping over 960 samples from there.
    p->SetParameterEditedAtSample(100, 0, 0.9);
    std::vector<float> l(static_cast<size_t>(block), 0.25f), r = l, ol = l, orr = l;
    float* ins[2] = {l.data(), r.data()};
    float* outs[2] = {ol.data(), orr.data()};
    YTransportInfo transport;
    for (int32_t at = 0; at < kLength; at += block) p->ProcessAudio_Locked(ins, outs, block, transport);
    return p;
  };
  const auto reference = render(kLength);
  for (const int32_t block : {1, 7, 32, 96, 512}) {
    const auto p = render(block);
    ASSERT_GE(p->targets.size(), reference->targets.size()) << block;
    int32_t wrong = 0;
    for (size_t i = 0; i < reference->targets.size(); ++i) {
      // Where the glide lands, while the ramp moves (elsewhere a glide has nothing to move).
      const bool moves = i >= 100 && i < 100 + 960;
      wrong += p->targets[i] != reference->targets[i] || (moves && p->glideEnds[i] != reference->glideEnds[i]);
    }
    EXPECT_EQ(wrong, 0) << "blocks of " << block;
  }
}

TEST(YBlockDriver, DueEventsAreDispatchedAndTheRestMoveOn) {
  Rig rig;
  rig.plugin->midiEventQueue.count = 0;
  NoteOn(rig.plugin, 0, 60);
  NoteOn(rig.plugin, 0, 61);
  NoteOn(rig.plugin, 100, 62);
  rig.plugin->log.clear();
  EXPECT_EQ(rig.plugin->DispatchDueMIDIEvents(256, false), 100);
  EXPECT_EQ(rig.plugin->log, (std::vector<std::string>{"N60", "N61"}));
  ASSERT_EQ(rig.plugin->midiEventQueue.count, 1);
  EXPECT_EQ(rig.plugin->midiEventQueue[0].time, 0);
  // Events beyond the block wait for the next one.
  rig.plugin->midiEventQueue.count = 0;
  NoteOn(rig.plugin, 700, 63);
  std::vector<float> l, r;
  const std::vector<float> x = Ramp(512, 0.001f);
  rig.Run(x, x, 0, 512, l, r);
  ASSERT_EQ(rig.plugin->midiEventQueue.count, 1);
  EXPECT_EQ(rig.plugin->midiEventQueue[0].time, 188);
}

TEST(YBlockDriver, AChangeBetweenSubBlocksUpdatesTheSettingsOnceBeforeTheNextOne) {
  Rig rig;
  const std::vector<float> x = Ramp(512, 0.001f);
  NoteOn(rig.plugin, 200, 99);
  rig.plugin->log.clear();
  std::vector<float> l, r;
  rig.Run(x, x, 0, 512, l, r);
  EXPECT_EQ(rig.plugin->log, (std::vector<std::string>{"P200", "N99", "U", "P312"}));
}

TEST(YBlockDriver, APlainBlockEndsAsTheSubBlockRoadWouldLeaveIt) {
  // The same plug-in twice, one of them given a due note before every block, which sends its
  // blocks down the sub-block road without changing its sound; with latency, so that the dry
  // lines the plain blocks keep current show in the bypass fade that follows.
  constexpr int32_t kLatency = 40;
  Rig plain(0.5f, kLatency), full(0.5f, kLatency);
  for (Rig* rig : {&plain, &full}) rig->plugin->delayProcessing = true;
  const std::vector<float> x = Ramp(6000, 0.0004f);
  std::vector<float> pl, pr, fl, fr;
  size_t done = 0;
  for (const int32_t n : {256, 100, 37, 512, 256, 1000, 300, 300, 300}) {
    if (done == 1161) {
      plain.plugin->Bypass.SetOn(true);
      full.plugin->Bypass.SetOn(true);
    }
    NoteOn(full.plugin, 0, 60);
    plain.Run(x, x, done, n, pl, pr);
    full.Run(x, x, done, n, fl, fr);
    done += static_cast<size_t>(n);
    ASSERT_EQ(plain.plugin->ModulationGridPhase(), full.plugin->ModulationGridPhase()) << done;
    ASSERT_EQ(plain.plugin->SubBlockOffset(), full.plugin->SubBlockOffset()) << done;
    ASSERT_EQ(plain.plugin->transport.samplePosition, full.plugin->transport.samplePosition) << done;
    ASSERT_EQ(plain.plugin->transport.position, full.plugin->transport.position) << done;
  }
  EXPECT_EQ(plain.plugin->lengths, full.plugin->lengths);
  for (size_t i = 0; i < done; ++i) {
    ASSERT_EQ(pl[i], fl[i]) << i;
    ASSERT_EQ(pr[i], fr[i]) << i;
  }
}

TEST(YBlockDriver, TheControllersLookRunsOnEveryBlockThatNeedsIt) {
  // A class that looks at more than the controllers asks for the look on every block; a
  // plug-in whose controllers move gets it on every block, whatever its class.
  struct Case {
    bool everyBlock, moving;
  } cases[] = {{true, false}, {false, true}, {true, true}};
  const std::vector<float> x = Ramp(2048, 0.0004f);
  for (const Case& c : cases) {
    Rig rig;
    rig.plugin->SetModulatorCheckEveryBlock(c.everyBlock);
    rig.plugin->SetMultiParametersActivity(c.moving);
    rig.plugin->looks = 0;
    std::vector<float> l, r;
    for (size_t b = 0; b < 8; ++b) rig.Run(x, x, b * 256, 256, l, r);
    EXPECT_EQ(rig.plugin->looks, 8) << c.everyBlock << c.moving;
  }
}

TEST(YBlockDriver, EveryChangeToTheSetUpsChoicesReachesTheNextBlock) {
  // Each change runs on three plug-ins with the same history: one that keeps its look at the
  // set-up's choices between blocks (steady), one that is made to look again before every
  // block (fresh) and one that is not changed. The blocks after the change must be the fresh
  // one's, and must differ from the unchanged one's, so that the change is seen at all.
  struct Case {
    const char* name;
    std::function<void(Rig&)> before;
    std::function<void(Rig&)> change;
  } cases[] = {
      {"limiter set up", nullptr, [](Rig& rig) {
         rig.plugin->Limiter = true;
         rig.plugin->Setup();
       }},
      {"gain matching set up", nullptr, [](Rig& rig) {
         rig.plugin->AGC = true;
         rig.plugin->Setup();
       }},
      {"oversampling set up", nullptr, [](Rig& rig) {
         rig.plugin->SetOversamplingFactor(2);
         rig.plugin->Setup();
       }},
      {"shorter sub-blocks set up", nullptr, [](Rig& rig) {
         rig.plugin->RequestedBlockSize = 128;
         rig.plugin->Setup();
       }},
      {"latency re-check", nullptr, [](Rig& rig) {
         rig.plugin->latency = 64;
         rig.plugin->RecheckLatency(true, true);
       }},
      {"offline switch", [](Rig& rig) { rig.plugin->settings->MaxLFOBlockSizeOffline = 8; },
       [](Rig& rig) { rig.host.SetOfflineFlag(true); }},
      {"settings load", nullptr, [](Rig& rig) {
         YXmlItem item;
         SetIntAttribute(item, "MaxLFOBlockSize", 64);
         YArchive load{0, &item};
         rig.plugin->StoreProcessingOptions(load);
       }},
      {"modulators stop", [](Rig& rig) {
         rig.plugin->ModulatorsCreated = true;
         rig.plugin->SetModulatorActivity(true);
       }, [](Rig& rig) { rig.plugin->SetModulatorActivity(false); }},
      {"modulators start", [](Rig& rig) { rig.plugin->ModulatorsCreated = true; },
       [](Rig& rig) { rig.plugin->SetModulatorActivity(true); }},
  };
  const std::vector<float> x = Ramp(4096, 0.004f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig steady(0.5f), fresh(0.5f), unchanged(0.5f);
    struct Seen {
      std::vector<float> l, r;
      std::vector<int32_t> lengths;
      std::vector<int32_t> limits;
    } seen[3];
    Rig* rigs[3] = {&steady, &fresh, &unchanged};
    size_t done = 0;
    auto run = [&](int32_t n, bool record) {
      for (int k = 0; k < 3; ++k) {
        if (k == 1) fresh.plugin->NoteSteadyChange();
        std::vector<float> l, r;
        const size_t before = rigs[k]->plugin->lengths.size();
        rigs[k]->Run(x, x, done, n, l, r);
        if (!record) continue;
        ProbePlugin& p = *rigs[k]->plugin;
        seen[k].l.insert(seen[k].l.end(), l.begin(), l.end());
        seen[k].r.insert(seen[k].r.end(), r.begin(), r.end());
        seen[k].lengths.insert(seen[k].lengths.end(), p.lengths.begin() + static_cast<long>(before), p.lengths.end());
        seen[k].limits.insert(seen[k].limits.end(), {p.SubBlockSize, p.ModulationSubBlockSize, p.GridSubBlocks() ? 1 : 0});
      }
      done += static_cast<size_t>(n);
    };
    for (Rig* rig : rigs) {
      if (c.before) c.before(*rig);
    }
    for (int b = 0; b < 3; ++b) run(256, false);
    c.change(steady);
    c.change(fresh);
    run(512, true);
    // The bypass fade shows the dry lines that the blocks before it kept.
    for (Rig* rig : rigs) rig->plugin->Bypass.SetOn(true);
    run(512, true);
    EXPECT_EQ(seen[0].lengths, seen[1].lengths);
    EXPECT_EQ(seen[0].limits, seen[1].limits);
    ASSERT_EQ(seen[0].l.size(), seen[1].l.size());
    for (size_t i = 0; i < seen[0].l.size(); ++i) {
      ASSERT_EQ(seen[0].l[i], seen[1].l[i]) << i;
      ASSERT_EQ(seen[0].r[i], seen[1].r[i]) << i;
    }
    EXPECT_TRUE(seen[1].l != seen[2].l || seen[1].lengths != seen[2].lengths || seen[1].limits != seen[2].limits);
  }
}

TEST(YBlockDriver, AnInPlaceHostWithAChannelModeKeepsTheDrySignal) {
  for (const int32_t mode : {0, 2, 3, 6, 8, 9}) {
    SCOPED_TRACE(mode);
    const std::vector<float> dryLeft = Ramp(1024, 0.001f), dryRight = Ramp(1024, -0.0007f);
    // What the mode makes of the input while not bypassed, with separate buffers.
    Rig reference(0.5f, 0, mode);
    ASSERT_EQ(reference.plugin->EffectiveChannelMode, mode);
    std::vector<float> processedLeft, processedRight;
    reference.Run(dryLeft, dryRight, 0, 1024, processedLeft, processedRight);
    // The same block in place while the bypass fades in.
    Rig rig(0.5f, 0, mode);
    rig.plugin->Bypass.SetOn(true);
    std::vector<float> left = dryLeft, right = dryRight;
    float* buffers[2] = {left.data(), right.data()};
    rig.plugin->ProcessAudio_Locked(buffers, buffers, 1024, rig.host.GetTransport());
    for (int32_t i = 0; i < 1024; ++i) {
      const double w = i * kFadeStep;
      ASSERT_NEAR(left[i], processedLeft[i] * (1 - w) + dryLeft[i] * w, 1e-6) << i;
      ASSERT_NEAR(right[i], processedRight[i] * (1 - w) + dryRight[i] * w, 1e-6) << i;
    }
  }
}

TEST(YBlockDriver, AMultichannelModuleNeverRunsOnInputsItsOutputsOverwrite) {
  // A nested module's multichannel mode only points at the channels: an output that holds an
  // input's buffer (where the host's routing hands a module such a layout) sends the block down
  // the road that copies the inputs first, else the first channel's output would overwrite the
  // second one's input before it is read. The buffers: 0 and 1 the inputs, 2 and 3 spare.
  struct Layout {
    const char* name;
    int32_t left;
    int32_t right;
  };
  const Layout layouts[] = {
      {"apart", 2, 3}, {"crossed", 1, 0}, {"left on the right input", 1, 2},
      {"right on the left input", 2, 0}, {"in place", 0, 1},
  };
  constexpr int32_t kN = 256;
  const std::vector<float> dryLeft = Ramp(kN, 0.001f), dryRight = Ramp(kN, -0.0007f);
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    RecordingHost host;
    auto* plugin = new ProbePlugin(0.5f);
    plugin->MaxChannelCount = 8;
    plugin->ChannelMode = kChannelModeSurround;
    host.AttachPlugin(plugin, YString("Host"));
    host.SetSampleRate(kRate);
    host.SetChannelCounts(2, 2);
    host.UpdateChannelConfiguration(false);
    plugin->Setup();
    ASSERT_EQ(plugin->EffectiveChannelMode, kChannelModeSurround);
    std::vector<float> buffers[4] = {dryLeft, dryRight, std::vector<float>(kN, 777.0f),
                                     std::vector<float>(kN, 777.0f)};
    float* ins[2] = {buffers[0].data(), buffers[1].data()};
    float* outs[2] = {buffers[layout.left].data(), buffers[layout.right].data()};
    for (int32_t block = 0; block < 2; ++block) {
      // The second block starts from the same inputs again: the first one may have overwritten them.
      std::copy(dryLeft.begin(), dryLeft.end(), buffers[0].begin());
      std::copy(dryRight.begin(), dryRight.end(), buffers[1].begin());
      plugin->ProcessAudio_Locked(ins, outs, kN, host.GetTransport());
      // Whatever order a module takes its channels in.
      EXPECT_FALSE(plugin->sharedBuffers) << block;
      for (int32_t i = 0; i < kN; ++i) {
        ASSERT_EQ(outs[0][i], dryLeft[i] * 0.5f) << block << " " << i;
        ASSERT_EQ(outs[1][i], dryRight[i] * 0.5f) << block << " " << i;
      }
    }
  }
}

TEST(YBlockDriver, ASlotsWordOnItsBuffersStandsOnlyForTheListsAndSetUpItWasGivenWith) {
  // A modular host's slot tells its module when its lists hold the pointers of its last block
  // (NoteBlockBuffers), and a steady plain block then takes its last look at them. Two
  // multichannel modules play the same blocks, one given the slot's word and one never: their
  // outputs must be the same bits. Before the fourth block each case changes something; those
  // that point the left output at the right input (crossed) must send the worded module down
  // the road that copies the inputs, as they send the other one.
  struct Case {
    const char* name;
    bool crossed;
    // The lists of another slot, with the same binding.
    bool otherLists;
    // The binding given from the fourth block on; -1 gives no word at all.
    int64_t binding;
    std::function<void(ProbePlugin&)> change;
  } cases[] = {
      {"nothing", false, false, 7, nullptr},
      {"pointed again", true, false, 0, nullptr},
      {"another slot's lists", true, true, 7, nullptr},
      {"set up", true, false, 7, [](ProbePlugin& p) { p.Setup(); }},
      {"no word", true, false, -1, nullptr},
      {"bypassed", false, false, 7, [](ProbePlugin& p) { p.Bypass.SetOn(true); }},
      {"a note in the block", false, false, 7, [](ProbePlugin& p) { NoteOn(&p, 40, 60); }},
  };
  constexpr int32_t kN = 128;
  const std::vector<float> dryLeft = Ramp(kN, 0.001f), dryRight = Ramp(kN, -0.0007f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost hosts[2];
    ProbePlugin* plugins[2];
    std::vector<float> buffers[2][4];
    for (int k = 0; k < 2; ++k) {
      plugins[k] = new ProbePlugin(0.5f);
      plugins[k]->MaxChannelCount = 8;
      plugins[k]->ChannelMode = kChannelModeSurround;
      hosts[k].AttachPlugin(plugins[k], YString("Host"));
      hosts[k].SetSampleRate(kRate);
      hosts[k].SetChannelCounts(2, 2);
      hosts[k].UpdateChannelConfiguration(false);
      plugins[k]->Setup();
      ASSERT_EQ(plugins[k]->EffectiveChannelMode, kChannelModeSurround);
      for (auto& b : buffers[k]) b.assign(kN, 0.0f);
    }
    std::vector<float> seen[2];
    // Lists that outlive the blocks, as a slot's do; rewritten in place when pointed again.
    float* lists[2][2][4] = {};
    for (int32_t block = 0; block < 6; ++block) {
      for (int k = 0; k < 2; ++k) {
        ProbePlugin& p = *plugins[k];
        std::copy(dryLeft.begin(), dryLeft.end(), buffers[k][0].begin());
        std::copy(dryRight.begin(), dryRight.end(), buffers[k][1].begin());
        float** ins = lists[k][block >= 3 && c.otherLists ? 1 : 0];
        float** outs = ins + 2;
        ins[0] = buffers[k][0].data();
        ins[1] = buffers[k][1].data();
        outs[0] = block >= 3 && c.crossed ? buffers[k][1].data() : buffers[k][2].data();
        outs[1] = buffers[k][3].data();
        if (block == 3 && c.change) c.change(p);
        if (k == 0 && (block < 3 || c.binding >= 0)) {
          p.NoteBlockBuffers(block < 3 ? 7 : static_cast<uint64_t>(c.binding));
        }
        p.ProcessAudio_Locked(ins, outs, kN, hosts[k].GetTransport());
        seen[k].insert(seen[k].end(), outs[0], outs[0] + kN);
        seen[k].insert(seen[k].end(), outs[1], outs[1] + kN);
      }
    }
    EXPECT_FALSE(plugins[0]->sharedBuffers);
    EXPECT_FALSE(plugins[1]->sharedBuffers);
    EXPECT_EQ(plugins[0]->lengths, plugins[1]->lengths);
    ASSERT_EQ(seen[0].size(), seen[1].size());
    for (size_t i = 0; i < seen[0].size(); ++i) ASSERT_EQ(seen[0][i], seen[1][i]) << i;
    // The first blocks are the gain's, straight.
    for (int32_t i = 0; i < kN; ++i) ASSERT_EQ(seen[0][i], dryLeft[i] * 0.5f) << i;
  }
}

TEST(YBlockDriver, AMultichannelModuleTakesEachSurroundChangeFromTheNextBlock) {
  // A block whose channels are all enabled at unity runs on the driver's arrays, an answer the
  // driver keeps from block to block: every change of the volumes (a load) or of the enabled
  // channels (a set-up) must send the next block through the conversion again.
  constexpr int32_t kN = 64;
  const std::vector<float> dryLeft = Ramp(kN, 0.001f), dryRight = Ramp(kN, -0.0007f);
  RecordingHost host;
  auto* plugin = new ProbePlugin(0.5f);
  plugin->MaxChannelCount = 8;
  plugin->ChannelMode = kChannelModeSurround;
  host.AttachPlugin(plugin, YString("Host"));
  host.SetSampleRate(kRate);
  host.SetChannelCounts(2, 2);
  host.UpdateChannelConfiguration(false);
  plugin->Setup();
  ASSERT_EQ(plugin->EffectiveChannelMode, kChannelModeSurround);
  // A load of the volumes as another instance stored them.
  const auto loadVolumes = [&](double right) {
    YSurroundSettings stored;
    stored.Resize(8);
    stored.channelVolumes[1] = right;
    YXmlItem tree;
    YArchive save{YArchive::Storing, &tree};
    plugin->StoreSurroundSettings(stored, save);
    YArchive load{0, &tree};
    plugin->StoreSurroundSettings(plugin->SurroundSettings, load);
  };
  struct Step {
    const char* name;
    std::function<void()> change;
    // Of each input in its output.
    float leftGain;
    float rightGain;
  };
  const Step steps[] = {
      {"every channel at unity", [] {}, 0.5f, 0.5f},
      {"the right volume loaded", [&] { loadVolumes(0.25); }, 0.5f, 0.125f},
      {"unity loaded again", [&] { loadVolumes(1.0); }, 0.5f, 0.5f},
      // The disabled channel passes dry (no latency here); the enabled one moves to the first
      // place, which the module processes.
      {"the left channel set up disabled",
       [&] {
         plugin->SurroundSettings.channelsEnabled[0] = 0;
         plugin->Setup();
       },
       1.0f, 0.5f},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    std::vector<float> left = dryLeft, right = dryRight, outLeft(kN, 7.0f), outRight(kN, 7.0f);
    float* ins[2] = {left.data(), right.data()};
    float* outs[2] = {outLeft.data(), outRight.data()};
    // Two blocks: the first after a change and one on the answer it left.
    for (int32_t block = 0; block < 2; ++block) {
      plugin->ProcessAudio_Locked(ins, outs, kN, host.GetTransport());
      for (int32_t i = 0; i < kN; ++i) {
        ASSERT_EQ(outLeft[i], dryLeft[i] * step.leftGain) << block << " " << i;
        ASSERT_EQ(outRight[i], dryRight[i] * step.rightGain) << block << " " << i;
      }
    }
  }
}

TEST(YBlockDriver, OversampledBlocksRunAtTheHigherRate) {
  Rig rig;
  rig.plugin->SetOversamplingFactor(2);
  rig.plugin->Setup();
  ASSERT_EQ(rig.plugin->OversamplingFactor, 2);
  std::vector<float> x(4096);
  for (size_t i = 0; i < x.size(); ++i) x[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000 * i / kRate));
  std::vector<float> l, r;
  rig.plugin->lengths.clear();
  for (size_t done = 0; done < x.size(); done += 512) rig.Run(x, x, done, 512, l, r);
  int64_t total = 0;
  for (const int32_t n : rig.plugin->lengths) total += n;
  EXPECT_EQ(total, 2 * 4096);
  // A 1 kHz tone comes back at its level once the filters have settled.
  double peak = 0;
  for (size_t i = 2048; i < l.size(); ++i) peak = std::max(peak, std::fabs(static_cast<double>(l[i])));
  EXPECT_NEAR(peak, 0.5, 0.01);
}

TEST(YBlockDriver, AModuleBeingSetUpOutputsSilenceInsteadOfWaiting) {
  struct Module : GainPlugin {
    int32_t ProcessBlock(void*, void*, float**, float** outputs, int32_t n, bool) override {
      for (int32_t i = 0; i < n; ++i) outputs[0][i] = 1.0f;
      return 1;
    }
  };
  Rig rig;
  Module module;
  std::vector<float> out(64, 5.0f), spare(64, 5.0f);
  float* outs[2] = {out.data(), spare.data()};
  EXPECT_EQ(rig.plugin->ProcessModuleBlock(&module, nullptr, nullptr, nullptr, outs, 64, true), 1);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(YAudioPluginProbe::dataUseCount(module).load(), 0);
  std::atomic<bool> held{false}, release{false};
  std::thread setup([&] {
    module.GetProcessingLock()->Lock(true, true, false);
    held = true;
    while (!release) std::this_thread::yield();
    module.GetProcessingLock()->Unlock(true);
  });
  while (!held) std::this_thread::yield();
  EXPECT_EQ(rig.plugin->ProcessModuleBlock(&module, nullptr, nullptr, nullptr, outs, 64, true), 0);
  release = true;
  setup.join();
  for (int32_t i = 0; i < 64; ++i) {
    ASSERT_EQ(out[i], 0.0f);
    ASSERT_EQ(spare[i], 0.0f);
  }
}

TEST(YBlockDriver, EditorRefreshWaitsForAVisibleEditor) {
  struct Editor : GainPlugin {
    void RelayoutEditor() override { ++relayouts; }
    void InvalidateEditor() override { ++repaints; }
    int relayouts = 0;
    int repaints = 0;
  };
  Editor p;
  YAudioPluginProbe::editorRefresh(p) = YAudioPlugin::kRepaintEditor;
  p.ProcessUpdateIfEditorOpen();
  EXPECT_EQ(p.repaints, 0);
  EXPECT_EQ(YAudioPluginProbe::editorRefresh(p).load(), YAudioPlugin::kRepaintEditor);
  YHeadlessWindowSystem system;
  testhost::FakeControl window("Editor");
  p.EditorControl = &window;
  p.settings->editorVisible = true;
  p.ProcessUpdateIfEditorOpen();
  EXPECT_EQ(p.repaints, 1);
  EXPECT_EQ(YAudioPluginProbe::editorRefresh(p).load(), 0);
  // A re-layout takes the repaint with it.
  YAudioPluginProbe::editorRefresh(p) = YAudioPlugin::kRepaintEditor | YAudioPlugin::kRelayoutEditor;
  p.ProcessUpdate();
  EXPECT_EQ(p.relayouts, 1);
  EXPECT_EQ(p.repaints, 1);
  EXPECT_EQ(YAudioPluginProbe::editorRefresh(p).load(), 0);
}
