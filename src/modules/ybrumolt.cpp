/*
 * Shapes a signal's level after a reference: one follower measures the reference, another the
 * processed signal, and a gain formed from the levels and held within a range is applied to the
 * output. Between the two measurements the signal may pass an amp, a convolution and a compressor,
 * in that order. UpdateParameters turns the parameters into follower and compressor settings, and
 * ResetProcessing calls it before it prepares the module's own state. Audio enters through
 * ProcessBasicPlugin or ProcessBlock, which both keep the untouched input, apply the drive, call
 * Process, then apply the output gain and the dry/wet mix. Both return early while the state they
 * use has no rows.
 */
#include "modules/ybrumolt.h"

#include <emmintrin.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "core/yexception.h"
#include "core/yglobals.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/yloudnessgain.h"
#include "dsp/ytransfercurve.h"
#include "io/yarchive.h"
#include "io/yfileicons.h"
#include "io/yxmlitem.h"
#include "modules/ymodulefactory.h"
#include "modules/ymodulestate.h"
#include "plugin/yformattedparameter_impl.h"

namespace {

constexpr double kEqual = 1e-10;
constexpr double kLn10 = 2.302585092994046;
// The Q of a second-order Butterworth section, which has no peak at its cut-off. Both convolution
// filters use it.
constexpr double kSqrtHalf = 0.7071067811865476;
constexpr float kLevelFloor = 1e-10f;

// The order matters: Process reads the item's index as the gain rule, 0 for the plain ratio, 1 for
// the ratio capped at 1 and 2 for ducking. The index of an amp type likewise goes straight to the
// amp.
const char* const kModes[3] = {"Matching", "Matching (no boost)", "Ducking"};
const char* const kAmpTypes[3] = {"Vintage 1", "Vintage 2", "Modern"};
const char* const kDefaultImpulse = "Plate/Medium 01.flac";

// Decibels to an amplitude factor: 40 gives 100, -40 gives 0.01 and 0 gives 1.
double Db(double db) { return std::exp(db * (kLn10 / 20)); }

// A followed level below the floor (or NaN) as the floor, so that every ratio of two is finite.
float Floored(float level) { return level >= kLevelFloor ? level : kLevelFloor; }

YString Named(const char* name) { return GetGlobals().GetText(Text(name)); }

// A path of the impulse library that climbs out of it.
bool LeavesLibrary(const YString& path) {
  const int32_t n = path.GetLength();
  for (int32_t i = 0; i + 1 < n; ++i) {
    if (path.GetAt(i) != u'.' || path.GetAt(i + 1) != u'.') continue;
    // Two dots count only as a whole path part, with either kind of slash. "a/../b" and a closing
    // "/.." are caught, while a name such as "Room..2/x" passes. A path shorter than two
    // characters has no pair to test and gives false.
    const bool startsPart = i == 0 || path.GetAt(i - 1) == u'/' || path.GetAt(i - 1) == u'\\';
    const bool endsPart = i + 2 == n || path.GetAt(i + 2) == u'/' || path.GetAt(i + 2) == u'\\';
    if (startsPart && endsPart) return true;
  }
  return false;
}

}  // namespace

// Explicit instantiation: the member code of this template for YRatioValue is emitted in this
// translation unit.
template class YValueParameterOf<YRatioValue>;

// ---- the convolution stage ----

void YBrumoltConvolution::BuildImpulse(StateSet& set) {
  const YString path = owner.File.GetAbsolutePath();
  const bool resampling = owner.Resampling.IsOn();
  const double rate = GetSampleRate();
  // The rate belongs to the cache key only while resampling is on, since otherwise the response
  // keeps the file's own rate. Rates are compared rounded, so 44100.2 and 44099.9 count as the
  // same and cause no reload.
  const bool rateMatters = resampling && std::nearbyint(rate) != std::nearbyint(loadedRate);
  try {
    if (!(path == loadedPath) || resampling != loadedResampling || rateMatters) {
      // The key is written before the load starts, which is why the handler below has to clear the
      // path again when the load throws.
      loadedPath = path;
      loadedResampling = resampling;
      loadedRate = rate;
      response.Clear();
      lastError = YString();
      lastLoadFailed = false;
      // Only a path relative to the library is tested; a custom path may point anywhere.
      if (!owner.File.customPath && LeavesLibrary(owner.File.path)) {
        throw YException(YString("YBrumoltConvolution"),
                         YString("The impulse response path leaves the impulse library."), 0);
      }
      // Run after loading and again after resampling, because both the frame count and the rate
      // may then be different. For a limit of 30 seconds at 48000 Hz, 1,440,000 frames still pass
      // and one more throws.
      auto tooLong = [&] {
        if (response.GetFrameCount() > kMaxSeconds * response.GetSampleRate()) {
          throw YException(YString("YBrumoltConvolution"), YString("The impulse response is longer than 30 seconds."), 0);
        }
      };
      response.LoadFile(path);
      tooLong();
      if (resampling && rate > 0) response.ChangeSampleRate(rate, false, false);
      tooLong();
      const int32_t frames = response.GetFrameCount();
      // A sample that is not a number would make the whole convolution silent or endless.
      for (int32_t c = 0; c < response.GetChannelCount(); ++c) {
        float* x = response.GetChannel(c);
        for (int32_t i = 0; i < frames; ++i) x[i] = std::isfinite(x[i]) ? x[i] : 0.0f;
      }
      if (frames > 0) {
        // The loudness is measured on the first channel alone and the one gain goes to the whole
        // response, so the balance between its channels stays as recorded.
        response.ApplyGain(static_cast<float>(MeasureImpulseLoudnessGain(response.GetSampleRate(), response.GetChannel(0),
                                                                         frames)),
                           0, YSamples::kMaxFrames);
      }
    }
  } catch (const YException& e) {
    // Nothing of a failed load is kept, so that the next rebuild tries the file again.
    response.Clear();
    // With the path cleared the comparison at the top differs for the file that failed. The error
    // text and the flag stay for others to read; ConvolutionRestartsInPlace uses the flag.
    loadedPath = YString();
    lastError = e.message;
    lastLoadFailed = true;
  }
  // Reached after a failed load as well as for an empty response. The set is then left without
  // stages but with the right channel count, instead of being filled from a response that has no
  // samples.
  const int32_t length = response.HasFrames() ? response.GetFrameCount() : 0;
  if (length <= 0) {
    ClearStages(set);
    set.SetChannelCount(GetChannelCount());
    return;
  }
  const int32_t files = response.GetChannelCount();
  for (int32_t c = 0; c < set.filters.count; ++c) {
    // File channels repeat over the filters: a mono file feeds every filter, and a stereo file
    // feeds filters 0, 1, 2 and 3 with its channels 0, 1, 0 and 1.
    Initialize(*set.filters[c], response.GetChannel(c % files), length, true);
  }
}

// ---- state ----

void YBrumoltState::Prepare(YBrumolt& module) {
  const int32_t channels = std::max(module.GetInternalChannelCount(), 0);
  const size_t c = static_cast<size_t>(channels);
  amp.assign(c, YDriveChannelState{});
  compressor.resize(c);
  compressorPointers.assign(c, nullptr);
  for (size_t k = 0; k < c; ++k) {
    // Channel objects live behind unique_ptr, so those made earlier are reused and keep their
    // addresses when the list is resized. The plain pointer list beside them is what the
    // compressor's calls take; it has to be rebuilt whenever the channel count changes, as here.
    if (compressor[k] == nullptr) compressor[k] = std::make_unique<YDynamicsProcessorChannel>();
    compressorPointers[k] = compressor[k].get();
    module.compressor.PrepareChannel(*compressor[k]);
    module.compressor.ResetChannel(*compressor[k]);
  }
  // Kept at an unchanged count and cleared, as new ones start (a channel's EQ state, made the
  // first time the EQ runs, is kept and cleared too).
  auto sideChains = [&](std::vector<YSideChainChannel>& list) {
    if (list.size() != c) {
      std::vector<YSideChainChannel> fresh(c);
      list.swap(fresh);
    }
    for (YSideChainChannel& s : list) module.sideChain.ClearState(s);
  };
  sideChains(processedSideChain);
  sideChains(referenceSideChain);
  module.processedFollower.PrepareState(processedFollower);
  module.referenceFollower.PrepareState(referenceFollower);
  module.processedFollower.ResetState(processedFollower);
  module.referenceFollower.ResetState(referenceFollower);
  // At least one sample, so that a prepared state never has an empty `filtered` row. The process
  // methods take an empty one to mean that the state is not ready and do nothing. The count is
  // also the longest block that Process accepts.
  const int32_t room = std::max(module.MaxSubBlockSize, 1);
  for (YFloatArray* row : {&referenceLevel, &processedLevel, &filtered}) row->SetCountZeroed(room);
  // Sized in place: a restart from silence at unchanged sizes takes no memory for them.
  for (YZeroedRows<YFloatArray>* rows : {&dry, &moduleInput}) SizeZeroedRows(*rows, c, room);
}

// ---- the module ----

YBrumolt::YBrumolt(const YPluginCreationContext& context) : YAudioPlugin(context), convolution(*this) {
  Mode.SetItems(kModes, 3);
  AmpType.SetItems(kAmpTypes, 3);
  amp.sectionCount = 10;
  SetNames(Text("YBrumolt"), Text("Dynamics"));
  InputBusCount = 2;
  // A starting value only: Process sets it for each block to 2 while the side chain is used and to
  // 1 otherwise.
  busValue3 = 2;
  FeatureBytes[0] &= static_cast<uint8_t>(~kNoPhaseSync);
  // Process tests this flag before it passes its gains to ProcessGainOutput; without it no gain
  // curve is sent.
  FeatureBytes[0] |= kGainOutputFlag;
}

// A rebuild runs on a worker and reads File and Resampling through `owner`, so it has to end
// before the members are destroyed.
YBrumolt::~YBrumolt() { convolution.StopRebuild(); }

void YBrumolt::CreateParameters() {
  YAudioPlugin::CreateParameters();
  sideChain.Init(this);
  compressor.InitSideChain(this);
  // Takes the owner mark off parameters whose values are read while a block is processed, so that
  // moving them does not call for new settings. A parameter that UpdateParameters reads, such as
  // Speed, Attack, CompRatio or File, must keep its mark, or a change would not reach the
  // followers, the compressor or the loader.
  auto quiet = [](YParameter& p) { p.optionsA &= static_cast<uint8_t>(~YValueEvent::kMarksOwner); };
  auto decibels = [this](YDecibelParameter& p, const char* label, const char* key, const char* help,
                         double minimum, double maximum, double def) {
    modulestate::InitializeDecibels(p, this, label, key, help, minimum, maximum, def);
  };
  Globals.InitializeOnOffButton(this, Text("Globals"), Text("Globals"),
                                Text("<name>Globals panel</name> contains the global parameters of the dynamics "
                                     "processing: the level reference, the amount and mode of the matching and the "
                                     "gains."),
                                true);
  SideChain.InitializeSwitch(this, Text("Side-chain"), Text("SideChain"),
                             Text("<name>Side-chain</name> takes the level reference from the side-chain input "
                                  "instead of the module's own input, so the processed signal follows the dynamics "
                                  "of another signal."),
                             false);
  InitializeNumber(DryWet, this, "Dry/Wet", "DryWet",
                   "<name>Dry/Wet</name> defines ratio between dry and wet signals. 100% means fully processed, 0% "
                   "means no processing at all.",
                   0, 1, 1);
  quiet(DryWet);
  InitializeNumber(Dynamics, this, "Dynamics", "Dynamics",
                   "<name>Dynamics</name> is the amount of dynamics matching: 100% is full matching, 0% none, the "
                   "plugin then being only the multi-effect.",
                   0, 1, 1);
  quiet(Dynamics);
  // Item 1, the matching without boost, is the default, so the matching of a fresh module can
  // lower the level but not raise it.
  Mode.InitializeChoice(this, Text("Mode"), Text("Mode"),
                        Text("<name>Mode</name> defines the gain rule. The plugin measures the reference level and "
                             "the level after amp, convolution and compressor: <name>Matching</name> makes the "
                             "output follow the reference dynamics, <name>Matching (no boost)</name> does the same "
                             "without ever amplifying, <name>Ducking</name> lowers the output while the reference "
                             "rises above minus the <reference>Range</reference>."),
                        1);
  quiet(Mode);
  decibels(Drive, "Drive", "GainIn",
           "<name>Drive</name> is the input gain, applied before the level is measured and before the integrated "
           "processors.",
           -24, 24, 0);
  quiet(Drive);
  decibels(Range, "Range", "Range",
           "<name>Range</name> caps the gain the plugin may apply without changing the matching itself.", 0, 60, 40);
  quiet(Range);
  decibels(GainOut, "Gain Out", "GainOut", "<name>Gain Out</name> is applied after the dynamics processing.", -24,
           24, 0);
  GainOut.SetAlternateName(YShortString("Output"));
  GainOut.optionsC |= YValueEvent::kHasAlternateName;
  quiet(GainOut);
  InitializeNumber(Speed, this, "Speed", "Speed",
                   "<name>Speed</name> sets the time response of both level followers.", 0.001, 1, 0.04);
  InitializeNumber(Attack, this, "Attack", "Attack",
                   "<name>Attack</name> changes the level of the initial transient.", -1, 1, 0);
  InitializeNumber(Sustain, this, "Sustain", "Sustain",
                   "<name>Sustain</name> changes the length of the sustain; positive values lengthen the envelope.",
                   -1, 1, 0);
  PsychoAcoustic.InitializeSwitch(this, Text("Psycho-acoustic prefiltering"), Text("PsychoAcousticPrefiltering"),
                                  Named("D_PsychoAcousticPrefiltering"), false);
  quiet(PsychoAcoustic);
  PsychoAcoustic.order = 92300;
  Amp.InitializeOnOff(this, Text("Amp"), Text("EnableAmp"),
                      Text("<name>Amp panel</name> controls the integrated vintage amp simulator. The effect order is "
                           "amp -> convolution -> compressor."),
                      false, true);
  quiet(Amp);
  AmpType.InitializeChoice(this, Text("Type"), Text("AmpType"),
                           Text("<name>Type</name> sets the amount and dirtiness of the distortion."), 0);
  quiet(AmpType);
  InitializeNumber(AmpDrive, this, "Drive", "AmpDrive", "<name>Drive</name> sets the amount of distortion.", 0, 1,
                   0.5);
  quiet(AmpDrive);
  InitializeNumber(AmpCharacter, this, "Character", "AmpCharacter",
                   "<name>Character</name> sets the distribution of the higher harmonics.", 0, 1, 0.5);
  quiet(AmpCharacter);
  Compressor.InitializeOnOff(this, Text("Compressor"), Text("EnableComp"),
                             Text("<name>Compressor panel</name> controls the integrated compressor. The effect order "
                                  "is amp -> convolution -> compressor."),
                             true, true);
  InitializeNumber(CompDryWet, this, "Dry/Wet", "CompDryWet", "", 0, 1, 0.5);
  CompDryWet.helpText = YShortString(Named("Comp_DryWet"));
  decibels(CompGainOut, "Gain Out", "CompGainOut",
           "<name>Gain Out</name> of the compressor, followed by the dynamics processing.", 0, 40, 12);
  CompGainOut.SetAlternateName(YShortString("Output"));
  CompGainOut.optionsC |= YValueEvent::kHasAlternateName;
  // The parameter holds the square root of the threshold that the compressor gets:
  // UpdateParameters squares it, so the default 0.1 becomes 0.01 and the top of the range stays 1.
  InitializeNumber(CompThreshold, this, "Threshold", "CompThreshold", "", static_cast<double>(0.01f), 1, 0.1);
  CompThreshold.helpText = YShortString(Named("D_Threshold"));
  InitializeNumber(CompRatio, this, "Ratio", "CompRatio", "", 1, 20, 20);
  CompRatio.helpText = YShortString(Named("D_Ratio"));
  InitializeNumber(CompAttack, this, "Attack", "CompAttack", "", 0, 1, 0.01);
  CompAttack.helpText = YShortString(Named("D_Attack"));
  InitializeNumber(CompRelease, this, "Release", "CompRelease", "", 0.001, 10, 0.1);
  CompRelease.helpText = YShortString(Named("D_Release"));
  MeasureInput.InitializeSwitch(this, Text("Measure input"), Text("CompMeasureInput"),
                                Text("<name>Measure input</name> makes the compressor measure the unprocessed module "
                                     "input."),
                                false);
  quiet(MeasureInput);
  MeasureInput.order = 92300;
  if (HasConvolution()) {
    Convolution.InitializeOnOff(this, Text("Convolution"), Text("EnableConvolution"),
                                Text("<name>Convolution panel</name> controls the integrated convolution reverb. The "
                                     "effect order is amp -> convolution -> compressor."),
                                false, true);
    quiet(Convolution);
    InitializeNumber(ConvolutionDryWet, this, "Dry/Wet", "ConvolutionDryWet",
                     "<name>Dry/Wet</name> defines ratio between dry and wet signals. 100% means fully processed, 0% "
                     "means no processing at all.",
                     0, 1, 0.5);
    quiet(ConvolutionDryWet);
    InitializeNumber(ConvolutionWidth, this, "Widening", "ConvolutionWidth", "", -1, 2, 0);
    ConvolutionWidth.helpText = YShortString(Named("P_Widening"));
    quiet(ConvolutionWidth);
    // The end of each range that reads "Off" is matched in RunConvolution, which runs the
    // high-pass only from 21 up and the low-pass only up to 19999. Change the ranges and those
    // tests together.
    modulestate::SetLogRange(HighPass, 20, 20000, 20, Text("Off"));
    HighPass.InitializeLog(this, Text("High-pass"), Text("HP"),
                           Text("<name>High-pass</name> removes the low part of the convolution spectrum."));
    HighPass.order = 100500;
    quiet(HighPass);
    modulestate::SetLogRange(LowPass, 20, 20000, 20000, Text("Off"));
    LowPass.InitializeLog(this, Text("Low-pass"), Text("LP"),
                          Text("<name>Low-pass</name> removes the high part of the convolution spectrum."));
    LowPass.order = 100500;
    quiet(LowPass);
    File.InitializeFile(this, Text("File"), Text("ConvolutionFile"),
                        Text("<name>File</name> chooses the impulse response from the factory library (plates, "
                             "rooms, halls, box simulations)."),
                        Text(kDefaultImpulse), 2, &GetAudioFileFilters());
    Resampling.InitializeSwitch(this, Text("Resampling"), Text("ConvolutionResampling"),
                                Text("<name>Resampling</name> resamples the response to the current sampling rate. "
                                     "It is off by default for backward compatibility."),
                                false);
    // Noted as already requested, so that UpdateParameters asks for a rebuild only once the file
    // or the switch differs from these starting values.
    requestedPath = File.path;
    requestedResampling = Resampling.IsOn();
  } else {
    // These are the three parameters that ProcessBlock hands to its gain and mix helpers together
    // with `argument`.
    EnsureModulation(&DryWet);
    EnsureModulation(&Drive);
    EnsureModulation(&GainOut);
  }
  recordedDrive = Drive.GetProcessing();
  recordedGainOut = GainOut.GetProcessing();
  recordedDryWet = DryWet.GetProcessing();
}

void YBrumolt::Store(YArchive& archive) {
  YAudioPlugin::Store(archive);
  if (archive.item == nullptr) return;
  YXmlItem* sub = nullptr;
  if (archive.IsStoring()) {
    sub = archive.item->AppendSubItem(Text("Preprocessor"));
  } else if (archive.item->HasSubItem(Text("Preprocessor"))) {
    // GetSubItem takes no name, so it has to stay directly behind the HasSubItem test that gives
    // one. An archive without the item leaves `sub` null, and the side chain then keeps its
    // present settings.
    sub = &archive.item->GetSubItem();
  }
  if (sub == nullptr) return;
  // The same flags go along, so the side chain stores or loads just as the module does.
  YArchive inner{archive.flags, sub};
  sideChain.Store(inner, true);
}

bool YBrumolt::IsReady() {
  // Only the compressor can hold readiness back. When it is off, or the module's own state has no
  // channels yet, there is nothing to wait for.
  if (!Compressor.IsOn()) return true;
  const int32_t n = static_cast<int32_t>(ownState.compressorPointers.size());
  return n == 0 || compressor.IsSettled(n, ownState.compressorPointers.data());
}

void YBrumolt::UpdateParameters() {
  // A stand-by rate for calls that come before the real one is known, so that no time constant is
  // worked out from a rate of zero.
  const double rate = SampleRate > 0 ? SampleRate : 44100.0;
  const double speed = Speed.GetProcessing();
  for (YDynamicsDetectorSettings* s : {&processedSettings, &referenceSettings}) {
    *s = YDynamicsDetectorSettings();
    // Both followers start from the same defaults and get the same modes, so that equal signals
    // give equal levels as long as their times agree.
    s->SampleRate = rate;
    s->RMSLength = 0;
    s->PeakHold = 0;
    s->TrueRMS = true;
    s->TrueHold = true;
    s->ReleaseTimeMode = 5;
    s->AttackMode = 3;
    s->ReleaseMode = 3;
  }
  processedSettings.Attack = speed;
  processedSettings.Release = speed;
  // Attack and Sustain bend the reference follower alone. With both at 0 the factors are 1 and all
  // four times equal Speed. At a Speed of 0.04, Attack 1 gives 0.004 and Attack -1 gives 0.4: a
  // faster reference rises ahead of the processed level, which lifts the gain at an onset. Sustain
  // 1 gives 0.8 and Sustain -1 gives 0.002, so the reference falls later or sooner than the
  // processed level.
  referenceSettings.Attack = speed * std::pow(10.0, -Attack.GetProcessing());
  referenceSettings.Release = speed * std::pow(20.0, Sustain.GetProcessing());
  processedFollower.SetSettings(processedSettings);
  referenceFollower.SetSettings(referenceSettings);

  // The settings object is kept, with its curve: a new one with the curve built anew (and
  // taken into its domain) only when the threshold or the ratio changed.
  const double ratio = CompRatio.GetProcessing();
  // The top of the ratio's range means a limiter: 20 is swapped for a number so large that the
  // slope above the threshold is practically flat. A ratio of 19.9 is used as it is.
  const double curveRatio = std::fabs(ratio - 20) < kEqual ? 1.7e308 : ratio;
  const double t = CompThreshold.GetProcessing();
  // Compared as values: a NaN never matches, and builds the curve again.
  const bool keepCurve = compressorSettings != nullptr && t * t == curveThreshold && curveRatio == curveRatioBuilt;
  if (!keepCurve) compressorSettings = std::make_unique<YDynamicsProcessorSettings>();
  YDynamicsProcessorSettings& c = *compressorSettings;
  // Assigning through the base type resets the detector part only. The curve is not part of it and
  // survives, which the keepCurve path depends on.
  static_cast<YDynamicsDetectorSettings&>(c) = YDynamicsDetectorSettings();
  c.SampleRate = rate;
  c.Attack = CompAttack.GetProcessing();
  c.Release = CompRelease.GetProcessing();
  c.Threshold = t * t;
  c.AttackMode = 3;
  c.ReleaseMode = 3;
  c.ReleaseTimeMode = 0;
  c.Amount = CompDryWet.GetProcessing();
  c.OutputGain = Db(CompGainOut.GetProcessing());
  c.InputGain = 1.0;
  c.GainScale = 1.0;
  c.AutoMakeup = 0;
  c.Invert = false;
  c.CurveDomain = 2;
  compressor.channelLink = 1.0;
  // The compressor is set up to take its level from a separate signal, which lets Process choose
  // between the module's input and the signal being compressed.
  compressor.externalKey = true;
  compressor.externalKeyChoice = true;
  if (keepCurve) {
    // This call goes with an unchanged curve. The other branch has to fill c.Curve before
    // SetSettings, and it notes the threshold and ratio that the next call compares with.
    compressor.SetSettingsKeepingCurves(c);
  } else {
    YTransferCurveRow row;
    row.threshold = t * t;
    row.ratio = curveRatio;
    row.smoothing = 0;
    row.range = 96;
    row.compress = true;
    BuildTransferCurve(&row, 1, nullptr, c.Curve, 20, false);
    compressor.SetSettings(c);
    curveThreshold = t * t;
    curveRatioBuilt = curveRatio;
  }
  if (HasConvolution()) {
    // The module's own followers and compressor channels have to fit the settings just made, and
    // this happens without clearing them, as a parameter may move while audio runs.
    processedFollower.PrepareState(ownState.processedFollower);
    referenceFollower.PrepareState(ownState.referenceFollower);
    for (YDynamicsProcessorChannel* channel : ownState.compressorPointers) compressor.PrepareChannel(*channel);
    // A new source reloads on the worker pool; the old response plays until the new one is
    // faded in.
    if (!(File.path == requestedPath) || Resampling.IsOn() != requestedResampling) {
      // Noted before the flag is raised, so that the next update sees no difference and does not
      // ask twice. The release order makes these writes visible to a thread that reads the flag
      // with acquire.
      requestedPath = File.path;
      requestedResampling = Resampling.IsOn();
      convolution.rebuildRequested.store(true, std::memory_order_release);
    }
  }
}

bool YBrumolt::ConvolutionRestartsInPlace(int32_t channels, double rate) const {
  // A load that failed is tried again by a set-up; while the stage is off nobody hears the
  // response, and the restart leaves that retry to the next set-up rather than reading a
  // file.
  return convolution.CanRestartInPlace(channels, rate) && File.path == requestedPath &&
         Resampling.IsOn() == requestedResampling && !(convolution.lastLoadFailed && Convolution.IsOn());
}

bool YBrumolt::RestartIsRealTimeSafe() const {
  if (!HasConvolution()) return true;
  const double rate = SampleRate > 0 ? SampleRate : 44100.0;
  // Asks the same question as ResetProcessing, with the same clamped channel count and fallback
  // rate. The two must stay alike, since a true answer here promises that the restart takes the
  // branch that calls Restart() and not Setup().
  return ConvolutionRestartsInPlace(std::max(GetInternalChannelCount(), 0), rate);
}

void YBrumolt::RestartFromSilence() {
  // Clears the flag on every way out, an exception included. A flag left set would let a later
  // ordinary reset take the restart branch and skip its Setup().
  struct Restarting {
    bool& flag;
    ~Restarting() { flag = false; }
  } restart{restarting};
  restarting = true;
  YAudioPlugin::RestartFromSilence();
}

void YBrumolt::ResetProcessing() {
  YAudioPlugin::ResetProcessing();
  const double rate = SampleRate > 0 ? SampleRate : 44100.0;
  amp.Reset(rate);
  const int32_t channels = std::max(GetInternalChannelCount(), 0);
  if (HasConvolution()) {
    if (restarting && ConvolutionRestartsInPlace(channels, rate)) {
      convolution.Restart();
    } else {
      convolution.Setup(channels, rate, true);
    }
  }
  compressor.SetSampleRate(rate);
  sideChain.SetSampleRate(rate);
  // The states of the two convolution filters belong to the module and not to YBrumoltState, so
  // Prepare does not clear them and it has to be done here.
  lowPassStates.assign(static_cast<size_t>(channels), YBiquadState{});
  highPassStates.assign(static_cast<size_t>(channels), YBiquadState{});
  // Placed between the two: the rates must be set first, and Prepare afterwards readies the
  // compressor channels and followers with the settings made here.
  UpdateParameters();
  // Without the convolution the module's own state is not prepared here; states then come through
  // ConstructState and PrepareState and are used by ProcessBlock.
  if (HasConvolution()) ownState.Prepare(*this);
  // Asks the host for the memo that Process later hands to FollowPair. A module without a parent
  // passes null there instead.
  if (Parent != nullptr) Parent->MakeFollowPairMemo();
}

void YBrumolt::UpdateIfParametersChanged(int32_t sampleCount) {
  YAudioPlugin::UpdateIfParametersChanged(sampleCount);
  modulestate::UpdateBlockFlags({{Drive, recordedDrive}, {GainOut, recordedGainOut}, {DryWet, recordedDryWet}});
}

int32_t YBrumolt::ConstructState(void* memory) { return modulestate::Construct<YBrumoltState>(memory, this); }

bool YBrumolt::PrepareState(const YMIDINoteEvent& event, void* state) {
  // The note is not looked at: a state is prepared alike whatever event starts it.
  static_cast<void>(event);
  return modulestate::Prepare<YBrumoltState>(state, *this);
}

float** YBrumolt::KeepInputs(YBrumoltState& state, float** in, float** out, int32_t n, float** room) {
  const int32_t channels = std::min(GetInternalChannelCount(), static_cast<int32_t>(state.moduleInput.size()));
  const int32_t buses = std::min(InputBusCount, 2);
  // The outputs are overwritten by the drive first, while the dry/wet mix and the compressor's
  // "Measure input" still need the original samples. If no main channel shares its buffer with its
  // output, the caller's own table is returned and nothing is copied.
  bool aliased = false;
  for (int32_t c = 0; c < channels; ++c) aliased = aliased || in[c] == out[c];
  if (!aliased) return in;
  for (int32_t b = 0; b < buses; ++b) {
    // The pointers of both buses are carried over in the same layout, since Process finds the side
    // chain at `in + ChannelStride`. With a stride of 16, for example, its first channel is
    // room[16].
    for (int32_t c = 0; c < ChannelStride && c < 16; ++c) room[b * ChannelStride + c] = in[b * ChannelStride + c];
  }
  for (int32_t c = 0; c < channels && c < 16; ++c) {
    if (in[c] == out[c] && n <= state.moduleInput[static_cast<size_t>(c)]->count) {
      // Only a channel that shares its buffer gets its samples copied; the others keep pointing at
      // the caller's input. The returned table lives in the caller's `room` and its copies in the
      // state, so it is good for this block only.
      room[c] = state.moduleInput[static_cast<size_t>(c)]->data;
      std::memcpy(room[c], in[c], static_cast<size_t>(n) * sizeof(float));
    }
  }
  return room;
}

void YBrumolt::ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) {
  if (inputs == nullptr || outputs == nullptr || n <= 0 || ownState.filtered.IsEmpty()) return;
  float* room[64];
  float** in = KeepInputs(ownState, inputs, outputs, n, room);
  // The drive writes the outputs, and Process then works on them in place. The output gain comes
  // before the mix, so the dry share has neither drive nor output gain.
  ApplyGainRampTo(Drive, in, outputs, n, 1.0, false);
  Process(ownState, in, outputs, n);
  ApplyGainRamp(GainOut, outputs, n, 1.0);
  MixDryWetRamp(DryWet, in, outputs, n, false);
}

int32_t YBrumolt::ProcessBlock(void* argument, void* state, float** inputs, float** outputs, int32_t n,
                               bool ownBuffers) {
  static_cast<void>(ownBuffers);
  YBrumoltState& s = modulestate::Find(state, ownState);
  if (inputs == nullptr || outputs == nullptr || n <= 0 || s.filtered.IsEmpty()) return 0;
  float* room[64];
  float** in = KeepInputs(s, inputs, outputs, n, room);
  const int32_t channels = GetInternalChannelCount();
  // The same order of steps as in ProcessBasicPlugin, through helpers that also take `argument`,
  // and with the state found above in place of always the module's own.
  ApplyOutputGainAndMix(&Drive, argument, in, outputs, n, 1.0f, channels);
  Process(s, in, outputs, n);
  ApplyOutputGainAndMix(&GainOut, argument, outputs, outputs, n, 1.0f, channels);
  MixDryWet(&DryWet, argument, in, outputs, n, false);
  return 0;
}

void YBrumolt::Powers(YBrumoltState& state, float** source, int32_t n,
                      std::vector<YSideChainChannel>& filters, float* level) {
  const int32_t channels = std::min(GetInternalChannelCount(), static_cast<int32_t>(filters.size()));
  float* filtered = state.filtered.data;
  // A non-finite sample would hold the follower there for good: it counts as silence. The
  // selections run four lanes at a time (as masks, with the scalar tests' results).
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  // Clearing the sign bit gives the magnitude. Infinity is above FLT_MAX and a NaN fails every
  // ordered comparison, so both get an all-zero mask and become 0, while finite samples keep their
  // bits.
  const __m128 largest = _mm_set1_ps(FLT_MAX);
  auto finite = [&](__m128 v) { return _mm_and_ps(v, _mm_cmple_ps(_mm_and_ps(v, magnitude), largest)); };
  // A side chain that changes nothing would only copy its input.
  const bool filtering = sideChain.IsActive();
  // Turns the sum of squares into a mean over the channels: samples of 0.5 and 0.1 give (0.25 +
  // 0.01) * 0.5 = 0.13.
  const float scale = 1.0f / static_cast<float>(std::max(channels, 1));
  if (!filtering && channels == 2) {
    // A stereo pair read as it is: both squares, their sum and the mean in one pass, with
    // the roundings of the passes per channel below.
    YVectorKernels::MeanSquarePair(level, source[0], source[1], n, scale);
    return;
  }
  for (int32_t c = 0; c < channels; ++c) {
    const float* x = source[c];
    if (filtering) {
      // One scratch row serves all channels, so a channel's squares must be added to `level`
      // before the next channel is filtered. Each channel has its own filter state.
      sideChain.Process(filters[static_cast<size_t>(c)], source[c], filtered, n, true);
      x = filtered;
    }
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
      const __m128 v = finite(_mm_loadu_ps(x + i));
      const __m128 p = _mm_mul_ps(v, v);
      // The first channel stores and later ones add, so `level` needs no clearing beforehand.
      _mm_storeu_ps(level + i, c == 0 ? p : _mm_add_ps(_mm_loadu_ps(level + i), p));
    }
    // The zero to three samples left over by the groups of four: for n = 10 the loop above does
    // eight and this one does two.
    for (; i < n; ++i) {
      const float v = std::isfinite(x[i]) ? x[i] : 0.0f;
      level[i] = c == 0 ? v * v : level[i] + v * v;
    }
  }
  for (int32_t i = 0; i < n; ++i) level[i] *= scale;
}

void YBrumolt::Level(YBrumoltState& state, float** source, int32_t n,
                     std::vector<YSideChainChannel>& filters, YDynamicsDetector& follower,
                     YDynamicsDetectorState& followerState, float* level) {
  Powers(state, source, n, filters, level);
  // Works in place: `level` goes in as the mean squares and comes out as the followed level.
  follower.Process(followerState, level, n);
}

void YBrumolt::RunConvolution(YBrumoltState& state, float** out, int32_t n) {
  const int32_t channels = std::min(GetInternalChannelCount(), static_cast<int32_t>(state.dry.size()));
  float* dry[16];
  for (int32_t c = 0; c < channels && c < 16; ++c) {
    // The copy is both the convolution's input and the dry side of the final mix. The table has 16
    // places, and Process runs this stage only for up to 16 channels, so each channel has its
    // entry.
    dry[c] = state.dry[static_cast<size_t>(c)]->data;
    std::memcpy(dry[c], out[c], static_cast<size_t>(n) * sizeof(float));
  }
  convolution.Process(dry, out, n);
  if (channels >= 2) modulestate::ApplyWidth(ConvolutionWidth, out, n, false);
  // A cut-off must stay below half the sampling rate for the filter design. A filter set higher is
  // left out and not moved down: at 32000 Hz the limit is 15968, and a low-pass at 18000 does not
  // run.
  const double limit = 0.499 * SampleRate;
  YBiquad section;
  const double high = HighPass.GetProcessing();
  if (high >= 21 && high <= limit) {
    // The section is designed anew for each block, while the states live in the module and carry
    // the filter over from one block to the next.
    section.Setup(YBiquadType::HighPass, 0, high, SampleRate, kSqrtHalf);
    for (int32_t c = 0; c < channels && c < static_cast<int32_t>(highPassStates.size()); ++c) {
      YVectorKernels::ProcessBiquad(&section, &highPassStates[static_cast<size_t>(c)], out[c],
                                    out[c], n);
    }
  }
  const double low = LowPass.GetProcessing();
  if (low <= 19999 && low <= limit) {
    section.Setup(YBiquadType::LowPass, 0, low, SampleRate, kSqrtHalf);
    for (int32_t c = 0; c < channels && c < static_cast<int32_t>(lowPassStates.size()); ++c) {
      YVectorKernels::ProcessBiquad(&section, &lowPassStates[static_cast<size_t>(c)], out[c],
                                    out[c], n);
    }
  }
  // Mixed last, so that the widening and both filters touch only the convolved signal.
  MixDryWetRamp(ConvolutionDryWet, dry, out, n, true);
}

void YBrumolt::Process(YBrumoltState& state, float** in, float** out, int32_t n) {
  const int32_t channels = std::min(GetInternalChannelCount(), static_cast<int32_t>(state.amp.size()));
  // The level rows hold `count` samples, so a longer block would run past their ends. On this
  // return `out` keeps the driven signal without any matching.
  if (channels <= 0 || n > state.filtered.count) return;
  const double range = Range.GetProcessing();
  const double dynamics = Dynamics.GetProcessing();
  sideChain.DynamicsPsychoAcousticPrefilteringITU1770 = PsychoAcoustic.IsOn();
  const bool useSideChain = SideChain.IsOn() && InputBusCount >= 2;
  busValue3 = useSideChain ? 2 : 1;
  float* reference = state.referenceLevel.data;
  float* processed = state.processedLevel.data;
  // Without the side chain the reference is `out` itself, which at this point still holds just the
  // driven input. It must be measured before the amp, the convolution or the compressor writes to
  // it.
  float** referenceSource = useSideChain ? in + ChannelStride : out;
  // With no stage between them, the processed signal is the driven input the reference level
  // may read too: both levels are measured before anything is processed, their followers side
  // by side.
  const bool convolving = HasConvolution() && Convolution.IsOn() && channels <= 16;
  const bool unprocessed = !Amp.IsOn() && !convolving && !Compressor.IsOn();
  if (unprocessed) {
    // With the side chain off both calls read the same signal, and it is then the followers'
    // different times, set by Attack and Sustain, that make a gain other than 1. The module acts
    // as a transient shaper in that case.
    Powers(state, referenceSource, n, state.referenceSideChain, reference);
    Powers(state, out, n, state.processedSideChain, processed);
    // A chain that runs two of these modules with their inputs crossed (each follows the
    // other's level) gives the second the same two followed signals, from the same states
    // while both have run every block: the host's memo then hands it the first's work.
    YDynamicsDetector::FollowPair(referenceFollower, state.referenceFollower, reference,
                                  processedFollower, state.processedFollower, processed, n,
                                  Parent != nullptr ? Parent->GetFollowPairMemo() : nullptr);
  } else {
    Level(state, referenceSource, n, state.referenceSideChain, referenceFollower,
          state.referenceFollower, reference);
  }
  if (Amp.IsOn()) {
    amp.SetDrive(std::clamp(AmpType.value.Get(), 0, 2), AmpDrive.GetProcessing(), AmpCharacter.GetProcessing(), false);
    for (int32_t c = 0; c < channels; ++c) amp.Process(state.amp[static_cast<size_t>(c)], out[c], out[c], n);
  }
  if (convolving) RunConvolution(state, out, n);
  if (Compressor.IsOn()) {
    // `in` is the input before the drive, which KeepInputs has kept even when the block runs in
    // place. The key therefore does not follow Drive while "Measure input" is on.
    compressor.Process(out, out, MeasureInput.IsOn() ? in : out, n, channels, state.compressorPointers.data(), true);
  }
  if (!unprocessed) {
    // Measured only now, so that the gain makes up for whatever the stages above did to the level.
    Level(state, out, n, state.processedSideChain, processedFollower, state.processedFollower,
          processed);
  }
  // A Range of 40 dB allows gains from 0.01 to 100. At 0 dB both limits are 1, so the matching
  // changes nothing.
  const double floorGain = Db(-range);
  const double ceilingGain = Db(range);
  const int32_t mode = std::clamp(Mode.value.Get(), 0, 2);
  // For levels r = 0.02 and p = 0.01, mode 0 gives 2 and mode 1 gives 1. Mode 2 ignores p: at 40
  // dB of range the floor is 0.01, so r = 0.1 gives 0.1, r = 1 gives 0.01, and an r at or below
  // 0.01 gives 1. The result is then held within the range.
  auto gain = [&](double r, double p) {
    double g = mode == 0 ? r / p : (mode == 1 ? std::min(1.0, r / p) : std::max(floorGain, std::min(1.0, floorGain / r)));
    g = std::clamp(g, floorGain, ceilingGain);
    // Dynamics fades between no change and the full gain: g = 2 at 50% gives 1.5.
    return static_cast<float>((1 - dynamics) + dynamics * g);
  };
  // The followed levels are floored as the gains read them. A stereo pair takes its gains in
  // the pass that forms them.
  float* const left = channels == 2 ? out[0] : nullptr;
  float* const right = channels == 2 ? out[1] : nullptr;
  // How many samples of each channel already have their gain. It becomes n for a stereo pair,
  // whose loop below then has nothing left to do; with any other channel count it stays 0 and the
  // loop does the whole block.
  int32_t gained = 0;
  if (floorGain <= ceilingGain) {
    // From here on the `reference` row holds gains and no longer levels, whichever branch ran. The
    // loop below and the gain output both read it as such.
    YVectorKernels::LevelMatchGains(reference, processed, left, right, n, mode, floorGain, ceilingGain, dynamics);
    gained = left != nullptr ? n : 0;
  } else {
    for (int32_t i = 0; i < n; ++i) reference[i] = gain(Floored(reference[i]), Floored(processed[i]));
  }
  for (int32_t c = 0; c < channels; ++c) {
    float* x = out[c];
    for (int32_t k = gained; k < n; ++k) x[k] *= reference[k];
  }
  if ((FeatureBytes[0] & kGainOutputFlag) != 0) {
    // Every channel took the same gain.
    constexpr int32_t kMost = 64;
    float* gains[kMost];
    // The pointer table has 64 places, so the gain output gets at most that many channels, all
    // pointing at the one row of gains.
    const int32_t shown = std::min(channels, kMost);
    for (int32_t c = 0; c < shown; ++c) gains[c] = reference;
    ProcessGainOutput(gains, n, shown);
  }
}

YAudioPlugin* CreateBrumolt(const YPluginCreationContext& context) { return MakeModule<YBrumolt>(context); }
