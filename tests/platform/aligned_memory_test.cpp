#include "win32/aligned_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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

}  // namespace
