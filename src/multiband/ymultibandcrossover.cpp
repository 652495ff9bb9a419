// The multiband crossover: the objects of each crossover type built from the split
// parameters and the rate, with the latency they add and the split parameters' display.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/yexception.h"
#include "core/ylock.h"
#include "core/ysystem.h"
#include "dsp/yfftfilter.h"
#include "multiband/yaudiopluginmb.h"
#include "multiband/ytapconvolution.h"

namespace {

constexpr double kLog20 = 1.3010299956639813;
// Filter designs at or above the Nyquist frequency are unstable (IIR) or aliased (sinc).
constexpr double kHighestSplit = 0.45;

// 20 log10(max(p^2, 0.0001)): a split position as a level threshold, at least -80 dB.
double PositionDecibels(double p) { return 8.685889638065037 * std::log(std::fmax(p * p, 0.0001)); }

// The taps of a designed low-pass as doubles, L of them.
void Taps(const YFFTFilter& filter, std::vector<double>& taps) {
  taps.assign(static_cast<size_t>(filter.kernel.count), 0.0);
  for (int32_t i = 0; i < filter.kernel.count; ++i) taps[static_cast<size_t>(i)] = filter.kernel.data[i];
}

// The design keeps the DC and Nyquist values of each band's spectrum with their signs; the
// 12 dB/oct bank negates its odd bands, so their Nyquist value comes out negative while every
// other bin is a positive magnitude, which leaves a ripple of 1 / c on the sum. Both values
// become their magnitudes here, as the other bins are.
void MakeZeroPhase(YLinearPhaseFilterBank& bank) {
  for (auto& filter : bank.filters) {
    const int32_t c = filter->kernelLength;
    if (c < 4) continue;
    double* h = filter->kernel.data;
    double dc = 0.0, nyquist = 0.0;
    for (int32_t i = 0; i < c; ++i) {
      dc += h[i];
      nyquist += (i % 2 == 0) ? h[i] : -h[i];
    }
    const double dcStep = (std::fabs(dc) - dc) / c;
    const double nyquistStep = (std::fabs(nyquist) - nyquist) / c;
    if (dcStep == 0.0 && nyquistStep == 0.0) continue;
    for (int32_t i = 0; i < c; ++i) h[i] += dcStep + ((i % 2 == 0) ? nyquistStep : -nyquistStep);
    filter->PrepareKernel();
  }
}

// The band kernels of a sinc design, found by what the design reads. Every mode's chain of an
// instance and every further instance design the same crossovers at the same rate, and each
// design costs more than the rest of its chain's set-up (the inner bands are the convolution
// of two long low-passes): a design already held by a filter somewhere is taken from it.
struct SincDesign {
  int32_t bands = 0;
  int32_t length = 0;
  double rate = 0.0;
  bool hybrid = false;
  std::vector<double> splits;
  std::vector<std::weak_ptr<const YDoubleKernelSpectrum>> spectra;

  bool Matches(const double* f, double r, int32_t a, bool h, int32_t n) const {
    return bands == n && length == a && hybrid == h && std::memcmp(&rate, &r, sizeof r) == 0 &&
           std::memcmp(splits.data(), f, splits.size() * sizeof(double)) == 0;
  }
};

struct SincDesignRegistry {
  std::mutex lock;
  std::vector<SincDesign> entries;
};

SincDesignRegistry& SincDesigns() {
  // Holds only weak references: a design lives as long as a filter holds its spectra.
  static SincDesignRegistry registry;
  return registry;
}

// The spectra of a design that filters still hold, or none.
std::vector<std::shared_ptr<const YDoubleKernelSpectrum>> FindSincDesign(const double* f, double rate, int32_t a,
                                                                         bool hybrid, int32_t bands) {
  SincDesignRegistry& registry = SincDesigns();
  std::lock_guard<std::mutex> hold(registry.lock);
  std::erase_if(registry.entries, [](const SincDesign& design) {
    return std::any_of(design.spectra.begin(), design.spectra.end(), [](const auto& s) { return s.expired(); });
  });
  std::vector<std::shared_ptr<const YDoubleKernelSpectrum>> found;
  for (const SincDesign& design : registry.entries) {
    if (!design.Matches(f, rate, a, hybrid, bands)) continue;
    for (const auto& weak : design.spectra) {
      auto spectrum = weak.lock();
      if (spectrum == nullptr) return {};
      found.push_back(std::move(spectrum));
    }
    return found;
  }
  return found;
}

void KeepSincDesign(const double* f, double rate, int32_t a, bool hybrid, int32_t bands,
                    const std::vector<std::unique_ptr<YDoubleFFTFilter>>& filters) {
  SincDesign design;
  design.bands = bands;
  design.length = a;
  design.rate = rate;
  design.hybrid = hybrid;
  design.splits.assign(f, f + std::max(bands - 1, 0));
  for (const auto& fir : filters) design.spectra.push_back(fir->spectrum);
  SincDesignRegistry& registry = SincDesigns();
  std::lock_guard<std::mutex> hold(registry.lock);
  registry.entries.push_back(std::move(design));
}

}  // namespace

int32_t YAudioPluginMB::NearestPowerOfTwo(double x) {
  const double n = std::nearbyint(x);
  if (!(n >= 3)) return static_cast<int32_t>(std::fmax(n, 0.0));
  double up = 1;
  while (up < n) up *= 2;
  const double half = up / 2;
  return static_cast<int32_t>(std::fabs(up - n) < std::fabs(half - n) ? up : half);
}

void YAudioPluginMB::ReInitializeCrossover(bool reset) {
  GuardedRun("YAudioPluginMB::ReInitializeCrossover", [&] {
    const int32_t type = std::min(CrossoverType.value.Get(), static_cast<int32_t>(kSerial));
    YLockable* data = GetDataLock();
    if (data == nullptr) {
      crossoverDirty.store(false, std::memory_order_release);
      CreateCrossover(type, reset);
      return;
    }
    YLock guard(data, true, true);
    crossoverDirty.store(false, std::memory_order_release);
    CreateCrossover(type, reset);
  });
}

void YAudioPluginMB::SplitFrequencies(double* f, int32_t count) const {
  const double rate = SampleRate > 0 ? SampleRate : 48000.0;
  for (int32_t j = 0; j < count; ++j) {
    const double hertz = std::clamp(std::pow(10.0, SplitParameters[j]->GetProcessing()), 20.0, 20000.0);
    f[j] = std::fmin(hertz, kHighestSplit * rate);
  }
}

void YAudioPluginMB::ResizeChannelStates() {
  const size_t channels = static_cast<size_t>(std::max(InputBusCount, 1) * std::max(ChannelStride, 1));
  const int32_t filters = FirFilterCount();
  if (filters == 0) {
    firStates.clear();
    return;
  }
  firStates.resize(channels);
  // Every band takes the same signal unless their gains differ, so a channel's hop is
  // transformed once for all of them.
  const YDoubleFFTScratch* used = FirFilter(0)->scratch.get();
  for (YDoubleFFTScratch* room : {sincScratch.get(), analogFir.scratch.get()}) {
    room->Remember(room == used ? static_cast<int32_t>(channels) : 0);
  }
  for (auto& states : firStates) {
    while (static_cast<int32_t>(states.size()) < filters) states.push_back(std::make_unique<YDoubleFFTFilterState>());
    states.resize(static_cast<size_t>(filters));
    for (int32_t k = 0; k < filters; ++k) {
      // A band whose module weighs an input 0 holds that input's filter (ExtractBand).
      FirFilter(k)->PrepareState(*states[static_cast<size_t>(k)]);
      FirFilter(k)->PrepareHold(*states[static_cast<size_t>(k)]);
    }
  }
}

void YAudioPluginMB::SettleFirStates() {
  const int32_t filters = FirFilterCount();
  for (auto& states : firStates) {
    for (int32_t k = 0; k < filters && k < static_cast<int32_t>(states.size()); ++k) {
      FirFilter(k)->Settle(*states[static_cast<size_t>(k)]);
    }
  }
}

int32_t YAudioPluginMB::FirFilterCount() const {
  if (effectiveType == kAnalogLP) return static_cast<int32_t>(analogFir.filters.size());
  if (effectiveType == kLinearPhase || effectiveType == kHybrid) return static_cast<int32_t>(sincFir.size());
  return 0;
}

YDoubleFFTFilter* YAudioPluginMB::FirFilter(int32_t band) {
  if (band < 0) return nullptr;
  if (effectiveType == kAnalogLP) {
    return band < static_cast<int32_t>(analogFir.filters.size()) ? analogFir.filters[static_cast<size_t>(band)].get()
                                                                  : nullptr;
  }
  return band < static_cast<int32_t>(sincFir.size()) ? sincFir[static_cast<size_t>(band)].get() : nullptr;
}

void YAudioPluginMB::AddTapConvolution(double* h, const double* x, const double* c, int32_t n) {
  // Three long convolutions make most of a design's cost, which the first instance of a
  // process pays while it loads; the wide build halves it with the same bits.
  static const bool wide = GetProcessorLevel() >= 7;
  if (wide) {
    ytapconvolution::AddAvx(h, x, c, n);
  } else {
    ytapconvolution::AddBaseline(h, x, c, n);
  }
}

void YAudioPluginMB::DesignSincFilters(const double* f, double rate, int32_t a, bool hybrid) {
  const int32_t bands = activeBandCount;
  const auto known = FindSincDesign(f, rate, a, hybrid, bands);
  const bool whole = static_cast<int32_t>(known.size()) == bands &&
                     std::all_of(known.begin(), known.end(), [a](const auto& s) {
                       return static_cast<int32_t>(s->taps.size()) == a + 1;
                     });
  if (whole) {
    while (static_cast<int32_t>(sincFir.size()) < bands) sincFir.push_back(std::make_unique<YDoubleFFTFilter>());
    sincFir.resize(static_cast<size_t>(bands));
    for (int32_t b = 0; b < bands; ++b) {
      YDoubleFFTFilter& fir = *sincFir[static_cast<size_t>(b)];
      const YDoubleKernelSpectrum& spectrum = *known[static_cast<size_t>(b)];
      // The taps as the design makes them, so that the preparation finds their spectrum: all
      // a + 1 of them, so nothing of the kernel is left to clear.
      fir.SetKernelLength(a + 1);
      std::copy(spectrum.taps.begin(), spectrum.taps.end(), fir.kernel.data);
      fir.spectrum = known[static_cast<size_t>(b)];
      fir.ShareScratch(sincScratch);
      fir.PrepareKernel();
      fir.kernel.Free();
    }
    return;
  }
  const int32_t taps = a / 2 + 1;
  const int32_t centre = taps / 2;
  // The low-pass of every split, L taps centred at L / 2.
  std::vector<std::vector<double>> lowPasses(static_cast<size_t>(bands - 1));
  YFFTFilter design;
  for (int32_t s = 1; s + 1 < bands; ++s) {
    design.DesignLowPass(f[s], rate, taps, hybrid ? f[s] : -1.0, true);
    Taps(design, lowPasses[static_cast<size_t>(s)]);
  }
  // The lowest split has the whole a + 1 taps and a window whose transition starts at half
  // its frequency: L taps at full attenuation spread their transition over about 500 Hz at
  // 48 kHz, so a split at 120 Hz let its 60 Hz through the band above at -15 dB and that band
  // never crossed. Its band above is its difference from the next low-pass, which fits the
  // same a + 1 taps where the product with the complement would not; the bands still add up.
  std::vector<double> lowest;
  {
    YFFTFilter longest;
    const double span = std::min(f[0], 0.5 * rate - f[0]);
    longest.window.parameter =
        std::min(YFFTFilter::kDefaultWindowParameter, 8.0 + YFFTFilter::kKaiserLengthFactor * a * span / rate);
    longest.DesignLowPass(f[0], rate, a + 1, hybrid ? f[0] : -1.0, true);
    Taps(longest, lowest);
  }
  while (static_cast<int32_t>(sincFir.size()) < bands) sincFir.push_back(std::make_unique<YDoubleFFTFilter>());
  sincFir.resize(static_cast<size_t>(bands));
  // Every band a + 1 taps centred at a / 2: the short outer bands moved right by a / 4, the
  // inner ones above the second split the product of a low-pass and the complement of the
  // split below, which is the linear convolution of the two.
  std::vector<double> complement(static_cast<size_t>(taps));
  for (int32_t b = 0; b < bands; ++b) {
    YDoubleFFTFilter& fir = *sincFir[static_cast<size_t>(b)];
    fir.SetKernelLength(a + 1);
    double* h = fir.kernel.data;
    std::fill(h, h + a + 1, 0.0);
    if (b == 0) {
      std::copy(lowest.begin(), lowest.end(), h);
    } else if (b == 1) {
      if (bands > 2) {
        const std::vector<double>& low = lowPasses[1];
        for (int32_t i = 0; i < taps; ++i) h[i + a / 4] = low[static_cast<size_t>(i)];
      } else {
        h[a / 2] = 1.0;
      }
      for (int32_t i = 0; i <= a; ++i) h[i] -= lowest[static_cast<size_t>(i)];
    } else {
      const std::vector<double>& below = lowPasses[static_cast<size_t>(b) - 1];
      for (int32_t i = 0; i < taps; ++i) complement[static_cast<size_t>(i)] = -below[static_cast<size_t>(i)];
      complement[static_cast<size_t>(centre)] += 1.0;
      if (b == bands - 1) {
        for (int32_t i = 0; i < taps; ++i) h[i + a / 4] = complement[static_cast<size_t>(i)];
      } else {
        AddTapConvolution(h, lowPasses[static_cast<size_t>(b)].data(), complement.data(), taps);
      }
    }
    fir.ShareScratch(sincScratch);
    fir.PrepareKernel();
    // The taps stay with the spectrum, which the instances share; nothing reads the filter's
    // own copy again before the next design writes it anew.
    fir.kernel.Free();
  }
  KeepSincDesign(f, rate, a, hybrid, bands, sincFir);
}

void YAudioPluginMB::SetSplitDisplays(int32_t type) {
  YValue* display = nullptr;
  if (type == kLevel || type == kSpectrum) {
    display = &LevelDisplayValue;
  } else if (type == kPanorama) {
    display = &PanoramaDisplayValue;
  } else if (type >= kMidSide) {
    display = &ProportionDisplayValue;
  }
  for (YCrossoverSplitParameter* split : SplitParameters) split->SetDisplay(display);
}

void YAudioPluginMB::CreateCrossover(int32_t type, bool reset) {
  type = std::clamp(type, 0, static_cast<int32_t>(kSerial));
  const int32_t bands = std::clamp(activeBandCount, 1, std::max(BandModules.count, 1));
  const double rate = SampleRate > 0 ? SampleRate : 48000.0;
  const size_t channels = static_cast<size_t>(std::max(InputBusCount, 1) * std::max(ChannelStride, 1));
  if (bands < 2) {
    if (BandModules.count > 0) BandModules[0]->SetBandMask(0xFFFFFFFFu);
    iirStates.clear();
    firStates.clear();
    spectralSplitters.clear();
    crossoverLatency = 0;
    effectiveType = type;
  } else {
    const int32_t slots = BandModules.count;
    const uint32_t upper = slots >= 32 ? 0u : ~((1u << slots) - 1u);
    for (int32_t i = 0; i < bands; ++i) BandModules[i]->SetBandMask((1u << std::min(i, 31)) | upper);
    double values[32];
    for (int32_t j = 0; j + 1 < bands; ++j) values[j] = SplitParameters[j]->GetProcessing();
    if (type >= kLevel) {
      iirStates.clear();
      firStates.clear();
      if (type <= kParallel) spectralSplitters.clear();
      crossoverLatency = 0;
      double positions[32];
      for (int32_t j = 0; j + 1 < bands; ++j) positions[j] = values[j] * 0.3333333333333333 - 0.4336766652213271;
      const double s = LevelSlope.GetProcessing();
      const double slope = 10.0 * s * s * s + 0.1;
      if (type == kLevel) {
        YArray<double, 8> thresholds;
        for (int32_t j = 0; j + 1 < bands; ++j) thresholds.Add(PositionDecibels(positions[j]));
        levelTable.Setup(bands, thresholds, slope);
      } else if (type == kPanorama || type == kMidSide) {
        if (reset) {
          stereoWeights.bandCount = 0;
          std::fill(stereoWeights.ramp.begin(), stereoWeights.ramp.end(), 0);
        }
        stereoWeights.Setup(bands, positions, type == kMidSide);
      } else if (type == kSpectrum || type == kTonalTransient) {
        YSpectralSplitterSettings splitSettings;
        const double r = SpectralResolution.GetProcessing();
        splitSettings.mode = type - kSpectrum;
        splitSettings.channels = std::max(GetInternalChannelCount(), 1);
        splitSettings.maximumChannels = ChannelStride;
        splitSettings.fftSize =
            NearestPowerOfTwo(rate / 48000.0 * std::pow(2.0, 9.0 + std::nearbyint(4.0 * r)));
        splitSettings.overlap = 0.6 + 0.3 * r;
        splitSettings.bandCount = bands;
        splitSettings.sampleRate = rate;
        for (int32_t j = 0; j + 1 < bands; ++j)
          splitSettings.splitLevels.Add(PositionDecibels(positions[j]));
        splitSettings.levelSlope = slope;
        splitSettings.tone = Tone.GetProcessing();
        const double m = Smoothing.GetProcessing();
        splitSettings.smoothing =
            static_cast<int32_t>(std::nearbyint(m * m * 0.25 * splitSettings.fftSize));
        splitSettings.transientTime = TransientResolution.GetProcessing();
        splitSettings.transientRelease = TransientRelease.GetProcessing();
        splitSettings.spreadPeaks = true;
        const size_t buses = static_cast<size_t>(std::max(InputBusCount, 1));
        while (spectralSplitters.size() < buses) spectralSplitters.push_back(std::make_unique<YSpectralSplitter>());
        spectralSplitters.resize(buses);
        for (auto& splitter : spectralSplitters) {
          splitter->Configure(splitSettings);
          if (reset) splitter->ResetAll();
        }
        crossoverLatency = spectralSplitters[0]->GetLatency();
      }
      effectiveType = type;
    } else {
      spectralSplitters.clear();
      double f[32];
      SplitFrequencies(f, bands - 1);
      const int32_t slope = std::clamp(Slope.value.Get(), 0, kSlopeCount - 1);
      const int32_t effective = type == kAnalogLP && slope < 2 ? kAnalog : type;
      if (effective <= kAnalogLP) iirBank.Setup(bands, f, rate, slope);
      if (effective == kAnalog) {
        while (iirStates.size() < channels) iirStates.push_back(std::make_unique<YCrossoverBand>());
        iirStates.resize(channels);
        for (auto& state : iirStates) {
          if (reset) state->Clear();
          state->SetBandCount(bands);
          if (state->carry.count < kPiece) {
            // Written by a block before it is read: zeroed room stays untouched until then.
            if (state->carry.capacity < kPiece) {
              state->carry.count = 0;
              state->carry.SetCapacityZeroed(kPiece);
            }
            state->carry.count = kPiece;
          }
        }
        firStates.clear();
        crossoverLatency = 0;
        effectiveType = effective;
      } else {
        // States the new design keeps first make the transforms their held hops put off,
        // with the kernels those hops came under.
        if (!reset) SettleFirStates();
        if (effective == kAnalogLP) {
          const int32_t c = NearestPowerOfTwo((std::max(slope, 4) * 2048.0 - 6144.0) * rate / 48000.0);
          analogFir.Design(bands, iirBank, c);
          MakeZeroPhase(analogFir);
        } else {
          const int32_t a = NearestPowerOfTwo(0.042666666666666665 * rate);
          DesignSincFilters(f, rate, a, effective == kHybrid);
        }
        iirStates.clear();
        effectiveType = effective;
        if (reset) firStates.clear();
        ResizeChannelStates();
        crossoverLatency = FirFilter(0)->GetLatency();
      }
    }
  }
  if (firStates.empty()) {
    for (YDoubleFFTScratch* room : {sincScratch.get(), analogFir.scratch.get()}) room->Remember(0);
  }
  builtBandCount = bands;
  builtType = type;
  firStatesFresh = reset;
  SetSplitDisplays(effectiveType);
}
