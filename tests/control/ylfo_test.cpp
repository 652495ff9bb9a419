// The modulators in a plug-in: their parameters and rows, the shape oscillator's phase over
// long runs, the random kind's dependence on the song position, the follower and envelope
// on audio, the targets of their links, their settings element and the audio path's
// freedom from allocations.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control/link_host.h"
#include "control/midi_fixture.h"
#include "control/yexposedshapeparameters.h"
#include "control/ylfo.h"
#include "control/ymodulatoranalyzer.h"
#include "dsp/ypitchtracker.h"
#include "heap_watch.h"
#include "io/yarchive.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"
#include "plugin/yanalyzerset.h"
#include "plugin/yundo.h"
#include "text_util.h"

namespace {

using testutil::S;

using linkhost::T;
using YLFO = YAudioPlugin::YLFO;

constexpr double kTwoPi = 6.283185307179586;

// A plug-in with target parameters T0.. and modulators, set up at 48 kHz.
class ModPlugin : public linkhost::LinkHostPlugin {
 public:
  explicit ModPlugin(int modulators = 2, int inputs = 1, const YAutomationOptions* options = nullptr)
      : LinkHostPlugin(4, 0) {
    if (options != nullptr) settings->automation = *options;
    ModulatorCount = modulators;
    InputBusCount = inputs;
    withBuiltIns = true;
    Initialize();
    SampleRate = 48000;
    Setup();
  }
  YLFO& Mod(int i) { return *Modulators[i]; }
  // A link from the modulator to Tn over the whole range (Value 0 to MaxValue 1).
  YParameterLink& Link(YLFO& lfo, int target) {
    auto* link = new YParameterLink(this);
    link->ParameterName = T("T" + std::to_string(target));
    link->ResolveTarget();
    link->Value.value.Set(0);
    link->MaxValue.value.Set(1);
    lfo.Links.Add(link);
    lfo.RefreshLinkOwners();
    return *link;
  }
  YParameter& Target(int n) { return *GetTable()[FindParameterIndexByName(T("T" + std::to_string(n)))].parameter; }
  // A link from the modulator to the row of that name.
  YParameterLink& LinkTo(YLFO& lfo, const std::string& row) {
    auto* link = new YParameterLink(this);
    link->ParameterName = T(row);
    link->ResolveTarget();
    link->Value.value.Set(0);
    link->MaxValue.value.Set(1);
    lfo.Links.Add(link);
    lfo.RefreshLinkOwners();
    return *link;
  }
  int32_t Row(const std::string& parameterName) { return GetParameterIndex(T(parameterName)); }
  // The table built again, as after a load.
  bool Rebuild() {
    const bool changed = ClearParametersAndReport();
    RegisterParameters();
    ResolveParameterReferences();
    return changed;
  }
};

YXmlItem* Stored(YLFO& lfo, YXmlItem& root) {
  YXmlItem* element = root.GetOrAddSubItem(YString("LFO0"));
  YArchive archive{YArchive::Storing, element};
  lfo.StoreSettings(archive);
  lfo.StoreParameters(archive);
  return element;
}

void Load(YLFO& lfo, YXmlItem* element) {
  YArchive archive{0, element};
  lfo.StoreSettings(archive);
  lfo.StoreParameters(archive);
}

TEST(YLFO, ASineModulatorFollowsItsClosedFormForTenMinutes) {
  for (int32_t block : {1, 64, 4096}) {
    ModPlugin p(1);
    YLFO& lfo = p.Mod(0);
    lfo.frequency.value.Set(1.0);
    const int64_t total = int64_t{48000} * 600;
    double worst = 0;
    for (int64_t at = 0; at < total; at += block) {
      lfo.Process(nullptr, block, 0);
      // The value of a block is the shape at the block's start: phase 1 + at / 48000.
      const double expected = std::sin(kTwoPi * std::fmod(static_cast<double>(at) / 48000.0, 1.0));
      worst = std::max(worst, std::fabs(lfo.value - expected));
    }
    EXPECT_LT(worst, 1e-6) << block;
  }
}

TEST(YLFO, ARandomModulatorIsAFunctionOfTheSongPosition) {
  // Catmull-Rom through the hashed steps, from a numpy model of the random kind.
  const struct {
    double position;
    double value;
  } kCases[] = {{0.0, 0.9228503852903029},
                {0.3, 1.0},
                {1.75, 0.7806401159685663},
                {10.5, -0.11175516899366744},
                {123.25, -0.3219882505531395}};
  ModPlugin p(1);
  YLFO& lfo = p.Mod(0);
  lfo.mode = kModulatorRandom;
  std::vector<double> first;
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& c : kCases) {
      p.transport.position = c.position;
      p.transport.tempo = 120;
      lfo.Process(nullptr, 64, 0);
      EXPECT_NEAR(lfo.value, c.value, 1e-12) << c.position;
      if (pass == 0) {
        first.push_back(lfo.value);
      } else {
        EXPECT_EQ(lfo.value, first[&c - kCases]) << c.position;
      }
    }
  }
  // With true randomness the same positions give new values.
  lfo.random.trueRandom = true;
  int differ = 0;
  for (const auto& c : kCases) {
    p.transport.position = c.position + 1000;
    lfo.Process(nullptr, 64, 0);
    p.transport.position = c.position + 2000;
    lfo.Process(nullptr, 64, 0);
    if (std::fabs(lfo.value - c.value) > 1e-9) ++differ;
  }
  EXPECT_GT(differ, 0);
}

TEST(YLFO, LinksMoveTheirTargetsByRangeMode) {
  // M = -1 ... 1 at the shape's zero, peak and trough; Value 0.4, Range 0.5, MaxValue 0.9.
  const struct {
    int mode;
    double phase;
    double expected;
  } kCases[] = {
      {0, 0.25, 0.4 + 0.25}, {0, 0.75, 0.4 - 0.25}, {1, 0.25, 0.65}, {2, 0.0, 0.4 + 0.5 * 0.5},
      {3, 0.25, 0.4 - 0.4},  {4, 0.75, 0.4},        {4, 0.25, 0.9},
  };
  for (const auto& c : kCases) {
    ModPlugin p(1);
    YLFO& lfo = p.Mod(0);
    YParameterLink& link = p.Link(lfo, 0);
    link.FullRange = c.mode;
    link.Value.value.Set(0.4);
    link.MaxValue.value.Set(0.9);
    link.Range.value.Set(0.5);
    lfo.phase = 1.0 + c.phase;
    lfo.Process(nullptr, 0, 0);
    EXPECT_NEAR(p.Target(0).GetNormalized(), c.expected, 1e-6) << c.mode << " " << c.phase;
  }
}

TEST(YLFO, AZeroLengthBlockWritesTheTargetsAndKeepsThePhase) {
  ModPlugin p(1);
  YLFO& lfo = p.Mod(0);
  p.Link(lfo, 0);
  lfo.phase = 1.25;
  lfo.Process(nullptr, 0, 0);
  EXPECT_DOUBLE_EQ(lfo.phase, 1.25);
  EXPECT_NEAR(p.Target(0).GetNormalized(), 1.0, 1e-6);
}

TEST(YLFO, TheFollowerTrailsItsInputByOneBlockAndMapsLevels) {
  ModPlugin p(1);
  YLFO& lfo = p.Mod(0);
  lfo.mode = kModulatorFollower;
  lfo.follower.followerMode = kFollowerLogarithmic;
  lfo.Setup();
  std::vector<float> silent(256, 0.0f), loud(256, 0.5f);
  float* in[2];
  in[0] = silent.data();
  in[1] = silent.data();
  lfo.Process(in, 256, 2);
  EXPECT_DOUBLE_EQ(lfo.value, -1.0);
  in[0] = loud.data();
  in[1] = loud.data();
  lfo.Process(in, 256, 2);
  // The step shows in the block after it.
  EXPECT_DOUBLE_EQ(lfo.value, -1.0);
  for (int i = 0; i < 40; ++i) lfo.Process(in, 256, 2);
  // A settled level of 0.5 on the -50..0 dB scale.
  const double expected = 2 * (20 * std::log10(0.5) + 50) / 50 - 1;
  EXPECT_NEAR(lfo.value, expected, 0.02);
  // The analyzer's side chain belongs to the plug-in.
  ASSERT_NE(lfo.analyzer, nullptr);
  EXPECT_EQ(lfo.analyzer->eq.Owner, &p);
}

TEST(YLFO, AudioGatesStartAndReleaseTheEnvelope) {
  ModPlugin p(1);
  YLFO& lfo = p.Mod(0);
  lfo.mode = kModulatorEnvelope;
  lfo.Setup();
  std::vector<float> silent(512, 0.0f), loud(512, 0.5f);
  float* quiet[2] = {silent.data(), silent.data()};
  float* noisy[2] = {loud.data(), loud.data()};
  for (int i = 0; i < 4; ++i) lfo.Process(quiet, 512, 2);
  EXPECT_EQ(lfo.envelope.gateState, 0);
  EXPECT_DOUBLE_EQ(lfo.envelopeValue, 0.0);
  for (int i = 0; i < 20; ++i) lfo.Process(noisy, 512, 2);
  EXPECT_EQ(lfo.envelope.gateState, 1);
  EXPECT_NEAR(lfo.envelopeValue, 1.0, 1e-9);
  for (int i = 0; i < 200; ++i) lfo.Process(quiet, 512, 2);
  EXPECT_EQ(lfo.envelope.gateState, 0);
  EXPECT_NEAR(lfo.envelopeValue, 0.0, 1e-9);
}

TEST(YLFO, AnEmptySideChainLeavesTheFollowerWhereItWas) {
  ModPlugin p(1, 2);
  YLFO& lfo = p.Mod(0);
  lfo.mode = kModulatorFollower;
  lfo.sideChain.SetOn(true);
  lfo.Setup();
  std::vector<float> loud(128, 0.9f);
  float* in[2] = {loud.data(), loud.data()};
  // Main channels only: the side-chain bus brings none.
  lfo.Process(in, 128, p.InternalChannelCount);
  lfo.Process(in, 128, p.InternalChannelCount);
  EXPECT_TRUE(std::isfinite(lfo.value));
  EXPECT_DOUBLE_EQ(lfo.followerValue, 0.0);
}

// A feedback channel that a processor slot filled replaces the inputs of an analysing kind
// while the plug-in offers feedback channels; its content is taken once.
TEST(YLFO, AFeedbackChannelReplacesTheInputsWhileThePlugInOffersIt) {
  const struct {
    const char* name;
    bool offered;
    int32_t channel;
    bool hearsTheTap;
  } cases[] = {
      {"the third channel", true, 3, true},
      {"not offered", false, 3, false},
      {"no channel", true, 0, false},
      {"beyond the taps", true, 17, false},
      {"negative", true, -4, false},
  };
  for (const auto& c : cases) {
    ModPlugin p(1);
    p.settings->analyzerTaps = std::make_unique<YAnalyzerTaps>();
    YAnalyzerTap& tap = p.settings->analyzerTaps->slots[2];
    tap.Reserve(256, 2);
    p.SetFeedbackChannelsOffered(c.offered);
    YLFO& lfo = p.Mod(0);
    lfo.mode = kModulatorFollower;
    lfo.follower.followerMode = kFollowerLogarithmic;
    lfo.feedbackChannel = c.channel;
    lfo.Setup();
    std::vector<float> silent(256, 0.0f);
    float* in[2] = {silent.data(), silent.data()};
    for (int i = 0; i < 40; ++i) {
      ASSERT_TRUE(tap.Prepare(256, 2));
      for (int j = 0; j < 2; ++j) std::fill(tap.channels[j], tap.channels[j] + 256, 0.5f);
      lfo.Process(in, 256, 2);
      if (c.hearsTheTap) {
        EXPECT_EQ(tap.sampleCount, 0) << c.name;
      }
    }
    const double loud = 2 * (20 * std::log10(0.5) + 50) / 50 - 1;
    EXPECT_NEAR(lfo.value, c.hearsTheTap ? loud : -1.0, 0.02) << c.name;
    if (!c.hearsTheTap) continue;
    // Nothing collected since: the follower keeps its level rather than hear the inputs.
    for (int i = 0; i < 5; ++i) lfo.Process(in, 256, 2);
    EXPECT_NEAR(lfo.value, loud, 0.02) << c.name;
  }
}

// The channel is stored in the "Envelope" element in every kind, only while the plug-in
// offers feedback channels, and a Pitch modulator loads it after its reset.
TEST(YLFO, TheFeedbackChannelIsStoredOnlyWhereItIsOffered) {
  for (const bool offered : {true, false}) {
    for (const int kind : {kModulatorNormal, kModulatorFollower, kModulatorPitch}) {
      ModPlugin a(1), b(1);
      a.SetFeedbackChannelsOffered(offered);
      b.SetFeedbackChannelsOffered(offered);
      YLFO& lfo = a.Mod(0);
      lfo.mode = kind;
      lfo.feedbackChannel = 3;
      a.Link(lfo, 1);
      YXmlItem root;
      YXmlItem* element = Stored(lfo, root);
      YXmlItem* envelope = element->FindSubItem(YString("Envelope"));
      const int32_t stored = envelope != nullptr ? yxml::ReadInt(*envelope, "FeedbackChannel", 0) : 0;
      EXPECT_EQ(stored, offered ? 3 : 0) << kind;
      YLFO& back = b.Mod(0);
      Load(back, element);
      EXPECT_EQ(back.feedbackChannel, offered ? 3 : 0) << kind;
    }
  }
}

TEST(YLFO, ParametersAndResetWithAndWithoutInputs) {
  for (int inputs : {0, 1}) {
    ModPlugin p(2, inputs);
    YLFO& lfo = p.Mod(1);
    EXPECT_EQ(lfo.envelope.triggerSource, inputs) << inputs;
    EXPECT_EQ(S(lfo.GetGroupName()), "Modulators - Mod 2");
    EXPECT_EQ(S(lfo.random.phaseShift.GetValueText()).find("270"), 0u);
    EXPECT_NEAR(lfo.frequency.value.FromNormalized(0.5), 0.001 + 99.999 * 0.0625, 1e-9);
    const bool named = !lfo.pitch.fftSize.GetName(false).IsEmpty();
    EXPECT_EQ(named, inputs == 1);
    p.Link(lfo, 0);
    lfo.enabled.SetOn(true);
    lfo.CreateParameters();
    EXPECT_EQ(lfo.GetLinkCount(), 0);
    EXPECT_FALSE(lfo.enabled.IsOn());
  }
}

TEST(YLFO, EveryModulatorBorrowsOneCopyOfTheHelpTextsAndNamesAndAChangeStaysWithItsOwn) {
  ModPlugin first(2), second(1);
  const struct {
    const char* name;
    YParameter& (*of)(YLFO&);
  } cases[] = {
      {"Frequency", [](YLFO& m) -> YParameter& { return m.frequency; }},
      {"Side-chain", [](YLFO& m) -> YParameter& { return m.sideChain; }},
      {"FFT size", [](YLFO& m) -> YParameter& { return m.pitch.fftSize; }},
      {"Level min", [](YLFO& m) -> YParameter& { return m.follower.levelMin; }},
      {"Bandpass max", [](YLFO& m) -> YParameter& { return m.envelope.bandPassMax; }},
      {"Attack", [](YLFO& m) -> YParameter& { return m.envelope.adsrParameters.attack; }},
  };
  for (const auto& c : cases) {
    YParameter& a = c.of(first.Mod(0));
    YParameter& b = c.of(first.Mod(1));
    YParameter& other = c.of(second.Mod(0));
    EXPECT_EQ(S(a.GetName(false)), c.name);
    EXPECT_EQ(S(other.GetName(false)), c.name);
    const YString help = a.GetHelpText();
    // The envelope's stages have no help text of their own.
    if (!help.IsEmpty()) {
      EXPECT_TRUE(help.IsNarrow()) << c.name;
      EXPECT_EQ(b.GetHelpText().GetNarrow(), help.GetNarrow()) << c.name;
      EXPECT_EQ(other.GetHelpText().GetNarrow(), help.GetNarrow()) << c.name;
    }
  }
  // A text changed in one modulator is its own: the others keep theirs.
  const std::string help = S(second.Mod(0).frequency.GetHelpText());
  ASSERT_FALSE(help.empty());
  first.Mod(0).frequency.helpText = YShortString(T("Changed help"));
  YString longer = first.Mod(1).frequency.GetHelpText();
  longer.Append(T(" and more"));  // writes to a copy, never to the borrowed text
  first.Mod(1).frequency.helpText = YShortString(longer);
  EXPECT_EQ(S(first.Mod(0).frequency.GetHelpText()), "Changed help");
  EXPECT_EQ(S(first.Mod(1).frequency.GetHelpText()), help + " and more");
  EXPECT_EQ(S(second.Mod(0).frequency.GetHelpText()), help);
}

TEST(YLFO, RowsCarryTheGroupNamesAndOrderValues) {
  ModPlugin p(2);
  const struct {
    const char* name;
    int order;
  } kRows[] = {{"Modulators - Mod 2 - Enabled", 0},
               {"Modulators - Mod 1 - Frequency", 0},
               {"Modulators - Mod 1 - MIDI reset parameter", 120000},
               {"Modulators - Mod 1 - Follower - Delay", 100300},
               {"Modulators - Mod 1 - Pitch - FFT size", 150000},
               {"Modulators - Mod 1 - Pitch - Pitch detection mode", 160500},
               {"Modulators - Mod 1 - Envelope - Trigger", 140000},
               {"Modulators - Mod 1 - Randomizer - Speed", 10},
               {"Modulators - Mod 1 - Shape - Shape", 5}};
  for (const auto& r : kRows) {
    const int32_t row = p.FindParameterIndexByName(YString::ConstructFromAscii(r.name));
    ASSERT_GE(row, 0) << r.name;
    EXPECT_EQ(S(p.GetTable()[row].parameter->GetName(false)).empty(), false);
    EXPECT_EQ(p.GetTable()[row].parameter->order, r.order) << r.name;
    EXPECT_FALSE(p.GetTable()[row].parameter->HasOption(p.GetTable()[row].parameter->optionsA,
                                                       YParameter::kHostVisible))
        << r.name;
  }
  // The modulators never register their envelope sets' reserved group, so none is made.
  for (int32_t k = 0; k < 2; ++k) EXPECT_FALSE(p.Mod(k).envelope.adsrParameters.reserved.IsMade()) << k;
}

TEST(YLFO, EachKindsSettingsRoundTrip) {
  for (int kind = 0; kind < 5; ++kind) {
    ModPlugin a(1), b(1);
    YLFO& lfo = a.Mod(0);
    lfo.mode = kind;
    lfo.frequency.value.Set(3.5);
    lfo.phaseSyncGroup = 2;
    lfo.restoreWhenDisabled = true;
    lfo.follower.levelMin.value.Set(-70);
    lfo.follower.followerMode = kFollowerSquared;
    lfo.follower.maximize = true;
    lfo.envelope.thresholdOn.value.Set(-30);
    lfo.envelope.actionOff = kActionIgnore;
    lfo.envelope.midiNoteMax = 90;
    lfo.envelope.adsr.EditedSettings[YADSR::kDecay] = 0.3;
    lfo.random.randomMode = kRandomSteps;
    lfo.random.speed.value.Set(2.5);
    lfo.random.trueRandom = true;
    lfo.pitch.fftSize.value.Set(10);
    lfo.pitch.maxFrequency.value.Set(3.5);
    lfo.pitch.pitchDetectionMode.value.SetUnchecked(1);
    lfo.signal.EditedSettings.Shape = 7.25;
    lfo.sync.Switch.SetOn(true);
    lfo.Phase = 0.5;
    lfo.enabled.SetOn(true);
    a.Link(lfo, 1);
    YXmlItem root;
    YXmlItem* element = Stored(lfo, root);
    YLFO& back = b.Mod(0);
    Load(back, element);
    EXPECT_EQ(back.mode, kind);
    EXPECT_DOUBLE_EQ(back.frequency.value.Get(), 3.5);
    EXPECT_EQ(back.phaseSyncGroup, 2);
    EXPECT_TRUE(back.restoreWhenDisabled);
    EXPECT_TRUE(back.enabled.IsOn());
    EXPECT_EQ(back.GetLinkCount(), 1);
    EXPECT_DOUBLE_EQ(back.signal.EditedSettings.Shape, 7.25);
    EXPECT_TRUE(back.sync.Switch.IsOn());
    EXPECT_DOUBLE_EQ(back.Phase, 0.5);
    // Only the stored kind keeps its settings; the others load their reset values.
    EXPECT_EQ(back.follower.followerMode, kind == 1 ? kFollowerSquared : kFollowerLinear) << kind;
    EXPECT_DOUBLE_EQ(back.follower.levelMin.value.Get(), kind == 1 ? -70.0 : -50.0) << kind;
    EXPECT_EQ(back.follower.maximize, kind == 1) << kind;
    EXPECT_DOUBLE_EQ(back.envelope.thresholdOn.value.Get(), kind == 2 ? -30.0 : -40.0) << kind;
    EXPECT_EQ(back.envelope.actionOff, kind == 2 ? kActionIgnore : kActionStopSingle) << kind;
    if (kind == 2) {
      EXPECT_EQ(back.envelope.midiNoteMax, 90);
      EXPECT_DOUBLE_EQ(back.envelope.adsr.Settings[YADSR::kDecay], 0.3);
    }
    EXPECT_EQ(back.random.randomMode, kind == 3 ? kRandomSteps : kRandomSmooth) << kind;
    EXPECT_DOUBLE_EQ(back.random.speed.value.Get(), kind == 3 ? 2.5 : 0.0) << kind;
    EXPECT_EQ(back.random.trueRandom, kind == 3) << kind;
    EXPECT_DOUBLE_EQ(back.pitch.maxFrequency.value.Get(), kind == 4 ? 3.5 : 4.301029995663981) << kind;
    EXPECT_EQ(back.pitch.pitchDetectionMode.value.Get(), kind == 4 ? 1 : 0) << kind;
    if (kind == 4) {
      EXPECT_EQ(back.pitch.fftSize.value.Get(), 10);
    }
    // The elements of the other kinds are not written.
    EXPECT_EQ(element->HasSubItem(YString("MIDIEnvelope")), kind == 2) << kind;
    EXPECT_EQ(element->HasSubItem(YString("Random")), kind == 3) << kind;
    EXPECT_EQ(element->HasSubItem(YString("Pitch")), kind == 4) << kind;
    EXPECT_FALSE(element->HasSubItem(YString("ParameterListPreset")));
  }
}

TEST(YLFO, AbsentKeysLoadTheirAbsentValues) {
  ModPlugin p(1);
  YLFO& lfo = p.Mod(0);
  const struct {
    const char* attribute;
    const char* value;
  } kElement[] = {{"Mode", "random"}};
  YXmlItem root;
  YXmlItem* element = root.GetOrAddSubItem(YString("LFO0"));
  for (const auto& a : kElement) SetTextAttribute(*element, YHashedName(T(a.attribute)), a.value);
  lfo.follower.followerMode = kFollowerLogarithmic;
  lfo.frequency.value.Set(7);
  Load(lfo, element);
  EXPECT_EQ(lfo.mode, kModulatorRandom);
  EXPECT_DOUBLE_EQ(lfo.frequency.value.Get(), 0.1);
  EXPECT_DOUBLE_EQ(lfo.random.smoothness.value.Get(), 1.0);
  EXPECT_TRUE(lfo.random.projectOnInterval);
  EXPECT_EQ(lfo.follower.followerMode, kFollowerLinear);
  EXPECT_TRUE(lfo.follower.projectOnInterval);
  EXPECT_EQ(lfo.envelope.actionOff, kActionStopSingle);
  EXPECT_FALSE(lfo.ParameterRangesEnabled);
  EXPECT_FALSE(lfo.enabled.IsOn());

  // Names: an absent one and an empty one differ; a number out of range is held to it.
  const struct {
    const char* key;
    const char* text;
    int32_t actionOff;
    double levelMin;
  } kNames[] = {{nullptr, nullptr, kActionStopSingle, -50}, {"ActionOff", "", kActionStartSingle, -50},
                {"ActionOff", "stop", kActionStop, -50},     {"LevelMin", "-500", kActionStopSingle, -120}};
  for (const auto& c : kNames) {
    YXmlItem tree;
    YXmlItem* e = tree.GetOrAddSubItem(YString("LFO0"));
    const bool follower = c.key != nullptr && std::string(c.key) == "LevelMin";
    SetTextAttribute(*e, "Mode", follower ? "Envelope" : "MIDI Envelope");
    if (c.key != nullptr) {
      YXmlItem* child = e->GetOrAddSubItem(T(follower ? "Envelope" : "MIDIEnvelope"));
      SetTextAttribute(*child, YHashedName(T(c.key)), c.text);
    }
    Load(lfo, e);
    EXPECT_EQ(lfo.envelope.actionOff, follower ? kActionStopSingle : c.actionOff) << (c.key ? c.key : "-");
    EXPECT_DOUBLE_EQ(lfo.follower.levelMin.value.Get(), c.levelMin) << (c.key ? c.key : "-");
  }
}

TEST(YLFO, AStoredStateRestoresRunningModulators) {
  ModPlugin a(1);
  YLFO& lfo = a.Mod(0);
  a.Link(lfo, 0);
  lfo.enabled.SetOn(true);
  lfo.enabled.NotifyChange();
  EXPECT_TRUE(a.ModulatorActivity());
  YXmlItem root;
  YArchive store{YArchive::Storing, &root};
  a.Store(store);
  YXmlItem* lfos = root.FindSubItem(YString("LFOs"));
  ASSERT_NE(lfos, nullptr);
  YXmlItem* element = lfos->FindSubItem(YString("LFO0"));
  ASSERT_NE(element, nullptr);
  EXPECT_TRUE(element->HasSubItem(YString("Parameter")));
  ModPlugin b(1);
  YArchive load{0, &root};
  b.Store(load);
  EXPECT_TRUE(b.Mod(0).enabled.IsOn());
  EXPECT_EQ(b.Mod(0).GetLinkCount(), 1);
  // Loading the switch runs no handler, yet the plug-in knows its modulators run.
  EXPECT_TRUE(b.ModulatorActivity());
}

TEST(YLFO, SingleShotHoldsTheShapeAtItsEnd) {
  const struct {
    bool singleShot;
    bool reset;
    double position;
  } kCases[] = {{true, true, 1.0}, {true, false, 8191.0 / 8192.0}, {false, false, 0.7}};
  for (const auto& c : kCases) {
    ModPlugin p(1);
    YLFO& lfo = p.Mod(0);
    lfo.signal.EditedSettings.Shape = 13;  // the falling saw tells every position apart
    lfo.signal.CommitSettings();
    lfo.signal.UpdateTable();
    lfo.YMIDIReset::Enabled = c.singleShot;
    lfo.SingleShot = c.singleShot;
    lfo.SingleShotReset = c.reset;
    lfo.phase = 3.7;
    lfo.Process(nullptr, 0, 0);
    EXPECT_DOUBLE_EQ(lfo.signal.HighlightPosition, c.position) << c.singleShot << c.reset;
    EXPECT_NEAR(lfo.value, lfo.ReadShape(c.position), 1e-12);
  }
  // At the end position 1 the table reads its first point again.
  YSignalGenerator g;
  EXPECT_DOUBLE_EQ(g.Read(1.0), g.Table[0]);
}

TEST(YLFO, SingleActionsStartOnTheFirstNoteAndStopOnTheLast) {
  ModPlugin p(1, 0);
  YLFO& lfo = p.Mod(0);
  lfo.mode = kModulatorEnvelope;
  lfo.enabled.SetOn(true);
  // The set-up in the envelope kind makes its voice.
  lfo.Setup();
  ASSERT_NE(lfo.envelope.voice, nullptr);
  auto note = [&](int key, bool on, int sounding) {
    YMIDINoteEvent e;
    e.Note = static_cast<int8_t>(key);
    e.Kind = on ? YMIDINoteEvent::kNoteOn : YMIDINoteEvent::kNoteOff;
    e.ChannelNoteCount = sounding;
    lfo.HandleNote(e);
    lfo.Process(nullptr, 64, 0);
  };
  note(60, true, 1);
  EXPECT_GE(lfo.envelope.voice->Position, 0);
  EXPECT_FALSE(lfo.envelope.voice->Released);
  note(64, true, 2);
  note(60, false, 1);
  EXPECT_FALSE(lfo.envelope.voice->Released || lfo.envelope.voice->ReleasePending);
  note(64, false, 0);
  // The release waits for the voice's next step.
  EXPECT_TRUE(lfo.envelope.voice->ReleasePending || lfo.envelope.voice->Released);
}

// Through the plug-in's block road: set-up places the target, and every sub-block moves it.
TEST(YLFO, ThePlugInRunsItsModulatorsBeforeEverySubBlock) {
  miditest::MIDIPlugin p;
  p.ModulatorCount = 1;
  // The input is silent: a plug-in that slept on it would run nothing.
  p.SleepOnSilence = false;
  p.Start();
  YLFO& lfo = *p.Modulators[0];
  auto* link = new YParameterLink(&p);
  link->ParameterName = T("A");
  link->ResolveTarget();
  link->Value.value.Set(0);
  link->MaxValue.value.Set(1);
  lfo.Links.Add(link);
  lfo.RefreshLinkOwners();
  lfo.frequency.value.Set(5);
  lfo.enabled.SetOn(true);
  lfo.enabled.NotifyChange();
  p.Setup();
  // Phase 1 reads the sine's zero: the middle of the range.
  EXPECT_NEAR(p.Value(0), 0.5, 1e-6);
  const int setups = p.setupCalls;
  p.Run(4800, 512, false);
  EXPECT_EQ(p.setupCalls, setups);
  std::vector<double> seen;
  for (const auto& block : p.subBlocks) seen.push_back(block.second);
  ASSERT_GT(seen.size(), 10u);
  double lo = 1, hi = 0;
  for (double v : seen) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Half a cycle at 5 Hz in 0.1 s: from the middle up to the top and back.
  EXPECT_GT(hi, 0.99);
  EXPECT_GT(lo, 0.45);
}

TEST(YLFO, MeterSettingsComeBackAsTheyWereLoaded) {
  ModPlugin p(1);
  YLFO& lfo = p.Mod(0);
  YXmlItem tree;
  YXmlItem* e = tree.GetOrAddSubItem(T("LFO0"));
  SetTextAttribute(*e, "Mode", "Envelope");
  YXmlItem* meters = e->GetOrAddSubItem(T("Envelope"))->GetOrAddSubItem(T("Meters2"));
  SetTextAttribute(*meters, "Unknown", "kept");
  meters->GetOrAddSubItem(T("Layer"));
  // Without a display the element is kept only once a load brings one.
  EXPECT_EQ(lfo.followerDisplays.kept, nullptr);
  Load(lfo, e);
  EXPECT_NE(lfo.followerDisplays.kept, nullptr);
  YXmlItem out;
  YXmlItem* stored = Stored(lfo, out);
  const YXmlItem* back = stored->FindSubItem(T("Envelope"))->FindSubItem(T("Meters2"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(S(back->GetAttributeText(YHashedName("Unknown"), YString())), "kept");
  EXPECT_TRUE(back->HasSubItem(T("Layer")));
  // A load without it lets the kept element go, and the next store writes none.
  YXmlItem bare;
  YXmlItem* plain = bare.GetOrAddSubItem(T("LFO0"));
  SetTextAttribute(*plain, "Mode", "Envelope");
  Load(lfo, plain);
  EXPECT_EQ(lfo.followerDisplays.kept, nullptr);
  YXmlItem again;
  const YXmlItem* envelope = Stored(lfo, again)->FindSubItem(T("Envelope"));
  EXPECT_TRUE(envelope == nullptr || envelope->FindSubItem(T("Meters2")) == nullptr);
}

TEST(YLFO, TheAudioPathNeverAllocates) {
#ifndef OMBRIVOX_ALLOCATION_HOOKS
  GTEST_SKIP() << "allocations are watched in the sanitizer build";
#else
  ASSERT_TRUE(HeapWatch::Install());
  std::atomic<int64_t>& allocations = HeapWatch::allocations;
  bool& watching = HeapWatch::watching;
  std::vector<float> tone(512);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<float>(0.5 * std::sin(0.05 * i));
  float* in[2] = {tone.data(), tone.data()};
  for (int kind = 0; kind < 5; ++kind) {
    ModPlugin p(1);
    YLFO& lfo = p.Mod(0);
    lfo.mode = kind;
    lfo.random.eachTargetDifferent = true;
    for (int t = 0; t < 4; ++t) p.Link(lfo, t);
    lfo.Setup();
    lfo.Process(in, 512, 2);
    allocations = 0;
    watching = true;
    for (int block = 0; block < 50; ++block) {
      lfo.signal.UpdatePending.store(block % 10 == 0 ? 1 : 0);
      p.transport.position = block * 0.1;
      lfo.Process(in, 512, 2);
    }
    watching = false;
    EXPECT_EQ(allocations.load(), 0) << kind;
  }
#endif
}

// Changes of the detector's timing made inside a block apply at once when they fit the
// storage the detector has; those that need more stay pending, allocate nothing there and
// are applied by the next change off the audio thread.
TEST(YLFO, DetectorChangesInsideABlockNeverAllocate) {
#ifndef OMBRIVOX_ALLOCATION_HOOKS
  GTEST_SKIP() << "allocations are watched in the sanitizer build";
#else
  ASSERT_TRUE(HeapWatch::Install());
  std::vector<float> tone(512, 0.25f);
  float* in[2] = {tone.data(), tone.data()};
  struct Case {
    const char* name;
    YTimeParameter YLFO::YLFOFollower::*parameter;
    double seconds;
    bool appliedInBlock;
  };
  const Case cases[] = {
      {"attack", &YLFO::YLFOFollower::attack, 0.2, true},
      {"delay of 5 s", &YLFO::YLFOFollower::delay, 5.0, false},
      {"hold of 8 s", &YLFO::YLFOFollower::hold, 8.0, false},
  };
  for (const Case& c : cases) {
    ModPlugin p(1);
    YLFO& lfo = p.Mod(0);
    lfo.mode = kModulatorFollower;
    lfo.Setup();
    lfo.Process(in, 512, 2);
    YTimeParameter& parameter = lfo.follower.*c.parameter;
    {
      const YAudioThreadScope audio;
      HeapWatch::allocations = 0;
      HeapWatch::releases = 0;
      HeapWatch::watching = true;
      parameter.value.Set(c.seconds);
      parameter.NotifyChange();
      lfo.Process(in, 512, 2);
      HeapWatch::watching = false;
    }
    EXPECT_EQ(HeapWatch::allocations.load() + HeapWatch::releases.load(), 0) << c.name;
    const double stored = lfo.analyzer->detectorSettings.Attack + lfo.analyzer->detectorSettings.PeakHold +
                          lfo.analyzer->delayLine.GetRequested() / 48000.0;
    EXPECT_EQ(lfo.detectorDirty.load(), !c.appliedInBlock) << c.name;
    EXPECT_EQ(std::fabs(stored - c.seconds) < 0.011, c.appliedInBlock) << c.name << " " << stored;
    // The same change off the audio thread takes the storage it needs.
    parameter.NotifyChange();
    EXPECT_FALSE(lfo.detectorDirty.load()) << c.name;
    if (c.parameter == &YLFO::YLFOFollower::delay) {
      EXPECT_EQ(lfo.analyzer->delayLine.GetRequested(), 240000) << c.name;
    } else if (c.parameter == &YLFO::YLFOFollower::hold) {
      EXPECT_DOUBLE_EQ(lfo.analyzer->detectorSettings.PeakHold, 8.0) << c.name;
    }
  }
#endif
}

// A block never waits for a thread that holds the analyzer or the generator: it keeps its
// last level and its old table and catches up once they are free.
TEST(YLFO, ABlockSkipsWhatAnotherThreadHolds) {
  std::vector<float> tone(512, 0.5f);
  float* in[2] = {tone.data(), tone.data()};
  ModPlugin p(1);
  YLFO& lfo = p.Mod(0);
  lfo.mode = kModulatorFollower;
  lfo.Setup();
  lfo.Process(in, 512, 2);
  const float before = lfo.signal.Table[100];
  std::atomic<int> stage{0};
  std::thread holder([&] {
    const YLock analysis(&lfo.analyzerLock, true, true);
    const YLock render(lfo.signal.Lock, true, true);
    stage = 1;
    while (stage.load() != 2) std::this_thread::yield();
  });
  while (stage.load() != 1) std::this_thread::yield();
  const double level = lfo.followerValue;
  lfo.signal.EditedSettings.Shape = 0;
  lfo.signal.CommitSettings();
  lfo.signal.UpdatePending = 1;
  std::fill(tone.begin(), tone.end(), 0.0f);
  for (int block = 0; block < 4; ++block) lfo.Process(in, 512, 2);
  EXPECT_EQ(lfo.followerValue, level);
  EXPECT_EQ(lfo.signal.Table[100], before);
  EXPECT_EQ(lfo.signal.UpdatePending.load(), 1);
  stage = 2;
  holder.join();
  for (int block = 0; block < 40; ++block) lfo.Process(in, 512, 2);
  EXPECT_LT(lfo.followerValue, level);
  EXPECT_NE(lfo.signal.Table[100], before);
  EXPECT_EQ(lfo.signal.UpdatePending.load(), 0);
}

// A block cut on the modulators' grid holds each modulator's analysis and link locks over its
// sub-blocks and gives them back after it; an analysis lock that another thread holds is
// skipped by every sub-block, as by a block of its own, which keeps its last level.
TEST(YLFO, ABlockOnTheGridGivesBackTheLocksItsModulatorsHeld) {
  for (const bool heldElsewhere : {false, true}) {
    SCOPED_TRACE(heldElsewhere ? "analysis held elsewhere" : "free");
    ModPlugin p(1);
    p.settings->MaxLFOBlockSize = 32;
    YLFO& lfo = p.Mod(0);
    lfo.mode = kModulatorFollower;
    p.Link(lfo, 0);
    lfo.enabled.SetOn(true);
    p.Setup();
    const int32_t slots = std::max(p.ChannelStride, 1) * std::max(p.InputBusCount, p.OutputBusCount);
    std::vector<std::vector<float>> inputs(static_cast<std::size_t>(slots), std::vector<float>(256, 0.5f));
    std::vector<std::vector<float>> outputs(static_cast<std::size_t>(slots), std::vector<float>(256, 0.0f));
    std::vector<float*> in;
    std::vector<float*> out;
    for (auto& v : inputs) in.push_back(v.data());
    for (auto& v : outputs) out.push_back(v.data());
    const auto block = [&] { YAudioPluginBase::ProcessCore(&p, in.data(), out.data(), 256, YTransportInfo()); };
    block();
    ASSERT_EQ(p.SubBlockSize, 32);
    // Between blocks the lock is free: one try takes it (3 when it stayed held).
    std::atomic<int> stage{0};
    std::thread holder([&] {
      const bool held = heldElsewhere && lfo.analyzerLock.TryEnter();
      stage = heldElsewhere && !held ? 3 : 1;
      while (held && stage.load() != 2) std::this_thread::yield();
      if (held) lfo.analyzerLock.Leave();
    });
    while (stage.load() == 0) std::this_thread::yield();
    if (stage.load() == 3) {
      holder.join();
      FAIL() << "the analysis lock stayed held after the block";
    }
    const double level = lfo.followerValue;
    for (auto& v : inputs) std::fill(v.begin(), v.end(), 0.0f);
    for (int32_t k = 0; k < 4; ++k) block();
    if (heldElsewhere) {
      EXPECT_EQ(lfo.followerValue, level);
    } else {
      EXPECT_LT(lfo.followerValue, level);
    }
    stage = 2;
    holder.join();
    for (YCriticalSection* lock : {&lfo.analyzerLock, &lfo.ListLock}) {
      bool taken = false;
      std::thread other([&] {
        taken = lock->TryEnter();
        if (taken) lock->Leave();
      });
      other.join();
      EXPECT_TRUE(taken);
    }
  }
}

// Only the kinds that analyse their input hold an analyzer (follower, envelope) and a pitch
// tracker (those and the pitch kind). A load into such a kind after the set-up makes them
// before the next block, dimensioned as the set-up would have, so that modulator runs as one
// set up in its kind from the start and its blocks take nothing from the heap.
TEST(YLFO, AnAnalysingKindHasItsAnalyzerAndTrackerBeforeItsFirstBlock) {
  std::vector<float> tone(512);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<float>(0.5 * std::sin(kTwoPi * 220.0 * i / 48000.0));
  float* in[2] = {tone.data(), tone.data()};
  const struct {
    const char* name;
    int32_t kind;
    // The older form: no "Mode", the follower's "Envelope" element switched on.
    bool olderForm;
    bool analyzer;
    bool tracker;
  } cases[] = {
      {"normal", kModulatorNormal, false, false, false},
      {"random", kModulatorRandom, false, false, false},
      {"follower", kModulatorFollower, false, true, true},
      {"follower, older form", kModulatorFollower, true, true, true},
      {"envelope", kModulatorEnvelope, false, true, true},
      {"pitch", kModulatorPitch, false, false, true},
  };
  for (const auto& c : cases) {
    ModPlugin fromStart(1), loaded(1);
    YLFO& a = fromStart.Mod(0);
    YLFO& b = loaded.Mod(0);
    EXPECT_EQ(b.analyzer, nullptr) << c.name;
    EXPECT_EQ(b.pitch.pitchTracker, nullptr) << c.name;
    a.mode = c.kind;
    a.pitchModulation.value.Set(0.5);
    a.Setup();
    YXmlItem root;
    YXmlItem* element = Stored(a, root);
    if (c.olderForm) {
      element->RemoveAttribute(YHashedName("Mode"));
      SetTextAttribute(*element->GetOrAddSubItem(YString("Envelope")), "Enabled", "1");
    }
    Load(a, element);
    Load(b, element);
    ASSERT_EQ(b.mode, c.kind) << c.name;
    EXPECT_EQ(a.analyzer != nullptr, c.analyzer) << c.name;
    EXPECT_EQ(a.pitch.pitchTracker != nullptr, c.tracker) << c.name;
    ASSERT_EQ(b.analyzer != nullptr, c.analyzer) << c.name;
    ASSERT_EQ(b.pitch.pitchTracker != nullptr, c.tracker) << c.name;
    if (c.analyzer) {
      EXPECT_EQ(b.analyzer->rate, 48000.0) << c.name;
    }
    if (c.tracker) {
      EXPECT_EQ(b.pitch.pitchTracker->frameSize, a.pitch.pitchTracker->frameSize) << c.name;
    }
    if (c.kind == kModulatorRandom) continue;
#ifdef OMBRIVOX_ALLOCATION_HOOKS
    ASSERT_TRUE(HeapWatch::Install());
#endif
    for (int block = 0; block < 60; ++block) {
      a.Process(in, 512, 2);
      {
        const YAudioThreadScope audio;
#ifdef OMBRIVOX_ALLOCATION_HOOKS
        HeapWatch::allocations = 0;
        HeapWatch::watching = true;
#endif
        b.Process(in, 512, 2);
#ifdef OMBRIVOX_ALLOCATION_HOOKS
        HeapWatch::watching = false;
        ASSERT_EQ(HeapWatch::allocations.load(), 0) << c.name << " block " << block;
#endif
      }
      ASSERT_EQ(a.value, b.value) << c.name << " block " << block;
    }
    if (c.tracker) {
      EXPECT_GE(b.pitch.pitchTracker->detector.pitch, 20.0) << c.name;
    }
    // A set-up in a kind that does not analyse lets them go.
    b.mode = kModulatorNormal;
    b.Setup();
    EXPECT_EQ(b.analyzer, nullptr) << c.name;
    EXPECT_EQ(b.pitch.pitchTracker, nullptr) << c.name;
  }
}

// Only the envelope kind gives its ADSR and voice their room for the largest curve (the
// other kinds keep the ADSR's settings alone). A load into the envelope after a set-up in
// another kind makes that room before the next block: notes then take nothing from the heap
// and play as in one set up in the envelope from the start.
TEST(YLFO, OnlyTheEnvelopeKindReservesItsEnvelope) {
  for (int32_t kind = kModulatorNormal; kind <= kModulatorPitch; ++kind) {
    ModPlugin p(1);
    YLFO& lfo = p.Mod(0);
    lfo.mode = kind;
    lfo.Setup();
    EXPECT_EQ(lfo.envelope.adsr.IsReserved(), kind == kModulatorEnvelope) << kind;
    EXPECT_EQ(lfo.envelope.voice != nullptr, kind == kModulatorEnvelope) << kind;
  }
  ModPlugin fromStart(1, 0), loaded(1, 0);
  YLFO& a = fromStart.Mod(0);
  YLFO& b = loaded.Mod(0);
  a.mode = kModulatorEnvelope;
  a.enabled.SetOn(true);
  // Rounded corners, a delay and a hold: a curve of more segments than fit inline.
  YADSR& stages = a.envelope.adsr;
  stages.EditedSettings[YADSR::kDelay] = 0.01;
  stages.EditedSettings[YADSR::kHold] = 0.02;
  stages.EditedSettings[YADSR::kSmoothing] = 0.1;
  stages.CommitSettings();
  a.Setup();
  b.Setup();
  ASSERT_FALSE(b.envelope.adsr.IsReserved());
  ASSERT_EQ(b.envelope.voice, nullptr);
  YXmlItem root;
  YXmlItem* element = Stored(a, root);
  Load(a, element);
  Load(b, element);
  ASSERT_EQ(b.mode, kModulatorEnvelope);
  EXPECT_TRUE(b.envelope.adsr.IsReserved());
#ifdef OMBRIVOX_ALLOCATION_HOOKS
  ASSERT_TRUE(HeapWatch::Install());
#endif
  double highest = 0;
  for (int block = 0; block < 80; ++block) {
    YMIDINoteEvent note;
    note.Note = 60;
    note.Kind = block % 40 < 20 ? YMIDINoteEvent::kNoteOn : YMIDINoteEvent::kNoteOff;
    note.ChannelNoteCount = note.Kind == YMIDINoteEvent::kNoteOn ? 1 : 0;
    const bool edge = block % 20 == 0;
    if (block == 50) {
      // A change of the stages that the next block rebuilds, as one from a link would.
      for (YLFO* lfo : {&a, &b}) {
        lfo->envelope.adsr.Settings[YADSR::kSustain] = 0;
        lfo->envelope.adsr.NeedsRebuild = 1;
      }
    }
    if (edge) a.HandleNote(note);
    a.Process(nullptr, 256, 0);
    {
      const YAudioThreadScope audio;
#ifdef OMBRIVOX_ALLOCATION_HOOKS
      HeapWatch::allocations = 0;
      HeapWatch::watching = true;
#endif
      if (edge) b.HandleNote(note);
      b.Process(nullptr, 256, 0);
#ifdef OMBRIVOX_ALLOCATION_HOOKS
      HeapWatch::watching = false;
      ASSERT_EQ(HeapWatch::allocations.load(), 0) << "block " << block;
#endif
    }
    ASSERT_EQ(a.value, b.value) << "block " << block;
    highest = std::max(highest, b.envelopeValue);
  }
  EXPECT_GT(highest, 0.5) << "the notes played";
}

// A link preset is named through the preset prompt and holds the links in order; loading it
// replaces the whole list. A declined name writes nothing.
TEST(YLFO, LinkPresetsAreNamedAndReplaceTheList) {
  struct Prompt : YPresetNamePrompt {
    bool accept = true;
    bool AskPresetName(YString& name, YString& info) override {
      name = T("Wobble");
      info = T("Three targets");
      return accept;
    }
  } prompt;
  YPresetNamePrompt* const previous = PresetNamePrompt();
  PresetNamePrompt() = &prompt;
  ModPlugin p(2);
  YLFO& source = p.Mod(0);
  for (int t : {2, 0, 3}) p.Link(source, t);
  YXmlItem preset;
  ASSERT_TRUE(source.SavePreset(preset));
  EXPECT_EQ(S(preset.GetAttributeText(YHashedName("name"), YString())), "Wobble");
  EXPECT_EQ(S(preset.GetAttributeText(YHashedName("info"), YString())), "Three targets");
  EXPECT_FALSE(preset.HasSubItem(T("Enabled")));
  std::vector<std::string> stored;
  for (YXmlItem* item = preset.subItems.first; item != nullptr; item = item->next) stored.push_back(S(item->name));
  EXPECT_EQ(stored, (std::vector<std::string>{"Parameter", "Parameter", "Parameter"}));
  YLFO& other = p.Mod(1);
  for (int t = 0; t < 5; ++t) p.Link(other, t);
  p.settings->parameterReplacementLog = T("T9 -> T0");
  ASSERT_TRUE(other.LoadPreset(preset));
  std::vector<std::string> targets;
  for (YParameterLink* link : other.Links) targets.push_back(S(link->ParameterName));
  EXPECT_EQ(targets, (std::vector<std::string>{"T2", "T0", "T3"}));
  EXPECT_TRUE(p.settings->parameterReplacementLog.IsEmpty()) << "the log is reported and emptied";
  prompt.accept = false;
  YXmlItem declined;
  EXPECT_FALSE(source.SavePreset(declined));
  EXPECT_EQ(declined.subItems.count, 0);
  EXPECT_FALSE(declined.HasAttribute(YHashedName("name")));
  PresetNamePrompt() = previous;
}

// ---- the exposed shape parameters ----

constexpr const char* kShape = "Modulators - Mod 1 - Shape - ";

YAutomationOptions NoShapeOptions() {
  YAutomationOptions o;
  o.OscAutomateStepSequencer = o.OscAutomateCustomShape = o.OscAutomateTransform = 0;
  o.OscAutomateShapeHarmonics = o.ModulatorAutomateShape = 0;
  return o;
}

// Without automation options the block holds the eight single settings and the rows come in
// the listed order; with them the steps, harmonics and curve points follow in their groups,
// the points only while the descriptor lets the modulators automate their shape.
TEST(YLFO, TheShapeBlockRowsFollowTheAutomationOptions) {
  const YAutomationOptions none = NoShapeOptions();
  ModPlugin bare(1, 1, &none);
  const char* const kBareRows[] = {"Shape", "Custom morph", "Step sequencer", "Smoothness", "Custom sample",
                                   "Transformations - Phase", "Transformations - Skew",
                                   "Transformations - Full skew", "Transformations - Halve",
                                   "Transformations - Invert", "Shape post-processing - Scale",
                                   "Shape post-processing - Offset"};
  // Registering the shape's parameters makes the shape set its generator's parameter owner.
  EXPECT_EQ(bare.Mod(0).signal.ParameterOwner, &bare.Mod(0).shape);
  std::vector<int32_t> rows;
  for (const char* name : kBareRows) rows.push_back(bare.Row(std::string(kShape) + name));
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_GE(rows[i], 0) << kBareRows[i];
    if (i > 0) {
      EXPECT_EQ(rows[i], rows[i - 1] + 1) << kBareRows[i];
    }
  }
  EXPECT_EQ(std::string(bare.GetTable()[rows.back() + 1].name).find(kShape), std::string::npos);
  EXPECT_LT(bare.Row(std::string(kShape) + "Step sequencer - Value 1"), 0);
  EXPECT_EQ(bare.Mod(0).shape.GetExposed()->customShapePoints.envelope, nullptr);

  YAutomationOptions unpointed;
  unpointed.ModulatorAutomateShape = 0;
  ModPlugin all(2, 1, &unpointed);
  const struct {
    const char* row;
    int order;
  } kRows[] = {{"Custom sample", 130300},
               {"Step sequencer - Value 1", 78},
               {"Step sequencer - Shape 32", 78},
               {"Transformations - Invert", 150000},
               {"Shape harmonics - Level 7", 78},
               {"Shape harmonics - Phase 1", 78},
               {"Shape post-processing - Scale", 110500}};
  for (const auto& r : kRows) {
    const int32_t row = all.Row(std::string(kShape) + r.row);
    ASSERT_GE(row, 0) << r.row;
    YParameter& p = *all.GetTable()[row].parameter;
    EXPECT_EQ(p.order, r.order) << r.row;
    EXPECT_FALSE(p.HasOption(p.optionsA, YParameter::kHostVisible)) << r.row;
  }
  // Steps first, values before shapes; harmonics interleaved.
  EXPECT_EQ(all.Row(std::string(kShape) + "Step sequencer - Shape 1"),
            all.Row(std::string(kShape) + "Step sequencer - Value 32") + 1);
  EXPECT_EQ(all.Row(std::string(kShape) + "Shape harmonics - Level 2"),
            all.Row(std::string(kShape) + "Shape harmonics - Phase 1") + 1);
  // The point sets follow their curves but have no rows.
  YExposedShapeParameters& block = *all.Mod(0).shape.GetExposed();
  EXPECT_EQ(block.customShapePoints.envelope, &all.Mod(0).signal.CustomShape);
  EXPECT_EQ(block.transformPoints.GetParameterCount(), 128);
  EXPECT_LT(all.Row(std::string(kShape) + "Custom shape - Point 1 X"), 0);
  EXPECT_FALSE(all.Mod(0).signal.CustomShape.UseModulatedPoints);

  ModPlugin pointed(1);
  const char* const kPointRows[] = {"Custom shape - Point 3 Y", "Shape transformation - Point 32 smoothness",
                                    "Shape amplitude transformation - Point 1 X"};
  for (const char* name : kPointRows) {
    const int32_t row = pointed.Row(std::string(kShape) + name);
    ASSERT_GE(row, 0) << name;
    EXPECT_EQ(pointed.GetTable()[row].parameter->order, 90000) << name;
  }
  EXPECT_TRUE(pointed.Mod(0).signal.Transform.UseModulatedPoints);
  // A modulator beyond the plug-in's first ones lifts every lower order value.
  EXPECT_EQ(pointed.Mod(0).shape.GetExposed()->phase.order, 78);
  EXPECT_EQ(all.Mod(1).shape.order, 5);
}

// A refresh reports a change only when it made or dropped the block, so a load that changes
// nothing announces no new parameter list. The block stays while a link drives one of its
// parameters or points.
TEST(YLFO, TheShapeBlockGoesWhenNothingDrivesIt) {
  ModPlugin p(2);
  YLFO& lfo = p.Mod(0);
  ASSERT_NE(lfo.shape.GetExposed(), nullptr);
  EXPECT_FALSE(lfo.UpdateExposedParameters());
  EXPECT_FALSE(p.Rebuild());
  const char* const kDriven[] = {"Transformations - Skew", "Shape transformation - Point 2 Y",
                                 "Step sequencer - Shape 4", "Shape harmonics - Level 1"};
  for (const char* row : kDriven) {
    YParameterLink& link = p.LinkTo(p.Mod(1), std::string(kShape) + row);
    ASSERT_NE(link.GetTarget(), nullptr) << row;
    lfo.ReleaseUnusedExposedParameters();
    EXPECT_TRUE(lfo.signal.Assignable) << row;
    p.Mod(1).CreateParameters();
  }
  // A harmonic phase alone keeps nothing.
  p.LinkTo(p.Mod(1), std::string(kShape) + "Shape harmonics - Phase 1");
  lfo.ReleaseUnusedExposedParameters();
  EXPECT_FALSE(lfo.signal.Assignable);
  p.Mod(1).CreateParameters();
  EXPECT_NE(lfo.shape.GetExposed(), nullptr) << "the block stays until the next refresh";
  EXPECT_TRUE(p.Rebuild());
  EXPECT_EQ(lfo.shape.GetExposed(), nullptr);
  EXPECT_LT(p.Row(std::string(kShape) + "Custom sample"), 0);
  EXPECT_GE(p.Row(std::string(kShape) + "Shape"), 0);
  EXPECT_FALSE(p.Rebuild());
  lfo.signal.Assignable = true;
  EXPECT_TRUE(p.Rebuild());
  EXPECT_GE(p.Row(std::string(kShape) + "Transformations - Halve"), 0);
}

// Values set on the block's parameters and applied by the processing reach the generator's
// active settings and show in the table from the modulator's next block on, as a generator
// rendered with the same settings shows them.
TEST(YLFO, TheShapeBlockDrivesTheTable) {
  ModPlugin p(1);
  YLFO& lfo = p.Mod(0);
  YExposedShapeParameters& x = *lfo.shape.GetExposed();
  lfo.signal.TransformEnable = true;
  auto set = [](YParameter& q, double v) {
    if (q.SetNormalized(v)) q.SetTargetNormalized(v);
  };
  const float before = lfo.signal.Table[1000];
  set(x.skew, 0.75);
  set(x.invert, 1);
  set(x.stepTypes[0], x.stepTypes[0].ParseValue(T("Saw")));
  set(lfo.shape.stepSequencer, 0.5);
  set(lfo.shape.shapePosition, 11.0 / 15);
  // The curve's point moves in the cached copy only.
  x.transformPoints.GetParameter(5)->SetTargetNormalized(0.8);
  EXPECT_EQ(lfo.signal.Table[1000], before);
  EXPECT_EQ(lfo.signal.UpdatePending.load(), 1);
  lfo.Process(nullptr, 64, 0);
  EXPECT_EQ(lfo.signal.UpdatePending.load(), 0);
  YSignalGenerator reference;
  reference.EditedSettings.Skew = 0.5;
  reference.EditedSettings.StepDepth = 0.5;
  reference.EditedSettings.Shape = 11;
  reference.Invert = true;
  reference.StepTypes[0] = 17;
  reference.TransformEnable = true;
  reference.Transform.GetPoint(1).y = 0.8;
  reference.Transform.RefreshModulatedPoints();
  reference.Transform.BumpChangeCounter();
  reference.CommitSettings();
  reference.UpdateTable();
  EXPECT_EQ(lfo.signal.StepTypes[0], 17);
  EXPECT_DOUBLE_EQ(lfo.signal.ActiveSettings.Skew, 0.5);
  EXPECT_EQ(lfo.signal.Transform.GetPoint(1).y, 1.0);
  for (int i = 0; i < YSignalGenerator::kTableSize; i += 31) ASSERT_EQ(lfo.signal.Table[i], reference.Table[i]) << i;
  EXPECT_NE(lfo.signal.Table[1000], before);
}

// The generator's indexed events reload only the parameter of that index; the step shapes
// name the generator's step shapes.
TEST(YLFO, IndexedEventsReloadTheirParameter) {
  struct Counter : YEventReceiver {
    void On(YEventArgs*) { ++calls; }
    int calls = 0;
  } sixth, seventh;
  ModPlugin p(1);
  YLFO& lfo = p.Mod(0);
  YExposedShapeParameters& x = *lfo.shape.GetExposed();
  x.stepValues[5].ValueChanged.AddHandler(&sixth, &Counter::On);
  x.stepValues[6].ValueChanged.AddHandler(&seventh, &Counter::On);
  lfo.signal.EditedSettings.StepValues[5] = 0.25;
  lfo.signal.EditedSettings.StepValues[6] = 0.75;
  for (int index : {5, 40, -1}) {
    YGeneratorIndexArgs args;
    args.index = index;
    lfo.signal.StepValueChanged.ExecuteImmediately(&args);
  }
  EXPECT_EQ(sixth.calls, 1);
  EXPECT_EQ(seventh.calls, 0);
  EXPECT_DOUBLE_EQ(x.stepValues[5].GetNormalized(), 0.625);
  // An editor's change of a single setting reaches its parameter the same way.
  Counter scale;
  x.scale.ValueChanged.AddHandler(&scale, &Counter::On);
  lfo.signal.EditedSettings.PostScale = 4;
  YEventArgs args;
  lfo.signal.SettingChanged[kSettingPostScale].ExecuteImmediately(&args);
  EXPECT_EQ(scale.calls, 1);
  EXPECT_DOUBLE_EQ(x.scale.GetNormalized(), 0.4);
  EXPECT_EQ(S(x.stepTypes[0].GetValueText()), "Default");
  EXPECT_EQ(x.stepTypes[0].GetStepCount(), 37);
  EXPECT_EQ(S(x.stepTypes[0].value.GetItemText(21)), "Wobble 1");
  EXPECT_EQ(S(x.stepTypes[0].value.GetItemText(25)), "Wobble 1");
  EXPECT_EQ(S(x.stepTypes[0].value.GetItemText(36)), "Wobble 4 mirror");
  // The block's defaults are the settings' values when it was made: Scale 1, steps 0.
  EXPECT_DOUBLE_EQ(x.scale.value.def, 1);
  EXPECT_DOUBLE_EQ(x.stepValues[0].value.def, 0);
  EXPECT_DOUBLE_EQ(x.stepValues[0].value.Get(), 1);
}

// What the block's parameters set is kept with the modulator's settings and comes back in a
// new instance, table and parameters alike.
TEST(YLFO, TheShapeBlockSettingsAreStoredAndLoaded) {
  ModPlugin a(1), b(1);
  YLFO& lfo = a.Mod(0);
  YExposedShapeParameters& x = *lfo.shape.GetExposed();
  lfo.signal.TransformEnable = true;
  lfo.signal.AmplitudeTransformEnable = true;
  auto set = [](YParameter& q, double v) {
    if (q.SetNormalized(v)) q.SetTargetNormalized(v);
  };
  set(x.halve, 0.25);
  set(x.scale, 0.3);
  set(x.harmonicLevels[2], 0.9);
  set(x.stepValues[3], 0.2);
  set(*x.amplitudeTransformPoints.GetParameter(1), 0.25);
  lfo.Process(nullptr, 64, 0);
  YXmlItem root;
  YXmlItem* element = Stored(lfo, root);
  YLFO& other = b.Mod(0);
  Load(other, element);
  YExposedShapeParameters& y = *other.shape.GetExposed();
  const struct {
    YParameter* loaded;
    double normalized;
  } kValues[] = {{&y.halve, 0.25},
                 {&y.scale, 0.3},
                 {&y.harmonicLevels[2], 0.9},
                 {&y.stepValues[3], 0.2},
                 {y.amplitudeTransformPoints.GetParameter(1), 0.25}};
  for (const auto& v : kValues) EXPECT_NEAR(v.loaded->GetNormalized(), v.normalized, 1e-12) << S(v.loaded->GetName(true));
  for (int i = -1; i <= YSignalGenerator::kTableSize + 1; i += 41) ASSERT_EQ(other.signal.Table[i], lfo.signal.Table[i]) << i;
}

// A modulator whose links drive another modulator's shape settings and curve points renders
// that shape again in its blocks without taking anything from the heap.
TEST(YLFO, DrivingTheShapeBlockNeverAllocates) {
#ifndef OMBRIVOX_ALLOCATION_HOOKS
  GTEST_SKIP() << "allocations are watched in the sanitizer build";
#else
  ASSERT_TRUE(HeapWatch::Install());
  ModPlugin p(2);
  YLFO& shaped = p.Mod(0);
  YLFO& driver = p.Mod(1);
  shaped.signal.TransformEnable = true;
  shaped.signal.AmplitudeTransformEnable = true;
  shaped.signal.EditedSettings.StepDepth = 0.5;
  shaped.signal.CommitSettings();
  for (const char* row : {"Transformations - Skew", "Step sequencer - Value 3", "Shape transformation - Point 2 Y",
                          "Shape amplitude transformation - Point 1 Y", "Transformations - Invert"}) {
    ASSERT_NE(p.LinkTo(driver, std::string(kShape) + row).GetTarget(), nullptr) << row;
  }
  driver.frequency.value.Set(20);
  driver.enabled.SetOn(true);
  shaped.enabled.SetOn(true);
  for (int block = 0; block < 4; ++block) {
    driver.Process(nullptr, 256, 0);
    shaped.Process(nullptr, 256, 0);
  }
  GlobalEventQueue.ExecutePendingEvents();
  const float before = shaped.signal.Table[3000];
  HeapWatch::allocations = 0;
  {
    const YAudioThreadScope audio;
    HeapWatch::watching = true;
    for (int block = 0; block < 50; ++block) {
      driver.Process(nullptr, 256, 0);
      shaped.Process(nullptr, 256, 0);
    }
    HeapWatch::watching = false;
  }
  EXPECT_EQ(HeapWatch::allocations.load(), 0);
  EXPECT_NE(shaped.signal.Table[3000], before);
  GlobalEventQueue.ExecutePendingEvents();
#endif
}

}  // namespace

// The envelope kind's parameters are the ADSR's parameter source: each setting's parameter
// answers for a voice, and a voice triggered with a context plays a curve of its own.
TEST(YLFO, TheEnvelopesParametersGiveAVoiceItsOwnSettings) {
  ModPlugin p(1);
  YLFO& lfo = p.Mod(0);
  YADSR& adsr = lfo.envelope.adsr;
  YADSRParameters& set = lfo.envelope.adsrParameters;
  ASSERT_EQ(adsr.Parameters, &set);
  const YParameter* bySetting[YADSR::kSettingCount] = {
      &set.delay,     &set.attack,    &set.hold,    &set.decay,       &set.release,
      &set.tremoloFadeIn, &set.sustain, &set.smoothing, &set.holdLevel, &set.tremolo,
      &set.attackShape, &set.decayShape, &set.releaseShape, &set.tremoloRate};
  for (int32_t i = 0; i < YADSR::kSettingCount; ++i) EXPECT_EQ(set.ParameterOf(i), bySetting[i]) << i;
  EXPECT_EQ(set.ParameterOf(YADSR::kSettingCount), nullptr);
  EXPECT_EQ(set.ParameterOf(-1), nullptr);
  // Unmodulated, a voice's value is the parameter's own.
  set.release.SetProcessing(0.1);
  set.sustain.SetProcessing(0.25);
  YVoiceContext context;
  EXPECT_DOUBLE_EQ(set.GetVoiceValue(YADSR::kRelease, &context), 0.1);
  EXPECT_FALSE(set.IsVoiceModulated(YADSR::kRelease));
  adsr.SampleRate = 48000;
  adsr.Rebuild();
  YADSRVoice voice;
  adsr.Trigger(voice, 0, &context);
  EXPECT_TRUE(voice.Curve.HasOwnSettings);
  EXPECT_DOUBLE_EQ(voice.Curve.OwnSustain, 0.25);
  EXPECT_DOUBLE_EQ(voice.Curve.ReleaseEnd - voice.Curve.ReleaseStart, 4800);
}
