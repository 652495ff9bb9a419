#pragma once
// The intrinsics of the AVX-512 builds, included by the files ending in _avx512.cpp in place
// of <immintrin.h>.
//
// Natively: GCC 12's AVX-512 intrinsics hand an undefined vector to their builtins as the
// unused merge operand, which its uninitialised-use analysis then reports at every call
// inlined into a kernel (GCC bug 105593); the warning is switched off for the lines of the
// intrinsic headers only, so the kernels' own code keeps it.
//
// Emulated (OMBRIVOX_EMULATED_AVX512, a test-only build for processors without AVX-512): the
// same sources, compiled without any AVX flag, take SIMDe's portable forms of the same
// intrinsics under their usual names, so the AVX-512 builds' logic (groups, tails, masks,
// lane shuffles) runs against the baseline on any x86-64 processor. SIMDe's estimates are
// exact divisions, so the emulated builds check logic, not the estimates' rounding.
#if defined(OMBRIVOX_EMULATED_AVX512)
#if defined(__AVX__)
#error "the emulated AVX-512 builds are compiled without AVX flags"
#endif
#define SIMDE_ENABLE_NATIVE_ALIASES
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <simde/x86/avx512.h>
#include "dsp/kernels/ywide_avx512_emulation.h"
#pragma GCC diagnostic pop
#else
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif
