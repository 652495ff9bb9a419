/*
 * Drives the YGlobals object that GetGlobals returns through start, use and shutdown. A test first
 * registers its input, such as a text table, a library image, a data blob or a factory, then calls
 * Start, which takes that input in, and compares what the globals hold before and after Shutdown.
 * Every test ends with Shutdown. The static fields of FakeResources and the counters behind
 * CountedObject and FakeGuiTypes show how often something was loaded, built or deleted.
 */
#include "core/yglobals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "core/yobject.h"
#include "io/yxmlitem.h"
#include "module_test_util.h"
#include "text_util.h"

namespace {

using testutil::FakeResources;
using testutil::S;
using testutil::U;

class GlobalsTest : public ::testing::Test {
 protected:
  // Declared before globals, so it is constructed before GetGlobals is called and destroyed only
  // after the test body has ended. Keep this order of the two members.
  testutil::StartupScope scope;
  YGlobals& globals = GetGlobals();
};

// ---- named texts ----

struct TextCase {
  const char* name;
  const char* expected;
};

TEST_F(GlobalsTest, GetTextExpandsReferencesToOtherNames) {
  // The null name ends the table, so "after" is never registered and reads as empty. "\xC9"
  // "clair" is split because a hex escape swallows all hex digits that follow it, and c is one.
  static const YNamedText table[] = {
      {"a", "x{{{b}}}y"},
      {"b", "B"},
      {"nested", "<{{{A}}}>"},
      {"missing", "x{{{nowhere}}}y"},
      {"open", "p{{{b}}}q{{{b"},
      {"shut", "}}}{{{b}}}"},
      {"\xC9" "clair", "accent"},
      {"self", "x{{{self}}}y"},
      {"twice", "{{{twice}}}{{{twice}}}-"},
      {"ping", "1{{{pong}}}"},
      {"pong", "2{{{PING}}}"},
      {"brace", "{{{"},
      {"joined", "{{{brace}}}b}}}!"},
      {nullptr, "ignored"},
      {"after", "never read"},
  };
  RegisterTextTable(table);
  globals.Start();

  // A name that is already being expanded yields nothing: "ping" gives 1, "pong" adds 2, and the
  // inner PING vanishes, hence "12". An unknown name vanishes too, while an unclosed "{{{b" or a
  // stray "}}}" stays as plain text.
  const TextCase cases[] = {
      {"a", "xBy"},
      {"A", "xBy"},
      {"nested", "<xBy>"},
      {"missing", "xy"},
      {"open", "pBq{{{b"},
      {"shut", "}}}B"},
      {"eclair", "accent"},
      {"self", "xy"},
      {"twice", "-"},
      {"ping", "12"},
      {"pong", "21"},
      // The expansion of a reference is searched again: "{{{" and the rest make "{{{b}}}".
      {"joined", "B!"},
      {"after", ""},
      {"unknown", ""},
      {"", ""},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(S(globals.GetText(YString::ConstructFromAscii(c.name))), c.expected) << c.name;
  }
  // The table holds this name in 8-bit form and lower case, the key is made from UTF-8 capitals;
  // both must lead to the same entry.
  EXPECT_EQ(S(globals.GetText(U("ÉCLAIR"))), "accent");

  globals.Shutdown();
  EXPECT_EQ(S(globals.GetText("a")), "");
}

TEST_F(GlobalsTest, GetTextIsEmptyWithoutATable) {
  globals.Start();
  EXPECT_EQ(globals.namedTexts.GetEntryCount(), 0);
  EXPECT_EQ(S(globals.GetText("D_Attack")), "");
  globals.Shutdown();
}

TEST_F(GlobalsTest, RunawayExpansionsEnd) {
  // Each level doubles the text; the expansion limit keeps the result bounded.
  static const YNamedText table[] = {
      {"l0", "{{{l1}}}{{{l1}}}"},  {"l1", "{{{l2}}}{{{l2}}}"},   {"l2", "{{{l3}}}{{{l3}}}"},
      {"l3", "{{{l4}}}{{{l4}}}"},  {"l4", "{{{l5}}}{{{l5}}}"},   {"l5", "{{{l6}}}{{{l6}}}"},
      {"l6", "{{{l7}}}{{{l7}}}"},  {"l7", "{{{l8}}}{{{l8}}}"},   {"l8", "{{{l9}}}{{{l9}}}"},
      {"l9", "{{{l10}}}{{{l10}}}"}, {"l10", "{{{l11}}}{{{l11}}}"}, {"l11", "{{{l12}}}{{{l12}}}"},
      {"l12", "{{{l13}}}{{{l13}}}"}, {"l13", "{{{l14}}}{{{l14}}}"}, {"l14", "{{{l15}}}{{{l15}}}"},
      {"l15", "{{{l16}}}{{{l16}}}"}, {"l16", "xx"},           {nullptr, nullptr},
  };
  RegisterTextTable(table);
  globals.Start();
  // Fully expanded, l0 would be 65536 copies of "xx", or 131072 characters. The check accepts at
  // most 8192, but not an empty text.
  const YString text = globals.GetText("l0");
  EXPECT_GT(text.GetLength(), 0);
  EXPECT_LE(text.GetLength(), 2 * 4096);
  // Below the limit everything expands.
  EXPECT_EQ(globals.GetText("l6").GetLength(), 2 * 1024);
  globals.Shutdown();
}

// ---- start and shutdown ----

TEST_F(GlobalsTest, StartReadsTheEmbeddedLibraryOnceAndAgainAfterAShutdown) {
  SetResourceLibraryAccess(&FakeResources::kAccess);
  const std::vector<uint8_t> library = testutil::LibraryBytes("<resources/>", "0123456789");
  RegisterEmbeddedLibrary(library.data(), static_cast<int32_t>(library.size()));

  globals.Start();
  // A second Start on running globals must not read the library again, which the load count of 1
  // shows.
  globals.Start();
  EXPECT_TRUE(globals.IsStarted());
  EXPECT_EQ(FakeResources::definitionLoads, 1);
  EXPECT_FALSE(FakeResources::startedWhileReading);
  EXPECT_EQ(FakeResources::definition, "<resources/>");
  // Taken as a copy: with a reference, the comparison after the second load would set the data
  // against itself and could not fail.
  const std::vector<uint8_t> first = FakeResources::data;
  EXPECT_EQ(std::string(first.begin(), first.end()), "0123456789");

  globals.Shutdown();
  EXPECT_TRUE(FakeResources::empty);
  globals.Start();
  EXPECT_EQ(FakeResources::definitionLoads, 2);
  EXPECT_EQ(FakeResources::data, first);
  globals.Shutdown();
}

TEST_F(GlobalsTest, MalformedEmbeddedLibraryThrowsAndLeavesTheLibraryEmptyAndStopped) {
  SetResourceLibraryAccess(&FakeResources::kAccess);
  // The definition size starts at byte 4 and the data size fills bytes 8 to 11, low byte first.
  // Byte 11 thus carries the sign, and an image cut to 11 bytes ends inside the data size.
  const std::vector<uint8_t> good = testutil::LibraryBytes("definition", "data");
  std::vector<uint8_t> tooLong = good;
  tooLong[4] = 200;  // a definition size past the end
  std::vector<uint8_t> negative = good;
  negative[11] = 0x80;  // a negative data size
  const std::vector<std::vector<uint8_t>> libraries = {
      std::vector<uint8_t>(good.begin(), good.begin() + 11), tooLong, negative};
  for (const std::vector<uint8_t>& library : libraries) {
    // Reset for each image, so that true afterwards proves that this failed Start emptied the
    // library, not an earlier one.
    FakeResources::empty = false;
    RegisterEmbeddedLibrary(library.data(), static_cast<int32_t>(library.size()));
    try {
      globals.Start();
      FAIL() << "malformed library accepted";
    } catch (const YException& e) {
      EXPECT_EQ(S(e.message), "Could not read the required data from stream.");
      EXPECT_EQ(e.code, kErrorStreamData);
      EXPECT_TRUE(e.context.IsEmpty());
    }
    EXPECT_TRUE(FakeResources::empty);
    EXPECT_FALSE(globals.IsStarted());
  }
  // The next start tries again.
  RegisterEmbeddedLibrary(good.data(), static_cast<int32_t>(good.size()));
  globals.Start();
  EXPECT_TRUE(globals.IsStarted());
  EXPECT_EQ(FakeResources::definition, "definition");
  globals.Shutdown();
}

TEST_F(GlobalsTest, EmbeddedLibraryIsReadInPlaceByTheLibrarysOwnReader) {
  std::vector<uint8_t> library;
  {
    YResourceLibrary source;
    YXmlItem* item = source.AppendSubItem(U("resources"))->AppendSubItem(U("resource"));
    YVariant value;
    value.SetText(U("ystyle"));
    item->SetAttribute("id", value);
    // Offset 0 and size 4 let the resource span the whole data block set below.
    value.SetInt32(0);
    item->SetAttribute("offset", value);
    value.SetInt32(4);
    item->SetAttribute("size", value);
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(4));
    std::memcpy(bytes, "data", 4);
    source.SetData(bytes, 4, false);
    YMemoryStream out;
    source.Write(out);
    // Copied because source and out end with this block. The vector must then stay unchanged until
    // Shutdown, since the opened stream points into it.
    library.assign(out.GetData(), out.GetData() + out.GetSize());
  }
  RegisterEmbeddedLibrary(library.data(), static_cast<int32_t>(library.size()));
  globals.Start();
  ASSERT_TRUE(globals.IsStarted());
  YMemoryStream* raw = globals.resources.GetResource(U("YSTYLE"))->OpenRawStream();
  // The data block is the tail of the image. Equal pointers, not just equal bytes, prove that the
  // resource is served from the registered memory.
  EXPECT_EQ(raw->GetData(), library.data() + library.size() - 4);
  EXPECT_EQ(raw->GetSize(), 4);
  globals.Shutdown();
  EXPECT_EQ(globals.resources.entryCount, 0);
  EXPECT_FALSE(globals.resources.HasResource(U("ystyle")));
}

TEST_F(GlobalsTest, BlobBorrowsTheRegisteredDataWhileStarted) {
  static const char data[] = "blob bytes";
  // The size 10 leaves out the terminating zero. The globals keep the pointer itself, so the array
  // has to outlive the started phase; being static, it does.
  RegisterDataBlob(data, 10);
  globals.Start();
  EXPECT_EQ(globals.blob.GetSize(), 10);
  EXPECT_EQ(globals.blob.GetPosition(), 0);
  EXPECT_TRUE(globals.blob.IsBorrowed());
  EXPECT_EQ(globals.blob.GetData(), reinterpret_cast<const uint8_t*>(data));
  globals.Shutdown();
  EXPECT_EQ(globals.blob.GetSize(), 0);
  EXPECT_EQ(globals.blob.GetCapacity(), 0);
}

// Reports its deletion through a counter it only refers to, so the counter must outlive the
// object.
class CountedObject : public YObject {
 public:
  explicit CountedObject(std::atomic<int>& newDeleted) : deleted(newDeleted) {}
  ~CountedObject() override { deleted.fetch_add(1); }

 private:
  std::atomic<int>& deleted;
};

// Does nothing when run; the test needs it just as something to queue, to see that Shutdown takes
// it out again.
class IdleTask : public YThreadPoolTask {
 public:
  void Run(YThreadPool*, YThreadPoolWorker*) override {}
};

TEST_F(GlobalsTest, ShutdownEmptiesWhatStartAndUseFilledButKeepsImages) {
  static const YNamedText table[] = {{"name", "text"}, {nullptr, nullptr}};
  RegisterTextTable(table);
  globals.Start();
  std::atomic<int> deleted{0};
  globals.fonts.Add(new CountedObject(deleted));
  globals.fonts.Add(new CountedObject(deleted));
  globals.images.Insert("image", new CountedObject(deleted));
  globals.textureNames.Add(7);
  static int texture = 0;
  globals.textureList.Add(&texture);
  // Queued in a pool without workers; a later start with workers must not run it.
  IdleTask task;
  // The task lives on the stack, so a pointer left in the pool would dangle after the test. Hence
  // the later checks that queue 2 is empty and the task idle.
  ASSERT_TRUE(globals.workerPool.Submit(&task, 2, false));

  globals.Shutdown();
  EXPECT_FALSE(globals.IsStarted());
  EXPECT_FALSE(GetGlobalLock().IsLockingSwitchOn());
  // Two of the three counted objects are gone, the fonts; the third is the image, which stays in
  // its map.
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(globals.fonts.GetCount(), 0);
  EXPECT_EQ(globals.images.GetEntryCount(), 1);
  // Checks the capacity rather than the count, as the storage must be given back too.
  EXPECT_EQ(globals.textureNames.GetCapacity(), 0);
  EXPECT_EQ(globals.textureList.GetCount(), 0);
  EXPECT_EQ(globals.namedTexts.GetEntryCount(), 0);
  EXPECT_EQ(globals.workerPool.GetQueuedCount(2), 0);
  EXPECT_EQ(task.GetState(), YThreadPoolTask::kIdle);

  // The surviving image refers to the local counter, so it has to be deleted before this test
  // returns.
  globals.images.Clear(false, true);
  EXPECT_EQ(deleted, 3);
}

TEST_F(GlobalsTest, ShutdownStopsTheWorkers) {
  globals.Start();
  globals.workerPool.SetThreadCount(3);
  EXPECT_EQ(globals.workerPool.GetThreadCount(), 3);
  globals.Shutdown();
  EXPECT_EQ(globals.workerPool.GetThreadCount(), 0);
}

// ---- the GUI type registry ----

std::atomic<int> g_registriesMade{0};
// Both counters sit at namespace scope because the factory lambda captures nothing and could not
// hand a counter to the registry.
std::atomic<int> g_registriesDeleted{0};

class FakeGuiTypes : public YGuiTypeRegistryBase {
 public:
  FakeGuiTypes() { ++g_registriesMade; }
  ~FakeGuiTypes() override { ++g_registriesDeleted; }
};

TEST_F(GlobalsTest, EnsureGuiTypesBuildsOneRegistryUntilShutdown) {
  // Static counters keep their values when the test is repeated in one process, so it starts them
  // from zero.
  g_registriesMade = g_registriesDeleted = 0;
  try {
    globals.EnsureGuiTypes();
    FAIL() << "no factory";
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "Service \"GUI type registry\" is not implemented.");
    EXPECT_EQ(e.code, kErrorNotImplemented);
  }
  EXPECT_EQ(globals.GetGuiTypes(), nullptr);

  // An exception from the factory must reach the caller unchanged and leave no registry behind, so
  // that the next call can try again with a working factory.
  SetGuiTypeRegistryFactory([]() -> YGuiTypeRegistryBase* { throw std::runtime_error("gui"); });
  EXPECT_THROW(globals.EnsureGuiTypes(), std::runtime_error);
  EXPECT_EQ(globals.GetGuiTypes(), nullptr);

  SetGuiTypeRegistryFactory([]() -> YGuiTypeRegistryBase* { return new FakeGuiTypes; });
  globals.Start();
  globals.EnsureGuiTypes();
  YGuiTypeRegistryBase* first = globals.GetGuiTypes();
  globals.EnsureGuiTypes();
  EXPECT_EQ(globals.GetGuiTypes(), first);
  EXPECT_EQ(g_registriesMade, 1);

  globals.Shutdown();
  EXPECT_EQ(globals.GetGuiTypes(), nullptr);
  EXPECT_EQ(g_registriesDeleted, 1);
  // The factory stays set across Shutdown, so the registry can be built anew, here without another
  // Start.
  globals.EnsureGuiTypes();
  EXPECT_NE(globals.GetGuiTypes(), nullptr);
  EXPECT_EQ(g_registriesMade, 2);
  // No Start came since the last Shutdown, yet this call must still delete the second registry.
  globals.Shutdown();
  EXPECT_EQ(g_registriesDeleted, 2);
}

}  // namespace
