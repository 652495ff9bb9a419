#pragma once
// Test helper: what a body threw as a YException (message, code), or nothing.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/yexception.h"
#include "text_util.h"

namespace testutil {

struct Thrown {
  std::string message;
  int32_t code = -1;
};

// Every exception of the system has an empty context; a non-empty one fails the test.
inline Thrown Catch(const std::function<void()>& body) {
  try {
    body();
  } catch (const YException& e) {
    EXPECT_TRUE(e.context.IsEmpty());
    return {S(e.message), e.code};
  }
  return {};
}

}  // namespace testutil
