#include "win32/aligned_memory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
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

// Blocks of a few pages come from spans the process shares: each is its own, whatever was
// freed before it. Blocks of sizes around the pooled ones' limit are made, written, freed in
// another order and made again in other sizes; no two live blocks overlap, each made block
// reads zero and lies in no resident page before it is written, and a freed block's pages
// are given back.
TEST(AlignedMemory, PagesOfSmallZeroedBlocksAreTheirOwnAndGivenBackWhenFreed) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t sizes[] = {page, page + 1, 3 * page, 5 * page - 3, 16 * page, 63 * page, 64 * page, 70 * page};
  struct Live {
    unsigned char* block;
    std::size_t size;
    unsigned char mark;
  };
  std::vector<Live> live;
  auto make = [&](std::size_t size, unsigned char mark) {
    auto* block = static_cast<unsigned char*>(platform::AlignedZeroedMalloc(size, 32));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % page, 0u);
    EXPECT_EQ(ResidentPages(block, size), 0u) << size;
    EXPECT_TRUE(AllZero(block, size)) << size;
    std::memset(block, mark, size);
    live.push_back({block, size, mark});
  };
  auto check = [&] {
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
    for (const Live& l : live) {
      std::size_t kept = 0;
      for (std::size_t i = 0; i < l.size; ++i) kept += l.block[i] == l.mark;
      EXPECT_EQ(kept, l.size);
      const auto start = reinterpret_cast<std::uintptr_t>(l.block);
      ranges.emplace_back(start, start + l.size);
    }
    std::sort(ranges.begin(), ranges.end());
    for (std::size_t i = 1; i < ranges.size(); ++i) EXPECT_LE(ranges[i - 1].second, ranges[i].first);
  };
  unsigned char mark = 1;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t size : sizes) make(size, mark++);
    check();
    // Every other block freed, its pages out of memory at once; then others made in their room.
    for (std::size_t i = live.size(); i-- > 0;) {
      if (i % 2 == 0) continue;
      unsigned char* block = live[i].block;
      const std::size_t size = live[i].size;
      platform::AlignedFree(block);
      if (size < 64 * page) EXPECT_EQ(ResidentPages(block, size), 0u) << size;
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (std::size_t k = 0; k < 4; ++k) make(sizes[(k * 3 + static_cast<std::size_t>(round)) % std::size(sizes)] / 2 + page, mark++);
    check();
  }
  for (const Live& l : live) platform::AlignedFree(l.block);
}

// Instances load on several threads at once: blocks made and freed on four threads at once
// stay each thread's own.
TEST(AlignedMemory, ThreadsMakeAndFreeSmallZeroedBlocksAtOnce) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<std::thread> threads;
  std::vector<int> faults(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::pair<unsigned char*, std::size_t>> held;
      const auto mark = static_cast<unsigned char>(0x40 + t);
      for (int i = 0; i < 400; ++i) {
        const std::size_t size = (1 + static_cast<std::size_t>((i * 7 + t) % 9)) * page;
        auto* block = static_cast<unsigned char*>(platform::AlignedZeroedMalloc(size, 32));
        if (!AllZero(block, size)) ++faults[static_cast<std::size_t>(t)];
        std::memset(block, mark, size);
        held.emplace_back(block, size);
        if (i % 3 == 2) {
          auto [old, oldSize] = held[held.size() / 2];
          for (std::size_t k = 0; k < oldSize; ++k) faults[static_cast<std::size_t>(t)] += old[k] != mark;
          platform::AlignedFree(old);
          held.erase(held.begin() + static_cast<std::ptrdiff_t>(held.size() / 2));
        }
      }
      for (auto [block, size] : held) {
        for (std::size_t k = 0; k < size; ++k) faults[static_cast<std::size_t>(t)] += block[k] != mark;
        platform::AlignedFree(block);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(faults[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

}  // namespace
