// ombrivox-authorstate <descriptor.xml> <modularstate.xml>
// ombrivox-authorstate --list <descriptor.xml>
//
// Builds the product's modular state with the framework's own modules and writes it as XML
// text; --list prints every module's parameter rows with their value texts instead.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "builder.h"
#include "core/yexception.h"
#include "io/yarchive.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "modes.h"
#include "modules/yeffectmodules.h"
#include "multiband/ymultibandmodules.h"
#include "product/ycustomplugin.h"
#include "product/yproductdata.h"

namespace {

std::string gDescriptor;
// The state the plug-in starts from before the tool builds the chain into it.
const std::string kEmptyState = "<YVantorsettings><Plugins/></YVantorsettings>";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::unique_ptr<CustomPlugin> MakePlugin() {
  RegisterEffectModules();
  RegisterMultibandModules();
  auto plugin = std::make_unique<CustomPlugin>(
      YPluginCreationContext(nullptr, YString("Ombrivox"), YString()),
      YDataRange(gDescriptor.data(), static_cast<int64_t>(gDescriptor.size())),
      YDataRange(kEmptyState.data(), static_cast<int64_t>(kEmptyState.size())));
  plugin->Initialize();
  return plugin;
}

}  // namespace

// The tool carries no embedded documents of its own.
YDataRange GetEmbeddedDescriptor() {
  return YDataRange(gDescriptor.data(), static_cast<int64_t>(gDescriptor.size()));
}
YDataRange GetEmbeddedModularState() {
  return YDataRange(kEmptyState.data(), static_cast<int64_t>(kEmptyState.size()));
}
// Nor a resource library: an empty range registers none, so its text has no embedded faces.
YDataRange GetEmbeddedResources() { return YDataRange(); }
// Nor editor images: the tool never opens an editor.
const YEmbeddedImage* GetEmbeddedImages() {
  static const YEmbeddedImage kNone[] = {{nullptr, nullptr, 0}};
  return kNone;
}

namespace author {
void BuildProduct(CustomPlugin& plugin);
}

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::string(argv[1]) == "--list") {
      gDescriptor = ReadFile(argv[2]);
      std::unique_ptr<CustomPlugin> plugin = MakePlugin();
      author::ListModules(*plugin);
      return 0;
    }
    if (argc != 3) {
      std::fprintf(stderr, "usage: ombrivox-authorstate <descriptor.xml> <modularstate.xml>\n"
                           "       ombrivox-authorstate --list <descriptor.xml>\n");
      return 2;
    }
    gDescriptor = ReadFile(argv[1]);
    std::unique_ptr<CustomPlugin> plugin = MakePlugin();
    author::BuildProduct(*plugin);
    YXmlItem state;
    state.name = YString("YVantorsettings");
    YArchive store{YArchive::Storing, &state};
    // The plug-in core's settings as the product keeps them: sinc interpolation on and the
    // modulators' block at 32 samples.
    plugin->settings->Sinc = true;
    plugin->settings->MaxLFOBlockSize = 32;
    plugin->YAudioPluginModular::Store(store);
    // The elements that a stored plug-in state always has, empty: no MIDI controllers, the
    // arpeggiator's defaults and no active preset.
    for (const char* name : {"Controllers", "Arp", "ActivePreset"}) state.GetOrAddSubItem(YString::ConstructFromAscii(name));
    YMemoryStream stream;
    YXmlItem::WriteXml(state, stream, false, false);
    const std::string text(reinterpret_cast<const char*>(stream.GetData()), static_cast<std::size_t>(stream.GetSize()));
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
      std::ofstream out(temporary, std::ios::binary);
      out << text;
      if (!out) throw std::runtime_error(std::string("cannot write ") + temporary);
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    return 0;
  } catch (const YException& e) {
    std::fprintf(stderr, "ombrivox-authorstate: %s\n", author::Utf8(e.message).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ombrivox-authorstate: %s\n", e.what());
  }
  return 1;
}
