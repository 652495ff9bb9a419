// The wide build of the transformer's peak level kernel against its baseline build (harness:
// ywide_kernel_harness.h), to the bit: the levels of peaks whose magnitudes put the square
// roots of their shares before the level curve's line, on it and past its end, at shares
// below the floor and at NaN, infinite, negative and denormal magnitudes; and the targets of
// none, as many and more of the partials, from frequencies whose logarithms fall before the
// map's line, on it and past it, and from NaN, infinite, negative and zero frequencies, also
// read from the targets' own row.
#include <cstdint>

#include "dsp/kernels/ypeak_levels.h"
#include "dsp/kernels/ywide_kernel_harness.h"

namespace {

using widetest::Arena;
using widetest::Call;
using widetest::Exact;
using widetest::Fill;

const widetest::WideCase kCases[] = {
    // Variant: the targets of none of the partials, of as many as the levels, of three more; in
    // place, the frequencies read from the targets' row.
    YWIDE_CASE(PeakLevels, Exact(), ({.inPlace = true, .variants = {0, 1, 2}}),
               [](auto kernel, Arena& m, const Call& c) {
                 const int32_t count = c.variant == 0 ? 0 : c.n + (c.variant == 2 ? 3 : 0);
                 const int32_t bins = 2 * c.n + 8;
                 const float* magnitude = m.Block<float>(bins, Fill::Specials, 0.0, 2.0);
                 double* frequencies = m.Block<double>(count, Fill::Specials, 0.0, 24000.0);
                 const int32_t* peaks = m.Block<int32_t>(c.n + 3, Fill::Noise, 0.0, bins - 0.5);
                 double* record = m.Block<double>(ypeaklevels::kRecordSize, Fill::Zero);
                 record[ypeaklevels::kLargest] = m.Scalar(0.5, 2.0);
                 record[ypeaklevels::kAmount] = m.Scalar(0.0, 1.0);
                 record[ypeaklevels::kWet] = m.Scalar(0.1, 2.0);
                 record[ypeaklevels::kFrom] = m.Scalar(0.1, 0.4);
                 record[ypeaklevels::kTo] = m.Scalar(0.6, 0.9);
                 record[ypeaklevels::kBelow] = m.Scalar(0.0, 0.3);
                 record[ypeaklevels::kAbove] = m.Scalar(0.8, 1.0);
                 record[ypeaklevels::kSlope] = m.Scalar(0.5, 1.5);
                 record[ypeaklevels::kOffset] = m.Scalar(-0.2, 0.2);
                 record[ypeaklevels::kMapFrom] = m.Scalar(1.3, 2.5);
                 record[ypeaklevels::kMapTo] = m.Scalar(3.5, 4.2);
                 record[ypeaklevels::kMapBelow] = m.Scalar(1.0, 2.0);
                 record[ypeaklevels::kMapAbove] = m.Scalar(3.5, 4.5);
                 record[ypeaklevels::kMapSlope] = m.Scalar(0.5, 1.5);
                 record[ypeaklevels::kMapOffset] = m.Scalar(-0.5, 0.5);
                 double* targets = c.inPlace ? frequencies : m.Block<double>(count, Fill::Zero);
                 kernel(m.Block<double>(c.n, Fill::Zero), targets, magnitude, frequencies, peaks, record, c.n, count);
               }),
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(PeakLevels, WideKernelTest, ::testing::ValuesIn(kCases), widetest::CaseName);
