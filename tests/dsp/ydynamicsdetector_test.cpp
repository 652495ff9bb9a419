#include "dsp/ydynamicsdetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/yblockmath.h"
#include "io/yarchive.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

using testutil::S;
using testutil::U;

std::vector<std::string> Names(const YXmlItem& item) {
  std::vector<std::string> names;
  for (const YXmlAttribute* a = item.attributes.first; a != nullptr; a = a->next) {
    names.push_back(S(YString(a->key.name)));
  }
  return names;
}

void Save(YDynamicsDetectorSettings& s, YXmlItem& item) {
  YArchive archive{YArchive::Storing, &item};
  s.Store(archive);
}
void Load(YDynamicsDetectorSettings& s, YXmlItem& item) {
  YArchive archive{0, &item};
  s.Store(archive);
}
void SetText(YXmlItem& item, const char* key, const char* text) {
  YVariant v;
  v.SetText(U(text));
  item.SetAttribute(YXmlKey(U(key)), v);
}

YDynamicsDetectorSettings Plain(double rate) {
  YDynamicsDetectorSettings s;
  s.SampleRate = rate;
  return s;
}

std::vector<float> Detect(YDynamicsDetector& d, YDynamicsDetectorState& st, std::vector<float> x) {
  d.Process(st, x.data(), static_cast<int32_t>(x.size()));
  return x;
}

TEST(DynamicsDetectorSettings, StoreDefaultsAndLoad) {
  YDynamicsDetectorSettings fresh;
  YXmlItem item;
  Save(fresh, item);
  EXPECT_EQ(Names(item), std::vector<std::string>{"TrueHold"});
  EXPECT_TRUE(item.GetRequiredAttribute(YXmlKey("TrueHold")).ToBool());

  YDynamicsDetectorSettings s;
  s.Attack = 0.02;
  s.Release = 0.5;
  s.ReleaseMin = 0.05;
  s.AutoReleaseSpeed = 0.4;
  s.Threshold = 0.5;
  s.RMSLength = 0.01;
  s.PeakHold = 0.002;
  s.TrueRMS = false;
  s.TrueHold = false;
  s.LimitLevel = true;
  s.ReleaseTimeMode = kReleaseOpto;
  s.AttackMode = kDetectorCustomLog;
  s.ReleaseMode = kDetectorSlowest;
  YXmlItem full;
  Save(s, full);
  EXPECT_EQ(Names(full), (std::vector<std::string>{"Attack", "Release", "ReleaseMin",
                                                   "AutoReleaseSpeed", "Threshold", "RMSLength",
                                                   "PeakHold", "TrueRMS", "LimitLevel",
                                                   "ReleaseTimeMode", "AttackMode", "ReleaseMode"}));
  EXPECT_EQ(S(full.GetRequiredAttribute(YXmlKey("ReleaseTimeMode")).ToString()), "Opto");
  EXPECT_EQ(S(full.GetRequiredAttribute(YXmlKey("AttackMode")).ToString()),
            "Custom (logarithmic)");
  YDynamicsDetectorSettings back;
  Load(back, full);
  EXPECT_EQ(back.Attack, 0.02);
  EXPECT_EQ(back.Release, 0.5);
  EXPECT_EQ(back.ReleaseMin, 0.05);
  EXPECT_EQ(back.AutoReleaseSpeed, 0.4);
  EXPECT_EQ(back.Threshold, 0.5);
  EXPECT_EQ(back.RMSLength, 0.01);
  EXPECT_EQ(back.PeakHold, 0.002);
  EXPECT_FALSE(back.TrueRMS);
  EXPECT_FALSE(back.TrueHold);
  EXPECT_TRUE(back.LimitLevel);
  EXPECT_EQ(back.ReleaseTimeMode, kReleaseOpto);
  EXPECT_EQ(back.AttackMode, kDetectorCustomLog);
  EXPECT_EQ(back.ReleaseMode, kDetectorSlowest);

  // The fresh record's element restores the defaults; TrueHold comes back true from the key.
  Load(back, item);
  EXPECT_EQ(back.Attack, 0.001);
  EXPECT_TRUE(back.TrueRMS);
  EXPECT_TRUE(back.TrueHold);
  EXPECT_EQ(back.ReleaseTimeMode, 0);
  EXPECT_EQ(back.AttackMode, 3);
}

TEST(DynamicsDetectorSettings, LoadModeTexts) {
  YXmlItem item;
  SetText(item, "ReleaseTimeMode", "oPTO");
  SetText(item, "AttackMode", "Sluggish");
  SetText(item, "ReleaseMode", "");
  YDynamicsDetectorSettings s;
  s.ReleaseMode = 0;
  Load(s, item);
  EXPECT_FALSE(s.TrueHold);
  EXPECT_EQ(s.ReleaseTimeMode, kReleaseOpto);
  EXPECT_EQ(s.AttackMode, kDetectorFast);
  EXPECT_EQ(s.ReleaseMode, kDetectorFast);
  YXmlItem other;
  SetText(other, "ReleaseTimeMode", "Sometimes");
  SetText(other, "ReleaseMode", "custom");
  Load(s, other);
  EXPECT_EQ(s.ReleaseTimeMode, kReleaseManual);
  EXPECT_EQ(s.ReleaseMode, kDetectorCustom);
}

TEST(DynamicsDetector, HoldLengthRounding) {
  struct Case {
    double holdSamples;
    bool trueHold;
    int32_t length;
    bool window;
  };
  const Case cases[] = {{0.5, true, 0, false}, {1.0, true, 1, false}, {1.5, true, 2, true},
                        {2.5, true, 2, true},  {2.5, false, 2, false}};
  for (const Case& c : cases) {
    YDynamicsDetector d;
    YDynamicsDetectorSettings s = Plain(1000.0);
    s.PeakHold = c.holdSamples / 1000.0;
    s.TrueHold = c.trueHold;
    d.SetSettings(s);
    EXPECT_EQ(d.holdLength, c.length) << c.holdSamples;
    EXPECT_EQ(d.windowHold, c.window) << c.holdSamples;
  }
}

// Zero times make the ballistics follow the input at once, so the output shows the stages
// before them.
TEST(DynamicsDetector, WindowHoldKeepsAnImpulseForTheWindow) {
  YDynamicsDetector d;
  YDynamicsDetectorSettings s = Plain(1000.0);
  s.Attack = 0.0;
  s.Release = 0.0;
  s.ReleaseMode = kDetectorSlow;  // linear release
  s.PeakHold = 0.003;
  d.SetSettings(s);
  ASSERT_TRUE(d.windowHold);
  YDynamicsDetectorState st;
  d.PrepareState(st);
  std::vector<float> in(12, 0.0f);
  in[2] = 4.0f;
  const std::vector<float> out = Detect(d, st, in);
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(out[i], (i >= 2 && i < 6) ? 2.0f : 0.0f) << i;
  EXPECT_EQ(st.blockPeak, 2.0);
}

TEST(DynamicsDetector, SlidingMaximumAgainstBruteForce) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> dist(0.0f, 1.0f);
  for (const int32_t n : {1, 2, 3, 5, 8, 17}) {
    YSlidingMaximum m;
    m.SetLength(n, true);
    std::vector<float> seen;
    for (int32_t i = 0; i < 300; ++i) {
      const float v = (i % 11 == 0) ? 0.5f : dist(rng);
      seen.push_back(v);
      const float got = m.Push(v);
      float want = 0.0f;  // the window starts out zeroed
      for (int32_t k = 0; k < n; ++k) {
        const int32_t at = i - k;
        want = std::max(want, at >= 0 ? seen[at] : 0.0f);
      }
      ASSERT_EQ(got, want) << n << " at " << i;
    }
  }
}

TEST(DynamicsDetector, FastAttackReachesTimeConstant) {
  YDynamicsDetector d;
  YDynamicsDetectorSettings s = Plain(48000.0);
  s.Attack = 0.001;  // 48 samples
  d.SetSettings(s);
  YDynamicsDetectorState st;
  d.PrepareState(st);
  const std::vector<float> out = Detect(d, st, std::vector<float>(200, 1.0f));
  const double c = std::exp(-1.0 / 48.0);
  for (int32_t i = 0; i < 200; ++i) {
    EXPECT_NEAR(out[i], 1.0 - std::pow(c, i + 1), 1e-6) << i;
  }
  EXPECT_NEAR(out[47], 1.0 - std::exp(-1.0), 1e-6);
  // Equal input is release: the log curve keeps the level.
  const float level = out.back();
  const std::vector<float> hold = Detect(d, st, std::vector<float>(4, level * level));
  for (float v : hold) EXPECT_NEAR(v, level, 1e-6);
}

// The usual compressor's ballistics (linear attack, release in the log domain) against the
// step-by-step form with the runtime's e^x on every sample: the levels handed from block to
// block agree exactly, every output to within one float ulp. The programme crosses the level
// often and also stays on it, runs down to silence and uses blocks across the chunk size.
TEST(DynamicsDetector, LogReleaseMatchesStepByStepForm) {
  YDynamicsDetector d;
  YDynamicsDetectorSettings s = Plain(48000.0);
  s.Attack = 0.002;
  s.Release = 0.05;
  d.SetSettings(s);
  YDynamicsDetectorState st;
  d.PrepareState(st);

  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<float> power;
  for (int32_t i = 0; i < 6000; ++i) {
    const int32_t part = (i / 500) % 4;
    const float a = part == 0 ? unit(rng) : part == 1 ? 0.25f : part == 2 ? 1e-7f * unit(rng) : 0.0f;
    power.push_back(a * a);
  }

  double h = 0.0;
  double L = 0.0;
  bool stale = true;
  const double ca = std::exp(-1.0 / (0.002 * 48000.0));
  const double cr = std::exp(-1.0 / (0.05 * 48000.0));
  size_t at = 0;
  for (const int32_t block : {1, 7, 300, 256, 1000, 2, 513, 4096}) {
    const int32_t n = std::min<int32_t>(block, int32_t(power.size() - at));
    if (n <= 0) break;
    std::vector<float> x(power.begin() + long(at), power.begin() + long(at + size_t(n)));
    at += size_t(n);
    std::vector<float> amplitude(x.size());
    for (size_t i = 0; i < x.size(); ++i) amplitude[i] = std::sqrt(std::max(x[i], 0.0f));
    // The detector's input logarithms, in its chunks.
    std::vector<float> logs(x.size());
    for (int32_t start = 0; start < n; start += 256) {
      const int32_t m = std::min(256, n - start);
      for (int32_t i = 0; i < m; ++i) logs[size_t(start + i)] = amplitude[size_t(start + i)] + 1e-15f;
      LogFloats(logs.data() + start, logs.data() + start, m);
    }
    const std::vector<float> out = Detect(d, st, x);
    stale = true;  // every block takes the logarithm of its starting level afresh
    for (int32_t i = 0; i < n; ++i) {
      const double X = amplitude[size_t(i)];
      if (h < X) {
        h = (h - X) * ca + X;
        stale = true;
      } else {
        if (stale) L = std::log(h + 1e-15);
        stale = false;
        const double lx = logs[size_t(i)];
        L = (L - lx) * cr + lx;
        h = std::exp(L);
      }
      const float want = static_cast<float>(h);
      ASSERT_LE(std::fabs(out[size_t(i)] - want), std::nextafter(want, 2.0f * want + 1.0f) - want)
          << "block " << block << " sample " << i;
    }
    ASSERT_EQ(st.level, h) << "after the block of " << block;
  }
}

// The same ballistics with each release-time function against the general loop, which a
// floor below every level of the programme selects without changing a step: the levels and
// release coefficients handed from block to block agree exactly, every output to within one
// float ulp. The programme crosses the level and the release-time threshold (0.3) often and
// also stays on it.
TEST(DynamicsDetector, LogReleaseMatchesTheGeneralLoopInEveryReleaseTimeMode) {
  for (const int32_t mode : {kReleaseManual, kReleaseAutomatic, kReleaseAutomaticFast, kReleaseLinear1,
                             kReleaseLinear2, kReleaseOpto}) {
    YDynamicsDetectorSettings s = Plain(48000.0);
    s.Attack = 0.002;
    s.Release = 0.05;
    s.ReleaseTimeMode = mode;
    YDynamicsDetector fast;
    fast.SetSettings(s);
    s.MinimumLevel = 2e-5;
    YDynamicsDetector general;
    general.SetSettings(s);
    YDynamicsDetectorState a;
    YDynamicsDetectorState b;
    fast.PrepareState(a);
    general.PrepareState(b);
    // A level well above the floor to start from.
    Detect(general, b, {1.0f});
    Detect(fast, a, {1.0f});
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const int32_t block : {1, 7, 300, 256, 1000, 2, 513, 4096}) {
      std::vector<float> x(static_cast<size_t>(block));
      for (size_t i = 0; i < x.size(); ++i) {
        const float amplitude = (i / 200) % 3 == 0 ? 1e-4f + unit(rng) : (i / 200) % 3 == 1 ? 0.3f : 1e-4f;
        x[i] = amplitude * amplitude;
      }
      const std::vector<float> want = Detect(general, b, x);
      const std::vector<float> got = Detect(fast, a, x);
      for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_LE(std::fabs(got[i] - want[i]), std::nextafter(want[i], 2.0f * want[i] + 1.0f) - want[i])
            << "mode " << mode << " block " << block << " sample " << i;
      }
      ASSERT_EQ(a.level, b.level) << "mode " << mode << " after the block of " << block;
      ASSERT_EQ(a.releaseCoefficient, b.releaseCoefficient) << "mode " << mode << " block " << block;
      ASSERT_EQ(a.releaseTime, b.releaseTime) << "mode " << mode << " block " << block;
    }
  }
}

// The opto release time against its formula worked out on every kReleaseUpdatePeriod-th step
// of the step-by-step form: the detector keeps the coefficient while the time stays, and takes
// the threshold for a level clearly below it, and still hands on the formula's coefficient and
// level exactly, every output within one float ulp. The programme stays below the threshold
// (0.3), crosses it and runs down to silence.
TEST(DynamicsDetector, OptoReleaseTimeMatchesItsFormula) {
  YDynamicsDetector d;
  YDynamicsDetectorSettings s = Plain(48000.0);
  s.Attack = 0.002;
  s.Release = 0.05;
  s.ReleaseTimeMode = kReleaseOpto;
  d.SetSettings(s);
  YDynamicsDetectorState st;
  d.PrepareState(st);
  const YReleaseTimeParameters& p = d.releaseTimeParameters;

  std::mt19937 rng(3);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<float> power;
  for (int32_t i = 0; i < 8000; ++i) {
    const int32_t part = (i / 700) % 4;
    const float a = part == 0   ? 0.2f * unit(rng)
                    : part == 1 ? 0.9f * unit(rng)
                    : part == 2 ? 1e-3f * unit(rng)
                                : 0.0f;
    power.push_back(a * a);
  }
  double h = 0.0;
  double L = 0.0;
  double u = st.releaseCoefficient;
  int32_t counter = 0;
  const double ca = std::exp(-1.0 / (0.002 * 48000.0));
  size_t at = 0;
  for (const int32_t block : {1, 7, 300, 256, 1000, 2, 513, 4096, 1900}) {
    const int32_t n = std::min<int32_t>(block, int32_t(power.size() - at));
    if (n <= 0) break;
    std::vector<float> x(power.begin() + long(at), power.begin() + long(at + size_t(n)));
    at += size_t(n);
    std::vector<float> logs(x.size());
    for (int32_t i = 0; i < n; ++i) logs[size_t(i)] = std::sqrt(x[size_t(i)]) + 1e-15f;
    for (int32_t start = 0; start < n; start += 256) {
      LogFloats(logs.data() + start, logs.data() + start, std::min(256, n - start));
    }
    const std::vector<float> out = Detect(d, st, x);
    bool stale = true;
    for (int32_t i = 0; i < n; ++i) {
      const double X = std::sqrt(x[size_t(i)]);
      if (h < X) {
        h = (h - X) * ca + X;
        stale = true;
      } else {
        if (stale) L = std::log(h + 1e-15);
        stale = false;
        const double lx = logs[size_t(i)];
        L = (L - lx) * u + lx;
        h = std::exp(L);
      }
      if (++counter == 16) {
        counter = 0;
        double t =
            p.shortestTime + (h > p.threshold ? std::min(h - p.threshold, 1.0) * p.slope : 0.0);
        t = std::max(t, 0.0001);
        u = std::exp(-1.0 / (t * p.rate));
      }
      const float want = static_cast<float>(h);
      ASSERT_LE(std::fabs(out[size_t(i)] - want), std::nextafter(want, 2.0f * want + 1.0f) - want)
          << "block " << block << " sample " << i;
    }
    ASSERT_EQ(st.level, h) << "after the block of " << block;
    ASSERT_EQ(st.releaseCoefficient, u) << "after the block of " << block;
  }
}

// Two states run side by side give what each gives alone, bit for bit: two log-domain
// releases (one detector for both, or two with other times and release-time modes), and pairs
// where one or both take the general loop (another curve, a floor), which run one after the
// other. FollowPair gives the same to within the last bits of a double (its e^x and ln x may
// be the kernel's own approximations): the outputs within a float's unit in the last place or
// two, the levels handed on within 1e-12, the release coefficients that the levels set too.
TEST(DynamicsDetector, PairRunsAsEachAlone) {
  auto fast = [](double attack, double release, int32_t releaseTime) {
    YDynamicsDetectorSettings s = Plain(48000.0);
    s.Attack = attack;
    s.Release = release;
    s.ReleaseTimeMode = releaseTime;
    return s;
  };
  YDynamicsDetectorSettings slow = fast(0.01, 0.1, kReleaseManual);
  slow.ReleaseMode = kDetectorSlow;
  YDynamicsDetectorSettings floored = fast(0.002, 0.05, kReleaseOpto);
  floored.MinimumLevel = 1e-3;
  // Linear from zero (no threshold), where the other opto releases are linear above it.
  YDynamicsDetectorSettings fromZero = fast(0.003, 0.04, kReleaseOpto);
  fromZero.Threshold = 0.0;
  YDynamicsDetectorSettings fromZeroSlower = fast(0.01, 0.25, kReleaseLinear2);
  fromZeroSlower.Threshold = 0.0;
  const struct {
    YDynamicsDetectorSettings a;
    YDynamicsDetectorSettings b;
    bool oneDetector;
  } cases[] = {
      {fast(0.02, 0.02, kReleaseOpto), fast(0.02, 0.02, kReleaseOpto), true},
      {fast(0.002, 0.05, kReleaseManual), fast(0.02, 0.3, kReleaseAutomatic), false},
      {fast(0.002, 0.05, kReleaseLinear1), slow, false},
      {floored, fast(0.001, 0.01, kReleaseLinear2), false},
      // The follower mode's release time (linear above the threshold) in the steps of one
      // kernel beside another function.
      {fast(0.005, 0.08, kReleaseLinear2), fast(0.02, 0.3, kReleaseAutomaticFast), false},
      // Both chains of one release-time function with times of their own, as a module's two
      // followers: every function so.
      {fast(0.002, 0.05, kReleaseAutomatic), fast(0.02, 0.3, kReleaseAutomatic), false},
      {fast(0.002, 0.05, kReleaseAutomaticFast), fast(0.02, 0.3, kReleaseAutomaticFast), false},
      {fast(0.002, 0.05, kReleaseLinear1), fast(0.01, 0.2, kReleaseLinear1), false},
      {fast(0.005, 0.08, kReleaseLinear2), fast(0.02, 0.3, kReleaseOpto), false},
      {fromZero, fromZeroSlower, false},
  };
  for (size_t c = 0; c < std::size(cases); ++c) {
    YDynamicsDetector pairA;
    YDynamicsDetector pairB;
    YDynamicsDetector aloneA;
    YDynamicsDetector aloneB;
    pairA.SetSettings(cases[c].a);
    pairB.SetSettings(cases[c].b);
    aloneA.SetSettings(cases[c].a);
    aloneB.SetSettings(cases[c].b);
    YDynamicsDetector& second = cases[c].oneDetector ? pairA : pairB;
    YDynamicsDetectorState states[6];
    pairA.PrepareState(states[0]);
    second.PrepareState(states[1]);
    aloneA.PrepareState(states[2]);
    aloneB.PrepareState(states[3]);
    pairA.PrepareState(states[4]);
    second.PrepareState(states[5]);
    std::mt19937 rng(static_cast<uint32_t>(c + 1));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const int32_t block : {1, 7, 300, 256, 1000, 2, 513}) {
      std::vector<float> x(static_cast<size_t>(block));
      std::vector<float> y(x.size());
      for (size_t i = 0; i < x.size(); ++i) {
        const float scale = (i / 150) % 3 == 0 ? 1.0f : (i / 150) % 3 == 1 ? 0.3f : 1e-5f;
        x[i] = scale * unit(rng) * scale * unit(rng);
        y[i] = 0.1f * unit(rng);
      }
      std::vector<float> px = x;
      std::vector<float> py = y;
      YDynamicsDetector::ProcessPair(pairA, states[0], px.data(), second, states[1], py.data(),
                                     block);
      std::vector<float> fx = x;
      std::vector<float> fy = y;
      YDynamicsDetector::FollowPair(pairA, states[4], fx.data(), second, states[5], fy.data(),
                                    block);
      const std::vector<float> ax = Detect(aloneA, states[2], x);
      const std::vector<float> ay = Detect(aloneB, states[3], y);
      auto near = [](float a, float b) { return std::fabs(a - b) <= 2.5e-7f * std::fabs(b); };
      for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_EQ(px[i], ax[i]) << "case " << c << " block " << block << " sample " << i;
        ASSERT_EQ(py[i], ay[i]) << "case " << c << " block " << block << " sample " << i;
        ASSERT_TRUE(near(fx[i], ax[i])) << "case " << c << " block " << block << " sample " << i;
        ASSERT_TRUE(near(fy[i], ay[i])) << "case " << c << " block " << block << " sample " << i;
      }
      for (int32_t k = 0; k < 2; ++k) {
        const YDynamicsDetectorState& f = states[k + 4];
        const YDynamicsDetectorState& alone = states[k + 2];
        ASSERT_NEAR(f.level, alone.level, 1e-12 * alone.level) << c << " " << block << " " << k;
        ASSERT_NEAR(f.releaseCoefficient, alone.releaseCoefficient, 1e-12)
            << c << " " << block << " " << k;
        ASSERT_EQ(f.releaseUpdateCounter, alone.releaseUpdateCounter)
            << c << " " << block << " " << k;
        ASSERT_TRUE(near(static_cast<float>(f.blockPeak), static_cast<float>(alone.blockPeak)))
            << c << " " << block << " " << k;
        // The peak of its own levels exactly, whichever runs and chunks they came in.
        const std::vector<float>& levels = k == 0 ? fx : fy;
        ASSERT_EQ(f.blockPeak, *std::max_element(levels.begin(), levels.end()))
            << c << " " << block << " " << k;
      }
      for (int32_t k = 0; k < 2; ++k) {
        ASSERT_EQ(states[k].level, states[k + 2].level) << c << " " << block << " " << k;
        ASSERT_EQ(states[k].releaseCoefficient, states[k + 2].releaseCoefficient)
            << c << " " << block << " " << k;
        ASSERT_EQ(states[k].blockPeak, states[k + 2].blockPeak) << c << " " << block << " " << k;
      }
    }
  }
}

// A caller that reads only a block's last level gets Process's last level and running values
// to the bit, block after block: on the log-domain release road (every release-time function,
// RMS or peak) the level of a last sample that waits for its exponential comes from the group
// of four it falls in, whatever the number of waiting releases (the blocks and the quiet,
// loud and silent stretches give every count), across the ballistics' chunks of 256, and the
// other roads (a slow curve, a floor) write every level anyway.
TEST(DynamicsDetector, LastLevelIsProcesssLastLevel) {
  auto settings = [](double attack, double release, int32_t releaseTime, double rms) {
    YDynamicsDetectorSettings s = Plain(48000.0);
    s.Attack = attack;
    s.Release = release;
    s.ReleaseTimeMode = releaseTime;
    s.RMSLength = rms;
    return s;
  };
  YDynamicsDetectorSettings slow = settings(0.01, 0.1, kReleaseManual, 0.002);
  slow.ReleaseMode = kDetectorSlow;
  YDynamicsDetectorSettings floored = settings(0.002, 0.05, kReleaseOpto, 0.0);
  floored.MinimumLevel = 1e-3;
  const YDynamicsDetectorSettings cases[] = {
      settings(0.002, 0.05, kReleaseManual, 0.0),
      settings(0.001, 0.03, kReleaseManual, 0.003),
      settings(0.02, 0.3, kReleaseAutomatic, 0.01),
      settings(0.005, 0.08, kReleaseAutomaticFast, 0.001),
      settings(0.005, 0.08, kReleaseLinear1, 0.0005),
      settings(0.01, 0.2, kReleaseLinear2, 0.002),
      settings(0.002, 0.05, kReleaseOpto, 0.0),
      slow,
      floored,
  };
  for (size_t c = 0; c < std::size(cases); ++c) {
    YDynamicsDetector full;
    YDynamicsDetector last;
    full.SetSettings(cases[c]);
    last.SetSettings(cases[c]);
    YDynamicsDetectorState fullState;
    YDynamicsDetectorState lastState;
    full.PrepareState(fullState);
    last.PrepareState(lastState);
    std::mt19937 rng(static_cast<uint32_t>(c + 7));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int64_t at = 0;
    for (int32_t round = 0; round < 6; ++round) {
      for (const int32_t block : {1, 2, 3, 4, 5, 8, 9, 31, 32, 33, 64, 255, 256, 257, 600, 7}) {
        std::vector<float> x(static_cast<size_t>(block));
        for (size_t i = 0; i < x.size(); ++i, ++at) {
          const int64_t stretch = (at / 97) % 4;
          const float scale = stretch == 0 ? 1.0f : stretch == 1 ? 0.05f : stretch == 2 ? 1e-4f : 0.0f;
          x[i] = scale * unit(rng) * unit(rng);
        }
        std::vector<float> y = x;
        full.Process(fullState, x.data(), block);
        last.ProcessLast(lastState, y.data(), block);
        ASSERT_EQ(std::memcmp(&x.back(), &y.back(), sizeof(float)), 0)
            << "case " << c << " block " << block << ": " << x.back() << " against " << y.back();
        ASSERT_EQ(std::memcmp(&fullState.level, &lastState.level, sizeof(double)), 0) << c << " " << block;
        ASSERT_EQ(std::memcmp(&fullState.releaseCoefficient, &lastState.releaseCoefficient, sizeof(double)), 0)
            << c << " " << block;
        ASSERT_EQ(fullState.releaseUpdateCounter, lastState.releaseUpdateCounter) << c << " " << block;
        ASSERT_EQ(std::memcmp(&fullState.smoothed, &lastState.smoothed, sizeof(double)), 0) << c << " " << block;
        ASSERT_EQ(fullState.rmsAverage.GetSum(), lastState.rmsAverage.GetSum()) << c << " " << block;
      }
    }
  }
}

// FollowPair through a memo gives what it gives without one, bit for bit: a second pair that
// follows the same two signals from the same states (in the same order or crossed) takes the
// first's work, and one whose states, powers, settings or block length differ in any way, or
// whose detectors keep what the memo does not (a hold), works its own out. That the copy is
// taken is seen by marking the kept levels, which only a pair that takes them gives out; a
// pair never takes its own last block back, and one that no other pair asks keeps no more
// blocks until one does (which then misses once, keeps its own, and shares again after).
TEST(DynamicsDetector, FollowPairMemoSharesOnlyEqualWork) {
  auto fast = [](double attack, double release, int32_t releaseTime) {
    YDynamicsDetectorSettings s = Plain(48000.0);
    s.Attack = attack;
    s.Release = release;
    s.ReleaseTimeMode = releaseTime;
    return s;
  };
  const YDynamicsDetectorSettings opto = fast(0.02, 0.02, kReleaseOpto);
  YDynamicsDetectorSettings held = opto;
  held.PeakHold = 0.001;
  enum Change { kNone, kLevel, kPower, kCount, kOwn, kRejoin };
  // The first pair's settings, the second pair's (for the same signals, before crossing),
  // whether the second follows them crossed, and what else differs for it.
  const struct {
    YDynamicsDetectorSettings a, b, secondA, secondB;
    bool crossed;
    Change change;
    bool shared;
  } cases[] = {
      {opto, opto, opto, opto, false, kNone, true},
      {fast(0.002, 0.05, kReleaseManual), fast(0.02, 0.3, kReleaseAutomatic),
       fast(0.002, 0.05, kReleaseManual), fast(0.02, 0.3, kReleaseAutomatic), true, kNone, true},
      {opto, opto, opto, fast(0.02, 0.03, kReleaseOpto), false, kNone, false},
      {held, opto, held, opto, true, kNone, false},
      {fast(0.002, 0.05, kReleaseLinear1), opto, fast(0.002, 0.05, kReleaseLinear1), opto, false,
       kLevel, false},
      {opto, opto, opto, opto, true, kPower, false},
      {opto, opto, opto, opto, false, kCount, false},
      {opto, opto, opto, opto, false, kOwn, true},
      // the second pair without the memo for two blocks, then with it again
      {opto, opto, opto, opto, true, kRejoin, true},
  };
  constexpr float kMark = -1.0f;
  for (size_t c = 0; c < std::size(cases); ++c) {
    const auto& t = cases[c];
    // d: the first pair; e and eAlone: the second (through the memo, and without it), whose
    // detector k follows the first pair's signal k.
    YDynamicsDetector d[2], e[2], eAlone[2];
    YDynamicsDetectorState p[2], q[2], qAlone[2];
    d[0].SetSettings(t.a);
    d[1].SetSettings(t.b);
    for (YDynamicsDetector* pair : {e, eAlone}) {
      pair[0].SetSettings(t.secondA);
      pair[1].SetSettings(t.secondB);
    }
    for (int32_t k = 0; k < 2; ++k) {
      d[k].PrepareState(p[k]);
      e[k].PrepareState(q[k]);
      eAlone[k].PrepareState(qAlone[k]);
    }
    auto memo = std::make_unique<YFollowPairMemo>();
    std::mt19937 rng(static_cast<uint32_t>(c + 11));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int32_t lengths[] = {256, 300, 7, 1024, 1025, 256};
    for (size_t round = 0; round < std::size(lengths); ++round) {
      const int32_t n = lengths[round];
      const size_t m = static_cast<size_t>(n);
      // kRejoin: rounds 1 and 2 without the memo, round 3 the one that misses.
      const bool away = t.change == kRejoin && (round == 1 || round == 2);
      const bool rejoining = t.change == kRejoin && round == 3;
      std::vector<float> x[2];
      for (auto& v : x) {
        v.resize(m);
        for (float& f : v) f = unit(rng) * unit(rng);
      }
      if (t.change == kLevel) q[0].level = qAlone[0].level = p[0].level + 1e-3;
      const double before[2][4] = {
          {p[0].level, p[0].releaseCoefficient, p[0].releaseArgument, p[0].blockPeak},
          {p[1].level, p[1].releaseCoefficient, p[1].releaseArgument, p[1].blockPeak}};
      const int8_t countersBefore[2] = {p[0].releaseUpdateCounter, p[1].releaseUpdateCounter};
      std::vector<float> fx[2] = {x[0], x[1]};
      YDynamicsDetector::FollowPair(d[0], p[0], fx[0].data(), d[1], p[1], fx[1].data(), n,
                                    memo.get());
      // Nobody asked for the block the first pair kept in round 1: it keeps no other.
      if (away && round == 2) {
        ASSERT_EQ(memo->count, lengths[1]);
      }
      for (int32_t k = 0; k < 2; ++k) memo->levels[k][0] = kMark;
      if (t.change == kOwn) {
        // The first pair again from where it stood, on the same powers, once another pair has
        // asked for the block it kept (which it then keeps again, marked again below).
        memo->asked = true;
        for (int32_t k = 0; k < 2; ++k) {
          p[k].level = before[k][0];
          p[k].releaseCoefficient = before[k][1];
          p[k].releaseArgument = before[k][2];
          p[k].blockPeak = before[k][3];
          p[k].releaseUpdateCounter = countersBefore[k];
        }
        std::vector<float> again[2] = {x[0], x[1]};
        YDynamicsDetector::FollowPair(d[0], p[0], again[0].data(), d[1], p[1], again[1].data(),
                                      n, memo.get());
        for (int32_t k = 0; k < 2; ++k) ASSERT_EQ(again[k], fx[k]) << c << " " << n << " " << k;
        for (int32_t k = 0; k < 2; ++k) memo->levels[k][0] = kMark;
      }
      std::vector<float> y[2] = {x[0], x[1]};
      if (t.change == kPower) y[1][m / 2] *= 0.5f;
      const int32_t count = t.change == kCount ? n - 1 : n;
      std::vector<float> want[2] = {y[0], y[1]};
      std::vector<float> got[2] = {y[0], y[1]};
      const int32_t i = t.crossed ? 1 : 0;
      const int32_t j = 1 - i;
      YDynamicsDetector::FollowPair(eAlone[i], qAlone[i], want[i].data(), eAlone[j], qAlone[j],
                                    want[j].data(), count);
      YDynamicsDetector::FollowPair(e[i], q[i], got[i].data(), e[j], q[j], got[j].data(), count,
                                    away ? nullptr : memo.get());
      const bool shared = t.shared && n <= YFollowPairMemo::kCapacity && !away && !rejoining;
      for (int32_t k = 0; k < 2; ++k) {
        if (shared) {
          ASSERT_EQ(got[k][0], kMark) << "case " << c << " block " << n << " chain " << k;
          got[k][0] = want[k][0];
          // A pair that takes the copy is one that would have worked out the same.
          ASSERT_EQ(want[k], fx[k]) << "case " << c << " block " << n << " chain " << k;
        }
        ASSERT_EQ(got[k], want[k]) << "case " << c << " block " << n << " chain " << k;
        ASSERT_EQ(q[k].level, qAlone[k].level) << c << " " << n << " " << k;
        ASSERT_EQ(q[k].releaseCoefficient, qAlone[k].releaseCoefficient) << c << " " << n;
        ASSERT_EQ(q[k].releaseUpdateCounter, qAlone[k].releaseUpdateCounter) << c << " " << n;
        ASSERT_EQ(std::memcmp(&q[k].releaseArgument, &qAlone[k].releaseArgument, 8), 0) << c;
        ASSERT_EQ(q[k].blockPeak, qAlone[k].blockPeak) << c << " " << n << " " << k;
      }
    }
  }
}

TEST(DynamicsDetector, EqualInputIsReleaseAndKeepsLevel) {
  for (const int32_t mode : {kDetectorSlowest, kDetectorSlow, kDetectorMedium, kDetectorCustom}) {
    YDynamicsDetector d;
    YDynamicsDetectorSettings s = Plain(1000.0);
    s.Attack = 0.0;
    s.ReleaseMode = mode;
    d.SetSettings(s);
    YDynamicsDetectorState st;
    d.PrepareState(st);
    Detect(d, st, {0.25f});  // jumps to 0.5
    ASSERT_NEAR(st.level, 0.5, 1e-7);
    const std::vector<float> out = Detect(d, st, std::vector<float>(5, 0.25f));
    for (float v : out) EXPECT_NEAR(v, 0.5f, 1e-7) << mode;
  }
}

TEST(DynamicsDetector, TrueRmsAveragesPower) {
  YDynamicsDetector d;
  YDynamicsDetectorSettings s = Plain(1000.0);
  s.Attack = 0.0;
  s.Release = 0.0;
  s.ReleaseMode = kDetectorSlow;
  s.RMSLength = 0.004;  // 4 samples
  d.SetSettings(s);
  YDynamicsDetectorState st;
  d.PrepareState(st);
  const std::vector<float> out = Detect(d, st, {4, 4, 4, 4, 4, 0, 0, 0, 0});
  const double want[] = {1, std::sqrt(2.0), std::sqrt(3.0), 2, 2, std::sqrt(3.0), std::sqrt(2.0),
                         1, 0};
  for (int32_t i = 0; i < 9; ++i) EXPECT_NEAR(out[i], want[i], 1e-6) << i;
}

TEST(DynamicsDetector, DecayingHoldForms) {
  // Peak with a decaying hold of 1 sample: y = max(x, y e^-1).
  for (const bool rms : {false, true}) {
    for (const bool trueRms : {false, true}) {
      YDynamicsDetector d;
      YDynamicsDetectorSettings s = Plain(1000.0);
      s.Attack = 0.0;
      s.Release = 0.0;
      s.ReleaseMode = kDetectorSlow;
      s.PeakHold = 0.001;
      s.RMSLength = rms ? 0.002 : 0.0;
      s.TrueRMS = trueRms;
      d.SetSettings(s);
      ASSERT_FALSE(d.windowHold);
      YDynamicsDetectorState st;
      d.PrepareState(st);
      const std::vector<float> in = {1, 0, 0, 0};
      const std::vector<float> out = Detect(d, st, in);
      const double e = std::exp(-1.0);
      std::vector<double> want(4);
      double y = 0.0;
      double ring[2] = {0, 0};
      for (int32_t i = 0; i < 4; ++i) {
        if (!rms) {
          y = std::max<double>(in[i], y * e);
        } else if (!trueRms) {
          const double c = std::exp(-0.5);
          y = std::max(y * e, in[i] * (1 - c) + y * c);
        } else {
          ring[i % 2] = in[i];
          y = std::max(y * e, (ring[0] + ring[1]) / 2);
        }
        want[i] = std::sqrt(y);
      }
      for (int32_t i = 0; i < 4; ++i) EXPECT_NEAR(out[i], want[i], 1e-6) << rms << trueRms << i;
    }
  }
}

TEST(DynamicsDetector, MinimumAndLimit) {
  YDynamicsDetector d;
  YDynamicsDetectorSettings s = Plain(1000.0);
  s.LimitLevel = true;
  s.Attack = 0.0;
  s.Release = 0.002;
  d.SetSettings(s);
  YDynamicsDetectorState st;
  d.PrepareState(st);
  std::vector<float> in(40, 16.0f);
  std::fill(in.begin() + 20, in.end(), 0.0f);
  for (float v : Detect(d, st, in)) EXPECT_LE(v, 1.0f);
  EXPECT_EQ(st.blockPeak, 1.0);

  s.MinimumLevel = 0.001;
  d.SetSettings(s);
  YDynamicsDetectorState st2;
  d.PrepareState(st2);
  const std::vector<float> out = Detect(d, st2, in);
  EXPECT_NEAR(out[0], 4.0f, 1e-5);
  for (float v : out) EXPECT_GE(v, 0.001f);
  EXPECT_NEAR(out.back(), 0.001f, 1e-7);
}

TEST(DynamicsDetector, ReleaseTimeModes) {
  // Manual: the counter stays.
  {
    YDynamicsDetector d;
    d.SetSettings(Plain(1000.0));
    YDynamicsDetectorState st;
    d.PrepareState(st);
    Detect(d, st, std::vector<float>(100, 0.5f));
    EXPECT_EQ(st.releaseUpdateCounter, 0);
    EXPECT_NEAR(st.releaseCoefficient, std::exp(-1.0 / 10.0), 1e-15);
  }
  // Automatic: below the threshold down to the shortest time, above up to Release.
  {
    YDynamicsDetector d;
    YDynamicsDetectorSettings s = Plain(1000.0);
    s.ReleaseTimeMode = kReleaseAutomatic;
    s.Attack = 0.0;
    s.Release = 0.1;     // 100 samples
    s.ReleaseMin = 0.02;  // 20 samples
    s.AutoReleaseSpeed = 1.0;
    d.SetSettings(s);
    YDynamicsDetectorState st;
    d.PrepareState(st);
    Detect(d, st, std::vector<float>(16 * 40, 0.81f));  // 0.9 above 0.3: +9.6 per update
    EXPECT_NEAR(st.releaseTime, 100.0, 1e-9);
    double last = st.releaseTime;
    for (int32_t k = 0; k < 40; ++k) {
      Detect(d, st, std::vector<float>(16, 0.0f));
      EXPECT_LE(st.releaseTime, last);
      EXPECT_GE(st.releaseTime, 20.0);
      last = st.releaseTime;
    }
    EXPECT_NEAR(st.releaseTime, 20.0, 1e-9);
    EXPECT_NEAR(st.releaseCoefficient, std::exp(-1.0 / 20.0), 1e-12);
  }
  // Linear 2: threshold 0 has no 0.0001 s floor; threshold 0.3 and a level of 1.3 give
  // shortestTime + slope.
  {
    YDynamicsDetector d;
    YDynamicsDetectorSettings s = Plain(1000.0);
    s.ReleaseTimeMode = kReleaseLinear2;
    s.Attack = 0.0;
    s.Release = 0.5;
    s.Threshold = 0.3;
    d.SetSettings(s);
    YDynamicsDetectorState st;
    d.PrepareState(st);
    Detect(d, st, std::vector<float>(16, 1.69f));
    const double slope = (0.5 - 0.001) / 0.7;
    EXPECT_NEAR(st.releaseCoefficient, std::exp(-1.0 / ((0.001 + slope) * 1000.0)), 1e-12);
    s.Threshold = 0.0;
    s.Release = 0.001;
    s.ReleaseMin = 0.0;
    d.SetSettings(s);
    EXPECT_EQ(d.releaseTimeParameters.slope, 0.0);
    YDynamicsDetectorState st2;
    d.PrepareState(st2);
    Detect(d, st2, std::vector<float>(16, 0.0f));
    EXPECT_NEAR(st2.releaseCoefficient, std::exp(-1.0), 1e-12);  // 0.001 s, 1 sample
  }
}

// Stored times are held within 0 .. 60 s (a NaN as 0) before they set a coefficient or a
// window size: a negative time would make a one-pole step diverge (a coefficient above 1) and
// a huge one would size the averaging and hold windows in gigabytes.
TEST(DynamicsDetector, TimesAreHeldWithinRange) {
  constexpr double kRate = 1000.0;
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double time;
    double held;
  };
  const Case cases[] = {{-1.0, 0.0}, {-kInf, 0.0}, {kNaN, 0.0},
                        {0.02, 0.02}, {1e6, 60.0},  {kInf, 60.0}};
  for (const Case& c : cases) {
    for (const bool trueRms : {false, true}) {
      YDynamicsDetectorSettings s = Plain(kRate);
      s.Attack = c.time;
      s.Release = c.time;
      s.ReleaseMin = c.time;
      s.RMSLength = c.time;
      s.PeakHold = c.time;
      s.TrueRMS = trueRms;
      YDynamicsDetector d;
      d.SetSettings(s);
      const double e = c.held > 0.0 ? std::exp(-1.0 / (c.held * kRate)) : 0.0;
      EXPECT_DOUBLE_EQ(d.attackCoefficient, e) << c.time;
      EXPECT_DOUBLE_EQ(d.manualReleaseCoefficient, e) << c.time;
      EXPECT_DOUBLE_EQ(d.holdCoefficient, e) << c.time;
      EXPECT_EQ(d.rmsLength, c.held * kRate) << c.time;
      EXPECT_EQ(d.holdLength, static_cast<int32_t>(c.held * kRate)) << c.time;
      EXPECT_EQ(d.releaseTimeParameters.shortestTime, std::max(c.held, 0.001)) << c.time;
      EXPECT_EQ(d.releaseTimeParameters.longestTime, c.held) << c.time;

      YDynamicsDetectorState st;
      d.PrepareState(st);
      EXPECT_LE(st.windowMaximum.length, 60001);
      for (float v : Detect(d, st, std::vector<float>(3000, 1.0f))) {
        ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << c.time << " " << trueRms << ": " << v;
      }
    }
  }
}

TEST(DynamicsDetector, CountZeroAndBadInput) {
  YDynamicsDetector d;
  YDynamicsDetectorSettings s = Plain(44100.0);
  s.RMSLength = 0.001;
  d.SetSettings(s);
  YDynamicsDetectorState st;
  d.PrepareState(st);
  float one = 3.0f;
  d.Process(st, &one, 0);
  EXPECT_EQ(one, 3.0f);
  EXPECT_EQ(st.level, 0.0);
  EXPECT_EQ(st.blockPeak, 0.0);

  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  for (int32_t mode = 0; mode < 8; ++mode) {
    for (const bool trueRms : {false, true}) {
      YDynamicsDetectorSettings t = Plain(8000.0);
      t.AttackMode = mode;
      t.ReleaseMode = mode;
      t.RMSLength = 0.001;
      t.TrueRMS = trueRms;
      d.SetSettings(t);
      YDynamicsDetectorState bad;
      d.PrepareState(bad);
      Detect(d, bad, {kNaN, kInf, -kInf, 1.0f, kNaN});
      const std::vector<float> after = Detect(d, bad, std::vector<float>(20000, 0.0f));
      EXPECT_TRUE(std::isfinite(after.back())) << mode << trueRms;
      EXPECT_LT(after.back(), 1e-3f) << mode;
    }
  }
}

}  // namespace

namespace {

// Flat shapes of 1.0 make the custom curves the one-pole step; a drawn shape changes the
// custom curve once SetSettings rebuilds its evaluator.
TEST(DynamicsDetector, CustomCurvesFollowTheShapes) {
  auto run = [](YDynamicsDetector& d, int32_t attackMode) {
    YDynamicsDetectorSettings s = Plain(1000.0);
    s.Attack = 0.005;
    s.AttackMode = attackMode;
    s.ReleaseMode = kDetectorSlow;
    d.SetSettings(s);
    YDynamicsDetectorState st;
    d.PrepareState(st);
    return Detect(d, st, std::vector<float>(30, 0.64f));
  };
  YDynamicsDetector fast;
  YDynamicsDetector custom;
  const std::vector<float> a = run(fast, kDetectorFast);
  const std::vector<float> b = run(custom, kDetectorCustom);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-7) << i;

  custom.attackShape.SetLine(0.5, 0.5);
  const std::vector<float> slower = run(custom, kDetectorCustom);
  const double c = std::exp(-1.0 / 5.0);
  const double k = (0.25 + 1e-10) * (1.0 - c);
  EXPECT_NEAR(slower[0], 0.8 * k, 1e-7);
  custom.ResetShapes();
  const std::vector<float> again = run(custom, kDetectorCustom);
  EXPECT_NEAR(again[0], b[0], 1e-7);
}

}  // namespace
