/*
 * Runs a module's audio through a short-time Fourier transform whose frame size and overlap follow
 * the sample rate and two parameters. Reset works out the frame size, overlap and hop, copies them
 * to the module and sizes the buffers that Process later fills without allocating, so it has to
 * run before Process and again after a change of layout. Process hands blocks to the processor,
 * and OnFrame passes the spectra on to the owning module's ProcessSpectrum. With mid/side on, the
 * first two channels of a bus are coded before the transform and decoded after it.
 */
#include "modules/ystftframe.h"

#include <algorithm>
#include <cmath>

#include "dsp/kernels/ykernels.h"
#include "modules/ymodulefactory.h"

// The old points go first and the line is set last, when the new range is already in place.
void ResetGraphToLine(YEnvelope& graph, double minX, double maxX, double minY, double maxY, double a, double b) {
  graph.DeletePoints(false);
  graph.MinX = minX;
  graph.MaxX = maxX;
  graph.MinY = minY;
  graph.MaxY = maxY;
  graph.SetLine(a, b);
}

void YModuleSTFTProcessor::OnFrame(float* const* inSpectra, float* const* outSpectra, int32_t n) {
  // The owner is set in YSpectralFrame::Reset; without one the output spectra are left as they
  // were passed in.
  if (owner != nullptr) owner->ProcessSpectrum(inSpectra, outSpectra, n);
}

void YSpectralModule::OnFrameSizeChanged(YEventArgs* args) {
  static_cast<void>(args);
  Setup();
  // Sent after Setup, so listeners hear of the change once the module has been set up again.
  FireLatencyChanged(nullptr);
}

void YSpectralModule::OnResolutionChanged(YEventArgs* args) {
  static_cast<void>(args);
  // Resolution has no part in FrameSizeFor, it moves the overlap alone, so no latency change is
  // announced here.
  Setup();
}

YSpectralFrame::YSpectralFrame(bool midSideOn) : midSideDefault(midSideOn) {
  // Until CreateParameters gives the real range.
  Resolution.value.min = 0;
  Resolution.value.max = 1;
  Resolution.value.UpdateIncrements();
}

// Scales 2^exponent from 48 kHz to the given rate and takes the nearest power of two, so a frame
// spans about the same time at any rate. Exponent 11 at 44100 Hz gives a target of 1882, which
// lies nearer to 2048 than to 1024.
int32_t YSpectralFrame::FrameSizeFor(double rate, int32_t exponent) {
  const int32_t e = std::clamp(exponent, 0, 24);
  const double target = std::nearbyint(std::ldexp(1.0, e) * rate / 48000.0);
  double up = target;
  // Targets below 3 skip the search and end at the minimum of 4.
  if (target >= 3) {
    up = 1;
    while (up < target) up *= 2;
  }
  const double half = std::floor(up / 2);
  // A tie goes to the smaller size: exponent 11 at 72000 Hz gives 3072, midway between 2048 and
  // 4096, and yields 2048.
  const double n = std::fabs(up - target) < std::fabs(half - target) ? up : half;
  // A rate too low for any frame still gets a transform the STFT can run.
  return std::max(4, static_cast<int32_t>(n));
}

double YSpectralFrame::OverlapFor(double rate, double resolution, int32_t n) {
  // The resolution is the wanted hop in seconds. At 48000 Hz, 0.025 s is 1200 samples, so a frame
  // of 16384 overlaps by about 0.927.
  double overlap = n > 0 ? 1.0 - rate * resolution / n : 0.75;
  // A NaN resolution from a damaged setting falls to the lower bound rather than through.
  if (!(overlap <= 0.99999)) overlap = std::isnan(overlap) ? 0.75 : 0.99999;
  // Frames overlap by at least three quarters: 1200 samples in a frame of 2048 would give 0.414,
  // which is raised to 0.75.
  return std::max(overlap, 0.75);
}

void YSpectralFrame::CreateParameters(YSpectralModule& module) {
  SpectralSettings.InitializeOnOffButton(
      &module, Text("Spectral settings"), Text("SpectralSettings"),
      Text("<name>Spectral settings panel</name> controls the properties of the spectral transformation "
           "the plugin operates it. Larger buffers and finer resolution analyse the sound more accurately "
           "at the cost of latency and CPU."),
      false);
  // The value is an exponent for FrameSizeFor: 8 to 14 mean 256 to 16384 samples at 48 kHz, and
  // the default 11 means 2048.
  BufferSize.value.min = 8;
  BufferSize.value.max = 14;
  BufferSize.InitializeInt(&module, Text("Buffer size"), Text("FFTSize"),
                           Text("<name>Buffer size</name> controls the block size used for processing. "
                                "Larger blocks resolve low frequencies better but add latency."),
                           11);
  BufferSize.Changed.AddHandler(&module, &YSpectralModule::OnFrameSizeChanged);
  InitializeNumber(Resolution, &module, "Resolution", "Resolution",
                   "<name>Resolution</name> defines how accurately the processor can analyze the audio. "
                   "Shorter times give more frames per second, which follows fast changes better and "
                   "costs more CPU.",
                   0.001, 0.1, 0.025);
  Resolution.Changed.AddHandler(&module, &YSpectralModule::OnResolutionChanged);
  MidSide.InitializeSwitch(&module, Text("M/S processing"), Text("MS"),
                           Text("<name>M/S processing</name> makes the plugin intentionally process mid/side "
                                "instead of left/right channels."),
                           midSideDefault);
}

void YSpectralFrame::Reset(YSpectralModule& module) {
  const double rate = module.SampleRate > 0 ? module.SampleRate : 48000;
  const int32_t n = FrameSizeFor(rate, BufferSize.value.Get());
  const double overlap = OverlapFor(rate, Resolution.value.Get(), n);
  processor.owner = &module;
  processor.outputGroups = std::max(module.OutputBusCount, 1);
  processor.channels = std::max(module.ProcessChannelCount, 1);
  processor.inputGroups = std::max(module.InputBusCount, 1);
  // Needs the channel count set above: the stride never falls below it, so the channels of
  // neighbouring buses cannot overlap.
  processor.stride = std::max(module.ChannelStride, processor.channels);
  processor.overlap = overlap;
  processor.frameSize = n;
  if (!processor.synthesisWindow) {
    processor.synthesisWindow = true;
    processor.Reset();
  }
  processor.Recalculate();
  processor.Reset();
  // Read after Recalculate, once the new frame size and overlap have been given to the processor.
  const int32_t hop = processor.GetHop();
  // Rounded to whole frames: 48000 Hz with 2048 samples at 0.75 overlap is 93.75, stored as 94.
  // Anything that rounds below 2 is stored as 1.
  double fps = std::nearbyint(rate / ((1.0 - overlap) * n));
  if (fps < 2) fps = 1;
  module.FramesPerSecond = fps;
  module.FrameSize = n;
  module.FrameOverlap = overlap;
  module.FrameHop = hop;

  // The pointer arrays and the mid/side scratch of one chunk, sized here and never on the
  // audio thread.
  const int32_t stride = std::max(module.ChannelStride, 1);
  const int32_t inputs = std::max(module.InputBusCount, 1) * stride;
  const int32_t outputs = std::max(module.OutputBusCount, 1) * stride;
  // Their storage is kept: a restart from silence at unchanged sizes takes no memory.
  chunkInputs.Clear(false, false);
  for (int32_t i = 0; i < inputs; ++i) chunkInputs.Add(nullptr);
  chunkOutputs.Clear(false, false);
  for (int32_t i = 0; i < outputs; ++i) chunkOutputs.Add(nullptr);
  scratch.Clear(false, false);
  // One chunk of mid followed by one chunk of side for every input bus, the layout Process indexes
  // by b * 2 * kChunk.
  scratch.AppendFill(std::max(module.InputBusCount, 1) * 2 * kChunk, 0.0f);
}

void YSpectralFrame::Process(YSpectralModule& module, float** inputs, float** outputs, int32_t count) {
  const int32_t channels = module.ProcessChannelCount;
  if (channels < 2 || !MidSide.IsOn()) {
    // Mono or uncoded audio goes through whole, on the host's own pointers.
    processor.Process(inputs, outputs, count);
    return;
  }
  const int32_t stride = std::max(module.ChannelStride, 1);
  const int32_t inputBuses = std::max(module.InputBusCount, 1);
  const int32_t outputBuses = std::max(module.OutputBusCount, 1);
  if (chunkInputs.count < inputBuses * stride || chunkOutputs.count < outputBuses * stride ||
      scratch.count < inputBuses * 2 * kChunk || stride < 2) {
    // Not set up for this layout: the frames without coding rather than a write out of bounds.
    processor.Process(inputs, outputs, count);
    return;
  }
  // Blocks longer than kChunk are cut up, since the scratch holds one chunk per channel.
  for (int32_t done = 0; done < count; done += kChunk) {
    const int32_t n = std::min(kChunk, count - done);
    for (int32_t k = 0; k < inputBuses * stride; ++k) {
      chunkInputs[k] = inputs != nullptr && inputs[k] != nullptr ? inputs[k] + done : nullptr;
    }
    for (int32_t k = 0; k < outputBuses * stride; ++k) {
      chunkOutputs[k] = outputs != nullptr && outputs[k] != nullptr ? outputs[k] + done : nullptr;
    }
    // The host's input buffers stay as they are: mid and side go to the scratch.
    for (int32_t b = 0; b < inputBuses; ++b) {
      float* left = chunkInputs[b * stride];
      float* right = chunkInputs[b * stride + 1];
      // A bus lacking either channel keeps its plain pointers and enters the transform uncoded.
      if (left == nullptr || right == nullptr) continue;
      float* mid = scratch.data + b * 2 * kChunk;
      float* side = mid + kChunk;
      YVectorKernels::EncodeMidSide(mid, side, left, right, n);
      chunkInputs[b * stride] = mid;
      chunkInputs[b * stride + 1] = side;
    }
    processor.Process(chunkInputs.data, chunkOutputs.data, n);
    for (int32_t b = 0; b < outputBuses; ++b) {
      float* left = chunkOutputs[b * stride];
      float* right = chunkOutputs[b * stride + 1];
      if (left == nullptr || right == nullptr) continue;
      // Decodes in place, which works because the kernel reads both inputs of a sample before
      // writing either output. Left 0.6 and right 0.2 are coded as mid 0.4 and side 0.2, and their
      // sum and difference give 0.6 and 0.2 again.
      YVectorKernels::DecodeMidSide(left, right, left, right, n);
    }
  }
}
