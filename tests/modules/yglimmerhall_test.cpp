// The reverb module: decay time against Length by Schroeder integration at three rates, the
// same output for every block size, the predelay as a pure delay (and silent after it was
// off), a restart from silence as a new module, texts, which parameters rebuild the network, a NaN input, the settings round trip and
// the module inside the modular host.
#include "modules/yglimmerhall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/yevent.h"
#include "modular/yaudiopluginmodular.h"
#include "io/ycurrentpreset.h"
#include "modular/yprocessor.h"
#include "plugin/yparametergrouppresets.h"
#include "heap_watch.h"
#include "module_rig.h"
#include "module_state_rig.h"
#include "reference_script.h"
#include "temp_files.h"
#include "text_util.h"

using moduletest::ModuleRig;
using moduletest::SetByValue;

namespace {

struct Rig : ModuleRig {
  explicit Rig(double rate = 48000, int32_t channels = 2) : ModuleRig("Glimmerhall", rate, channels, 1, 1) {}
  YGlimmerhall& R() { return As<YGlimmerhall>(); }
  // Applies the parameter changes as a block would, then every block of x through both
  // channels (x on channel 0, x delayed by one sample on channel 1); both outputs back.
  std::vector<std::vector<float>> Run(const std::vector<float>& x, int32_t block) {
    std::vector<std::vector<float>> y(2, std::vector<float>(x.size()));
    for (size_t at = 0; at < x.size(); at += static_cast<size_t>(block)) {
      const int32_t n = static_cast<int32_t>(std::min(x.size() - at, static_cast<size_t>(block)));
      Buses in(1, n), out(1, n);
      for (int32_t i = 0; i < n; ++i) {
        const size_t k = at + static_cast<size_t>(i);
        in[0][i] = x[k];
        in[1][i] = k > 0 ? x[k - 1] : 0.0f;
      }
      Process(in.Get(), out.Get(), n);
      for (int32_t c = 0; c < 2; ++c) std::copy(out[c].begin(), out[c].end(), y[c].begin() + static_cast<std::ptrdiff_t>(at));
    }
    return y;
  }
};

std::vector<float> Impulse(size_t n) {
  std::vector<float> x(n, 0.0f);
  x[0] = 1.0f;
  return x;
}

double MeasureT60(const std::vector<float>& h, double rate) {
  const testutil::TempFile file;
  if (!file.Write(h)) return 0;
  return std::atof(testutil::RunReference("schroeder_t60.py", {file.path, testutil::Number(rate)}).c_str());
}

}  // namespace

TEST(YGlimmerhall, DecaysSixtyDecibelsInItsLengthAtEveryRate) {
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    for (double length : {0.8, 2.0}) {
      Rig rig(rate);
      SetByValue(rig.R().DryWet, 1);
      SetByValue(rig.R().DampLow, 0);
      SetByValue(rig.R().DampHigh, 0);
      SetByValue(rig.R().Length, length);
      rig.plugin->UpdateIfParametersChanged();
      const auto y = rig.Run(Impulse(static_cast<size_t>(rate * length * 2.5)), 1024);
      const double t60 = MeasureT60(y[0], rate);
      std::printf("rate %.0f Length %.2f s: T60 %.4f s (%+.1f %%)\n", rate, length, t60, 100 * (t60 / length - 1));
      EXPECT_NEAR(t60, length, 0.15 * length) << rate;
    }
  }
}

TEST(YGlimmerhall, EveryBlockSizeGivesTheSameOutput) {
  struct Setting {
    const char* what;
    double predelay, lowCut, highCut, widening, modulation;
  } settings[] = {{"defaults", 0, 1.3010299956639813, 4.301029995663981, 0, 0},
                  {"every stage", 0.01, 2.3, 3.7, 0.6, 0}};
  for (const Setting& s : settings) {
    auto run = [&s](int32_t block) {
      Rig rig;
      SetByValue(rig.R().Predelay, s.predelay);
      SetByValue(rig.R().LowCut, s.lowCut);
      SetByValue(rig.R().HighCut, s.highCut);
      SetByValue(rig.R().Widening, s.widening);
      SetByValue(rig.R().Modulation, s.modulation);
      SetByValue(rig.R().Complexity, 4);
      // The predelay's ring grows from the event drive.
      GlobalEventQueue.ExecutePendingEvents();
      rig.plugin->UpdateIfParametersChanged();
      // The stages' ramps from their defaults run in one first block of the same length.
      rig.Run(std::vector<float>(64, 0.0f), 64);
      std::vector<float> x(20000, 0.0f);
      uint32_t seed = 9;
      for (size_t i = 0; i < 3000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        x[i] = static_cast<float>(static_cast<int32_t>(seed >> 8) - (1 << 23)) / (1 << 23);
      }
      return rig.Run(x, block);
    };
    const auto whole = run(4096);
    for (int32_t block : {1, 7, 480}) {
      const auto y = run(block);
      EXPECT_EQ(y[0], whole[0]) << s.what << " " << block;
      EXPECT_EQ(y[1], whole[1]) << s.what << " " << block;
    }
  }
}

TEST(YGlimmerhall, PredelayDelaysTheReverbAndStartsSilentAfterItWasOff) {
  const int32_t d = 4800;
  Rig plain, delayed;
  SetByValue(plain.R().DryWet, 1);
  SetByValue(delayed.R().DryWet, 1);
  SetByValue(delayed.R().Predelay, 0.1);
  // The ring grows to the predelay from the event drive.
  GlobalEventQueue.ExecutePendingEvents();
  // The mix ramps to fully wet in a first silent block.
  plain.Run(std::vector<float>(512, 0.0f), 512);
  delayed.Run(std::vector<float>(512, 0.0f), 512);
  const std::vector<float> x = Impulse(20000);
  const auto a = plain.Run(x, 512);
  const auto b = delayed.Run(x, 512);
  for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(b[0][i], i < static_cast<size_t>(d) ? 0.0f : a[0][i - d]) << i;
  // Off for a while and back: what the line held before is not heard again.
  SetByValue(delayed.R().Predelay, 0);
  delayed.Run(std::vector<float>(2048, 0.0f), 512);
  SetByValue(delayed.R().Predelay, 0.1);
  SetByValue(delayed.R().DryWet, 1);
  const auto c = delayed.Run(std::vector<float>(d, 0.0f), 512);
  double energy = 0;
  for (float v : c[0]) energy += static_cast<double>(v) * v;
  EXPECT_EQ(energy, 0.0) << "the ring restarted from silence";
}

// What a set-up holds grows no faster than the rate, and each predelay ring is the power of
// two above the predelay set at the set-up, not one that holds the longest predelay. A longer
// predelay grows the rings from the event drive: the blocks before it keep the delay they
// had, and neither they nor those after it take memory.
// A restart from silence after the reverb has played leaves it as a new one with the same
// settings: the same output bit for bit afterwards. At unchanged settings it takes no memory;
// a Complexity changed while it played still gives a new one's output.
TEST(YGlimmerhall, ARestartFromSilenceLeavesItAsANewOne) {
  std::vector<float> noise(12000, 0.0f);
  uint32_t seed = 5;
  for (size_t i = 0; i < 4000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    noise[i] = static_cast<float>(static_cast<int32_t>(seed >> 8) - (1 << 23)) / (1 << 23);
  }
  const struct {
    const char* what;
    int32_t complexity;  // set after the first play, before the restart
    double modulation;
    bool clean;          // the restart takes no memory
  } cases[] = {{"unchanged", 4, 0, true}, {"modulated", 4, 0.5, true}, {"Complexity changed", 6, 0, false}};
  for (const auto& c : cases) {
    auto set = [&c](Rig& rig, int32_t complexity) {
      SetByValue(rig.R().DryWet, 1);
      SetByValue(rig.R().Predelay, 0.01);
      SetByValue(rig.R().Widening, 0.6);
      SetByValue(rig.R().Modulation, c.modulation);
      SetByValue(rig.R().Complexity, complexity);
      GlobalEventQueue.ExecutePendingEvents();
      rig.plugin->UpdateIfParametersChanged();
    };
    Rig played;
    set(played, 4);
    played.Run(noise, 480);
    set(played, c.complexity);
    played.Run(noise, 480);
#if defined(OMBRIVOX_ALLOCATION_HOOKS)
    ASSERT_TRUE(HeapWatch::Install());
    const int64_t start = HeapWatch::allocations.load();
    HeapWatch::watching = true;
#endif
    played.plugin->RestartFromSilence();
#if defined(OMBRIVOX_ALLOCATION_HOOKS)
    HeapWatch::watching = false;
    if (c.clean) EXPECT_EQ(HeapWatch::allocations.load() - start, 0) << c.what;
#endif
    // The stages' ramps from their defaults run in one silent block in the new one; the same
    // silence follows the restart.
    Rig fresh;
    set(fresh, c.complexity);
    fresh.Run(std::vector<float>(480, 0.0f), 480);
    played.Run(std::vector<float>(480, 0.0f), 480);
    const auto expected = fresh.Run(noise, 480);
    const auto y = played.Run(noise, 480);
    EXPECT_EQ(y[0], expected[0]) << c.what;
    EXPECT_EQ(y[1], expected[1]) << c.what;
    EXPECT_NE(expected[0][6000], 0.0f) << c.what << ": the reverb is heard";
  }
}

TEST(YGlimmerhall, PredelayRingsHoldThePredelaySetAndGrowOffTheAudioThread) {
  const struct {
    double rate;
    int32_t ring;     // for 10 ms
    int32_t longest;  // for 1 s
  } cases[] = {{44100, 1 << 9, 1 << 16}, {96000, 1 << 10, 1 << 17}, {192000, 1 << 11, 1 << 18}, {384000, 1 << 12, 1 << 19}};
  std::vector<int64_t> held;
  for (const auto& c : cases) {
    const int64_t before = HeapBytesInUse();
    Rig rig(c.rate, 2);
    SetByValue(rig.R().DryWet, 1);
    SetByValue(rig.R().Predelay, 0.01);
    rig.plugin->Setup();
    GlobalEventQueue.ExecutePendingEvents();
    rig.Run(Impulse(4096), 512);
    held.push_back(HeapBytesInUse() - before);
    ASSERT_EQ(rig.R().ownState.predelay.size(), 2u);
    for (const auto& line : rig.R().ownState.predelay) EXPECT_EQ(line->buffer.capacity, c.ring) << c.rate;
    EXPECT_LE(static_cast<double>(held.back()) * cases[0].rate, static_cast<double>(held[0]) * c.rate) << c.rate;
    Rig::Buses in(1, 512), out(1, 512);
    in[0][0] = 1.0f;
    float** x = in.Get();
    float** y = out.Get();
    SetByValue(rig.R().Predelay, 1.0);
#if defined(OMBRIVOX_ALLOCATION_HOOKS)
    ASSERT_TRUE(HeapWatch::Install());
    int64_t start = HeapWatch::allocations.load();
    HeapWatch::watching = true;
#endif
    for (int32_t done = 0; done < 4096; done += 512) rig.Process(x, y, 512);
#if defined(OMBRIVOX_ALLOCATION_HOOKS)
    HeapWatch::watching = false;
    EXPECT_EQ(HeapWatch::allocations.load() - start, 0) << c.rate;
#endif
    for (const auto& line : rig.R().ownState.predelay) {
      EXPECT_EQ(line->buffer.capacity, c.ring) << c.rate;
      EXPECT_EQ(line->GetDelay(), static_cast<int32_t>(std::nearbyint(0.01 * c.rate))) << c.rate;
    }
    GlobalEventQueue.ExecutePendingEvents();
    for (const auto& line : rig.R().ownState.predelay) EXPECT_EQ(line->buffer.capacity, c.longest) << c.rate;
#if defined(OMBRIVOX_ALLOCATION_HOOKS)
    start = HeapWatch::allocations.load();
    HeapWatch::watching = true;
#endif
    for (int32_t done = 0; done < static_cast<int32_t>(c.rate) + 4096; done += 512) rig.Process(x, y, 512);
#if defined(OMBRIVOX_ALLOCATION_HOOKS)
    HeapWatch::watching = false;
    EXPECT_EQ(HeapWatch::allocations.load() - start, 0) << c.rate;
#endif
    for (const auto& line : rig.R().ownState.predelay) EXPECT_EQ(line->GetDelay(), static_cast<int32_t>(c.rate)) << c.rate;
    EXPECT_NE(out[0][511], 0.0f) << "the delayed reverb is heard";
  }
}

TEST(YGlimmerhall, FreshTextsAndWhatRebuildsTheNetwork) {
  Rig rig;
  YGlimmerhall& r = rig.R();
  struct Text {
    YParameter& parameter;
    const char* text;
  } texts[] = {{r.DryWet, "25.0%"}, {r.Length, "2000 ms"}, {r.Size, "50.0%"},     {r.LowCut, "Off"},
               {r.HighCut, "Off"},  {r.Predelay, "0 ms"},  {r.Modulation, "Off"}, {r.Seed, "12345678"},
               {r.Complexity, "8"}, {r.DelayOrder, "Random"}};
  for (const Text& t : texts) {
    EXPECT_EQ(testutil::S(t.parameter.FormatValue(t.parameter.GetNormalized())), t.text);
  }
  EXPECT_EQ(testutil::S(r.Widening.FormatValue(0)), "Mono");
  EXPECT_EQ(testutil::S(r.LowCut.FormatValue(1e-3)), testutil::S(FormatFrequency(std::pow(10.0, r.LowCut.value.FromNormalized(1e-3)))));
  EXPECT_EQ(testutil::S(r.HighCut.FormatValue(1 - 1e-3)),
            testutil::S(FormatFrequency(std::pow(10.0, r.HighCut.value.FromNormalized(1 - 1e-3)))));
  EXPECT_EQ(r.modulationSpan, 240);
  struct Case {
    YParameter& parameter;
    double value;
    bool rebuilds;
  } cases[] = {{r.DryWet, 0.5, false},  {r.Gain, 3, false},       {r.Widening, 1, false},  {r.LowCut, 2, false},
               {r.HighCut, 3.5, false}, {r.Predelay, 0.2, false}, {r.Modulation, 0.5, false},
               {r.ModulationRate, 2, false}, {r.Seed, 7, true},   {r.Complexity, 3, true}, {r.Length, 1, true},
               {r.DelayFocus, 0.5, true}, {r.DampLowGain, -6, true}, {r.DelayOrder, 2, true}};
  for (const Case& c : cases) {
    rig.plugin->UpdateIfParametersChanged();
    SetByValue(c.parameter, c.value);
    EXPECT_EQ((rig.plugin->flagsB & YAudioPlugin::kParametersChanged) != 0, c.rebuilds)
        << testutil::S(YString(c.parameter.name));
  }
  // A rebuild regenerates the channels whose settings changed: a new seed gives a new sound.
  Rig before, after;
  SetByValue(after.R().Seed, 99);
  after.plugin->UpdateIfParametersChanged();
  EXPECT_NE(before.Run(Impulse(4000), 512)[0], after.Run(Impulse(4000), 512)[0]);
}

// The filters' and the widening's controls carry their colours; a module's change event that
// points at the recalculation request has the designer rebuilt at the next block.
TEST(YGlimmerhall, DisplayColoursAndTheRecalculationRequest) {
  Rig rig;
  YGlimmerhall& r = rig.R();
  struct Colour {
    YParameter& parameter;
    uint32_t colour;
  } colours[] = {{r.LowCut, 0xff007f1b}, {r.HighCut, 0xff007f1b}, {r.DampLow, 0xff007f1b},
                 {r.DampHigh, 0xff007f1b}, {r.Widening, 0xff007f7d}, {r.Size, 0}, {r.DryWet, 0}};
  for (const Colour& c : colours) EXPECT_EQ(c.parameter.colour, c.colour) << testutil::S(YString(c.parameter.name));
  rig.plugin->UpdateIfParametersChanged();
  ASSERT_EQ(rig.plugin->flagsB & YAudioPlugin::kParametersChanged, 0);
  YGlimmerhall::RequestRecalculate(rig.plugin);
  EXPECT_NE(rig.plugin->flagsB & YAudioPlugin::kParametersChanged, 0);
  rig.plugin->UpdateIfParametersChanged();
  EXPECT_EQ(rig.plugin->flagsB & YAudioPlugin::kParametersChanged, 0);
  YGlimmerhall::RequestRecalculate(nullptr);
}

TEST(YGlimmerhall, ANaNOrInfiniteSampleLeavesNoTraceAfterItsBlock) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Rig hit, clean;
    std::vector<float> x(8192, 0.0f);
    x[10] = 0.5f;
    std::vector<float> spoiled = x;
    spoiled[300] = bad;
    const auto y = hit.Run(spoiled, 512);
    const auto reference = clean.Run(x, 512);
    for (size_t i = 512; i < x.size(); ++i) {
      ASSERT_TRUE(std::isfinite(y[0][i]) && std::isfinite(y[1][i])) << i;
      ASSERT_EQ(y[0][i], reference[0][i]) << i;
    }
  }
}

TEST(YGlimmerhall, SettingsRoundTripAndTheModuleRunsInTheModularHost) {
  Rig from, to;
  for (YParameter* p : from.plugin->ownParameters) {
    if (p->GetStepCount() == 0) p->SetNormalized(0.3);
  }
  moduletest::StoreRoundTrip(*from.plugin, *to.plugin);
  ASSERT_EQ(from.plugin->ownParameters.count, 27);
  for (int32_t i = 0; i < from.plugin->ownParameters.count; ++i) {
    EXPECT_NEAR(from.plugin->ownParameters[i]->GetNormalized(), to.plugin->ownParameters[i]->GetNormalized(), 1e-9) << i;
  }

  std::vector<float> impulse(512, 0.0f);
  impulse[0] = 1.0f;
  const double late = moduletest::EnergyThroughModularHost<YGlimmerhall>("Glimmerhall", impulse, 20, 10, true);
  EXPECT_GT(late, 0.0) << "the reverb tail is heard through the host";
}

namespace {

struct GroupRequest {
  std::string name;
  int32_t kind = -1;
  YOnOffParameter* parameter = nullptr;
};
GroupRequest gGroupRequest;

struct NoPresets : YParameterGroupPresets {
  int32_t Randomize() override { return 7; }
  YCurrentPreset& GetCurrentPreset() override { return current; }
  YCurrentPreset current;
};

std::unique_ptr<YParameterGroupPresets> RecordGroup(YOnOffParameter& parameter, const YString& name,
                                                    int32_t kind) {
  gGroupRequest.parameter = &parameter;
  gGroupRequest.kind = kind;
  gGroupRequest.name.clear();
  for (int32_t i = 0; i < name.GetLength(); ++i) gGroupRequest.name += static_cast<char>(name.GetAt(i));
  return std::make_unique<NoPresets>();
}

}  // namespace

// The designer panel heads a parameter group with presets of its own.
TEST(YGlimmerhall, TheDesignerPanelHasGroupPresets) {
  SetGroupPresetsFactory(&RecordGroup);
  Rig rig;
  YGlimmerhall& r = rig.R();
  SetGroupPresetsFactory(nullptr);
  EXPECT_EQ(gGroupRequest.parameter, &r.Designer);
  EXPECT_EQ(gGroupRequest.name, "YGlimmerhallDesigner");
  EXPECT_EQ(gGroupRequest.kind, 3);
  ASSERT_NE(r.Designer.groupPresets, nullptr);
  EXPECT_EQ(r.Designer.RandomizeGroup(), 7);
}
