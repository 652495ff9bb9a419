// The product inside a real host's session: Ardour's headless Lua session tool puts the VST3
// bundle and the VST2 library on tracks, plays a sine through them, sets parameters, saves,
// closes and reopens the session (ardour_session.lua beside this file does the work), and
// exports a session whose plug-in has latency beside its dry input (ardour_export.lua).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
    // Mode 9 (Liquid) delays by 8192 samples at 48 kHz, and Ardour reads it as soon as the mode
    // is set, before anything has played: the VST2 library's initialDelay has it, and a VST3
    // value set on the host's thread takes effect there with its latency restart.
    EXPECT_EQ(Field(out, kind + " latency"), "8192");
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

// The export that Ardour's session tool makes of a session whose plug-in has latency: the
// plug-in of one kind on a track, "Mode" with latency and Dry/Wet 0 set through Ardour, beside a
// track without it that recorded the same input. A process of the tool exports once, or twice
// for the reopened session (its heap does not outlive many exports).
struct ExportCase {
  const char* kind;    // Ardour's plug-in type
  const char* plugin;  // what the command-line host loads for the same interface
  const char* interface;
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.kind; }

// Spectrum: one of the modes whose chain delays its output.
constexpr const char* kModeWithLatency = "0.066667";
constexpr long kExportFrames = 96000;
// An export preset of our own: 32-bit float without dither, so the two channels compare exactly.
constexpr const char* kFloatPreset = "5f0c3c2e-8d1a-4b55-9a3e-0c1f6a7e2b41";

class ArdourExport : public ArdourSession, public ::testing::WithParamInterface<ExportCase> {
 protected:
  void SetUp() override {
    // Ardour 7.3's session tool now and then aborts in its own heap during an export or
    // stalls its recording roll on a loaded machine; a run that must pass every time (CI)
    // leaves these out, and a check by hand asks for them.
    const char* wanted = std::getenv("OMBRIVOX_ARDOUR_EXPORT");
    if (wanted == nullptr || std::string(wanted) != "1") {
      GTEST_SKIP() << "Ardour export runs are asked for with OMBRIVOX_ARDOUR_EXPORT=1";
    }
    ArdourSession::SetUp();
    if (IsSkipped()) return;
    const fs::path presets = fs::path(folder_.Path()) / "config" / "ardour7" / "export";
    fs::create_directories(presets);
    testutil::WriteFile(presets / "float.preset",
                        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ExportPreset id=\"") +
                            kFloatPreset + "\" name=\"Float\">\n"
                            "  <ExportFormat id=\"20b4ab09-6452-4cb3-bd66-b921cdbd2942\"/>\n"
                            "  <ExportFilename>\n    <Folder relative=\"1\" path=\"export\"/>\n"
                            "    <Field name=\"label\" enabled=\"1\"/>\n  </ExportFilename>\n</ExportPreset>\n");
  }

  // Ardour's session tool now and then aborts in its own heap during an export, and on a
  // loaded machine it now and then records the two tracks of one input differently; a pass
  // that did not reach its end, or a create pass whose recording differs, is run again from
  // the start (the create pass into a fresh folder), at most three times in all, and what
  // each attempt said is kept for the failure message.
  std::string Pass(const std::string& pass) const {
    std::string said;
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (pass == "create") fs::remove_all(folder_.Path() + "/session");
      const std::string out = Attempt(pass);
      said += out;
      if (hostrun::Field(out, "closed") == "true" && (pass != "create" || RecordedAlike(out))) return out;
    }
    return said;
  }

  // Both tracks hold one region each, of takes equal sample for sample: whatever the export
  // shows beyond that comes from the plug-in, not from the recording.
  bool RecordedAlike(const std::string& out) const {
    if (hostrun::Field(out, "regions") != "1 1") return false;
    hostrun::Wav takes[2];
    const char* const names[2] = {"Take1_wet-1%L.wav", "Take1_dry-1%L.wav"};
    const fs::path interchange = fs::path(folder_.Path()) / "session" / "interchange";
    std::error_code error;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(interchange, error)) {
      for (int k = 0; k < 2; ++k) {
        if (entry.path().filename() == names[k]) takes[k] = hostrun::ReadWav(entry.path().string());
      }
    }
    return takes[0].frames() > 0 && takes[0].samples == takes[1].samples;
  }

  std::string Attempt(const std::string& pass) const {
    return Run(std::string(kLua) + " " + hostrun::Quote(OMBRIVOX_ARDOUR_EXPORT_SCRIPT) + " " + pass + " " +
               hostrun::Quote(folder_.Path() + "/session") + " " + GetParam().kind + " " + kModeWithLatency +
               " " + kFloatPreset + " " + std::to_string(kExportFrames));
  }

  // The delay of our own render of an impulse at Dry/Wet 0, and the latency the command-line
  // host read before it.
  void MeasureDelay(long& delay, int& reported) const {
    const long impulse = 12000;
    hostrun::Wav wav{2, 48000, std::vector<float>(2 * 36000, 0.0f)};
    const std::string side = folder_.Path() + "/side.wav";
    const std::string main = folder_.Path() + "/main.wav";
    const std::string out = folder_.Path() + "/render.wav";
    hostrun::WriteWav(side, wav);
    wav.samples[2 * impulse] = wav.samples[2 * impulse + 1] = 0.5f;
    hostrun::WriteWav(main, wav);
    const hostrun::Result r = hostrun::RunHost(
        {GetParam().plugin, "--input", main, "--sidechain", side, "--rate", "48000", "--param",
         std::string("Mode=") + kModeWithLatency, "--param", "Dry/Wet=0", "--info", "--offline", "--output", out});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(hostrun::Field(r.output, "interface"), GetParam().interface);
    reported = std::atoi(hostrun::Field(r.output, "latency").c_str());
    const hostrun::Wav rendered = hostrun::ReadWav(out);
    long peak = -1;
    float loudest = 0.0f;
    for (long f = 0; f < rendered.frames(); ++f) {
      const float v = std::fabs(rendered.samples[static_cast<std::size_t>(f * rendered.channels)]);
      if (v > loudest) loudest = v, peak = f;
    }
    delay = peak < 0 ? -1 : peak - impulse;
  }

  // The export's first channel is the plug-in's track, its second the dry one: the first
  // impulse stands at the same frame in both, and the two differ nowhere by more than -90 dB
  // of the impulse.
  void ExpectAligned(const std::string& pass) const {
    SCOPED_TRACE(pass);
    const hostrun::Wav wav = hostrun::ReadWav(folder_.Path() + "/session/" + pass + "/export.wav");
    ASSERT_EQ(wav.channels, 2);
    ASSERT_EQ(wav.frames(), kExportFrames);
    const auto first = [&](int channel) {
      for (long f = 0; f < wav.frames(); ++f) {
        if (std::fabs(wav.samples[static_cast<std::size_t>(f * 2 + channel)]) > 0.25f) return f;
      }
      return -1L;
    };
    const long dry = first(1);
    ASSERT_GE(dry, 0) << "the dry track played nothing";
    EXPECT_EQ(first(0), dry);
    double peak = 0.0;
    for (long f = 0; f < wav.frames(); ++f) peak = std::max(peak, std::fabs(double(wav.samples[static_cast<std::size_t>(f * 2 + 1)])));
    const double allowed = peak * std::pow(10.0, -90.0 / 20.0);
    double worst = 0.0;
    long from = -1, to = -1;
    for (long f = 0; f < wav.frames(); ++f) {
      const double gap = std::fabs(double(wav.samples[static_cast<std::size_t>(f * 2)]) - wav.samples[static_cast<std::size_t>(f * 2 + 1)]);
      worst = std::max(worst, gap);
      if (gap > allowed) {
        if (from < 0) from = f;
        to = f;
      }
    }
    EXPECT_LE(worst, allowed) << "worst difference " << worst << " of " << peak << ", frames " << from << " to " << to;
  }
};

TEST_P(ArdourExport, TheFirstExportsAfterInsertingAndReopeningAreAlignedWithTheDryInput) {
  long delay = -1;
  int reported = -1;
  MeasureDelay(delay, reported);
  ASSERT_GT(delay, 0) << "the mode has no latency to compensate";
  EXPECT_EQ(reported, delay);
  const std::string scan = Scan();
  using hostrun::Field;
  const std::string created = Pass("create");
  EXPECT_EQ(Field(created, "fed"), "true");
  EXPECT_EQ(Field(created, "recorded"), "true");
  EXPECT_EQ(Field(created, "found"), "true");
  EXPECT_EQ(Field(created, "mode set"), "true");
  EXPECT_EQ(Field(created, "dry set"), "true");
  EXPECT_EQ(Field(created, "saved"), "true");
  EXPECT_TRUE(RecordedAlike(created)) << "Ardour recorded the two tracks of one input differently";
  // What Ardour compensates is what our render measured, read before the first export.
  EXPECT_EQ(Field(created, "latency"), std::to_string(delay));
  EXPECT_EQ(Field(created, "compensated"), std::to_string(delay));
  ASSERT_EQ(Field(created, "exported"), "true") << scan << created;
  ExpectAligned("create");

  const std::string reopened = Pass("reopen");
  EXPECT_EQ(Field(reopened, "Mode"), "0.0667");
  EXPECT_EQ(Field(reopened, "Dry/Wet"), "0.0000");
  EXPECT_EQ(Field(reopened, "latency"), std::to_string(delay));
  EXPECT_EQ(Field(reopened, "compensated"), std::to_string(delay));
  ASSERT_EQ(Field(reopened, "exported"), "true") << reopened;
  ExpectAligned("reopen");
  // Two exports in one session are equal, sample for sample.
  ASSERT_EQ(Field(reopened, "exported again"), "true") << reopened;
  const hostrun::Wav first = hostrun::ReadWav(folder_.Path() + "/session/reopen/export.wav");
  const hostrun::Wav again = hostrun::ReadWav(folder_.Path() + "/session/reopen-again/export.wav");
  EXPECT_EQ(first.frames(), again.frames());
  std::size_t same = 0;
  while (same < first.samples.size() && same < again.samples.size() && first.samples[same] == again.samples[same]) ++same;
  EXPECT_TRUE(first.samples == again.samples)
      << "the second export of the session differs from the first from frame " << same / 2 << " (channel "
      << same % 2 << ")";
  if (HasFailure()) ADD_FAILURE() << "scanners said:" << scan << "\nArdour said:" << created << reopened;
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ArdourExport,
                         ::testing::Values(ExportCase{"VST3", OMBRIVOX_BUNDLE, "VST3"},
                                           ExportCase{"LXVST", OMBRIVOX_LIBRARY, "VST2"}),
                         [](const auto& exportCase) { return std::string(exportCase.param.kind); });

}  // namespace
