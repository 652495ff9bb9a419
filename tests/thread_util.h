#pragma once
// Test helpers for threaded code: a one-shot signal and a capture of the guard's reports.
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "text_util.h"

namespace testutil {

// A flag that one thread raises and others wait for.
class Signal {
 public:
  void Raise() {
    std::lock_guard<std::mutex> hold(mutex);
    raised = true;
    changed.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(mutex);
    changed.wait(hold, [this] { return raised; });
  }

 private:
  std::mutex mutex;
  std::condition_variable changed;
  bool raised = false;
};

// Collects what the guard reports while a test runs.
class ReportCapture {
 public:
  ReportCapture() {
    Take();
    previous = SetSystemExceptionHook(&Record);
  }
  ~ReportCapture() { SetSystemExceptionHook(previous); }
  static std::vector<std::string> Take() {
    std::lock_guard<std::mutex> hold(Mutex());
    std::vector<std::string> taken;
    taken.swap(Reports());
    return taken;
  }

 private:
  static void Record(const YString& text) {
    std::lock_guard<std::mutex> hold(Mutex());
    Reports().push_back(testutil::S(text));
  }
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<std::string>& Reports() {
    static std::vector<std::string> reports;
    return reports;
  }
  YSystemExceptionHook previous;
};

}  // namespace testutil
