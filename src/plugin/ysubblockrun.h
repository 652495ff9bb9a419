#pragma once
// One sub-block of the plug-in's processing (YAudioPlugin::ProcessAudio), inline for the block
// driver and for ysubblock.cpp's out-of-line form.
#include "core/yexception.h"
#include "plugin/yaudioplugin.h"

[[gnu::always_inline]] inline void YAudioPlugin::RunSubBlock(float** inputs, float** outputs, int32_t n) {
  // GuardedRun's catches, written out: the template's call and its lambda's would stay.
  try {
    try {
      // Most modules of a chain have no controllers, arpeggiator or analyzers of their own and
      // share their root's phases: then the two stages around the DSP have nothing to do.
      if (Parent == nullptr || Parent->settings != settings || modulationRunning_ || meterMultiParameters_ ||
          multiParametersActive_ || arp_) {
        ProcessAudio_Prepare(inputs, n);
      }
      if ((flagsB & kParametersChanged) != 0) {
        flagsB &= static_cast<uint8_t>(~kParametersChanged);
        UpdateParameters();
      }
      ProcessBasicPlugin(inputs, outputs, n);
      if ((ParameterFeatures & kSynchronizePhaseOption) != 0 || Analyzers != nullptr) ProcessAudio_Finish(n);
    } catch (const YException&) {
    }
  } catch (...) {
    yguard::ReportForeign("YAudioPlugin::ProcessAudio");
  }
}
