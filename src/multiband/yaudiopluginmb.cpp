// The multiband plug-in object: construction and destruction, its parameters and their
// default layouts, the parameter table rows, the band link and the stored settings.
#include "multiband/yaudiopluginmb.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "core/yexception.h"
#include "core/yfold.h"
#include "core/ykeywordtable.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"
#include "plugin/yconfiguration.h"

namespace {

// Split frequencies are held as base-10 logarithms: these are the values for 20 Hz, 20 kHz and 440
// Hz, so the allowed range spans exactly three decades.
constexpr double kLog20 = 1.3010299956639813;
constexpr double kLog20000 = 4.301029995663981;
constexpr double kLog440 = 2.6434526764861874;

// Default split frequencies by band count (rows 1 to 6).
constexpr double kDefaultSplits[YAudioPluginMB::kMaxDefaultBands][5] = {
    {0, 0, 0, 0, 0},           {1000, 0, 0, 0, 0},        {200, 2000, 0, 0, 0},
    {200, 1000, 5000, 0, 0},   {100, 500, 2000, 8000, 0}, {100, 300, 1000, 3000, 8000}};

YString Ascii(const char* text) { return YString::ConstructFromAscii(text); }

// Nothing is put between text and number: "Band " with 1 gives "Band 1" and "Gain" with 0 gives
// "Gain0", so a caller wanting a space must pass it.
YString Numbered(const char* text, int32_t number) {
  YString s = Ascii(text);
  s.Append(YString::FromInteger(number));
  return s;
}

YHashedName Key(const char* name) { return YHashedName(Ascii(name)); }

// Sets a parameter's value, processing target and ramp start to v, clamped to its range.
template <class P>
void SetAll(P& parameter, double v) {
  // The range has to be set before this runs, since Clamp works against it. The value is then read
  // back with Get, so that the target and the ramp start both take the clamped value and no glide
  // follows.
  parameter.value.Set(v);
  parameter.value.Clamp();
  parameter.value.changed = 1;
  parameter.SetProcessing(parameter.value.Get());
  parameter.previous = parameter.value.Get();
}

// Range and default go in before SetAll, which clamps the default to the range and makes it the
// current value.
template <class P>
void SetupNumber(P& parameter, YAudioPlugin* owner, const char* name, const char* shortName,
                 const YString& help, double minimum, double maximum, double defaultValue) {
  parameter.value.min = minimum;
  parameter.value.max = maximum;
  parameter.value.UpdateIncrements();
  parameter.value.def = defaultValue;
  parameter.InitializeFormatted(owner, Ascii(name), Ascii(shortName), help);
  SetAll(parameter, defaultValue);
}

// The default is fixed at 0 dB, so the range passed in has to include 0 or SetAll would clamp the
// starting value away from it.
void SetupGain(YDecibelParameter& parameter, YAudioPlugin* owner, const char* name, const char* shortName,
               const YString& help, double minimum, double maximum) {
  YDoubleValue::ConstructGain(parameter.value, minimum, maximum);
  parameter.value.def = 0;
  parameter.InitializeFormatted(owner, Ascii(name), Ascii(shortName), help);
  SetAll(parameter, 0.0);
}

// Entries are dropped from and added at the end, so those that stay keep their index. New ones are
// default-constructed and still need their range and names from the caller.
template <class T>
void Grow(YOwnedPointerArray<T>& list, int32_t count) {
  while (list.count > count) list.RemoveAt(list.count - 1, false, false);
  while (list.count < count) list.Add(new T);
}

// The band number that starts at the sixth character of a row name "Band k...", or -1 when
// the name does not start with "Band " (any case).
bool HasBandPrefix(const char* name) {
  // The length test lets callers read the character at index 5 of a matching name: for the bare
  // "Band " it is the terminating zero.
  if (name == nullptr || std::strlen(name) < 5) return false;
  static const char kPrefix[] = "band ";
  // "BAND 2" matches and "Bandwidth" does not, because the fifth character must be the space. The
  // cast to unsigned char is needed since tolower is undefined for negative values other than EOF.
  for (int32_t i = 0; i < 5; ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != kPrefix[i]) return false;
  }
  return true;
}

}  // namespace

// Store writes these texts into the settings and looks them up again on loading. A changed text
// makes settings saved with the former one fall back to entry 0, while the position is the value
// CrossoverType holds.
const char* const YAudioPluginMB::kTypeNames[kTypeCount] = {
    "Analog", "Analog LP", "Linear-phase",    "Hybrid", "Level",      "Panorama",   "Mid/Side",
    "Parallel", "Spectrum", "Tonal/Transient", "Serial", "Reserved 2", "Reserved 3", "Reserved 4"};
// These texts are stored too, so they carry the same constraint. Entry 3, "24dB/oct", is the
// default used by the constructor, by CreateParameters and by Store for an unknown text.
const char* const YAudioPluginMB::kSlopeNames[kSlopeCount] = {
    "6dB/oct A", "6dB/oct B", "12dB/oct", "24dB/oct", "48dB/oct", "72dB/oct", "96dB/oct", "120dB/oct"};

// ---- construction and destruction ----

YAudioPluginMB::YAudioPluginMB(const YPluginCreationContext& context) : YAudioPlugin(context) {
  // The band latencies and the side-chain's use are looked at with the controllers.
  SetModulatorCheckEveryBlock(true);
  // CreateParameters sets up the input, output and temporary gains only when their option bits are
  // on. Giving them a range here keeps their values usable when it passes them by.
  YDoubleValue::ConstructGain(InputGain.value, -24, 24);
  YDoubleValue::ConstructGain(OutputGain.value, -24, 24);
  YDoubleValue::ConstructGain(TempGain.value, -24, 24);
  YDoubleValue::ConstructGain(Tone.value, -24, 24);
  PanoramaDisplayValue.inc = 0.0005;
  PanoramaDisplayValue.maxinc = 0.005;
  CrossoverType.SetItems(kTypeNames, kTypeCount);
  Slope.SetItems(kSlopeNames, kSlopeCount);
  *Slope.value.GetVariable() = 3;
  pieceIn.resize(kPiece);
  pieceOut.resize(kPiece);
  // CreateParameters limits this to the bands that exist. Three bands start with splits at 200 and
  // 2000 Hz.
  DefaultBandCount = 3;
  // These bits decide which parameters CreateParameters sets up, which rows RegisterParameters
  // adds and what Store transfers. The three must see the same bits, so a change belongs before
  // CreateParameters.
  OptionsA = kHasDryWet | kHasInputGain | kHasOutputGain;
  OptionsB = kSwitchableMaster;
  CollapsedMultiBandMeters = true;
  CrossoverAnalyzer.ConfigureForOwner(0.3f);
  CrossoverAnalyzerElement.TakeConfiguration(CrossoverAnalyzer);
}

// The body runs before the members are destroyed, so the parameter table is emptied while the
// modules its rows point into still exist.
YAudioPluginMB::~YAudioPluginMB() { DeleteModules(); }

// Called from the destructor, where an escaping exception would end the program. A YException is
// therefore swallowed and anything else is reported, but neither leaves this method.
void YAudioPluginMB::DeleteModules() {
  try {
    try {
      // The table's rows point at the band modules' parameters.
      ClearParameters();
      MasterModule.reset();
      BandModules.Clear(false, true);
    } catch (const YException&) {
    }
  } catch (...) {
    yguard::ReportForeign("YAudioPluginMB::~YAudioPluginMB");
  }
}

// The modules are only deinitialized, not deleted: they stay in place until DeleteModules.
void YAudioPluginMB::Deinitialize() {
  YAudioPlugin::Deinitialize();
  if (MasterModule != nullptr) MasterModule->Deinitialize();
  for (YAudioPlugin* band : BandModules) band->Deinitialize();
}

// The order is this object, the master module if there is one, then the bands, so the first band
// is at offset 1 or 2 from this object's entry. Ownership stays here, and the pointers are valid
// only until DeleteModules.
void YAudioPluginMB::CollectPlugins(YArray<YAudioPlugin*>& list) {
  list.Add(this);
  if (MasterModule != nullptr) list.Add(MasterModule.get());
  for (YAudioPlugin* band : BandModules) list.Add(band);
}

// Bands count from 0 in the code and from 1 in names, so band 0 gives "Band 1". IsParameterActive
// and ParameterChanged read the number back from names of this form, so the wording here must
// agree with HasBandPrefix.
YString YAudioPluginMB::BandPrefix(int32_t band) { return Numbered("Band ", band + 1); }

// ---- parameters ----

void YAudioPluginMB::CreateParameters() {
  // A multiband plug-in keeps a top-level parameter table also when it was made as a module.
  PluginFlags &= static_cast<uint8_t>(~kIsModule);
  YAudioPlugin::CreateParameters();
  // A stereo main bus analyses its input against its output.
  if (MaxChannelCount == 2) {
    // The constructor has already handed the analyzer's configuration to the element, so it is
    // handed over again once these settings have changed.
    CrossoverAnalyzer.Flags |= Analyzer::kSourceBit1;
    CrossoverAnalyzer.Source = 3;
    CrossoverAnalyzerElement.TakeConfiguration(CrossoverAnalyzer);
  }
  // The parameters below enter the table in the order RegisterParameters gives, not with the
  // plug-in's own list.
  const int32_t ownCount = ownParameters.count;

  // With a second control present this one is named "Wet" and the other "Dry"; the short name
  // stays "DryWet" in both cases.
  if ((OptionsA & kHasDryWet) != 0) {
    SetupNumber(DryWet, this, (OptionsA & kHasSecondDryWet) != 0 ? "Wet" : "Dry/Wet", "DryWet", YString(), 0, 1, 1);
  }
  // A nested child starts with dry at 0 beside wet at 1, while any other instance starts with both
  // at 1.
  if ((OptionsA & kHasSecondDryWet) != 0) {
    SetupNumber(DryWet2, this, "Dry", "DryWet2", YString(), 0, 1, (flagsA & kNestedChild) != 0 ? 0.0 : 1.0);
  }
  if ((OptionsA & kHasInputGain) != 0) {
    SetupGain(InputGain, this, "Input gain", "InputGain",
              Ascii("<name>Input gain</name> defines the power modification applied to the incoming signal, before "
                    "it is split into bands."),
              -24, 24);
    InputGain.SetAlternateName(YShortString("Input"));
    InputGain.optionsC |= YValueEvent::kHasAlternateName;
  }
  if ((OptionsA & kHasOutputGain) != 0) {
    SetupGain(OutputGain, this, "Output gain", "OutputGain",
              Ascii("<name>Output gain</name> defines the power modification applied to the output signal, right "
                    "after it is summed from the bands."),
              -24, 24);
    OutputGain.SetAlternateName(YShortString("Output"));
    OutputGain.optionsC |= YValueEvent::kHasAlternateName;
    OutputGain.order = OutputGainTag;
  }
  if ((OptionsA & kHasTempGain) != 0) {
    SetupGain(TempGain, this, "Temporary gain", "TempGain",
              Ascii("<name>Temp gain</name> defines a temporary power modification applied to the input signal and "
                    "then reversed on the output. You can achieve the same effect by setting <reference>Input "
                    "gain</reference> to a value <value>G</value> and <reference>Output gain</reference> to value "
                    "<value>-G</value>."),
              -24, 24);
  }
  CrossoverType.InitializeChoice(this, Ascii("Crossover type"), Ascii("~"), YString(), 0);
  CrossoverType.order = 110000;
  Slope.InitializeChoice(this, Ascii("Crossover analog mode"), Ascii("~"), YString(), 3);
  Slope.order = 110000;
  SetupNumber(LevelSlope, this, "Level crossover slope", "CrossoverLevelSlope", YString(), 0, 1, 0.5);
  LevelSlope.order = 92000;
  SetupNumber(LevelValue, this, "Level crossover value", "CrossoverLevelValue", YString(), 0, 1, 0);
  LevelValue.order = 92000;
  SetupGain(Tone, this, "Crossover tone", "CSSlope", YString(), -12, 12);
  SetupNumber(Smoothing, this, "Crossover smoothing", "CSSmoothing", YString(), 0, 1, 0);
  SetupNumber(TransientRelease, this, "Crossover transient release", "CSTransientRelease", YString(), 0, 1, 0.05);
  SetupNumber(TransientResolution, this, "Crossover transient resolution", "CSTransientResolution", YString(), 0,
              0.2, 0.05);
  SetupNumber(SpectralResolution, this, "Crossover spectral resolution", "CSSpectralResolution", YString(), 0, 1,
              0.5);
  for (YFormattedParameter* p : std::initializer_list<YFormattedParameter*>{&Tone, &Smoothing, &TransientRelease,
                                                                            &TransientResolution, &SpectralResolution}) {
    p->order = 110000;
    p->optionsA |= YValueEvent::kImmediate;
  }

  // The band count comes from the modules, so they must have been added before this point. n bands
  // need n - 1 splits, and the maximum keeps the count from going negative when there are no
  // modules.
  const int32_t n = BandModules.count;
  Grow(BandGains, n);
  Grow(BandPanoramas, n);
  Grow(BandMutes, n);
  Grow(BandBypasses, n);
  Grow(SplitParameters, std::max(n - 1, 0));
  const bool hidden = (OptionsA & kHiddenBands) != 0;
  for (int32_t b = 0; b < n; ++b) {
    // SetupGain takes plain texts, so it is given empty names for the range and default, and
    // InitializeFormatted is called again with the numbered ones. The long name counts from 1 and
    // the short name from 0: the first band has "Band gain 1" and "Gain0". StoreBandCount uses the
    // short name as the key, so changing it would orphan stored values.
    SetupGain(*BandGains[b], this, "", "", YString(), -24, 24);
    BandGains[b]->InitializeFormatted(this, Numbered("Band gain ", b + 1), Numbered("Gain", b), YString());
    YFloatParameter& pan = *BandPanoramas[b];
    SetupNumber(pan, this, "", "", YString(), -1, 1, 0);
    pan.value.inc = 0.0005;
    pan.value.maxinc = 0.005;
    pan.InitializeFormatted(this, Numbered("Band panorama ", b + 1), Numbered("Pan", b), YString());
    BandMutes[b]->InitializeSwitch(this, Numbered("Band mute ", b + 1), Numbered("Mute", b), YString(), false);
    BandBypasses[b]->InitializeSwitch(this, Numbered("Band bypass ", b + 1), Numbered("Bypass", b), YString(), false);
    for (YParameter* p : std::initializer_list<YParameter*>{BandPanoramas[b], BandMutes[b], BandBypasses[b]}) {
      p->optionsA &= static_cast<uint8_t>(~0x80);
    }
    if (hidden) {
      BandGains[b]->optionsA &= static_cast<uint8_t>(~YValueEvent::kHostVisible);
      BandPanoramas[b]->optionsA &= static_cast<uint8_t>(~YValueEvent::kHostVisible);
    }
    // Mutes and bypasses lose the host-visible bit in either mode, whereas gains and panoramas
    // lose it only when the bands are hidden.
    BandMutes[b]->optionsA &= static_cast<uint8_t>(~YValueEvent::kHostVisible);
    BandBypasses[b]->optionsA &= static_cast<uint8_t>(~YValueEvent::kHostVisible);
  }
  for (int32_t s = 0; s + 1 < n; ++s) {
    YCrossoverSplitParameter& split = *SplitParameters[s];
    // The limits must precede SetAll below, which clamps to them. The 440 Hz given to every split
    // is only a placeholder until the bands are laid out after the loop.
    split.value.min = kLog20;
    split.value.max = kLog20000;
    split.value.def = kLog440;
    split.InitializeFormatted(this, Numbered("Band limit ", s + 1), Numbered("Limit", s), YString());
    split.optionsA &= static_cast<uint8_t>(~YValueEvent::kImmediate);
    split.optionsA |= 0x01;
    // A step in the logarithm is a ratio in frequency: 0.00075 is a factor of about 1.0017 and
    // 0.0075 about 1.0174, so near 1000 Hz they amount to roughly 1.7 Hz and 17 Hz.
    split.value.inc = 0.00075;
    split.value.maxinc = 0.0075;
    if (hidden) split.optionsA &= static_cast<uint8_t>(~YValueEvent::kHostVisible);
    SetAll(split, kLog440);
  }
  // None of these is part of the plug-in's own list: RegisterParameters places them.
  ownParameters.count = ownCount;

  // With hidden bands every module is active and the splits divide the three decades evenly on the
  // logarithmic scale. Four bands put them 0.75 apart, at about 112, 632 and 3557 Hz.
  if (hidden) {
    activeBandCount = std::max(n, 1);
    for (int32_t s = 0; s + 1 < n; ++s) {
      SetAll(*SplitParameters[s], std::clamp(kLog20 + 3.0 * (s + 1) / n, kLog20, kLog20000));
    }
  } else {
    // The inner maximum keeps the upper bound at 1 or more, since std::clamp is undefined when its
    // bounds cross, as they would with no modules. A default of 3 with two modules gives 2.
    ResetBands(std::clamp(DefaultBandCount, 1, std::max(std::min(n, kMaxDefaultBands), 1)));
  }
  // Handlers are attached to the split objects in the list at this moment, so Grow must have run
  // first.
  ConnectCrossoverHandlers();

  for (int32_t b = 0; b < n; ++b) {
    AttachChild(BandModules[b], true);
    BandModules[b]->SetBandIndex(b);
  }
  // Index -1 tells the master module apart from the first band, which has index 0.
  if (MasterModule != nullptr) {
    AttachChild(MasterModule.get(), true);
    MasterModule->SetBandIndex(-1);
  }
  if (n > 0) {
    // Only the first band is asked how many input buses it needs. The count can be raised here but
    // not lowered, and busValue3 is kept from falling below it.
    InputBusCount = std::max(InputBusCount, BandModules[0]->InputBusCount);
    busValue3 = std::max(busValue3, InputBusCount);
  }
}

// The row for a count is the count less one: 4 bands take the fourth row and set three splits,
// 200, 1000 and 5000 Hz. A count of 8 uses the six-band row, which fills the first five splits. A
// count of 1 touches no split.
void YAudioPluginMB::ResetBands(int32_t count) {
  if (count >= 2) {
    const int32_t row = std::min(count, kMaxDefaultBands) - 1;
    // The table has rows for up to six bands; splits beyond its columns keep their values.
    for (int32_t s = 0; s + 1 < count && s < SplitParameters.count && s < kMaxDefaultBands - 1; ++s) {
      // A zero in the table stands for an unused column. It is replaced by 440 Hz, because the
      // logarithm of 0 is minus infinity.
      const double f = kDefaultSplits[row][s];
      SetAll(*SplitParameters[s], f > 0 ? std::clamp(std::log10(f), kLog20, kLog20000) : kLog440);
    }
  }
  for (int32_t b = 0; b < count && b < BandGains.count; ++b) {
    SetAll(*BandGains[b], 0.0);
    SetAll(*BandPanoramas[b], 0.0);
    BandMutes[b]->SetOn(false);
    BandBypasses[b]->SetOn(false);
  }
  // The band count never drops below 1, even for a count of 0.
  activeBandCount = std::max(count, 1);
  // Set last and with release order, so a thread that reads the flag with acquire order also sees
  // the splits and the band count written above.
  crossoverDirty.store(true, std::memory_order_release);
}

// ChangedNow handlers only raise the dirty flag, while Changed handlers may rebuild the crossover
// on the spot. Type and slope have no ChangedNow handler here and go through the rebuild that
// always reports.
void YAudioPluginMB::ConnectCrossoverHandlers() {
  CrossoverType.Changed.AddHandler(this, &YAudioPluginMB::RebuildAndReport);
  Slope.Changed.AddHandler(this, &YAudioPluginMB::RebuildAndReport);
  LevelSlope.ChangedNow.AddHandler(this, &YAudioPluginMB::MarkDirtyUnlessLevel);
  LevelSlope.Changed.AddHandler(this, &YAudioPluginMB::RebuildHeavy);
  for (YParameter* p : std::initializer_list<YParameter*>{&Tone, &Smoothing, &TransientRelease, &TransientResolution}) {
    p->ChangedNow.AddHandler(this, &YAudioPluginMB::MarkDirty);
    p->Changed.AddHandler(this, &YAudioPluginMB::RebuildHeavy);
  }
  SpectralResolution.ChangedNow.AddHandler(this, &YAudioPluginMB::MarkDirtyAndReportLater);
  SpectralResolution.Changed.AddHandler(this, &YAudioPluginMB::RebuildHeavy);
  for (YCrossoverSplitParameter* split : SplitParameters) {
    split->ChangedNow.AddHandler(this, &YAudioPluginMB::MarkDirty);
    split->Changed.AddHandler(this, &YAudioPluginMB::RebuildHeavy);
  }
}

void YAudioPluginMB::MarkDirty(YEventArgs* args) {
  static_cast<void>(args);
  crossoverDirty.store(true, std::memory_order_release);
}

// The test is on effectiveType, not on the CrossoverType parameter's own value.
void YAudioPluginMB::MarkDirtyUnlessLevel(YEventArgs* args) {
  if (effectiveType != kLevel) MarkDirty(args);
}

void YAudioPluginMB::MarkDirtyAndReportLater(YEventArgs* args) {
  MarkDirty(args);
  // The countdown is a quarter of a second in samples, 12000 at 48 kHz. Each further change sets
  // it back to the full length, so the end is put off while the control is still moving.
  ChannelCheckCountdown = static_cast<int32_t>(std::nearbyint(SampleRate * 0.25));
}

// These are the types RebuildHeavy rebuilds directly; for the others it returns at once and leaves
// the dirty flag to do the work.
bool YAudioPluginMB::IsHeavyType(int32_t type) {
  return type == kAnalogLP || type == kLinearPhase || type == kHybrid || type == kSpectrum || type == kTonalTransient;
}

void YAudioPluginMB::RebuildHeavy(YEventArgs* args) {
  // Choices above kSerial, the reserved names, are treated as kSerial and so count as light.
  static_cast<void>(args);
  // The light types follow their settings at the next block on the processing thread.
  if (!IsHeavyType(std::min(CrossoverType.value.Get(), static_cast<int32_t>(kSerial)))) return;
  // The latency is read before the rebuild because the rebuild can change it. Listeners are told
  // only when it really differs.
  const int32_t before = crossoverLatency;
  ReInitializeCrossover(false);
  if (crossoverLatency != before) FireLatencyChanged(nullptr);
}

// RebuildHeavy would not do for a change of type: going from a heavy type to a light one it would
// see the light type and return, leaving the old latency announced. This handler rebuilds and
// reports for every type.
void YAudioPluginMB::RebuildAndReport(YEventArgs* args) {
  static_cast<void>(args);
  ReInitializeCrossover(false);
  SetupAndReportLatency();
}

// ---- the parameter table ----

void YAudioPluginMB::BuildKeptChildTables() {
  // The child builds of RegisterParameters, in its order.
  BuildChildTable(MasterModule.get());
  // RegisterParameters adds no band rows when the bands are hidden, so only the master's table is
  // built then.
  if ((OptionsA & kHiddenBands) != 0) return;
  for (int32_t b = 0; b < BandModules.count; ++b) BuildChildTable(BandModules[b]);
}

// The order of the calls is the order of the rows, and so decides the index by which a parameter
// is addressed. Moving a call shifts the index of the rows after it. Optional rows test the same
// bits as CreateParameters, so no row refers to a parameter that was not set up.
void YAudioPluginMB::RegisterParameters() {
  RegisterOwnParameters();
  if ((OptionsA & kHasDryWet) != 0) AddParameter(&DryWet, YString());
  if ((OptionsA & kHasSecondDryWet) != 0) AddParameter(&DryWet2, YString());
  if ((OptionsA & kHasInputGain) != 0) AddParameter(&InputGain, YString());
  if ((OptionsA & kHasOutputGain) != 0) AddParameter(&OutputGain, YString());
  if ((OptionsA & kHasTempGain) != 0) AddParameter(&TempGain, YString());
  for (YParameter* p : std::initializer_list<YParameter*>{&CrossoverType, &Slope, &LevelSlope, &LevelValue, &Tone,
                                                          &Smoothing, &TransientRelease, &TransientResolution,
                                                          &SpectralResolution}) {
    AddParameter(p, YString());
  }
  const bool hidden = (OptionsA & kHiddenBands) != 0;
  // Band panoramas stand either between the splits and the mutes or at the very end, after the
  // built-in rows. The second place leaves the rows before them at the indices they would have
  // without panoramas.
  const bool pansInPlace = (flagsA & kNestedCreated) != 0 || GetPluginSwitch(YPluginSwitch::kACM) == 0;
  if (!hidden) {
    for (YParameter* p : BandGains) AddParameter(p, YString());
    for (YParameter* p : SplitParameters) AddParameter(p, YString());
    if (pansInPlace) {
      for (YParameter* p : BandPanoramas) AddParameter(p, YString());
    }
    for (YParameter* p : BandMutes) AddParameter(p, YString());
    for (YParameter* p : BandBypasses) AddParameter(p, YString());
  }
  if (MasterModule != nullptr) AddChildParameters(MasterModule.get(), MasterParameterPrefix, false);
  if (!hidden) {
    for (int32_t b = 0; b < BandModules.count; ++b) AddChildParameters(BandModules[b], BandPrefix(b), false);
  }
  RegisterBuiltInParameters();
  if (!hidden && !pansInPlace) {
    for (YParameter* p : BandPanoramas) AddParameter(p, YString());
  }
}

// Decides by the row's name alone. With three active bands "Band 3 ..." is active and "Band 4 ..."
// is not. Names without the prefix are active, and so is "Band gain 2", where no digit follows the
// prefix and the number stays 0.
bool YAudioPluginMB::IsParameterActive(int32_t index) {
  if (index < 0 || index >= table.GetCount()) return false;
  const char* entryName = table[index].name;
  if (!HasBandPrefix(entryName)) return true;
  const char* p = entryName + 5;
  const bool negative = *p == '-';
  if (negative) ++p;
  // Digits are taken only while the number is below 1000000, so it cannot exceed 9999999 however
  // long the digit run is.
  int64_t k = 0;
  while (*p >= '0' && *p <= '9' && k < 1000000) k = k * 10 + (*p++ - '0');
  return (negative ? -k : k) <= activeBandCount;
}

void YAudioPluginMB::ParameterChanged(int32_t index, double value) {
  YAudioPlugin::ParameterChanged(index, value);
  int32_t expected = 0;
  // Setting the linked bands below sends notifications that can lead back here. The guard makes
  // such a nested call return after the base class has handled it, so the bands do not keep
  // setting each other. A call from another thread during that time returns in the same way.
  if (!bandLinkGuard.compare_exchange_strong(expected, 1)) return;
  // The destructor frees the guard on every way out, including the early returns below and an
  // exception.
  struct Release {
    std::atomic<int32_t>& guard;
    ~Release() {
      int32_t one = 1;
      guard.compare_exchange_strong(one, 0);
    }
  } release{bandLinkGuard};
  // The editor's Alt key also links the bands once the editor exists; without one only the
  // stored switch does.
  if (!Link) return;
  if (index < 0 || index >= table.GetCount()) return;
  const char* entryName = table[index].name;
  if (!HasBandPrefix(entryName) || std::strlen(entryName) < 6) return;
  const char digit = entryName[5];
  // A change to an inactive band is not spread. Letters are turned away as well: the "g" of "Band
  // gain 2" lies 55 above '0', more than any band count below 55.
  if (digit < '1' || digit - '0' > activeBandCount) return;
  const int32_t changed = digit - '1';
  std::string row(entryName);
  // With three active bands, a change to "Band 2 Gain" is repeated on "Band 1 Gain" and "Band 3
  // Gain". Only one character of the name is replaced, so the loop ends at band 9.
  for (int32_t i = 0; i < activeBandCount && i < 9; ++i) {
    if (i == changed) continue;
    row[5] = static_cast<char>('1' + i);
    const int32_t target = GetParameterIndex(YString::ConstructFromAscii(row.c_str()));
    YParameter* parameter = table[target].parameter;
    // The normalized value is passed on, so each linked parameter moves to the same position
    // within its own range.
    parameter->SetNormalized(value);
    parameter->SetValueAndNotify(true, true, true);
  }
}

// ---- stored settings ----

void YAudioPluginMB::StoreBandCount(YArchive& archive) {
  YXmlItem& item = *archive.item;
  const YHashedName key = Key("BandCount");
  if (archive.IsStoring()) {
    // A count of 1 is stored by leaving the attribute out, which the loading branch below reads
    // back as 1.
    if (activeBandCount != 1) SetIntAttribute(item, key, activeBandCount);
  } else if (item.HasAttribute(key)) {
    // The stored count is limited to the modules present: 8 becomes 6 with six modules, and 0 or a
    // negative number becomes 1.
    const int32_t stored = std::min(item.GetAttribute().ToInt(), std::max(BandModules.count, 1));
    activeBandCount = stored < 2 ? 1 : stored;
  } else {
    activeBandCount = 1;
  }
  // The count must be settled before these loops, which it bounds. Values of inactive bands are
  // not written, and on loading they keep what they had.
  for (int32_t s = 0; s + 1 < activeBandCount && s < SplitParameters.count; ++s) {
    YCrossoverSplitParameter& split = *SplitParameters[s];
    const YString splitName =
        split.shortName.IsEmpty() ? YString(split.name) : YString(split.shortName);
    split.TransferDouble(archive, splitName, split.value.def);
  }
  for (int32_t b = 0; b < activeBandCount && b < BandGains.count; ++b) {
    BandGains[b]->TransferDouble(archive, YString(BandGains[b]->shortName), BandGains[b]->value.def);
    BandPanoramas[b]->TransferDouble(archive, YString(BandPanoramas[b]->shortName), BandPanoramas[b]->value.def);
    BandMutes[b]->TransferBool(archive, YString(BandMutes[b]->shortName), false);
    BandBypasses[b]->TransferBool(archive, YString(BandBypasses[b]->shortName), false);
  }
}

void YAudioPluginMB::Store(YArchive& archive) {
  if (archive.item == nullptr) return;
  bool foreign = false;
  try {
    try {
      YXmlItem& item = *archive.item;
      const bool storing = archive.IsStoring();
      settings->texts[0] = YString();
      settings->texts[1] = YString();
      // The slope and the type by name.
      static YKeywordTable<kSlopeCount> slopes(kSlopeNames);
      // As function-local statics the tables are built once, on the first call, and shared by all
      // instances.
      static YKeywordTable<kTypeCount> types(kTypeNames);
      const YHashedName modeKey = Key("CrossoverMode");
      const YHashedName typeKey = Key("CrossoverType");
      if (storing) {
        // The clamp keeps an index outside the list from reading past the name table.
        SetTextAttribute(item, modeKey, kSlopeNames[std::clamp(Slope.value.Get(), 0, kSlopeCount - 1)]);
        SetTextAttribute(item, typeKey, kTypeNames[std::clamp(CrossoverType.value.Get(), 0, kTypeCount - 1)]);
      } else {
        // GetAttribute takes no key and reads what the preceding HasAttribute found, so no other
        // lookup may come between the two.
        const YString mode = item.HasAttribute(modeKey) ? item.GetAttribute().ToString() : YString();
        const int32_t found = mode.IsEmpty() ? -1 : slopes.Find(mode);
        *Slope.value.GetVariable() = found < 0 ? 3 : found;
        if (item.HasAttribute(typeKey)) {
          YString type = item.GetAttribute().ToString();
          // "Disabled" is accepted as another name for "Parallel", and the item itself is
          // rewritten to the name in the table.
          if (CompareFoldedTexts(type, Ascii("Disabled")) == 0) {
            type = Ascii("Parallel");
            SetTextAttribute(item, typeKey, type);
          }
          const int32_t index = type.IsEmpty() ? -1 : types.Find(type);
          *CrossoverType.value.GetVariable() = index < 0 ? 0 : index;
        } else {
          // Without a type attribute, separate switches choose the type and the first one set
          // wins: disabled before level before linear phase. The fixed-Q switch is read only when
          // linear phase is on and turns it into hybrid.
          int32_t type = kAnalog;
          if (yxml::ReadBool(item, Key("CrossoverDisabled"), false)) {
            type = kParallel;
          } else if (yxml::ReadBool(item, Key("CrossoverLevel"), false)) {
            type = kLevel;
          } else if (yxml::ReadBool(item, Key("LinearPhaseCrossover"), false)) {
            type = yxml::ReadBool(item, Key("LinearPhaseCrossoverFixedQ"), false) ? kHybrid : kLinearPhase;
          }
          *CrossoverType.value.GetVariable() = type;
          CrossoverType.value.changed = 1;
          CrossoverType.value.Clamp();
        }
      }
      StoreBoolAttribute(archive, Key("DryWetAffectsInputGain"), DryWetAffectsInputGain, false);
      StoreBoolAttribute(archive, Key("DryWetAffectsInputPan"), DryWetAffectsInputPan, true);
      StoreBoolAttribute(archive, Key("MBDryWetAffectsInputGain"), MBDryWetAffectsInputGain,
                         (OptionsB & kStoredInputGainDefault) != 0);
      StoreBoolAttribute(archive, Key("MBDryWetAffectsOutputGain"), MBDryWetAffectsOutputGain,
                         (OptionsB & kStoredOutputGainDefault) != 0);
      StoreBoolAttribute(archive, Key("FilterSideChain"), FilterSideChain, true);
      StoreBoolAttribute(archive, Key("CollapsedBandEditor"), CollapsedBandEditor, false);
      StoreBoolAttribute(archive, Key("CollapsedMultiBandMeters"), CollapsedMultiBandMeters, true);
      LevelSlope.TransferDouble(archive, Ascii("CrossoverLevelSlope"), LevelSlope.value.def);
      LevelValue.TransferDouble(archive, Ascii("CrossoverLevelValue"), LevelValue.value.def);
      SpectralResolution.TransferDouble(archive, Ascii("CSSpectralResolution"), SpectralResolution.value.def);
      Tone.TransferDouble(archive, Ascii("CSSlope"), Tone.value.def);
      Smoothing.TransferDouble(archive, Ascii("CSSmoothing"), Smoothing.value.def);
      TransientResolution.TransferDouble(archive, Ascii("CSTransientResolution"), TransientResolution.value.def);
      TransientRelease.TransferDouble(archive, Ascii("CSTransientRelease"), TransientRelease.value.def);
      // Storing creates the sub-item, while loading only looks for it, so settings without one
      // leave the analyzer as it is.
      YXmlItem* analyzerItem = storing ? item.GetOrAddSubItem(Ascii("CrossoverAnalyzer2"))
                                       : item.FindSubItem(Ascii("CrossoverAnalyzer2"));
      if (analyzerItem != nullptr) {
        YArchive analyzerArchive = archive.ForChild(analyzerItem);
        CrossoverAnalyzerElement.Store(CrossoverAnalyzer, analyzerArchive);
      }
      // With hidden bands neither the link nor the band count is transferred, since
      // CreateParameters derives the count from the modules.
      if ((OptionsA & kHiddenBands) == 0) {
        const YHashedName linkKey = Key("Link");
        if (storing) {
          SetBoolAttribute(item, linkKey, Link);
        } else if (item.HasAttribute(linkKey)) {
          Link = item.GetAttribute().ToBool();
        }
        StoreBandCount(archive);
      }
      if ((OptionsA & kHasDryWet) != 0) {
        DryWet.TransferDouble(archive, Ascii("DryWet"), DryWet.value.def);
        StoreBoolAttribute(archive, Key("DryWet0"), DryWet0, false);
        StoreBoolAttribute(archive, Key("DryWet100"), DryWet100, false);
      }
      if ((OptionsA & kHasSecondDryWet) != 0) {
        DryWet2.TransferDouble(archive, Ascii("DryWet2"), DryWet2.value.def);
        StoreBoolAttribute(archive, Key("DryWet20"), DryWet20, false);
        StoreBoolAttribute(archive, Key("DryWet2100"), DryWet2100, false);
      }
      if ((OptionsA & kHasInputGain) != 0) InputGain.TransferDouble(archive, Ascii("InputGain"), InputGain.value.def);
      if ((OptionsA & kHasOutputGain) != 0) {
        OutputGain.TransferDouble(archive, Ascii("OutputGain"), OutputGain.value.def);
      }
      if ((OptionsA & kHasTempGain) != 0) TempGain.TransferDouble(archive, Ascii("TempGain"), TempGain.value.def);
      if ((OptionsB & kSwitchableMaster) != 0) StoreBoolAttribute(archive, Key("MasterEnabled"), MasterEnabled, true);
      if (MasterModule != nullptr) {
        YArchive child = archive.ForSubItem("master");
        YAudioPlugin::StoreNested(MasterModule.get(), child);
      }
      if (!storing && !item.HasSubItem(Ascii("band0"))) {
        // Settings of a plug-in that was not multiband: they become the first band.
        activeBandCount = 1;
        if (BandModules.count > 0) {
          YArchive whole = archive.ForChild(&item);
          YAudioPlugin::StoreNested(BandModules[0], whole);
        }
      } else {
        // This has to follow StoreBandCount, whose result bounds the loop. Inactive bands are
        // neither written nor read.
        for (int32_t b = 0; b < activeBandCount && b < BandModules.count; ++b) {
          YArchive child = archive.ForChild(item.GetOrAddSubItem(Numbered("band", b)));
          YAudioPlugin::StoreNested(BandModules[b], child);
        }
      }
      if (!storing) {
        // The crossover follows what was loaded at the next block (with a reset there when
        // the band count or the type changed), also when no set-up comes first.
        crossoverDirty.store(true, std::memory_order_release);
      }
    } catch (const YException&) {
    }
  } catch (...) {
    yguard::ReportForeign("YAudioPluginMB::Store");
    foreign = true;
  }
  // A YException above is swallowed and still leads here, so the base class transfers its part
  // even if this one stopped midway. After any other exception the base part is skipped.
  if (!foreign) YAudioPlugin::Store(archive);
}
