// The product inside a real host's session: Ardour's headless Lua session tool puts the VST3
// bundle and the VST2 library on tracks, plays a sine through them, sets parameters, saves,
// closes and reopens the session (ardour_session.lua beside this file does the work).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "host_run.h"
#include "state_chunk.h"
#include "temp_files.h"

namespace {

namespace fs = std::filesystem;

const char* const kLua = "/usr/bin/ardour7-lua";
const char* const kScanners = "/usr/lib/ardour7";

// Ardour finds plug-ins on its own search paths and reads what its scanners wrote to the
// cache; the dummy backend (hidden by default) runs without a sound card.
std::string Config(const fs::path& vst3, const fs::path& vst2) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ardour>\n  <Config>\n"
         "    <Option name=\"hide-dummy-backend\" value=\"0\"/>\n"
         "    <Option name=\"plugin-path-vst3\" value=\"" + vst3.string() + "\"/>\n"
         "    <Option name=\"plugin-path-lxvst\" value=\"" + vst2.string() + "\"/>\n"
         "    <Option name=\"conceal-vst2-if-vst3-exists\" value=\"0\"/>\n"
         "  </Config>\n</Ardour>\n";
}

class ArdourSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kLua) || !fs::exists(fs::path(kScanners) / "ardour-vst3-scanner")) {
      GTEST_SKIP() << kLua << " is missing: Ardour 7 (Debian package ardour) is not installed";
    }
    const fs::path top = folder_.Path();
    fs::create_directories(top / "vst3");
    fs::create_directories(top / "vst");
    fs::create_directories(top / "config" / "ardour7");
    fs::create_directory_symlink(OMBRIVOX_BUNDLE, top / "vst3" / "Ombrivox.vst3");
    fs::create_symlink(OMBRIVOX_LIBRARY, top / "vst" / "Ombrivox.so");
    testutil::WriteFile(top / "config" / "ardour7" / "config", Config(top / "vst3", top / "vst"));
  }

  // Ardour's programs are not built with our sanitizers. Preloading the runtime into them
  // breaks a lock of the C library (the runtime starts inside a library constructor that
  // holds gettext's lock, and its own start-up takes it again), so they hang; the runtime is
  // instead loaded with the plug-in, which checks its own accesses and leaves the host's
  // allocator alone.
  std::string Run(const std::string& program, const std::string& environment = "") const {
    const std::string top = folder_.Path();
    const std::string command =
        "cd " + hostrun::Quote(top) + " && HOME=" + hostrun::Quote(top) +
        " XDG_CONFIG_HOME=" + hostrun::Quote(top + "/config") +
        " XDG_CACHE_HOME=" + hostrun::Quote(top + "/cache") +
        " XDG_DATA_HOME=" + hostrun::Quote(top + "/data") +
        " ASAN_OPTIONS=detect_leaks=0:alloc_dealloc_mismatch=0:verify_asan_link_order=0"
        " " + environment + " timeout -s KILL 60 " + program + " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    pclose(pipe);
    return "\n" + output;
  }

  // What the scanners find goes to the cache that the session's plug-in list reads.
  std::string Scan() const {
    const std::string top = folder_.Path();
    const std::string libraries = std::string("LD_LIBRARY_PATH=") + kScanners;
    const std::string scanners = kScanners;
    return Run(scanners + "/ardour-vst3-scanner -f " + hostrun::Quote(top + "/vst3/Ombrivox.vst3"), libraries) +
           Run(scanners + "/ardour-vst-scanner -f " + hostrun::Quote(top + "/vst/Ombrivox.so"), libraries);
  }

  testutil::TempFolder folder_;
};

double Number(const std::string& text) {
  try {
    return std::stod(text);
  } catch (...) {
    return NAN;
  }
}

TEST_F(ArdourSession, PlaysSetsAndKeepsTheParametersOfBothKinds) {
  const std::string scan = Scan();
  const std::string out = Run(std::string(kLua) + " " + hostrun::Quote(OMBRIVOX_ARDOUR_SCRIPT) +
                              " " + hostrun::Quote(folder_.Path() + "/session") + " VST3 LXVST");
  using hostrun::Field;
  EXPECT_EQ(Field(out, "engine"), "running");
  EXPECT_EQ(Field(out, "session"), "created");
  EXPECT_EQ(Field(out, "rolling"), "true");
  EXPECT_EQ(Field(out, "saved"), "true");
  EXPECT_EQ(Field(out, "reopened"), "true");
  EXPECT_EQ(Field(out, "closed"), "true");
  // The product's seven host parameters; the VST3 adapter adds the host's bypass switch.
  const std::string seven = "A/B|Mode|Dry/Wet|Invert|A Gain|B Gain|Out Gain";
  // Every public parameter as it was set, and the bypass on: the VST3 plug-in's own, while
  // the VST2 plug-in (which has none) is bypassed by Ardour's processor switch.
  const std::string set = "A/B=0.1250|Mode=0.5333|Dry/Wet=0.8750|Invert=1.0000|A Gain=0.5625|B Gain=0.4375|"
                          "Out Gain=0.0000";
  const struct {
    const char* kind;
    std::string parameters;
    std::string values;
    const char* active;
  } kinds[] = {{"VST3", seven + "|Bypass", set + "|Bypass=1.0000", "true"}, {"LXVST", seven, set, "false"}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    const std::string kind = k.kind;
    EXPECT_EQ(Field(out, kind + " found"), "true");
    EXPECT_EQ(Field(out, kind + " inserted"), "true");
    EXPECT_EQ(Field(out, kind + " name"), "Ombrivox");
    EXPECT_EQ(Field(out, kind + " parameters"), k.parameters);
    EXPECT_EQ(Field(out, kind + " mode set"), "true");
    EXPECT_EQ(Field(out, kind + " mode"), "0.5333");
    // Mode 9 (Liquid) delays by 8192 samples at 48 kHz. The VST2 library's initialDelay has it
    // as soon as the mode is set, before anything has played; a VST3 host learns it from the
    // restart the plug-in asks for on the host's user-interface thread, which Ardour's headless
    // tool only runs when it next calls the plug-in there.
    if (kind == "LXVST") EXPECT_EQ(Field(out, kind + " latency"), "8192");
    // The backend's sine comes out finite and audible, and "Out Gain" at its bottom
    // (-24 dB) lowers it by just that much.
    const double level = Number(Field(out, kind + " level"));
    const double quiet = Number(Field(out, kind + " quiet level"));
    EXPECT_TRUE(std::isfinite(level) && level > -30.0 && level < 6.0) << level;
    EXPECT_NEAR(level - quiet, 24.0, 1.0);
    // The reopened session has the same parameters with the values set before the save, and
    // out of bypass it plays at the level they make.
    EXPECT_EQ(Field(out, kind + " reopened parameters"), k.parameters);
    EXPECT_EQ(Field(out, kind + " reopened mode"), "0.5333");
    EXPECT_EQ(Field(out, kind + " reopened latency"), "8192");
    EXPECT_EQ(Field(out, kind + " reopened out gain"), "0.0000");
    EXPECT_EQ(Field(out, kind + " bypass set"), "true");
    EXPECT_EQ(Field(out, kind + " values"), k.values);
    EXPECT_EQ(Field(out, kind + " reopened values"), k.values);
    EXPECT_EQ(Field(out, kind + " reopened active"), k.active);
    EXPECT_NEAR(Number(Field(out, kind + " reopened level")), quiet, 1.0);
  }
  if (HasFailure()) ADD_FAILURE() << "scanners said:" << scan << "\nArdour said:" << out;
}

using namespace statechunk;

// The A/B slots have no host parameter of their own: they live in the plug-in's chunk, and the
// public parameters show the active slot. A session is saved with a chunk whose slot B is
// active, with other values in each slot and a preset name in each; reopened, the host shows
// slot B's values, and saved again, the chunk still holds both slots, the active one and both
// names.
TEST_F(ArdourSession, TheSlotsAndPresetNamesSurviveASavedAndReopenedSession) {
  const std::string scan = Scan();
  const std::string script = std::string(kLua) + " " + hostrun::Quote(OMBRIVOX_ARDOUR_STATE_SCRIPT);
  const std::string session = folder_.Path() + "/session";
  const std::string created = Run(script + " create " + hostrun::Quote(session) + " VST3 LXVST");
  using hostrun::Field;
  ASSERT_EQ(Field(created, "saved"), "true") << scan << created;
  const fs::path file = fs::path(session) / "ombrivox.ardour";
  std::string text = testutil::ReadFile(file);
  const char* const markers[] = {"type=\"vst3\"", "type=\"lxvst\""};
  for (const char* marker : markers) {
    const ChunkPlace place = FindChunk(text, marker);
    ASSERT_NE(place.end, std::string::npos) << marker;
    const std::string stored = FromBase64(text.substr(place.start, place.end - place.start));
    YXmlItem tree;
    ReadTree(PluginChunk(stored), tree);
    ASSERT_FALSE(tree.name.IsEmpty()) << marker;
    MakeSlotBState(tree);
    text.replace(place.start, place.end - place.start, ToBase64(StoredForm(stored, WriteTree(tree))));
  }
  testutil::WriteFile(file, text);

  const std::string reopened = Run(script + " reopen " + hostrun::Quote(session) + " VST3 LXVST");
  EXPECT_EQ(Field(reopened, "saved"), "true");
  EXPECT_EQ(Field(reopened, "closed"), "true");
  const std::string resaved = testutil::ReadFile(file);
  const std::string kinds[] = {"VST3", "LXVST"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(kinds[k]);
    // The VST3 adapter's own bypass switch follows the seven.
    EXPECT_EQ(Field(reopened, kinds[k] + " reopened values"), Shown(kSlotB) + (k == 0 ? "|Bypass=0.0000" : ""));
    const ChunkPlace place = FindChunk(resaved, markers[k]);
    ASSERT_NE(place.end, std::string::npos);
    YXmlItem tree;
    ReadTree(PluginChunk(FromBase64(resaved.substr(place.start, place.end - place.start))), tree);
    ExpectSlotBState(tree);
  }
  if (HasFailure()) ADD_FAILURE() << "scanners said:" << scan << "\nArdour said:" << created << reopened;
}

}  // namespace
