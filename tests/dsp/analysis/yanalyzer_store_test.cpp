// The analyzer's settings element: save, load and save again give the same text; loading an
// empty element gives the defaults; hostile values are held to what the analysis can run.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>
#include <string>

#include "dsp/analysis/yanalyzer.h"
#include "io/yarchive.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

using testutil::U;

// An analyzer as a module owner configures it.
void Configure(Analyzer& a) {
  // This clears the four bits of 0x36 and sets 0x24 of them again; the other bits stay as
  // constructed. The source bits make Source count: with them an absent Source loads as 3, without
  // them even a stored 4 loads as 0.
  a.Flags = static_cast<uint8_t>((a.Flags & ~0x36) | 0x24);
  a.Source = 2;
  a.Alpha = a.AlphaDefault = 0.4f;
}

std::string Text(const YXmlItem& item) {
  YMemoryStream stream;
  YXmlItem::WriteXml(item, stream, false, false);
  return std::string(reinterpret_cast<const char*>(stream.GetData()),
                     static_cast<size_t>(stream.GetSize()));
}

void Parse(YXmlItem& item, const std::string& text) {
  YMemoryStream stream;
  stream.Write(text.data(), static_cast<int64_t>(text.size()));
  // Writing leaves the position behind the text, and reading has to start at its beginning.
  stream.Seek(0, 0);
  YXmlItem::ReadXml(item, stream);
}

// Store works both ways: the Storing flag makes it write into the element, while Load passes 0 and
// the same call reads. The root gets its name here because it is written out as the tag.
std::string Save(Analyzer& a) {
  YXmlItem root;
  root.name = U("Analyzer");
  YArchive archive{YArchive::Storing, &root};
  a.Store(archive);
  return Text(root);
}

void Load(Analyzer& a, const std::string& text) {
  YXmlItem root;
  Parse(root, text);
  YArchive archive{0, &root};
  a.Store(archive);
}

TEST(AnalyzerStore, SaveLoadSaveGivesTheSameText) {
  Analyzer a;
  Configure(a);
  a.Slope = 4.5;
  a.AnalyzerChannelMode = 3;
  a.WindowType = 3;
  a.SuperResolution = true;
  a.Smoothness = 0.2;
  a.TraceEnabled[2] = true;
  a.TraceStyles[1].Fill = 0.5f;
  a.TraceStyles[3].Color1 = 0xFF102030;
  a.ComparisonEnable = true;
  for (int32_t i = 0; i < kDisplayPoints; ++i) a.ComparisonCurve[i] = 0.001f * i;
  a.SonogramEnabled = true;
  a.SonogramAlpha = 0.5f;
  a.SonogramColors[2] = 0xFF00FF00;
  a.AxisColor = 0x80FFFFFF;
  a.Zoom.MinX = 0.25;
  const std::string first = Save(a);
  Analyzer b;
  // The second analyzer gets the same owner set-up, since the source bits and AlphaDefault steer
  // what a load gives.
  Configure(b);
  Load(b, first);
  EXPECT_EQ(Save(b), first);
  EXPECT_EQ(b.AnalyzerChannelMode, 3);
  EXPECT_EQ(b.WindowType, 3);
  EXPECT_FLOAT_EQ(b.ComparisonCurve[1000], 1.0f);
  EXPECT_EQ(b.SonogramColors[2], 0xFF00FF00u);
  // Choices are stored by name, not by number: window 3 as Blackman, channel mode 3 as Left and
  // right.
  for (const char* key : {"WindowType=\"Blackman\"", "AnalyzerChannelMode=\"Left and right\"",
                          "<SmoothnessEnv", "<Prefiltering", "<Comparison", "<Colors"}) {
    EXPECT_NE(first.find(key), std::string::npos) << key;
  }
}

TEST(AnalyzerStore, AnEmptyElementLoadsTheDefaults) {
  Analyzer a;
  Configure(a);
  // The settings are first moved off their defaults, so the test shows that a missing attribute
  // resets a value instead of leaving it. Alpha comes from the owner's AlphaDefault, 0.4.
  a.Slope = 1;
  a.TraceEnabled[0] = false;
  a.TraceEnabled[1] = true;
  a.RainbowEnabled = true;
  Load(a, "<Analyzer/>");
  EXPECT_EQ(a.Source, 3);
  EXPECT_DOUBLE_EQ(a.Slope, 3.0);
  EXPECT_DOUBLE_EQ(a.Smoothness, 0.01);
  EXPECT_FALSE(a.RainbowEnabled);
  EXPECT_FLOAT_EQ(a.Alpha, 0.4f);
  EXPECT_EQ(a.FFTSizePow, 12);
  EXPECT_EQ(a.WindowType, 2);
  EXPECT_TRUE(a.TraceEnabled[0]);
  EXPECT_FALSE(a.TraceEnabled[1]);
  EXPECT_EQ(a.SmoothingBank.SmoothnessEnv.GetPointCount(), 2);
  EXPECT_EQ(a.SonogramColors[1], kDefaultSonogramColors[1]);
}

TEST(AnalyzerStore, SourceIsZeroWithoutASourceMode) {
  Analyzer a;
  Load(a, "<Analyzer Source=\"4\"/>");
  EXPECT_EQ(a.Source, 0);
}

TEST(AnalyzerStore, OlderSizeKeysReplaceTheNewOnes) {
  Analyzer a;
  // FFTSize and Overlap hold plain sizes and win over the exponents: 2048 is 2^11, so the stored
  // 13 is dropped, and 8 is 2^3.
  Load(a, "<Analyzer FFTSize=\"2048\" FFTSizePow=\"13\" Overlap=\"8\"/>");
  EXPECT_EQ(a.FFTSizePow, 11);
  EXPECT_EQ(a.OverlapPow, 3);
  Load(a, "<Analyzer ComparisonEnable=\"1\" ShowComparison=\"0\"/>");
  EXPECT_FALSE(a.ComparisonEnable);
  // Names match without regard to case; an unknown one gives the default, here window 2.
  Load(a, "<Analyzer AnalyzerChannelMode=\"LEFT AND RIGHT\" WindowType=\"Square\"/>");
  EXPECT_EQ(a.AnalyzerChannelMode, 3);
  EXPECT_EQ(a.WindowType, 2);
}

struct Hostile {
  const char* element;
  int32_t fftSizePow;
  int32_t overlapPow;
  int32_t resolutiondB;
};

class AnalyzerHostile : public ::testing::TestWithParam<Hostile> {};

// Together the rows show the ranges: FFTSizePow 30 becomes 16 and FFTSize 1 becomes exponent 8,
// ResolutiondB stays within -200 .. -10, and OverlapPow stops at 11 for exponent 12, or at 10 with
// super resolution. Setup comes after the load because it sizes the analysis from the held values.
TEST_P(AnalyzerHostile, LoadingClampsAndTheAnalysisStillRuns) {
  Analyzer a;
  a.EnableWhenHidden = true;
  Load(a, GetParam().element);
  EXPECT_EQ(a.FFTSizePow, GetParam().fftSizePow);
  EXPECT_EQ(a.OverlapPow, GetParam().overlapPow);
  EXPECT_EQ(a.ResolutiondB, GetParam().resolutiondB);
  a.Setup(48000);
  // The framing moves on: a second of noise runs through in bounded time.
  std::vector<float> x(48000);
  // 7919 shares no factor with 1000, so each 1000 samples step through all 1000 levels from -0.5
  // to 0.499 once, in a scattered order that is the same on every run.
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>((i * 7919) % 1000) / 1000 - 0.5f;
  float* p = x.data();
  a.FeedSource(&p, static_cast<int32_t>(x.size()), 1, -1);
  std::vector<float> out(kDisplayPoints);
  a.GetSpectrum(0, out.data(), 0, 0);
  for (float v : out) ASSERT_TRUE(std::isfinite(v));
}

INSTANTIATE_TEST_SUITE_P(
    Values, AnalyzerHostile,
    ::testing::Values(Hostile{"<Analyzer FFTSizePow=\"30\"/>", 16, 2, -60},
                      Hostile{"<Analyzer FFTSizePow=\"12\" OverlapPow=\"12\"/>", 12, 11, -60},
                      Hostile{"<Analyzer OverlapPow=\"40\" SuperResolution=\"1\"/>", 12, 10, -60},
                      Hostile{"<Analyzer OverlapPow=\"-3\" ResolutiondB=\"-2147483648\"/>", 12, 0, -200},
                      Hostile{"<Analyzer FFTSize=\"1\" ResolutiondB=\"5\"/>", 8, 2, -10},
                      Hostile{"<Analyzer AverageLength=\"1e300\" Smoothness=\"1e9\" MinSmoothness=\"nan\"/>", 12, 2, -60}));

TEST(AnalyzerStore, ACurveOfAnotherLengthIsStretched) {
  Analyzer a;
  a.ComparisonEnable = true;
  YXmlItem root;
  root.name = U("Analyzer");
  YXmlItem* child = root.GetOrAddSubItem(U("Comparison"));
  std::vector<float> stored(512);
  for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<float>(i);
  // 512 floats are 2048 bytes, half the points of a curve. Stretching maps end to end, so point
  // 1023 gets the last stored value, 511.
  child->SetBinaryValue(stored.data(), 512 * 4, false);
  root.SetAttribute(YXmlKey("ComparisonEnable"), [] { YVariant v; v.SetInt32(1); return v; }());
  YArchive archive{0, &root};
  a.Store(archive);
  EXPECT_FLOAT_EQ(a.ComparisonCurve[0], 0.0f);
  EXPECT_FLOAT_EQ(a.ComparisonCurve[1023], 511.0f);
  // Fewer than 4 bytes leave the curve as it was.
  child->SetBinaryValue("ab", 2, false);
  YArchive again{0, &root};
  a.Store(again);
  EXPECT_FLOAT_EQ(a.ComparisonCurve[1023], 511.0f);
}

}  // namespace
