#pragma once
// The intrinsics of the AVX-512 builds, included by the files ending in _avx512.cpp in place
// of <immintrin.h>. GCC 12's AVX-512 intrinsics hand an undefined vector to their builtins as
// the unused merge operand, which its uninitialised-use analysis then reports at every call
// inlined into a kernel (GCC bug 105593); the warning is switched off for the lines of the
// intrinsic headers only, so the kernels' own code keeps it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
