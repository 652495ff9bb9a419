/*
 * Checks the system layer: detection of the processor level, virtual memory, system error texts
 * and the day count of dates. Detection runs against a fake processor that logs each query with
 * the cached level at that moment, and once against the real one, compared with the kernel's
 * flags. The memory tests read page protections back from /proc/self/maps instead of trusting the
 * calls. Dates are compared with counts from a Python script and then with hand-worked odd values.
 */
#include "core/ysystem.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "temp_files.h"
#include "text_util.h"
#include "win32/cpuid.h"

using testutil::S;

// ---------------------------------------------------------------------------------------
// Processor level

namespace {

// The unsigned 1 matters for n = 31, where shifting a signed one would reach the sign bit.
constexpr uint32_t Bit(int n) { return 1u << n; }

// A processor described by register tables. It records every query together with the level
// the cache held at that moment.
struct FakeProcessor final : platform::CpuidSource {
  uint32_t maxLeaf = 13;
  platform::CpuidRegisters leaf1, leaf7, leaf13;
  uint64_t xcr0 = 0;
  // Must point at the same atomic that is passed to the detection, or the logged levels mean
  // nothing. While it is null, queries are logged with -9, a value no real level takes.
  const std::atomic<int32_t>* cache = nullptr;
  // Mutable because Cpuid and Xgetbv are const in the interface, yet have to log their calls.
  mutable std::vector<std::pair<uint32_t, int32_t>> leaves;  // leaf, cache at the query
  mutable int32_t xgetbvAt = -2;                              // cache at XGETBV, -2 never

  platform::CpuidRegisters Cpuid(uint32_t leaf, uint32_t subleaf) const override {
    leaves.emplace_back(leaf, cache != nullptr ? cache->load() : -9);
    EXPECT_EQ(subleaf, 0u);
    EXPECT_LE(leaf, maxLeaf) << "a leaf beyond the maximum was queried";
    switch (leaf) {
      // The first register carries the highest supported leaf. Lowering maxLeaf is how a test case
      // takes the later leaves away.
      case 0: return {maxLeaf, 0x756E6547, 0x6C65746E, 0x49656E69};
      case 1: return leaf1;
      case 7: return leaf7;
      case 13: return leaf13;
      default: return {};
    }
  }
  uint64_t Xgetbv(uint32_t index) const override {
    EXPECT_EQ(index, 0u);
    EXPECT_NE(leaf1.ecx & Bit(27), 0u) << "XGETBV without OSXSAVE faults";
    xgetbvAt = cache != nullptr ? cache->load() : -9;
    return xcr0;
  }
  bool Queried(uint32_t leaf) const {
    for (const auto& q : leaves)
      if (q.first == leaf) return true;
    return false;
  }
  // Gives the level cached at the first query of the leaf, or -2 if it was never queried, so a
  // missing query cannot pass for level 0.
  int32_t CacheAt(uint32_t leaf) const {
    for (const auto& q : leaves)
      if (q.first == leaf) return q.second;
    return -2;
  }

  // Everything up to the AVX-512 level, with the operating system saving every state.
  static FakeProcessor Full() {
    FakeProcessor p;
    p.leaf1.edx = Bit(0) | Bit(15) | Bit(23) | Bit(24) | Bit(25) | Bit(26);
    p.leaf1.ecx = Bit(0) | Bit(9) | Bit(12) | Bit(19) | Bit(20) | Bit(23) | Bit(27) | Bit(28);
    p.leaf7.ebx = Bit(5) | Bit(8) | Bit(16) | Bit(17) | Bit(30) | Bit(31);
    // The same six components as in xcr0 below: 0xE7 has bits 0, 1, 2, 5, 6 and 7 set. One says
    // what the processor supports, the other what the operating system has enabled, and the top
    // level needs both.
    p.leaf13.eax = Bit(0) | Bit(1) | Bit(2) | Bit(5) | Bit(6) | Bit(7);
    p.xcr0 = 0xE7;  // x87, SSE, AVX, opmask, ZMM_Hi256, Hi16_ZMM
    return p;
  }
};

// The change is applied to a full processor and takes something away; level is what must still be
// reached.
struct LevelCase {
  const char* name;
  std::function<void(FakeProcessor&)> change;
  int32_t level;
};

}  // namespace

TEST(ProcessorLevel, RegisterTables) {
  // Levels build on each other, so one missing feature stops the climb just below the level that
  // needs it, however much lies above: without SSE2 the result is 1 even though AVX-512 is still
  // reported. In the xcr0 cases the bit is widened to 64 bits before it is inverted, as a 32-bit
  // mask would also clear the upper half.
  const LevelCase cases[] = {
      {"everything", [](FakeProcessor&) {}, 9},
      {"no leaf 1", [](FakeProcessor& p) { p.maxLeaf = 0; }, 0},
      {"no FPU", [](FakeProcessor& p) { p.leaf1.edx &= ~Bit(0); }, 0},
      {"no CMOV", [](FakeProcessor& p) { p.leaf1.edx &= ~Bit(15); }, 0},
      {"no MMX", [](FakeProcessor& p) { p.leaf1.edx &= ~Bit(23); }, 0},
      {"no FXSR", [](FakeProcessor& p) { p.leaf1.edx &= ~Bit(24); }, 0},
      {"no SSE", [](FakeProcessor& p) { p.leaf1.edx &= ~Bit(25); }, 0},
      {"no SSE2", [](FakeProcessor& p) { p.leaf1.edx &= ~Bit(26); }, 1},
      {"no SSE3", [](FakeProcessor& p) { p.leaf1.ecx &= ~Bit(0); }, 2},
      {"no SSSE3", [](FakeProcessor& p) { p.leaf1.ecx &= ~Bit(9); }, 3},
      {"no SSE4.1", [](FakeProcessor& p) { p.leaf1.ecx &= ~Bit(19); }, 4},
      {"no SSE4.2", [](FakeProcessor& p) { p.leaf1.ecx &= ~Bit(20); }, 5},
      {"no POPCNT", [](FakeProcessor& p) { p.leaf1.ecx &= ~Bit(23); }, 5},
      {"no OSXSAVE", [](FakeProcessor& p) { p.leaf1.ecx &= ~Bit(27); }, 6},
      {"XMM state not saved", [](FakeProcessor& p) { p.xcr0 &= ~uint64_t{Bit(1)}; }, 6},
      {"AVX2 but YMM state not saved", [](FakeProcessor& p) { p.xcr0 = 0x3; }, 6},
      {"no AVX", [](FakeProcessor& p) { p.leaf1.ecx &= ~Bit(28); }, 6},
      {"no leaf 7", [](FakeProcessor& p) { p.maxLeaf = 6; }, 7},
      {"no AVX2", [](FakeProcessor& p) { p.leaf7.ebx &= ~Bit(5); }, 7},
      {"no FMA", [](FakeProcessor& p) { p.leaf1.ecx &= ~Bit(12); }, 7},
      {"no BMI2", [](FakeProcessor& p) { p.leaf7.ebx &= ~Bit(8); }, 7},
      {"no leaf 13", [](FakeProcessor& p) { p.maxLeaf = 12; }, 8},
      {"no opmask component", [](FakeProcessor& p) { p.leaf13.eax &= ~Bit(5); }, 8},
      {"no ZMM component", [](FakeProcessor& p) { p.leaf13.eax &= ~Bit(6); }, 8},
      {"components not saved", [](FakeProcessor& p) { p.xcr0 = 0x7; }, 8},
      {"opmask not saved", [](FakeProcessor& p) { p.xcr0 &= ~uint64_t{Bit(5)}; }, 8},
      {"ZMM_Hi256 not saved", [](FakeProcessor& p) { p.xcr0 &= ~uint64_t{Bit(6)}; }, 8},
      {"Hi16_ZMM not saved", [](FakeProcessor& p) { p.xcr0 &= ~uint64_t{Bit(7)}; }, 8},
      {"no AVX512F", [](FakeProcessor& p) { p.leaf7.ebx &= ~Bit(16); }, 8},
      {"no AVX512DQ", [](FakeProcessor& p) { p.leaf7.ebx &= ~Bit(17); }, 8},
      {"no AVX512BW", [](FakeProcessor& p) { p.leaf7.ebx &= ~Bit(30); }, 8},
      {"no AVX512VL", [](FakeProcessor& p) { p.leaf7.ebx &= ~Bit(31); }, 8},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProcessor p = FakeProcessor::Full();
    c.change(p);
    // A cache of -1 means that nothing has been detected yet; any level already stored there would
    // be returned without a query.
    std::atomic<int32_t> cache{-1};
    p.cache = &cache;
    EXPECT_EQ(ysystem::DetectProcessorLevel(p, cache), c.level);
    EXPECT_EQ(cache.load(), c.level);

    // The cache rises level by level: each query sees the level proven before it.
    EXPECT_EQ(p.CacheAt(0), 0);
    // With maxLeaf 0 leaf 1 must not be queried at all, so there is no cached level to compare.
    if (p.maxLeaf >= 1) {
      EXPECT_EQ(p.CacheAt(1), 0);
    }
    // Both conditions are needed. The case without OSXSAVE still reaches level 6 but must not run
    // XGETBV, and the case without leaf 1 keeps the bit in its table although the detection never
    // gets to see it.
    if ((p.leaf1.ecx & Bit(27)) != 0 && c.level >= 6) {
      EXPECT_EQ(p.xgetbvAt, 6);
    } else {
      EXPECT_EQ(p.xgetbvAt, -2) << "XGETBV ran before level 6 was established";
    }
    // Leaf 7 only once level 7 is reached, leaf 13 only once level 8 is.
    EXPECT_EQ(p.Queried(7), c.level >= 7 && p.maxLeaf >= 7);
    // Reaching level 7 is not enough for this query: with maxLeaf 6 the level is 7, yet leaf 7
    // does not exist and must be left alone.
    if (p.Queried(7)) {
      EXPECT_EQ(p.CacheAt(7), 7);
    }
    EXPECT_EQ(p.Queried(13), c.level >= 8 && p.maxLeaf >= 13);
    if (p.Queried(13)) {
      EXPECT_EQ(p.CacheAt(13), 8);
    }
  }
}

TEST(ProcessorLevel, CachedLevelIsReturnedWithoutQueries) {
  FakeProcessor p = FakeProcessor::Full();
  // The fake processor would reach 9, so a result of 3 can only come from the cache.
  std::atomic<int32_t> cache{3};
  EXPECT_EQ(ysystem::DetectProcessorLevel(p, cache), 3);
  EXPECT_TRUE(p.leaves.empty());
  EXPECT_EQ(p.xgetbvAt, -2);
}

TEST(ProcessorLevel, RealProcessorAgreesWithTheKernelsFlags) {
  // The kernel lists a feature only when the processor has it and the kernel enabled its
  // state; OSXSAVE itself is not listed, AVX stands for it.
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  std::set<std::string> flags;
  while (std::getline(cpuinfo, line)) {
    // rfind with position 0 tests for the prefix alone. The loop stops at the first such line, so
    // the flags of one processor stand for the whole machine.
    if (line.rfind("flags", 0) == 0) {
      std::istringstream words(line.substr(line.find(':') + 1));
      for (std::string w; words >> w;) flags.insert(w);
      break;
    }
  }
  if (flags.empty()) GTEST_SKIP() << "no /proc/cpuinfo flags on this system";
  // Row i holds the flags needed for level i + 1, in the kernel's spelling, where "pni" is SSE3.
  const std::vector<std::vector<std::string>> levels = {
      {"fpu", "cmov", "mmx", "fxsr", "sse"},
      {"sse2"},
      {"pni"},
      {"ssse3"},
      {"sse4_1"},
      {"sse4_2", "popcnt"},
      {"xsave", "avx"},
      {"avx2", "fma", "bmi2"},
      {"avx512f", "avx512dq", "avx512bw", "avx512vl"},
  };
  int32_t expected = 0;
  for (const auto& needs : levels) {
    bool all = true;
    for (const auto& f : needs) all = all && flags.count(f) != 0;
    // A gap ends the count even if later rows are complete, just as the detection stops at the
    // first level it cannot prove.
    if (!all) break;
    ++expected;
  }
  EXPECT_EQ(GetProcessorLevel(), expected);
  // A repeated call must give the same level as the first.
  EXPECT_EQ(GetProcessorLevel(), expected);
}

// ---------------------------------------------------------------------------------------
// Virtual memory

namespace {

// The page size is asked from the system, so the tests do not depend on pages of 4096 bytes.
const uintptr_t kPage = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));

// The protection of the mapping that holds an address ("rw-p", "---p"), "" when unmapped.
std::string Protection(const void* address) {
  // Neighbouring pages with equal protection appear as one mapping, so the address is looked up
  // inside each range rather than compared with its start. The end address is exclusive.
  const auto a = reinterpret_cast<uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long start = 0, end = 0;
    // Eight bytes leave room for the seven characters that %7s may store and the NUL.
    char perms[8] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %7s", &start, &end, perms) == 3 && a >= start &&
        a < end)
      return perms;
  }
  return "";
}

// Only computes the address, so it can also name pages that may not be touched yet.
char* PageOf(void* base, uintptr_t i) { return static_cast<char*>(base) + i * kPage; }

// Builds the text from strerror, so the tests follow the wording of the C library instead of
// repeating it.
std::string ExpectedResizeMessage(int error) {
  return std::string("Error reallocating virtual memory: ") + std::strerror(error);
}

}  // namespace

TEST(VirtualMemory, ReserveRefusesEmptySizes) {
  EXPECT_EQ(VirtualMemoryReserve(0), nullptr);
  EXPECT_EQ(VirtualMemoryReserve(-1), nullptr);
  EXPECT_EQ(VirtualMemoryReserve(INT64_MIN), nullptr);
  EXPECT_EQ(VirtualMemoryReserve(INT64_MAX), nullptr);  // no such address space
  // Releasing null must simply return.
  VirtualMemoryRelease(nullptr);
}

TEST(VirtualMemory, ReserveCommitWriteDecommitRelease) {
  const int64_t pages = 16;
  void* base = VirtualMemoryReserve(static_cast<int64_t>(pages * kPage) - 100);  // rounds up
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % kPage, 0u);
  for (int64_t i = 0; i < pages; ++i) EXPECT_EQ(Protection(PageOf(base, i)), "---p") << i;

  // One byte commits one page; up to the page end nothing more happens.
  VirtualMemoryResize(base, 0, 1);
  // The arguments of VirtualMemoryResize are the base, the size in use so far and the new size,
  // both in bytes. Going from 0 to 1 opens page 0 and nothing else.
  EXPECT_EQ(Protection(PageOf(base, 0)), "rw-p");
  EXPECT_EQ(Protection(PageOf(base, 1)), "---p");
  *PageOf(base, 0) = 9;
  VirtualMemoryResize(base, 1, static_cast<int64_t>(kPage));
  EXPECT_EQ(Protection(PageOf(base, 0)), "rw-p");
  EXPECT_EQ(*PageOf(base, 0), 9);
  EXPECT_EQ(Protection(PageOf(base, 1)), "---p");
  // One byte past the page end is enough to commit the whole next page.
  VirtualMemoryResize(base, kPage, static_cast<int64_t>(kPage) + 1);
  EXPECT_EQ(Protection(PageOf(base, 1)), "rw-p");
  EXPECT_EQ(Protection(PageOf(base, 2)), "---p");

  // Growing keeps what was written; fresh pages read as zero.
  for (int i = 0; i < 2; ++i) std::memset(PageOf(base, i), 0x5A + i, kPage);
  // The old size ends inside page 1, which is already committed and must keep its content; pages 2
  // to 9 are new.
  VirtualMemoryResize(base, kPage + 1, static_cast<int64_t>(10 * kPage));
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Protection(PageOf(base, i)), "rw-p") << i;
    // The fill values stay below 0x80, so they compare equal to the int even where char is signed.
    EXPECT_EQ(*PageOf(base, i), i < 2 ? 0x5A + i : 0) << i;
    EXPECT_EQ(PageOf(base, i)[kPage - 1], i < 2 ? 0x5A + i : 0) << i;
  }
  // Marks the pages about to be given up, so content that survived the decommit would show as 0x77
  // later.
  for (int i = 2; i < 10; ++i) std::memset(PageOf(base, i), 0x77, kPage);

  // Shrinking takes the access away and drops the content of the pages beyond.
  VirtualMemoryResize(base, 10 * kPage, static_cast<int64_t>(2 * kPage) - 5);
  // The new size of two pages less 5 bytes still reaches into page 1, so that page must stay
  // writable.
  EXPECT_EQ(Protection(PageOf(base, 1)), "rw-p");
  for (int i = 2; i < pages; ++i) EXPECT_EQ(Protection(PageOf(base, i)), "---p") << i;
  VirtualMemoryResize(base, 2 * kPage, static_cast<int64_t>(pages * kPage));
  EXPECT_EQ(*PageOf(base, 1), 0x5B);
  // Committed again, pages 2 to 9 must read as zero instead of the 0x77 written before they were
  // given up.
  for (int i = 2; i < pages; ++i) EXPECT_EQ(*PageOf(base, i), 0) << i;

  // A negative size counts as none.
  VirtualMemoryResize(base, pages * kPage, -7);
  EXPECT_EQ(Protection(PageOf(base, 0)), "---p");

  VirtualMemoryRelease(base);
}

TEST(VirtualMemory, FailedCommitThrowsAndLeavesTheRangeAsItWas) {
  char* base = static_cast<char*>(VirtualMemoryReserve(static_cast<int64_t>(4 * kPage)));
  ASSERT_NE(base, nullptr);
  // Page 2 of the reservation becomes a read-only shared view of a file: making it writable
  // is refused after pages 0 and 1 were already made writable by the same call.
  std::string path = testutil::TempDirectory() + "/ysystem_test_XXXXXX";
  // mkstemp replaces the X characters in place, hence the writable data() pointer.
  const int writer = mkstemp(path.data());
  ASSERT_GE(writer, 0);
  // The file must cover a full page, since the view mapped below is one page long.
  ASSERT_EQ(ftruncate(writer, static_cast<off_t>(kPage)), 0);
  // A shared mapping made from a read-only descriptor can never become writable, and mprotect
  // reports EACCES. This open has to come before the unlink, while the name still exists.
  const int reader = open(path.c_str(), O_RDONLY);
  close(writer);
  unlink(path.c_str());
  ASSERT_GE(reader, 0);
  // MAP_FIXED replaces page 2 inside the reservation. The mapping keeps the file alive after its
  // descriptor is closed and its name is gone.
  ASSERT_NE(mmap(PageOf(base, 2), kPage, PROT_READ, MAP_SHARED | MAP_FIXED, reader, 0), MAP_FAILED);
  close(reader);

  try {
    VirtualMemoryResize(base, 0, static_cast<int64_t>(4 * kPage));
    // Reached only if the resize returns normally; without it a missing exception would go
    // unnoticed.
    ADD_FAILURE() << "no exception";
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), ExpectedResizeMessage(EACCES));
    EXPECT_EQ(e.code, 0);
    EXPECT_TRUE(e.context.IsEmpty());
  }
  // Pages 0 and 1 were writable for a moment and must be closed again before the exception leaves
  // the call. Page 3 lies behind the failing page and must not have been opened.
  EXPECT_EQ(Protection(PageOf(base, 0)), "---p");
  EXPECT_EQ(Protection(PageOf(base, 1)), "---p");
  EXPECT_EQ(Protection(PageOf(base, 3)), "---p");
  VirtualMemoryRelease(base);

  // Page 0 is never mapped: committing and decommitting there fail in the system call.
  for (const auto& [from, to] : {std::pair<uint64_t, int64_t>{0, 1}, {2 * kPage, 0}}) {
    // The first pair grows from 0 to 1 byte and the second shrinks from two pages to nothing, so
    // both directions have to report a refused system call.
    try {
      VirtualMemoryResize(nullptr, from, to);
      ADD_FAILURE() << "no exception";
    } catch (const YException& e) {
      EXPECT_EQ(S(e.message), ExpectedResizeMessage(ENOMEM));
      EXPECT_EQ(e.code, 0);
    }
  }
}

// ---------------------------------------------------------------------------------------
// System error text

TEST(SystemErrorText, TextOfTheLastError) {
  // Set right before the call, as any library call in between could overwrite errno.
  errno = ENOENT;
  YString text = GetSystemErrorText();
  EXPECT_EQ(S(text), std::strerror(ENOENT));
  EXPECT_EQ(S(text), "No such file or directory");
  EXPECT_EQ(text.GetKind(), YTextKind::kInline);  // short texts live in the record

  errno = EACCES;
  EXPECT_EQ(S(GetSystemErrorText()), "Permission denied");

  // For an unknown code strerror would produce a text of its own with the number in it; the fixed
  // sentence must come back instead.
  errno = 987654;  // no such code
  text = GetSystemErrorText();
  EXPECT_EQ(S(text), "No error description available.");
  EXPECT_TRUE(text == YString("No error description available."));
}

// ---------------------------------------------------------------------------------------
// Day count

namespace {

// The casts keep just the low bits of each argument, so a test can pass 200 or 255 to fill a byte
// field with a value of 128 or more. The defaults give midnight.
YDateTime Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
               int microseconds = 0) {
  YDateTime t;
  t.year = static_cast<int16_t>(year);
  t.month = static_cast<uint8_t>(month);
  t.day = static_cast<uint8_t>(day);
  t.hour = static_cast<uint8_t>(hour);
  t.minute = static_cast<uint8_t>(minute);
  t.second = static_cast<uint8_t>(second);
  t.microseconds = microseconds;
  return t;
}

// Microseconds in a day: 24 * 3600 * 1000000.
constexpr int64_t kDay = 86400000000LL;

}  // namespace

TEST(YDateTime, AgreesWithPythonDatetime) {
  // Random dates from 1 to 9999 with Python's count of microseconds since 0001-01-01.
  const std::string command =
      std::string("/usr/bin/python3 ") + OMBRIVOX_SOURCE_DIR + "/tools/ydatetime_reference.py";
  FILE* python = popen(command.c_str(), "r");
  // popen starts a shell, so a missing interpreter does not fail here but shows later in the exit
  // status.
  ASSERT_NE(python, nullptr);
  int count = 0;
  int y, m, d, h, mi, s, us;
  long long expected;
  while (std::fscanf(python, "%d %d %d %d %d %d %d %lld", &y, &m, &d, &h, &mi, &s, &us,
                     &expected) == 8) {
    EXPECT_EQ(Date(y, m, d, h, mi, s, us).ToMicroseconds(), expected)
        << y << "-" << m << "-" << d << " " << h << ":" << mi << ":" << s << "." << us;
    ++count;
  }
  const int status = pclose(python);
  // Only a run that failed without printing a single row is skipped. A script that breaks off
  // halfway has count > 0 and fails the status check below.
  if (status != 0 && count == 0) GTEST_SKIP() << "/usr/bin/python3 is not available";
  EXPECT_EQ(status, 0);
  // Catches a loop that ended early on a row it could not parse, which would otherwise pass with
  // fewer dates compared.
  EXPECT_EQ(count, 1006);
}

TEST(YDateTime, LeapYearsAndOddBytes) {
  EXPECT_EQ(Date(1, 1, 1).ToMicroseconds(), 0);
  // 2000 is a leap year, 1900 is not.
  EXPECT_EQ(Date(2000, 3, 1).ToMicroseconds() - Date(2000, 2, 28, 23, 59, 59, 999999).ToMicroseconds(),
            kDay + 1);
  // The last microsecond of 28 February is directly followed by 1 March, so the difference is 1;
  // in 2000 the 29th adds a whole day.
  EXPECT_EQ(Date(1900, 3, 1).ToMicroseconds() - Date(1900, 2, 28, 23, 59, 59, 999999).ToMicroseconds(),
            1);
  EXPECT_EQ(Date(2024, 3, 1).ToMicroseconds() - Date(2024, 2, 1).ToMicroseconds(), 29 * kDay);
  EXPECT_EQ(Date(2023, 3, 1).ToMicroseconds() - Date(2023, 2, 1).ToMicroseconds(), 28 * kDay);

  // A month outside 1 to 12 counts as the nearer end; bytes of 128 and more are negative.
  EXPECT_EQ(Date(2001, 0, 5).ToMicroseconds(), Date(2001, 1, 5).ToMicroseconds());
  EXPECT_EQ(Date(2001, 13, 5).ToMicroseconds(), Date(2001, 12, 5).ToMicroseconds());
  EXPECT_EQ(Date(2001, 127, 5).ToMicroseconds(), Date(2001, 12, 5).ToMicroseconds());
  // The byte 200 reads as -56, below 1, and so counts as January, whereas 127 is still positive
  // and counts as December.
  EXPECT_EQ(Date(2001, 200, 5).ToMicroseconds(), Date(2001, 1, 5).ToMicroseconds());
  // Days are not clamped: 255 reads as -1, and as day 0 is the day before the 1st, day -1 is two
  // days before it.
  EXPECT_EQ(Date(2001, 5, 255).ToMicroseconds(), Date(2001, 5, 1).ToMicroseconds() - 2 * kDay);
  EXPECT_EQ(Date(2001, 5, 2, 255).ToMicroseconds(), Date(2001, 5, 1, 23).ToMicroseconds());
  // Minute 200 reads as -56 and moves the time back into the previous day; a minute has 60000000
  // microseconds.
  EXPECT_EQ(Date(2001, 5, 2, 0, 200, 0).ToMicroseconds(),
            Date(2001, 5, 2).ToMicroseconds() - 56 * 60000000LL);
  EXPECT_EQ(Date(2001, 5, 2, 0, 0, 0, -1).ToMicroseconds(),
            Date(2001, 5, 1, 23, 59, 59, 999999).ToMicroseconds());

  // Year 0 and before: no leap years, divisions truncating toward zero.
  EXPECT_EQ(Date(0, 1, 1).ToMicroseconds(), -365 * kDay);
  // January and February give 31 + 28 = 59 days, since year 0 has no leap day here.
  EXPECT_EQ(Date(0, 3, 1).ToMicroseconds(), (-365 + 59) * kDay);
  // The formula works on year - 1 = -32769. Truncation gives -8192 + 327 - 81 = -7946 leap days;
  // rounding down would give -8193 + 328 - 82 = -7947 and be one day off.
  EXPECT_EQ(Date(-32768, 1, 1).ToMicroseconds(),
            (365LL * -32769 + -32769 / 4 - -32769 / 100 + -32769 / 400) * kDay);
  // The extremes of every field stay far inside int64.
  EXPECT_GT(Date(32767, 12, 127, 127, 127, 127, INT32_MAX).ToMicroseconds(), 0);
}
