/*
 * Takes blocks from the scratch buffer pool with Acquire, gives them back with Release and reads
 * the free lists directly to check what happened. A block in use is in no list; Release links it
 * at the head of the list for its size class, or of the one list for large blocks, and Acquire
 * unlinks it again. The pool is shared by the whole process, so the fixture empties it around each
 * test and the counts start at zero.
 */
#include "dsp/yscratchbuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "noise.h"

namespace {

// Walks a list both ways and checks the links against its count.
void ExpectConsistent(YScratchBufferList& list) {
  int32_t forward = 0;
  YScratchBuffer* previous = nullptr;
  for (YScratchBuffer* node = list.first; node != nullptr; node = node->next) {
    // A failed ASSERT returns from this helper only: the walk stops at the broken link and the
    // calling test carries on.
    ASSERT_EQ(node->previous, previous);
    previous = node;
    ++forward;
  }
  EXPECT_EQ(list.last, previous);
  EXPECT_EQ(forward, list.count);
}

// Every test starts from an empty pool, whatever ran before it in the process.
class YScratchBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { YScratchBuffer::FreeAll(); }
  void TearDown() override { YScratchBuffer::FreeAll(); }
  YScratchBufferPool& pool = GetScratchBufferPool();
};

TEST_F(YScratchBufferTest, RequestsMapToTheirSizeClass) {
  struct Case {
    int32_t bytes, sizeClass, capacity;
  };
  // Each class holds four times the one before, and a request equal to a capacity still fits it:
  // 256 bytes stay in class 0, 257 move to class 1 with 1024. Zero and negative sizes get the
  // smallest block. Above 65536 bytes the class is -1 and a new block has exactly the requested
  // capacity.
  const Case cases[] = {
      {-4, 0, 256},           {0, 0, 256},       {1, 0, 256},       {2, 0, 256},
      {129, 0, 256},          {256, 0, 256},     {257, 1, 1024},    {512, 1, 1024},
      {1024, 1, 1024},        {1025, 2, 4096},   {4096, 2, 4096},   {4097, 3, 16384},
      {16384, 3, 16384},      {16385, 4, 65536}, {65536, 4, 65536}, {65537, -1, 65537},
      {1 << 20, -1, 1 << 20},
  };
  for (const Case& c : cases) {
    YScratchBuffer* node = YScratchBuffer::Acquire(c.bytes);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->sizeClass, c.sizeClass) << c.bytes;
    EXPECT_EQ(node->capacity, c.capacity) << c.bytes;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(node->data) % 32, 0u);
    EXPECT_EQ(node->previous, nullptr);
    EXPECT_EQ(node->next, nullptr);
    std::memset(node->data, 0x5a, static_cast<size_t>(node->capacity));  // all of it is ours
    YScratchBuffer::Release(node);
  }
  for (int32_t c = 0; c < YScratchBuffer::kClassCount; ++c) {
    EXPECT_EQ(pool.classes[c].count, 1) << c;  // each class's block came back and was reused
    ExpectConsistent(pool.classes[c]);
  }
  EXPECT_EQ(pool.large.count, 1);  // the 65537-byte node grew to serve the 1 MiB request
  ExpectConsistent(pool.large);
}

TEST_F(YScratchBufferTest, TheBlockReturnedLastIsReusedFirst) {
  YScratchBuffer* a = YScratchBuffer::Acquire(1000);
  YScratchBuffer* b = YScratchBuffer::Acquire(1000);
  ASSERT_NE(a, b);
  YScratchBuffer::Release(a);
  YScratchBuffer::Release(b);
  EXPECT_EQ(pool.classes[1].count, 2);
  EXPECT_EQ(pool.classes[1].first, b);
  ExpectConsistent(pool.classes[1]);
  // 600 and 1000 bytes both fall in class 1 (257 to 1024), so a free node of that class serves and
  // the head b is taken.
  YScratchBuffer* again = YScratchBuffer::Acquire(600);
  EXPECT_EQ(again, b);
  EXPECT_EQ(pool.classes[1].count, 1);
  ExpectConsistent(pool.classes[1]);
  YScratchBuffer::Release(again);
}

TEST_F(YScratchBufferTest, LargeBlocksAreTakenByBestAvailableFit) {
  YScratchBuffer* big = YScratchBuffer::Acquire(100000);
  YScratchBuffer* small = YScratchBuffer::Acquire(70000);
  YScratchBuffer::Release(big);
  YScratchBuffer::Release(small);  // the head is now the 70000-byte block
  YScratchBuffer* fit = YScratchBuffer::Acquire(80000);
  // The 70000-byte head is too small for 80000, so the search goes on to the 100000-byte block,
  // which keeps its full capacity.
  EXPECT_EQ(fit, big);
  EXPECT_EQ(fit->capacity, 100000);
  // No free block holds 200000 bytes: the largest remaining one grows.
  YScratchBuffer* grown = YScratchBuffer::Acquire(200000);
  EXPECT_EQ(grown, small);
  EXPECT_EQ(grown->capacity, 200000);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(grown->data) % 32, 0u);
  std::memset(grown->data, 1, 200000);
  EXPECT_EQ(pool.large.count, 0);
  // The head is taken when it is big enough.
  YScratchBuffer::Release(fit);
  YScratchBuffer::Release(grown);
  // The free blocks are 200000 bytes at the head and 100000 behind it. The smaller one would be
  // the closer fit, but a head that is large enough ends the choice.
  EXPECT_EQ(YScratchBuffer::Acquire(70000), grown);
  YScratchBuffer::Release(grown);
  ExpectConsistent(pool.large);
}

TEST_F(YScratchBufferTest, TheFirstOfEqualLargestBlocksGrows) {
  YScratchBuffer* a = YScratchBuffer::Acquire(90000);
  YScratchBuffer* b = YScratchBuffer::Acquire(90000);
  YScratchBuffer* c = YScratchBuffer::Acquire(70000);
  YScratchBuffer::Release(b);
  YScratchBuffer::Release(a);
  YScratchBuffer::Release(c);  // list: c (70000), a (90000), b (90000)
  // Nothing holds 150000 bytes and two blocks tie at 90000. The one nearer the head, a, is
  // unlinked from the middle, so c and b must be joined to each other.
  YScratchBuffer* grown = YScratchBuffer::Acquire(150000);
  EXPECT_EQ(grown, a);
  EXPECT_EQ(pool.large.count, 2);
  EXPECT_EQ(pool.large.first, c);
  EXPECT_EQ(pool.large.last, b);
  ExpectConsistent(pool.large);
  YScratchBuffer::Release(grown);
}

TEST_F(YScratchBufferTest, ReleaseIgnoresNullAndUnpooledNodes) {
  YScratchBuffer* none = nullptr;
  YScratchBuffer::Release(none);
  // This node lives on the stack. If Release put it in a list, the pool would keep a pointer to it
  // after the test returns.
  YScratchBuffer stray;
  stray.sizeClass = YScratchBuffer::kUnpooledClass;
  YScratchBuffer* strayPointer = &stray;
  YScratchBuffer::Release(strayPointer);
  for (int32_t c = 0; c < YScratchBuffer::kClassCount; ++c) EXPECT_EQ(pool.classes[c].count, 0);
  EXPECT_EQ(pool.large.count, 0);
}

TEST_F(YScratchBufferTest, FreeAllEmptiesEveryListAndThePoolStaysUsable) {
  std::vector<YScratchBuffer*> nodes;
  // Both nodes of a size are taken before one is released, so they are distinct. The first five
  // sizes hit one class each; 70000 and 300000 are both large, which gives the four nodes expected
  // there.
  for (int32_t bytes : {10, 1000, 3000, 10000, 50000, 70000, 300000}) {
    nodes.push_back(YScratchBuffer::Acquire(bytes));
    nodes.push_back(YScratchBuffer::Acquire(bytes));
  }
  for (YScratchBuffer*& node : nodes) YScratchBuffer::Release(node);
  EXPECT_EQ(pool.large.count, 4);
  YScratchBuffer::FreeAll();
  for (YScratchBufferList* list : {&pool.classes[0], &pool.classes[1], &pool.classes[2],
                                   &pool.classes[3], &pool.classes[4], &pool.large}) {
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->first, nullptr);
    EXPECT_EQ(list->last, nullptr);
  }
  YScratchBuffer* node = YScratchBuffer::Acquire(5000);
  EXPECT_EQ(node->capacity, 16384);
  YScratchBuffer::Release(node);
  EXPECT_EQ(pool.classes[3].count, 1);
}

TEST_F(YScratchBufferTest, GuardReturnsTheBlockWhenAnExceptionLeavesTheScope) {
  YScratchBuffer* taken = nullptr;
  try {
    YScratchBufferGuard guard(2000);
    taken = guard.GetNode();
    guard.GetData()[0] = 1.0f;
    throw std::runtime_error("leave");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(pool.classes[2].first, taken);
  EXPECT_EQ(pool.classes[2].count, 1);
}

TEST_F(YScratchBufferTest, ThreadsNeverShareABlock) {
  // Each thread stamps the blocks it holds with its own number and checks the stamp before
  // giving them back; a block handed to two threads at once would show another number.
  constexpr int32_t kThreads = 8;
  // Each thread writes only its own element, so the counters need no lock.
  std::vector<int32_t> clashes(kThreads, 0);
  std::vector<std::thread> threads;
  for (int32_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      testutil::Lcg lcg(77u + static_cast<uint32_t>(t));
      for (int32_t round = 0; round < 2000; ++round) {
        const int32_t sizes[] = {100, 900, 4000, 16000, 60000, 70000, 150000};
        const int32_t bytes = sizes[(lcg.Next() >> 16) % 7];
        YScratchBuffer* a = YScratchBuffer::Acquire(bytes);
        // Half the size can land in the same list as the first block (150000 and 75001 are both
        // large), so one list may have to supply two nodes per thread.
        YScratchBuffer* b = YScratchBuffer::Acquire(bytes / 2 + 1);
        const int32_t words = bytes / 4;
        for (YScratchBuffer* node : {a, b}) {
          auto* stamp = reinterpret_cast<int32_t*>(node->data);
          stamp[0] = t;
          // The last stamped word must lie inside the block. For 150000 bytes words is 37500, but
          // b holds 75001 bytes, so its last stamp goes to word 18749.
          stamp[std::min(words, node->capacity / 4) - 1] = t;
        }
        std::this_thread::yield();
        for (YScratchBuffer* node : {a, b}) {
          auto* stamp = reinterpret_cast<int32_t*>(node->data);
          if (stamp[0] != t || stamp[std::min(words, node->capacity / 4) - 1] != t) ++clashes[t];
        }
        YScratchBuffer::Release(b);
        YScratchBuffer::Release(a);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(clashes, std::vector<int32_t>(kThreads, 0));
  for (int32_t c = 0; c < YScratchBuffer::kClassCount; ++c) ExpectConsistent(pool.classes[c]);
  ExpectConsistent(pool.large);
  // A list makes a node only when all of its nodes are out, and no thread holds more than two,
  // so no list can have grown beyond 2 x kThreads nodes.
  EXPECT_LE(pool.large.count, 2 * kThreads);
  for (int32_t c = 0; c < YScratchBuffer::kClassCount; ++c) {
    EXPECT_LE(pool.classes[c].count, 2 * kThreads);
  }
}

}  // namespace
