#include "modules/yvolumepanorama.h"

#include <cmath>

#include "core/yglobals.h"
#include "core/yvalueformat.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/yvectorprimitives.h"
#include "modules/ymodulefactory.h"

namespace {

constexpr double kEqual = 1e-10;

}  // namespace

YString YPanoramaParameter::FormatValue(double x) { return FormatPanorama(value.FromNormalized(x)); }

YSFVolumePanorama::YSFVolumePanorama(const YPluginCreationContext& context) : YAudioPlugin(context) {
  SetNames(Text("YSFVolumePanorama"), Text("Filter"));
}

void YSFVolumePanorama::CreateParameters() {
  YAudioPlugin::CreateParameters();
  InitializeNumber(Volume, this, "Volume", "", "<name>Volume</name> controls the output level.", 0, 1, 1);
  InitializeNumber(Gain, this, "Gain", "", "<name>Output gain</name> defines the output gain.", -24, 24, 0);
  Gain.value.SetFormat(YShortString("{+0.2} dB"));
  Gain.SetAlternateName(YShortString("Output"));
  Gain.optionsC |= YValueEvent::kHasAlternateName;
  InitializeNumber(Panorama, this, "Panorama", "", "<name>Panorama</name> defines the output panorama.", -1, 1, 0);
  InitializeNumber(PanoramaLaw, this, "Panorama law", "PanoramaLaw", "", -12, 12, 6);
  PanoramaLaw.helpText = YShortString(GetGlobals().GetText(YString("P_PanLaw")));
  InitializeNumber(GainLeft, this, "Gain left", "GainLeft",
                   "<name>Gain left</name> defines the output volume adjustment for the left channel.", -24, 24, 0);
  InitializeNumber(GainRight, this, "Gain right", "GainRight",
                   "<name>Gain right</name> defines the output volume adjustment for the right channel.", -24, 24,
                   0);
  InitializeNumber(Widening, this, "Widening", "", "", -1, 2, 0);
  Widening.helpText = YShortString(GetGlobals().GetText(YString("P_Widening")));
  for (YDecibelParameter* p : {&Gain, &PanoramaLaw, &GainLeft, &GainRight})
    p->value.SetFormat(YShortString("{+0.2} dB"));
  // The rest points the controls show: the centre, 0 dB and no widening.
  for (YDecibelParameter* p : {&Gain, &PanoramaLaw, &GainLeft, &GainRight}) p->value.SetOrigin(0.5);
  Panorama.value.SetOrigin(0.5);
  Widening.value.SetOrigin(1.0 / 3);
  // Nothing here is recalculated: no change marks the module.
  for (YParameter* p : {static_cast<YParameter*>(&Volume), static_cast<YParameter*>(&Gain),
                        static_cast<YParameter*>(&Panorama), static_cast<YParameter*>(&PanoramaLaw),
                        static_cast<YParameter*>(&GainLeft), static_cast<YParameter*>(&GainRight),
                        static_cast<YParameter*>(&Widening)}) {
    p->optionsA &= static_cast<uint8_t>(~YValueEvent::kMarksOwner);
    if (p != &Widening) p->optionsA &= static_cast<uint8_t>(~kFirstOptionHighBit);
  }
}

void YSFVolumePanorama::ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) {
  if (inputs == nullptr || outputs == nullptr || n <= 0) return;
  const int32_t channels = GetInternalChannelCount();
  // The stages after the first work on the outputs in place: one at rest would leave them as
  // they are and is passed by, and the first at rest is the copy.
  // Whether every stage so far left the outputs as copies of the inputs.
  bool copies = GainRestsAtUnity(Gain);
  if (copies) {
    // CopyChannelsIfDistinct with the channel count in hand: every chain's input and output
    // stages rest here on most blocks.
    for (int32_t c = 0; c < channels; ++c) CopyFloats(outputs[c], inputs[c], n);
  } else {
    ApplyGainRampTo(Gain, inputs, outputs, n, 1.0, false);
  }
  if (!GainRestsAtUnity(Volume)) {
    ApplyGainRamp(Volume, outputs, n, 1.0);
    copies = false;
  }
  if (!GainRestsAtUnity(GainLeft)) {
    ApplyGainRampToBuffer(GainLeft, outputs[0], outputs[0], n, 1.0, false);
    copies = false;
  }
  if (channels < 2) return;
  if (!GainRestsAtUnity(GainRight)) {
    ApplyGainRampToBuffer(GainRight, outputs[1], outputs[1], n, 1.0, false);
    copies = false;
  }
  // A centred pan's law is not worked out (an exponential each block) for a copy onto itself.
  if (!PanRestsCentred(Panorama)) {
    ApplyPanLawRamp(Panorama, PanoramaLaw, outputs[0], outputs[1], outputs[0], outputs[1], n, false);
    copies = false;
  }
  // The widening with its normalisation, gliding per sample from the last block's value.
  const double w = Widening.GetProcessing();
  const double previous = Widening.previous;
  if (std::fabs(w - previous) >= kEqual) {
    Widening.previous = w;
    YVectorKernels::WidthRamp(outputs[0], outputs[1], outputs[0], outputs[1], n, previous + 1, (w - previous) / n,
                              true);
  } else if (std::fabs(w) >= kEqual) {
    YVectorKernels::Width(outputs[0], outputs[1], outputs[0], outputs[1], n, static_cast<float>(w + 1), true);
  } else if (copies && channels == 2) {
    // A stage of a stereo chain at rest, nearly always behind a module whose clip its copies
    // then keep.
    MarkCopiesOfClippedInputs(inputs, outputs, n);
  }
}

int32_t YSFVolumePanorama::ProcessBlock(void* argument, void* state, float** inputs, float** outputs, int32_t n,
                                        bool ownBuffers) {
  static_cast<void>(state);
  static_cast<void>(ownBuffers);
  if (inputs == nullptr || outputs == nullptr || n <= 0) return 0;
  const int32_t channels = GetInternalChannelCount();
  ApplyOutputGainAndMix(&Gain, argument, inputs, outputs, n, 1.0f, channels);
  ApplyVolume(&Volume, argument, outputs, outputs, n, false);
  ApplyPanorama(&Panorama, &PanoramaLaw, argument, outputs, outputs, n, false);
  ApplyGainRampToBuffer(GainLeft, outputs[0], outputs[0], n, 1.0, false);
  if (channels >= 2) ApplyGainRampToBuffer(GainRight, outputs[1], outputs[1], n, 1.0, false);
  ApplyStereoWidth(&Widening, argument, outputs, n);
  return 0;
}

YAudioPlugin* CreateVolumePanorama(const YPluginCreationContext& context) {
  return MakeModule<YSFVolumePanorama>(context);
}
