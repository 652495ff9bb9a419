// The product's resource library: the four Open Sans faces byte for byte as the system's
// files, and their copyright and licence text beside them. Once the product has started the
// global state, "OpenSans" is the embedded face. The default style travels with them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/yglobals.h"
#include "gui/image/yfont.h"
#include "gui/image/yfontface.h"
#include "gui/style/ytexturedstyle.h"
#include "io/yresourcelibrary.h"
#include "product/yproductdata.h"
#include "text_util.h"

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ResourceBytes(YResourceLibrary& library, const char* id) {
  YMemoryStream* stream = library.GetResource(YString::ConstructFromAscii(id))->OpenRawStream();
  return {reinterpret_cast<const char*>(stream->GetData()),
          static_cast<std::size_t>(stream->GetSize())};
}

TEST(ProductResources, HoldTheOpenSansFacesAndTheirLicence) {
  const YDataRange bytes = GetEmbeddedResources();
  YMemoryStream in;
  in.Attach(bytes.data, bytes.size);
  YResourceLibrary library;
  library.ReadFromMemory(in);
  for (const char* style : {"Regular", "Bold", "Italic", "BoldItalic"}) {
    const std::string name = std::string("OpenSans-") + style + ".ttf";
    const std::string file = FileBytes("/usr/share/fonts/truetype/open-sans/" + name);
    ASSERT_FALSE(file.empty()) << name;
    EXPECT_TRUE(ResourceBytes(library, ("Fonts/" + name).c_str()) == file) << name;
  }
  const std::string licence = ResourceBytes(library, "Fonts/OpenSans-Copyright.txt");
  EXPECT_NE(licence.find("Apache"), std::string::npos);
}

// An editor opens with no styles folder installed: the default style is embedded.
TEST(ProductResources, HoldTheDefaultStyle) {
  const YDataRange bytes = GetEmbeddedResources();
  YMemoryStream in;
  in.Attach(bytes.data, bytes.size);
  YResourceLibrary library;
  library.ReadFromMemory(in);
  ASSERT_TRUE(library.HasResource(YString("ystyle")));
  YTexturedStyle style;
  style.LoadResources(*library.GetResource(YString("ystyle"))->OpenStream());
  EXPECT_NO_THROW(style.LoadDefinition(1));
  EXPECT_EQ(style.GetKnobSize(style.knobs[0]), 28);
}

TEST(ProductResources, TheStartedProductDrawsOpenSansFromThem) {
  YGlobals& globals = GetGlobals();
  const bool started = globals.IsStarted();
  globals.Start();
  YFont::DeleteSystemFonts();
  YFontRequest request;
  request.family = YString("OpenSans");
  request.height = request.width = -20;
  request.bold = true;
  {
    YFont font;
    font.Set(request);
    ASSERT_NE(font.face, nullptr);
    EXPECT_EQ(testutil::S(font.face->path), "Fonts/OpenSans-Bold.ttf");
  }
  YFont::DeleteSystemFonts();
  if (!started) globals.Shutdown();
}

}  // namespace
