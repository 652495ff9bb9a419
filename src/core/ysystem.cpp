#include "core/ysystem.h"

#include "core/yexception.h"
#include "win32/cpuid.h"
#include "win32/system_error.h"
#include "win32/virtual_memory.h"

namespace {

constexpr uint32_t Bit(int n) { return 1u << n; }

bool HasAll(uint64_t reg, uint64_t mask) { return (reg & mask) == mask; }

// Leaf 1 EDX
constexpr uint32_t kLevel1Edx = Bit(0) | Bit(15) | Bit(23) | Bit(24) | Bit(25);  // FPU CMOV MMX FXSR SSE
constexpr uint32_t kSse2 = Bit(26);
// Leaf 1 ECX
constexpr uint32_t kSse3 = Bit(0);
constexpr uint32_t kSsse3 = Bit(9);
constexpr uint32_t kFma = Bit(12);
constexpr uint32_t kSse41 = Bit(19);
constexpr uint32_t kSse42Popcnt = Bit(20) | Bit(23);
constexpr uint32_t kOsxsave = Bit(27);
constexpr uint32_t kAvx = Bit(28);
// Leaf 7 sub-leaf 0 EBX
constexpr uint32_t kAvx2 = Bit(5);
constexpr uint32_t kBmi2 = Bit(8);
constexpr uint32_t kAvx512Subsets = Bit(16) | Bit(17) | Bit(30) | Bit(31);  // F DQ BW VL
// Leaf 13 sub-leaf 0 EAX: the processor has the opmask and upper-ZMM state components.
constexpr uint32_t kAvx512StateComponents = Bit(5) | Bit(6);
// XCR0: what the operating system saves on a context switch.
constexpr uint64_t kXmmYmmState = Bit(1) | Bit(2);
constexpr uint64_t kAvx512State = Bit(5) | Bit(6) | Bit(7);  // opmask, ZMM_Hi256, Hi16_ZMM

std::atomic<int32_t> g_processorLevel{-1};
std::atomic<int64_t> g_pageSize{0};

uint64_t PageSize() {
  int64_t page = g_pageSize.load(std::memory_order_relaxed);
  if (page == 0) {
    page = platform::GetSystemPageSize();
    g_pageSize.store(page, std::memory_order_relaxed);
  }
  return static_cast<uint64_t>(page);
}

uint64_t WholePages(uint64_t n) {
  const uint64_t page = PageSize();
  return (n + page - 1) & ~(page - 1);
}

void* Offset(void* base, uint64_t bytes) {
  // Integer arithmetic: the address may lie anywhere in a reservation, and a bad one must
  // reach the system call (and fail there) rather than be undefined here.
  return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(base) + bytes);
}

[[noreturn]] void ThrowResizeError() {
  YString reason = GetSystemErrorText();
  YString message("Error reallocating virtual memory: ");
  message.Append(reason);
  ThrowYException(message);
}

}  // namespace

namespace ysystem {

int32_t DetectProcessorLevel(const platform::CpuidSource& source, std::atomic<int32_t>& cache) {
  const int32_t cached = cache.load(std::memory_order_relaxed);
  if (cached >= 0) return cached;
  cache.store(0, std::memory_order_relaxed);

  int32_t level = 0;
  auto reach = [&](int32_t found) {
    level = found;
    cache.store(found, std::memory_order_relaxed);
  };

  const uint32_t maxLeaf = source.Cpuid(0, 0).eax;
  if (maxLeaf < 1) return level;
  const platform::CpuidRegisters leaf1 = source.Cpuid(1, 0);

  if (!HasAll(leaf1.edx, kLevel1Edx)) return level;
  reach(1);
  if (!HasAll(leaf1.edx, kSse2)) return level;
  reach(2);
  if (!HasAll(leaf1.ecx, kSse3)) return level;
  reach(3);
  if (!HasAll(leaf1.ecx, kSsse3)) return level;
  reach(4);
  if (!HasAll(leaf1.ecx, kSse41)) return level;
  reach(5);
  if (!HasAll(leaf1.ecx, kSse42Popcnt)) return level;
  reach(6);

  // XGETBV faults unless OSXSAVE says the operating system enabled it.
  if (!HasAll(leaf1.ecx, kOsxsave)) return level;
  const uint64_t xcr0 = source.Xgetbv(0);
  if (!HasAll(xcr0, kXmmYmmState)) return level;
  if (!HasAll(leaf1.ecx, kAvx)) return level;
  reach(7);

  // The AVX2 kernels also use FMA and BMI2, so the level promises all three.
  if (maxLeaf < 7) return level;
  const platform::CpuidRegisters leaf7 = source.Cpuid(7, 0);
  if (!HasAll(leaf7.ebx, kAvx2 | kBmi2) || !HasAll(leaf1.ecx, kFma)) return level;
  reach(8);

  // The state components alone do not make the instructions: the AVX-512 kernels need the
  // foundation, DQ, BW and VL subsets, and all three AVX-512 state components saved.
  if (maxLeaf < 13) return level;
  const platform::CpuidRegisters leaf13 = source.Cpuid(13, 0);
  if (!HasAll(leaf13.eax, kAvx512StateComponents)) return level;
  if (!HasAll(xcr0, kAvx512State)) return level;
  if (!HasAll(leaf7.ebx, kAvx512Subsets)) return level;
  reach(9);
  return level;
}

}  // namespace ysystem

int32_t GetProcessorLevel() {
  const int32_t level = g_processorLevel.load(std::memory_order_relaxed);
  if (level >= 0) return level;
  return ysystem::DetectProcessorLevel(platform::GetHardwareCpuid(), g_processorLevel);
}

void* VirtualMemoryReserve(int64_t size) {
  if (size <= 0) return nullptr;
  return platform::VirtualReserve(static_cast<std::size_t>(WholePages(static_cast<uint64_t>(size))));
}

void VirtualMemoryResize(void* base, uint64_t oldSize, int64_t newSize) {
  const uint64_t a = WholePages(oldSize);
  const uint64_t b = WholePages(newSize > 0 ? static_cast<uint64_t>(newSize) : 0);
  if (a == b) return;
  if (b > a) {
    if (!platform::VirtualCommit(Offset(base, a), static_cast<std::size_t>(b - a))) ThrowResizeError();
  } else {
    if (!platform::VirtualDecommit(Offset(base, b), static_cast<std::size_t>(a - b))) ThrowResizeError();
  }
}

void VirtualMemoryRelease(void* base) {
  if (base != nullptr) platform::VirtualRelease(base);
}

YString GetSystemErrorText() {
  // Read first: anything called before could overwrite the calling thread's last error.
  const int error = platform::GetLastSystemError();
  char16_t units[512];
  const int32_t n = platform::FormatSystemError(error, units, 512);
  if (n < 0) return YString("No error description available.");
  return YString(units, n);
}

int64_t YDateTime::ToMicroseconds() const {
  static constexpr int32_t kDaysBefore[2][12] = {
      {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
      {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
  };
  const int64_t y = year;
  const bool leap = y > 0 && y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
  int32_t m = static_cast<int8_t>(month);
  if (m < 1) m = 1;
  if (m > 12) m = 12;
  const int64_t before = y - 1;
  const int64_t days = 365 * before + before / 4 - before / 100 + before / 400 +
                       kDaysBefore[leap ? 1 : 0][m - 1] + static_cast<int8_t>(day) - 1;
  const int64_t seconds = static_cast<int64_t>(static_cast<int8_t>(hour)) * 3600 +
                          static_cast<int8_t>(minute) * 60 + static_cast<int8_t>(second);
  return days * 86400000000LL + (seconds * 1000000 + microseconds);
}
