#pragma once
// Which wide builds of the kernels exist. Every slot has a baseline build; a slot has an AVX2
// or AVX-512 build of its own only when its name is listed here, next to the definition of
// ykernels::avx2::<name> (in a file ending in _avx2.cpp) or ykernels::avx512::<name> (in a
// file ending in _avx512.cpp). The binders fall back to the baseline build when the build
// that the level asks for is not listed, so adding a wide build is adding its file and one
// line here, X(<name>).
//
// Not listed, whatever their files hold: `ModulateAdd` (its wide builds are those of
// `MultiplyAdd`) and `FixedPositionRamp` (one build at every level); never in the AVX-512
// list: `MapLinearSegment`, `MapLinearSegmentDouble`, `ComputeBiquadMatrix` (level 9 takes
// their AVX2 build) and `ScrambleBytes` (level 9 takes its baseline build). ykernels.h checks
// this at compile time.

// clang-format off
#define YKERNEL_AVX2_BUILDS(X)

#define YKERNEL_AVX512_BUILDS(X)
// clang-format on
