// A row's compensation delay whose length changes while blocks run: it goes on at the old
// delay until the new one has history, then crossfades, so the row never drops out or steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "modular/yaudiopluginmodular.h"

namespace {

// A steady tone, so that a read at either delay gives a signal of the same level.
float Tone(int64_t n) { return static_cast<float>(0.5 * std::sin(0.01 * static_cast<double>(n))); }

// Runs `line` over samples [from, to) of the tone in blocks of `block`.
std::vector<float> Feed(YCompensationLine& line, int64_t from, int64_t to, int32_t block) {
  std::vector<float> out;
  for (int64_t first = from; first < to; first += block) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(block, to - first));
    std::vector<float> x(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) x[static_cast<size_t>(i)] = Tone(first + i);
    line.ProcessInPlace(x.data(), n);
    out.insert(out.end(), x.begin(), x.end());
  }
  return out;
}

TEST(CompensationLine, ARetimedRowHoldsThenCrossfadesToItsNewDelay) {
  constexpr int64_t kStart = 20000;
  constexpr double kStep = 1.0 / 2400;  // 50 ms at 48 kHz
  struct Case {
    int32_t from;  // -1: the row ran undelayed
    int32_t to;
    int32_t block;
  } cases[] = {{-1, 3072, 256}, {2048, 8192, 7}, {8192, 2048, 512}, {3072, 3072, 64}, {4096, 0, 1}};
  for (const Case& c : cases) {
    YCompensationLine before(std::max(c.from, 0));
    Feed(before, 0, kStart, c.block);
    YCompensationLine line = c.from < 0 ? YCompensationLine(c.to, kStep) : YCompensationLine(before, c.to, kStep);
    const int32_t old = std::max(c.from, 0);
    const int32_t hold = std::max(0, c.to - (c.from < 0 ? 0 : old + 1));
    const int64_t settled = hold + 2400;
    const std::vector<float> y = Feed(line, kStart, kStart + settled + 4000, c.block);
    double step = 0;
    for (size_t i = 1; i < y.size(); ++i) step = std::max(step, std::fabs(static_cast<double>(y[i]) - y[i - 1]));
    // The tone moves by at most 0.005 a sample and the fade adds 1/2400 of the two reads'
    // difference; a cut between the two delays would jump by up to 1.
    EXPECT_LT(step, 0.006) << c.from << " to " << c.to;
    for (int64_t i = 0; i < hold; ++i) {
      ASSERT_FLOAT_EQ(y[static_cast<size_t>(i)], Tone(kStart + i - old)) << c.from << " to " << c.to << " at " << i;
    }
    for (int64_t i = settled; i < static_cast<int64_t>(y.size()); ++i) {
      ASSERT_FLOAT_EQ(y[static_cast<size_t>(i)], Tone(kStart + i - c.to)) << c.from << " to " << c.to << " at " << i;
    }
  }
}

// A settled line is a plain delay at every block size, whether its ring is one longer than the
// delay or was kept longer from the line it took over from: silence, then every sample exactly
// as it went in, the delay later.
TEST(CompensationLine, ASettledLineGivesEverySampleTheDelayLater) {
  struct Case {
    int32_t from;  // the ring's old delay, -1 for a line made at its length
    int32_t delay;
  } cases[] = {{-1, 1}, {-1, 2}, {-1, 63}, {-1, 64}, {-1, 65}, {-1, 1000}, {3000, 100}, {70, 5}};
  for (const Case& c : cases) {
    for (int32_t block : {1, 7, 64, 256, 301}) {
      YCompensationLine before(std::max(c.from, 0));
      YCompensationLine line = c.from < 0 ? YCompensationLine(c.delay) : YCompensationLine(before, c.delay, 1.0);
      const int64_t length = 3 * (std::max(c.from, 0) + c.delay) + 700;
      const std::vector<float> y = Feed(line, 0, length, block);
      // A line taken over reads the old ring's silence until its history is long enough.
      for (int64_t i = c.delay + 1; i < length; ++i) {
        ASSERT_EQ(y[static_cast<size_t>(i)], Tone(i - c.delay)) << c.from << " to " << c.delay << " in blocks of " << block << " at " << i;
      }
      if (c.from < 0) {
        for (int64_t i = 0; i < c.delay; ++i) ASSERT_EQ(y[static_cast<size_t>(i)], 0.0f) << c.delay << " at " << i;
      }
    }
  }
}

// A line that delays a row straight from the host's input gives what the same line gives
// when the input is first copied into the row: through the ring's wrap inside a block, a
// crossfade to another delay, and blocks shorter and longer than the delay; the input is
// left as it was.
TEST(CompensationLine, DelayingIntoAnotherBufferGivesWhatDelayingInPlaceGives) {
  constexpr double kStep = 1.0 / 300;
  struct Case {
    int32_t from;  // -2: made at its length; -1: the row ran undelayed; else the old delay
    int32_t delay;
  } cases[] = {{-2, 1}, {-2, 255}, {-2, 256}, {-2, 257}, {-2, 1000}, {-2, 4096},
               {-1, 300}, {2048, 512}, {100, 700}, {3000, 0}};
  for (const Case& c : cases) {
    for (int32_t block : {1, 255, 256, 4096}) {
      YCompensationLine before(std::max(c.from, 0));
      Feed(before, 0, 5000, 256);
      auto make = [&] {
        return c.from == -2   ? YCompensationLine(c.delay)
               : c.from == -1 ? YCompensationLine(c.delay, kStep)
                              : YCompensationLine(before, c.delay, kStep);
      };
      YCompensationLine inPlace = make();
      YCompensationLine into = make();
      const int64_t length = 3 * (std::max(c.from, 0) + c.delay) + 2 * block + 900;
      for (int64_t first = 0; first < length; first += block) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(block, length - first));
        std::vector<float> input(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) input[static_cast<size_t>(i)] = Tone(first + i);
        const std::vector<float> kept = input;
        std::vector<float> row = input;
        inPlace.ProcessInPlace(row.data(), n);
        std::vector<float> out(static_cast<size_t>(n), -1.0f);
        into.ProcessInto(input.data(), out.data(), n);
        ASSERT_EQ(input, kept) << c.from << " to " << c.delay << " in blocks of " << block << " at " << first;
        ASSERT_EQ(out, row) << c.from << " to " << c.delay << " in blocks of " << block << " at " << first;
      }
    }
  }
}

// A row that falls silent for stretches shorter and longer than the ring, then carries a
// signal again, comes out bit for bit the delay later: a -0 or the tiniest value inside the
// silence is signal too, and a line silenced between blocks starts again from silence.
TEST(CompensationLine, SilenceAndSignalAfterItKeepEveryBit) {
  auto input = [](int64_t n) {
    const bool silent = (n / 1500) % 3 == 1 || (n / 100) % 7 == 3;
    if (!silent) return Tone(n);
    if (n % 997 == 0) return -0.0f;
    if (n % 1999 == 0) return std::numeric_limits<float>::denorm_min();
    return 0.0f;
  };
  struct Case {
    int32_t from;  // the ring's old delay, -1 for a line made at its length
    int32_t delay;
  } cases[] = {{-1, 1}, {-1, 255}, {-1, 256}, {-1, 1000}, {-1, 4096}, {3000, 100}};
  for (const Case& c : cases) {
    for (int32_t block : {1, 255, 256, 4096}) {
      YCompensationLine before(std::max(c.from, 0));
      YCompensationLine line = c.from < 0 ? YCompensationLine(c.delay) : YCompensationLine(before, c.delay, 1.0);
      const int64_t length = 3 * (std::max(c.from, 0) + c.delay) + 12000;
      // Silenced at the first block boundary past two thirds.
      const int64_t silenced = (2 * length / 3 + block - 1) / block * block;
      for (int64_t first = 0; first < length; first += block) {
        if (first == silenced) line.Silence();
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(block, length - first));
        std::vector<float> x(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) x[static_cast<size_t>(i)] = input(first + i);
        line.ProcessInPlace(x.data(), n);
        for (int32_t i = 0; i < n; ++i) {
          const int64_t at = first + i;
          // A line taken over reads the old ring's silence until its history is long enough.
          if (c.from >= 0 && at <= c.delay) continue;
          const int64_t source = at - c.delay;
          const float expected = source >= (at >= silenced ? silenced : 0) ? input(source) : 0.0f;
          ASSERT_EQ(std::bit_cast<uint32_t>(x[static_cast<size_t>(i)]), std::bit_cast<uint32_t>(expected))
              << c.from << " to " << c.delay << " in blocks of " << block << " at " << at;
        }
      }
    }
  }
}

}  // namespace
