/*
 * Sets up a spectral morph between two signals, A and B, and supplies helpers for its processing.
 * CreateParameters registers the global, per-side and output settings and gives both curves a
 * straight line; Store then carries the curves along with the base state. ResetProcessing sizes
 * the zeroed follower, whitening and scratch memory from the channel count and frame size and
 * updates the curve evaluators, so it has to run again before frames of a new size are handled.
 * PrepareSide and BoxMean are the numeric parts: a polynomial bend in two pieces, and a sliding
 * mean.
 */
#include "modules/ymorph.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/yformatter.h"
#include "dsp/envelope/yenvelopesegment.h"
#include "modules/yeffectparameters.h"
#include "modules/ymodulefactory.h"
#include "plugin/yformattedparameter_impl.h"

template class YValueParameterOf<YMorphRatioValue>;

YString YMorphRatioValue::GetText(double ratio) {
  // B is rounded first and A is what remains to 100, so the two add up. NaN, the one value unequal
  // to itself, reads as an even split. A ratio of 0.254 gives 25 and the text "A 75% , B 25%";
  // under the default rounding mode halves go to the even number, so 0.125 gives 12 for B.
  const double c = std::nearbyint(100 * (ratio == ratio ? ratio : 0.5));
  const std::string text = "A " + std::to_string(static_cast<int64_t>(100 - c)) + "% , B " +
                           std::to_string(static_cast<int64_t>(c)) + "%";
  return YString::ConstructFromAscii(text.c_str());
}

double YMorphRatioParameter::ParseValue(const YString& text) { return ParsePercentPosition(value, text); }

YMorph::YMorph(const YPluginCreationContext& context) : YSpectralModule(context) {
  SetNames(Text("YMorph"), Text("Spectral"));
  InputBusCount = 2;
  busValue3 = 2;
}

YMorph::~YMorph() {
  // Cuts the listeners off while both curves still exist, so that none is called during the
  // destruction of the members that follows.
  CurveA.Changed.DisconnectAll();
  CurveB.Changed.DisconnectAll();
}

void YMorph::ResetCurve(YEnvelope& curve) { ResetGraphToLine(curve, 0, 1, 0, 1, 0, 1); }

// The side's letter ends each short name, as in CompressionA and CompressionB, which keeps the two
// sets apart. Display names are the same on both sides except for the panel and the shaping pair.
void YMorph::CreateSide(Side& side, bool isA) {
  const std::string s = isA ? "A" : "B";
  auto key = [&](const char* base) { return std::string(base) + s; };
  side.panel.InitializeOnOffButton(
      this, Text(s.c_str()), Text(s.c_str()),
      Text(isA ? "<name>Panel A</name> contains settings for signal A. This includes several processors that may "
                 "be used to tailor your audio signals for the processing, or be used creatively."
               : "<name>Panel B</name> contains settings for signal B. This includes several processors that may "
                 "be used to tailor your audio signals for the processing, or to be used creatively."),
      !isA);
  InitializeNumber(side.compression, this, "Compression", key("Compression").c_str(),
                   "<name>Compression</name> controls the spectral compression/expansion.", -1, 1, isA ? 0.25 : -0.25);
  // ConstructGain comes first so that the range, steps and default written by InitializeNumber are
  // the ones that stand. The other gains keep the same order.
  YDoubleValue::ConstructGain(side.tone.value, -12, 12);
  InitializeNumber(side.tone, this, "Tone", key("Tone").c_str(),
                   "<name>Tone</name> controls the spectral slope, in other words a sort of linear high-shelf filter.",
                   -12, 12, isA ? -6 : 0);
  // The shaping pair has one place in Side but two meanings: flattening across frequencies for A,
  // whitening over time for B. These short names are spelled out in full, so a change to the
  // suffix scheme in key does not reach them.
  if (isA) {
    InitializeNumber(side.shaping, this, "Flattening", "FlatteningA",
                     "<name>Flattening</name> controls the amount of spectral flattening, which essentially amplifies "
                     "those quiet frequencies that are near to loud ones.",
                     0, 1, 0.25);
    YDoubleValue::ConstructGain(side.shapingThreshold.value, -200, 0);
    InitializeNumber(side.shapingThreshold, this, "Flattening threshold", "FlatteningThresholdA",
                     "<name>Flattening threshold</name> defines the minimum level for a frequency to be flattened.",
                     -200, 0, -200);
  } else {
    InitializeNumber(side.shaping, this, "Whitening", "WhiteningB",
                     "<name>Whitening</name> controls the amount of spectral whitening, which reduces the difference "
                     "between frequencies in time.",
                     0, 1, 0);
    YDoubleValue::ConstructGain(side.shapingThreshold.value, -200, 0);
    InitializeNumber(side.shapingThreshold, this, "Whitening threshold", "WhiteningThresholdB",
                     "<name>Whitening threshold</name> controls the minimum level for a frequency be whitened. Setting "
                     "this too low may amplify irrelevant frequencies, it might be used creatively though.",
                     -200, 0, -60);
  }
  InitializeNumber(side.harmonics, this, "Harmonics", key("Harmonics").c_str(),
                   "<name>Harmonics</name> defines the depth of the harmonic generator, which can produce higher "
                   "harmonics that don't actually exist in the signal.",
                   0, 1, 0);
  YDoubleValue::ConstructGain(side.harmonicsThreshold.value, -200, 0);
  InitializeNumber(side.harmonicsThreshold, this, "Harmonics threshold", key("HarmonicsThreshold").c_str(),
                   isA ? "<name>Harmonics threshold</name> controls the minimum level for a frequency to have harmonics "
                         "generated. Setting this too low may produce too much distortion; it might be used creatively "
                         "though."
                       : "<name>Harmonics threshold</name> controls the minimum level for a frequency to have harmonics "
                         "generated. Setting this too low may produce too much distortion, it might be used creatively "
                         "though.",
                   -200, 0, -100);
  InitializeNumber(side.attack, this, "Attack", key("Attack").c_str(),
                   "<name>Attack</name> controls the length of the attack stage of the level follower, which can smooth "
                   "the signal in time and provide a sort of attack smoothing, which is especially useful for creative "
                   "processing with rhythmical materials.",
                   0, 1, 0);
  InitializeNumber(side.release, this, "Release", key("Release").c_str(),
                   "<name>Release</name> controls the length of the release stage of the level follower, which can "
                   "smooth the signal in time and result in a sort of resonant reverberation, which may be useful for "
                   "creative processing.",
                   0, 10, 0);
  YDoubleValue::ConstructGain(side.gain.value, -24, 24);
  InitializeNumber(side.gain, this, "Gain", key("GainIn").c_str(),
                   "<name>Gain</name> defines the power modification applied to the input. You can use it to make sure "
                   "the input signal has a reasonable level.",
                   -24, 24, 0);
  YDoubleValue::ConstructGain(side.gate.value, -100, 0);
  InitializeNumber(side.gate, this, "Gate", key("Gate").c_str(),
                   "<name>Gate</name> controls the threshold for the gate, which you can use to remove any input below "
                   "certain level.",
                   -100, 0, -100);
  side.solo.InitializeSwitch(
      this, Text("Solo"), Text(key("Solo").c_str()),
      Text(isA ? "<name>Solo</name> lets you audition just the A signal. You can do the same thing by setting wet and "
                 "dry B to 0% and dry A to 100%, but this is just more convenient."
               : "<name>Solo</name> lets you audition just the B signal. You can do the same thing by setting wet and "
                 "dry A to 0% and dry B to 100%, but this is just more convenient."),
      false);
}

void YMorph::CreateParameters() {
  YAudioPlugin::CreateParameters();
  Globals.InitializeOnOffButton(this, Text("Globals"), Text("Globals"),
                                Text("<name>Globals panel</name> contains the most important parameters."), false);
  RatioHeader.InitializeOnOffButton(this, Text("Ratio"), Text("~"), YString(), false);
  InitializeNumber(Ratio, this, "Ratio", "Ratio",
                   "<name>Ratio</name> is the main parameter, which controls the ratio between the A and B signals.", 0,
                   1, 0.5);
  SettingsHeader.InitializeOnOffButton(this, Text("Settings"), Text("~"), YString(), true);
  InitializeNumber(DryA, this, "Dry A", "DryA",
                   "<name>Dry A</name> defines the amount of the unprocessed input A signal in the output.", 0, 1, 0);
  InitializeNumber(DryB, this, "Dry B", "DryB",
                   "<name>Dry B</name> defines the amount of the unprocessed input B signal in the output.", 0, 1, 0);
  InitializeNumber(Wet, this, "Wet", "Wet", "<name>Wet</name> controls the amount of the processed signal in the output.",
                   0, 1, 1);
  FormantShift.value.SetFormat(YShortString("{0;+.02}"));
  InitializeNumber(FormantShift, this, "Formant shift", "FormantShift",
                   "<name>Formant shift</name> lets you shift the pitch of the B signal resulting in formant shift of "
                   "the output.",
                   -12, 12, 0);
  YDoubleValue::ConstructGain(GainOut.value, -24, 24);
  InitializeNumber(GainOut, this, "Gain Out", "GainOut",
                   "<name>Output gain</name> defines the power modification applied to the output signal.", -24, 24, 0);
  SwapAB.InitializeSwitch(this, Text("Swap A and B"), Text("SwapAB"),
                          Text("<name>Swap A and B</name> swaps the A and B signals. A is taken from the main input and "
                               "B from the side-chain by default, but when this switch is enabled, it is the other way "
                               "around."),
                          false);
  LREncoding.InitializeSwitch(this, Text("LR encoding"), Text("LREncoding"),
                              Text("<name>LR encoding</name> exchanges the standard side-chain input for stereo input - "
                                   "the plugin starts morphing between the left and right channels."),
                              false, 92000);
  MainInputOnly.InitializeSwitch(this, Text("Main input only"), Text("MainInputOnly"),
                                 Text("<name>Main input only</name> makes the plugin ignore the sidechain and use main "
                                      "input for both signals A and B."),
                                 false);
  FollowRatio.InitializeSwitch(this, Text("Follow ratio"), Text("FollowRatio"),
                               Text("<name>Follow ratio</name> switch determines whether the Ratio should affect other "
                                    "settings."),
                               true);
  CreateSide(A, true);
  CreateSide(B, false);
  OutputPanel.InitializeOnOffButton(
      this, Text("Output"), Text("Output"),
      Text("<name>Output panel</name> contains settings for the output signal. This includes several processors that "
           "may be used to tailor the output signal for the processing, or to be used creatively."),
      false);
  InitializeNumber(CompressionOut, this, "Compression", "CompressionOut",
                   "<name>Compression</name> controls the spectral compression/expansion performed on the output signal.",
                   -1, 1, 0.25);
  InitializeNumber(FlatteningOut, this, "Flattening", "FlatteningOut",
                   "<name>Flattening</name> controls the amount of spectral flattening, which essentially amplifies "
                   "those quiet frequencies that are near loud ones.",
                   0, 1, 0.5);
  YDoubleValue::ConstructGain(FlatteningThresholdOut.value, -200, 0);
  InitializeNumber(FlatteningThresholdOut, this, "Flattening threshold", "FlatteningThresholdOut",
                   "<name>Flattening threshold</name> defines the minimum level for a frequency to be flattened.", -200,
                   0, -60);
  InitializeNumber(AttackOut, this, "Attack", "AttackOut",
                   "<name>Attack</name> controls the length of the attack stage of the level follower, which can smooth "
                   "the signal in time and provide sort of attack smoothing which is especially useful for creative "
                   "processing with rhythmical materials.",
                   0, 1, 0);
  InitializeNumber(ReleaseOut, this, "Release", "ReleaseOut",
                   "<name>Release</name> controls the length of the release stage of the level follower, which can "
                   "smooth the signal in time and result in a sort of resonant reverberation, which may be useful for "
                   "creative processing.",
                   0, 10, 0);
  YDoubleValue::ConstructGain(AutoLevelLimit.value, 0, 100);
  InitializeNumber(AutoLevelLimit, this, "Auto-level limit", "AutoLevelLimit",
                   "<name>Auto-level limit</name> controls the maximum amplification that would be performed to make "
                   "the output level similar to the input.",
                   0, 100, 30);
  InitializeNumber(DryRange, this, "Dry range", "DryRange",
                   "<name>Dry range</name> controls how far the ratio must be from 0% for the A signal to disappear and "
                   "similarly how far from 100% B disappears.",
                   0, 1, 0.1);
  ResetCurve(CurveA);
  ResetCurve(CurveB);
  PointsA.Attach(this, &CurveA, Text("Morphing curve A"), true);
  PointsB.Attach(this, &CurveB, Text("Morphing curve B"), true);
}

void YMorph::Store(YArchive& archive) {
  YAudioPlugin::Store(archive);
  if (archive.item == nullptr) return;
  for (int32_t i = 0; i < 2; ++i) {
    YEnvelope& curve = i == 0 ? CurveA : CurveB;
    // Graph0 is curve A and Graph1 is curve B. The names tie stored settings to the curves, so
    // renaming or swapping them would misread settings stored earlier.
    YArchive graph = archive.ForSubItem(i == 0 ? "Graph0" : "Graph1");
    curve.Store(graph, true);
    // A damaged curve of fewer than two points is no curve: the straight line stands in.
    if (curve.GetPointCount() < 2) ResetCurve(curve);
  }
}

void YMorph::SizeStates() {
  // At least one channel and no negative bin count, so a module whose sizes are not set yet gets
  // empty rows and not a huge size_t made from a negative number.
  const size_t channels = static_cast<size_t>(std::max(ProcessChannelCount, 1));
  const size_t bins = static_cast<size_t>(std::max(FrameSize / 2, 0));
  const auto n = static_cast<int32_t>(bins);
  // Rows hold one value per channel and bin. Zeroing them makes the followers and the whitening
  // averages start afresh, and anything smoothed before the call is lost.
  for (YMorphFollowerState* state : {&FollowerA, &FollowerB, &FollowerOut}) SizeZeroedRows(state->smoothed, channels, n);
  SizeZeroedRows(Whitening.averages, channels, n);
  // Room for five arrays of one value per bin plus one whole frame. A FrameSize of 4096 has 2048
  // bins and needs 5 x 2048 + 4096 = 14336 values. Code that takes a further array from scratch
  // needs this count raised.
  scratch.SetCountZeroed(static_cast<int32_t>(5 * bins + static_cast<size_t>(std::max(FrameSize, 0))));
}

void YMorph::ResetProcessing() {
  YAudioPlugin::ResetProcessing();
  CurveA.Lock = GetDataLock();
  CurveB.Lock = GetDataLock();
  SizeStates();
  // Built here, off the audio thread, so that the frames' updates find the evaluators' work
  // arrays already as large as the curves need.
  GuardedRun("YMorph::ResetProcessing", [&] {
    evaluatorA.Update(CurveA, false, true);
    evaluatorB.Update(CurveB, false, true);
  });
}

void YMorph::PrepareSide(YMorphCompressionCurve& curve, double compression, double followFactor) {
  // Positive compression gives a negative k, which lifts the lower half of the curve and lowers
  // the upper, pulling values towards 0.5; negative compression pushes them apart. A followFactor
  // of 0 switches the bend off whatever the setting.
  const double k = -compression * followFactor;
  // An inactive curve keeps the pieces of its last active setup, so active must be checked before
  // split, first or second is used.
  curve.active = std::fabs(k) >= 1e-10;
  if (!curve.active) return;
  curve.split = 0.5;
  // Taken as falling powers, the coefficients mix a straight line with a fourth power: k x^4 + (1
  // - k) x for positive k. For negative k the same bow is turned about its centre, which is where
  // the factors -4, 6 and -3 come from. Either way they sum to 1, so x = 1 gives 1. At k = 0.25
  // the slots are 0, 0.25, 0, 0, 0.75, 0.
  double first[6] = {0, k, k < 0 ? -4 * k : 0, k < 0 ? 6 * k : 0, k < 0 ? 1 - 3 * k : 1 - k, 0};
  // The same formulas with k negated, so the upper half bows the other way from the lower. At k =
  // 0.25 the slots are 0, -0.25, 1, -1.5, 1.75, 0, which again sum to 1.
  double second[6] = {0, -k, k > 0 ? 4 * k : 0, k > 0 ? -6 * k : 0, k > 0 ? 1 + 3 * k : 1 + k, 0};
  // The fits take (0, 0), (0.5, 0.5) and (1, 1) as end points. Both halves share the middle one,
  // which is also the split, so the pieces meet there at any strength.
  YSegmentPoint p0{0, 0}, p1{0.5, 0.5};
  FitQuarticSegment(first, p0, p1);
  YSegmentPoint q0{0.5, 0.5}, q1{1, 1};
  FitQuarticSegment(second, q0, q1);
  curve.first = YQuarticPiece{first[0], first[1], first[2], first[3], first[4], first[5]};
  curve.second = YQuarticPiece{second[0], second[1], second[2], second[3], second[4], second[5]};
}

void YMorph::BoxMean(float* dst, const float* src, int32_t n, int32_t w, bool clampNegatives) {
  // dst must not overlap src: a bin is read again when it leaves the window, which is after its
  // output place was written. With n or w below 1 dst stays untouched.
  if (n < 1 || w < 1) return;
  // An odd width is centred and an even one reaches one bin further back: w = 5 covers i - 2 .. i
  // + 2, w = 4 covers i - 2 .. i + 1.
  const int32_t before = w / 2;
  const int32_t after = w - before;  // the window is i - before .. i + after - 1
  // A running sum in double: the window slides one bin per output.
  double sum = 0;
  for (int32_t j = 0; j < std::min(after, n); ++j) sum += src[j];
  // Dividing by the full width even at the edges lets the missing bins count as zeros. With ten
  // src bins at 1 and w = 4, the outputs begin 0.5, 0.75, 1 and the last is 0.75.
  const double scale = 1.0 / w;
  for (int32_t i = 0; i < n; ++i) {
    double mean = sum * scale;
    // Adding and subtracting unequal magnitudes can leave a tiny negative remainder where src is
    // zero again. The clamp touches the written mean and not the running sum.
    if (clampNegatives && mean < 0) mean = 0;
    dst[i] = static_cast<float>(mean);
    // After the output the window moves on: bin i + after enters and bin i - before leaves, which
    // gives the window of i + 1. The bounds tests skip places outside the array.
    const int32_t enter = i + after;
    const int32_t leave = i - before;
    if (enter < n) sum += src[enter];
    if (leave >= 0) sum -= src[leave];
  }
}

YAudioPlugin* CreateMorph(const YPluginCreationContext& context) { return MakeModule<YMorphSTFT>(context); }

// The same module keeping its own controllers: without the nested-module mark it creates the
// modulators and multiparameters its descriptor asks for.
YAudioPlugin* CreateMorphExtended(const YPluginCreationContext& context) { return new YMorphSTFT(context); }
