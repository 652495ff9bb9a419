// The figures of data/README.md, measured on what the product renders as a host drives it
// (through its host interface, main input A and side-chain B, 512-sample blocks), each within
// a stated tolerance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "control/ymultiparameter.h"
#include "core/yevent.h"
#include "modules/yeffectmodules.h"
#include "multiband/ymultibandmodules.h"
#include "plugin/test_host.h"
#include "plugin/yaudioplugin.h"
#include "product/ycustomplugin.h"

namespace {

enum Mode : int32_t {
  kFilter, kSpectrum, kMorph, kStereo, kPan, kTransients, kDynamics, kFollower,
  kLiquid, kMulti, kDiffuser, kWash, kBlur, kPitch, kShift, kRedux,
};
const char* const kNames[16] = {"Filter", "Spectrum", "Morph",    "Stereo", "Pan",   "Transients",
                                "Dynamics", "Follower", "Liquid", "Multi",  "Diffuser", "Wash",
                                "Blur",   "Pitch",    "Shift",    "Redux"};

using Stereo = std::vector<std::vector<float>>;

constexpr int32_t kBlock = 512;

// One instance at a rate, as a host has it: stereo A and B in, stereo out.
class Product {
 public:
  explicit Product(double rate) : rate_(rate) {
    RegisterEffectModules();
    RegisterMultibandModules();
    host_.AttachPlugin(new CustomPlugin(YPluginCreationContext(nullptr, YString("Ombrivox"), YString())),
                       YString("Host"));
    host_.SetSampleRate(rate);
    host_.SetChannelCounts(2, 2);
    host_.UpdateChannelConfiguration(false);
    Drain();
  }

  YAudioPlugin& Plugin() { return *host_.GetPlugin(); }

  // The product's multiparameter n as a host sets it, taken up over a few silent blocks.
  void Set(int32_t n, double value) {
    YAudioPlugin& plugin = Plugin();
    plugin.BuildParameterTable(true);
    YParameter* target = &plugin.MultiParameters[n]->GetValueParameter();
    YParameterTable& table = plugin.GetTable();
    for (int32_t row = 0; row < table.GetCount(); ++row) {
      if (table[row].parameter == target) plugin.SetParameterFromHost(0, row, value);
    }
    Settle();
  }
  void SetMode(int32_t mode, double ab, double dryWet = 1) {
    Set(1, mode / 15.0);
    Set(2, dryWet);
    Set(0, ab);
    // What a host's timer does after the chain's latency changed.
    Plugin().RecheckLatency(true, false);
    Settle();
  }

  // Multiparameter n set as a host sets it between two blocks, with no blocks to take it up.
  void SetNow(int32_t n, double value) {
    YParameterTable& table = Plugin().GetTable();
    for (int32_t row = 0; row < table.GetCount(); ++row) {
      if (table[row].parameter == &Plugin().MultiParameters[n]->GetValueParameter()) {
        Plugin().SetParameterFromHost(0, row, value);
      }
    }
  }

  Stereo Render(const Stereo& a, const Stereo& b, int32_t block = kBlock) {
    const size_t length = a[0].size();
    Stereo out(2, std::vector<float>(length));
    std::vector<std::vector<float>> in(4, std::vector<float>(block)), o(2, std::vector<float>(block));
    for (size_t done = 0; done < length; done += static_cast<size_t>(block)) {
      const int32_t n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), length - done));
      for (int32_t c = 0; c < 2; ++c) {
        std::copy_n(a[c].begin() + static_cast<std::ptrdiff_t>(done), n, in[c].begin());
        std::copy_n(b[c].begin() + static_cast<std::ptrdiff_t>(done), n, in[2 + c].begin());
      }
      float* ins[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
      float* outs[2] = {o[0].data(), o[1].data()};
      host_.ProcessAudio(ins, outs, n);
      for (int32_t c = 0; c < 2; ++c) std::copy_n(o[c].begin(), n, out[c].begin() + static_cast<std::ptrdiff_t>(done));
    }
    return out;
  }

  double Rate() const { return rate_; }
  // The latency the plug-in last reported to its host.
  int32_t ReportedLatency() const { return host_.GetReportedLatency(); }

 private:
  static void Drain() {
    for (int32_t pass = 0; pass < 16 && GlobalEventQueue.GetCount() > 0; ++pass) GlobalEventQueue.ExecutePendingEvents();
  }
  // Silent blocks and the event drive, until the parameter glides have ended.
  void Settle() {
    const Stereo silence(2, std::vector<float>(4 * kBlock, 0.0f));
    for (int32_t pass = 0; pass < 3; ++pass) {
      Render(silence, silence);
      Drain();
    }
  }

  double rate_;
  testhost::QuietHost host_;
};

// ---- signals ----

Stereo Sine(double rate, double seconds, double hz, double amplitude) {
  const size_t n = static_cast<size_t>(rate * seconds);
  Stereo x(2, std::vector<float>(n));
  for (size_t i = 0; i < n; ++i) {
    x[0][i] = x[1][i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
  }
  return x;
}

// White noise of the given RMS level, different on each channel and for each seed.
Stereo Noise(double rate, double seconds, double rms, uint32_t seed) {
  const size_t n = static_cast<size_t>(rate * seconds);
  Stereo x(2, std::vector<float>(n));
  uint32_t state = seed;
  for (auto& channel : x) {
    for (float& v : channel) {
      // The sum of four uniform draws: near enough to Gaussian, unit variance.
      double s = 0;
      for (int32_t k = 0; k < 4; ++k) {
        state = state * 1664525u + 1013904223u;
        s += static_cast<double>(state >> 8) / 16777216.0 - 0.5;
      }
      v = static_cast<float>(rms * s * std::sqrt(3.0));
    }
  }
  return x;
}

Stereo Silence(double rate, double seconds) {
  return Stereo(2, std::vector<float>(static_cast<size_t>(rate * seconds), 0.0f));
}

// ---- measures ----

double Db(double x) { return 20 * std::log10(std::max(x, 1e-30)); }

double Peak(const std::vector<float>& x, size_t from, size_t to) {
  double peak = 0;
  for (size_t i = from; i < to; ++i) peak = std::max(peak, std::fabs(static_cast<double>(x[i])));
  return peak;
}

double Rms(const std::vector<float>& x, size_t from, size_t to) {
  double s = 0;
  for (size_t i = from; i < to; ++i) s += static_cast<double>(x[i]) * x[i];
  return std::sqrt(s / static_cast<double>(std::max<size_t>(to - from, 1)));
}

// The amplitude of the partial at hz in x[from, from + n), Hann-windowed.
double Partial(const std::vector<float>& x, double rate, double hz, size_t from, size_t n) {
  std::complex<double> sum = 0;
  double weight = 0;
  const std::complex<double> step = std::polar(1.0, -2 * M_PI * hz / rate);
  std::complex<double> turn = 1;
  for (size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(n));
    sum += w * static_cast<double>(x[from + i]) * turn;
    turn *= step;
    weight += w;
  }
  return 2 * std::abs(sum) / weight;
}

// The frequency of the strongest partial between lo and hi Hz, to a tenth of a hertz.
double PeakFrequency(const std::vector<float>& x, double rate, double lo, double hi, size_t from, size_t n) {
  double best = lo;
  double most = -1;
  for (double step : {2.0, 0.1}) {
    const double start = step == 2.0 ? lo : best - 2;
    const double end = step == 2.0 ? hi : best + 2;
    for (double f = start; f <= end; f += step) {
      const double a = Partial(x, rate, f, from, n);
      if (a > most) most = a, best = f;
    }
  }
  return best;
}

// The delay of y against x, where the two match best, from 0 to `most` samples.
size_t Lag(const std::vector<float>& y, const std::vector<float>& x, size_t at, size_t most) {
  size_t best = 0;
  double bestError = std::numeric_limits<double>::infinity();
  for (size_t lag = 0; lag <= most; ++lag) {
    double error = 0;
    for (size_t i = at; i < at + 2048; ++i) {
      const double d = y[i + lag] - x[i];
      error += d * d;
    }
    if (error < bestError) bestError = error, best = lag;
  }
  return best;
}

}  // namespace

TEST(ModesDesign, ShiftMovesPartialsBy300HzAtItsDefault) {
  // 300 Hz +- 2 Hz: a 440 Hz sine on A comes out at 740 Hz, at every rate.
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    Product p(rate);
    p.SetMode(kShift, 0);
    const Stereo y = p.Render(Sine(rate, 1.2, 440, 0.5), Silence(rate, 1.2));
    const size_t from = static_cast<size_t>(0.4 * rate);
    EXPECT_NEAR(PeakFrequency(y[0], rate, 500, 1000, from, static_cast<size_t>(0.7 * rate)), 740, 2) << rate;
  }
}

TEST(ModesDesign, PitchAndShiftMovePartialsCleanly) {
  // A sine on A, moved by Pitch's octave or Shift's 300 Hz: from 20 Hz to 2 kHz nothing but the
  // moved partial (and what is left of the input's own, 70 dB down) comes within 70 dB of it;
  // frames out of step put sidebands at the frame rate, 45 dB down.
  const double rate = 48000;
  struct Case {
    int32_t mode;
    double from, to;  // Hz
  } cases[] = {{kPitch, 100, 200}, {kPitch, 440, 880}, {kShift, 100, 400}};
  for (const Case& c : cases) {
    Product p(rate);
    p.SetMode(c.mode, 0);
    const Stereo y = p.Render(Sine(rate, 1.2, c.from, 0.25), Silence(rate, 1.2));
    const double partial = Partial(y[0], rate, c.to, 16000, 40000);
    double worst = 0;
    for (double f = 20; f < 2000; f += 2.5) {
      if (std::fabs(f - c.to) > 15 && std::fabs(f - c.from) > 15) worst = std::max(worst, Partial(y[0], rate, f, 16000, 40000));
    }
    EXPECT_LT(Db(worst / partial), -70) << kNames[c.mode] << " " << c.from;
  }
}

TEST(ModesDesign, PitchAndShiftKeepAChordsNotesApart) {
  // An A-major triad moved by Pitch's octave or Shift's 300 Hz: 95 % of its power lies on its
  // three moved notes (52 % did, when its notes shared regions of frames too short for them).
  const double rate = 48000;
  const double notes[3] = {220, 277.18, 329.63};
  Stereo chord = Silence(rate, 1.2);
  for (size_t i = 0; i < chord[0].size(); ++i) {
    double v = 0;
    for (double f : notes) v += 0.1 * std::sin(2 * M_PI * f * static_cast<double>(i) / rate);
    chord[0][i] = chord[1][i] = static_cast<float>(v);
  }
  for (int32_t mode : {kPitch, kShift}) {
    Product p(rate);
    p.SetMode(mode, 0);
    const Stereo y = p.Render(chord, Silence(rate, 1.2));
    double on = 0;
    for (double f : notes) {
      const double a = Partial(y[0], rate, mode == kPitch ? 2 * f : f + 300, 16000, 40000);
      on += a * a / 2;
    }
    const double total = Rms(y[0], 16000, 56000);
    EXPECT_GT(on / (total * total), 0.95) << kNames[mode];
  }
}

TEST(ModesDesign, PitchAndShiftLetALoneClickThrough) {
  // A click alone (a flat spectrum without a peak) comes out as a click, not as silence:
  // within 15 dB of its energy.
  const double rate = 48000;
  for (int32_t mode : {kPitch, kShift}) {
    Product p(rate);
    p.SetMode(mode, 0);
    Stereo x = Silence(rate, 0.4);
    x[0][6000] = x[1][6000] = 0.5f;
    const Stereo y = p.Render(x, Silence(rate, 0.4));
    EXPECT_GT(Db(Rms(y[0], 0, y[0].size()) / Rms(x[0], 0, x[0].size())), -15) << kNames[mode];
  }
}

// Awake, so that the frames run from the first block on and a click lands wherever a test
// puts it within a frame's hop.
class ModesDesignAwake : public ::testing::Test {
 protected:
  void SetUp() override { SetPluginSleepEnabled(false); }
  void TearDown() override { SetPluginSleepEnabled(true); }
};

TEST_F(ModesDesignAwake, PitchAndShiftLoseALoneClickEquallyWhereverItFalls) {
  // A click at positions across a whole hop of 480 samples, frame edges included: it comes out
  // within 15 dB of its energy at each, and within 0.5 dB of the same loss at all (the loss
  // ranged from 10 to 17.5 dB with the position when the flat spectrum was moved as a partial).
  const double rate = 48000;
  const size_t positions[] = {6000, 6001, 6040, 6120, 6200, 6239, 6240, 6320, 6400, 6460, 6479};
  for (int32_t mode : {kPitch, kShift}) {
    double least = 0, most = -1000;
    for (size_t at : positions) {
      Product p(rate);
      p.SetMode(mode, 0);
      Stereo x = Silence(rate, 0.4);
      x[0][at] = x[1][at] = 0.5f;
      const Stereo y = p.Render(x, Silence(rate, 0.4));
      const double loss = Db(Rms(y[0], 0, y[0].size()) / Rms(x[0], 0, x[0].size()));
      EXPECT_GT(loss, -15) << kNames[mode] << " at " << at;
      least = std::min(least, loss), most = std::max(most, loss);
    }
    EXPECT_LT(most - least, 0.5) << kNames[mode];
  }
}

TEST(ModesDesign, FollowerCrossfadesAtEqualPower) {
  // Steady sines on A (440 Hz) and B (660 Hz), so that neither follower changes a level: each
  // side's share is sqrt(1 - x) and sqrt(x), -3 dB at the middle, within 0.5 dB.
  struct Case {
    double ab, a, b;  // the expected shares in dB
  } cases[] = {{0.25, -1.25, -6.02}, {0.5, -3.01, -3.01}, {0.75, -6.02, -1.25}};
  const double rate = 48000;
  const Stereo a = Sine(rate, 1, 440, 0.25), b = Sine(rate, 1, 660, 0.25);
  for (const Case& c : cases) {
    Product p(rate);
    p.SetMode(kFollower, c.ab);
    const Stereo y = p.Render(a, b);
    EXPECT_NEAR(Db(Partial(y[0], rate, 440, 24000, 24000) / 0.25), c.a, 0.5) << c.ab;
    EXPECT_NEAR(Db(Partial(y[0], rate, 660, 24000, 24000) / 0.25), c.b, 0.5) << c.ab;
  }
}

TEST(ModesDesign, DynamicsCrossesItsLevelsAtMinus24dB) {
  // A steady 440 Hz sine on A, B silent, at the middle of A/B: the quiet part has crossed to B
  // and the loud part is still A's, so what comes out is A's loud part. It is half the input
  // (-6 dB) at -24 dB RMS and falls away below with the level crossover's slope (1.35 dB per
  // dB at its default), the two parts' shares adding up to the input.
  struct Case {
    double rms, loud;  // dB
  } cases[] = {{-36, -22.8}, {-30, -15.7}, {-24, -6.0}, {-18, -1.6}, {-12, -0.65}, {0, -0.1}};
  const double rate = 48000;
  const Stereo b = Sine(rate, 1, 440, 0);
  for (const Case& c : cases) {
    const double amplitude = std::sqrt(2.0) * std::pow(10.0, c.rms / 20);
    const Stereo a = Sine(rate, 1, 440, amplitude);
    Product p(rate);
    p.SetMode(kDynamics, 0.5);
    const Stereo y = p.Render(a, b);
    EXPECT_NEAR(Db(Rms(y[0], 24000, 48000) / Rms(a[0], 24000, 48000)), c.loud, 0.5) << c.rms << " dB RMS";
    // Either end is its input alone at every level.
    Product ends(rate);
    ends.SetMode(kDynamics, 0);
    const Stereo alone = ends.Render(a, b);
    EXPECT_NEAR(Db(Rms(alone[0], 24000, 48000) / Rms(a[0], 24000, 48000)), 0.0, 0.05) << c.rms << " dB RMS";
  }
}

TEST(ModesDesign, WashDecaysInSixSecondsAtEveryRate) {
  // A noise burst into Wash: the slope of its tail's level from 0.2 s to 2.2 s after the burst
  // gives a decay to -60 dB in 6 s +- 15 %.
  for (double rate : {44100.0, 96000.0, 192000.0}) {
    Product p(rate);
    p.SetMode(kWash, 0);
    Stereo x = Noise(rate, 2.6, 0.1, 3);
    const size_t burst = static_cast<size_t>(0.2 * rate);
    for (auto& channel : x) std::fill(channel.begin() + static_cast<std::ptrdiff_t>(burst), channel.end(), 0.0f);
    const Stereo y = p.Render(x, Silence(rate, 2.6));
    // Least squares of the level in 50 ms windows against time.
    const size_t window = static_cast<size_t>(0.05 * rate);
    double st = 0, sl = 0, stt = 0, stl = 0;
    int32_t count = 0;
    for (double t = 0.2; t < 2.2; t += 0.05) {
      const size_t from = burst + static_cast<size_t>(t * rate);
      const double level = Db(Rms(y[0], from, from + window));
      st += t, sl += level, stt += t * t, stl += t * level;
      ++count;
    }
    const double slope = (count * stl - st * sl) / (count * stt - st * st);
    EXPECT_NEAR(-60 / slope, 6, 0.9) << rate;
  }
}

TEST(ModesDesign, WashHoldsASteadyToneSteady) {
  // A held tone keeps its level within 3 dB in 20 ms windows from 2.5 s on, while the tail
  // still builds up (it beat by 37 dB when the hall's input was modulated).
  const double rate = 48000;
  for (double hz : {440.0, 1000.0, 3000.0}) {
    Product p(rate);
    p.SetMode(kWash, 0);
    const Stereo y = p.Render(Sine(rate, 3.5, hz, 0.25), Silence(rate, 3.5));
    double lo = 1e9, hi = -1e9;
    for (size_t from = 120000; from + 960 <= y[0].size(); from += 960) {
      const double level = Db(Rms(y[0], from, from + 960));
      lo = std::min(lo, level), hi = std::max(hi, level);
    }
    EXPECT_LT(hi - lo, 3.0) << hz;
  }
}

TEST(ModesDesign, ReduxDrivesHoldsAndCrushes) {
  // Small signals gain 14 dB +- 1 at 997 Hz; the 4 kHz hold puts an image of the tone at
  // 4000 - 997 Hz within 16 dB of it; the 1/32 grid turns a tone 50 dB down into steps whose
  // third harmonic lies within 40 dB of it; and B's path is A's, within 0.1 dB.
  const double rate = 48000;
  struct Case {
    double level;  // dBFS
    bool grid;
  } cases[] = {{-35, false}, {-50, true}};
  for (const Case& c : cases) {
    const double amplitude = std::pow(10.0, c.level / 20);
    const Stereo x = Sine(rate, 1, 997, amplitude);
    double gains[2];
    for (int32_t side = 0; side < 2; ++side) {
      Product p(rate);
      p.SetMode(kRedux, side);
      const Stereo y = p.Render(x, x);
      const double tone = Partial(y[0], rate, 997, 12000, 24000);
      gains[side] = Db(tone / amplitude);
      if (side == 1) continue;
      if (c.grid) {
        EXPECT_GT(Db(Partial(y[0], rate, 3 * 997, 12000, 24000) / tone), -40) << c.level;
      } else {
        EXPECT_NEAR(gains[0], 14, 1) << c.level;
        EXPECT_GT(Db(Partial(y[0], rate, 4000 - 997, 12000, 24000) / tone), -16) << c.level;
      }
    }
    EXPECT_NEAR(gains[1], gains[0], 0.1) << c.level;
  }
}

TEST(ModesDesign, MorphOfASoundWithItselfIsFlat) {
  // Partials at 200, 800 and 3200 Hz over a little noise, morphed with themselves: each comes
  // back at its own level within 1 dB, anywhere on the travel.
  const double rate = 48000;
  Stereo x = Noise(rate, 1, 0.01, 5);
  const double partials[3][2] = {{200, 0.2}, {800, 0.05}, {3200, 0.1}};
  for (size_t i = 0; i < x[0].size(); ++i) {
    double v = 0;
    for (const auto& p : partials) v += p[1] * std::sin(2 * M_PI * p[0] * static_cast<double>(i) / rate);
    x[0][i] += static_cast<float>(v), x[1][i] += static_cast<float>(v);
  }
  for (double ab : {0.25, 0.5, 0.75}) {
    Product p(rate);
    p.SetMode(kMorph, ab);
    const Stereo y = p.Render(x, x);
    for (const auto& partial : partials) {
      EXPECT_NEAR(Db(Partial(y[0], rate, partial[0], 12000, 24000) / partial[1]), 0, 1) << ab << " " << partial[0];
    }
  }
}

TEST(ModesDesign, MultiAtHalfDryWetDoesNotComb) {
  // A/B at A and Dry/Wet at 0.5: the wet path is the input delayed as the dry one is, so an
  // impulse comes out as one impulse of full height, flat within 0.1 dB. Multi is switched
  // into from Filter while blocks run: once while sound plays (the switch fades through
  // while it does) and once in silence, where the plug-in sleeps and the switch is over
  // before the next sound.
  const double rate = 48000;
  for (const bool playing : {true, false}) {
    Product p(rate);
    p.SetMode(kFilter, 0, 0.5);
    if (playing) p.Render(Noise(rate, 0.5, 0.1, 3), Noise(rate, 0.5, 0.1, 5));
    p.SetMode(kMulti, 0, 0.5);
    Stereo x = Silence(rate, 0.5);
    x[0][1000] = x[1][1000] = 0.5f;
    const Stereo y = p.Render(x, Silence(rate, 0.5));
    double energy = 0, peak = 0;
    for (float v : y[0]) energy += static_cast<double>(v) * v, peak = std::max(peak, std::fabs(static_cast<double>(v)));
    EXPECT_NEAR(Db(peak / 0.5), 0, 0.1) << (playing ? "playing" : "silent");
    EXPECT_GT(peak * peak / energy, 0.999) << (playing ? "playing" : "silent");
  }
}

TEST(ModesDesign, MultiCrossesEveryBandAlikeAtHalfTravel) {
  // A/B at 0.5: the odd bands have crossed to B, the even ones not yet. A tone in the middle
  // of each odd band of A is gone, 60 Hz too (it stayed at -15 dB, let through the band
  // above the lowest split, whose 1025-tap low-pass spread its transition over 500 Hz).
  const double rate = 48000;
  for (const double hz : {60.0, 700.0, 5600.0}) {
    const Stereo a = Sine(rate, 1.5, hz, 0.5);
    double levels[2];
    for (int32_t k = 0; k < 2; ++k) {
      Product p(rate);
      p.SetMode(kMulti, 0.5 * k);
      const Stereo y = p.Render(a, Silence(rate, 1.5));
      levels[k] = Db(Partial(y[0], rate, hz, 24000, 32768));
    }
    EXPECT_NEAR(levels[0], Db(0.5), 0.1) << hz;
    EXPECT_LT(levels[1] - levels[0], -75) << hz;
  }
}

TEST(ModesDesign, ASwitchWhileSoundPlaysKeepsTheDryPathAtTheReportedLatency) {
  // Dry/Wet at 0, switched while noise plays, into modes of more, less and no latency: once
  // the switch is over, an impulse comes out once, at the latency the plug-in now reports,
  // and nothing of it stays undelayed.
  const double rate = 48000;
  struct Case {
    int32_t from, to;
  } cases[] = {{kFilter, kSpectrum}, {kFilter, kLiquid}, {kFilter, kMulti}, {kFilter, kPitch}, {kLiquid, kMulti},
               {kPitch, kLiquid},    {kMulti, kFilter},  {kSpectrum, kDynamics}, {kDiffuser, kBlur}};
  for (const Case& c : cases) {
    Product p(rate);
    p.SetMode(c.from, 0, 0);
    p.Render(Noise(rate, 0.5, 0.1, 3), Noise(rate, 0.5, 0.1, 5));
    p.SetMode(c.to, 0, 0);
    // The dry path holds its old delay until the new one has history, then crossfades.
    p.Render(Silence(rate, 0.3), Silence(rate, 0.3));
    Stereo x = Silence(rate, 0.5);
    x[0][1000] = x[1][1000] = 0.5f;
    const Stereo y = p.Render(x, Silence(rate, 0.5));
    const int32_t latency = p.ReportedLatency();
    ASSERT_LT(1000 + latency, static_cast<int32_t>(y[0].size())) << kNames[c.from] << " to " << kNames[c.to];
    double energy = 0;
    for (float v : y[0]) energy += static_cast<double>(v) * v;
    const double at = y[0][static_cast<size_t>(1000 + latency)];
    EXPECT_NEAR(at, 0.5, 1e-4) << kNames[c.from] << " to " << kNames[c.to];
    EXPECT_GT(at * at / energy, 0.9999) << kNames[c.from] << " to " << kNames[c.to];
  }
}

TEST(ModesDesign, SpectrumCountsLoudNoiseAsNoise) {
  // White noise at -10 dB RMS, and at full scale (uniform, peaks at 1), on A alone: halfway,
  // where B's noise has taken A's place, it is gone (20 dB down at least; full scale went
  // only 15.2 dB); a -10 dBFS tone in its place stays, within 1 dB.
  const double rate = 48000;
  enum Kind { kNoise, kFullScaleNoise, kTone };
  struct Case {
    Kind kind;
    double minimumDrop, maximumDrop;
  } cases[] = {{kNoise, 20, 200}, {kFullScaleNoise, 20, 200}, {kTone, -1, 1}};
  const char* const names[] = {"noise", "full-scale noise", "tone"};
  for (const Case& c : cases) {
    Stereo a = c.kind == kTone ? Sine(rate, 1, 440, std::pow(10.0, -0.5)) : Noise(rate, 1, std::pow(10.0, -0.5), 9);
    if (c.kind == kFullScaleNoise) {
      uint32_t state = 77;
      for (size_t i = 0; i < a[0].size(); ++i) {
        state = state * 1664525u + 1013904223u;
        a[0][i] = a[1][i] = static_cast<float>(static_cast<double>(state >> 8) / 8388608.0 - 1.0);
      }
    }
    double levels[2];
    for (int32_t k = 0; k < 2; ++k) {
      Product p(rate);
      p.SetMode(kSpectrum, 0.5 * k);
      const Stereo y = p.Render(a, Silence(rate, 1));
      levels[k] = Db(Rms(y[0], 12000, y[0].size()));
    }
    const double drop = levels[0] - levels[1];
    EXPECT_GE(drop, c.minimumDrop) << names[c.kind];
    EXPECT_LE(drop, c.maximumDrop) << names[c.kind];
  }
}

TEST(ModesDesign, SpectrumLeavesSteadyTonesWithoutFrameRateSidebands) {
  // A steady tone on A alone, across the travel: the tone stays whole and nothing grows at
  // the frame rate (93.75 Hz) beside it; its side lobes were counted as noise and cut at
  // every frame (-36 dB sidebands at A/B 0.5).
  const double rate = 48000, frameRate = 48000.0 / 512;
  for (const double hz : {440.0, 1013.0}) {
    for (const double dbfs : {-16.0, -6.0}) {
      const Stereo a = Sine(rate, 1.5, hz, std::pow(10.0, dbfs / 20));
      for (const double ab : {0.5, 0.625, 0.75}) {
        Product p(rate);
        p.SetMode(kSpectrum, ab);
        const Stereo y = p.Render(a, Silence(rate, 1.5));
        const double tone = Partial(y[0], rate, hz, 24000, 32768);
        for (int32_t k : {-2, -1, 1, 2}) {
          const double side = Partial(y[0], rate, hz + k * frameRate, 24000, 32768);
          EXPECT_LT(Db(side / tone), -70) << hz << " Hz at " << dbfs << " dBFS, A/B " << ab << ", " << k;
        }
      }
    }
  }
}

TEST(ModesDesign, SplitModesAreTransparentAtTheirEnds) {
  // At A the output is A and at B it is B, delayed: the residual stays 60 dB below the input.
  // Dynamics' level bands added up to 1.3 dB over the input.
  const double rate = 48000;
  const Stereo a = Noise(rate, 1, 0.1, 4), b = Sine(rate, 1, 330, 0.2);
  for (int32_t mode : {kSpectrum, kTransients, kDynamics}) {
    for (int32_t side = 0; side < 2; ++side) {
      Product p(rate);
      p.SetMode(mode, side);
      Stereo chord = side == 0 ? a : b;
      // A chord's notes and a noise's bins both, with gaps between.
      for (size_t i = 0; i < chord[0].size(); ++i) {
        const float extra = static_cast<float>(0.1 * std::sin(2 * M_PI * 523.25 * static_cast<double>(i) / rate) *
                                               (i % 12000 < 6000 ? 1 : 0.1));
        chord[0][i] += extra, chord[1][i] += extra;
      }
      const Stereo y = side == 0 ? p.Render(chord, b) : p.Render(a, chord);
      const size_t lag = Lag(y[0], chord[0], 20000, 8192);
      std::vector<float> residual(chord[0].size() - lag - 12000);
      for (size_t i = 0; i < residual.size(); ++i) residual[i] = y[0][i + 12000 + lag] - chord[0][i + 12000];
      EXPECT_LT(Db(Rms(residual, 0, residual.size()) / Rms(chord[0], 12000, chord[0].size() - lag)), -60)
          << kNames[mode] << " at " << side;
    }
  }
}

TEST(ModesDesign, NonFiniteAndFullScaleInputGiveFiniteOutputWithin6dBFS) {
  // Every mode halfway, with full-scale sines on both inputs; and a quiet tone whose samples
  // are here and there +-Inf or NaN renders exactly as the tone with silence in their place.
  const double rate = 48000;
  const Stereo loud = Sine(rate, 0.4, 220, 1.0), other = Sine(rate, 0.4, 347, 1.0);
  Stereo broken = Sine(rate, 0.25, 330, 0.25), mended = broken;
  const float bad[3] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN()};
  for (size_t i = 0; i < 12; ++i) {
    broken[i % 2][1000 + i * 877] = bad[i % 3];
    mended[i % 2][1000 + i * 877] = 0.0f;
  }
  for (int32_t mode = 0; mode < 16; ++mode) {
    Product p(rate);
    p.SetMode(mode, 0.5);
    const Stereo y = p.Render(loud, other);
    double peak = 0;
    for (const auto& channel : y) {
      for (float v : channel) {
        ASSERT_TRUE(std::isfinite(v)) << kNames[mode];
        peak = std::max(peak, std::fabs(static_cast<double>(v)));
      }
    }
    EXPECT_LE(Db(peak), 6.0) << kNames[mode];
    Product q(rate), r(rate);
    q.SetMode(mode, 0.5);
    r.SetMode(mode, 0.5);
    EXPECT_TRUE(q.Render(broken, broken) == r.Render(mended, mended)) << kNames[mode];
  }
}

TEST(ModesDesign, FilterBandsAddUpFlatWhenAIsB) {
  // The same partials on A and B: wherever the split lies, each comes out at its own level
  // within 0.5 dB (a Butterworth pair of 24 dB/octave put 3 dB on the split).
  const double rate = 48000;
  const double partials[] = {100, 300, 500, 630, 800, 1200, 2500, 6000};
  Stereo x = Silence(rate, 1);
  for (size_t i = 0; i < x[0].size(); ++i) {
    double v = 0;
    for (double f : partials) v += 0.05 * std::sin(2 * M_PI * f * static_cast<double>(i) / rate);
    x[0][i] = x[1][i] = static_cast<float>(v);
  }
  for (double ab : {0.4, 0.5, 0.6}) {
    Product p(rate);
    p.SetMode(kFilter, ab);
    const Stereo y = p.Render(x, x);
    for (double f : partials) EXPECT_NEAR(Db(Partial(y[0], rate, f, 12000, 24000) / 0.05), 0, 0.5) << ab << " " << f;
  }
}

TEST(ModesDesign, FilterJumpsWithoutABurstAtAnyBlockSize) {
  // Noise on A and B, A/B jumped while they play: the first quarter second after the jump
  // peaks no higher than the steady part after it (the split swept in a few samples rang the
  // filters up to +19 dBFS at blocks of one sample).
  const double rate = 48000;
  const Stereo a = Noise(rate, 1.5, 0.1, 11), b = Noise(rate, 1.5, 0.1, 12);
  struct Case {
    double from, to;
  } cases[] = {{0, 1}, {0, 0.75}, {1, 0}, {0.5, 0.9}};
  for (const Case& c : cases) {
    for (int32_t block : {1, 7, 64, 512}) {
      Product p(rate);
      p.SetMode(kFilter, c.from);
      p.SetNow(0, c.to);
      const Stereo y = p.Render(a, b, block);
      EXPECT_LE(Db(Peak(y[0], 0, 12000)), Db(Peak(y[0], 24000, y[0].size())) + 0.5)
          << c.from << " to " << c.to << " at block " << block;
    }
  }
}

TEST(ModesDesign, DynamicsSplitsEachInputByItsOwnLevel) {
  // At the middle of A/B, B's quiet part has crossed in: B's -40 dBFS tone comes out whole
  // (within 0.5 dB) whatever A beside it does, and A's loud tone at -10 dBFS keeps its loud
  // part (within 1 dB) whatever B does. Split by A's level, B's tone lost 21.6 dB beside A.
  const double rate = 48000;
  const Stereo quietB = Sine(rate, 1, 660, std::pow(10.0, -40.0 / 20));
  const Stereo loudA = Sine(rate, 1, 440, std::pow(10.0, -10.0 / 20));
  const Stereo silence = Silence(rate, 1);
  struct Case {
    const Stereo* a;
    const Stereo* b;
    double hz, amplitude;
  } cases[] = {{&silence, &quietB, 660, 0.01}, {&loudA, &quietB, 660, 0.01}, {&loudA, &silence, 440, std::pow(10.0, -0.5)},
               {&loudA, &loudA, 440, std::pow(10.0, -0.5)}};
  double levels[4];
  for (int32_t k = 0; k < 4; ++k) {
    Product p(rate);
    p.SetMode(kDynamics, 0.5);
    const Stereo y = p.Render(*cases[k].a, *cases[k].b);
    levels[k] = Db(Partial(y[0], rate, cases[k].hz, 24000, 24000) / cases[k].amplitude);
  }
  EXPECT_NEAR(levels[0], 0, 0.5);
  EXPECT_NEAR(levels[1], levels[0], 0.5);
  EXPECT_NEAR(levels[3], levels[2], 1.0);
}

TEST(ModesDesign, AFullScaleSquareWaveStaysWithin6dBFSInEveryMode) {
  // The same full-scale square wave on A and B, at either end and the middle of A/B: no mode
  // peaks over +6 dBFS. The cloud, hall and moved partials of Diffuser, Wash, Blur, Pitch
  // and Shift, and the all-pass that Filter's two bands add up to, peaked at up to +15 dBFS.
  // The first 512 samples are left out: a chain that was switched while the plug-in slept
  // glides in from its last output (silence) over 256 samples, which a square wave's edge
  // within that glide takes to +6.9 dBFS.
  constexpr size_t kOnset = 512;
  const double rate = 48000;
  for (double hz : {110.0, 1000.0}) {
    Stereo square = Silence(rate, 0.5);
    for (size_t i = 0; i < square[0].size(); ++i) {
      square[0][i] = square[1][i] = std::sin(2 * M_PI * hz * static_cast<double>(i) / rate + 0.1) >= 0 ? 1.0f : -1.0f;
    }
    for (int32_t mode = 0; mode < 16; ++mode) {
      for (double ab : {0.0, 0.5, 1.0}) {
        Product p(rate);
        p.SetMode(mode, ab);
        const Stereo y = p.Render(square, square);
        EXPECT_LE(Db(std::max(Peak(y[0], kOnset, y[0].size()), Peak(y[1], kOnset, y[1].size()))), 6.0)
            << kNames[mode] << " at " << ab << ", " << hz << " Hz";
      }
    }
  }
}


TEST(ModesDesign, MorphStaysUnderTheLouderInputAndMakesNoOffset) {
  // A noise above 200 Hz on A and a saw chord on B, whose partials leave the noise's bins
  // between them: across the travel the morph's level stays within 0.5 dB of the louder
  // input's at most, and its mean over two seconds below -80 dBFS (it went 5 dB over the
  // louder input, with an offset at -54 dBFS, when A's sign at bin 0 took B's level there).
  const double rate = 48000;
  Stereo a = Noise(rate, 3, 0.2, 21);
  // Four one-pole high-passes at 200 Hz take the noise's lows out.
  for (auto& channel : a) {
    const double k = std::exp(-2 * M_PI * 200 / rate);
    for (int32_t pass = 0; pass < 4; ++pass) {
      double x1 = 0, y1 = 0;
      for (float& v : channel) {
        const double y = k * (y1 + v - x1);
        x1 = v, y1 = y;
        v = static_cast<float>(y);
      }
    }
  }
  Stereo b = Silence(rate, 3);
  for (size_t i = 0; i < b[0].size(); ++i) {
    double v = 0;
    for (double f : {110.0, 138.6, 164.8}) {
      const double phase = f * static_cast<double>(i) / rate;
      v += 0.1 * (2 * (phase - std::floor(phase)) - 1);
    }
    b[0][i] = b[1][i] = static_cast<float>(v);
  }
  const size_t from = static_cast<size_t>(rate);
  const double louder = std::max(Rms(a[0], from, a[0].size()), Rms(b[0], from, b[0].size()));
  for (double ab : {0.25, 0.5, 0.75}) {
    Product p(rate);
    p.SetMode(kMorph, ab);
    const Stereo y = p.Render(a, b);
    EXPECT_LE(Db(Rms(y[0], from, y[0].size()) / louder), 0.5) << ab;
    double mean = 0;
    for (size_t i = from; i < y[0].size(); ++i) mean += y[0][i];
    EXPECT_LT(Db(std::fabs(mean) / static_cast<double>(y[0].size() - from)), -80) << ab;
  }
}
