// The multiband plug-in's stored settings, older forms included, and its parameter layout,
// table rows, active rows and band link, seen through the multiband ratio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../gui/graph/graph_test_util.h"
#include "gui/analysis/yanalyzergraphs.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"
#include "modular/ymodulecatalog.h"
#include "modules/ydistortion.h"
#include "modules/yratio.h"
#include "multiband/ymultibandmodules.h"
#include "multiband_rig.h"

namespace {

using mbtest::Rig;
using mbtest::Set;

// Attributes are looked up by hashed name while child elements are looked up by plain YString, so
// attribute names in these tests pass through here.
YHashedName Key(const char* name) { return YHashedName(YString::ConstructFromAscii(name)); }

// YAudioPlugin::Store serves both directions; the mode the archive is opened with decides whether
// it writes the item or reads it.
void Save(YAudioPlugin& plugin, YXmlItem& item) {
  YArchive save{YArchive::Storing, &item};
  plugin.Store(save);
}

// Store may also change the item while reading it, as the "DISABLED" case below shows, so the item
// is passed as non-const and can differ after a load.
void Load(YAudioPlugin& plugin, YXmlItem& item) {
  YArchive load{YArchive::HashKeys, &item};
  plugin.Store(load);
}

TEST(MultibandSettings, RoundTrip) {
  Rig a;
  // The arguments are crossover type, slope and active band count, as the checks after the load
  // show.
  a.Configure(YAudioPluginMB::kHybrid, 4, 4);
  YAudioPluginMB& p = *a.plugin;
  // A value proves something below only if it differs from what a fresh Rig holds; otherwise the
  // check would pass even if nothing had been stored.
  Set(*p.BandGains[2], 3.0);
  Set(*p.BandPanoramas[1], -0.4);
  p.BandMutes[3]->SetOn(true);
  p.BandBypasses[0]->SetOn(true);
  Set(*p.SplitParameters[1], 3.1);
  Set(p.DryWet, 0.3);
  Set(p.LevelSlope, 0.7);
  Set(p.Tone, 2.5);
  Set(p.TransientRelease, 0.2);
  p.Link = true;
  p.FilterSideChain = false;
  p.MasterEnabled = false;
  p.DryWet100 = true;
  p.DryWetAffectsInputPan = false;
  YXmlItem item;
  Save(p, item);

  Rig b;
  YAudioPluginMB& q = *b.plugin;
  Load(q, item);
  EXPECT_EQ(q.CrossoverType.value.Get(), YAudioPluginMB::kHybrid);
  EXPECT_EQ(q.Slope.value.Get(), 4);
  EXPECT_EQ(q.GetActiveBandCount(), 4);
  EXPECT_NEAR(q.BandGains[2]->value.Get(), 3.0, 1e-12);
  EXPECT_NEAR(q.BandPanoramas[1]->value.Get(), -0.4, 1e-12);
  EXPECT_TRUE(q.BandMutes[3]->IsOn());
  EXPECT_TRUE(q.BandBypasses[0]->IsOn());
  // Band 0 was bypassed but not muted, and band 3 muted, so a mix-up of bands or of the two
  // switches shows here.
  EXPECT_FALSE(q.BandMutes[0]->IsOn());
  EXPECT_NEAR(q.SplitParameters[1]->value.Get(), 3.1, 1e-12);
  EXPECT_NEAR(q.DryWet.value.Get(), 0.3, 1e-12);
  EXPECT_NEAR(q.LevelSlope.value.Get(), 0.7, 1e-12);
  EXPECT_NEAR(q.Tone.value.Get(), 2.5, 1e-12);
  EXPECT_NEAR(q.TransientRelease.value.Get(), 0.2, 1e-12);
  EXPECT_TRUE(q.Link);
  EXPECT_FALSE(q.FilterSideChain);
  EXPECT_FALSE(q.MasterEnabled);
  EXPECT_TRUE(q.DryWet100);
  EXPECT_FALSE(q.DryWetAffectsInputPan);
  // This switch was left alone in the first plug-in, where it is on. An absent attribute would
  // load as off, so it arrives as on only because the save writes it.
  EXPECT_TRUE(q.DryWetAffectsInputGain);
  // The crossover follows the load by the next block at the latest.
  b.Run(b.Impulse(256), b.Impulse(256));
  // The chosen type and the type in effect are separate: the parameter holds the loaded value at
  // once, the effective type is checked only after a block has run.
  EXPECT_EQ(q.GetEffectiveCrossoverType(), YAudioPluginMB::kHybrid);
  EXPECT_EQ(q.GetLatency(), 3072);
}

// The crossover analyzer: configured for a stereo main bus (main input against output), set
// up with the plug-in and fed by its blocks; its settings always written as
// "CrossoverAnalyzer2" and read only when that element is there.
TEST(MultibandSettings, TheCrossoverAnalyzerIsFedAndStoredAsCrossoverAnalyzer2) {
  Rig rig;
  rig.Configure(YAudioPluginMB::kAnalog, 3, 3);
  Analyzer& analyzer = rig.plugin->CrossoverAnalyzer;
  EXPECT_FLOAT_EQ(analyzer.Alpha, 0.3f);
  EXPECT_EQ(analyzer.Source, 3);
  EXPECT_EQ(analyzer.GetSelection(), 3);
  graphtest::EditorScreen s(400, 300);
  AnalyzerGraphs graphs(analyzer);
  // The graphs are attached before Setup and before the audio runs, because the curves read
  // further down are filled from that run.
  graphs.AttachGraphEditor(*s.editor);
  rig.plugin->Setup();
  // Analyzer and plug-in must share one lock object, not two of the same kind.
  EXPECT_EQ(analyzer.Lock, rig.plugin->GetDataLock());
  // An ASSERT, since the loop below reads the values of this curve.
  ASSERT_TRUE(graphs.curves[1].Has(YGraph::GraphVisible));
  // One second of a 1 kHz sine at 48 kHz with a peak of 0.5, sent to both channels.
  std::vector<float> tone(48000);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000 * i / 48000.0));
  rig.Run(tone, tone);
  s.Paint();
  EXPECT_GT(graphs.displayMaximum, 0.0f);
  for (const int32_t k : {0, 1}) {
    const float* v = graphs.curves[k].values;
    // The index of the curve's highest point. Both curves must peak within 8 points of 579, which
    // is where 1 kHz falls on the display axis.
    const auto at = static_cast<int32_t>(std::max_element(v, v + SpectrumCurve::kPoints) - v);
    EXPECT_NEAR(at, 579, 8) << "1 kHz, curve " << k;
  }
  // Detached while screen and graphs both still exist; graphs is declared after s and is therefore
  // destroyed first.
  graphs.DetachGraphEditor(*s.editor);

  analyzer.FFTSizePow = 13;
  analyzer.TraceEnabled[3] = true;
  YXmlItem item;
  Save(*rig.plugin, item);
  YXmlItem* element = item.FindSubItem(YString("CrossoverAnalyzer2"));
  ASSERT_NE(element, nullptr);
  Rig other;
  Analyzer& loaded = other.plugin->CrossoverAnalyzer;
  Load(*other.plugin, item);
  EXPECT_EQ(loaded.FFTSizePow, 13);
  EXPECT_TRUE(loaded.TraceEnabled[3]);
  // 10 differs from the 13 just loaded, so a load that still found the element would bring 13 back
  // and fail the check below.
  loaded.FFTSizePow = 10;
  item.RemoveSubItems(YString("CrossoverAnalyzer2"));
  Load(*other.plugin, item);
  EXPECT_EQ(loaded.FFTSizePow, 10) << "without the element the analyzer is left as it is";
  // No analyzer setting is changed here, so the element cannot depend on a difference from the
  // defaults.
  YXmlItem fresh;
  Rig third;
  Save(*third.plugin, fresh);
  EXPECT_TRUE(fresh.HasSubItem(YString("CrossoverAnalyzer2"))) << "always written";
}

// What counts is the value an absent attribute loads as, not the fresh state.
// DryWetAffectsInputGain is on in a fresh plug-in but loads as off when absent, so it has to be
// written; DryWetAffectsInputPan loads as on when absent and can be left out. Link has no stored
// default at all, since its absence keeps the receiver's state, so it is written too.
TEST(MultibandSettings, AFreshPluginWritesOnlyWhatDiffersFromTheStoredDefaults) {
  Rig rig;
  YXmlItem item;
  Save(*rig.plugin, item);
  for (const char* present : {"CrossoverMode", "CrossoverType", "DryWetAffectsInputGain", "MBDryWetAffectsOutputGain",
                              "Link", "BandCount"}) {
    EXPECT_TRUE(item.HasAttribute(Key(present))) << present;
  }
  for (const char* absent : {"DryWetAffectsInputPan", "MBDryWetAffectsInputGain", "FilterSideChain",
                             "CollapsedBandEditor", "CollapsedMultiBandMeters", "MasterEnabled", "DryWet",
                             "InputGain", "OutputGain", "CSSlope"}) {
    EXPECT_FALSE(item.HasAttribute(Key(absent))) << absent;
  }
  // GetAttribute takes no name: it returns the attribute that the last HasAttribute found, so the
  // two calls must stay together.
  ASSERT_TRUE(item.HasAttribute(Key("CrossoverMode")));
  EXPECT_EQ(item.GetAttribute().ToString(), YString("24dB/oct"));
  // Three active bands of six: three band elements.
  EXPECT_TRUE(item.HasSubItem(YString("band0")));
  // Elements count from zero, so the three active bands are band0 to band2 and band3 must be
  // missing.
  EXPECT_TRUE(item.HasSubItem(YString("band2")));
  EXPECT_FALSE(item.HasSubItem(YString("band3")));
}

// A "CrossoverType" text decides by itself, and a text that names no type gives kAnalog. Without
// the attribute the older on/off switches decide: CrossoverDisabled wins over CrossoverLevel,
// LinearPhaseCrossover alone gives kLinearPhase, and together with LinearPhaseCrossoverFixedQ it
// gives kHybrid.
TEST(MultibandSettings, OlderAndUnknownCrossoverNamesLoadAsTheTypeTheyMean) {
  struct Case {
    const char* type;  // null: no "CrossoverType"
    // Each name listed here is written as a switch that is on; the others stay absent.
    std::vector<const char*> oldSwitches;
    int32_t expected;
  };
  const Case cases[] = {
      {"disabled", {}, YAudioPluginMB::kParallel},
      {"Reserved 3", {}, 12},
      {"mid/side", {}, YAudioPluginMB::kMidSide},
      {"Nonsense", {}, YAudioPluginMB::kAnalog},
      {"", {}, YAudioPluginMB::kAnalog},
      {nullptr, {"LinearPhaseCrossover", "LinearPhaseCrossoverFixedQ"}, YAudioPluginMB::kHybrid},
      {nullptr, {"LinearPhaseCrossover"}, YAudioPluginMB::kLinearPhase},
      {nullptr, {"CrossoverDisabled", "CrossoverLevel"}, YAudioPluginMB::kParallel},
      {nullptr, {"CrossoverLevel"}, YAudioPluginMB::kLevel},
      {nullptr, {}, YAudioPluginMB::kAnalog},
  };
  for (const Case& c : cases) {
    // The type is forced to 5 before the load, so a load that leaves it alone is noticed wherever
    // 5 is not the expected value.
    Rig rig;
    *rig.plugin->CrossoverType.value.GetVariable() = 5;
    YXmlItem item;
    // A null type leaves the attribute out, which is the older form; the empty text is written and
    // counts as an unknown name.
    if (c.type != nullptr) SetTextAttribute(item, Key("CrossoverType"), c.type);
    for (const char* name : c.oldSwitches) SetBoolAttribute(item, Key(name), true);
    Load(*rig.plugin, item);
    EXPECT_EQ(rig.plugin->CrossoverType.value.Get(), c.expected) << (c.type != nullptr ? c.type : "older form");
  }
  Rig rig;
  YXmlItem item;
  SetTextAttribute(item, Key("CrossoverType"), "DISABLED");
  // Loading also rewrites the item: the older name is replaced by the current one, so whoever
  // reads the item afterwards sees "Parallel". The capitals show that type names ignore case as
  // well.
  Load(*rig.plugin, item);
  ASSERT_TRUE(item.HasAttribute(Key("CrossoverType")));
  EXPECT_EQ(item.GetAttribute().ToString(), YString("Parallel"));
}

TEST(MultibandSettings, SlopeNamesLoadWithoutRegardToCase) {
  // An empty or unknown name gives slope 3, as "" and "steep" show, rather than an error.
  const std::pair<const char*, int32_t> cases[] = {{"12DB/OCT", 2}, {"", 3}, {"6dB/oct B", 1}, {"steep", 3}};
  for (const auto& [name, expected] : cases) {
    Rig rig;
    YXmlItem item;
    SetTextAttribute(item, Key("CrossoverMode"), name);
    Load(*rig.plugin, item);
    EXPECT_EQ(rig.plugin->Slope.value.Get(), expected) << name;
  }
}

TEST(MultibandSettings, TheLoadedBandCountStaysWithinTheBandSlots) {
  // The count is held to 1..6. Text without a number gives 1, a number too large for 32 bits gives
  // 6 instead of wrapping round, and an absent count gives 1, not the three bands of a fresh
  // plug-in.
  const std::pair<const char*, int32_t> cases[] = {{"9", 6}, {"4", 4}, {"0", 1}, {"-3", 1}, {"many", 1}, {"99999999999", 6}, {nullptr, 1}};
  for (const auto& [count, expected] : cases) {
    Rig rig;
    YXmlItem item;
    if (count != nullptr) SetTextAttribute(item, Key("BandCount"), count);
    // The element is there in each case, so only the count differs between them.
    item.GetOrAddSubItem(YString("band0"));
    Load(*rig.plugin, item);
    EXPECT_EQ(rig.plugin->GetActiveBandCount(), expected) << (count != nullptr ? count : "absent");
    // A block after the load cuts exactly that many bands.
    rig.Run(rig.Impulse(512), rig.Impulse(512));
  }
}

// Text that parses to NaN, to infinity or far beyond the range must still end as a usable
// parameter value, because the audio code works with it in the next block.
TEST(MultibandSettings, NumbersThatAreNoneLoadWithinTheirRanges) {
  Rig rig;
  YXmlItem item;
  SetTextAttribute(item, Key("DryWet"), "nan");
  SetTextAttribute(item, Key("InputGain"), "1e300");
  SetTextAttribute(item, Key("CSSmoothing"), "-inf");
  item.GetOrAddSubItem(YString("band0"));
  Load(*rig.plugin, item);
  for (YFormattedParameter* p : std::initializer_list<YFormattedParameter*>{&rig.plugin->DryWet, &rig.plugin->InputGain,
                                                                            &rig.plugin->Smoothing}) {
    const double v = p->GetValueObject()->GetNormalized();
    // Any comparison with NaN is false, so this one expression refuses NaN as well as values out
    // of range.
    EXPECT_TRUE(v >= 0.0 && v <= 1.0);
  }
  rig.Run(rig.Impulse(256), rig.Impulse(256));
}

TEST(MultibandSettings, AbsentSwitchesLoadTheirStoredDefaultsAndAbsentLinkKeepsItsState) {
  Rig rig;
  // Set to on beforehand, so a load that resets an absent Link to off would be seen.
  rig.plugin->Link = true;
  YXmlItem item;
  item.GetOrAddSubItem(YString("band0"));
  Load(*rig.plugin, item);
  // Both of these are on in a fresh plug-in, which is why it writes them; here the load has to
  // switch them off.
  EXPECT_FALSE(rig.plugin->DryWetAffectsInputGain);
  EXPECT_FALSE(rig.plugin->MBDryWetAffectsOutputGain);
  EXPECT_TRUE(rig.plugin->DryWetAffectsInputPan);
  EXPECT_TRUE(rig.plugin->Link);
}

// ---- the multiband ratio ----

struct RatioRig {
  // Sample rate and channel counts are given to the host before UpdateChannelConfiguration applies
  // them, and the parameter table is built last; Row can find names only after that.
  RatioRig() {
    plugin = static_cast<YRatioMB*>(CreateRatioMB(mbtest::Context()));
    plugin->MaxChannelCount = 2;
    host.AttachPlugin(plugin, YString("Host"));
    host.SetSampleRate(48000);
    host.SetChannelCounts(2, 2);
    host.UpdateChannelConfiguration(false);
    plugin->BuildParameterTable(true);
  }
  // The cast is unchecked. It holds because each band module is a YRatio, which the next test
  // confirms with dynamic_cast.
  YRatio& Band(int32_t b) { return *static_cast<YRatio*>(plugin->BandModules[b]); }
  // The name must be the full one in the table, band prefix included. Names count bands from 1 and
  // Band() from 0, so "Band 2 - Ratio" belongs to Band(1).
  int32_t Row(const char* name) { return plugin->GetParameterIndex(YString::ConstructFromAscii(name)); }

  testhost::QuietHost host;
  YRatioMB* plugin = nullptr;
};

TEST(MultibandRatio, SixRatioModulesInBandOrderWithTheSideChain) {
  // Registration comes first, as the factory is then looked up by its name.
  RegisterMultibandModules();
  EXPECT_EQ(GetModuleFactory("Ratio MB"), &CreateRatioMB);
  RatioRig rig;
  ASSERT_EQ(rig.plugin->BandModules.count, 6);
  for (int32_t b = 0; b < 6; ++b) {
    EXPECT_NE(dynamic_cast<YRatio*>(rig.plugin->BandModules[b]), nullptr);
    EXPECT_EQ(rig.plugin->BandModules[b]->BandIndex(), b);
    EXPECT_EQ(rig.plugin->BandModules[b]->Parent, rig.plugin);
  }
  EXPECT_EQ(rig.plugin->InputBusCount, 2);
  EXPECT_EQ(rig.plugin->GetActiveBandCount(), 3);
  YArray<YAudioPlugin*> all;
  rig.plugin->CollectPlugins(all);
  // The multiband plug-in itself plus its six band modules.
  EXPECT_EQ(all.count, 7);
}

// A split stores the base-10 logarithm of its frequency in Hz, so 3.0 is 1000 Hz. A layout of n
// bands sets the first n - 1 splits: one for two bands, five for six.
TEST(MultibandRatio, DefaultLayoutsPutTheSplitsAtTheirTableFrequencies) {
  RatioRig rig;
  YAudioPluginMB& p = *rig.plugin;
  // Three bands: 200 and 2000 Hz; the splits above keep 440 Hz.
  EXPECT_NEAR(p.SplitParameters[0]->value.Get(), std::log10(200.0), 1e-12);
  EXPECT_NEAR(p.SplitParameters[1]->value.Get(), std::log10(2000.0), 1e-12);
  EXPECT_NEAR(p.SplitParameters[2]->value.Get(), std::log10(440.0), 1e-12);
  p.ResetBands(2);
  EXPECT_NEAR(p.SplitParameters[0]->value.Get(), 3.0, 1e-12);
  p.ResetBands(6);
  const double six[] = {100, 300, 1000, 3000, 8000};
  for (int32_t s = 0; s < 5; ++s) EXPECT_NEAR(p.SplitParameters[s]->value.Get(), std::log10(six[s]), 1e-12);
}

TEST(MultibandRatio, TheRowsOfBandsAboveTheActiveCountAreInactive) {
  RatioRig rig;
  // Three bands are active, so "Band 3", index 2, is the last active one and "Band 4" the first
  // inactive one.
  const int32_t band3 = rig.Row("Band 3 - Ratio");
  const int32_t band4 = rig.Row("Band 4 - Ratio");
  const int32_t ownGain = rig.Row("Band gain 5");
  EXPECT_TRUE(rig.plugin->IsParameterActive(band3));
  EXPECT_FALSE(rig.plugin->IsParameterActive(band4));
  // The plug-in's own band rows read as band 0 and stay active.
  EXPECT_TRUE(rig.plugin->IsParameterActive(ownGain));
  EXPECT_TRUE(rig.plugin->IsParameterActive(rig.Row("Crossover type")));
}

// With the link on, 0.8 set in band index 1 must arrive in indices 0 and 2. Index 3 lies above the
// active count and keeps its value either way.
TEST(MultibandRatio, TheBandLinkCopiesAChangeToTheOtherActiveBands) {
  for (bool link : {false, true}) {
    RatioRig rig;
    rig.plugin->Link = link;
    const int32_t row = rig.Row("Band 2 - Ratio");
    // Taken from band 0 but also compared with band 3 below, which works because the bands start
    // with equal ratios.
    const double before = rig.Band(0).Ratio.GetNormalized();
    YParameter* parameter = rig.plugin->GetTable()[row].parameter;
    parameter->SetNormalized(0.8);
    // The parameter already holds 0.8 when the change is reported, and the report carries the same
    // row and value.
    rig.plugin->ParameterChanged(row, 0.8);
    for (int32_t b : {0, 2}) {
      EXPECT_NEAR(rig.Band(b).Ratio.GetNormalized(), link ? 0.8 : before, 1e-12) << b << " link " << link;
    }
    EXPECT_NEAR(rig.Band(3).Ratio.GetNormalized(), before, 1e-12);
    // The plug-in's own band rows are not linked.
    const int32_t gainRow = rig.Row("Band gain 2");
    // Only the report is sent and no gain is set, so the gain of band 0 could leave 0.0 only
    // through a link copy.
    rig.plugin->ParameterChanged(gainRow, 0.9);
    EXPECT_NEAR(rig.plugin->BandGains[0]->value.Get(), 0.0, 1e-12);
  }
}

// An item saved by a plain ratio turns the plug-in into a one-band one: its 0.9 goes to band 0,
// and band 1 stays at 0.5.
TEST(MultibandRatio, SettingsOfASingleRatioLoadIntoTheFirstBand) {
  testhost::QuietHost host;
  YAudioPlugin* single = CreateRatio(mbtest::Context());
  host.AttachPlugin(single, YString("Host"));
  static_cast<YRatio*>(single)->Ratio.SetNormalized(0.9);
  YXmlItem item;
  Save(*single, item);
  RatioRig rig;
  Load(*rig.plugin, item);
  EXPECT_EQ(rig.plugin->GetActiveBandCount(), 1);
  EXPECT_NEAR(rig.Band(0).Ratio.GetNormalized(), 0.9, 1e-9);
  EXPECT_NEAR(rig.Band(1).Ratio.GetNormalized(), 0.5, 1e-9);
}

TEST(MultibandParameters, OneBandSlotHasNoSplit) {
  // The second argument is the number of band slots. One slot leaves no boundary between bands, so
  // there are no splits, and the active count cannot exceed 1.
  Rig rig(48000, 1);
  EXPECT_EQ(rig.plugin->SplitParameters.count, 0);
  EXPECT_EQ(rig.plugin->BandGains.count, 1);
  EXPECT_EQ(rig.plugin->BandBypasses.count, 1);
  EXPECT_EQ(rig.plugin->GetActiveBandCount(), 1);
}

}  // namespace

namespace {

TEST(MultibandParameters, TheMomentaryButtonAndThePrefixedName) {
  // Both forms of the momentary button are compared with a plain on/off button, which supplies the
  // bits expected to stay as they are.
  for (bool second : {false, true}) {
    YOnOffParameter plain;
    plain.InitializeOnOffButton(nullptr, YString("Ratio"), YString("~"), YString(), false);
    YOnOffParameter button;
    button.InitializeMomentaryButton(nullptr, YString("Ratio"), false, second);
    EXPECT_EQ(YString(button.name), YString("Ratio"));
    EXPECT_TRUE(button.shortName.IsEmpty());
    EXPECT_NE(button.optionsA & YValueEvent::kMomentary, 0);
    EXPECT_EQ(button.onOffOptions[0] & 0x10, 0);
    EXPECT_EQ(button.optionsE & 0x08, 0);
    // Only the two bits of mask 0x0C may differ from the plain button: they become 0x08 in the
    // first form and 0x0C in the second.
    EXPECT_EQ(button.onOffOptions[1], (plain.onOffOptions[1] & ~0x0C) | (second ? 0x0C : 0x08));
  }
  YSwitchParameter p;
  p.InitializeSwitch(nullptr, YString("Rate"), YString("Rate"), YString(), false);
  p.PrefixName(YString("LFO 1"));
  EXPECT_EQ(YString(p.name), YString("LFO 1 - Rate"));
  // The name without the prefix stays available as the alternate name.
  EXPECT_EQ(YString(p.GetAlternateName()), YString("Rate"));
}

}  // namespace

namespace {

TEST(MultibandDistortion, SixDistortionModulesStartingWithOneBand) {
  RegisterMultibandModules();
  EXPECT_EQ(GetModuleFactory("Distortion MB"), &CreateDistortionMB);
  testhost::QuietHost host;
  auto* plugin = static_cast<YDistortionMB*>(CreateDistortionMB(mbtest::Context()));
  plugin->MaxChannelCount = 2;
  host.AttachPlugin(plugin, YString("Host"));
  host.SetSampleRate(48000);
  host.SetChannelCounts(2, 2);
  host.UpdateChannelConfiguration(false);
  plugin->BuildParameterTable(true);
  ASSERT_EQ(plugin->BandModules.count, 6);
  for (int32_t b = 0; b < 6; ++b) {
    EXPECT_NE(dynamic_cast<YDistortion*>(plugin->BandModules[b]), nullptr);
    EXPECT_EQ(plugin->BandModules[b]->BandIndex(), b);
  }
  // The ratio starts with three bands, this one with a single band. The rows of the other bands
  // are in the table all the same, as the "Band 2" lookup below shows.
  EXPECT_EQ(plugin->GetActiveBandCount(), 1);
  EXPECT_EQ(plugin->InputBusCount, 1);
  EXPECT_EQ(plugin->OutputGain.order, 1);
  // The second band's distortion shows its parameters under "Band 2".
  EXPECT_GE(plugin->GetParameterIndex(YString("Band 2 - Amp simulator - Drive")), 0);
  const std::vector<float> x(512, 0.25f);
  std::vector<float> l(512), r(512);
  // The process call takes non-const pointers, hence the casts. Both channels point at the same
  // const buffer, so the call must leave its input unchanged.
  float* in[2] = {const_cast<float*>(x.data()), const_cast<float*>(x.data())};
  float* out[2] = {l.data(), r.data()};
  plugin->ProcessBasicPlugin(in, out, 512);
  // ASSERT ends the test at the first bad sample instead of reporting up to 512 of them.
  for (float v : l) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
