#pragma once
// The frame shared by the two spectral modules, the transformer and the morph. Each is a core
// class that holds its parameters and its per-frame routine ProcessSpectrum, and a wrapper
// derived from it that cuts the blocks into windowed FFT frames with the size and overlap of
// its "Spectral settings", codes mid/side around them when asked, and overlap-adds the frames
// the routine returns. The wrappers keep everything of that in one YSpectralFrame member.
//
// Spectra are in the packed layout of YFFT: N floats, value 0 the real parts of bin 0 and bin
// N/2, value k the complex bin k.
#include <cstdint>

#include "core/yarray.h"
#include "dsp/envelope/yenvelope.h"
#include "dsp/ystft.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameterclasses.h"

// A graph reset to its ranges and the straight line from (minX, a) to (maxX, b).
void ResetGraphToLine(YEnvelope& graph, double minX, double maxX, double minY, double maxY, double a, double b);

// The base of both core classes: the frame routine and the frame figures that the set-up
// writes and the routines read.
class YSpectralModule : public YAudioPlugin {
 public:
  using YAudioPlugin::YAudioPlugin;

  // Rewrites the output spectra of one frame from its input spectra. Both arrays are indexed
  // bus x ChannelStride + channel; n is the FFT size.
  virtual void ProcessSpectrum(float* const* inputSpectra, float* const* outputSpectra, int32_t n) = 0;

  // A new "Buffer size" sets the module up again, and the host learns the new latency.
  void OnFrameSizeChanged(YEventArgs* args);
  // A new "Resolution" sets the module up again.
  void OnResolutionChanged(YEventArgs* args);

  // The FFT size N; 0 before the first set-up.
  int32_t FrameSize = 0;
  // The overlap fraction in use, 0.75 to 0.99999.
  double FrameOverlap = 0.75;
  // rint(rate / hop), at least 1.
  double FramesPerSecond = 1;
  // Samples between two frames.
  int32_t FrameHop = 0;
};

// The STFT processor whose frames go to the owner's frame routine.
class YModuleSTFTProcessor : public YSTFTProcessor {
 public:
  void OnFrame(float* const* inSpectra, float* const* outSpectra, int32_t n) override;
  YSpectralModule* owner = nullptr;
};

class YSpectralFrame {
 public:
  // The mid/side coding works through chunks of this many samples, whatever the block length,
  // so that its scratch is sized once at set-up.
  static constexpr int32_t kChunk = 1024;

  explicit YSpectralFrame(bool midSideOn);

  // The four parameters, after all of the core's.
  void CreateParameters(YSpectralModule& module);
  // The FFT set-up for the module's rate and channels; writes the module's frame figures.
  void Reset(YSpectralModule& module);
  // One block through the frames, with mid/side coding of channels 0 and 1 when the switch is
  // on and there are two channels or more.
  void Process(YSpectralModule& module, float** inputs, float** outputs, int32_t count);

  // N for a rate and a "Buffer size" exponent: 2^n scaled from 48 kHz to the nearer of the two
  // powers of two around it (a tie gives the smaller).
  static int32_t FrameSizeFor(double rate, int32_t exponent);
  // The overlap for a resolution in seconds: 1 - rate x resolution / N within 0.75 .. 0.99999.
  static double OverlapFor(double rate, double resolution, int32_t n);

  YModuleSTFTProcessor processor;
  YOnOffParameter SpectralSettings;
  YIntTextParameter BufferSize;
  YTimeParameter Resolution;
  YSwitchParameter MidSide;

 private:
  bool midSideDefault;
  // Mid and side of every input bus, kChunk samples each.
  YFloatArray scratch;
  YPointerArray<float> chunkInputs;
  YPointerArray<float> chunkOutputs;
};

// What both wrappers add to their core: the frame, its parameters after the core's, the FFT
// set-up before the core's own reset, the block through the frames, and the latency N.
template <class Core>
class YSpectralWrapper : public Core {
 public:
  YSpectralWrapper(const YPluginCreationContext& context, bool midSideOn) : Core(context), Frame(midSideOn) {
    Frame.processor.owner = this;
  }

  void CreateParameters() override {
    Core::CreateParameters();
    Frame.CreateParameters(*this);
  }
  void ResetProcessing() override {
    Frame.Reset(*this);
    Core::ResetProcessing();
  }
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t sampleCount) override {
    Frame.Process(*this, inputs, outputs, sampleCount);
  }
  int32_t GetLatency() override { return this->FrameSize; }

  YSpectralFrame Frame;
};
