/*
 * Turns an operator number into one call on the vector kernels for a block. Operator 0 goes
 * straight to the wavetable readers, while the shape operators index a constant array of pointers
 * to members, each naming a slot in the shared YVectorKernels::slots. Any other number returns
 * with output untouched, so the caller must not expect silence there.
 */
#include "generator/yoperatordispatch.h"

#include <array>

#include "dsp/kernels/ykernels.h"

namespace {

using ShapeSlot = std::atomic<ykernels::ShapeSkewFn*> ykernels::YVectorKernelSlots::*;

// Operator n runs the kernel n + 4: the transforms take the table's slots 5 to 33.
constexpr std::array<ShapeSlot, kLastShapeOperator> kShapeSlots = {
    &ykernels::YVectorKernelSlots::ShapeSkew,
    &ykernels::YVectorKernelSlots::ShapeBend,
    &ykernels::YVectorKernelSlots::ShapeSqueeze,
    &ykernels::YVectorKernelSlots::ShapeMultiply,
    &ykernels::YVectorKernelSlots::ShapeMultiplyEdgeFade,
    &ykernels::YVectorKernelSlots::ShapeMultiplyHann,
    &ykernels::YVectorKernelSlots::ShapeSineRing,
    &ykernels::YVectorKernelSlots::ShapeChirp,
    &ykernels::YVectorKernelSlots::ShapeChirpEdgeFade,
    &ykernels::YVectorKernelSlots::ShapeChirpHann,
    &ykernels::YVectorKernelSlots::ShapeSymmetricBend,
    &ykernels::YVectorKernelSlots::ShapePhaseOffset,
    &ykernels::YVectorKernelSlots::ShapeDoubleSkew,
    &ykernels::YVectorKernelSlots::ShapeMirrorSkew,
    &ykernels::YVectorKernelSlots::ShapeMirrorBend,
    &ykernels::YVectorKernelSlots::ShapeReverseAfter,
    &ykernels::YVectorKernelSlots::ShapeReverseBlend,
    &ykernels::YVectorKernelSlots::ShapeInvertAfter,
    &ykernels::YVectorKernelSlots::ShapeFlipAbove,
    &ykernels::YVectorKernelSlots::ShapeFloor,
    &ykernels::YVectorKernelSlots::ShapeGate,
    &ykernels::YVectorKernelSlots::ShapePower,
    &ykernels::YVectorKernelSlots::ShapeQuantizePhase,
    &ykernels::YVectorKernelSlots::ShapeRingOffset,
    &ykernels::YVectorKernelSlots::ShapeRingReverse,
    &ykernels::YVectorKernelSlots::ShapeSelfLookup,
    &ykernels::YVectorKernelSlots::ShapeSelfLookupTwice,
    &ykernels::YVectorKernelSlots::ShapeSelfModulate,
    &ykernels::YVectorKernelSlots::ShapeSelfModulateTwice,
};
// Both ends of the slot numbering are pinned here: operator 1 at slot 5, operator 29 at slot 33.
// The order of the array's entries is not checked, so a swapped pair would run the wrong kernels
// without a build error.
static_assert(ykernels::slot::ShapeSelfModulateTwice == kLastShapeOperator + 4);
static_assert(ykernels::slot::ShapeSkew == 5);

}  // namespace

void YOperatorDispatch(float* output, int32_t op, const float* const* a, const float* b,
                       const float* c, int32_t d, int32_t e, uint8_t flag) {
  if (op == 0) {
    if (flag != 0) {
      YVectorKernels::WavetableReadCubic(a, output, b, e);
    } else {
      YVectorKernels::WavetableReadLinear(a, output, b, e);
    }
    return;
  }
  if (op < 1 || op > kLastShapeOperator) return;
  // Operator 3 takes entry 2, ShapeSqueeze. The address of the atomic slot is passed, so its
  // function pointer is not loaded here.
  ykernels::CallSlot(&(YVectorKernels::slots.*kShapeSlots[static_cast<size_t>(op - 1)]), a, output, b, c,
                     d, e, flag);
}
