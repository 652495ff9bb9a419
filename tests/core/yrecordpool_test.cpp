/*
 * Checks a pool that cuts fixed-size records out of larger blocks. Allocation prefers freed
 * records, the latest first, then carves the current block, and takes a new block only when that
 * one is used up. The tests follow this through the returned addresses and the block count, and
 * the last one shares a pool between threads.
 */
#include "core/yrecordpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kRecord = 32;

// Byte pointers let the tests compute record addresses by plain offsets.
uint8_t* Take(YRecordPool& pool) { return static_cast<uint8_t*>(pool.Allocate()); }

TEST(YRecordPoolTest, CarvesRecordsThatFitCompletelyAfterTheHeaderArea) {
  struct Case {
    int64_t blockSize;
    int perBlock;
  };
  // The header area takes eight records; a block of 12 records' room holds 4, one byte short
  // of 13 records still holds 4, exactly 13 holds 5.
  for (const Case c : {Case{12 * kRecord, 4}, Case{13 * kRecord - 1, 4}, Case{13 * kRecord, 5},
                       Case{9 * kRecord, 1}}) {
    SCOPED_TRACE(c.blockSize);
    YRecordPool pool(kRecord, c.blockSize);
    EXPECT_EQ(pool.CountBlocks(), 0) << "a new pool has no block";
    uint8_t* first = Take(pool);
    EXPECT_EQ(pool.CountBlocks(), 1);
    for (int i = 1; i < c.perBlock; ++i) {
      EXPECT_EQ(Take(pool), first + i * kRecord) << "records follow each other without gaps";
    }
    EXPECT_EQ(pool.CountBlocks(), 1);
    uint8_t* next = Take(pool);
    EXPECT_EQ(pool.CountBlocks(), 2) << "the used-up block made the pool take the next";
    // The first record of a block lies behind the header area of eight records, 256 bytes here, so
    // stepping back that far gives the block's start. The new block may lie on either side of it
    // in memory.
    const uint8_t* firstBlock = first - 8 * kRecord;
    EXPECT_TRUE(next < firstBlock || next >= firstBlock + c.blockSize);
    for (int i = 1; i < c.perBlock; ++i) EXPECT_EQ(Take(pool), next + i * kRecord);
    EXPECT_EQ(pool.CountBlocks(), 2);
  }
}

TEST(YRecordPoolTest, ReusesFreedRecordsLastInFirstOutBeforeCarving) {
  YRecordPool pool(kRecord, 12 * kRecord);  // four records a block
  uint8_t* r[4];
  // Taking all four records uses up the block, so the next ones can come only from freed records
  // or a new block.
  for (auto& p : r) p = Take(pool);

  pool.Free(r[1]);
  EXPECT_EQ(Take(pool), r[1]) << "freed and taken again at once: the same address";

  pool.Free(r[0]);
  pool.Free(r[2]);
  pool.Free(r[3]);
  EXPECT_EQ(Take(pool), r[3]);
  EXPECT_EQ(Take(pool), r[2]);
  EXPECT_EQ(Take(pool), r[0]);
  EXPECT_EQ(pool.CountBlocks(), 1) << "the block was full, yet free records came first";
  // All four records are out again and none is free, so this take needs a second block.
  Take(pool);
  EXPECT_EQ(pool.CountBlocks(), 2);

  // Freeing records of an older block hands them out again, too.
  pool.Free(r[2]);
  // The second block still has room to carve, yet the freed record of the first one is preferred.
  EXPECT_EQ(Take(pool), r[2]);
  pool.Free(nullptr);
  EXPECT_EQ(pool.CountBlocks(), 2);
}

TEST(YRecordPoolTest, RejectsSizesItCannotCarve) {
  EXPECT_THROW(YRecordPool(0, 4096), std::invalid_argument);
  EXPECT_THROW(YRecordPool(12, 4096), std::invalid_argument) << "no room for an aligned link";
  EXPECT_THROW(YRecordPool(kRecord, 9 * kRecord - 1), std::invalid_argument);
  EXPECT_NO_THROW(YRecordPool(kRecord, 9 * kRecord));
  EXPECT_NO_THROW(YRecordPool(8, 1048576));
}

TEST(YRecordPoolTest, DestroyingFreesBlocksWithRecordsStillOut) {
  // The leak checker of the test build reports any block left behind.
  YRecordPool pool(kRecord, 9 * kRecord);
  // Each block has room for one record, so ten takes need ten blocks. Filling all 32 bytes also
  // shows that the pool's cleanup does not depend on the contents of records in use.
  for (int i = 0; i < 10; ++i) std::memset(Take(pool), 0xAB, kRecord);
  EXPECT_EQ(pool.CountBlocks(), 10);
}

TEST(YRecordPoolTest, ThreadsNeverShareARecord) {
  YRecordPool pool(kRecord, 4096);
  constexpr int kThreads = 4;
  constexpr int kRounds = 3000;
  std::atomic<int> faults{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value, since the loop variable changes while the threads
    // run.
    threads.emplace_back([&, t] {
      std::vector<uint64_t*> mine;
      for (int i = 0; i < kRounds; ++i) {
        auto* record = static_cast<uint64_t*>(pool.Allocate());
        // The tag holds the thread in the upper half and the round in the lower: thread 2 in round
        // 5 writes 0x0000000200000005. If two threads got the same record, the later tag would
        // replace the earlier one.
        record[1] = static_cast<uint64_t>(t) << 32 | static_cast<uint64_t>(i);
        mine.push_back(record);
        // Three records taken and two returned leave one more held each time, so a thread ends
        // with 1000 of its 3000.
        if (i % 3 == 2) {
          // Give back two of the records held, another thread may take them next.
          for (int k = 0; k < 2; ++k) {
            // Both tags are read before either record is freed, because afterwards another thread
            // may overwrite them.
            uint64_t* back = mine[mine.size() - 1 - static_cast<size_t>(k)];
            if ((back[1] >> 32) != static_cast<uint64_t>(t)) faults.fetch_add(1);
          }
          pool.Free(mine.back());
          mine.pop_back();
          pool.Free(mine.back());
          mine.pop_back();
        }
      }
      for (uint64_t* record : mine) {
        if ((record[1] >> 32) != static_cast<uint64_t>(t)) faults.fetch_add(1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(faults.load(), 0);
}

}  // namespace
