#include "core/ymemorybuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/yrecordpool.h"

namespace {

TEST(YMemoryBufferTest, CopyOfABorrowedLiteralOwnsItsBytes) {
  static const char literal[] = "abc";
  YMemoryBuffer borrowing;
  borrowing.Attach(const_cast<char*>(literal), 3);
  EXPECT_TRUE(borrowing.borrowed);

  YMemoryBuffer copy(borrowing);
  EXPECT_FALSE(copy.borrowed);
  EXPECT_NE(copy.data, borrowing.data);
  ASSERT_EQ(copy.size, 3);
  EXPECT_EQ(std::memcmp(copy.data, "abc", 3), 0);
  copy.Clear();  // the leak checker sees the block go
  EXPECT_EQ(copy.data, nullptr);
  EXPECT_EQ(copy.size, 0);
  EXPECT_FALSE(copy.borrowed);
  EXPECT_STREQ(literal, "abc");

  // Clearing a borrowing buffer drops the bytes without freeing them.
  borrowing.Clear();
  EXPECT_EQ(borrowing.data, nullptr);
  EXPECT_FALSE(borrowing.borrowed);

  // The copy of an empty buffer owns a block of its own, too.
  YMemoryBuffer empty;
  YMemoryBuffer emptyCopy(empty);
  EXPECT_NE(emptyCopy.data, nullptr);
  EXPECT_EQ(emptyCopy.size, 0);
  emptyCopy.Free();
}

TEST(YMemoryBufferTest, AttachFreesAnOwnedBlockAndResizeKeepsThePrefix) {
  YMemoryBuffer buffer;
  buffer.Resize(3);
  std::memcpy(buffer.data, "xyz", 3);
  buffer.Resize(6);
  ASSERT_EQ(buffer.size, 6);
  EXPECT_EQ(std::memcmp(buffer.data, "xyz", 3), 0);
  buffer.Resize(2);
  EXPECT_EQ(std::memcmp(buffer.data, "xy", 2), 0);

  char outside[4] = "123";
  buffer.Attach(outside, 4);  // the owned block is freed (the leak checker would say)
  EXPECT_EQ(buffer.data, reinterpret_cast<uint8_t*>(outside));
  EXPECT_EQ(buffer.size, 4);
  EXPECT_TRUE(buffer.borrowed);
  buffer.Free();  // borrowed: nothing happens to the bytes
  EXPECT_STREQ(outside, "123");
}

TEST(YMemoryBufferTest, PoolRecordsComeBackLastInFirstOut) {
  EXPECT_EQ(GetBufferPool().GetRecordSize(), static_cast<int64_t>(sizeof(YMemoryBuffer)));
  EXPECT_EQ(GetBufferPool().GetBlockSize(), 4096);

  YMemoryBuffer* a = YMemoryBuffer::TakeFromPool();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->data, nullptr);
  EXPECT_EQ(a->size, 0);
  EXPECT_FALSE(a->borrowed);
  a->Resize(10);
  a->Free();
  YMemoryBuffer::ReturnToPool(a);
  YMemoryBuffer* again = YMemoryBuffer::TakeFromPool();
  EXPECT_EQ(again, a);
  EXPECT_EQ(again->data, nullptr) << "a record from the pool starts as the empty buffer";

  YMemoryBuffer* b = YMemoryBuffer::TakeFromPool();
  YMemoryBuffer::ReturnToPool(again);
  YMemoryBuffer::ReturnToPool(b);
  EXPECT_EQ(YMemoryBuffer::TakeFromPool(), b);
  EXPECT_EQ(YMemoryBuffer::TakeFromPool(), a);
}

}  // namespace
