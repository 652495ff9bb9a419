/*
 * Checks how an algorithm's random numbers, prime delay lengths and gains come about, from a
 * single generator step up to the state of a whole channel. Expected values come from outside
 * where possible (jrand48, the factor command), otherwise from a table in the test or a second
 * draw. Most channel tests let testutil::Owner build the processor tree and the channel states,
 * then read or update them. The test of the limits makes the calls itself, as Parse, Reset, the
 * state's Update and then the processor's Update, so that it can catch the exception.
 */
#include "algorithm/yalgorithmsettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "algorithm/algorithm_test_util.h"
#include "core/yexception.h"
#include "reference_script.h"
#include "text_util.h"

namespace {

// Returns a copy, so lengths taken before an Update can still be compared after it.
std::vector<int32_t> Lengths(const YAlgorithmChannelState& s) {
  return {s.DelayLengths.begin(), s.DelayLengths.end()};
}

TEST(AlgorithmRandom, StepsAsTheLibraryDrand48Family) {
  for (uint64_t start : {uint64_t{0}, uint64_t{0xAAAAAAA}, uint64_t{0xFFFFFFFFFFFF}, uint64_t{12345}}) {
    uint64_t state = start;
    // jrand48 expects the low 16 bits first: 0xAAAAAAA splits into 0xAAAA, 0x0AAA and 0.
    unsigned short xsubi[3] = {static_cast<unsigned short>(start),
                               static_cast<unsigned short>(start >> 16),
                               static_cast<unsigned short>(start >> 32)};
    for (int32_t i = 0; i < 1000; ++i) {
      const uint32_t ours = YAlgorithmRandom::Step(state);
      // jrand48 returns a signed 32-bit range, and the cast compares bit patterns, so -1 becomes
      // 4294967295. Both generators advance their own state in place, so an error in one step also
      // shows in later ones.
      const uint32_t theirs = static_cast<uint32_t>(jrand48(xsubi));
      ASSERT_EQ(ours, theirs) << start << " step " << i;
    }
  }
}

TEST(AlgorithmPrimes, TableIsTheFirstTenThousandPrimes) {
  bool ok = false;
  // factor prints the number and then its prime factors, so a prime gives two fields ("7: 7") and
  // a composite more ("6: 2 3"). The awk filter therefore keeps the primes.
  const std::string text = testutil::RunCommand(
      "seq 2 104729 | factor | awk 'NF==2{print $2}'", ok);
  ASSERT_TRUE(ok);
  std::istringstream in(text);
  const int32_t* primes = PrimeTable();
  int32_t index = 0;
  int32_t p;
  while (in >> p) {
    // Asserted before the read, so a surplus prime ends the test instead of indexing past the
    // table.
    ASSERT_LT(index, kPrimeCount);
    ASSERT_EQ(primes[index], p) << index;
    ++index;
  }
  EXPECT_EQ(index, kPrimeCount);
  // Entries 0 to 1228 are the 1229 primes below 10000, the count by which the delay range is
  // scaled in a later test.
  EXPECT_EQ(primes[1228], 9973);
  EXPECT_EQ(primes[1229], 10007);
}

TEST(AlgorithmPrimes, SnapToPrime) {
  // Values round up to the next prime, and those below 2 give 2. The last case is above 10007 and
  // comes back unchanged although 12000 is composite, so a result need not be prime.
  const struct {
    int32_t n, snapped;
  } cases[] = {{-5, 2}, {1, 2},         {2, 2},         {3, 3},         {4, 5},
               {100, 101}, {9972, 9973}, {9973, 9973}, {9974, 10007}, {9980, 10007},
               {10006, 10007}, {10007, 10007}, {12000, 12000}};
  for (const auto& c : cases) EXPECT_EQ(SnapToPrime(c.n), c.snapped) << c.n;
}

TEST(AlgorithmOrder, SortsAndDealsIntoGroups) {
  // Mode 0 keeps the drawn order, 1 sorts upwards and 5 downwards. Mode 2 takes every second value
  // of the sorted list, 2 5 11 and then 3 7 13; mode 3 takes every third, giving 2 7, 3 11, 5 13.
  // Mode 6 deals like mode 2 but from the descending list.
  const struct {
    int32_t mode;
    std::vector<int32_t> result;
  } cases[] = {{0, {7, 2, 13, 5, 3, 11}},  {1, {2, 3, 5, 7, 11, 13}},
               {2, {2, 5, 11, 3, 7, 13}},  {3, {2, 7, 3, 11, 5, 13}},
               {4, {2, 3, 5, 7, 11, 13}},  {5, {13, 11, 7, 5, 3, 2}},
               {6, {13, 7, 3, 11, 5, 2}}};
  for (const auto& c : cases) {
    YIntArray list;
    for (int32_t v : {7, 2, 13, 5, 3, 11}) list.Add(v);
    OrderDelays(list, c.mode);
    EXPECT_EQ(std::vector<int32_t>(list.begin(), list.end()), c.result) << c.mode;
  }
  // Gains by magnitude; magnitudes within 1e-10 keep their drawn order.
  YFloatArray gains;
  for (float v : {-0.5f, 0.1f, 0.5f, -0.9f, 0.3f}) gains.Add(v);
  OrderGains(gains, 1);
  EXPECT_EQ(std::vector<float>(gains.begin(), gains.end()),
            (std::vector<float>{0.1f, 0.3f, -0.5f, 0.5f, -0.9f}));
}

// A size of 0.475 at 48 kHz gives scale 1, where the lengths are the table's primes themselves.
// DelayMin and DelayMax are fractions of the 1229 primes: 0.2 and 0.8 reach from index 245 to 983.
YAlgorithmSettings DelaySettings() {
  YAlgorithmSettings s;
  s.SampleRate = 48000;
  s.Size = 0.475;
  s.Seed = 7;
  s.DelayMin = 0.2;
  s.DelayMax = 0.8;
  return s;
}

TEST(AlgorithmChannelState, LengthsArePrimesScaledByRateAndSize) {
  YAlgorithmSettings s = DelaySettings();
  testutil::Owner at48("8d", s);
  const std::vector<int32_t> base = Lengths(at48.states[0]);
  ASSERT_EQ(base.size(), 8u);
  const int32_t* primes = PrimeTable();
  for (int32_t length : base) {
    // Scale 1: every length is a table prime of the range, and no two are equal.
    EXPECT_TRUE(std::binary_search(primes + static_cast<int>(0.2 * 1229),
                                   primes + static_cast<int>(0.8 * 1229) + 1, length))
        << length;
    EXPECT_EQ(std::count(base.begin(), base.end(), length), 1);
  }
  s.SampleRate = 96000;
  testutil::Owner at96("8d", s);
  const std::vector<int32_t> doubled = Lengths(at96.states[0]);
  for (size_t k = 0; k < base.size(); ++k) {
    // Twice a prime is even, so it is snapped again: 2003 would give 4006 and then 4007.
    EXPECT_EQ(doubled[k], SnapToPrime(2 * base[k])) << k;
  }
  // Each delay reports its length as latency.
  auto* serial = dynamic_cast<YAlgorithmSerial*>(at48.root.get());
  EXPECT_EQ(serial->GetChild(3)->GetLatency(0), base[3]);
  EXPECT_EQ(serial->GetLatency(0), std::accumulate(base.begin(), base.end(), 0));
}

TEST(AlgorithmChannelState, ChannelsFollowTheDelayWidth) {
  YAlgorithmSettings s = DelaySettings();
  s.DelayWidth = 0;
  testutil::Owner same("4d", s, 2);
  EXPECT_EQ(Lengths(same.states[1]), Lengths(same.states[0]));
  // Width 1: channel 1 draws anew from 1024 xor Seed, as channel 0 would with that seed.
  s.DelayWidth = 1;
  testutil::Owner drawn("4d", s, 2);
  YAlgorithmSettings shifted = s;
  // 1024 ^ 7 is 1031, since the two numbers share no bits.
  shifted.Seed = 1024 ^ 7;
  testutil::Owner reference("4d", shifted, 1);
  EXPECT_EQ(Lengths(drawn.states[1]), Lengths(reference.states[0]));
  EXPECT_NE(Lengths(drawn.states[1]), Lengths(drawn.states[0]));
  // In between, channel 1 varies channel 0's lengths by at most a factor 2^(width^2).
  s.DelayWidth = 0.5;
  testutil::Owner varied("4d", s, 2);
  const std::vector<int32_t> a = Lengths(varied.states[0]);
  const std::vector<int32_t> b = Lengths(varied.states[1]);
  for (size_t k = 0; k < a.size(); ++k) {
    // With width 0.5 the factor is 2^0.25, about 1.189. A length of 2003 may reach 2382, snapped
    // to 2383, or fall to 1684. The lower bound needs no snapping because snapping only rounds up
    // here.
    EXPECT_LE(b[k], SnapToPrime(static_cast<int32_t>(std::ceil(a[k] * std::exp2(0.25)))));
    EXPECT_GE(b[k], static_cast<int32_t>(a[k] * std::exp2(-0.25)));
  }
}

TEST(AlgorithmChannelState, UpdatesOnlyOnChanges) {
  YAlgorithmSettings s = DelaySettings();
  testutil::Owner owner("2d;l(in);l(out)", s, 2);
  YAlgorithmChannelState& state = owner.states[0];
  EXPECT_EQ(state.counts[0], 1);
  EXPECT_EQ(state.counts[1], 1);
  EXPECT_EQ(state.counts[2], 2);
  const std::vector<int32_t> before = Lengths(state);
  const uint64_t random = state.Random;
  // Taking a delay first makes the index check below meaningful: an Update that returns false must
  // still rewind to the first delay, without drawing new random numbers.
  state.TakeDelay();
  EXPECT_FALSE(state.Update(owner.root.get(), s, 0, nullptr));
  EXPECT_EQ(Lengths(state), before);
  EXPECT_EQ(state.GetNextDelayIndex(), 0);
  EXPECT_EQ(state.Random, random);
  YAlgorithmSettings wider = s;
  wider.ChannelCount = 6;
  EXPECT_FALSE(state.Update(owner.root.get(), wider, 0, nullptr));
  YAlgorithmSettings reseeded = s;
  reseeded.Seed = 8;
  EXPECT_TRUE(state.Update(owner.root.get(), reseeded, 0, nullptr));
  EXPECT_NE(Lengths(state), before);
  // The decay: a loop of L samples loses 60 dB over Length seconds; at least 1 sample.
  EXPECT_DOUBLE_EQ(state.DecayPerSample, std::log(0.001) / (48000.0 * s.Length));
  // At zero length the divisor would be zero; the floor of one sample leaves ln(0.001) itself.
  reseeded.Length = 0;
  state.Update(owner.root.get(), reseeded, 0, nullptr);
  EXPECT_DOUBLE_EQ(state.DecayPerSample, -6.907755278982137);
}

TEST(AlgorithmChannelState, OutOfRangeSettingsStayWithinTheTable) {
  YAlgorithmSettings s = DelaySettings();
  // NaN fails ordinary comparisons and so can slip through a clamp, while converting 1e300 to an
  // integer is undefined in C++. Positive values also put DelayMin above DelayMax.
  for (double value : {-3.0, 7.0, std::nan(""), 1e300}) {
    s.DelayMin = value;
    s.DelayMax = -value;
    s.DelayFocus = value;
    s.Size = value;
    s.InputGainShape = value;
    testutil::Owner owner("3d;a", s);
    for (int32_t length : Lengths(owner.states[0])) {
      EXPECT_GE(length, 2);
      EXPECT_LE(length, YAlgorithmChannelState::kMaxDelayLength);
    }
    for (float gain : owner.states[0].InputGains) {
      // A NaN gain fails here too, as comparing it yields false.
      EXPECT_LE(std::fabs(gain), 1.0f);
    }
  }
}

}  // namespace

// A short definition can ask for very many lines or for very long ones; a channel's lists and
// its delay memory are bounded, so such a set-up fails at once with a message instead of
// running for seconds or taking the machine's memory, while the built-in reverb at the highest
// rate and its largest room stays far inside.
TEST(AlgorithmChannelState, ListsAndDelayMemoryOfAChannelAreBounded) {
  YAlgorithmSettings settings;
  settings.SampleRate = 48000;
  struct Case {
    const char* definition;
    const char* message;
  };
  // Nested repeat counts multiply, so each short string asks for 100 x 100 = 10000 copies of its
  // innermost element.
  const Case cases[] = {
      {"100[100[fdn(256)]]", "An algorithm of more than 8192 delay lines cannot be accepted."},
      {"100[100d(60000)]", "An algorithm of more than 67108864 samples of delay per channel cannot be accepted."},
      {"100[100cn(0.5;60000)]", "An algorithm of more than 67108864 samples of delay per channel cannot be accepted."},
  };
  for (const Case& c : cases) {
    std::unique_ptr<YAlgorithmProcessor> root(YAlgorithm::Parse(YString::ConstructFromAscii(c.definition), 1));
    ASSERT_NE(root, nullptr) << c.definition;
    root->Reset();
    YAlgorithmChannelState state;
    std::string message;
    try {
      // Both updates stay inside the try block, since either may be the one that meets a limit.
      // The processor is updated only if the state reports a change.
      if (state.Update(root.get(), settings, 0, nullptr)) root->Update(0, state);
    } catch (const YException& e) {
      message = testutil::S(e.message);
    }
    EXPECT_EQ(message, c.message) << c.definition;
  }

  YAlgorithmSettings largest;
  largest.SampleRate = 384000;
  largest.Size = 1;
  largest.Length = 60;
  testutil::Owner reverb("r", largest, 2);
  // The factor of 16 makes this fail long before growth of the built-in reverb would reach the
  // limit itself.
  EXPECT_LT(reverb.states[1].GetClaimedDelaySamples(), YAlgorithmChannelState::kMaxDelaySamples / 16);
  EXPECT_LT(reverb.states[1].DelayLengths.count, YAlgorithmChannelState::kMaxListEntries / 16);
}
