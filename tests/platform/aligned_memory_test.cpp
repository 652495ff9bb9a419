#include "win32/aligned_memory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool AllZero(const void* block, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// Blocks on both sides of the size from which the zeroed blocks get pages of their own, each
// written, grown, shrunk and freed as the arrays use them. A heap block that held something
// before is handed out again: it must read zero all the same.
TEST(AlignedMemory, ZeroedBlocksReadZeroKeepTheirAlignmentAndResize) {
  struct Case {
    std::size_t size;
    std::size_t alignment;
  };
  const Case cases[] = {
      {1, 8},   {100, 32}, {4096, 32}, {platform::kZeroedPagesFrom - 1, 32}, {platform::kZeroedPagesFrom, 32},
      {platform::kZeroedPagesFrom + 1, 64}, {1 << 20, 32}, {3 << 20, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, alignment " << c.alignment);
    // Dirty heap blocks of the same size first, so that calloc's reuse is covered.
    void* dirty = platform::AlignedMalloc(c.size, c.alignment);
    std::memset(dirty, 0xA5, c.size);
    platform::AlignedFree(dirty);

    void* block = platform::AlignedZeroedMalloc(c.size, c.alignment);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.alignment, 0u);
    EXPECT_TRUE(AllZero(block, c.size));
    std::memset(block, 0x3C, c.size);
    // Grown, the content stays; shrunk below the mapped size, it stays as far as it reaches.
    block = platform::AlignedRealloc(block, 2 * c.size, c.alignment);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.alignment, 0u);
    EXPECT_EQ(static_cast<const unsigned char*>(block)[c.size - 1], 0x3C);
    block = platform::AlignedRealloc(block, c.size / 2 + 1, c.alignment);
    EXPECT_EQ(static_cast<const unsigned char*>(block)[c.size / 2], 0x3C);
    platform::AlignedFree(block);

    // Straight back through the free of a zeroed block, and a realloc to nothing.
    platform::AlignedFree(platform::AlignedZeroedMalloc(c.size, c.alignment));
    EXPECT_EQ(platform::AlignedRealloc(platform::AlignedZeroedMalloc(c.size, c.alignment), 0, c.alignment), nullptr);
  }
}

// The pages of [block, block + size) that the process holds in memory.
std::size_t ResidentPages(void* block, std::size_t size) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t pages = (size + page - 1) / page;
  std::vector<unsigned char> states(pages);
  if (mincore(block, size, states.data()) != 0) return pages;
  std::size_t resident = 0;
  for (unsigned char s : states) resident += s & 1;
  return resident;
}

// Zeroing a prefix of a written block: the prefix reads zero and the rest keeps its bytes, in
// heap blocks and in blocks with pages of their own, whose whole pages of the prefix are
// given back (no longer resident) and can be written again.
TEST(AlignedMemory, ZeroingGivesWholePagesBackAndKeepsTheRest) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  struct Case {
    std::size_t size;
    std::size_t zeroed;
  };
  const Case cases[] = {
      {100, 100},  {100, 40}, {platform::kZeroedPagesFrom - 1, 3000}, {16 * page, 16 * page},
      {16 * page, 5 * page + 7}, {16 * page, page - 1}, {16 * page + 9, 16 * page + 9}, {3 * page, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, " << c.zeroed << " zeroed");
    auto* block = static_cast<unsigned char*>(platform::AlignedZeroedMalloc(c.size, 32));
    std::memset(block, 0x5A, c.size);
    platform::AlignedZero(block, c.zeroed);
    if (c.size >= platform::kZeroedPagesFrom) {
      // The whole pages of the prefix are out of memory until touched again (a read maps them).
      EXPECT_EQ(ResidentPages(block, c.zeroed / page * page), 0u);
    }
    EXPECT_TRUE(AllZero(block, c.zeroed));
    std::size_t kept = 0;
    for (std::size_t i = c.zeroed; i < c.size; ++i) kept += block[i] == 0x5A;
    EXPECT_EQ(kept, c.size - c.zeroed);
    std::memset(block, 0x11, c.size);
    EXPECT_EQ(block[0], 0x11);
    EXPECT_EQ(block[c.size - 1], 0x11);
    platform::AlignedFree(block);
  }
  platform::AlignedZero(nullptr, 10);
}

}  // namespace
