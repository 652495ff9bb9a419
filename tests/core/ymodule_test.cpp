/*
 * Exercises the life of a module through the registry: creation by name, reference counting, and
 * the library state that starts with the first module and stops with the last. The fixture tests
 * install a fake product class, resources or hooks, create modules, release them and compare
 * static counters, so the order of registering, creating and releasing decides the numbers. Later
 * groups check how the library's own file and data folders are found, how hooks of other layers
 * are called and their failures contained, and how the warning box and the library instance
 * behave. State is process-wide, so a test that changes a hook or instance outside the fixture
 * puts it back itself.
 */
#include "core/ymodule.h"
#include "dsp/yscratchbuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/yexception.h"
#include "core/yglobals.h"
#include "core/ymoduleregistry.h"
#include "io/ycodec.h"
#include "io/yfile.h"
#include "ipp/denormal.h"
#include "module_test_util.h"
#include "text_util.h"
#include "thread_util.h"
#include "win32/message_box.h"
#include "win32/sync.h"
#include "io/file_test_util.h"

namespace {

using testutil::FakeResources;
using testutil::S;
using testutil::TestModule;
using testutil::U;

// Used as a mask twice: to clear the bits before a module is created and to compare afterwards.
// The comparison is with the whole mask, since a test for non-zero would pass with a single bit
// set.
constexpr uint32_t kFloatMode =
    platform::kMxcsrDenormalsAreZero | platform::kMxcsrFlushToZero | platform::kMxcsrUnderflowMask;

// Resolves symbolic links, so that two spellings of one file compare equal. The path must exist,
// otherwise the call throws.
std::string Canonical(const std::string& path) { return std::filesystem::canonical(path).string(); }

// The temporary stream is destroyed at the end of the statement, so the file is written and closed
// before the caller goes on.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// GoogleTest builds a new fixture for each test, so the scope's constructor and destructor enclose
// each body. The tests compare TestModule's static counters with absolute numbers and therefore
// rely on starting from zero.
class ModuleTest : public ::testing::Test {
 protected:
  testutil::StartupScope scope;
};

// ---- registry and start-up ----

TEST_F(ModuleTest, HostGetsTheProductModuleByNameWhateverItsCaseAndAccents) {
  YModule* module = YModuleRegistry::GetOrCreateModule("Ombrivox");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(S(module->name), "Ombrivox");
  EXPECT_EQ(module->GetReferenceCount(), 1);
  EXPECT_EQ(S(module->docText), "Doc");
  EXPECT_EQ(TestModule::initialized, 1);

  // Finding a module adds no reference: after this lookup and the second creation call the count
  // is 1 + 1 = 2.
  EXPECT_EQ(YModuleRegistry::FindModule(U("OMBRIVÓX")), module);
  YModule* again = YModuleRegistry::GetOrCreateModule(U("ombrivöx"));
  EXPECT_EQ(again, module);
  EXPECT_EQ(module->GetReferenceCount(), 2);
  EXPECT_EQ(TestModule::constructed, 1);
  // A failed lookup creates nothing, so the module count below stays 1.
  EXPECT_EQ(YModuleRegistry::FindModule("Other"), nullptr);
  EXPECT_EQ(YModuleRegistry::GetModuleCount(), 1);

  // Both pointers name one object with two references. This release leaves 1 and the next one
  // reaches 0 and deletes it, after which neither pointer may be used.
  YModuleDecRef(again);
  EXPECT_EQ(TestModule::destroyed, 0);
  EXPECT_TRUE(GetGlobals().IsStarted());
  YModuleDecRef(module);
  EXPECT_EQ(TestModule::destroyed, 1);
  EXPECT_EQ(YModuleRegistry::GetModuleCount(), 0);
  EXPECT_FALSE(GetGlobals().IsStarted());
  EXPECT_EQ(TestModule::destroyedWrongly, 0);
  EXPECT_EQ(TestModule::startedWrongly, 0);
}

TEST_F(ModuleTest, FirstModuleStartsTheLibraryAndLastReleaseStopsItAgainAndAgain) {
  // The second round proves that a stopped library can start again. The static counters run on
  // across rounds: 2 rounds with 2 modules each give the 4 expected at the end.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Cleared in each round, because bits left on from earlier would satisfy the check below even
    // if creating the module set nothing.
    platform::SetFloatingPointControl(platform::GetFloatingPointControl() & ~kFloatMode);
    ASSERT_FALSE(GetGlobals().IsStarted());
    ASSERT_FALSE(GetGlobalLock().IsLockingSwitchOn());

    YModule* module = YModuleRegistry::GetOrCreateModule("Ombrivox");
    EXPECT_TRUE(GetGlobals().IsStarted());
    EXPECT_TRUE(GetGlobalLock().IsLockingSwitchOn());
    EXPECT_EQ(platform::GetFloatingPointControl() & kFloatMode, kFloatMode);
    EXPECT_EQ(module->mainThreadId, platform::GetCurrentThreadId());

    // A second module keeps the state of the first.
    YModule* second = YModuleRegistry::GetOrCreateModule("Second");
    EXPECT_NE(second, module);
    // The module that started the library goes first. The library must stay up regardless, since
    // the stop depends on the last module and not on the one that started it.
    YModuleDecRef(module);
    EXPECT_TRUE(GetGlobals().IsStarted());
    YModuleDecRef(second);
    EXPECT_FALSE(GetGlobals().IsStarted());
    EXPECT_FALSE(GetGlobalLock().IsLockingSwitchOn());
  }
  EXPECT_EQ(TestModule::constructed, 4);
  EXPECT_EQ(TestModule::destroyed, 4);
  EXPECT_EQ(TestModule::startedWrongly, 0);
}

TEST_F(ModuleTest, FlushToZeroAndDenormalsAreZeroActOnTheCreatingThread) {
  platform::SetFloatingPointControl(platform::GetFloatingPointControl() & ~kFloatMode);
  YModule* module = YModuleRegistry::GetOrCreateModule("Ombrivox");
  // Volatile keeps the compiler from working out the product itself, so the multiplication runs
  // under the thread's current mode. 1e-38 is already below the smallest normal float (about
  // 1.18e-38), and the product of about 1e-43 would still be a non-zero denormal without the mode.
  volatile float tiny = 1e-38f;
  volatile float scale = 1e-5f;
  // The product is denormal: flushed to zero.
  EXPECT_EQ(tiny * scale, 0.0f);
  YModuleDecRef(module);
}

TEST_F(ModuleTest, GetModuleByNameCreatesOnceWithoutAReference) {
  // The module stays registered with a count of 0, so nobody owes a release for it. The second
  // call differs only in case and must find the first module, hence one construction.
  GetModuleByName("Ombrivox");
  GetModuleByName("OMBRIVOX");
  EXPECT_EQ(TestModule::constructed, 1);
  YModule* module = YModuleRegistry::FindModule("ombrivox");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->GetReferenceCount(), 0);
  EXPECT_TRUE(GetGlobals().IsStarted());

  // A release of a module whose count is already 0 deletes it at once.
  YModuleDecRef(module);
  EXPECT_EQ(TestModule::destroyed, 1);
  EXPECT_EQ(YModuleRegistry::FindModule("Ombrivox"), nullptr);
  EXPECT_FALSE(GetGlobals().IsStarted());

  EXPECT_EQ(YModuleRegistry::FindModule("Never"), nullptr);
  EXPECT_EQ(YModuleRegistry::GetModuleCount(), 0);
  // Releasing null is allowed and does nothing.
  YModuleDecRef(nullptr);
}

TEST_F(ModuleTest, TwoInterfacesReleaseTheModuleAndAThirdCreationStartsAgain) {
  // The access functions and the library bytes are in place before the first module, because the
  // definition is loaded while that module is created.
  SetResourceLibraryAccess(&FakeResources::kAccess);
  const std::vector<uint8_t> library = testutil::LibraryBytes("definition", "data");
  RegisterEmbeddedLibrary(library.data(), static_cast<int32_t>(library.size()));

  YModule* module = YModuleRegistry::GetOrCreateModule("Ombrivox");
  module->AddRef();  // a second plug-in interface
  // Still 1 after AddRef: another reference to a running module loads nothing.
  EXPECT_EQ(FakeResources::definitionLoads, 1);
  YModuleDecRef(module);
  EXPECT_EQ(TestModule::destroyed, 0);
  YModuleDecRef(module);
  EXPECT_EQ(TestModule::destroyed, 1);
  EXPECT_FALSE(GetGlobals().IsStarted());
  EXPECT_TRUE(FakeResources::empty);

  // Nothing is registered again here. The restart loads from the earlier registration, which takes
  // the load count from 1 to 2.
  YModule* third = YModuleRegistry::GetOrCreateModule("Ombrivox");
  EXPECT_EQ(FakeResources::definitionLoads, 2);
  EXPECT_EQ(FakeResources::definition, "definition");
  EXPECT_EQ(std::string(FakeResources::data.begin(), FakeResources::data.end()), "data");
  YModuleDecRef(third);
}

TEST_F(ModuleTest, FailedCreationRegistersNothingAndLeavesTheLibraryStopped) {
  // The three failures strike at ever later points: no factory at all, then the start of the
  // global state, then the product's constructor once the library is running. The checks at the
  // end cover all three together.
  SetProductModuleFactory(nullptr);
  try {
    YModuleRegistry::GetOrCreateModule("Ombrivox");
    FAIL() << "no factory";
  } catch (const YException& e) {
    EXPECT_EQ(e.code, kErrorNotImplemented);
    EXPECT_EQ(S(e.message), "Service \"create product module\" is not implemented.");
  }

  // The global state's start fails: a malformed embedded library.
  SetProductModuleFactory(&TestModule::Create);
  SetResourceLibraryAccess(&FakeResources::kAccess);
  const uint8_t shortHeader[5] = {0, 0, 0, 0, 1};
  RegisterEmbeddedLibrary(shortHeader, 5);
  EXPECT_THROW(YModuleRegistry::GetOrCreateModule("Ombrivox"), YException);

  // A product class that fails after the framework's constructor has started the library.
  RegisterEmbeddedLibrary(nullptr, 0);
  // The malformed library had to be withdrawn first, or creation would fail before it reached this
  // class.
  SetProductModuleFactory([](YString name) -> YModule* {
    struct Failing : TestModule {
      // TestModule is complete when this body throws, so C++ runs its destructor during unwinding.
      // That is what keeps the constructed and destroyed counters equal.
      explicit Failing(const YString& n) : TestModule(n) { throw std::runtime_error("product"); }
    };
    return new Failing(name);
  });
  // The product's own exception type reaches the caller and is not turned into a YException.
  EXPECT_THROW(YModuleRegistry::GetOrCreateModule("Ombrivox"), std::runtime_error);

  EXPECT_EQ(YModuleRegistry::GetModuleCount(), 0);
  EXPECT_FALSE(GetGlobals().IsStarted());
  EXPECT_EQ(TestModule::constructed, TestModule::destroyed);
}

// Threads drop their references all the time, so modules and the library itself may go and come
// back while other threads ask for them.
TEST_F(ModuleTest, ThreadsCreatingFindingAndReleasingKeepTheRegistryConsistent) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 10000;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      const YString names[2] = {"Alpha", "Beta"};
      for (int i = 0; i < kRounds; ++i) {
        // The thread number shifts the choice: in round 0 thread 0 takes Alpha and thread 1 takes
        // Beta, so both names are in use at once.
        const YString& name = names[(i + t) % 2];
        YModule* module = YModuleRegistry::GetOrCreateModule(name);
        // From here to the release the thread owns a reference. Whatever the others do, the
        // library must be started, the name must lead to this module and the count must be at
        // least 1.
        if (!GetGlobals().IsStarted()) failures.fetch_add(1);
        if (YModuleRegistry::FindModule(name) != module) failures.fetch_add(1);
        // Seven is odd, so the extra reference falls on both names in turn: for thread 0, round 0
        // is Alpha and round 7 is Beta.
        if (i % 7 == 0) {
          module->AddRef();
          YModuleDecRef(module);
        }
        // Only a lower bound can be checked, because other threads may hold the same module.
        if (module->GetReferenceCount() < 1) failures.fetch_add(1);
        YModuleDecRef(module);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(failures, 0);
  EXPECT_EQ(YModuleRegistry::GetModuleCount(), 0);
  EXPECT_FALSE(GetGlobals().IsStarted());
  // How often a module is deleted and made anew depends on scheduling, so only the balance of
  // constructions and destructions is fixed.
  EXPECT_GE(TestModule::constructed, 1);
  EXPECT_EQ(TestModule::constructed, TestModule::destroyed);
  EXPECT_EQ(TestModule::destroyedWrongly, 0);
  EXPECT_EQ(TestModule::startedWrongly, 0);
}

TEST_F(ModuleTest, ExitClearingDeletesTheModulesLeftAndStopsTheLibrary) {
  GetModuleByName("Alpha");
  YModule* held = YModuleRegistry::GetOrCreateModule("Beta");
  GetGlobals().workerPool.SetThreadCount(2);
  EXPECT_EQ(held->GetReferenceCount(), 1);

  // Clearing disregards the counts: Alpha has 0 references and Beta has 1, yet both are deleted.
  // The held pointer is dangling afterwards.
  YModuleRegistry::ClearModules();
  EXPECT_EQ(TestModule::destroyed, 2);
  EXPECT_EQ(TestModule::workersAtDestruction, 0);
  EXPECT_EQ(YModuleRegistry::GetModuleCount(), 0);
  EXPECT_FALSE(GetGlobals().IsStarted());
}

// A host that exits without releasing its plug-ins: the modules go first, while the codec
// tables, the filter lists and the global state still exist.
TEST_F(ModuleTest, ProcessExitDeletesTheModulesBeforeTheStaticObjects) {
  // This style starts the test program afresh for the child process instead of continuing in a
  // bare fork, which matters because the statement starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The module still has two references at the end, and std::exit unwinds no stack, so only the
  // clean-up at process exit can delete it. The test needs exit code 0 as well as the matching
  // text on stderr.
  EXPECT_EXIT(
      {
        SetProductModuleFactory([](YString name) -> YModule* {
          struct Reporting : TestModule {
            explicit Reporting(const YString& n) : TestModule(n) {}
            // A derived destructor's body runs before the base destructor, so the report shows the
            // library's state before the framework's part of the module is torn down.
            ~Reporting() override {
              // Uses the codec tables once more, as a module's own shutdown may.
              YCodec::FindByName("iso-8859-2");
              std::fprintf(stderr, "module deleted, library %s\n",
                           GetGlobals().IsStarted() ? "started" : "stopped");
            }
          };
          return new Reporting(name);
        });
        YModule* module = YModuleRegistry::GetOrCreateModule("Ombrivox");
        module->AddRef();
        GetGlobals().workerPool.SetThreadCount(2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "module deleted, library started");
}

TEST_F(ModuleTest, WorkersStopBeforeTheLastModuleReleasesTheSharedTables) {
  YModule* first = YModuleRegistry::GetOrCreateModule("Alpha");
  YModule* second = YModuleRegistry::GetOrCreateModule("Beta");
  GetGlobals().workerPool.SetThreadCount(2);
  YModuleDecRef(first);
  // Each destruction overwrites this value. The first release still sees 2 workers because Beta
  // remains; the last one must see 0.
  EXPECT_EQ(TestModule::workersAtDestruction, 2);
  YModuleDecRef(second);
  EXPECT_EQ(TestModule::workersAtDestruction, 0);
}

TEST_F(ModuleTest, CodePagesAreFoundByNameAfterARestart) {
  // The second round is the real check: the name must be found again after a complete stop and
  // start.
  for (int round = 0; round < 2; ++round) {
    YModule* module = YModuleRegistry::GetOrCreateModule("Ombrivox");
    YCodec* codec = YCodec::FindByName("windows-1252");
    YMemoryBuffer bytes = codec->Encode(U("€"), false);
    ASSERT_EQ(bytes.size, 1);
    // In windows-1252 the euro sign is the single byte 0x80, whereas UTF-8 would need three bytes.
    EXPECT_EQ(bytes.data[0], 0x80);
    bytes.Free();
    YModuleDecRef(module);
  }
}

// ---- the library file ----

TEST_F(ModuleTest, InitializeFindsTheFileThatHoldsTheLibrary) {
  YModule* module = YModuleRegistry::GetOrCreateModule("Ombrivox");
  // The link leads to the running test program, which is the file that holds the library here.
  const std::string executable = Canonical("/proc/self/exe");
  EXPECT_EQ(S(module->filePath), executable);
  EXPECT_EQ(S(module->dataFolderName), std::filesystem::path(executable).stem().string());
  YModuleDecRef(module);
}

TEST_F(ModuleTest, ResourceFileBesideTheLibraryIsLoadedOnlyWithoutAnEmbeddedLibrary) {
  testutil::TempFolder folder;
  const std::string library = folder / "Product.so";
  testutil::LibraryCopy copy(library);
  ASSERT_TRUE(copy.IsLoaded());
  SetResourceLibraryAccess(&FakeResources::kAccess);

  // No file, no embedded library: nothing is read.
  YModule* module = YModuleRegistry::GetOrCreateModule("Ombrivox");
  EXPECT_EQ(S(module->filePath), Canonical(library));
  EXPECT_EQ(S(module->dataFolderName), "Product");
  EXPECT_EQ(FakeResources::fileLoads, 0);
  EXPECT_EQ(FakeResources::definitionLoads, 0);
  YModuleDecRef(module);

  // The resource file takes the library's name with another extension. It is made between two
  // modules because each start looks for it anew.
  Touch(folder / "Product.yrf");
  module = YModuleRegistry::GetOrCreateModule("Ombrivox");
  EXPECT_EQ(FakeResources::fileLoads, 1);
  EXPECT_EQ(FakeResources::file, Canonical(folder / "Product.yrf"));
  YModuleDecRef(module);
  // The shutdown emptied the global library again.
  EXPECT_TRUE(FakeResources::empty);

  const std::vector<uint8_t> embedded = testutil::LibraryBytes("embedded", "");
  RegisterEmbeddedLibrary(embedded.data(), static_cast<int32_t>(embedded.size()));
  module = YModuleRegistry::GetOrCreateModule("Ombrivox");
  EXPECT_EQ(FakeResources::definitionLoads, 1);
  // Unchanged although Product.yrf is still there: the embedded library takes precedence.
  EXPECT_EQ(FakeResources::fileLoads, 1);
  YModuleDecRef(module);
}

TEST_F(ModuleTest, StartsWhenTheLibraryFileCannotBeRead) {
  testutil::TempFolder folder;
  testutil::LibraryCopy copy(folder / "Product.so");
  ASSERT_TRUE(copy.IsLoaded());
  // Nothing to read: fine. An empty library file, which the library's own reader cannot
  // read, is passed over.
  for (bool withFile : {false, true}) {
    // The case without a file has to come first, since the file stays once it is made.
    if (withFile) Touch(folder / "Product.yrf");
    YModule* module = YModuleRegistry::GetOrCreateModule("Ombrivox");
    EXPECT_TRUE(GetGlobals().IsStarted());
    EXPECT_EQ(S(module->dataFolderName), "Product");
    YModuleDecRef(module);
  }
}

TEST_F(ModuleTest, DataFolderNameDefaultsToTheWholeNameAndAPresetNameStays) {
  testutil::TempFolder folder;
  {
    // The name has no extension to cut off, so the folder name is the whole of it. The block ends
    // the copy before the second part begins.
    testutil::LibraryCopy copy(folder / "Plain");
    ASSERT_TRUE(copy.IsLoaded());
    YModule* module = YModuleRegistry::GetOrCreateModule("Ombrivox");
    EXPECT_EQ(S(module->dataFolderName), "Plain");
    YModuleDecRef(module);
  }
  // Has to be set before creation, because the folder name is settled while the module is created.
  TestModule::presetFolderName = "Chosen";
  YModule* module = YModuleRegistry::GetOrCreateModule("Ombrivox");
  EXPECT_EQ(S(module->dataFolderName), "Chosen");
  YModuleDecRef(module);
}

TEST_F(ModuleTest, DataPathOfAFileLiesInTheModulesFolder) {
  testutil::TempFolder data;
  testutil::ScopedEnv home("OMBRIVOX_DATA_HOME", data.Path());
  // The variable is set before the reset and the reset comes before the first path is asked for,
  // so that the folders are worked out from the temporary home.
  ydatafolders::ResetSpecialFolders();
  TestModule::presetFolderName = "Product";
  YModule* module = YModuleRegistry::GetOrCreateModule("Ombrivox");

  const std::string user = S(module->GetDataPath_File_User("settings.xml"));
  EXPECT_EQ(std::filesystem::path(user).filename(), "settings.xml");
  EXPECT_EQ(std::filesystem::path(user).parent_path().filename(), "Product");
  // Searching backwards from position 0 can match only at the start, so this tests whether the
  // path begins with the temporary folder.
  EXPECT_EQ(user.rfind(data.Path(), 0), 0u) << user;
  // Asking for the path creates the folder but not the file, which is left to the caller.
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(user).parent_path()));
  EXPECT_FALSE(std::filesystem::exists(user));

  const std::string global = S(module->GetDataPath_File_Global("shared.xml"));
  EXPECT_EQ(std::filesystem::path(global).parent_path().filename(), "Product");
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(global).parent_path()));
  YModuleDecRef(module);
  ydatafolders::ResetSpecialFolders();
}

// ---- the services of later layers ----

std::atomic<int> g_fontStarts{0};
std::atomic<int> g_fontStops{0};
std::atomic<int> g_scratchInits{0};
std::atomic<int> g_scratchFrees{0};

TEST_F(ModuleTest, EachModuleStartsAndStopsTheFontSystemAndFreesTheScratchBlocks) {
  // Namespace-scope counters keep their values between tests. They are cleared before the hooks
  // are installed, because installing the scratch hooks already counts one initialization.
  g_fontStarts = g_fontStops = g_scratchInits = g_scratchFrees = 0;
  SetFontSystemHooks([] { ++g_fontStarts; }, [] { ++g_fontStops; });
  // The load-time code has passed the lists, so they are set up at registration.
  SetScratchBufferHooks([] { ++g_scratchInits; }, [] { ++g_scratchFrees; });
  EXPECT_EQ(g_scratchInits, 1);

  YModule* first = YModuleRegistry::GetOrCreateModule("Alpha");
  YModule* second = YModuleRegistry::GetOrCreateModule("Beta");
  // Counted per module, not per start of the library: the second module finds it running and still
  // calls the hook.
  EXPECT_EQ(g_fontStarts, 2);
  YModuleDecRef(first);
  YModuleDecRef(second);
  EXPECT_EQ(g_fontStops, 2);
  EXPECT_EQ(g_scratchFrees, 2);
}

TEST_F(ModuleTest, FailuresOfTheGuardedStartAndStopStepsAreContained) {
  testutil::ReportCapture reports;
  g_scratchFrees = 0;
  SetScratchBufferHooks(nullptr, [] { ++g_scratchFrees; });

  // A YException of the font start is ignored; anything else is reported; the module lives.
  SetFontSystemHooks([] { ThrowYException("no fonts"); }, nullptr);
  YModule* module = YModuleRegistry::GetOrCreateModule("Alpha");
  YModuleDecRef(module);
  SetFontSystemHooks([] { throw std::runtime_error("fonts"); }, nullptr);
  module = YModuleRegistry::GetOrCreateModule("Alpha");
  // The list holds exactly one entry, which also proves that the YException of the first module
  // was not reported.
  EXPECT_EQ(testutil::ReportCapture::Take(),
            std::vector<std::string>{"SYSTEM EXCEPTION! InitYLibrarySubSystems"});
  YModuleDecRef(module);
  // One for each of the two modules: a failed font start does not keep the scratch blocks from
  // being freed later.
  EXPECT_EQ(g_scratchFrees, 2);

  // A failing font stop ends the guarded steps: the scratch blocks stay.
  SetFontSystemHooks(nullptr, [] { throw std::runtime_error("stop"); });
  module = YModuleRegistry::GetOrCreateModule("Alpha");
  YModuleDecRef(module);
  // Still 2, because the font stop runs before the scratch blocks are freed and its exception
  // skips that step. The module is deleted and the library stopped all the same, as the last two
  // checks show.
  EXPECT_EQ(g_scratchFrees, 2);
  EXPECT_EQ(testutil::ReportCapture::Take(),
            std::vector<std::string>{"SYSTEM EXCEPTION! YModule::YModule"});
  EXPECT_EQ(TestModule::destroyed, 3);
  EXPECT_FALSE(GetGlobals().IsStarted());
}

// ---- the warning box ----

std::vector<std::u16string> g_boxes;
bool g_flagWhileShown = false;
uint32_t g_boxType = 0;
bool g_captionNull = false;

// Takes the place of the real box, so no window waits for a click. The texts pile up in order,
// while the flag, type and caption keep only the values of the latest call. The flag has to be
// read in here, since it is set only during the call.
int RecordBox(const char16_t* text, const char16_t* caption, uint32_t type) {
  g_boxes.emplace_back(text);
  g_flagWhileShown = IsMessageBoxShowing();
  g_boxType = type;
  g_captionNull = caption == nullptr;
  return platform::IDOK;
}

TEST(WarningBoxTest, ShowsTheTextAndSetsTheFlagWhileShown) {
  g_boxes.clear();
  const platform::MessageBoxHook previous = platform::SetMessageBoxHook(&RecordBox);
  // An 8-bit text is Latin-1; a UTF-16 text goes as it is.
  ShowWarningBox(YString("caf\xE9"));
  EXPECT_TRUE(g_flagWhileShown);
  EXPECT_FALSE(IsMessageBoxShowing());
  EXPECT_EQ(g_boxType, platform::MB_OK | platform::MB_ICONWARNING);
  EXPECT_TRUE(g_captionNull);
  ShowWarningBox(U("Could not create plugin Ω."));
  ShowWarningBox(YString());
  // Restored before the ASSERT below, which leaves the test at once when it fails and would
  // otherwise keep the recording hook installed.
  platform::SetMessageBoxHook(previous);

  ASSERT_EQ(g_boxes.size(), 3u);
  EXPECT_EQ(g_boxes[0], u"caf\u00E9");
  EXPECT_EQ(g_boxes[1], u"Could not create plugin \u03A9.");
  EXPECT_EQ(g_boxes[2], u"");
  EXPECT_FALSE(IsMessageBoxShowing());
}

TEST(WarningBoxTest, DllMainKeepsTheInstanceOnProcessAttachOnly) {
  const platform::HINSTANCE original = GetLibraryInstance();
  ASSERT_NE(original, nullptr);
  // Only its address matters: it serves as an instance value that differs from the original.
  static const int other = 0;
  // Returns 1 like a process attach, but must leave the stored instance alone.
  EXPECT_EQ(DllMain(&other, platform::DLL_THREAD_ATTACH, nullptr), 1);
  EXPECT_EQ(GetLibraryInstance(), original);
  EXPECT_EQ(DllMain(&other, platform::DLL_PROCESS_ATTACH, nullptr), 1);
  EXPECT_EQ(GetLibraryInstance(), &other);
  // The instance is process-wide, so the original goes back for whatever runs later.
  DllMain(original, platform::DLL_PROCESS_ATTACH, nullptr);
}

}  // namespace

TEST_F(ModuleTest, DestroyingAModuleFreesTheRealScratchBlocks) {
  // Acquiring and releasing leaves the block in the pool rather than freeing it, which gives the
  // module something to free.
  YScratchBuffer* node = YScratchBuffer::Acquire(1000);
  YScratchBuffer::Release(node);
  // The large list and all size classes are added up, so the test does not depend on which list
  // takes a block of 1000.
  int32_t pooled = GetScratchBufferPool().large.count;
  for (const YScratchBufferList& list : GetScratchBufferPool().classes) pooled += list.count;
  ASSERT_GT(pooled, 0);

  // Created with one reference and released at once, so the module's destruction is the only thing
  // between the two counts.
  YModuleDecRef(YModuleRegistry::GetOrCreateModule("Alpha"));
  pooled = GetScratchBufferPool().large.count;
  for (const YScratchBufferList& list : GetScratchBufferPool().classes) pooled += list.count;
  EXPECT_EQ(pooled, 0);
}
