/*
 * Produces the random but repeatable values that configure the processors of one channel: input
 * gains, output gains and prime delay lengths. Update restarts the reading positions, finds out
 * how many values the processor tree needs, and redraws the lists only if the settings or counts
 * have changed. The first channel gets its counts from the tree's Prepare; a later one copies them
 * from the previous channel and may blend its values with that channel's, so channels must be
 * updated in order. A prime table built on first use serves all states.
 */
#include "algorithm/yalgorithmsettings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "algorithm/yalgorithmprocessor.h"
#include "core/yexception.h"
#include "core/yformatter.h"

namespace {

constexpr int32_t kLargestPrimeBelow10000Index = 1228;  // 9973
// As indices start at 0, the entry at this index is 10007, the first prime above 10000.
constexpr int32_t kPrimesBelow10000 = 1229;
constexpr double kLnThousandth = -6.907755278982137;
// Widths from here up count as full, which skips the blend with the previous channel.
constexpr double kNearlyOne = 0.9999999999;

std::array<int32_t, kPrimeCount> BuildPrimes() {
  std::array<int32_t, kPrimeCount> primes{};
  constexpr int32_t kLimit = 104730;
  // A byte a number: the packed bits of std::vector<bool> made this sieve 3.7 M instructions
  // of the first instance's set-up. It stays a run-time sieve: at compile time it exceeds
  // clang's step limit for constant evaluation (the fuzz build's compiler).
  // Only odd numbers are marked and looked at past 2.
  std::vector<unsigned char> composite(kLimit, 0);
  primes[0] = 2;
  int32_t found = 1;
  for (int32_t n = 3; n < kLimit && found < kPrimeCount; n += 2) {
    if (composite[n] != 0) continue;
    primes[found++] = n;
    // Smaller multiples of n already have a smaller prime factor, so marking starts at n * n; the
    // step of 2n passes over even numbers. For 3 it marks 9, 15, 21. The 64-bit type is needed
    // because n * n exceeds 32 bits from 46341 on.
    for (int64_t m = int64_t{n} * n; m < kLimit; m += 2 * int64_t{n}) composite[m] = 1;
  }
  return primes;
}

// Nearest integer (ties to even) of a length, kept within 0 .. kMaxDelayLength; NaN gives 0.
int32_t RoundLength(double x) {
  // Written as a negated comparison so that NaN is caught too.
  if (!(x > 0)) return 0;
  const double r = std::nearbyint(x);
  // The limit is tested on the double, because converting a value outside the integer range is
  // undefined.
  return r >= YAlgorithmChannelState::kMaxDelayLength
             ? YAlgorithmChannelState::kMaxDelayLength
             : static_cast<int32_t>(r);
}

// A table fraction kept within 0 .. 1; NaN gives 0.
double ClampFraction(double x) { return x > 0 ? (x < 1 ? x : 1.0) : 0.0; }

// False when either value is NaN, and for two equal infinities, so such settings cause a redraw at
// each update.
bool Near(double a, double b) { return std::fabs(a - b) < 1e-10; }

// Deals g groups over a sorted list: group j receives the entries j, j + g, j + 2g, ...
template <typename T>
void Deal(T* values, int32_t count, int32_t groups) {
  if (groups < 1) return;
  // Entries that do not fill a whole round stay at the end. Seven sorted values 1 to 7 in 3 groups
  // become 1 4 2 5 3 6 7.
  const int32_t n = count / groups;
  if (n < 2) return;
  std::vector<T> sorted(values, values + groups * n);
  int32_t out = 0;
  for (int32_t j = 0; j < groups; ++j) {
    for (int32_t i = 0; i < n; ++i) values[out++] = sorted[j + i * groups];
  }
}

template <typename List, typename SortUp, typename SortDown>
void OrderList(List& list, int32_t mode, SortUp&& up, SortDown&& down) {
  // Modes 1 to 4 sort upwards and deal into that many groups; from 5 on the sort is downwards with
  // mode - 4 groups. Mode 5 is thus a plain descending list and mode 6 deals it into two groups.
  // Mode 0 or less keeps the drawn order.
  if (mode <= 0) return;
  int32_t groups = 1;
  if (mode <= 4) {
    up();
    groups = mode;
  } else {
    down();
    groups = mode - 4;
  }
  if (groups >= 2) Deal(list.data, list.count, groups);
}

void Resize(YIntArray& list, int32_t n) {
  list.SetCapacity(YIntArray::FittedCapacity(n));
  for (int32_t i = list.count; i < n; ++i) list.data[i] = 0;
  list.count = n;
  list.SetCapacity(YIntArray::FittedCapacity(n));
}

void Resize(YFloatArray& list, int32_t n) {
  list.SetCapacity(YFloatArray::FittedCapacity(n));
  for (int32_t i = list.count; i < n; ++i) list.data[i] = 0.0f;
  list.count = n;
  list.SetCapacity(YFloatArray::FittedCapacity(n));
}

}  // namespace

const int32_t* PrimeTable() {
  // A function-local static is initialised once, at the first call, even if several threads arrive
  // together.
  static const std::array<int32_t, kPrimeCount> primes = BuildPrimes();
  return primes.data();
}

// Gives the smallest prime at or above n up to 10007: 10 becomes 11 and 9980 becomes 10007. Larger
// values come back unchanged, prime or not.
int32_t SnapToPrime(int32_t n) {
  if (n <= 2) return 2;
  const int32_t* primes = PrimeTable();
  if (n <= primes[kLargestPrimeBelow10000Index]) {
    return *std::lower_bound(primes, primes + kPrimesBelow10000, n);
  }
  if (n <= 10006) return primes[kPrimesBelow10000];
  return n;
}

void OrderDelays(YIntArray& list, int32_t mode) {
  OrderList(
      list, mode,
      [&] { list.Sort([](const int32_t* a, const int32_t* b) { return *a > *b ? 1 : 0; }); },
      [&] { list.Sort([](const int32_t* a, const int32_t* b) { return *b > *a ? 1 : 0; }); });
}

void OrderGains(YFloatArray& list, int32_t mode) {
  OrderList(
      list, mode, [&] { list.SortByMagnitudeAscending(); },
      [&] { list.SortByMagnitudeDescending(); });
}

// The lists still have the sizes of the last redraw while counts already holds the new demand, so
// a changed processor tree is noticed even when all settings match.
bool YAlgorithmChannelState::SameSettings(const YAlgorithmSettings& s) const {
  const YAlgorithmSettings& o = settings;
  return s.DrawChannelDelays == o.DrawChannelDelays && s.UseChannelSeed == o.UseChannelSeed &&
         s.Fixed48k == o.Fixed48k && DelayLengths.count == counts[2] &&
         InputGains.count == counts[0] && OutputGains.count == counts[1] &&
         s.Complexity == o.Complexity && s.Seed == o.Seed && s.DelayOrder == o.DelayOrder &&
         s.InputGainOrder == o.InputGainOrder && s.OutputGainOrder == o.OutputGainOrder &&
         s.DampLowInterval == o.DampLowInterval && s.DampHighInterval == o.DampHighInterval &&
         s.DampLow == o.DampLow && s.DampHigh == o.DampHigh && Near(s.Length, o.Length) &&
         Near(s.SampleRate, o.SampleRate) && Near(s.Size, o.Size) &&
         Near(s.DelayFocus, o.DelayFocus) && Near(s.InputGainShape, o.InputGainShape) &&
         Near(s.OutputGainShape, o.OutputGainShape) && Near(s.DelayWidth, o.DelayWidth) &&
         Near(s.InputGainWidth, o.InputGainWidth) &&
         Near(s.OutputGainWidth, o.OutputGainWidth) && Near(s.DelayMin, o.DelayMin) &&
         Near(s.DelayMax, o.DelayMax) && Near(s.DampLowFrequency, o.DampLowFrequency) &&
         Near(s.DampHighFrequency, o.DampHighFrequency) && Near(s.DampLowQ, o.DampLowQ) &&
         Near(s.DampHighQ, o.DampHighQ) && Near(s.DampLowGain, o.DampLowGain) &&
         Near(s.DampHighGain, o.DampHighGain) && Near(s.PitchShift, o.PitchShift);
}

void YAlgorithmChannelState::Forget() {
  settings = YAlgorithmSettings{};
  DelayLengths.count = 0;
  InputGains.count = 0;
  OutputGains.count = 0;
  nextDelay = 0;
  claimedDelaySamples = 0;
  nextInputGain = 0;
  nextOutputGain = 0;
  DecayPerSample = 0.0;
  Random = 0;
  std::fill(counts, counts + 3, 0);
  fresh = true;
}

bool YAlgorithmChannelState::Update(YAlgorithmProcessor* root,
                                    const YAlgorithmSettings& newSettings,
                                    uint32_t channelSeed,
                                    const YAlgorithmChannelState* previous) {
  // The positions restart even when nothing is redrawn, because the processors take their values
  // from the beginning again.
  nextDelay = 0;
  nextInputGain = 0;
  nextOutputGain = 0;
  claimedDelaySamples = 0;
  const uint32_t seed = static_cast<uint32_t>(newSettings.Seed);
  // Without UseChannelSeed the channel seed is left out, so all channels start from the same
  // value.
  Random = (newSettings.UseChannelSeed ? channelSeed : 0u) ^ seed ^ 0xAAAAAAAu;
  if (previous != nullptr) {
    std::copy(previous->counts, previous->counts + 3, counts);
  } else {
    YAlgorithmCounts prepared;
    // Prepare changes the structure of the shared tree, so it runs only for the channel without a
    // predecessor. Without a root all counts stay 0.
    if (root != nullptr) root->Prepare(newSettings, prepared);
    counts[0] = prepared.inputGains;
    counts[1] = prepared.outputGains;
    counts[2] = prepared.delays;
  }
  // Drawing distinct delays compares each with those before it, so the work grows with the
  // square of the count.
  for (int32_t count : counts) {
    // Checked before the settings and lists are replaced, so a refusal leaves those as they were.
    if (count > kMaxListEntries) {
      throw YException(YString(), YFormatter(YString("An algorithm of more than {0} delay lines cannot be accepted."))
                                      .Arg(YString::FromInteger(kMaxListEntries)),
                       0);
    }
  }
  // A fresh state always regenerates, even when the settings equal its empty copy.
  if (!fresh && SameSettings(newSettings)) return false;
  fresh = false;

  // Stored before drawing, since DrawDelays reads its parameters from this member.
  settings = newSettings;
  Resize(InputGains, counts[0]);
  Resize(OutputGains, counts[1]);
  Resize(DelayLengths, counts[2]);
  if (counts[0] > 0) {
    // The constant differs from the one used for the output gains, so the two lists start from
    // different seeds.
    DrawGains(InputGains, previous ? &previous->InputGains : nullptr, settings.InputGainWidth,
              channelSeed ^ seed ^ 0x7777777u, settings.InputGainShape, settings.InputGainOrder);
  }
  if (counts[1] > 0) {
    DrawGains(OutputGains, previous ? &previous->OutputGains : nullptr,
              settings.OutputGainWidth, channelSeed ^ seed ^ 0x3333333u,
              settings.OutputGainShape, settings.OutputGainOrder);
  }
  if (counts[2] > 0) DrawDelays(channelSeed, previous);
  double loop = settings.SampleRate * settings.Length;
  // Also catches NaN, so the division below has a divisor of at least 1.
  if (!(loop >= 1)) loop = 1;
  // The logarithm of the gain per sample that reaches 0.001 (-60 dB) after loop samples.
  // SampleRate 48000 and Length 2 give 96000 samples and about -0.000072.
  DecayPerSample = kLnThousandth / loop;
  return true;
}

int32_t YAlgorithmChannelState::ClaimDelaySamples(int32_t length) {
  // Adds up over one Update of the channel, so the limit applies to all delay lines together;
  // negative lengths add nothing.
  claimedDelaySamples += length > 0 ? length : 0;
  if (claimedDelaySamples > kMaxDelaySamples) {
    throw YException(YString(),
                     YFormatter(YString("An algorithm of more than {0} samples of delay per channel cannot be accepted."))
                         .Arg(YString::FromInteger(kMaxDelaySamples)),
                     0);
  }
  return length;
}

void YAlgorithmChannelState::DrawGains(YFloatArray& list, const YFloatArray* previous,
                                       double width, uint32_t seed, double shape,
                                       int32_t order) const {
  const int32_t n = list.count;
  const bool hasPrevious = previous != nullptr && previous->count >= n;
  // At zero width the channel repeats the previous one's gains, which are already in order.
  if (hasPrevious && width < 1e-10) {
    std::copy(previous->data, previous->data + n, list.data);
    return;
  }
  uint64_t generator = seed;
  // Shape 0 leaves the values as drawn; shape 1 squares them, so 0.5 becomes 0.25 and -0.5 becomes
  // -0.25.
  const double p = std::exp2(shape);
  for (int32_t i = 0; i < n; ++i) {
    const double s = YAlgorithmRandom::Signed(generator);
    // The sign is handled apart from the power, because a negative base with a fractional exponent
    // gives NaN.
    const double v = s > 0 ? std::pow(s, p) : -std::pow(-s, p);
    float f = static_cast<float>(v);
    // NaN (from a NaN shape) becomes 0 as well.
    f = f > 1.0f ? 1.0f : (f < -1.0f ? -1.0f : (f == f ? f : 0.0f));
    list.data[i] = f;
  }
  OrderGains(list, order);
  if (hasPrevious && width < kNearlyOne) {
    for (int32_t i = 0; i < n; ++i) {
      const double before = previous->data[i];
      // Blending follows the ordering, so gains of equal rank are mixed. A new 0.8 and a previous
      // 0.4 at width 0.25 give 0.5.
      list.data[i] = static_cast<float>((list.data[i] - before) * width + before);
    }
  }
}

void YAlgorithmChannelState::DrawDelays(uint32_t channelSeed,
                                        const YAlgorithmChannelState* previous) {
  const int32_t n = DelayLengths.count;
  int32_t* lengths = DelayLengths.data;
  const double v = settings.DelayWidth * settings.DelayWidth;
  const bool hasPrevious = previous != nullptr && previous->DelayLengths.count >= n;
  const int32_t* before = hasPrevious ? previous->DelayLengths.data : nullptr;
  uint64_t generator = channelSeed ^ static_cast<uint32_t>(settings.Seed);
  // Instead of drawing new lengths, this path varies the previous channel's by a factor of 2 to
  // the power s * v. With v 0.25 and s 0.5, 1009 becomes 1100 and then the prime 1103. The
  // ordering step is not applied here.
  if (hasPrevious && !settings.DrawChannelDelays && v < kNearlyOne) {
    for (int32_t k = 0; k < n; ++k) {
      const double s = YAlgorithmRandom::Signed(generator);
      lengths[k] = SnapToPrime(RoundLength(std::exp2(s * v) * before[k]));
    }
    return;
  }
  const int32_t* primes = PrimeTable();
  // The constant is 1/48000, so a rate of 96000 doubles the lengths.
  const double rateFactor = settings.Fixed48k ? 1.0 : settings.SampleRate * 2.0833333333333333e-05;
  // Size 0.475 gives a scale of exactly 1 at 48000.
  const double scale = rateFactor * (2.0 * settings.Size + 0.05);
  const double focus = std::exp2(settings.DelayFocus);
  const int32_t low = static_cast<int32_t>(ClampFraction(settings.DelayMin) * kPrimesBelow10000);
  // Negative when DelayMax lies below DelayMin; the steps then run downwards from low.
  const int32_t span =
      static_cast<int32_t>(ClampFraction(settings.DelayMax) * kPrimesBelow10000) - low;
  for (int32_t k = 0; k < n; ++k) {
    const double z = YAlgorithmRandom::Uniform(generator);
    double step = std::nearbyint(std::pow(z, focus) * span);
    if (!(step == step)) step = 0;  // NaN focus
    int32_t index = low + static_cast<int32_t>(std::clamp(step, -1229.0, 1229.0));
    index = std::clamp(index, 0, kPrimesBelow10000);
    if (k > 0 && index <= 9998) {
      while (index < 9999 && std::find(lengths, lengths + k, primes[index]) != lengths + k) {
        ++index;
      }
    }
    int32_t length = primes[index];
    // Table entries are prime already, so only scaled ones need snapping: 1009 at scale 2 becomes
    // 2018 and then 2027.
    if (!(std::fabs(scale - 1.0) < 1e-10)) length = SnapToPrime(RoundLength(length * scale));
    lengths[k] = length;
  }
  OrderDelays(DelayLengths, settings.DelayOrder);
  if (hasPrevious && v < kNearlyOne) {
    for (int32_t k = 0; k < n; ++k) {
      // Blending can land on any number, so the result is snapped again: 2003 and a previous 1009
      // at v 0.25 give 1257.5, rounded to 1258, then 1259.
      lengths[k] = SnapToPrime(
          RoundLength(static_cast<double>(lengths[k] - before[k]) * v + before[k]));
    }
  }
}
