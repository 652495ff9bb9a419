#include "modules/ytransformer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

#include "core/ylock.h"
#include "core/yvalueformat.h"
#include "dsp/yblockmath.h"
#include "modules/ymodulefactory.h"
#include "plugin/yformattedparameter_impl.h"

void YPhaseArray::Reset(int32_t n) {
  phases.Zero(static_cast<size_t>(std::max(n / 2, 0)));
  silent = false;
  doubleBuffered = false;
}

void YPhaseArray::Silence(int32_t n) {
  const auto half = static_cast<size_t>(std::max(n / 2, 0));
  if (half != phases.size()) {
    Reset(n);
    return;
  }
  std::fill(phases.data(), phases.data() + half, 0.0);
  silent = false;
  doubleBuffered = false;
}

// ---- YFrequencyShiftValue ----

double YFrequencyShiftValue::FromHertz(double hz) {
  if (!(hz == hz) || hz == 0) return 0;
  return hz > 0 ? std::cbrt(hz * 0.001) : -std::cbrt(-hz * 0.001);
}

YString YFrequencyShiftValue::FormatNumber(double value) const { return FormatFrequency(ToHertz(value)); }

bool YFrequencyShiftValue::ParseText(const YString& text) {
  const double before = Get();
  Set(FromHertz(text.ToDouble()));
  Clamp();
  return std::fabs(Get() - before) >= 1e-10;
}

double YFrequencyShiftValue::ParseNormalized(const YString& text) {
  const double x = std::clamp(FromHertz(text.ToDouble()), -1.0, 1.0);
  return (x + 1) / 2;
}

template class YValueParameterOf<YFrequencyShiftValue>;

// ---- YTransformer ----

namespace {

// They go with the library, which a host may load and unload many times; a transformer
// only reads them while it runs, and its destruction never touches them.
const YDecibelScale& SharedDecibelScale() {
  static const YDecibelScale scale(0);
  return scale;
}

const YScale& SharedPercentScale() {
  static const struct PercentScale : YScale {
    PercentScale() { SetPercentRange(-100, 100, 20); }
  } scale;
  return scale;
}

}  // namespace

YTransformer::YTransformer(const YPluginCreationContext& context)
    : YSpectralModule(context),
      FrequencyScale(SharedFrequencyScale()),
      DecibelScale(SharedDecibelScale()),
      PercentScale(SharedPercentScale()) {
  SetNames(Text("YTransformer"), Text("Pitch Shift"));
  // The generator starts from the clock, so that two fresh instances vary differently; every
  // set-up starts it again from 0.
  RandomState = static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
  for (YPercentParameter* p : {&DryWet, &Transform, &TransformLevel, &Variate, &Smearing, &Feedback,
                               &KeepFormants, &SpectralEnvelope, &Blur}) {
    p->value.min = 0;
    p->value.max = 1;
    p->value.UpdateIncrements();
  }
  FrequencyShift.value.min = -1;
  FrequencyShift.value.max = 1;
  FrequencyShift.value.UpdateIncrements();
  SpectrumAnalyzer.ConfigureForOwner(0.75f);
  analyzerElement.TakeConfiguration(SpectrumAnalyzer);
}

YTransformer::~YTransformer() {
  TransformGraph.Changed.DisconnectAll();
  LevelGraph.Changed.DisconnectAll();
  EnvelopeGraph.Changed.DisconnectAll();
}

void YTransformer::ResetTransformGraph() {
  ResetGraphToLine(TransformGraph, kLogMin, kLogMax, kLogMin, kLogMax, kLogMin, kLogMax);
}

void YTransformer::ResetLevelGraph() { ResetGraphToLine(LevelGraph, 0, 1, 0, 1, 0, 1); }

void YTransformer::ResetEnvelopeGraph() { ResetGraphToLine(EnvelopeGraph, kLogMin, kLogMax, -1, 1, 0, 0); }

void YTransformer::CreateParameters() {
  YAudioPlugin::CreateParameters();
  SelectedTab = 0;
  HistoryFrames = 0;
  InitializeNumber(DryWet, this, "Dry/Wet", "DryWet",
                   "<name>Dry/Wet</name> defines how powerful the effect is, thus this is the ratio between dry "
                   "and wet signals.",
                   0, 1, 1);
  YDoubleValue::ConstructGain(Gain.value, -24, 24);
  InitializeNumber(Gain, this, "Gain", "Gain",
                   "<name>Gain</name> defines power modification applied to the wet signal. You can use it to "
                   "make the processed signal similar in loudness if needed, hence making dry/wet easier to use.",
                   -24, 24, 0);
  Globals.InitializeOnOffButton(this, Text("Globals"), Text("Globals"),
                                Text("<name>Globals panel</name> controls the global parameters of the processor."),
                                false);
  KeepBelowPitch.InitializeSwitch(this, Text("Keep below pitch"), Text("KeepBelowPitch"),
                                  Text("<name>Keep below pitch</name> option enables the integrated pitch detector "
                                       "and makes sure that nothing below the current pitch gets processed."),
                                  false);
  KillBelowPitch.InitializeSwitch(this, Text("Kill below pitch"), Text("KillBelowPitch"),
                                  Text("<name>Kill below pitch</name> is a strongest alternative to "
                                       "<reference>Keep below pitch</reference>, which doesn't let anything below "
                                       "the fundamental frequency pass at all."),
                                  false);
  KeepAbove20k.InitializeSwitch(this, Text("Keep above 20kHz"), Text("KeepAbove20k"),
                                Text("<name>Keep above 20kHz</name> option makes the plugin retain any content "
                                     "above 20kHz, which is removed by default as it is inaudible anyway."),
                                false);
  InitializeNumber(Transform, this, "Transform", "Transform",
                   "<name>Transform</name> controls the depth of the transformation.", 0, 1, 1);
  InitializeNumber(TransformLevel, this, "Transform level", "TransformLevel",
                   "<name>Transform level</name> controls the depth of the level transformation.", 0, 1, 1);
  InitializeNumber(Variate, this, "Variate", "Variate",
                   "<name>Variate</name> controls the amount of random variations in the signal. 0% disables the "
                   "effect completely.",
                   0, 1, 0);
  InitializeNumber(Smearing, this, "Smearing", "Smearing",
                   "<name>Smearing</name> is a unique feature that lets you smear the input in time. At 100% the "
                   "spectrum freezes.",
                   0, 1, 0);
  InitializeNumber(Feedback, this, "Feedback", "Feedback",
                   "<name>Feedback</name> controls how much of the output signal is added to the input, block by "
                   "block.",
                   0, 1, 0);
  PitchShift.value.SetFormat(YShortString("{0;+.02}"));
  InitializeNumber(PitchShift, this, "Pitch shift", "PitchShift",
                   "<name>Pitch shift</name> defines the pitch change in semitones.", -24, 24, 0);
  InitializeNumber(FrequencyShift, this, "Frequency shift", "FreqShift",
                   "<name>Frequency shift</name> defines the amount by which each frequency is shifted.", -1, 1, 0);
  InitializeNumber(KeepFormants, this, "Keep formants", "KeepFormants",
                   "<name>Keep formants</name> makes the algorithm try to reduce the altering of the spectral "
                   "envelope.",
                   0, 1, 0);
  FormantShift.value.SetFormat(YShortString("{0;+.02}"));
  InitializeNumber(FormantShift, this, "Formant shift", "FormantShift",
                   "<name>Formant shift</name> lets you manually alter the formant information (in semitones), "
                   "which generally results in no pitch shifting, but can create the mickey-mouse effect for "
                   "example.",
                   -12, 12, 0);
  InitializeNumber(SpectralEnvelope, this, "Spectral envelope", "SpectralEnvelopeDepth",
                   "<name>Spectral envelope</name> controls the amount of processing caused by the spectral "
                   "envelope transformation graph.",
                   -1, 1, 0.5);
  SmearingSettings.InitializeOnOffButton(
      this, Text("Smearing settings"), Text("Smearing"),
      Text("<name>Smearing settings</name> controls the parameters of the smearing/time freeze processor."), false);
  InitializeNumber(Length, this, "Length", "Length",
                   "<name>Length</name> controls the length of the interval from which the spectrum will be "
                   "frozen. Lower values tend to produce stiff and unnatural results.",
                   0.001, 1, 0.1);
  InitializeNumber(Blur, this, "Blur", "Blur",
                   "<name>Blur</name> controls the time-based bluriness caused by applying different parts of the "
                   "spectrum from different times.",
                   0, 1, 1);
  KeepPhase.InitializeSwitch(this, Text("Keep phase"), Text("KeepPhase"),
                             Text("<name>Keep phase</name> option makes the processor keep the phase of the "
                                  "individual frequencies."),
                             true);
  Length.Changed.AddHandler(this, &YTransformer::OnLengthChanged);
  KeepBelowPitch.ChangedNow.AddHandler(this, &YTransformer::OnKeepBelowPitchChanged);
  KillBelowPitch.ChangedNow.AddHandler(this, &YTransformer::OnKillBelowPitchChanged);
  ResetTransformGraph();
  ResetLevelGraph();
  ResetEnvelopeGraph();
  SpectralEnvelopeEnabled = false;
}

void YTransformer::ResetSwitchPartner(YSwitchParameter& other) {
  int32_t expected = 0;
  if (!switchGuard.compare_exchange_strong(expected, 1)) return;
  try {
    other.changed = 1;
    if (other.IsOn()) other.SetOn(false);
    other.SetValueAndNotify(true, true, true);
  } catch (...) {
    expected = 1;
    switchGuard.compare_exchange_strong(expected, 0);
    throw;
  }
  expected = 1;
  switchGuard.compare_exchange_strong(expected, 0);
}

void YTransformer::OnKeepBelowPitchChanged(YEventArgs* args) {
  static_cast<void>(args);
  ResetSwitchPartner(KillBelowPitch);
}

void YTransformer::OnKillBelowPitchChanged(YEventArgs* args) {
  static_cast<void>(args);
  ResetSwitchPartner(KeepBelowPitch);
}

void YTransformer::Store(YArchive& archive) {
  YAudioPlugin::Store(archive);
  if (archive.item == nullptr) return;
  const bool storing = archive.IsStoring();
  {
    YArchive graph = archive.ForSubItem("Transform");
    TransformGraph.Store(graph, true);
  }
  {
    YArchive graph = archive.ForSubItem("LevelTransform");
    LevelGraph.Store(graph, true);
  }
  if (!storing && archive.item->FindSubItem(Text("SpectralEnvelope")) == nullptr) {
    ResetEnvelopeGraph();
  } else {
    YArchive graph = archive.ForSubItem("SpectralEnvelope");
    EnvelopeGraph.Store(graph, true);
  }
  // A damaged graph of fewer than two points is no curve: the default shape stands in.
  if (TransformGraph.GetPointCount() < 2) ResetTransformGraph();
  if (LevelGraph.GetPointCount() < 2) ResetLevelGraph();
  if (EnvelopeGraph.GetPointCount() < 2) ResetEnvelopeGraph();
  const YHashedName enabledKey(Text("SpectralEnvelopeEnabled"));
  const YHashedName tabKey(Text("SelectedTab"));
  if (storing) {
    if (SpectralEnvelopeEnabled) {
      YVariant v;
      v.SetInt32(1);
      archive.item->SetAttribute(enabledKey, v);
    }
    if (SelectedTab != 0) {
      YVariant v;
      v.SetInt32(SelectedTab);
      archive.item->SetAttribute(tabKey, v);
    }
  } else {
    SpectralEnvelopeEnabled = archive.item->HasAttribute(enabledKey) && archive.item->GetAttribute().ToBool() != 0;
    SelectedTab = archive.item->HasAttribute(tabKey) ? archive.item->GetAttribute().ToInt() : 0;
  }
  YArchive analyzerArchive = archive.ForChild(archive.item->GetOrAddSubItem(Text("Analyzer")));
  analyzerElement.Store(SpectrumAnalyzer, analyzerArchive);
}

void YTransformer::ProcessUpdate() {
  YAudioPlugin::ProcessUpdate();
  if (SpectrumAnalyzer.Active || SpectrumAnalyzer.SonogramActive) SpectrumAnalyzer.RefreshDisplays();
}

int32_t YTransformer::HistoryFramesFor(double length) const {
  const double rate = SampleRate > 0 ? SampleRate : 48000;
  if (FrameHop < 1 || !(length > 0)) return 1;
  const double samples = std::min(std::trunc(rate * std::min(length, 1.0)), 1e9);
  const int32_t h = static_cast<int32_t>(samples) / FrameHop;
  return h < 2 ? 1 : h;
}

void YTransformer::ResetProcessing() {
  YAudioPlugin::ResetProcessing();
  SpectrumAnalyzer.Lock = GetDataLock();
  if (SampleRate >= 1) SpectrumAnalyzer.SetupWhenRead(SampleRate);
  TransformGraph.Lock = GetDataLock();
  LevelGraph.Lock = GetDataLock();
  EnvelopeGraph.Lock = GetDataLock();
  const int32_t n = std::max(FrameSize, 0);
  const int32_t count = std::max(ProcessChannelCount, 1);
  channelCount = count;
  while (static_cast<int32_t>(channels.size()) > count) channels.pop_back();
  while (static_cast<int32_t>(channels.size()) < count) channels.push_back(std::make_unique<Channel>());
  const double rate = SampleRate > 0 ? SampleRate : 48000;
  for (auto& channel : channels) {
    // The frame routine works in the smoothed magnitudes and in the output magnitudes, cosines
    // and sines: the detector's other extra arrays would be zeroed memory nobody reads. The
    // rotated moves take their float pairs in the cosines' row alone, but the sines' row holds
    // every frame's peak levels, and the sines of the frames whose moves do not rotate.
    channel->detector.Setup(FrameOverlap, rate, n, 3, 1, false);
    // At unchanged sizes (a restart from silence) the arrays are zeroed in place, and only
    // when a frame has written them since they were last zeroed.
    const bool written = framesWritten;
    channel->phases.phases.Rezero(static_cast<size_t>(std::max(n / 2, 0)), written);
    channel->phases.silent = false;
    channel->zeroRows = 0;
    channel->phases.doubleBuffered = false;
    channel->nextPhases.Rezero(channel->phases.phases.size(), written);
    channel->peaks.Rezero(static_cast<size_t>(n / 2 + 1), written);
    channel->bounds.Rezero(static_cast<size_t>(n / 2 + 2), written);
    const size_t moves = static_cast<size_t>(n / 6 + 2);
    channel->moveBins.Rezero(3 * moves, written);
    channel->moveValues.Rezero(4 * moves, written);
    // The set-up's previous phases are zeros throughout.
    channel->anglesTo = std::max(n / 2, 0);
    channel->pastPairs.Rezero(static_cast<size_t>(std::max(n / 2, 0)) * 3, false);
  }
  const size_t frame = static_cast<size_t>(count) * static_cast<size_t>(n);
  feedback.Rezero(frame, framesWritten);
  const size_t previousFrame = workingSize;
  if (workingSize != frame) {
    working.Zero(frame);
    workingSize = frame;
  }
  const size_t previousStride = historyStride;
  historyStride = frame > 0 ? frame + kHistoryPad : 0;
  // The history that the current "Length" asks for at this rate and hop, within a fixed
  // memory budget, so that the frame routine never allocates; a longer "Length" set later
  // grows it off the audio thread (OnLengthChanged). Made for the longest one it would take
  // a second of frames at every rate for every transformer, most of which never smear.
  // None of the old sets are kept (a failed resize leaves none in use).
  const int32_t sets = HistoryFramesWithin(Processing(Length), frame);
  if (history != nullptr && sets == historySets && previousFrame == frame && previousStride == historyStride) {
    // The same block again: only the sets a frame has written since the last clear are
    // cleared, the others hold silence still.
    const int32_t written = std::min(historyWrittenFrames, historySets);
    if (written > 0) std::memset(static_cast<void*>(history.get()), 0, static_cast<size_t>(written) * historyStride * sizeof(float));
  } else {
    historySets = 0;
    ResizeHistory(sets);
  }
  historyWrittenFrames = 0;
  framesWritten = false;
  HistoryIndex = 0;
  RandomState = 0;
}

int32_t YTransformer::HistoryFramesWithin(double length, size_t frame) const {
  int64_t frames = HistoryFramesFor(length);
  if (frame > 0) frames = std::min<int64_t>(frames, std::max<int64_t>(1, kHistoryBytes / (static_cast<int64_t>(frame) * 4)));
  return static_cast<int32_t>(frames);
}

void YTransformer::OnLengthChanged(YEventArgs* args) {
  static_cast<void>(args);
  // Posted to the event drive, so the new frame sets are made between blocks and never on
  // the audio thread; until then the frame routine smears over what there is.
  YLock processing(GetProcessingLock(), true, true);
  YLock data(GetDataLock(), true, true);
  const size_t frame = workingSize;
  if (frame == 0) return;
  // The value set may not have reached processing yet.
  const double length = std::max(Processing(Length), Length.value.Get());
  const int32_t wanted = HistoryFramesWithin(length, frame);
  if (wanted <= historySets) return;
  // The sets written so far keep their places; the block holds the new ones and no more.
  ResizeHistory(wanted);
}

void YTransformer::ResizeHistory(int32_t sets) {
  sets = std::max(sets, 0);
  const size_t bytes = static_cast<size_t>(sets) * historyStride * sizeof(float);
  if (bytes == 0) {
    history.reset();
  } else {
    // A fresh zeroed block: the sets beyond the kept ones hold silence without being written,
    // so a ready chain's history takes no memory until its frames run, and the old block's
    // pages go back whole. On failure the old block stays as it was, and so do the sets.
    auto* block = static_cast<float*>(yarray::HeapAllocateZeroed(bytes, true));
    const size_t kept = static_cast<size_t>(std::min(historySets, sets)) * historyStride;
    if (kept > 0) std::memcpy(block, history.get(), kept * sizeof(float));
    history.reset(block);
  }
  historySets = sets;
}

uint32_t YTransformer::NextRandom() {
  RandomState = (RandomState * 25214903917ull + 11ull) & ((uint64_t{1} << 48) - 1);
  return static_cast<uint32_t>(RandomState >> 16);
}

double YTransformer::UnitDraw() { return YSmearSlots::Unit(NextRandom()); }

void YTransformer::NextRandoms(uint32_t* r, int32_t n) { RandomState = GeneratorDraws(r, RandomState, n); }

uint64_t YTransformer::RandomStateAfter(uint64_t state, int32_t n) {
  // The steps are powers of one map s -> a s + c, which commute: the map of 2^k steps,
  // squared from bit to bit, applies for every bit of n that is set. Modulo 2^64 as the
  // products wrap, of which the 48 bits kept are the same.
  uint64_t factor = 25214903917ull;
  uint64_t term = 11ull;
  for (uint32_t left = static_cast<uint32_t>(std::max(n, 0)); left != 0; left >>= 1) {
    if (left & 1) state = state * factor + term;
    term = term * factor + term;
    factor *= factor;
  }
  return state & ((uint64_t{1} << 48) - 1);
}

double YTransformer::SignedDraw() {
  const uint32_t r = NextRandom();
  return r == 4294967295u ? -1.0 : r * (1.0 / 2147483648.0) - 1.0;
}

void YTransformerSTFT::ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) {
  if (inputs == nullptr || outputs == nullptr || n <= 0) {
    YSpectralWrapper<YTransformer>::ProcessBasicPlugin(inputs, outputs, n);
    return;
  }
  const int32_t channelsUsed = GetInternalChannelCount();
  float** side = InputBusCount >= 2 ? inputs + std::max(ChannelStride, 1) : inputs;
  SpectrumAnalyzer.Process(inputs, side, nullptr, n, channelsUsed);
  YSpectralWrapper<YTransformer>::ProcessBasicPlugin(inputs, outputs, n);
  SpectrumAnalyzer.Process(nullptr, nullptr, outputs, n, channelsUsed);
}

YAudioPlugin* CreateTransformer(const YPluginCreationContext& context) {
  return MakeModule<YTransformerSTFT>(context);
}

// The transformer with a side-chain input and its own controllers (no nested-module mark),
// whose modulators can follow the side-chain.
YAudioPlugin* CreateTransformerSideChain(const YPluginCreationContext& context) {
  auto* module = new YTransformerSTFT(context);
  module->InputBusCount = 2;
  module->busValue3 = 2;
  return module;
}
