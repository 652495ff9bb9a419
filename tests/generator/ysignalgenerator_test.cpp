// The shape catalogue, the generator's table and its settings element, and the envelope
// generator's curve and voices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "generator/audio/ysamples.h"
#include "generator/yadsr.h"
#include "generator/yshapecatalogue.h"
#include "generator/yshapecatalogue_build.h"
#include "generator/ysignalgenerator.h"
#include "io/yarchive.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The normalisation divisor of a catalogue wave.
double Peak(int wave) {
  double peak = 0;
  for (int i = 0; i < shapecatalogue::kWaveLength; ++i) {
    peak = std::max(peak, std::fabs(static_cast<double>(shapecatalogue::GetWave(wave)[i])));
  }
  return peak;
}

TEST(YShapeCatalogue, WavesAndStepCurvesAtTheirKnownPoints) {
  using namespace shapecatalogue;
  const struct {
    int wave;
    int index;
    float value;
  } kWaves[] = {{5, 2048, 1.0f},  {5, 4096, 0.0f},         {5, 6144, -1.0f},       {1, 2048, 1.0f},
                {11, 0, 0.0f},    {11, 1, 1.0f / 15},      {11, 15, 1.0f},         {11, 4095, 0.0f},
                {11, 8191, 0.0f}, {12, 4096, 0.0f},        {13, 0, 1.0f},          {13, 4096, 0.0f},
                {14, 0, 2.0f * 38 / 32767 - 1}};
  for (const auto& c : kWaves) EXPECT_FLOAT_EQ(GetWave(c.wave)[c.index], c.value) << c.wave << " " << c.index;
  for (int i = 0; i < kStepLength; ++i) {
    EXPECT_EQ(GetStepCurve(13)[i], GetStepCurve(14)[i]);
    EXPECT_FLOAT_EQ(GetStepCurve(18)[i], 1.0f - GetStepCurve(17)[i]);
  }
  EXPECT_EQ(GetStepCurve(15)[511], 0.0f);
  EXPECT_EQ(GetStepCurve(15)[512], 1.0f);
  EXPECT_STREQ(GetShapeName(5), "Sine");
  EXPECT_STREQ(GetShapeName(16), "Default");
  EXPECT_STREQ(GetShapeName(52), "Wobble 4 mirror");
}

// The build embeds the tables it computed; computed here again they hold the same bits (a
// build tool run with another maths library than the one the tests run with shows here).
TEST(YShapeCatalogue, TheEmbeddedTablesAreTheComputedOnes) {
  using namespace shapecatalogue;
  auto tables = std::make_unique<build::Tables>();
  build::Build(*tables);
  for (int w = 0; w < kWaveCount; ++w) {
    EXPECT_EQ(std::memcmp(GetWave(w), tables->waves[w], sizeof(tables->waves[w])), 0) << "wave " << w;
  }
  for (int t = 0; t < kStepCount; ++t) {
    EXPECT_EQ(std::memcmp(GetStepCurve(t), tables->steps[t], sizeof(tables->steps[t])), 0) << "step curve " << t;
  }
}

TEST(YSignalGenerator, ANewTableIsOneSinePeriodWithItsGuards) {
  for (bool periodic : {true, false}) {
    YSignalGenerator g;
    g.Interpolate10 = periodic;
    g.UpdateTable();
    double worst = 0;
    for (int i = 0; i < YSignalGenerator::kTableSize; ++i) {
      worst = std::max(worst, std::fabs(g.Table[i] - std::sin(kTwoPi * i / 8192.0)));
    }
    EXPECT_LT(worst, 1e-7);
    EXPECT_EQ(g.Table[-1], periodic ? g.Table[8191] : g.Table[0]);
    EXPECT_EQ(g.Table[8192], periodic ? g.Table[0] : g.Table[8191]);
    EXPECT_EQ(g.Table[8193], periodic ? g.Table[1] : g.Table[8191]);
  }
}

TEST(YSignalGenerator, EveryNewGeneratorHoldsTheRenderOfItsDefaults) {
  // Later generators copy the first one's wave: what they hold is what a render of their
  // own settings makes, to the bit, guards included.
  for (int n = 0; n < 3; ++n) {
    YSignalGenerator g;
    std::vector<float> made(g.Table - 1, g.Table + YSignalGenerator::kTableSize + 2);
    g.UpdateTable();
    ASSERT_EQ(std::memcmp(made.data(), g.Table - 1, made.size() * sizeof(float)), 0) << n;
    EXPECT_EQ(g.ShapeFraction, 0.0);
    EXPECT_EQ(g.ActiveSettings.Shape, 5.0);
  }
}

TEST(YSignalGenerator, GeneratorsAtTheirDefaultsReadOneWaveUntilARenderChangesIt) {
  // The process's wave serves every generator whose renders give it; a render of other
  // settings moves the generator to another table (the audio thread's to the generator's own,
  // inside the object, so nothing is allocated), and a render of the defaults brings it back.
  constexpr std::size_t kWhole = YSignalGenerator::kTableSize + 3;
  YSignalGenerator first;
  YSignalGenerator a;
  YSignalGenerator b;
  const float* const shared = a.Table;
  EXPECT_EQ(static_cast<const float*>(b.Table), shared);
  const std::vector<float> wave(shared - 1, shared - 1 + kWhole);
  b.UpdateTable();
  EXPECT_EQ(static_cast<const float*>(b.Table), shared);

  b.EditedSettings.Shape = 7.25;
  b.CommitSettings();
  b.UpdateTable();
  const float* const own = b.Table;
  EXPECT_NE(own, shared);
  a.EditedSettings.Shape = 3;
  a.CommitSettings();
  ASSERT_TRUE(a.TryUpdateTable());
  EXPECT_NE(static_cast<const float*>(a.Table), shared);
  EXPECT_NE(static_cast<const float*>(a.Table), own);
  EXPECT_EQ(std::memcmp(wave.data(), shared - 1, kWhole * sizeof(float)), 0);

  b.ResetSettings(true);
  EXPECT_EQ(static_cast<const float*>(b.Table), shared);
  EXPECT_EQ(std::memcmp(wave.data(), shared - 1, kWhole * sizeof(float)), 0);
}

// Settings of each road through the render: the defaults, the step sequence, the custom
// shape, the added harmonics with the curves and operations, and the Harmonics mode with
// given and with generated harmonics.
struct SettingsCase {
  const char* what;
  void (*set)(YSignalGenerator&);
};

const SettingsCase kRoads[] = {
    {"defaults", [](YSignalGenerator&) {}},
    {"step sequence",
     [](YSignalGenerator& g) {
       g.EditedSettings.StepDepth = 1;
       g.StepItemCount = 5;
       g.EditedSettings.StepValues[1] = 0.25;
       g.StepTypes[1] = 3;
       g.StepTypes[4] = 12;
       g.StepBaseLowest = false;
     }},
    {"custom shape",
     [](YSignalGenerator& g) {
       g.EditedSettings.EnvelopeDepth = 0.6;
       g.EditedSettings.Shape = 2.5;
       g.CustomShape.GetPoint(1).y = 0.4;
       g.CustomShape.GetPoint(1).Type = 4;
       g.CustomShape.BumpChangeCounter();
     }},
    {"added harmonics, curves and operations",
     [](YSignalGenerator& g) {
       YShapeSettings& e = g.EditedSettings;
       e.HarmonicLevel[2] = 0.4;
       e.HarmonicPhase[2] = 0.3;
       e.Skew = 0.2;
       e.Halve = -0.3;
       e.Smoothness = 0.1;
       e.PostEnable = true;
       e.PostScale = 0.8;
       g.Fundamental = 0.5;
       g.TransformEnable = true;
       g.Transform.SetLine(0.1, 0.9);
       g.AmplitudeTransformEnable = true;
       g.AmplitudeTransform.SetLine(-0.5, 1);
       g.Invert = true;
       g.Interpolate10 = false;
     }},
    {"harmonics",
     [](YSignalGenerator& g) {
       g.Mode = 1;
       g.HarmonicCount = 12;
       g.EditedHarmonics.Magnitudes[2] = 0.5f;
       g.EditedHarmonics.Phases[2] = 0.25f;
       g.EditedHarmonics.Magnitudes[11] = 0.3f;
       g.Normalize = false;
     }},
    {"generated harmonics",
     [](YSignalGenerator& g) {
       g.Mode = 1;
       g.Seed = 1234;
       g.HarmonicsPending.store(1);
     }},
};

// The table with its guards, as a reader finds it.
std::vector<float> Whole(const YSignalGenerator& g) {
  const float* const t = g.Table;
  return std::vector<float>(t - 1, t + YSignalGenerator::kTableSize + 2);
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(YSignalGenerator, ASharedWaveHoldsTheBitsOfARenderAlone) {
  // UpdateTable renders new inputs into the generator's own table, shares the wave of their
  // second render and gives it to the later ones; the audio thread's render always renders
  // itself. All give the same bits, guards included, and the same fraction and settings.
  for (const SettingsCase& c : kRoads) {
    YSignalGenerator first;
    YSignalGenerator second;
    YSignalGenerator third;
    YSignalGenerator alone;
    for (YSignalGenerator* g : {&first, &second, &third, &alone}) {
      c.set(*g);
      g->CommitSettings();
    }
    for (YSignalGenerator* g : {&first, &second, &third}) g->UpdateTable();
    ASSERT_TRUE(alone.TryUpdateTable()) << c.what;
    for (const YSignalGenerator* g : {&first, &second, &third}) {
      EXPECT_TRUE(SameBits(Whole(*g), Whole(alone))) << c.what;
      EXPECT_EQ(g->ShapeFraction, alone.ShapeFraction) << c.what;
      EXPECT_EQ(g->ActiveSettings.Shape, alone.ActiveSettings.Shape) << c.what;
      for (int k = 0; k < YHarmonicsSettings::kCount; ++k) {
        ASSERT_EQ(g->ActiveHarmonics.Magnitudes[k], alone.ActiveHarmonics.Magnitudes[k]) << c.what << " " << k;
      }
    }
  }
}

TEST(YSignalGenerator, GeneratorsRenderingOnSeveralThreadsAtOnceGetTheirOwnBits) {
  // Hosts load instances on several threads: their renders meet in the shared waves, each
  // with the bits a render alone gives.
  constexpr int kCases = 4;
  std::vector<std::vector<float>> expected;
  for (int c = 0; c < kCases; ++c) {
    YSignalGenerator alone;
    kRoads[c + 1].set(alone);
    alone.EditedSettings.Phase = 0.0625 * c;
    alone.CommitSettings();
    ASSERT_TRUE(alone.TryUpdateTable());
    expected.push_back(Whole(alone));
  }
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int n = 0; n < 12; ++n) {
        const int c = (t + n) % kCases;
        YSignalGenerator g;
        kRoads[c + 1].set(g);
        g.EditedSettings.Phase = 0.0625 * c;
        g.CommitSettings();
        g.UpdateTable();
        if (!SameBits(Whole(g), expected[c])) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

TEST(YSignalGenerator, ChangingOneGeneratorNeverChangesAnothersTable) {
  // Two generators at one wave; one of them changes one input of the render and renders. The
  // other keeps its table to the bit, and the changed one holds what a render of its new
  // inputs alone gives (a shared wave of the old inputs would be wrong for it).
  const auto base = [](YSignalGenerator& g) {
    YShapeSettings& e = g.EditedSettings;
    e.Shape = 3.5;
    e.EnvelopeDepth = 0.5;
    e.StepDepth = 0.5;
    e.HarmonicLevel[0] = 0.2;
    g.StepTypes[3] = 2;
    g.TransformEnable = true;
    g.AmplitudeTransformEnable = true;
    g.AmplitudeTransform.SetLine(-1, 0.5);
  };
  const SettingsCase kChanges[] = {
      {"shape", [](YSignalGenerator& g) { g.EditedSettings.Shape = 3.75; }},
      {"phase", [](YSignalGenerator& g) { g.EditedSettings.Phase = 0.125; }},
      {"step value", [](YSignalGenerator& g) { g.EditedSettings.StepValues[2] = 0.5; }},
      {"step type", [](YSignalGenerator& g) { g.StepTypes[0] = 4; }},
      {"step count", [](YSignalGenerator& g) { g.StepItemCount = 6; }},
      {"step base", [](YSignalGenerator& g) { g.StepBaseLowest = false; }},
      {"custom shape point", [](YSignalGenerator& g) { g.CustomShape.GetPoint(2).y = -0.5; }},
      {"custom shape curvature", [](YSignalGenerator& g) { g.CustomShape.GetPoint(1).c = 0.7; }},
      {"phase map", [](YSignalGenerator& g) { g.Transform.GetPoint(1).y = 0.8; }},
      {"value map", [](YSignalGenerator& g) { g.AmplitudeTransform.GetPoint(0).y = -0.75; }},
      {"value map off", [](YSignalGenerator& g) { g.AmplitudeTransformEnable = false; }},
      {"fundamental", [](YSignalGenerator& g) { g.Fundamental = 0.75; }},
      {"harmonic phase", [](YSignalGenerator& g) { g.EditedSettings.HarmonicPhase[0] = 0.25; }},
      {"normalise", [](YSignalGenerator& g) { g.Normalize = false; }},
      {"invert", [](YSignalGenerator& g) { g.Invert = true; }},
      {"guards", [](YSignalGenerator& g) { g.Interpolate10 = false; }},
      {"post", [](YSignalGenerator& g) { g.EditedSettings.PostEnable = true; g.EditedSettings.PostAdd = 0.5; }},
      {"harmonics mode", [](YSignalGenerator& g) { g.Mode = 1; g.EditedHarmonics.Magnitudes[3] = 0.5f; }},
  };
  for (const SettingsCase& c : kChanges) {
    YSignalGenerator kept;
    YSignalGenerator changed;
    YSignalGenerator alone;
    // The first render of the inputs stays with its generator; the other two share a wave.
    for (YSignalGenerator* g : {&alone, &kept, &changed}) {
      base(*g);
      g->CommitSettings();
      g->UpdateTable();
    }
    const float* const keptTable = kept.Table;
    const std::vector<float> before = Whole(kept);
    for (YSignalGenerator* g : {&changed, &alone}) {
      c.set(*g);
      g->CommitSettings();
    }
    changed.UpdateTable();
    ASSERT_TRUE(alone.TryUpdateTable()) << c.what;
    EXPECT_EQ(static_cast<const float*>(kept.Table), keptTable) << c.what;
    EXPECT_TRUE(SameBits(Whole(kept), before)) << c.what;
    EXPECT_TRUE(SameBits(Whole(changed), Whole(alone))) << c.what;
    EXPECT_FALSE(SameBits(Whole(changed), before)) << c.what << ": the change moves the wave";
  }
  // In the Harmonics mode, one harmonic's phase.
  YSignalGenerator first;
  YSignalGenerator kept;
  YSignalGenerator changed;
  for (YSignalGenerator* g : {&first, &kept, &changed}) {
    g->Mode = 1;
    g->HarmonicCount = 8;
    g->EditedHarmonics.Magnitudes[4] = 0.5f;
    g->CommitSettings();
    g->UpdateTable();
  }
  const std::vector<float> before = Whole(kept);
  changed.EditedHarmonics.Phases[4] = 0.5f;
  changed.CommitSettings();
  changed.UpdateTable();
  EXPECT_TRUE(SameBits(Whole(kept), before));
  EXPECT_FALSE(SameBits(Whole(changed), before));
}

TEST(YSignalGenerator, GeneratorsThatShareAScratchRenderInTurn) {
  // Two generators of one scratch render as each would alone. While another thread renders in
  // the scratch, the audio thread's render of either leaves its table as it was and reports
  // it, and succeeds once the scratch is free.
  auto scratch = std::make_shared<YGeneratorWorkspace>();
  YSignalGenerator a;
  YSignalGenerator b;
  YSignalGenerator alone;
  a.ShareWorkspace(scratch);
  b.ShareWorkspace(scratch);
  for (YSignalGenerator* g : {&a, &alone}) {
    g->EditedSettings.Shape = 7.25;
    g->CommitSettings();
    g->UpdateTable();
  }
  for (int i = -1; i <= YSignalGenerator::kTableSize + 1; ++i) ASSERT_EQ(a.Table[i], alone.Table[i]) << i;

  b.EditedSettings.Shape = 3;
  b.CommitSettings();
  const float before = b.Table[1000];
  std::promise<void> held;
  std::promise<void> release;
  std::thread other([&] {
    const YLock guard(&scratch->Lock, true, true);
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();
  EXPECT_FALSE(b.TryUpdateTable());
  EXPECT_EQ(b.Table[1000], before);
  release.set_value();
  other.join();
  EXPECT_TRUE(b.TryUpdateTable());
  EXPECT_NE(b.Table[1000], before);
}

TEST(YSignalGenerator, TheCustomSampleTableIsMadeWhenASampleArrives) {
  YSignalGenerator g;
  EXPECT_EQ(g.CustomSampleTable, nullptr);
  g.EditedSettings.CustomSampleDepth = 1;
  g.CommitSettings();
  g.UpdateTable();
  EXPECT_NEAR(g.Table[2048], 1.0, 1e-6) << "without a sample the depth counts as 0";
  // One period of a sine upside down, at half scale: the table becomes it at full scale.
  YSamples sample;
  sample.Setup(1, 48000, 400, false);
  for (int i = 0; i < 400; ++i) sample.GetChannel(0)[i] = static_cast<float>(-0.5 * std::sin(kTwoPi * i / 400));
  g.SetCustomSample(sample);
  ASSERT_NE(g.CustomSampleTable, nullptr);
  g.CommitSettings();
  g.UpdateTable();
  EXPECT_NEAR(g.Table[2048], -1.0, 1e-2);
  EXPECT_NEAR(g.Table[6144], 1.0, 1e-2);
  g.ResetSettings(true);
  EXPECT_FALSE(g.SampleLoaded);
  EXPECT_EQ(g.CustomSampleTable[10], 0.0f);
}

TEST(YSignalGenerator, ShapeOperationsMoveTheWave) {
  const struct {
    const char* what;
    void (*set)(YShapeSettings&);
    int index;
    double expected;
  } kCases[] = {
      {"shape 15", [](YShapeSettings& s) { s.Shape = 15; }, 100, shapecatalogue::GetWave(15)[100] / Peak(15)},
      {"clamped", [](YShapeSettings& s) { s.Shape = -3; }, 4096 + 512, -std::pow(0.25, 4.0)},
      {"phase", [](YShapeSettings& s) { s.Phase = 0.25; }, 4096, 1.0},
      {"post wrap", [](YShapeSettings& s) { s.PostEnable = s.PostWrap = true; s.PostScale = 1.5; }, 2048, -0.5},
      {"post clamp", [](YShapeSettings& s) { s.PostEnable = true; s.PostScale = 1.5; }, 2048, 1.0},
  };
  for (const auto& c : kCases) {
    YSignalGenerator g;
    c.set(g.EditedSettings);
    g.CommitSettings();
    g.UpdateTable();
    EXPECT_NEAR(g.Table[c.index], c.expected, 1e-6) << c.what;
  }
  // One step of value 1 at half depth, before normalisation 0.5 x sine + 0.25.
  YSignalGenerator g;
  g.Normalize = false;
  g.StepItemCount = 1;
  g.EditedSettings.StepDepth = 0.5;
  g.EditedSettings.StepValues[0] = 1;
  g.CommitSettings();
  g.UpdateTable();
  EXPECT_NEAR(g.Table[2048], 0.75, 1e-6);
  EXPECT_NEAR(g.Table[6144], -0.25, 1e-6);
}

TEST(YSignalGenerator, SettingsElementRoundTripsAndKeepsItsDefaultsOut) {
  YSignalGenerator a;
  YXmlItem root;
  {
    YArchive store{YArchive::Storing, root.GetOrAddSubItem(YString("Signal"))};
    a.Store(store);
    EXPECT_FALSE(store.item->HasAttribute(YHashedName("value")));
    EXPECT_FALSE(store.item->HasSubItem(YString("Step")));
    EXPECT_FALSE(store.item->HasSubItem(YString("Envelope")));
    EXPECT_TRUE(store.item->HasAttribute(YHashedName("STEPPRESET")));
  }
  a.EditedSettings.Shape = 11.5;
  a.EditedSettings.Smoothness = 0.25;
  a.StepItemCount = 4;
  a.EditedSettings.StepValues[3] = 0.5;
  a.StepTypes[2] = 9;
  YXmlItem* element = root.GetOrAddSubItem(YString("Changed"));
  YArchive store{YArchive::Storing, element};
  a.Store(store);
  YSignalGenerator b;
  YArchive load{0, element};
  b.Store(load);
  EXPECT_DOUBLE_EQ(b.EditedSettings.Shape, 11.5);
  EXPECT_DOUBLE_EQ(b.ActiveSettings.Smoothness, 0.25);
  EXPECT_EQ(b.StepItemCount, 4);
  EXPECT_DOUBLE_EQ(b.EditedSettings.StepValues[3], 0.5);
  EXPECT_DOUBLE_EQ(b.EditedSettings.StepValues[4], 1.0);
  EXPECT_EQ(b.StepTypes[2], 9);
  // A stored count beyond the 32 steps is held to them; a smoothness beyond 1 to 1.
  SetIntAttribute(*element->FindSubItem(YString("Step")), "StepItemCount", 500);
  SetDoubleAttribute(*element, "Smoothness", 3);
  b.Store(load);
  EXPECT_EQ(b.StepItemCount, 32);
  EXPECT_DOUBLE_EQ(b.EditedSettings.Smoothness, 1.0);
}

// The phase map reads the wave at the map's value of each position (a map value of 1 reads
// sample 0); the value map replaces every sample by the map's value at it. Both are off by
// default and leave the wave as it is then.
TEST(YSignalGenerator, ThePhaseAndValueMapsReshapeTheWave) {
  YSignalGenerator plain;
  YSignalGenerator g;
  g.TransformEnable = true;
  g.Transform.SetLine(0, 0.5);
  g.UpdateTable();
  // Half the period stretched over the whole one: sin(pi i / 8191).
  double worst = 0;
  for (int i = 0; i < YSignalGenerator::kTableSize; ++i) {
    worst = std::max(worst, std::fabs(g.Table[i] - std::sin(kTwoPi * 0.5 * i / 8191.0)));
  }
  EXPECT_LT(worst, 1e-6);
  // A map at 1 everywhere reads sample 0 throughout.
  g.Transform.SetLine(1, 1);
  g.Normalize = false;
  g.UpdateTable();
  EXPECT_EQ(g.Table[100], plain.Table[0]);
  g.TransformEnable = false;
  g.AmplitudeTransformEnable = true;
  g.AmplitudeTransform.SetLine(1, -1);
  g.UpdateTable();
  for (int i : {0, 1000, 2048, 5000, 8191}) EXPECT_NEAR(g.Table[i], -plain.Table[i], 1e-7) << i;
  // The defaults are identity lines; the phase map reads position i at 8192 i / 8191, so it
  // stretches the period by one sample.
  YSignalGenerator identity;
  identity.TransformEnable = identity.AmplitudeTransformEnable = true;
  identity.UpdateTable();
  for (int i = 0; i < YSignalGenerator::kTableSize; i += 97) {
    EXPECT_NEAR(identity.Table[i], std::sin(kTwoPi * i / 8191.0), 1e-6) << i;
  }
}

TEST(YSignalGenerator, ShapeOperationsRoundTripUnderOperations) {
  YSignalGenerator a;
  YXmlItem root;
  {
    YArchive store{YArchive::Storing, root.GetOrAddSubItem(YString("Default"))};
    a.Store(store);
    EXPECT_FALSE(store.item->HasSubItem(YString("Operations")));
  }
  YShapeSettings& e = a.EditedSettings;
  e.Phase = 0.25;
  e.Skew = -0.5;
  e.PostEnable = true;
  e.PostScale = 2;
  e.HarmonicLevel[3] = 0.3;
  e.HarmonicPhase[0] = 0.125;
  a.TransformEnable = true;
  a.Transform.GetPoint(1).y = 0.75;
  a.Transform.RefreshModulatedPoints();
  a.Transform.BumpChangeCounter();
  YXmlItem* element = root.GetOrAddSubItem(YString("Changed"));
  {
    YArchive store{YArchive::Storing, element};
    a.Store(store);
  }
  a.CommitSettings();
  a.UpdateTable();
  const YXmlItem* operations = element->FindSubItem(YString("Operations"));
  ASSERT_NE(operations, nullptr);
  EXPECT_DOUBLE_EQ(yxml::ReadDouble(*operations, "Harmonic5", 0), 0.3);
  EXPECT_DOUBLE_EQ(yxml::ReadDouble(*operations, "HarmonicPhase2", 0), 0.125);
  EXPECT_TRUE(operations->HasSubItem(YString("Transform")));
  EXPECT_FALSE(operations->HasSubItem(YString("AmplitudeTransform")));
  EXPECT_FALSE(operations->HasAttribute(YHashedName("FullSkew")));
  YSignalGenerator b;
  YArchive load{0, element};
  b.Store(load);
  EXPECT_DOUBLE_EQ(b.ActiveSettings.Phase, 0.25);
  EXPECT_DOUBLE_EQ(b.EditedSettings.Skew, -0.5);
  EXPECT_TRUE(b.EditedSettings.PostEnable);
  EXPECT_DOUBLE_EQ(b.EditedSettings.PostScale, 2);
  EXPECT_DOUBLE_EQ(b.EditedSettings.HarmonicLevel[3], 0.3);
  EXPECT_TRUE(b.TransformEnable);
  EXPECT_DOUBLE_EQ(b.Transform.GetPoint(1).y, 0.75);
  for (int i = -1; i <= YSignalGenerator::kTableSize + 1; i += 64) EXPECT_EQ(b.Table[i], a.Table[i]) << i;
  // A load without "Operations" (an element stored before they were kept) takes the defaults.
  element->FindSubItem(YString("Operations"))->Delete();
  b.Store(load);
  EXPECT_EQ(b.EditedSettings.Phase, 0);
  EXPECT_FALSE(b.TransformEnable);
  EXPECT_EQ(b.Transform.GetPointCount(), 2);
  EXPECT_FALSE(element->HasSubItem(YString("Operations")));
}

TEST(YADSR, TheDefaultCurveAndAVoiceThroughIt) {
  YADSR adsr;
  adsr.SampleRate = 48000;
  adsr.Rebuild();
  const double kPositions[6] = {0, 480, 480, 960, 3360, 5760};
  const YADSRCurve& curve = adsr.Curve;
  const double positions[6] = {curve.DelayEnd,  curve.AttackEnd,    curve.HoldEnd,
                               curve.DecayEnd,  curve.ReleaseStart, curve.ReleaseEnd};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(positions[i], kPositions[i]) << i;
  const struct {
    double time;
    double level;
  } kLevels[] = {{0, 0}, {240, 0.5}, {480, 1}, {720, 0.75}, {960, 0.5}, {2000, 0.5}, {4560, 0.25}, {6000, 0}};
  for (const auto& c : kLevels) EXPECT_NEAR(adsr.Evaluate(c.time), c.level, 1e-12) << c.time;
  YADSRVoice voice;
  YADSR::ResetVoice(voice);
  EXPECT_DOUBLE_EQ(adsr.AdvanceVoice(voice, 64), 0.0);
  adsr.Trigger(voice, 0);
  for (int i = 0; i < 100; ++i) adsr.AdvanceVoice(voice, 64);
  EXPECT_NEAR(adsr.AdvanceVoice(voice, 64), 0.5, 1e-12);
  // The release continues from the level reached, here the sustain level; it starts once the
  // step that ends its countdown is over.
  adsr.Release(voice, 0);
  EXPECT_NEAR(adsr.AdvanceVoice(voice, 1200), 0.5, 1e-12);
  EXPECT_NEAR(adsr.AdvanceVoice(voice, 1200), 0.5, 1e-12);
  EXPECT_NEAR(adsr.AdvanceVoice(voice, 1200), 0.25, 1e-12);
}

}  // namespace
