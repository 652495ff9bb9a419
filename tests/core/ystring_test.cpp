#include "core/ystring.h"

#include <gtest/gtest.h>

TEST(YStringRecord, Smoke) {
  YString a("hello");
  EXPECT_EQ(a.GetKind(), 0u);
  a.Append(" world");
  EXPECT_EQ(a.GetKind(), 1u);
  EXPECT_TRUE(a == YString("hello world"));
}
