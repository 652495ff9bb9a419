/*
 * Tests biquad design, the combined section of two biquads and the array that owns filter entries.
 * Designs go one of two ways: a batch of cases is written out as text, handed to a reference
 * script in one run and judged by the error columns that come back, or exact rules are checked
 * directly on the fields. In the batches, result line i belongs to input line i, so building and
 * checking must walk the cases in the same order. The later tests follow the dirty and changed
 * flags from Setup through GetCombined, then check who owns entries as the array grows and
 * shrinks.
 */
#include "dsp/ybiquad.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "dsp/kernels/ykernels.h"
#include "reference_script.h"
#include "text_util.h"

namespace {

// ---- helpers ----

using testutil::Number;
using testutil::ParseLines;

// Five fields in a fixed order, feed-forward before feedback. The reference scripts get them as
// bare numbers, so this order is part of the text format. The feedback terms are stored negated:
// the denominator is 1 - fa1 z^-1 - fa2 z^-2.
std::string Coefficients(const YBiquad& f) {
  return Number(f.b0) + " " + Number(f.b1) + " " + Number(f.b2) + " " + Number(f.fa1) + " " +
         Number(f.fa2);
}

// ---- designs against scipy.signal ----

TEST(BiquadDesignTest, EveryTypeMatchesItsReferenceAcrossSampleRates) {
  struct Case {
    YBiquadType type;
    double gainDb, frequency, sampleRate, q;
  };
  std::vector<Case> cases;
  // Two of the frequencies scale with the rate to reach the top of the band: at 8000 they are 2400
  // and 3600, still under the Nyquist limit of 4000. The grid gives 6 x 4 x 3 x 2 = 144 settings
  // per type.
  for (const double rate : {8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0}) {
    for (const double frequency : {20.0, 1000.0, 0.3 * rate, 0.45 * rate}) {
      for (const double q : {0.5, 0.7071067811865476, 3.0}) {
        for (const double gainDb : {-15.0, 9.0}) {
          for (int32_t type = 0; type < kBiquadTypeCount; ++type) {
            cases.push_back({static_cast<YBiquadType>(type), gainDb, frequency, rate, q});
          }
        }
      }
    }
  }
  // PeakAnalog at a gain so small that it falls back to the plain peak.
  cases.push_back({YBiquadType::PeakAnalog, 0.00005, 1000.0, 48000.0, 1.0});
  std::string input;
  for (const Case& c : cases) {
    YBiquad f;
    f.Setup(c.type, c.gainDb, c.frequency, c.sampleRate, c.q);
    input += std::to_string(static_cast<int32_t>(c.type)) + " " + Number(c.gainDb) + " " +
             Number(c.frequency) + " " + Number(c.sampleRate) + " " + Number(c.q) + " " +
             Coefficients(f) + "\n";
  }
  const std::vector<std::vector<double>> results =
      ParseLines(testutil::RunReferenceOnText("biquad_designs.py", input));
  // Must be an ASSERT: the loop below indexes results by case number, and a script that printed
  // too few lines would send it out of bounds.
  ASSERT_EQ(results.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message()
                 << "type " << static_cast<int32_t>(c.type) << " gain " << c.gainDb << " f "
                 << c.frequency << " rate " << c.sampleRate << " q " << c.q);
    ASSERT_EQ(results[i].size(), 4u);
    // A NaN from the script fails these checks as well, because NaN compares false with any limit.
    EXPECT_LT(results[i][0], 0.01);  // dB
    EXPECT_LT(results[i][1], 0.01);  // degrees
    EXPECT_LT(results[i][2], 1e-6);  // absolute, below -80 dB
    EXPECT_LT(results[i][3], 0.01);  // dB, the PeakAnalog properties
  }
}

TEST(BiquadDesignTest, ButterworthTableBuildsScipysButterworthFilters) {
  std::string input;
  for (int32_t n = 1; n <= 10; ++n) {
    const YButterworthQRow& row = ButterworthQTable[n - 1];
    EXPECT_EQ(row.count, n);
    input += "table " + std::to_string(n);
    // Writes the whole row, including the entries past its count, so that the script can report
    // whether those are zero.
    for (const double q : row.q) input += " " + Number(q);
    input += "\n";
  }
  struct Case {
    int32_t sections;
    bool high;
    double frequency, sampleRate;
  };
  std::vector<Case> cases;
  for (int32_t n = 1; n <= 10; ++n) {
    for (const double rate : {8000.0, 48000.0, 384000.0}) {
      for (const double frequency : {100.0, 0.2 * rate}) {
        cases.push_back({n, false, frequency, rate});
        cases.push_back({n, true, frequency, rate});
      }
    }
  }
  for (const Case& c : cases) {
    input += std::to_string(c.sections) + (c.high ? " high " : " low ") + Number(c.frequency) +
             " " + Number(c.sampleRate);
    // One second-order section per tabled Q, all at the same frequency; n sections in cascade make
    // a filter of order 2n.
    for (int32_t k = 0; k < c.sections; ++k) {
      YBiquad f;
      f.Setup(c.high ? YBiquadType::HighPass : YBiquadType::LowPass, 0, c.frequency,
              c.sampleRate, ButterworthQTable[c.sections - 1].q[k]);
      input += " " + Coefficients(f);
    }
    input += "\n";
  }
  const std::vector<std::vector<double>> results =
      ParseLines(testutil::RunReferenceOnText("biquad_butterworth.py", input));
  // The ten table lines went in first, so their results take indices 0 to 9 and filter case i is
  // found at 10 + i.
  ASSERT_EQ(results.size(), 10 + cases.size());
  for (size_t n = 0; n < 10; ++n) {
    SCOPED_TRACE(testing::Message() << "row " << n + 1);
    EXPECT_LT(results[n][0], 1e-12);
    EXPECT_EQ(results[n][1], 0.0);  // nothing beyond the row's count
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << c.sections << " sections " << (c.high ? "high" : "low")
                                    << " f " << c.frequency << " rate " << c.sampleRate);
    const std::vector<double>& r = results[10 + i];
    EXPECT_LT(r[0], 0.01);  // dB
    EXPECT_LT(r[1], 0.01);  // degrees
    EXPECT_LT(r[2], 1e-6);  // absolute, where the response is below -80 dB
  }
  // The middle of row 7 and the ends of row 10, as tabled.
  EXPECT_NEAR(ButterworthQTable[6].q[3], 0.7071067812, 1e-10);
  // The tabled values follow 1 / (2 sin((2k + 1) pi / 4n)) in falling order. For n = 10, k = 0
  // gives 1 / (2 sin(pi / 40)) = 6.3727 and k = 9 gives 0.5015; for n = 7 the middle entry is 1 /
  // (2 sin(pi / 4)) = 0.7071.
  EXPECT_NEAR(ButterworthQTable[9].q[0], 6.3727474216, 1e-10);
  EXPECT_NEAR(ButterworthQTable[9].q[9], 0.5015460992, 1e-10);
}

// ---- exact design rules ----

TEST(BiquadDesignTest, ZeroGainGivesAnIdentityAndTheFallbackPeak) {
  for (const YBiquadType type : {YBiquadType::Peak, YBiquadType::LowShelf, YBiquadType::HighShelf}) {
    SCOPED_TRACE(static_cast<int32_t>(type));
    YBiquad f;
    f.Setup(type, 0, 1234, 44100, 0.9);
    EXPECT_EQ(f.b0, 1.0);
    // With the feedback stored negated, b1 = -fa1 and b2 = -fa2 mean that numerator equals
    // denominator. The comparison is exact, so both sides have to round alike.
    EXPECT_EQ(f.b1, -f.fa1);
    EXPECT_EQ(f.b2, -f.fa2);
  }
  // |A - 1| <= 0.00001 designs the plain peak, to the bit.
  YBiquad peak;
  YBiquad analog;
  // With A = 10^(gain / 40), 0.00015 dB gives A - 1 of about 0.0000086, under the threshold; the
  // 0.0003 dB used further down gives about 0.0000173, over it.
  peak.Setup(YBiquadType::Peak, 0.00015, 15000, 48000, 2);
  analog.Setup(YBiquadType::PeakAnalog, 0.00015, 15000, 48000, 2);
  EXPECT_EQ(analog.b0, peak.b0);
  EXPECT_EQ(analog.fa1, peak.fa1);
  EXPECT_EQ(analog.b1, peak.b1);
  EXPECT_EQ(analog.fa2, peak.fa2);
  EXPECT_EQ(analog.b2, peak.b2);
  // Just above the threshold the prescribed-Nyquist-gain design takes over.
  analog.Setup(YBiquadType::PeakAnalog, 0.0003, 15000, 48000, 2);
  peak.Setup(YBiquadType::Peak, 0.0003, 15000, 48000, 2);
  EXPECT_NE(analog.b0, peak.b0);
}

TEST(BiquadDesignTest, SetupStoresParametersAndFirstOrderTypesLeaveTheRestAlone) {
  YBiquad f;
  f.Setup(YBiquadType::HighShelf, 6, 2000, 48000, 0.8);
  EXPECT_EQ(f.type, YBiquadType::HighShelf);
  EXPECT_EQ(f.gain, 6.0);
  EXPECT_EQ(f.frequency, 2000.0);
  EXPECT_EQ(f.sampleRate, 48000.0);
  EXPECT_EQ(f.q, 0.8);
  // Compared without tolerance, so Setup must round as 2 pi x frequency / sampleRate does in this
  // order; regrouping the product could change the last bit.
  EXPECT_EQ(f.w, 6.283185307179586 * 2000 / 48000);
  EXPECT_EQ(f.cosW, std::cos(f.w));
  // alpha is sin(w) / (2q), here with 2 x 0.8 = 1.6.
  EXPECT_EQ(f.alpha, std::sin(f.w) / 1.6);
  EXPECT_EQ(f.dirty, 1);

  for (int32_t type : {6, 7, 11, 12, 13, 14, 15}) {
    SCOPED_TRACE(type);
    // Cleared by hand so that the check at the end of the loop shows this Setup raised it again.
    f.dirty = 0;
    f.Setup(static_cast<YBiquadType>(type), -20, 500, 44100, 3);
    EXPECT_EQ(f.type, static_cast<YBiquadType>(type));
    EXPECT_EQ(f.frequency, 500.0);
    EXPECT_EQ(f.q, 3.0);
    EXPECT_EQ(f.w, 6.283185307179586 * 500 / 44100);
    EXPECT_EQ(f.gain, 6.0);  // untouched since the shelf
    // Still the cosine of the shelf's 2000 Hz at 48000, although w already belongs to 500 Hz at
    // 44100. After a first-order design, cosW and gain must not be read as describing the current
    // filter.
    EXPECT_EQ(f.cosW, std::cos(6.283185307179586 * 2000 / 48000));
    // The second-order terms are the exception to leaving things alone: they have to be zeroed, or
    // the shelf's old values would stay in the filter.
    EXPECT_EQ(f.fa2, 0.0);
    EXPECT_EQ(f.b2, 0.0);
    EXPECT_EQ(f.dirty, 1);
  }
  // The complements are exactly 1 minus their partners: the sums give 1 + 0 z^-1.
  for (const int32_t pairType : {12, 14}) {
    YBiquad low;
    YBiquad high;
    low.Setup(static_cast<YBiquadType>(pairType), 0, 3000, 48000, 1);
    high.Setup(static_cast<YBiquadType>(pairType + 1), 0, 3000, 48000, 1);
    // Both halves need the same pole, otherwise their numerators could not simply be added. Over
    // the shared denominator 1 - fa1 z^-1, the sum is 1 when the numerators add up to 1 and -fa1.
    EXPECT_EQ(low.fa1, high.fa1);
    EXPECT_NEAR(low.b0 + high.b0, 1.0, 1e-15);
    EXPECT_NEAR(low.b1 + high.b1, -low.fa1, 1e-15);
  }
}

TEST(BiquadDesignTest, InvalidTypesThrowAfterStoringTheParameters) {
  for (const int32_t type : {16, -1, 1000}) {
    SCOPED_TRACE(type);
    YBiquad f;
    f.Setup(YBiquadType::LowPass, 0, 1000, 48000, 0.7);
    // Snapshot of the valid low-pass. A refused design keeps these five values while the
    // parameters and dirty already describe the refused request.
    const double b0 = f.b0, fa1 = f.fa1, b1 = f.b1, fa2 = f.fa2, b2 = f.b2;
    f.dirty = 0;
    try {
      f.Setup(static_cast<YBiquadType>(type), 3, 2000, 96000, 2);
      ADD_FAILURE() << "no exception";
    } catch (const YException& e) {
      EXPECT_EQ(testutil::S(e.message), "Invalid filter type.");
      EXPECT_EQ(testutil::S(e.context), "");
      EXPECT_EQ(e.code, 2);
    }
    EXPECT_EQ(f.type, static_cast<YBiquadType>(type));
    EXPECT_EQ(f.frequency, 2000.0);
    EXPECT_EQ(f.sampleRate, 96000.0);
    EXPECT_EQ(f.q, 2.0);
    EXPECT_EQ(f.gain, 3.0);
    EXPECT_EQ(f.w, 6.283185307179586 * 2000 / 96000);
    EXPECT_EQ(f.cosW, std::cos(f.w));
    EXPECT_EQ(f.alpha, std::sin(f.w) / 4);
    EXPECT_EQ(f.dirty, 1);
    EXPECT_EQ(f.b0, b0);
    EXPECT_EQ(f.fa1, fa1);
    EXPECT_EQ(f.b1, b1);
    EXPECT_EQ(f.fa2, fa2);
    EXPECT_EQ(f.b2, b2);
  }
  // The first-order types are designed by Setup alone; ComputeCoefficients refuses them.
  YBiquad f;
  f.Setup(YBiquadType::LowPass6, 0, 1000, 48000, 1);
  EXPECT_THROW(f.ComputeCoefficients(1.0), YException);
}

// ---- the record and its combined section ----

TEST(BiquadRecordTest, GetCombinedCreatesOnceAndRecomputesOnlyAfterADesign) {
  YBiquad first;
  YBiquad second;
  first.Setup(YBiquadType::LowPass, 0, 1000, 48000, 1.3);
  second.Setup(YBiquadType::Peak, 6, 3000, 48000, 2);
  // Nonzero on purpose, so that a reset of the running states can be seen.
  YBiquadState a{1, 2, 3, 4};
  YBiquadState b{5, 6, 7, 8};

  YBiquadCombined* block = first.GetCombined(&second, &a, &b);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(first.combined, block);
  // The block hangs on the section GetCombined is called on; the partner only lends its
  // coefficients.
  EXPECT_EQ(second.combined, nullptr);
  // New block: both states restart from silence; both matrices are built.
  EXPECT_EQ(a.y1 + a.x1 + a.y2 + a.x2 + b.y1 + b.x1 + b.y2 + b.x2, 0.0);
  EXPECT_EQ(first.dirty, 0);
  EXPECT_EQ(second.dirty, 0);
  EXPECT_NE(first.matrix, nullptr);
  EXPECT_NE(second.matrix, nullptr);
  EXPECT_EQ(block->changed, 1);
  EXPECT_EQ(block->b0, first.b0 * second.b0);
  // Multiplying the two denominators gives +fa2 x fa2' at z^-4, and storing feedback negated turns
  // the sign.
  EXPECT_EQ(block->fa4, -(first.fa2 * second.fa2));

  // Nothing designed since: the same block, untouched.
  block->changed = 0;
  // A marker value: any refill would overwrite it with the product of the two b2 terms.
  block->b4 = 42;
  a = {1, 2, 3, 4};
  EXPECT_EQ(first.GetCombined(&second, &a, &b), block);
  EXPECT_EQ(block->changed, 0);
  EXPECT_EQ(block->b4, 42.0);

  // A design of either section refills it and keeps the running states.
  second.Setup(YBiquadType::HighShelf, -3, 5000, 48000, 0.7);
  EXPECT_EQ(first.GetCombined(&second, &a, &b), block);
  EXPECT_EQ(block->changed, 1);
  EXPECT_EQ(block->b4, first.b2 * second.b2);
  EXPECT_EQ(second.dirty, 0);
  EXPECT_EQ(a.y1, 1.0);
  block->changed = 0;
  first.Setup(YBiquadType::LowPass, 0, 1500, 48000, 1.3);
  // State pointers may be null; they matter only when a block is created, to be cleared.
  EXPECT_EQ(first.GetCombined(&second, nullptr, nullptr), block);
  EXPECT_EQ(block->changed, 1);
  EXPECT_EQ(block->b0, first.b0 * second.b0);
  EXPECT_EQ(first.dirty, 0);
}

TEST(BiquadArrayTest, SetCountGrowsWithZeroedEntriesAndShrinksOnlyWhenAllowed) {
  YBiquadArray filters;
  filters.SetCount(5, false);
  ASSERT_EQ(filters.GetCount(), 5);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(filters[i]->b0, 0.0);
    EXPECT_EQ(filters[i]->band, nullptr);
    EXPECT_EQ(filters[i]->combined, nullptr);
  }
  // Entries 3 and 4 own combined sections; truncation frees them (the leak checker watches).
  for (int32_t i : {3, 0}) {
    // i = 3 pairs entries 3 and 4, i = 0 pairs entries 0 and 1, and the first of each pair holds
    // the block. So the cut to three entries frees one block, and the other lives on until the
    // array is emptied.
    filters[i]->Setup(YBiquadType::LowPass, 0, 1000, 48000, 0.7);
    filters[i + 1]->Setup(YBiquadType::LowPass, 0, 2000, 48000, 0.7);
    ASSERT_NE(filters[i]->GetCombined(filters[i + 1], nullptr, nullptr), nullptr);
  }
  // Entries are held by pointer, so one that survives a shrink must keep its address even when the
  // capacity changes.
  YBiquadEntry* const kept = filters[2];

  // Without permission to shrink, a smaller count is ignored.
  filters.SetCount(3, false);
  EXPECT_EQ(filters.GetCount(), 5);
  filters.SetCount(3, true);
  EXPECT_EQ(filters.GetCount(), 3);
  EXPECT_EQ(filters.GetCapacity(), 4);
  EXPECT_EQ(filters[2], kept);
  filters.SetCount(2, true);
  EXPECT_EQ(filters.GetCapacity(), 2);
  filters.SetCount(6, true);  // grows again, new entries zeroed
  EXPECT_EQ(filters.GetCount(), 6);
  EXPECT_EQ(filters[5]->type, YBiquadType::Peak);  // zeroed

  // Truncate: a larger count does nothing; detachOnly clears the slots and keeps the entries.
  filters.Truncate(9, false);
  EXPECT_EQ(filters.GetCount(), 6);
  // Fetched before the call, because detaching clears the slot. From then on the entry belongs to
  // the caller, hence the delete below.
  YBiquadEntry* const detached = filters[5];
  filters.Truncate(5, true);
  EXPECT_EQ(filters.GetCount(), 5);
  delete detached;
  // A negative count empties the array: the remaining entries are freed and the capacity drops to
  // 0.
  filters.Truncate(-1, false);
  EXPECT_EQ(filters.GetCount(), 0);
  EXPECT_EQ(filters.GetCapacity(), 0);
}

}  // namespace
