#include "modules/ycrossover.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include <emmintrin.h>

#include "core/yglobals.h"
#include "core/yvalueformat.h"
#include "core/yvariant.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/yblockmath.h"
#include "dsp/ysignalwindow.h"
#include "io/yxmlitem.h"
#include "modular/ylevelsharesmemo.h"
#include "modules/ymodulefactory.h"

namespace {

constexpr double kEqual = 1e-10;
constexpr double kLogMin = 1.3010299956639813;
constexpr double kLogMax = 4.301029995663981;
constexpr double kDecibelToExponent = 0.11512925464970228;
constexpr double kLogToDecibel = 8.685889638065037;

const char* const kTypes[13] = {"Analog",   "Analog LP",      "Linear-phase", "Hybrid",     "Level",
                                "Panorama", "Mid/Side",       "Spectrum",     "Tonal/Transient",
                                "Reserved 1", "Reserved 2", "Reserved 3", "Reserved 4"};
const char* const kSlopes[8] = {"6dB/oct A", "6dB/oct B", "12dB/oct",  "24dB/oct",
                                "48dB/oct",  "72dB/oct",  "96dB/oct", "120dB/oct"};

YString HelpText(const char* key) { return GetGlobals().GetText(Text(key)); }

// 20 log10(max(v^2, 0.0001)): a level of the "Level value" travel in dB, at least -80 dB.
double LevelDecibels(double v) { return kLogToDecibel * std::log(std::fmax(v * v, 0.0001)); }

// The Kaiser-windowed sinc low-pass at f of `effective` taps (odd), centred at index
// length / 2 of a kernel of length + 1 taps.
std::vector<double> SincLowPass(double f, double rate, int32_t length, int32_t effective) {
  std::vector<double> h(static_cast<size_t>(length) + 1, 0.0);
  const int32_t centre = length / 2;
  const double w = 2.0 * f / rate;
  YSignalWindow window(kWindowKaiser, 170.0);
  window.Create(effective, kWindowKaiser, false);
  const float* wv = window.GetData();
  const int32_t half = effective / 2;
  for (int32_t i = -half; i <= half; ++i) {
    const double x = M_PI * i;
    const double tap = i == 0 ? w : std::sin(x * w) / x;
    h[static_cast<size_t>(centre + i)] = tap * wv[i + half];
  }
  return h;
}

// The complement of a kernel: its negation with 1 added at the centre.
std::vector<double> Complement(std::vector<double> h) {
  for (double& v : h) v = -v;
  h[h.size() / 2] += 1.0;
  return h;
}

// The product of two kernels' responses, as the linear convolution of their taps around
// the centre: both are centred at index size / 2 and their taps lie within a quarter of the
// size on each side, so the result keeps that centre and the same length.
std::vector<double> Cascade(const std::vector<double>& a, const std::vector<double>& b) {
  const int32_t n = static_cast<int32_t>(a.size());
  const int32_t centre = n / 2;
  std::vector<double> out(a.size(), 0.0);
  int32_t firstA = 0, firstB = 0;
  while (firstA < n && a[firstA] == 0) ++firstA;
  while (firstB < n && b[firstB] == 0) ++firstB;
  for (int32_t i = firstA; i < n - firstA; ++i) {
    if (a[i] == 0) continue;
    for (int32_t j = firstB; j < n - firstB; ++j) {
      const int32_t k = i + j - centre;
      if (k >= 0 && k < n) out[static_cast<size_t>(k)] += a[i] * b[j];
    }
  }
  return out;
}

}  // namespace

// ---- band limits ----

void YBandLimitParameter::SetDisplay(YValue* newDisplay) {
  display.store(newDisplay, std::memory_order_release);
}

YString YBandLimitParameter::FormatValue(double x) {
  YLock lock(&displayLock, true, true);
  if (YValue* shown = display.load(std::memory_order_acquire)) return shown->FormatValue(x);
  return value.FormatValue(x);
}

double YBandLimitParameter::ParseValue(const YString& text) {
  YLock lock(&displayLock, true, true);
  if (YValue* shown = display.load(std::memory_order_acquire)) return shown->ParseNormalized(text);
  return value.ParseNormalized(text);
}

YString YBandLimitParameter::GetValueText() {
  const double span = value.max - value.min;
  const double x = span == 0 ? 0 : (value.Get() - value.min) / span;
  return FormatValue(x);
}

// ---- stereo weights ----

YStereoSplitWeights::YStereoSplitWeights() {
  // Room for every band count, so that a split moved in the block allocates nothing.
  for (std::vector<double>* list : {&first, &second, &previousFirst, &previousSecond}) list->reserve(kMaximumBands);
  ramp.reserve(kMaximumBands);
}

void YStereoSplitWeights::Setup(int32_t bands, const double* positions, bool isMidSide) {
  bands = std::clamp(bands, 1, kMaximumBands);
  double a[kMaximumBands];
  double b[kMaximumBands];
  a[0] = 1;
  for (int32_t k = 0; k + 1 < bands; ++k) a[static_cast<size_t>(k) + 1] = 1 - positions[k];
  for (int32_t k = 0; k + 1 < bands; ++k) b[static_cast<size_t>(k)] = positions[k];
  b[static_cast<size_t>(bands) - 1] = 1;
  double sumA = 0, sumB = 0;
  for (int32_t k = 0; k < bands; ++k) {
    sumA += a[static_cast<size_t>(k)];
    sumB += b[static_cast<size_t>(k)];
  }
  const double scale = isMidSide ? 0.5 : 1.0;
  for (int32_t k = 0; k < bands; ++k) {
    a[static_cast<size_t>(k)] = sumA > 0 ? a[static_cast<size_t>(k)] / sumA * scale : 0;
    b[static_cast<size_t>(k)] = sumB > 0 ? b[static_cast<size_t>(k)] / sumB * scale : 0;
  }
  const bool keep = bands == bandCount && isMidSide == midSide;
  if (keep) {
    previousFirst.assign(first.begin(), first.end());
    previousSecond.assign(second.begin(), second.end());
  } else {
    previousFirst.assign(a, a + bands);
    previousSecond.assign(b, b + bands);
  }
  ramp.assign(static_cast<size_t>(bands), keep ? 1 : 0);
  first.assign(a, a + bands);
  second.assign(b, b + bands);
  bandCount = bands;
  midSide = isMidSide;
}

void YStereoSplitWeights::Apply(int32_t band, const float* inL, const float* inR, float* outL, float* outR,
                                    int32_t n) {
  const size_t k = static_cast<size_t>(band);
  const double a1 = first[k], b1 = second[k];
  const double a0 = ramp[k] ? previousFirst[k] : a1;
  const double b0 = ramp[k] ? previousSecond[k] : b1;
  ramp[k] = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    const float a = static_cast<float>(a0 + (a1 - a0) * t);
    const float b = static_cast<float>(b0 + (b1 - b0) * t);
    const float l = inL[i];
    const float r = inR[i];
    if (midSide) {
      const float m = l + r;
      const float s = l - r;
      outL[i] = m * a + s * b;
      outR[i] = m * a - s * b;
    } else {
      outL[i] = l * a;
      outR[i] = r * b;
    }
  }
}

// ---- the module ----

YCrossover::YCrossover(const YPluginCreationContext& context) : YAudioPlugin(context) {
  SetNames(Text("YCrossover"), Text("Filter"));
  Crossover.SetItems(kTypes, 13);
  Slope.SetItems(kSlopes, 8);
  for (YBandLimitParameter& limit : BandLimits) {
    limit.value.min = kLogMin;
    limit.value.max = kLogMax;
    limit.value.Set(std::log10(440.0));
  }
  chunkIn.SetCountZeroed(kAlgorithmChunk);
  chunkOut.SetCountZeroed(kAlgorithmChunk);
  // The spectral types leave the synthesis of unheard bands out.
  leavesOutUnheardOutputs = true;
}

int32_t YCrossover::NearestPowerOfTwo(double n) {
  if (n < 3) return static_cast<int32_t>(n);
  int64_t p = 1;
  while (p < n) p <<= 1;
  return std::fabs(p - n) < std::fabs(p / 2.0 - n) ? static_cast<int32_t>(p) : static_cast<int32_t>(p / 2);
}

void YCrossover::CreateParameters() {
  YAudioPlugin::CreateParameters();
  Crossover.InitializeChoice(this, Text("Crossover"), Text("Crossover"), HelpText("F_BandMenuCrossover"), 0);
  Slope.InitializeChoice(this, Text("Slope"), Text("Slope"), HelpText("Cross_Slope"), 3);
  InitializeNumber(LevelValue, this, "Level value", "LevelValue", "", 0, 1, 0.5);
  LevelValue.helpText = YShortString(HelpText("Cross_Level"));
  InitializeNumber(LevelSlope, this, "Level slope", "LevelSlope", "", 0, 1, 0.5);
  LevelSlope.helpText = YShortString(HelpText("Cross_LevelSlope"));
  InitializeNumber(TransientRelease, this, "Transient release", "TransientRelease", "", 0, 1, 0.05);
  TransientRelease.helpText = YShortString(HelpText("Cross_TransientRelease"));
  InitializeNumber(TransientResolution, this, "Transient resolution", "TransientResolution", "", 0, 0.2, 0.05);
  TransientResolution.helpText = YShortString(HelpText("Cross_TransientResolution"));
  InitializeNumber(Smoothing, this, "Smoothing", "Smoothing", "", 0, 1, 0);
  Smoothing.helpText = YShortString(HelpText("Cross_Smoothing"));
  InitializeNumber(SpectralResolution, this, "Spectral resolution", "SpectralResolution", "", 0, 1, 0.5);
  SpectralResolution.helpText = YShortString(HelpText("Cross_SpectralResolution"));
  YDoubleValue::ConstructGain(Tone.value, -12, 12);
  Tone.value.def = 0;
  Tone.value.Set(0);
  Tone.InitializeFormatted(this, Text("Tone"), Text("Tone"), HelpText("Cross_Tone"));
  for (int32_t k = 1; k < kMaxBands; ++k) {
    YBandLimitParameter& limit = BandLimits[k - 1];
    const std::string number = std::to_string(k);
    InitializeNumber(limit, this, ("Band limit " + number).c_str(), ("BandLimit" + number).c_str(), "", kLogMin,
                     kLogMax, kLogMin + 3.0 * k / kMaxBands);
    limit.value.inc = 0.00075;
    limit.value.maxinc = 0.0075;
  }
  for (int32_t k = 1; k <= kMaxBands; ++k) {
    const std::string number = std::to_string(k);
    InitializeNumber(BandGains[k - 1], this, ("Band gain " + number).c_str(), ("BandGain" + number).c_str(), "", -12,
                     12, 0);
    BandGains[k - 1].value.SetFormat(YShortString("{+0.2} dB"));
  }
  // The band gains and the level value are read by the block itself: moving them needs no
  // rebuild, which for the linear-phase types would redesign every FIR on the audio thread.
  for (YDecibelParameter& gain : BandGains) gain.optionsA &= static_cast<uint8_t>(~YValueEvent::kMarksOwner);
  LevelValue.optionsA &= static_cast<uint8_t>(~YValueEvent::kMarksOwner);
}

int32_t YCrossover::GetTailLength() {
  switch (mode) {
    case 0:
      return 4096;
    case 1:
    case 2:
    case 3:
    case 7:
    case 8:
      return 2 * latency;
    default:
      return 0;
  }
}

void YCrossover::BuildCrossover(int32_t type) {
  const int32_t bands = bandCount;
  const double rate = SampleRate > 0 ? SampleRate : 48000;
  if (bands > 1) {
    // At most kMaxBands - 1 splits: the design's working values stay on the stack, so that a
    // restart from silence, which designs again, takes no memory.
    const size_t splits = static_cast<size_t>(std::min(bands, kMaxBands)) - 1;
    double values[kMaxBands] = {};
    for (size_t k = 0; k < splits; ++k) values[k] = BandLimits[k].GetProcessing();
    const int32_t slope = std::clamp(Slope.value.Get(), 0, 7);
    if (type <= 3) {
      // Every split stays below Nyquist as well: a section designed above it is unstable.
      double f[kMaxBands] = {};
      for (size_t k = 0; k < splits; ++k) {
        f[k] = std::fmin(std::clamp(std::pow(10.0, values[k]), 20.0, 20000.0), 0.499 * rate);
      }
      const int32_t effective = type == 1 && slope < 2 ? 0 : type;
      latency = 0;
      if (effective <= 1) iirBank.Setup(bands, f, rate, slope);
      if (effective == 1) {
        const int32_t length = NearestPowerOfTwo(std::nearbyint((std::max(slope, 4) * 2048 - 6144) * rate / 48000));
        analogFir.Design(bands, iirBank, length);
        latency = analogFir.filters[0]->GetLatency();
      } else if (effective >= 2) {
        const int32_t length = NearestPowerOfTwo(std::nearbyint(0.042666666666666665 * rate));
        std::vector<std::vector<double>> lowPasses;
        for (int32_t k = 0; k + 1 < bands; ++k) {
          int32_t taps = length / 2 + 1;
          if (effective == 3) {
            const double estimate = 180.0 * rate / (f[static_cast<size_t>(k)] * 14.357078426905355);
            taps = std::min(taps, static_cast<int32_t>(estimate) | 1);
          }
          lowPasses.push_back(SincLowPass(f[static_cast<size_t>(k)], rate, length, taps));
        }
        while (static_cast<int32_t>(sincFir.size()) < bands) sincFir.push_back(std::make_unique<YDoubleFFTFilter>());
        sincFir.resize(static_cast<size_t>(bands));
        for (int32_t k = 0; k < bands; ++k) {
          std::vector<double> h;
          if (k == 0) {
            h = lowPasses[0];
          } else if (k == bands - 1) {
            h = Complement(lowPasses[static_cast<size_t>(k) - 1]);
          } else {
            h = Cascade(lowPasses[static_cast<size_t>(k)], Complement(lowPasses[static_cast<size_t>(k) - 1]));
          }
          YDoubleFFTFilter& fir = *sincFir[static_cast<size_t>(k)];
          fir.SetKernelLength(static_cast<int32_t>(h.size()));
          std::copy(h.begin(), h.end(), fir.kernel.data);
          fir.PrepareKernel();
        }
        latency = sincFir[0]->GetLatency();
      }
      mode = effective;
    } else {
      double x[kMaxBands] = {};
      for (size_t k = 0; k < splits; ++k) x[k] = (values[k] - kLogMin) / 3;
      double thresholds[kMaxBands] = {};
      for (size_t k = 0; k < splits; ++k) thresholds[k] = LevelDecibels(x[k]);
      const double s = LevelSlope.GetProcessing();
      const double m = 10 * s * s * s + 0.1;
      latency = 0;
      if (type == 4) {
        levelThresholds.assign(thresholds, thresholds + splits);
        levelSlope = m;
      } else if (type <= 6) {
        weights.Setup(bands, x, type == 6);
      } else {
        YSpectralSplitterSettings splitSettings;
        const double q = SpectralResolution.GetProcessing();
        splitSettings.mode = type - 7;
        splitSettings.channels = std::max(GetInternalChannelCount(), 1);
        splitSettings.maximumChannels = ChannelStride;
        splitSettings.bandCount = bands;
        splitSettings.sampleRate = rate;
        splitSettings.fftSize = NearestPowerOfTwo(
            std::nearbyint(rate / 48000 * std::pow(2.0, std::nearbyint(4 * q) + 9)));
        splitSettings.overlap = 0.6 + 0.3 * q;
        for (size_t k = 0; k < splits; ++k) splitSettings.splitLevels.Add(thresholds[k]);
        splitSettings.levelSlope = m;
        splitSettings.tone = Tone.GetProcessing();
        const double g = Smoothing.GetProcessing();
        splitSettings.smoothing =
            static_cast<int32_t>(std::nearbyint(g * g * 0.25 * splitSettings.fftSize));
        splitSettings.transientTime = TransientResolution.GetProcessing();
        splitSettings.transientRelease = TransientRelease.GetProcessing();
        splitSettings.maximumBlock = GetLongestBlock();
        splitSettings.spreadPeaks = true;
        splitter.Configure(splitSettings);
        latency = splitter.GetLatency();
      }
      mode = type;
    }
  } else {
    latency = 0;
  }
  YValue* display = nullptr;
  if (mode == 4 || mode == 7) {
    display = &levelDisplay;
  } else if (mode == 5) {
    display = &panoramaDisplay;
  } else if (mode == 6 || mode == 8) {
    display = &percentDisplay;
  }
  for (YBandLimitParameter& limit : BandLimits) limit.SetDisplay(display);
}

void YCrossover::ResetFirStates() {
  for (auto& channel : firStates) {
    for (auto& state : channel) {
      // Started again from silence; the ring and the tail keep their storage, so the next
      // blocks allocate nothing.
      state->Clear();
    }
  }
}

void YCrossover::UpdateParameters() {
  YLockable* lockable = GetDataLock();
  auto build = [&] {
    BuildCrossover(std::min(Crossover.value.Get(), 8));
    const int32_t filters = mode == 1 ? static_cast<int32_t>(analogFir.filters.size())
                                      : (mode == 2 || mode == 3 ? static_cast<int32_t>(sincFir.size()) : 0);
    for (auto& channel : firStates) {
      while (static_cast<int32_t>(channel.size()) < filters) channel.push_back(std::make_unique<YDoubleFFTFilterState>());
      for (int32_t k = 0; k < filters; ++k) {
        const YDoubleFFTFilter& fir = mode == 1 ? *analogFir.filters[static_cast<size_t>(k)]
                                                : *sincFir[static_cast<size_t>(k)];
        fir.PrepareState(*channel[static_cast<size_t>(k)]);
      }
    }
    for (auto& pointer : iirStates) {
      YCrossoverBand& record = *pointer;
      record.SetBandCount(std::max(bandCount, 1));
      if (record.carry.count < kAlgorithmChunk) {
        record.carry.SetCapacity(kAlgorithmChunk);
        record.carry.count = kAlgorithmChunk;
      }
    }
    if (latency != reportedLatency) {
      reportedLatency = latency;
      ResetFirStates();
      for (auto& channel : firStates) {
        for (size_t k = 0; k < channel.size() && static_cast<int32_t>(k) < filters; ++k) {
          const YDoubleFFTFilter& fir = mode == 1 ? *analogFir.filters[k] : *sincFir[k];
          fir.PrepareState(*channel[k]);
        }
      }
      FireLatencyChanged(nullptr);
    }
  };
  if (lockable != nullptr) {
    YLock guard(lockable, true, true);
    build();
  } else {
    build();
  }
}

void YCrossover::ResetProcessing() {
  YAudioPlugin::ResetProcessing();
  const size_t channels = static_cast<size_t>(std::max(ProcessChannelCount, 1));
  while (iirStates.size() > channels) iirStates.pop_back();
  while (iirStates.size() < channels) iirStates.push_back(std::make_unique<YCrossoverBand>());
  const int32_t stateBands = std::max(std::min(OutputBusCount, kMaxBands), 1);
  for (auto& record : iirStates) {
    // Zeroed in place at an unchanged count, so that a restart from silence takes no memory.
    if (record->bandCount == stateBands && record->states.count > 0) {
      std::fill(record->states.begin(), record->states.end(), YCrossoverBand::CascadeState{});
    } else {
      record->Clear();
      record->SetBandCount(stateBands);
    }
    // A block writes the carry before it reads it: fresh room comes zeroed, untouched until then.
    if (record->carry.capacity < kAlgorithmChunk) {
      record->carry.count = 0;
      record->carry.SetCapacityZeroed(kAlgorithmChunk);
    }
    record->carry.count = kAlgorithmChunk;
  }
  firStates.resize(channels);
  ResetFirStates();
  weights.bandCount = 0;
  splitter.ResetAll();
  const int32_t bands = std::min(OutputBusCount, kMaxBands);
  if (bands != bandCount) bandCount = bands;
  levelPrevious = LevelValue.GetProcessing();
  levelRampLength = levelRampDone = 0;
}

void YCrossover::DeriveSolo() {
  const int32_t bands = std::clamp(bandCount, 0, kMaxBands);
  for (int32_t i = 0; i < kMaxBands; ++i) {
    bool solo = bands > 1 && i < bands && Mute[i] == 0;
    for (int32_t j = 0; j < bands && solo; ++j) solo = j == i || Mute[j] != 0;
    Solo[i] = solo ? 1 : 0;
  }
}

void YCrossover::Store(YArchive& archive) {
  YAudioPlugin::Store(archive);
  if (archive.item == nullptr) return;
  const int32_t bands = std::clamp(bandCount < 0 ? kMaxBands : bandCount, 0, kMaxBands);
  for (int32_t i = 0; i < bands; ++i) {
    const YString muteName = Text(("Mute" + std::to_string(i)).c_str());
    if (archive.IsStoring()) {
      if (Mute[i] != 0) {
        YVariant v;
        v.SetInt32(1);
        archive.item->SetAttribute(YHashedName(muteName), v);
      }
      continue;
    }
    YString text;
    if (const YXmlItem* sub = archive.item->FindSubItem(muteName)) {
      YXmlItem& item = const_cast<YXmlItem&>(*sub);
      if (item.HasAttribute(YHashedName(YString("value")))) text = item.GetAttribute().ToString();
    } else if (archive.item->HasAttribute(YHashedName(muteName))) {
      text = archive.item->GetAttribute().ToString();
    }
    Mute[i] = !text.IsEmpty() && text.GetAt(0) != u'0' ? 1 : 0;
  }
  DeriveSolo();
}

void YCrossover::ApplyBandGain(int32_t band, float** outputs, int32_t n) {
  const int32_t channels = GetInternalChannelCount();
  float** bus = outputs + band * ChannelStride;
  if (Mute[band] != 0) {
    for (int32_t c = 0; c < channels; ++c) std::fill(bus[c], bus[c] + n, 0.0f);
    return;
  }
  const double g = BandGains[band].GetProcessing();
  if (std::fabs(g) < kEqual) return;
  const float factor = static_cast<float>(std::exp(g * kDecibelToExponent));
  for (int32_t c = 0; c < channels; ++c) {
    for (int32_t i = 0; i < n; ++i) bus[c][i] *= factor;
  }
}

void YCrossover::ProcessFrequencyBands(float** inputs, float** outputs, int32_t n) {
  const int32_t channels = std::min(GetInternalChannelCount(), static_cast<int32_t>(iirStates.size()));
  for (int32_t c = 0; c < channels; ++c) {
    for (int32_t first = 0; first < n; first += kAlgorithmChunk) {
      const int32_t count = std::min(kAlgorithmChunk, n - first);
      // The input is taken before any band is written: band 0 may be the input's buffer.
      for (int32_t i = 0; i < count; ++i) chunkIn[static_cast<size_t>(i)] = inputs[c][first + i];
      for (int32_t k = 0; k < bandCount; ++k) {
        if (mode == 0) {
          iirBank.ProcessBand(*iirStates[static_cast<size_t>(c)], k, chunkIn.data, chunkOut.data, count);
        } else {
          auto& states = firStates[static_cast<size_t>(c)];
          YDoubleFFTFilter* fir = mode == 1 ? (k < static_cast<int32_t>(analogFir.filters.size())
                                                   ? analogFir.filters[static_cast<size_t>(k)].get()
                                                   : nullptr)
                                            : (k < static_cast<int32_t>(sincFir.size())
                                                   ? sincFir[static_cast<size_t>(k)].get()
                                                   : nullptr);
          if (fir == nullptr || k >= static_cast<int32_t>(states.size())) {
            std::fill(chunkOut.data, chunkOut.data + count, 0.0);
          } else {
            fir->Process(*states[static_cast<size_t>(k)], chunkIn.data, chunkOut.data, count);
          }
        }
        float* out = outputs[k * ChannelStride + c] + first;
        for (int32_t i = 0; i < count; ++i) out[i] = static_cast<float>(chunkOut[static_cast<size_t>(i)]);
      }
    }
  }
  for (int32_t k = 0; k < bandCount; ++k) ApplyBandGain(k, outputs, n);
}

double YCrossover::LevelGainDb(int32_t band, double level) const {
  double gain = 0;
  const double edge = 6 / levelSlope;
  for (int32_t i = 0; i < static_cast<int32_t>(levelThresholds.size()); ++i) {
    const double t = levelThresholds[static_cast<size_t>(i)];
    gain += i < band ? std::fmin((level - (t + edge)) * levelSlope, 0.0) : std::fmin(((t - edge) - level) * levelSlope, 0.0);
  }
  return gain;
}

void YCrossover::LevelShares(double level, double* shares) const {
  // The soft thresholds alone give each band its gain in dB, and near a threshold two of them
  // add up to as much as 1.25 (+1.9 dB): a crossfade of the bands made every end of it hot.
  // The shares are scaled to add up to one, muted bands included, so the bands sum back to
  // the input; at a threshold both neighbours still sit at -6 dB.
  double sum = 0;
  for (int32_t k = 0; k < bandCount; ++k) {
    shares[k] = std::exp(LevelGainDb(k, level) * kDecibelToExponent);
    sum += shares[k];
  }
  for (int32_t k = 0; k < bandCount; ++k) shares[k] /= sum;
}

void YCrossover::LevelSharesGliding(double from, double to, int32_t position, int32_t length,
                                    float (*gains)[256], int32_t count) const {
  // The shares of LevelShares at every sample of the glide (the target itself once it has
  // passed), a stretch at a time: the logarithms and exponentials of a stretch run through the
  // block forms, which cost a fraction of the runtime's call per sample. A modulated split
  // glides over every cell of 32 samples, so the steps around them run two samples a step in
  // vector lanes, each lane with the operations of LevelShares in its order (a vector step's
  // lanes round as the scalar step does), and a band at its full share all through a stretch
  // is the constant 1 in the sums and quotients rather than a stretch of ones. An odd stretch's
  // last vector works out a lane past its end, whose values no output and no test reads.
  constexpr int32_t kStretch = 64;
  const int32_t thresholds = static_cast<int32_t>(levelThresholds.size());
  if (bandCount < 1 || bandCount > kMaxBands || thresholds > kMaxBands) return;
  alignas(16) double level[kStretch];
  alignas(16) double exponents[kMaxBands][kStretch];
  alignas(16) double sum[kStretch];
  bool full[kMaxBands];
  const double edge = 6 / levelSlope;
  double upper[kMaxBands];
  double lower[kMaxBands];
  for (int32_t i = 0; i < thresholds; ++i) {
    const double t = levelThresholds[static_cast<size_t>(i)];
    upper[i] = t + edge;
    lower[i] = t - edge;
  }
  // The positions and the glide's length as doubles (exact: both lie far below 2^53), so that
  // the steps run in vector lanes with the same operations, in the same order, as the integer
  // forms.
  const double span = to - from;
  const double lengthD = length;
  // A modulated split glides over cells of a power of two (32 samples as a rule).
  const bool powerOfTwo = length > 0 && (length & (length - 1)) == 0;
  const double reciprocal = 1.0 / lengthD;
  const __m128d zero = _mm_setzero_pd();
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d smallest = _mm_set1_pd(0.0001);
  const __m128d slope = _mm_set1_pd(levelSlope);
  // std::fmax is a call into the runtime in this build; the selection gives its result (a NaN
  // square takes the floor, as there).
  const auto floored = [](double v) {
    const double square = v * v;
    return square > 0.0001 ? square : 0.0001;
  };
  const auto flooredLanes = [&](__m128d v) {
    const __m128d square = _mm_mul_pd(v, v);
    const __m128d above = _mm_cmpgt_pd(square, smallest);
    return _mm_or_pd(_mm_and_pd(above, square), _mm_andnot_pd(above, smallest));
  };
  // min(x, 0) as the selection x < 0 ? x : 0, which gives 0 for NaN.
  const auto negativePart = [&](__m128d x) { return _mm_and_pd(_mm_cmplt_pd(x, zero), x); };
  const double target = floored(to);
  for (int32_t j0 = 0; j0 < count; j0 += kStretch) {
    const int32_t m = std::min(kStretch, count - j0);
    const int32_t vectors = (m + 1) / 2;
    const double start = static_cast<double>(position + j0);
    // The samples before the glide's end, then the target's.
    const int32_t gliding = std::clamp(length - (position + j0), 0, m);
    {
      const __m128d fromLanes = _mm_set1_pd(from);
      const __m128d spanLanes = _mm_set1_pd(span);
      const __m128d lengthLanes = _mm_set1_pd(lengthD);
      const __m128d startLanes = _mm_set1_pd(start);
      __m128d index = _mm_set_pd(1.0, 0.0);
      int32_t j = 0;
      if (powerOfTwo) {
        // The quotient by a power of two is the product by its reciprocal, exactly.
        const __m128d reciprocalLanes = _mm_set1_pd(reciprocal);
        for (; j + 2 <= gliding; j += 2) {
          const __m128d at = _mm_add_pd(startLanes, index);
          _mm_store_pd(level + j,
                       flooredLanes(_mm_add_pd(fromLanes, _mm_mul_pd(_mm_mul_pd(spanLanes, at), reciprocalLanes))));
          index = _mm_add_pd(index, _mm_set1_pd(2.0));
        }
      } else {
        for (; j + 2 <= gliding; j += 2) {
          const __m128d at = _mm_add_pd(startLanes, index);
          _mm_store_pd(level + j, flooredLanes(_mm_add_pd(fromLanes, _mm_div_pd(_mm_mul_pd(spanLanes, at), lengthLanes))));
          index = _mm_add_pd(index, _mm_set1_pd(2.0));
        }
      }
      for (; j < gliding; ++j) level[j] = floored(from + span * (start + j) / lengthD);
      for (; j < 2 * vectors; ++j) level[j] = target;
    }
    LogDoubles(level, level, m);
    const __m128d toDecibels = _mm_set1_pd(kLogToDecibel);
    for (int32_t v = 0; v < vectors; ++v) _mm_store_pd(level + 2 * v, _mm_mul_pd(_mm_load_pd(level + 2 * v), toDecibels));
    const __m128d toExponent = _mm_set1_pd(kDecibelToExponent);
    for (int32_t k = 0; k < bandCount; ++k) {
      double* e = exponents[k];
      // The terms of LevelGainDb in its order, a threshold at a time over the stretch (a sum
      // from 0 starts from its first term, the same value: no term is -0), the last one
      // scaled to an exponent. The band's exponents are all 0 (of either sign) exactly when no
      // bit but the sign is set in any of them.
      __m128i bits = _mm_setzero_si128();
      const auto pass = [&](auto above, auto first, auto last, int32_t i) __attribute__((always_inline)) {
        const __m128d edgeLanes = _mm_set1_pd(decltype(above)::value ? upper[i] : lower[i]);
        for (int32_t v = 0; v < vectors; ++v) {
          const __m128d l = _mm_load_pd(level + 2 * v);
          const __m128d x = decltype(above)::value ? _mm_mul_pd(_mm_sub_pd(l, edgeLanes), slope)
                                                   : _mm_mul_pd(_mm_sub_pd(edgeLanes, l), slope);
          __m128d g = negativePart(x);
          if constexpr (!decltype(first)::value) g = _mm_add_pd(_mm_load_pd(e + 2 * v), g);
          if constexpr (decltype(last)::value) {
            g = _mm_mul_pd(g, toExponent);
            // An odd stretch's last vector has a lane past its end, which does not count.
            if (2 * v + 2 <= m) bits = _mm_or_si128(bits, _mm_castpd_si128(g));
          }
          _mm_store_pd(e + 2 * v, g);
        }
      };
      using Yes = std::true_type;
      using No = std::false_type;
      if (thresholds == 0) {
        std::fill(e, e + 2 * vectors, 0.0);
      } else if (thresholds == 1) {
        if (k > 0) {
          pass(Yes{}, Yes{}, Yes{}, 0);
        } else {
          pass(No{}, Yes{}, Yes{}, 0);
        }
      } else {
        for (int32_t i = 0; i < thresholds; ++i) {
          const bool first = i == 0;
          const bool last = i + 1 == thresholds;
          if (i < k) {
            if (first) {
              pass(Yes{}, Yes{}, No{}, i);
            } else if (last) {
              pass(Yes{}, No{}, Yes{}, i);
            } else {
              pass(Yes{}, No{}, No{}, i);
            }
          } else if (first) {
            pass(No{}, Yes{}, No{}, i);
          } else if (last) {
            pass(No{}, No{}, Yes{}, i);
          } else {
            pass(No{}, No{}, No{}, i);
          }
        }
      }
      alignas(16) uint64_t lanes[2];
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes), bits);
      uint64_t all = lanes[0] | lanes[1];
      if ((m & 1) != 0) {
        uint64_t b;
        std::memcpy(&b, &e[m - 1], sizeof b);
        all |= b;
      }
      // A band at its full share all through the stretch has e^0, exactly 1 either way.
      full[k] = (all << 1) == 0;
      if (!full[k]) ExpDoubles(e, e, m);
    }
    const int32_t pairs = m / 2;
    if (bandCount == 2) {
      // The usual two bands: each vector's sum and both quotients in one pass.
      const auto shares = [&](auto firstFull, auto secondFull) __attribute__((always_inline)) {
        float* g0 = gains[0] + j0;
        float* g1 = gains[1] + j0;
        const auto at = [&](int32_t v, int32_t k) {
          return (k == 0 ? decltype(firstFull)::value : decltype(secondFull)::value) ? one
                                                                                     : _mm_load_pd(exponents[k] + 2 * v);
        };
        for (int32_t v = 0; v < vectors; ++v) {
          const __m128d e0 = at(v, 0);
          const __m128d e1 = at(v, 1);
          const __m128d total = _mm_add_pd(e0, e1);
          const __m128 q0 = _mm_cvtpd_ps(_mm_div_pd(e0, total));
          const __m128 q1 = _mm_cvtpd_ps(_mm_div_pd(e1, total));
          if (v < pairs) {
            _mm_storel_pi(reinterpret_cast<__m64*>(g0 + 2 * v), q0);
            _mm_storel_pi(reinterpret_cast<__m64*>(g1 + 2 * v), q1);
          } else {
            _mm_store_ss(g0 + 2 * v, q0);
            _mm_store_ss(g1 + 2 * v, q1);
          }
        }
      };
      if (full[0]) {
        if (full[1]) {
          shares(std::true_type{}, std::true_type{});
        } else {
          shares(std::true_type{}, std::false_type{});
        }
      } else if (full[1]) {
        shares(std::false_type{}, std::true_type{});
      } else {
        shares(std::false_type{}, std::false_type{});
      }
      continue;
    }
    // Each sample's sum in band order, as a sample at a time adds them, a band at a time over
    // the stretch.
    if (full[0]) {
      for (int32_t v = 0; v < vectors; ++v) _mm_store_pd(sum + 2 * v, one);
    } else {
      std::copy(exponents[0], exponents[0] + 2 * vectors, sum);
    }
    for (int32_t k = 1; k < bandCount; ++k) {
      const double* e = exponents[k];
      if (full[k]) {
        for (int32_t v = 0; v < vectors; ++v) _mm_store_pd(sum + 2 * v, _mm_add_pd(_mm_load_pd(sum + 2 * v), one));
      } else {
        for (int32_t v = 0; v < vectors; ++v) {
          _mm_store_pd(sum + 2 * v, _mm_add_pd(_mm_load_pd(sum + 2 * v), _mm_load_pd(e + 2 * v)));
        }
      }
    }
    for (int32_t k = 0; k < bandCount; ++k) {
      const double* e = exponents[k];
      float* g = gains[k] + j0;
      const auto share = [&](int32_t v) {
        return _mm_cvtpd_ps(_mm_div_pd(full[k] ? one : _mm_load_pd(e + 2 * v), _mm_load_pd(sum + 2 * v)));
      };
      for (int32_t v = 0; v < pairs; ++v) _mm_storel_pi(reinterpret_cast<__m64*>(g + 2 * v), share(v));
      if (pairs < vectors) _mm_store_ss(g + 2 * pairs, share(pairs));
    }
  }
}

void YCrossover::LevelSharesGlidingShared(double from, double to, int32_t position, int32_t length,
                                          float (*gains)[256], int32_t count) {
  // The gains depend on nothing but the key's inputs, so a sibling's gains of the same key
  // are these bit for bit.
  YLevelSharesMemo* memo = Parent != nullptr ? Parent->GetLevelSharesMemo() : nullptr;
  const int32_t thresholds = static_cast<int32_t>(levelThresholds.size());
  if (memo == nullptr || thresholds > YLevelSharesMemo::Key::kMaximumThresholds ||
      bandCount * count > YLevelSharesMemo::kCapacity) {
    LevelSharesGliding(from, to, position, length, gains, count);
    return;
  }
  YLevelSharesMemo::Key key;
  key.from = from;
  key.to = to;
  key.slope = levelSlope;
  for (int32_t i = 0; i < thresholds; ++i) key.thresholds[i] = levelThresholds[static_cast<size_t>(i)];
  key.position = position;
  key.length = length;
  key.count = count;
  key.bands = bandCount;
  if (memo->valid && memo->key == key) {
    for (int32_t k = 0; k < bandCount; ++k) std::memcpy(gains[k], memo->gains + k * count, sizeof(float) * count);
    return;
  }
  LevelSharesGliding(from, to, position, length, gains, count);
  for (int32_t k = 0; k < bandCount; ++k) std::memcpy(memo->gains + k * count, gains[k], sizeof(float) * count);
  memo->key = key;
  memo->valid = true;
}

void YCrossover::ProcessLevelBands(float** inputs, float** outputs, int32_t n) {
  const int32_t channels = GetInternalChannelCount();
  const double current = LevelValue.GetProcessing();
  // A new value glides from the last one over the block, or, when a host above cuts its
  // sub-blocks on a grid (a modulator drives the value once per cell of it), over the rest of
  // the cell, however many calls the cell takes: the glide then lies at the same samples
  // whatever the host's block size.
  if (std::fabs(current - levelPrevious) >= kEqual) {
    levelFrom = levelPrevious;
    levelPrevious = current;
    levelRampLength = n;
    levelRampDone = 0;
    for (const YAudioPlugin* host = Parent; host != nullptr; host = host->Parent) {
      if (host->GridSubBlocks()) {
        levelRampLength = std::max(n, std::max(host->ModulationSubBlockSize, 1) - host->ModulationGridPhase());
        break;
      }
    }
  }
  const bool moves = levelRampDone < levelRampLength;
  const double previous = levelFrom;
  const int32_t done = levelRampDone;
  const int32_t length = std::max(levelRampLength, 1);
  levelRampDone = std::min(levelRampLength, levelRampDone + n);
  constexpr int32_t kPart = 256;
  float gains[kMaxBands][kPart];
  // A gliding split works out every gain it uses; a settled one fills only the length it
  // uses (a modulated chain calls with cells of 32 samples).
  if (!moves) {
    double shares[kMaxBands];
    LevelShares(LevelDecibels(current), shares);
    const int32_t used = std::min(kPart, n);
    for (int32_t k = 0; k < bandCount; ++k) std::fill(gains[k], gains[k] + used, static_cast<float>(shares[k]));
  }
  for (int32_t first = 0; first < n; first += kPart) {
    const int32_t count = std::min(kPart, n - first);
    if (moves) LevelSharesGlidingShared(previous, current, done + first, length, gains, count);
    // Bands from the last down: band 0 may be written into the input's own buffer.
    for (int32_t k = bandCount - 1; k >= 0; --k) {
      if (Mute[k] != 0) continue;
      float** bus = outputs + k * ChannelStride;
      // The kernel's product by 1 leaves each sample's product with its gain as it is; it reads
      // each element before it writes it, so band 0 may be the input's buffer.
      for (int32_t c = 0; c < channels; ++c) {
        YVectorKernels::MultiplyScaled(bus[c] + first, inputs[c] + first, gains[k], count, 1.0f);
      }
    }
  }
  for (int32_t k = bandCount - 1; k >= 0; --k) ApplyBandGain(k, outputs, n);
}

void YCrossover::ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) {
  if (inputs == nullptr || outputs == nullptr || n <= 0) return;
  // Buses beyond the bands this module can split into stay silent.
  for (int32_t bus = std::max(bandCount, 1); bus < OutputBusCount; ++bus) {
    for (int32_t c = 0; c < GetInternalChannelCount(); ++c) {
      std::fill(outputs[bus * ChannelStride + c], outputs[bus * ChannelStride + c] + n, 0.0f);
    }
  }
  const int32_t channels = GetInternalChannelCount();
  if (bandCount <= 1 || ((mode == 5 || mode == 6) && channels < 2)) {
    CopyChannelsIfDistinct(inputs, outputs, n);
    return;
  }
  switch (mode) {
    case 0:
    case 1:
    case 2:
    case 3:
      ProcessFrequencyBands(inputs, outputs, n);
      return;
    case 4:
      ProcessLevelBands(inputs, outputs, n);
      return;
    case 5:
    case 6:
      for (int32_t k = bandCount - 1; k >= 0; --k) {
        float** bus = outputs + k * ChannelStride;
        if (Mute[k] == 0) {
          weights.Apply(k, inputs[0], inputs[1], bus[0], bus[1], n);
          for (int32_t c = 2; c < channels; ++c) {
            for (int32_t i = 0; i < n; ++i) bus[c][i] = inputs[c][i] * (1.0f / bandCount);
          }
        }
        ApplyBandGain(k, outputs, n);
      }
      return;
    default: {
      float* bandOutputs[8];
      // The bands nothing takes in this block are not synthesised; the analysis and the
      // other bands' shares go on, so that a band heard again needs only the frames of its
      // latency to be the full synthesis again, and fades in over them.
      const uint64_t bands = bandCount < 64 ? (uint64_t{1} << bandCount) - 1 : ~uint64_t{0};
      splitter.silentGroups = unheardOutputs & bands;
      // The frames write every band's buses themselves where they can; a muted band's are
      // cleared after them.
      if (splitter.outputGroups == bandCount && splitter.ProcessBands(inputs, outputs, ChannelStride, n)) {
        for (int32_t k = 0; k < bandCount; ++k) ApplyBandGain(k, outputs, n);
        return;
      }
      for (int32_t k = 0; k < bandCount; ++k) {
        // Band 0 runs the frames; a muted band 0 still drives the split of the others.
        if (k == 0 || Mute[k] == 0) {
          for (int32_t c = 0; c < channels && c < 8; ++c) bandOutputs[c] = outputs[k * ChannelStride + c];
          splitter.Process(k, inputs, bandOutputs, n);
        }
        ApplyBandGain(k, outputs, n);
      }
      return;
    }
  }
}

YAudioPlugin* CreateCrossover(const YPluginCreationContext& context) { return MakeModule<YCrossover>(context); }
