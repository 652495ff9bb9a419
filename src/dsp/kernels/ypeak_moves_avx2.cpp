// AVX2 build of the transformer's move list kernel (ypeak_moves.h): a group of four partials
// in one register (ypeak_moves_quad_avx2.h), so the moves are the baseline's bit for bit. The
// three-operand forms leave out the copies that the two-operand ones need for every value used
// twice.
#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ypeak_moves.h"

namespace ykernels::avx2 {

#include "dsp/kernels/ypeak_moves_lanes.h"
#include "dsp/kernels/ypeak_moves_quad_avx2.h"

int32_t PeakMoves(int32_t* moves, double* values, int32_t* counts, const int32_t* peaks, const int32_t* bounds,
                  const double* frequencies, const double* targets, const double* levels, const uint32_t* draws,
                  const double* previous, const float* phases, const double* record, YPeakMapping mapping, void* context,
                  int32_t first, int32_t end) {
  return PeakMoveLanes<QuadLanes>::Run(moves, values, counts, peaks, bounds, frequencies, targets, levels, draws,
                                       previous, phases, record, mapping, context, first, end);
}

}  // namespace ykernels::avx2
