/*
 * Runs a reverb whose network is generated from the parameters. MakeSettings gathers the
 * parameters that shape the network, and the state's Update passes them to one generator per
 * channel and loads the results into the processor. For audio, Process keeps the dry signal, cuts
 * the block into pieces that fit the prepared buffers, sends each through ProcessReverb and then
 * applies gain and dry/wet mix. The state is either the module's own or one per slot, and its
 * Prepare has to run before audio, since it makes every buffer that the processing uses.
 */
#include "modules/yglimmerhall.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "algorithm/yalgorithm.h"
#include "core/yglobals.h"
#include "core/yintlimits.h"
#include "core/yvalueformat.h"
#include "dsp/kernels/ykernels.h"
#include "modules/ymodulefactory.h"
#include "modules/ymodulestate.h"
#include "plugin/yformattedparameter_impl.h"

namespace {

// Tolerance for the Off ends of the ranges, for a modulation that stands still and for a cut
// frequency that has not moved.
constexpr double kEqual = 1e-10;
constexpr double kTwoPi = 6.283185307179586;
// The cut ranges are log10 of Hz: 20 to 2000 Hz for the low cut and 1000 to 20000 Hz for the high
// cut.
constexpr double kLogLowCutMin = 1.3010299956639813;
constexpr double kLogLowCutMax = 3.3010299956639813;
constexpr double kLogHighCutMin = 3.0;
constexpr double kLogHighCutMax = 4.301029995663981;
// Samples filtered with one set of coefficients while a cut frequency is moving.
constexpr int32_t kCutPiece = 32;

// The position in this list is the number that MakeSettings passes on as DelayOrder, so the
// entries cannot be reordered without changing what a choice does.
const char* const kDelayOrders[9] = {"Random",        "Up",   "Up (2 sets)",   "Up (3 sets)",   "Up (4 sets)",
                                     "Down",          "Down (2 sets)", "Down (3 sets)", "Down (4 sets)"};

// Strictly above x, so 4 gives 8 and 0 gives 1; the doubling stops at 2^30 to stay within int32_t.
int32_t PowerOfTwoAbove(int32_t x) {
  int32_t s = 1;
  while (s <= x && s < (1 << 30)) s <<= 1;
  return s;
}

}  // namespace

template class YValueParameterOf<YCutFrequencyValue>;
template class YValueParameterOf<YDepthValue>;

// ---- texts ----

YString YCutFrequencyValue::FormatNumber(double v) const {
  // Off sits at one end of the range only, chosen by offAtMaximum; the tolerance catches a value
  // that rounding left just short of that end.
  const bool off = offAtMaximum ? max <= v + kEqual : v <= min + kEqual;
  return off ? YString("Off") : FormatFrequency(std::pow(10.0, v));
}

// Here x is a position from 0 to 1, so the Off end is tested as 1 or 0 before the position is
// turned into a frequency.
YString YCutFrequencyParameter::FormatValue(double x) {
  const bool off = value.offAtMaximum ? x + kEqual >= 1 : x <= kEqual;
  return off ? YString("Off") : FormatFrequency(std::pow(10.0, value.FromNormalized(x)));
}

// A text containing "off" gives the Off end. A text without a positive frequency returns the
// present position, so a typing error leaves the parameter where it is, and log10 never sees zero
// or less.
double YCutFrequencyParameter::ParseValue(const YString& text) {
  if (text.FindNoCase(YString("off")) >= 0) return value.offAtMaximum ? 1.0 : 0.0;
  const double f = ParseFrequency(text);
  return f > 0 ? value.ToNormalized(std::log10(f)) : GetNormalized();
}

// False at the Off end, where ProcessReverb leaves the filter out altogether instead of running it
// at the extreme frequency.
bool YCutFrequencyParameter::IsActive() const {
  const double v = GetProcessing();
  return value.offAtMaximum ? v + kEqual < value.max : v > value.min + kEqual;
}

YString YDepthValue::FormatNumber(double v) const {
  if (v <= min + kEqual) return YString("Off");
  return FormatPercent(v);
}

// The word is looked for first because the shown text for the minimum is "Off", which has no
// number to parse.
double YDepthParameter::ParseValue(const YString& text) {
  if (text.FindNoCase(YString("off")) >= 0) return 0;
  return ParsePercentPosition(value, text);
}

// ---- state ----

YGlimmerhallState::~YGlimmerhallState() = default;

// Makes the state fit the module's present channel count, rate and block size, silences all its
// memory and reloads the network. The module's modulationSpan has to be up to date before the
// call.
void YGlimmerhallState::Prepare(YGlimmerhall& module) {
  const int32_t channels = std::max(module.GetInternalChannelCount(), 0);
  const size_t c = static_cast<size_t>(channels);
  // At the same channel count the network and its generators are kept and cleared in place
  // (the processor's reset in Update, the generators forgetting what they drew), which leaves
  // them as new ones: a restart from silence then takes no memory.
  bool keep = processor != nullptr && generators.size() == c;
  for (const auto& generator : generators) keep = keep && generator != nullptr;
  if (!keep) processor.reset(YAlgorithm::Parse(YString("r"), 1));
  // Each prepared state starts the modulation at the same phase, so a restart repeats the same
  // movement.
  modulationPhase = YGlimmerhall::kStartPhase;
  predelay.resize(c);
  modulation.resize(c);
  lowCut.assign(c, YBiquadState{});
  highCut.assign(c, YBiquadState{});
  generators.resize(c);
  // The predelay rings hold the predelay set now, not the longest one (a second at the rate,
  // in every hall whether it delays or not); a longer one grows them from the event drive.
  const int32_t predelayRoom = module.PredelayRoom();
  const int32_t span = module.modulationSpan;
  // The modulated read reaches up to 2 * span samples back from the base, plus the neighbours for
  // interpolation. At 48 kHz the span is 240, so x is 484 and the ring 512.
  const int32_t x = 2 * span < 2 ? 5 : 2 * span + 4;
  const int32_t length = PowerOfTwoAbove(x);
  for (size_t k = 0; k < c; ++k) {
    if (keep) {
      generators[k]->Forget();
    } else {
      generators[k] = std::make_unique<YAlgorithmChannelState>();
    }
    if (predelay[k] == nullptr) predelay[k] = std::make_unique<YGlidingDelayLine>();
    YGlidingDelayLine& line = *predelay[k];
    // A ring of the room wanted is silenced in place rather than freed and taken again.
    if (line.buffer.capacity == predelayRoom) {
      line.Forget();
    } else {
      line.Clear();
      line.buffer.SetCapacity(predelayRoom);
    }
    line.buffer.count = predelayRoom;
    std::memset(line.buffer.data, 0, static_cast<size_t>(predelayRoom) * sizeof(float));
    ModulationLine& m = modulation[k];
    m.ring.assign(static_cast<size_t>(length), 0.0f);
    m.length = length;
    m.writeIndex = 0;
    // Three slots behind the write index: the interpolation also reads two samples ahead, and the
    // newest sample it can touch is then the last one written, never the slot about to be
    // overwritten.
    m.base = length - 3;
  }
  // The scratch and dry rows and the sine all get this length, and Process takes its piece size
  // from it; a buffer made shorter than the others would be overrun.
  const int32_t room = std::max(module.MaxSubBlockSize, 1);
  for (YZeroedRows<YFloatArray>* rows : {&scratch, &dry}) SizeZeroedRows(*rows, c, room);
  sine.SetCountZeroed(room);
  // Forced, because the generators are new or have just forgotten their lists, and the processor
  // must be loaded before the first block.
  Update(module, true);
}

// Rings only grow here, keeping what they hold; a ring larger than the present predelay needs is
// cut down by the next Prepare.
void YGlimmerhallState::ReservePredelay(int32_t room) {
  for (auto& line : predelay) {
    if (line != nullptr) line->Reserve(room);
  }
}

// Brings the network in line with the parameters. Without a processor, before the first Prepare,
// it does nothing and returns false.
bool YGlimmerhallState::Update(YGlimmerhall& module, bool forced) {
  if (processor == nullptr) return false;
  if (forced) processor->Reset();
  const YAlgorithmSettings settings = module.MakeSettings();
  // The settings can name more channels than were prepared, for instance after a channel change,
  // so the count is held to the generators that exist.
  const int32_t channels = std::min(settings.ChannelCount, static_cast<int32_t>(generators.size()));
  bool changed = false;
  for (int32_t i = 0; i < channels; ++i) {
    // The generator is asked even when forced: a fresh processor needs its lists.
    const bool regenerated = generators[static_cast<size_t>(i)]->Update(
        processor.get(), settings, static_cast<uint32_t>(1024 * i),
        i == 0 ? nullptr : generators[static_cast<size_t>(i - 1)].get());
    changed = forced || regenerated;
    // Only a channel whose lists are new is loaded, so an unforced update without changes leaves
    // the running network alone.
    if (changed) processor->Update(i, *generators[static_cast<size_t>(i)]);
  }
  return changed;
}

// ---- the module ----

YGlimmerhall::YGlimmerhall(const YPluginCreationContext& context) : YAudioPlugin(context) {
  SetNames(Text("YGlimmerhall"), Text("Reverb"));
  MultiParameterCount = 4;
  ModulatorCount = 0;
  // No oversampling parameters.
  FeatureBytes[0] &= static_cast<uint8_t>(~kNoPhaseSync);
  DelayOrder.SetItems(kDelayOrders, 9);
  // The high cut's Off end is the top of its range, where its default lies too, so a new module
  // runs without that filter.
  HighCut.value.offAtMaximum = true;
}

void YGlimmerhall::CreateParameters() {
  YAudioPlugin::CreateParameters();
  // Used for the parameters that MakeSettings does not read: the audio code takes them straight
  // from the parameter, and the network does not depend on them. A parameter that MakeSettings
  // reads must keep the bit.
  auto quiet = [](YParameter& p) { p.optionsA &= static_cast<uint8_t>(~YValueEvent::kMarksOwner); };
  // Given to the continuous controls of the network's lengths and delays, all of them read by
  // MakeSettings.
  auto immediate = [](YParameter& p) { p.optionsA |= YValueEvent::kImmediate; };
  auto decibels = [this](YDecibelParameter& p, const char* label, const char* key, const char* help,
                         double minimum, double maximum, double def) {
    modulestate::InitializeDecibels(p, this, label, key, help, minimum, maximum, def);
  };
  auto frequency = [this](YLogFrequencyParameter& p, const char* label, const char* key,
                          const char* help, double minimum, double maximum, double def) {
    // The range comes first, since it also sets the default and the logarithms that the knob
    // travel needs.
    p.SetRange(minimum, maximum, def);
    p.InitializeFormatted(this, Text(label), Text(key), Text(help));
  };
  auto cut = [this](YCutFrequencyParameter& p, const char* label, const char* key, const char* help,
                    double minimum, double maximum, double def) {
    InitializeNumber(p, this, label, key, help, minimum, maximum, def);
  };
  auto whole = [this](YIntParameter& p, const char* label, const char* key, const char* help,
                      int32_t minimum, int32_t maximum, int32_t def) {
    // InitializeInt takes only the default, so the limits are written beforehand and the
    // increments derived from them.
    p.value.min = minimum;
    p.value.max = maximum;
    p.value.UpdateIncrements();
    p.InitializeInt(this, Text(label), Text(key), Text(help), def);
  };

  Globals.InitializeOnOffButton(this, Text("Globals"), Text("Globals"),
                                Text("<name>Globals panel</name> contains basic audio processing features."), true);
  InitializeNumber(DryWet, this, "Dry/Wet", "DryWet", "", 0, 1, 0.25);
  DryWet.helpText = YShortString(GetGlobals().GetText(YString("Reverb_DryWet")));
  quiet(DryWet);
  InitializeNumber(Length, this, "Length", "Length",
                   "<name>Length</name> controls the decay length, an approximate time until the reverb decays to "
                   "-60dB. Note that the actual decay time may vary with several other settings.",
                   0.1, 60, 2);
  immediate(Length);
  InitializeNumber(Size, this, "Size", "Size",
                   "<name>Size</name> controls the virtual room size. Principially this controls lengths of the "
                   "various delays used by the algorithm.",
                   0, 1, 0.5);
  immediate(Size);
  // The default is the lowest frequency, which counts as Off, so the filter is skipped until the
  // knob is raised.
  cut(LowCut, "Low-cut", "HPF",
      "<name>Low-cut</name> defines the low-cut filter frequency used to remove bass from the reverberation signal.",
      kLogLowCutMin, kLogLowCutMax, kLogLowCutMin);
  quiet(LowCut);
  cut(HighCut, "High-cut", "LPF",
      "<name>High-cut</name> defines the high-cut filter frequency used to remove treble from the reverberation "
      "signal.",
      kLogHighCutMin, kLogHighCutMax, kLogHighCutMax);
  quiet(HighCut);
  InitializeNumber(Predelay, this, "Predelay", "Predelay", "", 0, 1, 0);
  Predelay.helpText = YShortString(GetGlobals().GetText(YString("Reverb_Predelay")));
  quiet(Predelay);
  // Without this handler a predelay longer than the rings would go on waiting in ProcessReverb
  // until the next Prepare.
  Predelay.Changed.AddHandler(this, &YGlimmerhall::OnPredelayChanged);
  decibels(Gain, "Gain", "Gain", "<name>Gain</name> defines the gain performed on the reverberation signal.", -24, 24,
           0);
  quiet(Gain);
  InitializeNumber(Widening, this, "Widening", "Widening", "", -1, 2, 0);
  {
    YString help = GetGlobals().GetText(YString("P_Widening"));
    help.Append(YString("<p>Please note that this algorithm is applied to the reverberation signal only. This is one "
                        "of the ways to push the audio further away (lower values) or closer (higher values). The "
                        "advantage is that the original signal's width is kept intact, yet the brain is often able "
                        "to understand the distance clues."));
    Widening.helpText = YShortString(help);
  }
  quiet(Widening);
  // Both damping bands have the same four parameters, so one table row for each band feeds a
  // single loop and the two cannot drift apart.
  struct Damping {
    YOnOffParameter& panel;
    YLogFrequencyParameter& frequency;
    YDecibelParameter& gain;
    YValueParameter& q;
    const char* panelName;
    const char* key;
    double def;
    const char* panelHelp;
    const char* frequencyHelp;
    const char* gainHelp;
    const char* qHelp;
  } dampings[2] = {
      {DampLow, DampLowFrequency, DampLowGain, DampLowQ, "Damp Low", "DampLow", 200,
       "<name>Damp Low panel</name> contains parameters of the low frequency dampening filter. Its purpose is to "
       "simulate absorption by air and walls.",
       "<name>Frequency</name> controls the filter frequency. The higher it is, the more of the bass content is "
       "removed and less muffled the sound will be.",
       "<name>Gain</name> controls the filter gain, hence amount of the dampening. The lower it is, the more of the "
       "bass content is removed and less muffled the sound will be.",
       "<name>Q</name> controls the filter Q. The lower it is the smoother the effect will be, but it will also be "
       "less focused the low frequencies desired to attenuate."},
      {DampHigh, DampHighFrequency, DampHighGain, DampHighQ, "Damp High", "DampHigh", 8000,
       "<name>Damp High panel</name> contains parameters of the high frequency dampening filter. Its purpose is to "
       "simulate absorption by air and walls.",
       "<name>Frequency</name> controls the filter frequency. The lower it is, the darker the sound will be.",
       "<name>Gain</name> controls the filter gain, hence amount of the dampening. The lower it is, the darker the "
       "sound will be.",
       "<name>Q</name> controls the filter Q. The lower it is the smoother the effect will be, but it will also be "
       "less focused the high frequencies desired to attenuate."}};
  for (Damping& d : dampings) {
    const std::string key(d.key);
    d.panel.InitializeOnOff(this, Text(d.panelName), Text(d.key), Text(d.panelHelp), true, true);
    // The keys are put together from the band's key: "DampLow" gives "DampLowF", "DampLowG" and
    // "DampLowQ".
    frequency(d.frequency, "Frequency", (key + "F").c_str(), d.frequencyHelp, 20, 20000, d.def);
    // The range ends at 0 dB, so a band can cut but never boost.
    decibels(d.gain, "Gain", (key + "G").c_str(), d.gainHelp, -20, 0, -3);
    InitializeNumber(d.q, this, "Q", (key + "Q").c_str(), d.qHelp, 0.05, 0.7071067811865476, 0.4);
    d.q.value.SetFormat(YShortString("{0.2}"));
  }
  for (YParameter* p : {static_cast<YParameter*>(&LowCut), static_cast<YParameter*>(&HighCut),
                        static_cast<YParameter*>(&DampLow), static_cast<YParameter*>(&DampHigh)}) {
    p->colour = 0xff007f1b;
  }
  Widening.colour = 0xff007f7d;
  Designer.InitializeOnOffButton(this, Text("Designer"), Text("Designer"),
                                 Text("<name>Designer panel</name> controls the advanced parameters of the "
                                      "reverberation algorithm. Presets and randomization are the safest bet if you "
                                      "want to play it safe."),
                                 true);
  AttachGroupPresets(Designer, Text("YGlimmerhallDesigner"), 3);
  whole(Complexity, "Complexity", "Complexity",
        "<name>Complexity</name> controls the structure of reverb. The higher the value is, the more complex and "
        "likely more natural the output will be, however the CPU requirements will increase as well.",
        1, 64, 8);
  // At the default of 0 the modulation stage is skipped, because ProcessReverb asks for more than
  // 1e-5.
  InitializeNumber(Modulation, this, "Modulation", "Modulation",
                   "<name>Depth</name> controls the depth of the input modulation useful to further improve the "
                   "realisticity of the produced reverberation.",
                   0, 1, 0);
  quiet(Modulation);
  whole(Seed, "Seed", "Seed",
        "<name>Seed</name> controls the pseudorandom value generator for the internal reveration algorithm.", 0,
        kInt32Max, 12345678);
  struct Designed {
    YPercentParameter& parameter;
    const char* name;
    const char* key;
    const char* help;
    double minimum, maximum, def;
  } designed[4] = {
      {DelayMin, "Delay min", "DelayMin",
       "<name>Delay min</name> controls the minimum for the delay length used in the reverb. This way you can make "
       "sparser or denser reflections and control the algorithm in general.",
       0, 1, 0.05},
      {DelayMax, "Delay max", "DelayMax",
       "<name>Delay max</name> controls the maximum for the delay length used in the reverb. This way you can make "
       "sparser or denser reflections and control the algorithm in general.",
       0, 1, 0.5},
      {DelayFocus, "Delay focus", "FocusDelay",
       "<name>Delay focus</name> controls the preference for the delay lengths used in the reverb.", -4, 4, -1},
      {DelayWidth, "Delay width", "WidthDelay",
       "<name>Delay width</name> controls the tendency to produce different delay lengths for different channels, "
       "hence to provide wider stereo spectrum as a result of different processing in each channel.",
       0, 1, 0.2}};
  for (Designed& d : designed) {
    InitializeNumber(d.parameter, this, d.name, d.key, d.help, d.minimum, d.maximum, d.def);
    immediate(d.parameter);
  }
  DelayOrder.InitializeChoice(this, Text("Delay order"), Text("OrderDelay"),
                              Text("<name>Delay order</name> controls the order of the delay lengths."), 0);
  frequency(ModulationRate, "Modulation rate", "ModulationRate",
            "<name>Modulation rate</name> controls the speed of the input modulation. The faster it is, the more "
            "pronounced the effect is. It can sound very artificial when overused.",
            0.01, 10, 0.2);
  quiet(ModulationRate);
  // These are the two parameters that Process applies with the slot's context, so they need
  // modulation set up when states are per slot.
  if ((PluginFlags & kPerSlotFlag) != 0) {
    EnsureModulation(&DryWet);
    EnsureModulation(&Gain);
  }
  // The starting values for the comparison in UpdateIfParametersChanged, taken last, once the
  // parameters have their defaults.
  recordedGain = Gain.GetProcessing();
  recordedDryWet = DryWet.GetProcessing();
}

// Takes one snapshot of all that shapes the network. The gain shapes, widths and orders are
// constants because the module has no controls for them.
YAlgorithmSettings YGlimmerhall::MakeSettings() const {
  YAlgorithmSettings s;
  s.DrawChannelDelays = false;
  s.UseChannelSeed = false;
  s.Fixed48k = false;
  s.Complexity = Complexity.value.Get();
  s.Length = Length.GetProcessing();
  // Before a sample rate is set, 44100 keeps the settings usable.
  s.SampleRate = SampleRate > 0 ? SampleRate : 44100.0;
  s.ChannelCount = std::max(GetInternalChannelCount(), 0);
  s.Size = Size.GetProcessing();
  s.Seed = Seed.value.Get();
  // The knob and the setting run in opposite directions: the default of -1 is passed on as 1.
  s.DelayFocus = -DelayFocus.GetProcessing();
  s.InputGainShape = -4.0;
  s.OutputGainShape = -4.0;
  s.DelayWidth = DelayWidth.GetProcessing();
  s.InputGainWidth = 0;
  s.OutputGainWidth = 0;
  s.DelayMin = DelayMin.GetProcessing();
  s.DelayMax = DelayMax.GetProcessing();
  s.DelayOrder = std::clamp(DelayOrder.value.Get(), 0, 8);
  s.InputGainOrder = 0;
  s.OutputGainOrder = 0;
  s.DampLow = DampLow.IsOn();
  s.DampHigh = DampHigh.IsOn();
  // A band that is off passes zeros, so turning its knobs leaves the settings equal and gives no
  // reason to generate the network again.
  s.DampLowFrequency = s.DampLow ? DampLowFrequency.GetProcessing() : 0;
  s.DampHighFrequency = s.DampHigh ? DampHighFrequency.GetProcessing() : 0;
  s.DampLowQ = s.DampLow ? DampLowQ.GetProcessing() : 0;
  s.DampHighQ = s.DampHigh ? DampHighQ.GetProcessing() : 0;
  s.DampLowGain = s.DampLow ? DampLowGain.GetProcessing() : 0;
  s.DampHighGain = s.DampHigh ? DampHighGain.GetProcessing() : 0;
  s.DampLowInterval = 1;
  s.DampHighInterval = 1;
  s.PitchShift = 0;
  return s;
}

// With a state per slot the module's own state is not in use, and there is nothing to update here.
void YGlimmerhall::UpdateParameters() {
  if ((PluginFlags & kPerSlotFlag) == 0) ownState.Update(*this, false);
}

void YGlimmerhall::ResetProcessing() {
  YAudioPlugin::ResetProcessing();
  // Set before Prepare, which sizes the modulation rings from it: 5 ms of samples, so 240 at 48
  // kHz and 220 at 44.1 kHz.
  modulationSpan = static_cast<int32_t>(0.005 * SampleRate);
  if ((PluginFlags & kPerSlotFlag) == 0) ownState.Prepare(*this);
}

// The ring size for the predelay set now: 0.1 s at 48 kHz is 4800 samples and gives 8192. Without
// a predelay the result is 2, the smallest ring that a delay line uses.
int32_t YGlimmerhall::PredelayRoom() const {
  const double rate = SampleRate > 0 ? SampleRate : 44100.0;
  // The value set may not have reached processing yet.
  const double seconds = std::clamp(std::max(Predelay.GetProcessing(), Predelay.value.Get()), 0.0, Predelay.value.max);
  // A gliding line never holds more than the ring of its longest delay: growing copies at
  // most the old ring's length behind it, and the old ring is at most half the new one.
  return std::max(PowerOfTwoAbove(static_cast<int32_t>(std::nearbyint(rate * seconds))), 2);
}

void YGlimmerhall::OnPredelayChanged(YEventArgs* args) {
  static_cast<void>(args);
  // The rings of per-slot states are sized when each state is prepared.
  if ((PluginFlags & kPerSlotFlag) != 0) return;
  // Posted to the event drive, so the rings grow between blocks and never on the audio
  // thread; until then the blocks keep the delay the lines have.
  YLock processing(GetProcessingLock(), true, true);
  // Both locks are held while the rings grow, since growing may move the memory that a block would
  // be reading; the processing lock is taken first.
  YLock data(GetDataLock(), true, true);
  ownState.ReservePredelay(PredelayRoom());
}

// Only raises the flag, so the rebuild happens later and not inside the caller; a null plug-in is
// ignored.
void YGlimmerhall::RequestRecalculate(YAudioPlugin* plugin) {
  if (plugin != nullptr) plugin->flagsB |= kParametersChanged;
}

void YGlimmerhall::UpdateIfParametersChanged(int32_t sampleCount) {
  YAudioPlugin::UpdateIfParametersChanged(sampleCount);
  modulestate::UpdateBlockFlags({{Gain, recordedGain}, {DryWet, recordedDryWet}});
}

int32_t YGlimmerhall::ConstructState(void* memory) { return modulestate::Construct<YGlimmerhallState>(memory, this); }

// The note itself does not matter: the state is prepared from the module's parameters alone.
bool YGlimmerhall::PrepareState(const YMIDINoteEvent& event, void* state) {
  static_cast<void>(event);
  return modulestate::Prepare<YGlimmerhallState>(state, *this);
}

// Without a slot context, Process takes the branch that ramps gain and mix for the whole block.
void YGlimmerhall::ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) {
  Process(nullptr, ownState, inputs, outputs, n);
}

int32_t YGlimmerhall::ProcessBlock(void* argument, void* state, float** inputs, float** outputs, int32_t n,
                                   bool ownBuffers) {
  static_cast<void>(ownBuffers);
  Process(argument, modulestate::Find(state, ownState), inputs, outputs, n);
  return 0;
}

void YGlimmerhall::Process(void* context, YGlimmerhallState& state, float** inputs, float** outputs, int32_t n) {
  const int32_t channels = std::min(GetInternalChannelCount(), state.GetChannelCount());
  // An empty scratch means that Prepare has not run for any channel; the outputs are then left as
  // they are.
  if (inputs == nullptr || outputs == nullptr || n <= 0 || channels <= 0 || state.scratch.empty()) return;
  // The reverb clears its outputs before it reads its inputs: a block run in place keeps its
  // input aside first, as the processor's source and the dry signal.
  float* dry[16];
  // The pointer arrays here and in ProcessReverb have 16 entries, so at most 16 channels go
  // through the reverb.
  const int32_t kept = std::min(channels, 16);
  const int32_t room = state.dry[0]->count;
  for (int32_t c = 0; c < kept; ++c) {
    dry[c] = inputs[c];
    if (inputs[c] == outputs[c] && n <= room) {
      std::memcpy(state.dry[static_cast<size_t>(c)]->data, inputs[c], static_cast<size_t>(n) * sizeof(float));
      dry[c] = state.dry[static_cast<size_t>(c)]->data;
    }
  }
  float** source = channels <= 16 ? dry : inputs;
  // Blocks longer than the room prepared for them run in pieces of the room.
  for (int32_t at = 0; at < n; at += room) {
    // With a room of 512, a block of 1200 runs as 512, 512 and 176.
    const int32_t count = std::min(room, n - at);
    float* in[16];
    float* out[16];
    for (int32_t c = 0; c < kept; ++c) {
      in[c] = source[c] + at;
      out[c] = outputs[c] + at;
    }
    ProcessReverb(state, in, out, count);
  }
  if (context != nullptr) {
    // Gain comes before the mix in both branches, so it changes the reverberation only and the dry
    // signal keeps its level.
    ApplyOutputGainAndMix(&Gain, context, outputs, outputs, n, 1.0f, channels);
    MixDryWet(&DryWet, context, source, outputs, n, true);
  } else {
    ApplyGainRamp(Gain, outputs, n, 1.0);
    MixDryWetRamp(DryWet, source, outputs, n, true);
  }
}

// Writes a delayed copy of the source into scratch, its delay swinging with a sine. One sine
// serves all the channels, so they move together. At most the prepared room of samples fits.
void YGlimmerhall::Modulate(YGlimmerhallState& state, float** source, int32_t n) {
  const int32_t channels = std::min(GetInternalChannelCount(), state.GetChannelCount());
  const double amplitude = Modulation.GetProcessing() * modulationSpan;
  // Radians per sample: 0.2 Hz at 48 kHz is about 2.6e-5.
  const double w = ModulationRate.GetProcessing() * kTwoPi / SampleRate;
  double* m = state.sine.data;
  const double phi = state.modulationPhase;
  double carried = phi;
  if (std::fabs(w) < kEqual) {
    std::fill(m, m + n, phi);
  } else {
    for (int32_t j = 0; j < n; ++j) m[j] = phi + j * w;
    carried = phi + n * w;
  }
  // The next piece goes on from this phase without a step; wrapping keeps the number small, so a
  // long run does not lose precision.
  state.modulationPhase = std::fmod(carried, kTwoPi);
  // The sine minus one lies between -2 and 0, so the offset only ever points back from the base.
  // With depth 0.5 and a span of 240 it runs from -240 to 0.
  for (int32_t j = 0; j < n; ++j) m[j] = (std::sin(m[j]) - 1.0) * amplitude;
  for (int32_t c = 0; c < channels; ++c) {
    YGlimmerhallState::ModulationLine& line = state.modulation[static_cast<size_t>(c)];
    const int32_t length = line.length;
    const int32_t mask = length - 1;
    float* ring = line.ring.data();
    float* out = state.scratch[static_cast<size_t>(c)]->data;
    const float* in = source[c];
    int32_t wi = line.writeIndex;
    for (int32_t j = 0; j < n; ++j) {
      // With a ring of 512 the base is 509; an offset of -100.25 gives position 408.75, so k is
      // 408, f is 0.75 and the sample heard is 103.25 samples old.
      const double position = m[j] + line.base;
      const int32_t k = static_cast<int32_t>(position);
      const float f = static_cast<float>(position - k);
      // Adding the length keeps the index positive before it is masked, even for the neighbour at
      // s - 1.
      const int32_t s = length + wi + k;
      const float xm1 = ring[(s - 1) & mask];
      const float x0 = ring[s & mask];
      const float x1 = ring[(s + 1) & mask];
      const float x2 = ring[(s + 2) & mask];
      // A cubic through four neighbours that gives exactly x0 at f = 0 and x1 at f = 1, so the
      // curve stays continuous when k moves to the next sample.
      out[j] = x0 + f * (0.5f * (x1 - xm1) +
                         f * (xm1 + 2.0f * x1 - 2.5f * x0 - 0.5f * x2 + f * (1.5f * (x0 - x1) + 0.5f * (x2 - xm1))));
      ring[wi] = in[j];
      wi = (length + wi + 1) & mask;
    }
    line.writeIndex = wi;
  }
}

// Makes the wet signal of one piece: modulation, blend of channel pairs, network, width, cut
// filters, predelay. The piece must fit the prepared room, and the inputs may not share memory
// with the outputs, which are cleared first.
void YGlimmerhall::ProcessReverb(YGlimmerhallState& state, float** inputs, float** outputs, int32_t n) {
  const int32_t channels = std::min(GetInternalChannelCount(), state.GetChannelCount());
  if (channels <= 0 || state.processor == nullptr) return;
  const float* source[16];
  float* scratch[16];
  const int32_t kept = std::min(channels, 16);
  for (int32_t c = 0; c < kept; ++c) std::memset(outputs[c], 0, static_cast<size_t>(n) * sizeof(float));
  for (int32_t c = 0; c < kept; ++c) {
    source[c] = inputs[c];
    scratch[c] = state.scratch[static_cast<size_t>(c)]->data;
  }
  // Below this depth the source stays the input itself, which also avoids the three samples of
  // delay that the modulated read has at least.
  if (Modulation.GetProcessing() > 1e-5) {
    Modulate(state, inputs, n);
    for (int32_t c = 0; c < kept; ++c) source[c] = scratch[c];
  }
  if (kept >= 2) {
    // Each channel of a pair keeps two thirds and takes one third of the other: (1, 0) becomes
    // (0.667, 0.333), while equal channels stay as they are.
    const float p = 0.6666667f;
    const float q = 0.33333334f;
    for (int32_t a = 0; a + 1 < kept; a += 2) {
      const float* x0 = source[a];
      const float* x1 = source[a + 1];
      float* y0 = scratch[a];
      float* y1 = scratch[a + 1];
      for (int32_t j = 0; j < n; ++j) {
        // Both samples are read before either is written, because after modulation the source and
        // scratch are the same buffers.
        const float l = x0[j];
        const float r = x1[j];
        y0[j] = p * l + q * r;
        y1[j] = p * r + q * l;
      }
    }
  }
  // An odd last channel has no partner and is copied as it is, unless the modulation has already
  // left it in scratch.
  if (kept % 2 == 1 && source[kept - 1] != scratch[kept - 1]) {
    std::memcpy(scratch[kept - 1], source[kept - 1], static_cast<size_t>(n) * sizeof(float));
  }
  // A NaN or infinite sample would circulate in the network for good: it enters as silence.
  for (int32_t c = 0; c < kept; ++c) {
    // The check follows the blend, as one bad sample in a channel has by then reached its partner
    // too.
    float* x = scratch[c];
    for (int32_t j = 0; j < n; ++j) {
      if (!std::isfinite(x[j])) x[j] = 0.0f;
    }
  }
  const float* const* reverbIn = scratch;
  YAlgorithmProcessor& processor = *state.processor;
  if (processor.AllChannels) {
    processor.ProcessChannels(reverbIn, outputs, n, kept);
  } else {
    for (int32_t c = 0; c < kept; ++c) processor.ProcessChannel(c, reverbIn[c], outputs[c], n);
  }
  // Width needs a pair, so a single channel goes without it.
  if (kept >= 2) modulestate::ApplyWidth(Widening, outputs, n, true);
  // Each filter has its own states for every channel, so the two filter histories never mix.
  if (LowCut.IsActive()) ProcessCutFilter(LowCut, YBiquadType::HighPass, outputs, n, state.lowCut);
  if (HighCut.IsActive()) ProcessCutFilter(HighCut, YBiquadType::LowPass, outputs, n, state.highCut);
  // Rounded in the same way as in PredelayRoom, so a ring made for this predelay also holds it.
  const int32_t d = static_cast<int32_t>(std::nearbyint(SampleRate * Predelay.GetProcessing()));
  for (int32_t c = 0; c < kept; ++c) {
    YGlidingDelayLine& line = *state.predelay[static_cast<size_t>(c)];
    if (d > line.LongestDelayInRoom()) {
      // A predelay longer than the ring holds waits for the event drive to grow the ring; the
      // line goes on with the delay it has, so that the new one glides in from there (or,
      // from none, starts from silence) as soon as it fits.
      if (line.GetDelay() > 0) line.ProcessGliding(outputs[c], n);
    } else if (d >= 1) {
      // The test above ensures that the ring is large enough, so this call takes no memory. With
      // an unchanged delay it does nothing; with a new one it starts a glide where it can.
      line.SetDelay(d);
      line.ProcessGliding(outputs[c], n);
    } else if (line.GetDelay() > 0) {
      // What the line holds was recorded before the predelay went to 0: it is forgotten, so
      // that a later predelay starts from silence instead of replaying old reverb.
      line.SetDelay(0);
    }
  }
}

// Filters the outputs in place. The parameter's value is log10 of the frequency, and previous
// holds the value reached by the last call.
void YGlimmerhall::ProcessCutFilter(YCutFrequencyParameter& parameter, YBiquadType type, float** outputs, int32_t n,
                                    std::vector<YBiquadState>& states) {
  const int32_t channels = std::min(GetInternalChannelCount(), static_cast<int32_t>(states.size()));
  const double v = parameter.GetProcessing();
  const double p = parameter.previous;
  // Keeps the cut below half the sample rate, where the filter can still be designed: at 32 kHz a
  // cut of 20000 Hz is held to 15968 Hz.
  const double limit = 0.499 * SampleRate;
  YBiquad section;
  // Shares the section by reference, so each new Setup applies to the next run, while the states
  // carry every channel's history across the pieces.
  auto run = [&](int32_t first, int32_t count) {
    for (int32_t c = 0; c < channels; ++c) {
      YVectorKernels::ProcessBiquad(&section, &states[static_cast<size_t>(c)], outputs[c] + first,
                                    outputs[c] + first, count);
    }
  };
  if (std::fabs(v - p) >= kEqual) {
    parameter.previous = v;
    // Equal steps in log10 are equal ratios in Hz. Moving from 2 to 3 over 128 samples gives steps
    // of 0.25: about 100, 178, 316 and 562 Hz, and the next call runs at 1000 Hz.
    const double step = (v - p) * kCutPiece / n;
    int32_t k = 0;
    for (int32_t first = 0; first < n; first += kCutPiece, ++k) {
      const double f = std::min(std::pow(10.0, p + k * step), limit);
      section.Setup(type, 0, f, SampleRate, 0.6);
      run(first, std::min(kCutPiece, n - first));
    }
    return;
  }
  // A frequency at rest needs only one design for the whole piece.
  section.Setup(type, 0, std::min(std::pow(10.0, v), limit), SampleRate, 0.6);
  run(0, n);
}

YAudioPlugin* CreateGlimmerhall(const YPluginCreationContext& context) { return MakeModule<YGlimmerhall>(context); }
