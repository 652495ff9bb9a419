// YASSERT: in the test build a broken precondition stops the process with the place and the
// condition that broke, instead of reading or writing outside the object.
#include "core/yassert.h"

#include <gtest/gtest.h>

#include "core/yarray.h"

TEST(YAssert, ABrokenPreconditionAbortsWithItsConditionInTheTestBuild) {
#if defined(OMBRIVOX_ASSERTS)
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  YArray<int32_t, 4> values;
  values.Add(7);
  EXPECT_EQ(values[0], 7);
  EXPECT_DEATH(static_cast<void>(values[1]), "yarray\\.h:[0-9]+: YASSERT\\(i >= 0 && i < count\\) failed");
#else
  GTEST_SKIP() << "YASSERT is compiled away in this build";
#endif
}
