// The product's own library loaded as a VST2 plug-in, the way hosts load it: by our
// command-line host (parameters, audio with the side-chain, parameters by name, state) and
// by Ardour's VST2 scanner, which must accept and describe it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_run.h"
#include "temp_files.h"

namespace {

using namespace hostrun;

const std::string kLibrary = OMBRIVOX_LIBRARY;

class ProductVst2 : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = folder_ / "main.wav";
    side_ = folder_ / "side.wav";
    WriteWav(main_, MakeWav(2, 48000, 24000, 330.0, 1));
    WriteWav(side_, MakeWav(2, 48000, 24000, 0.0, 5));
  }

  // Renders the main input (and the side-chain unless told not to) with extra options,
  // offline: the product takes some changes up off the audio thread (a mode switched by a
  // multiparameter), and only an offline render has them in place at a fixed block.
  Wav Render(const std::string& name, std::vector<std::string> extra = {}, bool withSide = true) {
    std::vector<std::string> args = {kLibrary,       "--input", main_, "--output",
                                     folder_ / name, "--block", "256", "--offline"};
    if (withSide) args.insert(args.end(), {"--sidechain", side_});
    args.insert(args.end(), extra.begin(), extra.end());
    const Result result = RunHost(args, /*foreign=*/false);
    EXPECT_EQ(result.status, 0) << result.output;
    return ReadWav(folder_ / name);
  }

  std::vector<std::vector<std::string>> List(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {kLibrary, "--list"};
    args.insert(args.end(), extra.begin(), extra.end());
    const Result result = RunHost(args, /*foreign=*/false);
    EXPECT_EQ(result.status, 0) << result.output;
    return ParameterRows(result.output);
  }

  testutil::TempFolder folder_;
  std::string main_;
  std::string side_;
};

// A value far from the current one, so that setting it must move the parameter.
// Fourteen and one fifteenth: steps of "Mode" (sixteen), so that it keeps them as they are.
std::string OtherValue(const std::string& current) {
  return std::stod(current) < 0.5 ? "0.933333" : "0.066667";
}

}  // namespace

TEST_F(ProductVst2, DescribesTheEffectAndListsItsParameters) {
  const Result result = RunHost({kLibrary, "--info", "--list"}, /*foreign=*/false);
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(Field(result.output, "interface"), "VST2");
  EXPECT_EQ(Field(result.output, "name"), "Ombrivox");
  EXPECT_EQ(Field(result.output, "vendor"), "Brisvane");
  EXPECT_EQ(Field(result.output, "main inputs"), "2");
  EXPECT_EQ(Field(result.output, "side-chain inputs"), "2");
  EXPECT_EQ(Field(result.output, "outputs"), "2");
  const auto rows = ParameterRows(result.output);
  ASSERT_FALSE(rows.empty());
  ASSERT_EQ(std::to_string(rows.size()), Field(result.output, "parameters"));
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 5u) << result.output;
    EXPECT_FALSE(row[1].empty());
    EXPECT_LE(row[1].size(), 24u) << row[1];
    EXPECT_LE(row[3].size(), 24u) << row[3];
    EXPECT_GE(std::stod(row[2]), 0.0);
    EXPECT_LE(std::stod(row[2]), 1.0);
  }
}

TEST_F(ProductVst2, RendersTheSameNonSilentOutputWithTheSideChain) {
  const Wav first = Render("a.wav");
  const Wav second = Render("b.wav");
  EXPECT_EQ(first.channels, 2);
  EXPECT_EQ(first.frames(), 24000);
  EXPECT_GT(Rms(first), 1e-3);
  EXPECT_EQ(MaxDifference(first, second), 0.0);
  // The same at another block size.
  const Wav small = Render("small.wav", {"--block", "61"});
  EXPECT_LE(MaxDifference(first, small), 1e-5);
}

TEST_F(ProductVst2, AParameterSetByNameChangesTheOutputAndItsListing) {
  const Wav plain = Render("plain.wav");
  bool changedSound = false;
  for (const auto& row : List()) {
    const std::string setting = row[1] + "=" + OtherValue(row[2]);
    for (const auto& listed : List({"--param", setting})) {
      if (listed[1] == row[1]) {
        EXPECT_NEAR(std::stod(listed[2]), std::stod(OtherValue(row[2])), 0.01) << setting;
      }
    }
    if (!changedSound) {
      changedSound = MaxDifference(plain, Render("changed.wav", {"--param", setting})) > 1e-3;
    }
  }
  EXPECT_TRUE(changedSound) << "no parameter of the product changes its sound";
}

TEST_F(ProductVst2, ItsStateLoadsIntoAFreshInstance) {
  const auto rows = List();
  ASSERT_FALSE(rows.empty());
  std::vector<std::string> settings;
  for (const auto& row : rows)
    settings.insert(settings.end(), {"--param", row[1] + "=" + OtherValue(row[2])});
  const std::string state = folder_ / "state.bin";
  std::vector<std::string> save = settings;
  save.insert(save.end(), {"--save-state", state});
  const Wav changed = Render("changed.wav", save);
  ASSERT_GT(std::filesystem::file_size(state), 0u);
  const Wav restored = Render("restored.wav", {"--load-state", state});
  EXPECT_EQ(MaxDifference(changed, restored), 0.0);
  const auto restoredRows = List({"--load-state", state});
  ASSERT_EQ(restoredRows.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_NEAR(std::stod(restoredRows[i][2]), std::stod(OtherValue(rows[i][2])), 0.01)
        << rows[i][1];
  }
}

// The host stops with an error that names the state by its length and first bytes; the
// plug-in's own warning quotes what it read with its control bytes escaped.
TEST_F(ProductVst2, ABrokenStateIsRefusedWithAClearErrorAndNoRender) {
  const std::string state = folder_ / "broken.bin";
  std::ofstream(state, std::ios::binary) << std::string(100, '\x5A');
  const Result result = RunHost({kLibrary, "--load-state", state, "--list"}, /*foreign=*/false);
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("Error loading plugin settings for Ombrivox."), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("refused the state chunk (100 bytes, starting \"ZZZZZZZZZZZZZZZZ...\")"),
            std::string::npos)
      << result.output;
  EXPECT_TRUE(ParameterRows(result.output).empty()) << result.output;

  const std::string binary = folder_ / "binary.bin";
  std::ofstream(binary, std::ios::binary) << std::string("\x1b[31m\x07 red\x01", 11);
  const Result escaped = RunHost({kLibrary, "--load-state", binary}, /*foreign=*/false);
  EXPECT_EQ(escaped.status, 1) << escaped.output;
  EXPECT_EQ(escaped.output.find('\x1b'), std::string::npos) << escaped.output;
  EXPECT_EQ(escaped.output.find('\x07'), std::string::npos) << escaped.output;
  EXPECT_NE(escaped.output.find("11 bytes, starting \"\\x1b[31m\\x07 red\\x01\""), std::string::npos)
      << escaped.output;
}

// Hosts find the entry points by name; nothing else of the library is visible to them.
TEST(ProductLibrary, ExportsTheVst2EntryPointsAndNothingButEntryPoints) {
  FILE* pipe = popen(("nm -D --defined-only " + Quote(kLibrary) + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string listing;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) listing.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0) << listing;
  std::vector<std::string> names;
  std::istringstream lines(listing);
  for (std::string address, kind, name; lines >> address >> kind >> name;) names.push_back(name);
  const auto has = [&](const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  for (const char* entry : {"VSTPluginMain", "main", "MAIN", "YVST2DispatchCreateInstance"}) {
    EXPECT_TRUE(has(entry)) << entry << " is not exported:\n" << listing;
  }
  const std::vector<std::string> entryPoints = {"VSTPluginMain",
                                                "main",
                                                "MAIN",
                                                "YVST2DispatchCreateInstance",
                                                "GetPluginFactory",
                                                "InitDll",
                                                "ExitDll",
                                                "ModuleEntry",
                                                "ModuleExit",
                                                "YVST3DispatchCreateInstance"};
  for (const std::string& name : names) {
    const bool entry =
        std::find(entryPoints.begin(), entryPoints.end(), name) != entryPoints.end() ||
        name.rfind("ACF", 0) == 0 || name.rfind("YAAX", 0) == 0;
    EXPECT_TRUE(entry) << name << " leaves the library";
  }
}

// The contents of a file, or empty when it cannot be read.
std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The scanner's cache entry of the library, once the scanner has written it whole.
std::string ScannerCache(const std::string& home) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home, ignored)) {
    if (entry.path().extension() != ".v2i") continue;
    const std::string text = ReadText(entry.path());
    if (text.find("</VST2Cache>") != std::string::npos) return text;
  }
  return "";
}

// Ardour's scanner runs as its own program, not built with our sanitizers: in a sanitized
// build their runtimes are preloaded for our library. With the address sanitizer preloaded
// the scanner deadlocks in a system library's exit handler after its work is done (it does
// so with any plug-in), so once the scanner has written its cache entry it gets a few
// seconds to exit and is then ended; without the preload it must exit by itself, with 0.
TEST(ArdourVst2Scanner, AcceptsTheEffectWithItsBuses) {
  const std::string scanner = "/usr/lib/ardour7/ardour-vst-scanner";
  if (!std::filesystem::exists(scanner)) {
    GTEST_SKIP() << scanner
                 << " is not installed (Debian package ardour, installed by scripts/setup)";
  }
  testutil::TempFolder home;
  const std::string preload = OMBRIVOX_SANITIZER_PRELOAD;
  const std::string log = home / "scanner.log";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("HOME", home.Path().c_str(), 1);
    setenv("LD_LIBRARY_PATH", "/usr/lib/ardour7", 1);
    if (!preload.empty()) {
      setenv("LD_PRELOAD", preload.c_str(), 1);
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    }
    if (freopen(log.c_str(), "w", stdout) == nullptr || dup2(fileno(stdout), 2) < 0) _exit(126);
    execl(scanner.c_str(), scanner.c_str(), "-f", kLibrary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  bool exited = false;
  int afterCache = 0;
  // At most two minutes in steps of 100 ms; five seconds once the cache is written.
  for (int step = 0; step < 1200 && !exited && afterCache < 50; ++step) {
    exited = waitpid(pid, &status, WNOHANG) == pid;
    if (!exited) {
      if (!ScannerCache(home.Path()).empty()) ++afterCache;
      usleep(100000);
    }
  }
  if (!exited) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  const std::string output = ReadText(log);
  if (exited || preload.empty()) {
    ASSERT_TRUE(exited && WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  }
  const std::string info = ScannerCache(home.Path());
  ASSERT_NE(info.find("<VST2Info"), std::string::npos) << output;
  for (const char* expected :
       {"id=\"1480740175\"", "name=\"Ombrivox\"", "creator=\"Brisvane\"", "n_inputs=\"4\"",
        "n_outputs=\"2\"", "is_instrument=\"0\"", "can_process_replace=\"1\""}) {
    EXPECT_NE(info.find(expected), std::string::npos) << expected << " in " << info;
  }
}
