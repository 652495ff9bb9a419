/*
 * Checks how a YEqBand and a YEqBandList are stored to XML and loaded again through Store, which
 * works in both directions depending on the archive. Storing leaves out what is at its default, so
 * loading has to supply those defaults itself. Most tests pass a short XML text through
 * eqtest::Load and look at the resulting fields; the others store a band first and load from the
 * same item. Table-driven cases cover the limits: numbers out of range, unknown type names and
 * values too large for a double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "dsp/eq/yeqband.h"
#include "eq_xml_util.h"

namespace {

using eqtest::Attr;
using eqtest::AttributeNames;
using eqtest::ChildNames;
using eqtest::Load;
using eqtest::Loading;
using eqtest::ParseXml;
using eqtest::Storing;



TEST(EqBandStoreTest, DefaultBandStoresNothing) {
  YEqBand band;
  YXmlItem item;
  YArchive archive = Storing(item);
  band.Store(archive);
  EXPECT_TRUE(AttributeNames(item).empty());
  EXPECT_TRUE(ChildNames(item).empty());
}

// Each field is moved off its default because a field left alone would not be written and its
// loading would go untested.
TEST(EqBandStoreTest, EveryFieldAwayFromItsDefaultRoundTrips) {
  YEqBand band;
  band.X = 3.25;
  band.Y = -4.5;
  band.Enabled = false;
  band.Width = 0.3;
  band.Type = YEqBandType::BandPass;
  band.Order = 3;
  band.HarmonicsDepth = 0.5;
  band.HarmonicsMaxCount = 4;
  band.HarmonicsSemitones = 7;
  band.HarmonicsLinear = true;
  band.Left = false;
  band.Right = false;
  band.Mute = true;
  band.HarmonicEnabled[2] = false;
  band.HarmonicEnabled[15] = false;
  YXmlItem item;
  YArchive store = Storing(item);
  band.Store(store);
  EXPECT_EQ(AttributeNames(item),
            (std::vector<std::string>{"X", "Y", "Enabled", "q", "type", "Order",
                                      "Harmonics.Depth", "Harmonics.MaxCount",
                                      "Harmonics.Semitones", "Harmonics.Linear", "L", "R",
                                      "Mute"}));
  EXPECT_EQ(Attr(item, "type"), "BandPass");
  EXPECT_EQ(Attr(item, "Enabled"), "0");
  // The width is not stored itself but as q. The way through EqWidthToQ and back costs rounding,
  // hence the tolerance here and for back.Width below.
  EXPECT_NEAR(item.GetRequiredAttribute(YXmlKey("q")).ToDouble(), EqWidthToQ(0.3), 1e-12);
  YXmlItem& harmonics = eqtest::Child(item, "Harmonics");
  // Only switches that are off get an attribute, named after their index.
  EXPECT_EQ(AttributeNames(harmonics), (std::vector<std::string>{"Item2", "Item15"}));
  EXPECT_EQ(Attr(harmonics, "Item2"), "0");

  YEqBand back;
  YArchive load = Loading(item);
  back.Store(load);
  EXPECT_EQ(back.X, 3.25);
  EXPECT_EQ(back.Y, -4.5);
  EXPECT_FALSE(back.Enabled);
  EXPECT_NEAR(back.Width, 0.3, 1e-12);
  EXPECT_EQ(back.Type, YEqBandType::BandPass);
  EXPECT_EQ(back.Order, 3);
  EXPECT_EQ(back.HarmonicsDepth, 0.5);
  EXPECT_EQ(back.HarmonicsMaxCount, 4);
  EXPECT_EQ(back.HarmonicsSemitones, 7);
  EXPECT_TRUE(back.HarmonicsLinear);
  EXPECT_FALSE(back.Left);
  EXPECT_FALSE(back.Right);
  EXPECT_TRUE(back.Mute);
  for (int32_t i = 0; i < kEqHarmonicFlags; ++i) {
    EXPECT_EQ(back.HarmonicEnabled[i], i != 2 && i != 15) << i;
  }
}

TEST(EqBandStoreTest, QCloseToTheDefaultIsNotStored) {
  YEqBand band;
  // The default q is 1 / sqrt(2), about 0.70711. An offset of 5e-6 counts as equal to it and 2e-5
  // does not, so the threshold lies between the two.
  band.Width = EqQToWidth(1 / std::sqrt(2.0) + 5e-6);
  YXmlItem item;
  YArchive store = Storing(item);
  band.Store(store);
  EXPECT_EQ(Attr(item, "q"), "-");
  // Loading into the same band shows that an absent q sets the exact default width; the small
  // offset is lost.
  YArchive load = Loading(item);
  band.Store(load);
  EXPECT_EQ(band.Width, kEqDefaultWidth);

  band.Width = EqQToWidth(1 / std::sqrt(2.0) + 2e-5);
  YXmlItem moved;
  YArchive storeMoved = Storing(moved);
  band.Store(storeMoved);
  EXPECT_NE(Attr(moved, "q"), "-");
}

TEST(EqBandStoreTest, QLoadsAsWidthWithinZeroToOne) {
  // Width falls as q rises: 20 gives 0 and 0.05 gives 1. Values of 40 and -3 both load as 1, so a
  // q above 20 does not stop at the near end, 0.
  const struct {
    const char* q;
    double width;
  } cases[] = {
      {"20", 0}, {"0.05", 1}, {"40", 1}, {"-3", 1}, {"0.70710678118654757", kEqDefaultWidth}};
  for (const auto& c : cases) {
    YEqBand band;
    Load(band, std::string("<point q=\"") + c.q + "\"/>");
    EXPECT_NEAR(band.Width, c.width, 1e-12) << c.q;
  }
}

TEST(EqBandStoreTest, TypeNames) {
  // Names match without regard to case. AllPass, an unknown name, an empty text and a missing
  // attribute all end as Peak.
  const struct {
    const char* xml;
    int32_t type;
  } cases[] = {
      {"<point type=\"Notch\"/>", YEqBandType::Notch},
      {"<point type=\"notch\"/>", YEqBandType::Notch},
      {"<point type=\"HIGHSHELF\"/>", YEqBandType::HighShelf},
      {"<point type=\"AllPass\"/>", YEqBandType::Peak},
      {"<point type=\"Wobble\"/>", YEqBandType::Peak},
      {"<point type=\"\"/>", YEqBandType::Peak},
      {"<point/>", YEqBandType::Peak},
  };
  for (const auto& c : cases) {
    YEqBand band;
    // Starting from LowPass proves that the Peak results were set by the load and not just left
    // over.
    band.Type = YEqBandType::LowPass;
    Load(band, c.xml);
    EXPECT_EQ(band.Type, c.type) << c.xml;
  }
}

TEST(EqBandStoreTest, HarmonicSwitchesFromAttributesAndChildElements) {
  YEqBand band;
  Load(band, "<point><Harmonics Item3=\"0\"/></point>");
  for (int32_t i = 0; i < kEqHarmonicFlags; ++i) EXPECT_EQ(band.HarmonicEnabled[i], i != 3);

  YEqBand child;
  // A switch may also be a child element with a value attribute. Here "0" and an empty text mean
  // off, while "yes" means on.
  Load(child, "<point><Harmonics><Item5 value=\"0\"/><Item6 value=\"\"/>"
              "<Item7 value=\"yes\"/></Harmonics></point>");
  EXPECT_FALSE(child.HarmonicEnabled[5]);
  EXPECT_FALSE(child.HarmonicEnabled[6]);
  EXPECT_TRUE(child.HarmonicEnabled[7]);

  YEqBand missing;
  // A switch element must have its value attribute; without one the load throws instead of
  // assuming a default.
  EXPECT_THROW(Load(missing, "<point><Harmonics><Item5/></Harmonics></point>"), YException);

  // Without the child the switches keep what they were.
  YEqBand kept;
  kept.HarmonicEnabled[9] = false;
  Load(kept, "<point X=\"2\"/>");
  EXPECT_FALSE(kept.HarmonicEnabled[9]);
}

TEST(EqBandStoreTest, LoadSetsTheCurrentValues) {
  YEqBand band;
  band.CurrentX = 1;
  band.CurrentY = 9;
  band.CurrentWidth = 0.1;
  // DynamicGain does not occur in the XML below, so it keeps its 3, and the load still copies it
  // into CurrentDynamicGain.
  band.DynamicGain = 3;
  Load(band, "<point X=\"3.5\" Y=\"-2\" q=\"4\"/>");
  EXPECT_EQ(band.CurrentX, 3.5);
  EXPECT_EQ(band.CurrentY, -2);
  EXPECT_EQ(band.CurrentWidth, band.Width);
  EXPECT_EQ(band.CurrentDynamicGain, 3);
}

TEST(EqBandStoreTest, HarmonicsDepthAndSpacingLoadWithinTheirParameterRanges) {
  // Depth is limited to -1..1 and the spacing to 1..48, so 5.5 becomes 1 and 0 semitones become 1.
  // Numbers beyond the range of a double are not clamped to an end: 1e400 loads as depth 0 and
  // -1e400 as 12 semitones.
  const struct {
    const char* depth;
    const char* semitones;
    double expectedDepth;
    double expectedSemitones;
  } cases[] = {
      {"0.25", "7", 0.25, 7},   {"-0.5", "48", -0.5, 48}, {"5.5", "0", 1, 1},
      {"-3", "100", -1, 48},    {"1e400", "-1e400", 0, 12},
  };
  for (const auto& c : cases) {
    YEqBand band;
    Load(band, std::string("<point Harmonics.Depth=\"") + c.depth + "\" Harmonics.Semitones=\"" +
                   c.semitones + "\"/>");
    EXPECT_EQ(band.HarmonicsDepth, c.expectedDepth) << c.depth;
    EXPECT_EQ(band.HarmonicsSemitones, c.expectedSemitones) << c.semitones;
  }
}

TEST(EqBandStoreTest, ListRoundTripAndClampOnLoad) {
  YEqBandList list;
  for (double x : {1.5, 2.5, 3.5}) {
    auto* band = new YEqBand();
    band->X = x;
    list.Add(band);
  }
  YXmlItem item;
  YArchive store = Storing(item);
  list.Store(store);
  EXPECT_EQ(ChildNames(item), (std::vector<std::string>{"point", "point", "point"}));

  YEqBandList back;
  // This band must be gone after the load, which replaces the list instead of adding to it.
  back.Add(new YEqBand());
  YArchive load = Loading(item);
  back.Store(load);
  ASSERT_EQ(back.GetCount(), 3);
  EXPECT_EQ(back[2]->X, 3.5);

  // Loading the list limits X to kEqXMin..kEqXMax and Y to -24..24. Elements with a name other
  // than point are skipped, so two bands remain.
  Load(back, "<Graph><point X=\"10\" Y=\"-100\"/><other/><point X=\"-1\" Y=\"30\"/></Graph>");
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_EQ(back[0]->X, kEqXMax);
  EXPECT_EQ(back[0]->Y, -24);
  EXPECT_EQ(back[1]->X, kEqXMin);
  EXPECT_EQ(back[1]->Y, 24);

  Load(back, "<Graph/>");
  EXPECT_EQ(back.GetCount(), 0);
}

}  // namespace
