// The dynamics module: parameters with and without the per-slot flag, the convolution stage
// against numpy's convolution, a missing or unusable response, the crossfade to a new
// response, the gain rules (unity when nothing processes, ducking's floor) and the module
// inside the modular host.
#include "modules/ybrumolt.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dsp/yloudnessgain.h"
#include "heap_watch.h"
#include "modular/yaudiopluginmodular.h"
#include "modular/yprocessor.h"
#include "module_rig.h"
#include "module_state_rig.h"
#include "reference_script.h"
#include "temp_files.h"
#include "text_util.h"

using moduletest::ModuleRig;
using moduletest::SetByValue;

namespace {

// A mono 32-bit float WAV file of the samples.
std::string WavBytes(const std::vector<float>& samples, uint32_t rate) {
  std::string out;
  auto u32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&out](uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  };
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 4);
  out += "RIFF";
  u32(36 + bytes);
  out += "WAVEfmt ";
  u32(16);
  u16(3);
  u16(1);
  u32(rate);
  u32(rate * 4);
  u16(4);
  u16(32);
  out += "data";
  u32(bytes);
  out.append(reinterpret_cast<const char*>(samples.data()), bytes);
  return out;
}

struct Rig : ModuleRig {
  explicit Rig(double rate = 48000) : ModuleRig("Brumolt", rate, 2, 2, 1) {}
  YBrumolt& B() { return As<YBrumolt>(); }
  // Everything but the stage under test off, the dynamics out of the way.
  void OnlyConvolution(const std::string& file) {
    SetByValue(B().Amp, 0);
    SetByValue(B().Compressor, 0);
    SetByValue(B().Dynamics, 0);
    SetByValue(B().ConvolutionDryWet, 1);
    B().File.customPath = true;
    B().File.path = testutil::U(file);
    Settle();
  }
  // Every ramp at its target, the settings applied and the module reset: no block fades.
  void Settle() {
    for (YParameter* p : plugin->ownParameters) p->SnapToTarget();
    B().ConvolutionWidth.previous = B().ConvolutionWidth.GetProcessing();
    plugin->UpdateIfParametersChanged();
    plugin->ResetProcessing();
  }
  // Both main channels carry x, the side-chain sc; channel 0 of the output back.
  std::vector<float> Run(const std::vector<float>& x, int32_t block, const std::vector<float>* sc = nullptr) {
    std::vector<float> y(x.size());
    for (size_t at = 0; at < x.size(); at += static_cast<size_t>(block)) {
      const int32_t n = static_cast<int32_t>(std::min(x.size() - at, static_cast<size_t>(block)));
      Buses in(2, n), out(1, n);
      for (int32_t i = 0; i < n; ++i) {
        in[0][i] = in[1][i] = x[at + static_cast<size_t>(i)];
        if (sc != nullptr) in[2][i] = in[3][i] = (*sc)[at + static_cast<size_t>(i)];
      }
      Process(in.Get(), out.Get(), n);
      std::copy(out[0].begin(), out[0].end(), y.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return y;
  }
};

std::vector<float> Noise(size_t n, uint32_t seed) {
  std::vector<float> x(n);
  for (float& v : x) {
    seed = seed * 1664525u + 1013904223u;
    v = 0.5f * static_cast<float>(static_cast<int32_t>(seed >> 8) - (1 << 23)) / (1 << 23);
  }
  return x;
}

}  // namespace

TEST(YBrumolt, ParametersTextsAndThePerSlotForm) {
  Rig rig;
  YBrumolt& b = rig.B();
  EXPECT_EQ(b.ownParameters.count, 31);
  EXPECT_TRUE(b.Amp.IsOn() && b.Compressor.IsOn() && b.Convolution.IsOn());
  struct Text {
    YParameter& parameter;
    double value;
    const char* text;
  } texts[] = {{b.Mode, 1, "Matching (no boost)"}, {b.CompRatio, 20, "Infinity"}, {b.HighPass, 20, "Off"},
               {b.LowPass, 20000, "Off"},          {b.ConvolutionWidth, -1, "Mono"}};
  for (const Text& t : texts) {
    YValue* v = t.parameter.GetValueObject();
    const double x = dynamic_cast<YChoiceParameter*>(&t.parameter) ? (t.value + 0.5) / 3 : v->ToNormalized(t.value);
    EXPECT_EQ(testutil::S(t.parameter.FormatValue(x)), t.text);
  }
  EXPECT_NEAR(20 * std::log10(b.CompThreshold.value.Get() * b.CompThreshold.value.Get()), -40, 1e-9);
  // Both side chains' EQs are bound to the module that owns them.
  EXPECT_EQ(b.sideChain.eq.Owner, &b);
  EXPECT_EQ(b.compressor.sideChain.eq.Owner, &b);

  YBrumolt slot(moduletest::Context());
  slot.PluginFlags |= YBrumolt::kPerSlotFlagBit;
  slot.CreateParameters();
  EXPECT_EQ(slot.ownParameters.count, 24);
  EXPECT_NE(slot.DryWet.GetModulation(), nullptr);
  EXPECT_NE(slot.Drive.GetModulation(), nullptr);
  EXPECT_NE(slot.GainOut.GetModulation(), nullptr);
  YXmlItem item;
  YArchive save{YArchive::Storing, &item};
  slot.Store(save);
  EXPECT_FALSE(item.HasAttribute(YHashedName(YString("ConvolutionFile"))));
  EXPECT_TRUE(item.HasSubItem(YString("Preprocessor")));
}

TEST(YBrumolt, TheConvolutionStageIsTheLoudnessNormalisedConvolutionWithoutLatency) {
  std::vector<float> ir(3000);
  for (size_t i = 0; i < ir.size(); ++i) ir[i] = static_cast<float>(std::exp(-static_cast<double>(i) / 400) * std::cos(0.05 * i));
  const testutil::TempFile wav(WavBytes(ir, 48000));
  // The temporary file has no extension: give it the one the reader accepts.
  ASSERT_EQ(std::rename(wav.path.c_str(), (wav.path + ".wav").c_str()), 0);
  Rig rig;
  rig.OnlyConvolution(wav.path + ".wav");
  EXPECT_TRUE(rig.B().convolution.lastError.IsEmpty()) << testutil::S(rig.B().convolution.lastError);
  const std::vector<float> x = Noise(8192, 4);
  const std::vector<float> y = rig.Run(x, 480);
  const float gain = static_cast<float>(MeasureImpulseLoudnessGain(48000, ir.data(), static_cast<int32_t>(ir.size())));
  std::vector<float> scaled = ir;
  for (float& v : scaled) v *= gain;
  const std::vector<double> expected = testutil::RunReferenceOnArrays<float>("convolve.py", {x, scaled});
  ASSERT_EQ(expected.size(), y.size());
  for (size_t i = 0; i < y.size(); ++i) ASSERT_NEAR(y[i], expected[i], 1e-4) << i;
  std::remove((wav.path + ".wav").c_str());
}

TEST(YBrumolt, AFlacResponseAtAnotherRateIsResampledToTheEngines) {
  // A decaying pink noise burst, darkened as the responses of rooms and plates are, at
  // 44.1 kHz: the engine runs at 48 kHz and resamples it with the fast reader.
  testutil::TempFolder folder;
  bool ok = false;
  testutil::RunCommand("cd " + testutil::ShellQuote(folder.Path()) +
                           " && sox -R -D -n -r 44100 -b 24 burst.wav synth 0.25 pinknoise lowpass -2 8000 fade l 0 0.25 0.24 "
                           "&& flac --silent -o burst.flac burst.wav",
                       ok);
  ASSERT_TRUE(ok);
  Rig rig(48000);
  SetByValue(rig.B().Resampling, 1);
  rig.OnlyConvolution(folder / "burst.flac");
  ASSERT_TRUE(rig.B().convolution.lastError.IsEmpty()) << testutil::S(rig.B().convolution.lastError);
  EXPECT_EQ(rig.B().convolution.response.GetSampleRate(), 48000);
  EXPECT_EQ(rig.B().convolution.response.GetFrameCount(), 12000);
  const std::vector<float> x = Noise(16384, 7);
  const std::vector<float> y = rig.Run(x, 512);
  const std::vector<double> expected =
      testutil::RunReferenceOnArrays<float>("resampled_convolution.py", {x}, {folder / "burst.flac", "48000"});
  ASSERT_EQ(expected.size(), y.size());
  double xy = 0, xx = 0, yy = 0;
  for (size_t i = 0; i < y.size(); ++i) {
    xy += y[i] * expected[i];
    xx += expected[i] * expected[i];
    yy += static_cast<double>(y[i]) * y[i];
  }
  const double correlation = xy / std::sqrt(xx * yy);
  RecordProperty("correlation", std::to_string(correlation));
  EXPECT_GE(correlation, 0.999);
}

TEST(YBrumolt, AResponseThatCannotBeUsedPassesTheDrySignal) {
  const testutil::TempFile bad(std::string("RIFF\x10\0\0\0WAVEjunk", 16));
  const std::string cases[] = {"/nonexistent/Plate/Medium 01.wav", "/nonexistent/response.flac", bad.path};
  for (const std::string& path : cases) {
    Rig rig;
    rig.OnlyConvolution(path);
    EXPECT_FALSE(rig.B().convolution.lastError.IsEmpty()) << path;
    const std::vector<float> x = Noise(2048, 2);
    const std::vector<float> y = rig.Run(x, 256);
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], x[i], 1e-6) << path << " " << i;
  }
  Rig rig;
  rig.OnlyConvolution("/nonexistent/response.flac");
  EXPECT_EQ(testutil::S(rig.B().convolution.lastError).rfind("File \"/nonexistent/response.flac\" could not be opened.", 0), 0u)
      << testutil::S(rig.B().convolution.lastError);
  // A library path that climbs out of the library is refused before any file is opened.
  rig.B().File.customPath = false;
  rig.B().File.path = YString("../../etc/passwd.wav");
  rig.plugin->ResetProcessing();
  EXPECT_EQ(testutil::S(rig.B().convolution.lastError), "The impulse response path leaves the impulse library.");
}

TEST(YBrumolt, ANewResponseFadesInOverFiftyMilliseconds) {
  std::vector<float> plus(64, 0.0f), minus(64, 0.0f);
  plus[0] = 1.0f;
  minus[0] = -1.0f;
  const testutil::TempFile a(WavBytes(plus, 48000)), b(WavBytes(minus, 48000));
  ASSERT_EQ(std::rename(a.path.c_str(), (a.path + ".wav").c_str()), 0);
  ASSERT_EQ(std::rename(b.path.c_str(), (b.path + ".wav").c_str()), 0);
  Rig rig;
  rig.OnlyConvolution(a.path + ".wav");
  const std::vector<float> dc(480, 0.5f);
  EXPECT_NEAR(rig.Run(dc, 480)[479], 0.5f, 1e-6);
  rig.B().File.path = testutil::U(b.path + ".wav");
  SetByValue(rig.B().Resampling, 0);  // marks the module, as a change of the file does
  rig.B().File.NotifyChange();
  std::vector<float> y;
  // The new response is made on a worker, which a loaded machine may start late: the bound
  // only ends a hang, and blocks still on the old response keep only the last of them.
  for (int32_t block = 0; block < 60000 && (y.empty() || y.back() > -0.5f + 1e-6f); ++block) {
    const std::vector<float> part = rig.Run(dc, 480);
    if (!y.empty() && y.back() > 0.5f - 1e-6f && part.back() > 0.5f - 1e-6f) y.clear();
    y.insert(y.end(), part.begin(), part.end());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_NEAR(y.back(), -0.5f, 1e-6) << "the new response took over";
  size_t start = 0;
  while (start < y.size() && y[start] > 0.5f - 1e-6f) ++start;
  size_t end = start;
  while (end < y.size() && y[end] > -0.5f + 1e-6f) ++end;
  EXPECT_NEAR(static_cast<double>(end - start), 2400, 2) << "a 50 ms fade, no gap";
  for (size_t i = start + 1; i < end; ++i) ASSERT_LT(y[i], y[i - 1]);
  std::remove((a.path + ".wav").c_str());
  std::remove((b.path + ".wav").c_str());
}

// A restart from silence after the module played leaves it as a new one with the same
// settings: its output afterwards is a new one's bit for bit, with the amp, the convolution
// (a response long enough for stages on the worker pool) and the compressor in the chain.
// Where nothing the convolution was built from changed, the restart keeps the response, takes
// no memory and says so (the blocks may run it); a failed load while the stage is off is left
// to the next set-up. It says it cannot where the convolution is set up again: a new file
// chosen, or a failed load while the stage plays, which the restart tries again.
TEST(YBrumolt, ARestartFromSilenceLeavesItAsANewOne) {
  const testutil::TempFolder folder;
  std::vector<float> ir(30000);
  for (size_t i = 0; i < ir.size(); ++i) ir[i] = static_cast<float>(std::exp(-static_cast<double>(i) / 6000) * std::cos(0.01 * i));
  const std::string response = folder / "response.wav";
  const std::string other = folder / "other.wav";
  testutil::WriteFile(response, WavBytes(ir, 48000));
  ir.resize(9000);
  testutil::WriteFile(other, WavBytes(ir, 48000));
  const std::string missing = folder / "missing.wav";
  const struct {
    const char* what;
    std::string file;        // played with
    std::string after;       // chosen after playing, before the restart
    bool convolution;
    bool inPlace;            // says the blocks may run it, and it takes no memory
  } cases[] = {
      {"a response", response, response, true, true},
      {"a failed load, the stage off", missing, missing, false, true},
      {"a failed load, the stage on", missing, missing, true, false},
      {"another file chosen", response, other, true, false},
  };
  const std::vector<float> before = Noise(12000, 21);
  const std::vector<float> x = Noise(24000, 22);
  for (const auto& c : cases) {
    auto set = [&c](Rig& rig, const std::string& file) {
      rig.OnlyConvolution(file);
      SetByValue(rig.B().Amp, 1);
      SetByValue(rig.B().Compressor, 1);
      SetByValue(rig.B().CompThreshold, 0.3);
      SetByValue(rig.B().Dynamics, 1);
      SetByValue(rig.B().Convolution, c.convolution ? 1 : 0);
      rig.Settle();
    };
    Rig played;
    set(played, c.file);
    played.Run(before, 480);
    if (c.after != c.file) {
      played.B().File.path = testutil::U(c.after);
      SetByValue(played.B().Resampling, 0);  // marks the module, as a change of the file does
      played.plugin->UpdateIfParametersChanged();
    }
    EXPECT_EQ(played.plugin->RestartIsRealTimeSafe(), c.inPlace) << c.what;
    const int64_t allocations = AllocationsIn([&] { played.plugin->RestartFromSilence(); });
    if (c.inPlace && allocations >= 0) {
      EXPECT_EQ(allocations, 0) << c.what;
    }
    // As a set-up leaves a new one: reset, then the parameters taken in.
    Rig fresh;
    set(fresh, c.after);
    fresh.B().UpdateParameters();
    EXPECT_EQ(played.B().convolution.lastLoadFailed, fresh.B().convolution.lastLoadFailed) << c.what;
    const std::vector<float> expected = fresh.Run(x, 480);
    const std::vector<float> y = played.Run(x, 480);
    EXPECT_EQ(y, expected) << c.what;
    EXPECT_TRUE(played.plugin->RestartIsRealTimeSafe() || (c.convolution && c.file == missing)) << c.what;
  }
}

// The module sets its gain-output flag, so the plug-in core's hook receives the gain curve
// of every block.
TEST(YBrumolt, HandsItsGainCurveToThePluginCore) {
  Rig rig;
  EXPECT_NE(rig.B().FeatureBytes[0] & YAudioPlugin::kGainOutputFlag, 0);
}

TEST(YBrumolt, GainRules) {
  const std::vector<float> x = Noise(24000, 11);
  {
    // Nothing processes: both followers see the same signal, and g = 1.
    Rig rig;
    SetByValue(rig.B().Amp, 0);
    SetByValue(rig.B().Compressor, 0);
    SetByValue(rig.B().Convolution, 0);
    SetByValue(rig.B().Mode, 0);
    rig.Settle();
    const std::vector<float> y = rig.Run(x, 512);
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], x[i], 1e-5 * (1 + std::fabs(x[i]))) << i;
  }
  {
    // Ducking under a loud side-chain: the gain falls to -Range / the reference level.
    Rig rig;
    SetByValue(rig.B().Amp, 0);
    SetByValue(rig.B().Compressor, 0);
    SetByValue(rig.B().Convolution, 0);
    SetByValue(rig.B().Mode, 2);
    SetByValue(rig.B().SideChain, 1);
    SetByValue(rig.B().Range, 20);
    rig.Settle();
    const std::vector<float> loud(x.size(), 0.9f);
    const std::vector<float> y = rig.Run(x, 512, &loud);
    for (size_t i = 12000; i < x.size(); ++i) ASSERT_NEAR(y[i], 0.1 / 0.9 * x[i], 2e-3 * std::fabs(x[i]) + 1e-7) << i;
  }
  {
    // A live side-chain over a nearly silent main input: the gain reaches its ceiling, +Range,
    // in "Matching" and stays at 1 without boost.
    for (int32_t mode : {0, 1}) {
      Rig rig;
      SetByValue(rig.B().Amp, 0);
      SetByValue(rig.B().Compressor, 0);
      SetByValue(rig.B().Convolution, 0);
      SetByValue(rig.B().Mode, mode);
      SetByValue(rig.B().SideChain, 1);
      rig.Settle();
      const std::vector<float> quiet(x.size(), 1e-4f);
      const std::vector<float> live(x.size(), 0.5f);
      const std::vector<float> y = rig.Run(quiet, 512, &live);
      const double g = y.back() / 1e-4;
      EXPECT_NEAR(g, mode == 0 ? 100.0 : 1.0, mode == 0 ? 1.0 : 1e-4) << mode;
    }
  }
}

TEST(YBrumolt, RunsInTheModularHostAndItsSettingsRoundTrip) {
  Rig from, to;
  SetByValue(from.B().Range, 12);
  SetByValue(from.B().Mode, 2);
  from.B().sideChain.SideChainMinF = 80;
  moduletest::StoreRoundTrip(*from.plugin, *to.plugin);
  EXPECT_EQ(to.B().Mode.value.Get(), 2);
  EXPECT_NEAR(to.B().Range.value.Get(), 12, 1e-9);
  EXPECT_EQ(to.B().sideChain.SideChainMinF, 80);

  EXPECT_GT(moduletest::EnergyThroughModularHost<YBrumolt>("Brumolt", Noise(512, 3), 8, 0, false), 0.0);
}

// The dynamics module's convolution file steps through the audio files of its folder in
// natural order: "Medium 9" and "Medium 10" have host values of their own.
TEST(YBrumolt, TheConvolutionFileWalksItsFolderInNaturalOrder) {
  Rig rig;
  YFileParameter& file = rig.B().File;
  EXPECT_EQ(testutil::S(file.GetName(false)), "File");
  const testutil::TempFolder library;
  std::filesystem::create_directories(library / "Plate");
  for (int i = 1; i <= 10; ++i) testutil::WriteFile(library / ("Plate/Medium " + std::to_string(i) + ".flac"), "x");
  testutil::WriteFile(library / "Plate/notes.txt", "not audio");
  file.baseFolder = testutil::U(library.Path());
  struct Case {
    const char* name;
    double normalized;
  };
  for (const Case& c : {Case{"Medium 1", 0.0}, Case{"Medium 2", 1.0 / 9}, Case{"Medium 9", 8.0 / 9},
                        Case{"Medium 10", 1.0}}) {
    file.path = testutil::U(std::string("Plate/") + c.name + ".flac");
    EXPECT_DOUBLE_EQ(file.GetNormalized(), c.normalized) << c.name;
    EXPECT_EQ(testutil::S(file.FormatValue(c.normalized)), c.name);
  }
  EXPECT_EQ(file.GetListCount(), 10);
  file.path = testutil::U("Plate/Medium 10.flac");
  EXPECT_TRUE(file.SetNormalized(8.0 / 9));
  EXPECT_EQ(testutil::S(file.path), "Plate/Medium 9.flac");
  // A file the listing does not hold counts as the first.
  file.path = testutil::U("Plate/gone.flac");
  EXPECT_EQ(file.GetNormalized(), 0);
}
