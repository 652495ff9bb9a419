/*
 * Combines the active input buses into one output, in bus order. Input 1 is written to the output,
 * or the output is cleared when that input takes no part, and later inputs are then added to or
 * merged with what is already there. ResetProcessing has to run before blocks, because it builds
 * the merger stages and seeds the ramp starts that CombineInput advances from block to block. The
 * per-slot flag decides which volume parameter is registered, and ProcessBlock is the block
 * routine that reads the per-slot one.
 */
#include "modules/ymixer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/yglobals.h"
#include "core/yvalueformat.h"
#include "dsp/yscratchbuffer.h"
#include "modules/ymodulefactory.h"

namespace {

constexpr double kEqual = 1e-10;

// The position of a name is the mode number that CombineInput clamps to 0..7 and hands to the
// merger, so the order must agree with YSignalMergerMode and the length with that clamp.
const char* const kModeItems[8] = {"Mix",        "Frequency modulation", "Frequency modulation (abs)",
                                   "Ring modulation", "Frequency shift", "Maximization",
                                   "Convolution", "Sync"};

YString Numbered(const char* stem, int32_t number) {
  return Text((std::string(stem) + std::to_string(number)).c_str());
}

// Start and per-sample step of a value that moved since the last block.
void RampOf(double target, double& previous, int32_t n, double& start, double& step, bool& changed) {
  // A change below 1e-10 leaves previous alone, so tiny moves add up against the old value until
  // they count as one. The division needs n above 0, which ProcessBasicPlugin ensures. Going from
  // 1 to 0.5 over 100 samples gives start 1 and step -0.005, and previous becomes 0.5 for the next
  // block.
  changed = std::fabs(target - previous) >= kEqual;
  if (changed) {
    start = previous;
    step = (target - previous) / n;
    previous = target;
  } else {
    start = target;
    step = 0;
  }
}

}  // namespace

YString YSquareLawGainParameter::FormatValue(double x) {
  const double g = value.FromNormalized(x);
  return FormatDecibels(g * g);
}

double YSquareLawGainParameter::ParseValue(const YString& text) {
  // Undoes the square: the decibels become a linear gain and its root is the volume. Text of -12
  // gives a gain of about 0.251 and a volume of about 0.501, which squares back to 0.251.
  return value.ToNormalized(std::sqrt(std::pow(10.0, text.ToDouble() / 20.0)));
}

bool YSquareLawGainParameter::GetGainRamp(int32_t n, double& start, double& increment, double scale) {
  const double target = *processing;
  // An empty block leaves previous as it is, so the move is still due when samples arrive. The
  // squares are ramped, not the volume: going from 1 to 0.5 at scale 1 asks for a glide from 1 to
  // 0.25.
  if (std::fabs(target - previous) >= kEqual && n > 0) {
    const double from = previous;
    previous = target;
    return GlideGain(true, from * from * scale, target * target * scale, n, start, increment);
  }
  // A glide begun in an earlier block goes on here although the target is steady; returning the
  // constant gain instead would cut it short with a jump.
  if (glide.Moving()) return GlideGain(false, 0, 0, n, start, increment);
  start = target * target * scale;
  increment = 0;
  return false;
}

YMixer::YMixer(const YPluginCreationContext& context) : YAudioPlugin(context) {
  SetNames(Text("YMixer"), Text("Tools"));
}

YMixer::~YMixer() {
  Stages.clear();
  Inputs.clear();
}

void YMixer::CreateParameters() {
  YAudioPlugin::CreateParameters();
  perSlot = (PluginFlags & kPerSlotFlag) != 0;
  const int32_t count = kMaxInputs;
  while (static_cast<int32_t>(Inputs.size()) > count) Inputs.pop_back();
  while (static_cast<int32_t>(Inputs.size()) < count) Inputs.push_back(std::make_unique<YMixerInput>());
  const YString modeHelp = [] {
    YString help("<name>Mode</name> defines the way the input is combined with the previous one. ");
    help.Append(GetGlobals().GetText(YString("P_SignalMergerMode")));
    return help;
  }();
  for (int32_t k = 0; k < count; ++k) {
    YMixerInput& input = *Inputs[static_cast<size_t>(k)];
    const int32_t number = k + 1;
    input.Panel.InitializeOnOffButton(this, Numbered("Input ", number), Numbered("Input", number),
                                      Text("<name>Input panel</name> contains settings of a particular input."),
                                      false);
    input.Mute.InitializeSwitch(this, Text("Mute"), Numbered("Mute", number),
                                Text("<name>Mute</name> button mutes this input."), false);
    input.Solo.InitializeSwitch(this, Text("Solo"), Numbered("Solo", number),
                                Text("<name>Solo</name> button solos this input."), false);
    const std::string volumeKey = "Volume" + std::to_string(number);
    // Both volumes use the same name, key and range, such as Volume2 from 0 to 2, so the two forms
    // look alike from outside. In the normal form the square law turns the top value of 2 into a
    // gain of 4.
    if (perSlot) {
      InitializeNumber(input.SlotVolume, this, "Volume", volumeKey.c_str(),
                       "<name>Volume</name> defines the volume of the input.", 0, 2, 1);
    } else {
      InitializeNumber(input.Volume, this, "Volume", volumeKey.c_str(),
                       "<name>Volume</name> defines the volume of the input.", 0, 2, 1);
    }
    InitializeNumber(input.Gain, this, "Gain", ("Gain" + std::to_string(number)).c_str(),
                     "<name>Gain</name> defines the power amplification performed on the input.", -48, 48, 0);
    input.Gain.value.SetFormat(YShortString("{+0.2} dB"));
    InitializeNumber(input.Panorama, this, "Panorama", ("Panorama" + std::to_string(number)).c_str(),
                     "<name>Panorama</name> defines the panorama applied to the input.", -1, 1, 0);
    if (k > 0 && !perSlot) {
      InitializeNumber(input.DryWet, this, "Dry/Wet", ("DryWet" + std::to_string(number)).c_str(),
                       "<name>Dry/Wet</name> defines the mix ratio for this input.", -2, 2, 1);
      InitializeNumber(input.Depth, this, "Depth", ("Depth" + std::to_string(number)).c_str(),
                       "<name>Depth</name> controls the amount of modulation. It is used in some modes only.", 0, 1,
                       0.5);
      input.Mode.SetItems(kModeItems, 8);
      input.Mode.InitializeChoice(this, Text("Mode"), Numbered("Mode", number), modeHelp, 0);
    }
  }
  // Nothing is recalculated on a change: the block reads every value itself.
  SetParametersNotifyPlugin(false);
  for (auto& input : Inputs) {
    for (YParameter* p : {static_cast<YParameter*>(&input->Panel), static_cast<YParameter*>(&input->Mute),
                          static_cast<YParameter*>(&input->Solo), static_cast<YParameter*>(&input->Volume),
                          static_cast<YParameter*>(&input->SlotVolume), static_cast<YParameter*>(&input->Gain),
                          static_cast<YParameter*>(&input->Panorama), static_cast<YParameter*>(&input->Mode)}) {
      p->optionsA &= static_cast<uint8_t>(~kFirstOptionHighBit);
    }
    input->Depth.optionsA |= kFirstOptionHighBit;
  }
  previousWet.assign(static_cast<size_t>(count), 1.0);
  previousDepth.assign(static_cast<size_t>(count), 0.5);
}

void YMixer::ResetProcessing() {
  YAudioPlugin::ResetProcessing();
  const int32_t active = ActiveInputs();
  while (static_cast<int32_t>(Stages.size()) > active) Stages.pop_back();
  while (static_cast<int32_t>(Stages.size()) < active) Stages.push_back(std::make_unique<YSignalMerger>());
  const int32_t perTen = static_cast<int32_t>(std::ceil(SampleRate * 0.01));
  for (auto& stage : Stages) {
    stage->Setup(GetInternalChannelCount(), SampleRate, YSignalMergerMode::Mix, perTen, HighQuality);
  }
  // Starting from the present values keeps the first block after a reset from sweeping away from
  // settings of an earlier run.
  for (size_t k = 0; k < Inputs.size(); ++k) {
    previousWet[k] = Inputs[k]->DryWet.GetProcessing();
    previousDepth[k] = Inputs[k]->Depth.GetProcessing();
  }
}

int32_t YMixer::ActiveInputs() const {
  // Zero before CreateParameters has filled Inputs, and never above its size, so callers may index
  // Inputs with any k from 0 up to one below the result.
  return std::clamp(InputBusCount, 0, static_cast<int32_t>(Inputs.size()));
}

bool YMixer::TakesPart(int32_t k, int32_t active) const {
  const YMixerInput& input = *Inputs[static_cast<size_t>(k)];
  // Mute is tested first, so an input both muted and soloed stays out, yet its solo still silences
  // the others. Solo buttons of inputs beyond the active count are ignored.
  if (input.Mute.IsOn()) return false;
  bool anySolo = false;
  for (int32_t j = 0; j < active; ++j) anySolo = anySolo || Inputs[static_cast<size_t>(j)]->Solo.IsOn();
  return !anySolo || input.Solo.IsOn();
}

bool YMixer::IsInputUnheard(int32_t bus) {
  const int32_t active = ActiveInputs();
  // The per-slot form's volumes are modulated per sample; the merger's other modes combine
  // the input with what came before it, where a silent input still changes the output.
  if (perSlot || bus < 0 || bus >= active) return false;
  const YMixerInput& in = *Inputs[static_cast<size_t>(bus)];
  if (bus > 0 && std::clamp(in.Mode.value.Get(), 0, 7) != YSignalMergerMode::Mix) return false;
  // The gain the volume's ramp starts from and keeps (YSquareLawGainParameter::GetGainRamp).
  const double v = in.Volume.GetProcessing();
  // Has to be asked before the block is processed, since GetGainRamp moves previous to the target.
  // A volume just turned from 1 to 0 still has previous at 1, so its fade-out counts as heard.
  return std::fabs(v - in.Volume.previous) < kEqual && !in.Volume.glide.Moving() && v * v == 0.0;
}

void YMixer::CombineInput(int32_t k, float** input, float** output, float** temporary, int32_t n) {
  YMixerInput& in = *Inputs[static_cast<size_t>(k)];
  const int32_t mode = std::clamp(in.Mode.value.Get(), 0, 7);
  // Mix returns before the ramps below, so Dry/Wet and Depth have no effect in it and their
  // recorded starts stay where the last merging block or reset left them.
  if (mode == YSignalMergerMode::Mix) {
    // A gain that leaves the input as it is mixes the input itself, not a copy of it.
    float** gained =
        ApplyGainRampToPendingCopy(in.Gain, input, temporary, n, 1.0) ? input : temporary;
    ApplyGainPanRamp(in.Volume, in.Panorama, gained, output, n, 1.0, 0.0, true);
    return;
  }
  double wet = 0, wetStep = 0, depth = 0, depthStep = 0;
  bool wetChanged = false, depthChanged = false;
  RampOf(in.DryWet.GetProcessing(), previousWet[static_cast<size_t>(k)], n, wet, wetStep, wetChanged);
  RampOf(in.Depth.GetProcessing(), previousDepth[static_cast<size_t>(k)], n, depth, depthStep, depthChanged);
  ApplyGainPanRamp(in.Volume, in.Panorama, input, temporary, n, 1.0, 0.0, false);
  ApplyGainRamp(in.Gain, temporary, n, 1.0);
  // An input without a stage, as when buses were added since the last reset, is left out of the
  // output.
  if (k >= static_cast<int32_t>(Stages.size())) return;
  YSignalMerger& stage = *Stages[static_cast<size_t>(k)];
  // A new mode starts its stage from silence; the other inputs keep theirs.
  if (stage.mode != mode) {
    stage.Setup(stage.channels, stage.sampleRate, mode, stage.maxDelay, stage.requestedHighQuality != 0);
  }
  stage.Process(temporary, output, n, wet, wetStep, wetChanged, depth, depthStep, depthChanged);
}

void YMixer::ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) {
  if (outputs == nullptr || n <= 0) return;
  const int32_t active = ActiveInputs();
  if (active == 0 || inputs == nullptr) {
    ClearChannels(outputs, n);
    return;
  }
  const int32_t channels = std::min(GetInternalChannelCount(), ChannelStride);
  YScratchFloats scratch(n * channels);
  float* temporary[2] = {scratch.Get(), channels > 1 ? scratch.Get() + n : scratch.Get()};
  YMixerInput& first = *Inputs[0];
  if (TakesPart(0, active)) {
    ApplyGainPanRamp(first.Volume, first.Panorama, inputs, outputs, n, 1.0, 0.0, false);
    ApplyGainRamp(first.Gain, outputs, n, 1.0);
  } else {
    ClearChannels(outputs, n);
  }
  for (int32_t k = 1; k < active; ++k) {
    if (!TakesPart(k, active)) continue;
    // The pointers of input k begin k strides in, so a stride of 2 puts the third input at
    // inputs[4]. Order matters, as a merging input works on the result of those before it.
    CombineInput(k, inputs + k * ChannelStride, outputs, temporary, n);
  }
}

int32_t YMixer::ProcessBlock(void* argument, void* state, float** inputs, float** outputs, int32_t n,
                             bool ownBuffers) {
  static_cast<void>(state);
  static_cast<void>(ownBuffers);
  if (outputs == nullptr || n <= 0) return 0;
  const int32_t active = ActiveInputs();
  if (active == 0 || inputs == nullptr) {
    ClearChannels(outputs, n);
    return 0;
  }
  const int32_t channels = std::min(GetInternalChannelCount(), ChannelStride);
  YScratchFloats scratch(n * channels);
  float* temporary[2] = {scratch.Get(), channels > 1 ? scratch.Get() + n : scratch.Get()};
  YMixerInput& first = *Inputs[0];
  if (TakesPart(0, active)) {
    MixDryWetStereo(&first.SlotVolume, &first.Panorama, argument, inputs, outputs, n, false);
    ApplyOutputGainAndMix(&first.Gain, argument, outputs, outputs, n, 1.0f, channels);
  } else {
    ClearChannels(outputs, n);
  }
  for (int32_t k = 1; k < active; ++k) {
    if (!TakesPart(k, active)) continue;
    YMixerInput& in = *Inputs[static_cast<size_t>(k)];
    // Gain goes into the scratch copy first and the sum comes last; applying it to outputs
    // afterwards would scale the earlier inputs as well.
    ApplyOutputGainAndMix(&in.Gain, argument, inputs + k * ChannelStride, temporary, n, 1.0f, channels);
    MixDryWetStereo(&in.SlotVolume, &in.Panorama, argument, temporary, outputs, n, true);
  }
  return 0;
}

YAudioPlugin* CreateMixer(const YPluginCreationContext& context) { return MakeModule<YMixer>(context); }
