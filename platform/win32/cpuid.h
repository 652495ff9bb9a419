#pragma once
// The processor's feature queries (CPUID and XGETBV) behind an interface, so that the
// level classification can be run against register tables as well as the real processor.
#include <cstdint>

namespace platform {

struct CpuidRegisters {
  uint32_t eax = 0;
  uint32_t ebx = 0;
  uint32_t ecx = 0;
  uint32_t edx = 0;
};

class CpuidSource {
 public:
  // CPUID with EAX = leaf and ECX = subleaf.
  virtual CpuidRegisters Cpuid(uint32_t leaf, uint32_t subleaf) const = 0;
  // XGETBV with ECX = index. Raises an invalid-opcode fault on a real processor unless
  // CPUID.1:ECX.OSXSAVE is set, so callers test that bit first.
  virtual uint64_t Xgetbv(uint32_t index) const = 0;

 protected:
  ~CpuidSource() = default;
};

// The processor this code runs on. On a processor without CPUID every leaf reads as zero.
const CpuidSource& GetHardwareCpuid();

}  // namespace platform
