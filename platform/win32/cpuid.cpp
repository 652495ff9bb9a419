#include "win32/cpuid.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform {
namespace {

class HardwareCpuid final : public CpuidSource {
 public:
  CpuidRegisters Cpuid(uint32_t leaf, uint32_t subleaf) const override {
    CpuidRegisters r;
#if defined(__x86_64__) || defined(__i386__)
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
#else
    (void)leaf;
    (void)subleaf;
#endif
    return r;
  }

  uint64_t Xgetbv(uint32_t index) const override {
#if defined(__x86_64__) || defined(__i386__)
    // Spelled as an instruction, not the intrinsic, which would need -mxsave for the whole
    // file; the baseline build must not let the compiler use XSAVE anywhere else.
    uint32_t low = 0;
    uint32_t high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(index));
    return (static_cast<uint64_t>(high) << 32) | low;
#else
    (void)index;
    return 0;
#endif
  }
};

const HardwareCpuid g_hardware;

}  // namespace

const CpuidSource& GetHardwareCpuid() { return g_hardware; }

}  // namespace platform
