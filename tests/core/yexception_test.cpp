/*
 * Checks what a YException carries and how GuardedCall and GuardedRun turn exceptions into
 * results. A YException thrown inside a guard yields the fallback value or the result of a handler
 * and leaves no report, while a foreign exception yields the fallback and one report through the
 * installed hook. GuardTest swaps in a hook that appends each report to a shared list, which the
 * tests then read, and puts the earlier hook back afterwards.
 */
#include "core/yexception.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <vector>

#include "text_util.h"

namespace {

std::mutex g_reportsLock;
std::vector<std::string> g_reports;

void CaptureReport(const YString& text) {
  std::lock_guard<std::mutex> lock(g_reportsLock);
  g_reports.push_back(testutil::S(text));
}

class GuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list outlives each test, so it is emptied before the hook goes in; a report left by an
    // earlier test would break the checks for an empty list.
    g_reports.clear();
    previous_ = SetSystemExceptionHook(&CaptureReport);
  }
  void TearDown() override { SetSystemExceptionHook(previous_); }
  YSystemExceptionHook previous_ = nullptr;
};

}  // namespace

TEST(YExceptionTest, CarriesEmptyContextMessageAndCode) {
  try {
    ThrowYException("Index out of range.");
    FAIL();
  } catch (const YException& e) {
    EXPECT_TRUE(e.context.IsEmpty());
    EXPECT_EQ(testutil::S(e.message), "Index out of range.");
    EXPECT_EQ(e.code, 0);
  }
  try {
    ThrowNotImplemented("truncate stream");
    FAIL();
  } catch (const YException& e) {
    EXPECT_EQ(testutil::S(e.message), "Service \"truncate stream\" is not implemented.");
    EXPECT_EQ(e.code, kErrorNotImplemented);
  }
}

TEST(YExceptionTest, CopyKeepsTheMessageAfterTheSourceIsGone) {
  YException* original = new YException(YString(), testutil::U(std::string(80, 'm')), 257);
  YException copy(*original);
  // The source object is destroyed before the copy is read, so the copy must not depend on the
  // source's lifetime for its 80 characters.
  delete original;
  EXPECT_EQ(copy.message.GetLength(), 80);
  EXPECT_EQ(copy.code, 257);
}

TEST_F(GuardTest, YExceptionIsHandledWithoutAReport) {
  int result = GuardedCall("YEvent::ExecuteImmediately", -1, []() -> int {
    ThrowYException("Index out of range.");
  });
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(g_reports.empty());

  // A method may turn a YException into its own error result.
  int code = GuardedCall(
      "YFile::Load", 0, []() -> int { ThrowYException("Invalid file contents. ", 256); },
      [](const YException& e) { return e.code; });
  EXPECT_EQ(code, 256);
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(GuardTest, ForeignExceptionsAreReportedOnceWithTheOperationName) {
  struct Case {
    const char* operation;
    void (*thrower)();
  } cases[] = {
      {"YEvent::ExecuteImmediately", [] { throw std::runtime_error("boom"); }},
      {"YModule::GetDataPath_User", [] { throw 42; }},
      {"YThreadProc", [] { throw std::bad_alloc(); }},
  };
  for (const Case& c : cases) {
    // Emptied for each case so that a size of exactly 1 means one report for this operation, not a
    // total across cases.
    g_reports.clear();
    bool result = GuardedCall(c.operation, false, [&]() -> bool {
      c.thrower();
      return true;
    });
    EXPECT_FALSE(result);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], std::string("SYSTEM EXCEPTION! ") + c.operation);
  }

  g_reports.clear();
  GuardedRun("YWindows::OnTimer", [] { throw std::logic_error("x"); });
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0], "SYSTEM EXCEPTION! YWindows::OnTimer");
}

TEST_F(GuardTest, NormalResultPassesThrough) {
  YString text = GuardedCall("YTest::Name", YString(), [] { return YString("ok"); });
  EXPECT_EQ(testutil::S(text), "ok");
  EXPECT_TRUE(g_reports.empty());
}

TEST(YExceptionTest, DefaultReportHookRecordsNothing) {
  // Without a hook the report goes nowhere and the guard still returns its neutral value.
  EXPECT_EQ(GuardedCall("YTest::Run", 7, []() -> int { throw 1; }), 7);
}
