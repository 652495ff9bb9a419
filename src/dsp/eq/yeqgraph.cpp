/*
 * Turns an EQ graph's cut settings and bands into biquad sections. UpdateFilters designs the cut
 * stages first, then fills Filters with the listening band-pass, the soloed band or the enabled,
 * unmuted bands. DesignEqBandFilters expands one band into its sections, and AppendSection adds
 * each at the running count. FilterCount, not the array's size, tells how many entries are in use.
 * Redesigned stays set until NotifyRedesigned turns it into a repaint.
 */
#include "dsp/eq/yeqgraph.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSqrtHalf = 0.7071067811865476;

// Sections may only sit below the Nyquist frequency; a cut frequency above this share of
// the rate leaves its stage off.
constexpr double kCutLimit = 0.499;

// The solo design of a pass type runs its complement, so that what the band removes is heard.
int32_t ComplementaryType(int32_t type) {
  switch (type) {
    case YEqBandType::LowPass:
      return YEqBandType::HighPass;
    case YEqBandType::HighPass:
      return YEqBandType::LowPass;
    case YEqBandType::LowPass6:
      return YEqBandType::HighPass6;
    case YEqBandType::HighPass6:
      return YEqBandType::LowPass6;
    default:
      return type;  // the band-pass
  }
}

// Designs one cut stage: the number of sections code gives, all at frequency.
int32_t DesignCutStage(YBiquad* sections, int32_t code, double frequency, double rate,
                       YBiquadType firstOrderType, YBiquadType secondOrderType) {
  if (code == 1) {
    sections[0].Setup(firstOrderType, 0, frequency, rate, kSqrtHalf);
    return 1;
  }
  // Codes outside the table's rows design nothing rather than reading past it.
  if (code < 2 || code > kEqCutCodeMax) return 0;
  // Code 4 gives three second-order sections, which take q[0] to q[2] of table row 2.
  const int32_t n = code - 1;
  const YButterworthQRow& row = ButterworthQTable[n - 1];
  for (int32_t k = 0; k < n; ++k) {
    sections[k].Setup(secondOrderType, 0, frequency, rate, row.q[k]);
  }
  return n;
}

}  // namespace

YEqGraph::YEqGraph() {
  Bands.XMin = kEqXMin;
  Bands.XMax = kEqXMax;
  Bands.YMin = -24;
  Bands.YMax = 24;
}

YEqGraph::~YEqGraph() = default;

void YEqGraph::SetSampleRate(int32_t channelCount, double rate) {
  SampleRate = rate;
  ChannelCount = channelCount;
  for (YEqBand* band : Bands) band->SetCurrentToTargets();
  Dirty = true;
  RateChanged = true;
}

void YEqGraph::UpdateFilters() {
  // Also false for NaN: before set-up the sections stay as they are.
  if (!(SampleRate >= 1.0)) return;
  // Held for the whole redesign, since FilterCount drops to 0 and grows again while the sections
  // are rewritten.
  YLock lock(Lock, false, true);
  UpdateCutFilters();
  FilterCount = 0;

  const int32_t available = std::min(BandCount, Bands.GetCount());
  int32_t first = 0;
  int32_t last = available - 1;
  if (IsSoloing()) {
    // A selection of -1 becomes band 0; with no bands at all, the i < available test below still
    // designs nothing.
    first = std::max(0, std::min(SelectedBand, BandCount - 1));
    last = first;
  }

  if (Listening) {
    // The array grows but does not shrink here, so entries past FilterCount may hold sections of
    // an earlier design.
    Filters.SetCount(std::max(1, Filters.GetCount()), false);
    YEqFilter& entry = *Filters[0];
    entry.Setup(YBiquadType::BandPass, 0, std::min(ListenFrequency, 0.499 * SampleRate),
                SampleRate, EqWidthToQ(ListenWidth));
    entry.left = 1;
    entry.right = 1;
    entry.band = nullptr;
    FilterCount = 1;
  } else {
    for (int32_t i = first; i <= last && i < available; ++i) {
      YEqBand* band = Bands[i];
      // Applies to a soloed band as well: disabled or muted, it leaves no sections.
      if (band->Enabled && !band->Mute) DesignEqBandFilters(band, Filters, FilterCount);
    }
  }
  Redesigned = true;
}

void YEqGraph::UpdateCutFilters() {
  HighPassActive = false;
  LowPassActive = false;
  // Listening and solo bypass both cut stages, so that only the chosen band shapes the sound.
  if (!Listening && !IsSoloing()) {
    if (HighPassFrequency) {
      const double f = std::pow(10.0, HighPassFrequency->value);
      // The parameter holds log10 of Hz, so the bottom of its range means off: 1.301 is about 20
      // Hz and designs no stage.
      if (f >= 21) {
        // A cut too high for the rate is switched off, not moved down: at 32000 Hz the limit is
        // 15968 Hz.
        HighPassActive = f <= kCutLimit * SampleRate;
        if (HighPassActive) {
          const int32_t code = HighPassType ? HighPassType->value : 0;
          HighPassSections = DesignCutStage(HighPassFilters, code, f, SampleRate,
                                            YBiquadType::HighPass6, YBiquadType::HighPass);
        }
      }
    }
    if (LowPassFrequency) {
      const double f = std::pow(10.0, LowPassFrequency->value);
      if (f > 19999) {
        LowPassActive = false;
      } else {
        LowPassActive = f <= kCutLimit * SampleRate;
        if (LowPassActive) {
          const int32_t code = LowPassType ? LowPassType->value : 0;
          LowPassSections = DesignCutStage(LowPassFilters, code, f, SampleRate,
                                           YBiquadType::LowPass6, YBiquadType::LowPass);
        }
      }
    }
  }

  YEventLock eventLock;
  // With an event still pending no second one is posted, so a run of redesigns reaches the
  // handlers as one notification.
  if (FiltersChanged.GetHandlerCount() > 0 && FiltersChanged.GetPendingCount() == 0) {
    YEventArgs args{nullptr, this, nullptr};
    FiltersChanged.Post(&GlobalEventQueue, &args);
  }
}

YEqFilter& YEqGraph::AppendSection(YEqBand* band, YBiquadArray& filters, int32_t& count,
                                   int32_t type, double gain, double frequency, double q) {
  filters.SetCount(std::max(count + 1, filters.GetCount()), false);
  YEqFilter& entry = *filters[count];
  // A band's type is also the type of its sections.
  entry.Setup(static_cast<YBiquadType>(type), gain, frequency, SampleRate, q);
  entry.band = band;
  entry.left = band->Left ? 1 : 0;
  entry.right = band->Right ? 1 : 0;
  ++count;
  return entry;
}

void YEqGraph::DesignEqBandFilters(YEqBand* band, YBiquadArray& filters, int32_t& count) {
  const double rate = SampleRate;
  double q = EqWidthToQ(band->CurrentWidth);
  double gain = band->CurrentY;
  double f1 = std::pow(10.0, band->CurrentX);
  f1 = std::min(f1, rate / 2 - 1);
  // Applied after the upper limit, so 20 Hz wins if the two ever conflict.
  f1 = std::max(f1, 20.0);

  const int32_t type = band->Type;
  int32_t n = 0;
  if (type >= YEqBandType::LowPass && type <= YEqBandType::AllPass) {
    // Each further section is gated by one harmonic flag, so the order stops at the flags.
    n = std::min(band->Order, kEqHarmonicFlags) + 1;
  } else if (type >= YEqBandType::Peak && type <= YEqBandType::HighShelf) {
    n = std::min(band->HarmonicsMaxCount, kEqHarmonicFlags) + 1;
  }
  n = std::max(n, 0);

  if (IsSoloing()) {
    switch (type) {
      case YEqBandType::Peak:
      case YEqBandType::PeakAnalog:
      case YEqBandType::LowShelf:
      case YEqBandType::HighShelf:
      case YEqBandType::Notch:
      case YEqBandType::AllPass: {
        // Raises the linear gain by 1 to make up for the subtraction below: 6 dB is a factor of
        // 1.995, so the section is designed for 2.995, about 9.53 dB.
        const double soloGain = 20 * std::log10(std::pow(10.0, gain / 20) + 1);
        YEqFilter& entry = AppendSection(band, filters, count, type, soloGain, f1, q);
        // H - 1: only what the band adds to the signal passes.
        entry.b0 -= 1;
        // The feedback coefficients are held negated, so adding them subtracts the denominator
        // from the numerator.
        entry.b1 += entry.fa1;
        entry.b2 += entry.fa2;
        break;
      }
      case YEqBandType::LowPass:
      case YEqBandType::HighPass:
      case YEqBandType::LowPass6:
      case YEqBandType::HighPass6:
      case YEqBandType::BandPass:
        // Solo runs all n sections; the harmonic switches that gate the extra ones in normal use
        // are not consulted.
        for (int32_t i = 0; i < n; ++i) {
          AppendSection(band, filters, count, ComplementaryType(type), std::fabs(gain), f1, q);
        }
        break;
      default:
        break;
    }
    return;
  }

  if (n == 0) return;
  AppendSection(band, filters, count, type, gain, f1, q);
  if (type >= YEqBandType::LowPass) {
    // Order 3 gives n = 4 and so three passes, gated by flags 0 to 2; the first section above has
    // no switch.
    for (int32_t i = 0; i + 2 <= n; ++i) {
      if (band->HarmonicEnabled[i]) AppendSection(band, filters, count, type, gain, f1, q);
    }
    return;
  }

  // The harmonic series of the peak and shelf types.
  const bool octaves = std::fabs(band->HarmonicsSemitones - 12) < 1e-10;
  const double ratio = octaves ? 2.0 : std::pow(2.0, band->HarmonicsSemitones / 12);
  // Makes the linear series agree with the spacing: 12 semitones give 1, so harmonics fall at 2,
  // 3, 4 times f1, while 24 give 2, for 4, 9, 16 times.
  const double exponent = std::pow(2.0, band->HarmonicsSemitones / 12) / 2;
  double f = f1;
  for (int32_t i = 0; i + 2 <= n; ++i) {
    // From 12 dB, a depth of 0.5 gives 6, 3, 1.5 dB; a negative depth alternates boost and cut,
    // and depth 0 ends the series at once.
    gain *= band->HarmonicsDepth;
    if (std::fabs(gain) < 0.001) return;
    if (band->HarmonicsLinear) {
      const double k = i + 2;
      f = octaves ? f1 * k : f1 * std::pow(k, exponent);
      // Each harmonic is drawn towards Q 20, the narrowest band: Q 1 becomes 2.9, then 4.61.
      q = 0.9 * q + 2;
    } else {
      f *= ratio;
    }
    // Also ends a series whose frequency went NaN.
    if (!(f < rate / 2)) return;
    // A harmonic switched off still advances gain and frequency, so the later ones keep their
    // places.
    if (band->HarmonicEnabled[i]) AppendSection(band, filters, count, type, gain, f, q);
  }
}

YDetectorChannel::~YDetectorChannel() {
  for (YBiquadState& s : sectionStates) s = YBiquadState{};
  for (YBiquadState& s : highPassStates) s = YBiquadState{};
  for (YBiquadState& s : lowPassStates) s = YBiquadState{};
}

// Clears only the filter memory of one channel; the coefficients belong to the graph's sections
// and stay as designed.
void YEqGraph::ResetChannelState(YDetectorChannel& state) {
  for (YBiquadState& s : state.sectionStates) s = YBiquadState{};
  for (YBiquadState& s : state.highPassStates) s = YBiquadState{};
  for (YBiquadState& s : state.lowPassStates) s = YBiquadState{};
}

void YEqGraph::NotifyRedesigned() {
  if (!Redesigned) return;
  // Cleared even without a view, so a view attached later is not repainted for an earlier
  // redesign.
  Redesigned = false;
  if (View != nullptr) View->Invalidate();
}
