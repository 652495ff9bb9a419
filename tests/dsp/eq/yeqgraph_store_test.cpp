/*
 * Checks how an EQ graph travels to and from XML: which attributes and child elements a save
 * writes, and what a load does with missing, unknown or out-of-range values. SideChainEq builds a
 * graph in a known state. One Store call on the graph serves both directions, because the archive
 * passed to it, from Storing or from Loading, decides whether values are written or read. Tests
 * therefore either save into an item and inspect it, or load text and inspect the graph. The last
 * tests take a loaded graph on to its filter design and look up the slope names directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/ykeywordtable.h"
#include "core/ystring.h"
#include "dsp/eq/yeqgraph.h"
#include "eq_xml_util.h"

namespace {

using eqtest::Attr;
using eqtest::AttributeNames;
using eqtest::Child;
using eqtest::ChildNames;
using eqtest::Loading;
using eqtest::ParseXml;
using eqtest::Storing;

// The side chain's EQ: six bands and both cut stages' settings.
struct SideChainEq {
  // With cuts false the four cut pointers are left as the graph made them, which the first test
  // uses for a graph that has no cut settings to write. BandCount is set before ResetBands so that
  // the reset lays out six bands.
  explicit SideChainEq(bool cuts = true) {
    graph.BandCount = 6;
    graph.ResetBands(false);
    if (cuts) {
      graph.HighPassFrequency = std::make_unique<YEqCutFrequency>();
      graph.HighPassType = std::make_unique<YEqCutType>();
      graph.LowPassFrequency = std::make_unique<YEqCutFrequency>();
      graph.LowPassType = std::make_unique<YEqCutType>();
      // Frequencies start at their defaults, so a save leaves them out. The slope code 2 is
      // written as "HP 12" or "LP 12".
      graph.HighPassFrequency->value = kEqHighPassDefault;
      graph.LowPassFrequency->value = kEqLowPassDefault;
      graph.HighPassType->value = 2;
      graph.LowPassType->value = 2;
    }
  }
  void Load(const std::string& xml) { eqtest::Load(graph, xml); }
  void Save(YXmlItem& item) {
    YArchive archive = Storing(item);
    graph.Store(archive);
  }
  YEqGraph graph;
};

// Cut frequencies at their defaults and a false AutoListenEnabled leave no attribute, whereas both
// slopes are written even when unchanged. Each band gets a point whether or not it was edited.
TEST(EqGraphStoreTest, DefaultsWriteTheGraphTheAreasAndBothSlopes) {
  SideChainEq eq;
  YXmlItem item;
  eq.Save(item);
  EXPECT_EQ(ChildNames(item), (std::vector<std::string>{"Graph", "Areas"}));
  EXPECT_EQ(AttributeNames(item), (std::vector<std::string>{"HighPassType", "LowPassType"}));
  EXPECT_EQ(Attr(item, "HighPassType"), "HP 12");
  EXPECT_EQ(Attr(item, "LowPassType"), "LP 12");
  EXPECT_EQ(ChildNames(Child(item, "Graph")), std::vector<std::string>(6, "point"));

  // Without the cut settings nothing of them is written.
  SideChainEq bare(false);
  // Switched on so that one attribute is expected: the list then shows both that true is written
  // and that the four cut settings are skipped.
  bare.graph.AutoListenEnabled = true;
  YXmlItem bareItem;
  bare.Save(bareItem);
  EXPECT_EQ(AttributeNames(bareItem), (std::vector<std::string>{"AutoListenEnabled"}));
}

TEST(EqGraphStoreTest, RoundTrip) {
  SideChainEq eq;
  eq.graph.AutoListenEnabled = true;
  // The values differ from those a new SideChainEq starts with, so finding them in the second
  // graph proves that they came through the item. Codes 11 and 0 are the two ends of the slope
  // table.
  eq.graph.HighPassFrequency->value = 1.8;
  eq.graph.HighPassType->value = 11;
  eq.graph.LowPassFrequency->value = 3.9;
  eq.graph.LowPassType->value = 0;
  YEqBand& band = *eq.graph.Bands[1];
  band.Enabled = true;
  band.Y = 5.5;
  band.Type = YEqBandType::Notch;
  eq.graph.Bands[3]->Enabled = false;
  auto* area = new YAreaRow();
  area->Row = 2;
  eq.graph.Areas.Items.Add(area);
  YXmlItem item;
  eq.Save(item);
  EXPECT_EQ(Attr(item, "HighPassType"), "HP 120");
  EXPECT_EQ(Attr(item, "LowPassType"), "Off");

  SideChainEq back;
  YArchive archive = Loading(item);
  back.graph.Store(archive);
  EXPECT_TRUE(back.graph.AutoListenEnabled);
  // The comparison is exact, so the text form has to keep enough digits for 1.8 and 3.9 to read
  // back as the same doubles.
  EXPECT_EQ(back.graph.HighPassFrequency->value, 1.8);
  EXPECT_EQ(back.graph.HighPassType->value, 11);
  EXPECT_EQ(back.graph.LowPassFrequency->value, 3.9);
  EXPECT_EQ(back.graph.LowPassType->value, 0);
  ASSERT_EQ(back.graph.Bands.GetCount(), 6);
  for (int32_t i = 0; i < 6; ++i) {
    const YEqBand& a = *eq.graph.Bands[i];
    const YEqBand& b = *back.graph.Bands[i];
    EXPECT_EQ(b.Enabled, a.Enabled) << i;
    EXPECT_EQ(b.X, a.X) << i;
    EXPECT_EQ(b.Y, a.Y) << i;
    EXPECT_EQ(b.Type, a.Type) << i;
    // CurrentY is no separate stored value to compare with the first graph; after a load it has to
    // equal the target Y that was just read.
    EXPECT_EQ(b.CurrentY, b.Y) << i;
  }
  ASSERT_EQ(back.graph.Areas.Items.GetCount(), 1);
  EXPECT_EQ(back.graph.Areas.Items[0]->Row, 2);
}

TEST(EqGraphStoreTest, TwoStoredPointsLeaveTheOtherBandsOff) {
  SideChainEq eq;
  // All bands start enabled so that a disabled band afterwards must be the work of the load.
  // Points go to bands by position, and a point without an Enabled attribute, like the first one
  // here, turns its band on.
  for (YEqBand* band : eq.graph.Bands) band->Enabled = true;
  eq.Load("<SideChainEq><Graph><point X=\"2\" Y=\"30\"/><point X=\"3\" Enabled=\"0\"/></Graph>"
          "</SideChainEq>");
  const YEqGraph& g = eq.graph;
  ASSERT_EQ(g.Bands.GetCount(), 6);
  EXPECT_TRUE(g.Bands[0]->Enabled);
  EXPECT_EQ(g.Bands[0]->X, 2);
  EXPECT_EQ(g.Bands[0]->Y, 24);  // clamped
  EXPECT_EQ(g.Bands[0]->CurrentY, 24);
  EXPECT_FALSE(g.Bands[1]->Enabled);
  for (int32_t i = 2; i < 6; ++i) EXPECT_FALSE(g.Bands[i]->Enabled) << i;
  // The bands not in the graph keep their default layout.
  EXPECT_EQ(g.Bands[5]->Type, YEqBandType::HighShelf);

  // A load without "Graph" switches every band off.
  eq.Load("<SideChainEq/>");
  for (int32_t i = 0; i < 6; ++i) EXPECT_FALSE(g.Bands[i]->Enabled) << i;
}

TEST(EqGraphStoreTest, LoadedCountsBeyondTheDesignAreClamped) {
  // Stored files are user data: section and harmonic counts come back within 0 to 16.
  SideChainEq eq;
  // Each attribute is pushed past both ends of its range. 2147483647 is the largest int32_t, so a
  // limit that added one before comparing would overflow.
  eq.Load("<SideChainEq><Graph>"
          "<point X=\"2\" Order=\"100000\" Harmonics.MaxCount=\"-5\"/>"
          "<point X=\"3\" Order=\"-2\" Harmonics.MaxCount=\"2147483647\"/>"
          "</Graph></SideChainEq>");
  const YEqGraph& g = eq.graph;
  EXPECT_EQ(g.Bands[0]->Order, kEqHarmonicFlags);
  EXPECT_EQ(g.Bands[0]->HarmonicsMaxCount, 0);
  EXPECT_EQ(g.Bands[1]->Order, 0);
  EXPECT_EQ(g.Bands[1]->HarmonicsMaxCount, kEqHarmonicFlags);
}

TEST(EqGraphStoreTest, CutSettingsLoad) {
  // The codes start at 5 and 7, which no fallback gives, so three outcomes can be told apart. A
  // known name gives its table index ("hp 24" is 3), an unknown one such as "HP 11" gives 2, and a
  // missing attribute leaves 5 or 7 in place. A high-pass name in the low-pass attribute counts as
  // unknown.
  const struct {
    const char* attributes;
    int32_t highPass;
    int32_t lowPass;
  } cases[] = {
      {"HighPassType=\"hp 24\" LowPassType=\"LP 96\"", 3, 9},
      {"HighPassType=\"\" LowPassType=\"\"", 2, 2},
      {"HighPassType=\"HP 11\" LowPassType=\"HP 24\"", 2, 2},
      {"HighPassType=\"OFF\"", 0, 7},
      {"", 5, 7},
  };
  for (const auto& c : cases) {
    SideChainEq eq;
    eq.graph.HighPassType->value = 5;
    eq.graph.LowPassType->value = 7;
    eq.Load(std::string("<SideChainEq ") + c.attributes + "/>");
    EXPECT_EQ(eq.graph.HighPassType->value, c.highPass) << c.attributes;
    EXPECT_EQ(eq.graph.LowPassType->value, c.lowPass) << c.attributes;
  }

  SideChainEq eq;
  eq.graph.HighPassFrequency->value = 2;
  eq.graph.LowPassFrequency->value = 3;
  eq.graph.AutoListenEnabled = true;
  // Missing frequencies and a missing AutoListenEnabled go back to their defaults, unlike the
  // slope codes above, which keep the value they had.
  eq.Load("<SideChainEq/>");
  EXPECT_EQ(eq.graph.HighPassFrequency->value, kEqHighPassDefault);
  EXPECT_EQ(eq.graph.LowPassFrequency->value, kEqLowPassDefault);
  EXPECT_FALSE(eq.graph.AutoListenEnabled);
  eq.Load("<SideChainEq HighPassF=\"1.5\" LowPassF=\"4.1\" AutoListenEnabled=\"1\"/>");
  EXPECT_EQ(eq.graph.HighPassFrequency->value, 1.5);
  EXPECT_EQ(eq.graph.LowPassFrequency->value, 4.1);
  EXPECT_TRUE(eq.graph.AutoListenEnabled);
}

TEST(EqGraphStoreTest, CutFrequenciesNearTheirDefaultsAreNotWritten) {
  SideChainEq eq;
  // The save treats a tiny difference as equal to the default: 5e-11 is left out and 2e-10 is
  // written, so the limit lies between them. Attr gives "-" for an attribute that is not there.
  eq.graph.HighPassFrequency->value = kEqHighPassDefault + 5e-11;
  eq.graph.LowPassFrequency->value = kEqLowPassDefault - 2e-10;
  YXmlItem item;
  eq.Save(item);
  EXPECT_EQ(Attr(item, "HighPassF"), "-");
  EXPECT_NE(Attr(item, "LowPassF"), "-");
}

TEST(EqGraphStoreTest, StoreBandsReplacesTheChildrenAndCountsTheLoadedPoints) {
  SideChainEq eq;
  YXmlItem graph;
  // StoreBands works on the graph element itself, not on its parent. Both children already present
  // have to go, or the saved list would hold more than the six points.
  ParseXml(graph, "<Graph><old/><point/></Graph>");
  YArchive store = Storing(graph);
  eq.graph.StoreBands(store);
  EXPECT_EQ(ChildNames(graph), std::vector<std::string>(6, "point"));

  // More points than bands: the extra points are ignored.
  YXmlItem many;
  ParseXml(many, "<Graph><point/><point/><point/><point/><point/><point/><point/><point/>"
                 "</Graph>");
  YArchive load = Loading(many);
  // The result counts the points that found a band, here 6 of 8, and the band list does not grow
  // for the rest.
  EXPECT_EQ(eq.graph.TransferBandPoints(load, "point"), 6);
  EXPECT_EQ(eq.graph.Bands.GetCount(), 6);
}

}  // namespace

// A damaged state with a harmonics depth far beyond its parameter's range once grew the
// harmonic series' gain past any float: the sections came out infinite and the detector
// signal NaN.
TEST(EqGraphStoreTest, AnOutOfRangeHarmonicsDepthStillDesignsFiniteSections) {
  SideChainEq eq;
  // Each harmonic multiplies the gain by the depth, so an unlimited 5.5 would take 24 dB to 132,
  // 726, 3993 and 21961 dB, beyond what a double holds as a factor. The tiny step of 0.01
  // semitones keeps the frequencies almost in place, so the Nyquist frequency does not end the
  // series early.
  eq.Load("<SideChain><Graph><point X=\"2.2\" Y=\"24\" Harmonics.Depth=\"5.5\" "
          "Harmonics.Semitones=\"0.01\"/></Graph></SideChain>");
  // The rate has to be set first, since UpdateFilters designs nothing without one.
  eq.graph.SetSampleRate(1, 48000);
  eq.graph.UpdateFilters();
  // More than one section shows that harmonics were designed; without this check the loop could
  // pass on an empty list.
  ASSERT_GT(eq.graph.FilterCount, 1);
  for (int32_t i = 0; i < eq.graph.FilterCount; ++i) {
    const YEqFilter& f = *eq.graph.Filters[i];
    for (double v : {f.b0, f.b1, f.b2, f.fa1, f.fa2}) EXPECT_TRUE(std::isfinite(v)) << i;
  }
}

TEST(EqSlopeNames, TwelveNameTablesIgnoreCase) {
  static YKeywordTable<12> highPass(kEqHighPassSlopeNames);
  static YKeywordTable<12> lowPass(kEqLowPassSlopeNames);
  // Find gives the slope code, or -1 when the name is not in that table. "Off" is entry 0 of both
  // tables. "HP 1200" begins with the valid "HP 120" and still must not match, so whole names are
  // compared.
  const struct {
    const char* text;
    int32_t highPass;
    int32_t lowPass;
  } cases[] = {
      {"hp 12", 2, -1}, {"HP 11", -1, -1}, {"Off", 0, 0},    {"lp 120", -1, 11},
      {"HP 120", 11, -1}, {"LP 6", -1, 1}, {"HP 1200", -1, -1}, {"", -1, -1},
  };
  for (const auto& c : cases) {
    const YString text = YString::ConstructFromAscii(c.text);
    EXPECT_EQ(highPass.Find(text), c.highPass) << c.text;
    EXPECT_EQ(lowPass.Find(text), c.lowPass) << c.text;
  }
}
