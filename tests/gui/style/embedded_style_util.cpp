/*
 * Packs the default style file into one in-memory library and feeds it to the program's resources.
 * The pack is built on first use and shared; each read goes through a second stream attached to
 * its bytes. The test environment registers the pack before the first test runs, and a test that
 * empties or replaces the resources ends by clearing them and reading the pack again.
 */
#include "gui/style/embedded_style_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/yglobals.h"
#include "io/yresourcelibrary.h"
#include "io/ystream.h"

namespace testutil {

namespace {

void ReadInto(YResourceLibrary& target) {
  YMemoryStream& packed = EmbeddedStyleLibrary();
  YMemoryStream in;
  in.Attach(packed.GetData(), packed.GetSize());
  target.ReadFromMemory(in);
}

class EmbeddedStyleEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    YMemoryStream& packed = EmbeddedStyleLibrary();
    RegisterEmbeddedLibrary(packed.GetData(), static_cast<int32_t>(packed.GetSize()));
    if (GetGlobals().IsStarted()) ReadInto(GetGlobals().resources);
  }
};

[[maybe_unused]] ::testing::Environment* const g_embeddedStyle =
    ::testing::AddGlobalTestEnvironment(new EmbeddedStyleEnvironment);

}  // namespace

YMemoryStream& EmbeddedStyleLibrary() {
  static YMemoryStream packed;
  // The lambda initialises a static, so packing runs on the first call and later calls reuse the
  // filled stream.
  static const bool built = [] {
    std::ifstream file(OMBRIVOX_DEFAULT_STYLE_FILE, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    YResourceLibrary library;
    library.name = YString("resources");
    YResourceLibrary::PackAndVerify(library, {{YString("ystyle"), bytes}}, packed);
    return true;
  }();
  static_cast<void>(built);
  return packed;
}

EmbeddedStyle::EmbeddedStyle(bool with) {
  GetGlobals().resources.ClearLibrary();
  if (with) ReadInto(GetGlobals().resources);
}

EmbeddedStyle::~EmbeddedStyle() { RestoreProgramResources(); }

void RestoreProgramResources() {
  GetGlobals().resources.ClearLibrary();
  if (GetGlobals().IsStarted()) ReadInto(GetGlobals().resources);
}

}  // namespace testutil
