#include "ipp/fft_wisdom.h"

namespace platform::fftwisdom {

uint32_t MachineKey() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  // The sets FFTW's x86 build has solvers for; the compiler's test also asks the system
  // whether it saves the wide registers.
  return (__builtin_cpu_supports("sse2") ? 1u : 0u) | (__builtin_cpu_supports("avx") ? 2u : 0u) |
         (__builtin_cpu_supports("avx2") ? 4u : 0u) | (__builtin_cpu_supports("fma") ? 8u : 0u) |
         (__builtin_cpu_supports("fma4") ? 16u : 0u) | (__builtin_cpu_supports("avx512f") ? 32u : 0u) |
         0x100u;
#else
  return 0x200u;
#endif
}

}  // namespace platform::fftwisdom
