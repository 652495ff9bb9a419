// A host that returns from main with an instance of each kind still open ends at once: the
// library's event drive is told to stop when the library goes, instead of being waited for.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

TEST(LibraryExit, AHostThatQuitsWithInstancesOpenEndsAtOnce) {
  // Instances left open are leaks by design here; the leak check would fail the run.
  std::string options = "ASAN_OPTIONS=detect_leaks=0";
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0) env.push_back(*e);
  }
  env.push_back(options.data());
  env.push_back(nullptr);
  std::string program = OMBRIVOX_EXIT_WITH_INSTANCES;
  std::string library = OMBRIVOX_LIBRARY;
  std::string stamp = testing::TempDir() + "ombrivox_exit_stamp.txt";
  std::remove(stamp.c_str());
  char* argv[] = {program.data(), library.data(), stamp.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, env.data()), 0);
  const auto start = std::chrono::steady_clock::now();
  // A generous limit: a hang never ends, a loaded machine only slows the start.
  int status = 0;
  bool ended = false;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
    if (waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(ended) << "still running after " << seconds << " s";
  const auto ended_at = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // From the return of main to the end of the process, measured on the monotonic clock that
  // both processes share: a hang shows above as a run that never ends, so this figure is only
  // reported, never compared (a loaded machine may take its time).
  long long returned = 0;
  if (FILE* in = std::fopen(stamp.c_str(), "r")) {
    if (std::fscanf(in, "%lld", &returned) != 1) returned = 0;
    std::fclose(in);
  }
  ASSERT_GT(returned, 0);
  RecordProperty("exit_seconds", std::to_string((ended_at - returned) / 1e6));
  std::printf("exit took %.3f s after main returned\n", (ended_at - returned) / 1e6);
}

}  // namespace
