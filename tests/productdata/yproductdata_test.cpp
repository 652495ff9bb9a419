// The product as the library embeds it: the chain that the embedded modular state builds, the
// links of its multiparameters, what a host shows of them, and the sound of each effect mode
// rendered with a main input A and a side-chain B.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "control/ymultiparameter.h"
#include "core/yevent.h"
#include "modular/yaudiopluginmodular.h"
#include "modular/yprocessor.h"
#include "modules/yeffectmodules.h"
#include "multiband/ymultibandmodules.h"
#include "plugin/ytransportinfo.h"
#include "product/ycustomplugin.h"
#include "temp_files.h"
#include "text_util.h"

namespace {

using Slot = YAudioPluginModular::Processor;

const char* const kModes[16] = {"Filter", "Spectrum",  "Morph",    "Stereo",   "Pan",  "Transients",
                                "Dynamics", "Follower", "Liquid", "Multi",    "Diffuser", "Wash",
                                "Blur",   "Pitch",     "Shift",    "Redux"};
constexpr double kRate = 48000;
constexpr int32_t kBlock = 256;


struct Product {
  Product() {
    RegisterEffectModules();
    RegisterMultibandModules();
    plugin = std::make_unique<CustomPlugin>(YPluginCreationContext(nullptr, YString("Ombrivox"), YString()));
    plugin->Initialize();
    plugin->SampleRate = kRate;
    plugin->Setup();
    Drain();
  }
  // The posted changes (a chain switched on or off) run where a host's event drive runs them.
  static void Drain() {
    for (int32_t pass = 0; pass < 16 && GlobalEventQueue.GetCount() > 0; ++pass) GlobalEventQueue.ExecutePendingEvents();
  }
  YMultiParameter* Multi(int32_t index) { return plugin->MultiParameters[index]; }
  // As a host sets a parameter: by its row, taken up by the next blocks and the event drive.
  void SetRow(YParameter* parameter, double value) {
    plugin->BuildParameterTable(true);
    YParameterTable& table = plugin->GetTable();
    int32_t row = -1;
    for (int32_t i = 0; i < table.GetCount() && row < 0; ++i) {
      if (table[i].parameter == parameter) row = i;
    }
    ASSERT_GE(row, 0);
    plugin->SetParameterFromHost(0, row, value);
    const std::vector<std::vector<float>> silence(2, std::vector<float>(kBlock, 0.0f));
    for (int32_t pass = 0; pass < 3; ++pass) {
      Render(silence, silence);
      Drain();
    }
  }
  void Set(int32_t index, double value) { SetRow(&Multi(index)->GetValueParameter(), value); }
  Slot* Top(const char* id) { return static_cast<Slot*>(plugin->FindModuleById(YString::ConstructFromAscii(id))); }
  YAudioPluginModular* Wet() { return dynamic_cast<YAudioPluginModular*>(Top("Wet A/B")->Module); }
  Slot* ModeChain(int32_t n) { return static_cast<Slot*>(Wet()->FindModuleById(YString::ConstructFromAscii(kModes[n]))); }
  YAudioPluginModular* ModeHost(int32_t n) { return dynamic_cast<YAudioPluginModular*>(ModeChain(n)->Module); }

  // Stereo A and B in, stereo out, in blocks, as a host drives the plug-in core.
  std::vector<std::vector<float>> Render(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b) {
    const int32_t S = plugin->ChannelStride;
    const std::size_t length = a[0].size();
    std::vector<std::vector<float>> out(2, std::vector<float>(length, 0.0f));
    std::vector<std::vector<float>> in(static_cast<std::size_t>(2 * S), std::vector<float>(kBlock)),
        o(static_cast<std::size_t>(std::max(plugin->OutputBusCount, 1) * S), std::vector<float>(kBlock));
    for (std::size_t done = 0; done < length; done += kBlock) {
      const int32_t n = static_cast<int32_t>(std::min<std::size_t>(kBlock, length - done));
      for (int32_t c = 0; c < 2; ++c) {
        for (int32_t i = 0; i < n; ++i) {
          in[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(c)][done + static_cast<std::size_t>(i)];
          in[static_cast<std::size_t>(S + c)][static_cast<std::size_t>(i)] = b[static_cast<std::size_t>(c)][done + static_cast<std::size_t>(i)];
        }
      }
      std::vector<float*> ip, op;
      for (auto& v : in) ip.push_back(v.data());
      for (auto& v : o) op.push_back(v.data());
      YAudioPluginBase::ProcessCore(plugin.get(), ip.data(), op.data(), n, YTransportInfo());
      for (int32_t c = 0; c < 2; ++c) {
        std::copy(o[static_cast<std::size_t>(c)].begin(), o[static_cast<std::size_t>(c)].begin() + n,
                  out[static_cast<std::size_t>(c)].begin() + static_cast<std::ptrdiff_t>(done));
      }
    }
    return out;
  }

  std::unique_ptr<CustomPlugin> plugin;
};

// ---- the test pair: a plucked chord on A, a breathy noise pad on B ----

std::vector<std::vector<float>> Chord(std::size_t length) {
  std::vector<std::vector<float>> x(2, std::vector<float>(length));
  const double notes[3] = {220.0, 277.18, 329.63};
  for (std::size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double pluck = std::exp(-3.0 * std::fmod(t, 0.5));
    double v = 0;
    for (double f : notes) v += std::sin(2 * M_PI * f * t) + 0.3 * std::sin(4 * M_PI * f * t);
    x[0][i] = static_cast<float>(0.12 * pluck * v);
    x[1][i] = static_cast<float>(0.12 * pluck * v * 0.8);
  }
  return x;
}

std::vector<std::vector<float>> Pad(std::size_t length) {
  std::vector<std::vector<float>> x(2, std::vector<float>(length));
  uint32_t state[2] = {12345u, 67890u};
  float low[2] = {0, 0};
  for (std::size_t i = 0; i < length; ++i) {
    for (int c = 0; c < 2; ++c) {
      state[c] = state[c] * 1664525u + 1013904223u;
      const float white = static_cast<float>(state[c] >> 8) / 16777216.0f * 2 - 1;
      low[c] += 0.2f * (white - low[c]);
      x[static_cast<std::size_t>(c)][i] = 0.25f * low[c];
    }
  }
  return x;
}

double Rms(const std::vector<float>& x, std::size_t from = 0) {
  double s = 0;
  for (std::size_t i = from; i < x.size(); ++i) s += double(x[i]) * x[i];
  return std::sqrt(s / static_cast<double>(std::max<std::size_t>(x.size() - from, 1)));
}

// The level of the band [lo, hi] Hz of channel x from `from` on, by a plain DFT of the bins.
double Band(const std::vector<float>& x, double lo, double hi, std::size_t from) {
  const std::size_t n = 8192;
  if (x.size() < from + n) return 0;
  double total = 0;
  for (int32_t k = static_cast<int32_t>(lo * n / kRate); k <= static_cast<int32_t>(hi * n / kRate); ++k) {
    std::complex<double> sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / n);
      sum += w * x[from + i] * std::polar(1.0, -2 * M_PI * k * static_cast<double>(i) / n);
    }
    total += std::norm(sum);
  }
  return std::sqrt(total);
}

}  // namespace

TEST(ProductData, TheEmbeddedChainHasItsProcessorsModesAndMultiparameters) {
  Product p;
  ASSERT_EQ(p.plugin->GetProcessorCount(), 6);
  for (const char* id : {"A", "B", "Dry A/B", "Wet A/B", "Dry/Wet", "Volume & panorama 1"}) {
    EXPECT_NE(p.Top(id), nullptr) << id;
  }
  ASSERT_EQ(p.Wet()->Effects.count, 16);
  for (int32_t n = 0; n < 16; ++n) {
    Slot* chain = p.ModeChain(n);
    EXPECT_EQ(p.Wet()->GetCell(0, n), chain) << kModes[n];
    EXPECT_EQ(testutil::S(chain->CatalogEntry->ShortName), "Modular extended");
    EXPECT_EQ(testutil::S(p.ModeHost(n)->MultiParameters[0]->Name), "A/B");
    EXPECT_EQ(testutil::S(p.ModeHost(n)->MultiParameters[1]->Name), "Invert");
  }
  ASSERT_EQ(p.plugin->MultiParameters.count, 9);
  const char* names[9] = {"A/B", "Mode", "Dry/Wet", "Invert", "A Gain", "B Gain", "Out Gain", "Input A", "Input B"};
  for (int32_t i = 0; i < 9; ++i) {
    YMultiParameter* m = p.Multi(i);
    EXPECT_EQ(testutil::S(m->Name), names[i]);
    EXPECT_EQ((m->GetValueParameter().optionsA & YValueEvent::kHostVisible) != 0, i < 7) << names[i];
    EXPECT_FALSE(m->Info.IsEmpty()) << names[i];
  }
  EXPECT_EQ(p.Multi(1)->BankCount, 16);
  for (int32_t n = 0; n < 16; ++n) EXPECT_EQ(testutil::S(p.Multi(1)->BankNames[n]), kModes[n]);
}

TEST(ProductData, EveryLinkReachesTheParameterItNames) {
  Product p;
  std::vector<YAudioPlugin*> owners = {p.plugin.get()};
  for (int32_t n = 0; n < 16; ++n) owners.push_back(p.ModeHost(n));
  int32_t links = 0;
  for (YAudioPlugin* owner : owners) {
    owner->BuildParameterTable(true);
    for (YMultiParameter* m : owner->MultiParameters) {
      for (YParameterLink* link : m->Links) {
        ++links;
        ASSERT_GE(link->TargetIndex, 0) << testutil::S(link->ParameterName);
        ASSERT_LT(link->TargetIndex, owner->GetTable().GetCount()) << testutil::S(link->ParameterName);
        EXPECT_EQ(owner->GetTable()[link->TargetIndex].name, testutil::S(link->ParameterName));
      }
    }
  }
  EXPECT_GT(links, 100);
}

TEST(ProductData, ModeBankNEnablesChainNOnly) {
  Product p;
  for (int32_t n : {0, 3, 9, 15, 6}) {
    p.Set(1, n / 15.0);
    for (int32_t c = 0; c < 16; ++c) EXPECT_EQ(p.ModeChain(c)->Enabled.IsOn(), c == n) << n << " " << c;
    EXPECT_EQ(testutil::S(p.Multi(1)->GetValueParameter().GetValueText()), kModes[n]);
  }
}

// A bank switch re-applies the multiparameters its slot lists: a target moved away from what
// its multiparameter sets comes back with the switch.
TEST(ProductData, ABankSwitchReappliesTheListedMultiparameters) {
  Product p;
  YMultiParameter* dryWet = p.Multi(2);
  ASSERT_GT(dryWet->Links.count, 0);
  YParameter* target = dryWet->Links[0]->GetTarget();
  ASSERT_NE(target, nullptr);
  const double applied = target->GetNormalized();
  EXPECT_DOUBLE_EQ(applied, 1.0);
  target->SetNormalized(0.1);
  ASSERT_NEAR(target->GetNormalized(), 0.1, 1e-12);
  Slot* a = p.Top("A");
  a->BankUpdateMP = YString("3");
  a->BankCount = 2;
  a->UpdateBanks(true);
  a->Bank.value.Set(1);
  a->OnBankChanged(nullptr);
  ASSERT_EQ(a->CurrentBank, 1);
  EXPECT_DOUBLE_EQ(target->GetNormalized(), applied);
}

TEST(ProductData, HostsSeeTheParametersByNameRangeAndText) {
  Product p;
  struct Row {
    int32_t index;
    double value;
    const char* text;
  } rows[] = {
      {0, 0, "A"}, {1, 0, "Filter"}, {1, 1, "Redux"}, {1, 13 / 15.0, "Pitch"}, {2, 1, "100.0%"}, {2, 0.5, "50.0%"},
      {3, 0, "Off"}, {3, 1, "On"}, {0, 1, "B"}, {0, 0.5, "50% A, 50% B"}, {4, 0.5, "0.00 dB"}, {4, 1, "+24.00 dB"}, {5, 0, "-24.00 dB"}, {6, 0.5, "0.00 dB"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(testutil::S(p.Multi(r.index)->GetValueParameter().FormatValue(r.value)), r.text) << r.index << " " << r.value;
  }
  // Hosts offer "Mode" as its sixteen steps and "Invert" as a switch; the rest are continuous.
  const int32_t steps[7] = {0, 16, 0, 2, 0, 0, 0};
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(p.Multi(i)->GetValueParameter().GetStepCount(), steps[i]) << i;
}

TEST(ProductData, TheCommittedStateIsWhatTheAuthoringToolWrites) {
  const std::string out = testutil::TempDirectory() + "/modularstate_" + std::to_string(::getpid()) + ".xml";
  const std::string command = std::string(OMBRIVOX_AUTHORSTATE) + " " + OMBRIVOX_SOURCE_DIR "/data/descriptor.xml " + out;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_TRUE(testutil::ReadFile(out) == testutil::ReadFile(OMBRIVOX_SOURCE_DIR "/data/modularstate.xml"))
      << "data/modularstate.xml is not what tools/authorstate builds: run the target author_modularstate";
  std::remove(out.c_str());
}

// ---- the sound of every mode ----

namespace {

// The delay of the output against the dry A/B mix, found where the two match best.
int32_t Lag(const std::vector<float>& out, const std::vector<float>& a, const std::vector<float>& b, double ab) {
  int32_t best = 0;
  double bestError = 1e300;
  for (int32_t lag = 0; lag <= 8192; ++lag) {
    double error = 0;
    for (std::size_t i = 20000; i < 21000; ++i) {
      const double d = out[i] - ((1 - ab) * a[i - static_cast<std::size_t>(lag)] + ab * b[i - static_cast<std::size_t>(lag)]);
      error += d * d;
    }
    if (error < bestError) {
      bestError = error;
      best = lag;
    }
  }
  return best;
}

struct Take {
  std::vector<std::vector<float>> a, b, out;
  // Measured, and as the plug-in reports it.
  int32_t latency = 0;
  int32_t reported = 0;
};

// The mode at an A/B position (and the chain's own multiparameters set as given), rendered
// with the test pair; the first half second (the spectral frames' latency and the reverb's
// build-up) is left out of the measures.
constexpr std::size_t kLength = 36000;
constexpr std::size_t kSettled = 12000;

Take RenderMode(int32_t mode, double ab, std::vector<std::pair<int32_t, double>> own = {}, double dryWet = 1,
                std::size_t silentFrom = kLength) {
  Product p;
  p.Set(1, mode / 15.0);
  p.Set(2, dryWet);
  p.Set(0, ab);
  for (auto [index, value] : own) p.SetRow(&p.ModeHost(mode)->MultiParameters[index]->GetValueParameter(), value);
  // What a host's timer does after a change of the chain's latency.
  p.plugin->RecheckLatency(true, false);
  Take t{Chord(kLength), Pad(kLength), {}, 0};
  for (std::vector<float>& channel : t.a) std::fill(channel.begin() + static_cast<std::ptrdiff_t>(silentFrom), channel.end(), 0.0f);
  for (std::vector<float>& channel : t.b) std::fill(channel.begin() + static_cast<std::ptrdiff_t>(silentFrom), channel.end(), 0.0f);
  t.out = p.Render(t.a, t.b);
  t.latency = Lag(t.out[0], t.a[0], t.b[0], ab);
  t.reported = p.plugin->GetLatency();
  return t;
}

// The level of the band of the channels' mid signal, once settled.
double Mid(const std::vector<std::vector<float>>& x, double lo, double hi) {
  std::vector<float> m(x[0].size());
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = 0.5f * (x[0][i] + x[1][i]);
  return Band(m, lo, hi, kSettled);
}

double SideShare(const std::vector<std::vector<float>>& x) {
  std::vector<float> m(x[0].size()), s(x[0].size());
  for (std::size_t i = 0; i < m.size(); ++i) {
    m[i] = 0.5f * (x[0][i] + x[1][i]);
    s[i] = 0.5f * (x[0][i] - x[1][i]);
  }
  return Rms(s, kSettled) / std::max(Rms(m, kSettled), 1e-12);
}

}  // namespace

TEST(ProductData, EveryModeSoundsCleanAndTheSameEachTime) {
  for (int32_t mode = 0; mode < 16; ++mode) {
    const Take t = RenderMode(mode, 0.5);
    double dc = 0;
    for (int32_t c = 0; c < 2; ++c) {
      const std::vector<float>& x = t.out[static_cast<std::size_t>(c)];
      for (float v : x) {
        ASSERT_TRUE(std::isfinite(v)) << kModes[mode];
        // The plug-in clips to its output ceiling, 0 dBFS.
        ASSERT_LE(std::fabs(v), 1.0f) << kModes[mode];
      }
      for (std::size_t i = kSettled; i < x.size(); ++i) dc += x[i];
    }
    dc /= 2.0 * static_cast<double>(kLength - kSettled);
    EXPECT_GT(Rms(t.out[0], kSettled), 0.01) << kModes[mode];
    EXPECT_LT(std::fabs(dc), 2e-3) << kModes[mode];
    EXPECT_TRUE(RenderMode(mode, 0.5).out == t.out) << kModes[mode] << " is not deterministic";
  }
}

TEST(ProductData, DryWetZeroGivesTheDryMixExactly) {
  // Delayed by the latency that the plug-in reports, which the dry path takes on from the
  // mode's chain, once the ratios have glided to their new values.
  for (double ab : {0.0, 0.3, 1.0}) {
    const Take t = RenderMode(13, ab, {}, 0);
    // Pitch's frames of 4096 samples.
    EXPECT_EQ(t.reported, 4096);
    EXPECT_EQ(t.latency, t.reported);
    for (int32_t c = 0; c < 2; ++c) {
      for (std::size_t i = static_cast<std::size_t>(t.latency) + 1024; i < kLength; ++i) {
        const std::size_t j = i - static_cast<std::size_t>(t.latency);
        const double want = (1 - ab) * t.a[static_cast<std::size_t>(c)][j] + ab * t.b[static_cast<std::size_t>(c)][j];
        ASSERT_NEAR(t.out[static_cast<std::size_t>(c)][i], want, 1e-5) << ab << " " << i;
      }
    }
  }
}

TEST(ProductData, EachModeDoesWhatItsNameSays) {
  // A/B at 0 leaves the chord alone in modes that only cross A with B.
  // (Multi's analog crossover sums back flat in level but not in phase, so it is left out.)
  for (int32_t mode : {0, 1, 3, 4, 5, 8}) {
    const Take t = RenderMode(mode, 0);
    for (std::size_t i = kSettled; i < kLength; i += 97) {
      ASSERT_NEAR(t.out[0][i], t.a[0][i - static_cast<std::size_t>(t.latency)], 0.05) << kModes[mode] << " " << i;
    }
  }
  {
    // Filter halfway: the chord's low notes stay, B fills the top, both at their own level
    // (within 1 dB): the split is no crossfade.
    const Take t = RenderMode(0, 0.5);
    EXPECT_GT(Mid(t.out, 200, 240), 0.89 * Mid(t.a, 200, 240));
    EXPECT_GT(Mid(t.out, 6000, 8000), 0.89 * Mid(t.b, 6000, 8000));
    EXPECT_LT(Mid(t.out, 6000, 8000), 1.12 * Mid(t.b, 6000, 8000));
  }
  {
    // Pitch at A with "Up" full: the chord's lowest note sounds an octave up, not at its own.
    const Take t = RenderMode(13, 0, {{3, 1.0}});
    EXPECT_GT(Mid(t.out, 430, 450), 3 * Mid(t.out, 210, 230));
  }
  {
    // Shift at A by "Up": the chord's partials leave their places.
    const Take t = RenderMode(14, 0, {{3, 0.3}});
    EXPECT_LT(Mid(t.out, 210, 230), 0.3 * Mid(t.a, 210, 230));
  }
  {
    // Stereo halfway: the mid comes from B, the side from A; B's mid has a share of side that
    // the result no longer has.
    const Take t = RenderMode(3, 0.5);
    EXPECT_LT(SideShare(t.out), 0.8 * SideShare(t.b));
  }
  {
    // Wash: the chord keeps its level through the reverb, and rings on for a good while after
    // the input stops, where the dry path falls silent at once.
    const Take dry = RenderMode(11, 0, {}, 0, 24000);
    const Take t = RenderMode(11, 0, {}, 1, 24000);
    auto level = [](const std::vector<float>& x, std::size_t from, std::size_t to) {
      return Rms(std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(from), x.begin() + static_cast<std::ptrdiff_t>(to)));
    };
    const double playing = level(t.out[0], kSettled, 24000);
    EXPECT_GT(playing, 0.5 * level(dry.out[0], kSettled, 24000));
    // From an eighth of a second after the input stopped.
    EXPECT_GT(level(t.out[0], 30000, kLength), 0.2 * playing);
    EXPECT_LT(level(dry.out[0], 24000 + kBlock + static_cast<std::size_t>(dry.reported), kLength), 1e-6);
  }
  {
    // Redux: the crusher and the reducer put energy far above the chord's partials.
    const Take t = RenderMode(15, 0);
    EXPECT_GT(Mid(t.out, 3000, 9000), 10 * Mid(t.a, 3000, 9000));
  }
  {
    // Morph halfway differs from the plain crossfade of A and B.
    const Take t = RenderMode(2, 0.5);
    double difference = 0;
    for (std::size_t i = kSettled; i < kLength; ++i) {
      const double plain = 0.5 * (t.a[0][i] + t.b[0][i]);
      difference += (t.out[0][i] - plain) * (t.out[0][i] - plain);
    }
    EXPECT_GT(std::sqrt(difference / (kLength - kSettled)), 0.1 * Rms(t.a[0], kSettled));
  }
}
TEST(ProductData, AFreshInstanceLetsNothingOfBThroughAtA) {
  // From its first sample: nothing glides in from the modules' construction values (a ratio
  // that started halfway would let half of B through and fade it out over the first block).
  for (double dryWet : {1.0, 0.0}) {
    Product p;
    if (dryWet == 0.0) {
      p.Multi(2)->GetValueParameter().SetNormalized(0);
      p.Multi(2)->PropagateValue(false, true);
    }
    const std::vector<std::vector<float>> a(2, std::vector<float>(kBlock, 0.0f)), b(2, std::vector<float>(kBlock, 0.5f));
    const auto out = p.Render(a, b);
    for (int32_t c = 0; c < 2; ++c) {
      for (float v : out[static_cast<std::size_t>(c)]) ASSERT_EQ(v, 0.0f) << dryWet;
    }
  }
}

namespace {

// The input meters show their floor on silence from the first look at them, before any
// signal has passed (they are not the stored value of a previous run), and follow a signal.
TEST(ProductData, TheInputMetersRestAtTheirFloorOnSilence) {
  Product p;
  for (int32_t m : {7, 8}) EXPECT_EQ(p.Multi(m)->Value.GetNormalized(), 0.0) << "before any block, meter " << m;
  const std::vector<std::vector<float>> silence(2, std::vector<float>(kBlock * 8, 0.0f));
  for (int32_t pass = 0; pass < 4; ++pass) {
    p.Render(silence, silence);
    Product::Drain();
    for (int32_t m : {7, 8}) EXPECT_EQ(p.Multi(m)->Value.GetNormalized(), 0.0) << "silent pass " << pass << ", meter " << m;
  }
  std::vector<std::vector<float>> sine(2, std::vector<float>(kBlock * 8));
  for (std::size_t i = 0; i < sine[0].size(); ++i) sine[0][i] = sine[1][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / kRate));
  p.Render(sine, sine);
  Product::Drain();
  for (int32_t m : {7, 8}) EXPECT_GT(p.Multi(m)->Value.GetNormalized(), 0.3) << "meter " << m << " with a -6 dBFS sine";
}

}  // namespace
