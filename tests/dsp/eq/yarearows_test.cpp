/*
 * Checks how YAreaRows writes itself to an XML item and reads itself back through StoreAreas, one
 * method whose direction follows the archive it is given. The storing tests fill rows in memory,
 * store them and compare attribute names, texts and child order. The loading tests go from literal
 * XML through the local Load helper to the fields, and the round trip loads the very item it has
 * just stored. Names and texts are compared exactly, so a new default, attribute order or number
 * format shows up here.
 */
#include "dsp/eq/yarearows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eq_xml_util.h"

namespace {

using eqtest::Attr;
using eqtest::AttributeNames;
using eqtest::Child;
using eqtest::ChildNames;
using eqtest::Loading;
using eqtest::ParseXml;
using eqtest::Storing;

// eqtest::Load goes through Store, while the rows are read with StoreAreas, so they need their own
// loader. The target comes from the caller, which lets a test load over earlier contents.
void Load(YAreaRows& rows, const std::string& xml) {
  YXmlItem item;
  ParseXml(item, xml);
  YArchive archive = Loading(item);
  rows.StoreAreas(archive);
}

TEST(AreaRowsTest, DefaultsStoreOnlyTheAreas) {
  YAreaRows rows;
  // A new display maximizes its rows, which the stored form counts as a setting.
  EXPECT_TRUE(rows.MaximizeRows);
  YXmlItem constructed;
  YArchive storeConstructed = Storing(constructed);
  rows.StoreAreas(storeConstructed);
  EXPECT_EQ(AttributeNames(constructed), (std::vector<std::string>{"MaximizeRows"}));

  // Switching off the one setting that was written must leave no attribute at all.
  rows.MaximizeRows = false;
  rows.Items.Add(new YAreaRow());
  rows.Items.Add(new YAreaRow());
  YXmlItem item;
  YArchive store = Storing(item);
  rows.StoreAreas(store);
  EXPECT_TRUE(AttributeNames(item).empty());
  EXPECT_EQ(ChildNames(item), (std::vector<std::string>{"Item", "Item"}));
  // Two children share this name; both rows are at their defaults, so either one serves.
  YXmlItem& area = Child(item, "Item");
  // Unlike the settings above, an area writes these five attributes even at default values.
  EXPECT_EQ(AttributeNames(area),
            (std::vector<std::string>{"Color", "Enabled", "Row", "Height", "Name"}));
  EXPECT_EQ(Attr(area, "Color"), "FF000064");
  EXPECT_EQ(Attr(area, "Enabled"), "1");
  EXPECT_EQ(Attr(area, "Row"), "0");
  EXPECT_EQ(Attr(area, "Height"), "1");
  EXPECT_EQ(Attr(area, "Name"), "Undefined");
  // Both edges at their default: empty value children.
  EXPECT_EQ(ChildNames(area), (std::vector<std::string>{"Min", "Max"}));
  EXPECT_TRUE(AttributeNames(Child(area, "Min")).empty());
  EXPECT_TRUE(AttributeNames(Child(area, "Max")).empty());
}

TEST(AreaRowsTest, SettingsAndAreasRoundTrip) {
  YAreaRows rows;
  rows.RowHeight = 14;
  rows.FromTop = true;
  rows.InvertRows = true;
  rows.Alpha = 0.25;
  rows.BorderAlpha = 0.75;
  auto* area = new YAreaRow();
  area->Name = YString("Bass");
  area->Min = 1.7;
  area->Max = 2.301029995663981;
  area->Color = 0x80123456u;
  area->Row = 3;
  area->Height = 2;
  area->Flags = 0;
  rows.Items.Add(area);
  YXmlItem item;
  YArchive store = Storing(item);
  rows.StoreAreas(store);
  // The text puts alpha last, the field puts it first: 0x80123456 becomes 123456 followed by 80.
  EXPECT_EQ(Attr(Child(item, "Item"), "Color"), "12345680");
  // Ten significant digits.
  EXPECT_EQ(Attr(Child(Child(item, "Item"), "Max"), "value"), "2.301029996");

  // The two rows added here must vanish, since loading replaces the list: the count checked below
  // is 1, not 3.
  YAreaRows back;
  back.Items.Add(new YAreaRow());
  back.Items.Add(new YAreaRow());
  YArchive load = Loading(item);
  back.StoreAreas(load);
  EXPECT_EQ(back.RowHeight, 14);
  EXPECT_TRUE(back.FromTop);
  EXPECT_TRUE(back.InvertRows);
  EXPECT_TRUE(back.MaximizeRows);
  EXPECT_EQ(back.Alpha, 0.25);
  EXPECT_EQ(back.BorderAlpha, 0.75);
  ASSERT_EQ(back.Items.GetCount(), 1);
  const YAreaRow& b = *back.Items[0];
  EXPECT_EQ(testutil::S(b.Name), "Bass");
  EXPECT_EQ(b.Min, 1.7);
  // Max was rounded to 2.301029996 when stored, about 3.4e-10 away, so only a near match is
  // possible; 1.7 survives exactly.
  EXPECT_NEAR(b.Max, 2.301029995663981, 1e-9);
  EXPECT_EQ(b.Color, 0x80123456u);
  EXPECT_EQ(b.Row, 3);
  EXPECT_EQ(b.Height, 2);
  EXPECT_EQ(b.Flags, 0);
}

TEST(AreaRowsTest, AlphaWithinTheToleranceIsNotWritten) {
  // The tolerance around the default 0.5 lies between 1e-11 and 1e-9.
  const struct {
    double alpha;
    bool written;
  } cases[] = {{0.5, false}, {0.5 + 1e-11, false}, {0.5 + 1e-9, true}, {0.5 - 1e-9, true}};
  for (const auto& c : cases) {
    YAreaRows rows;
    rows.MaximizeRows = false;
    rows.Alpha = c.alpha;
    YXmlItem item;
    YArchive store = Storing(item);
    rows.StoreAreas(store);
    EXPECT_EQ(Attr(item, "Alpha") != "-", c.written) << c.alpha - 0.5;
    EXPECT_EQ(Attr(item, "BorderAlpha"), "-");
  }
}

TEST(AreaRowsTest, LoadFallsBackToTheDefaults) {
  YAreaRows rows;
  rows.RowHeight = 3;
  rows.Alpha = 0.1;
  rows.Items.Add(new YAreaRow());
  // Missing settings are reset, not kept. MaximizeRows becomes false although a new object has
  // true, which fits the storing side: it is left out when false.
  Load(rows, "<Areas/>");
  EXPECT_EQ(rows.Items.GetCount(), 0);
  EXPECT_EQ(rows.RowHeight, 20);
  EXPECT_EQ(rows.Alpha, 0.5);
  EXPECT_FALSE(rows.MaximizeRows);

  Load(rows, "<Areas><Item/><Item Row=\"2\" Height=\"3\" Name=\"Mid\" Enabled=\"0\">"
             "<Min value=\"0.5\"/><Max value=\"9\"/></Item><Other/></Areas>");
  ASSERT_EQ(rows.Items.GetCount(), 2);
  const YAreaRow& plain = *rows.Items[0];
  EXPECT_EQ(plain.Row, 0);
  EXPECT_EQ(plain.Height, 1);
  EXPECT_EQ(testutil::S(plain.Name), "Undefined");
  EXPECT_EQ(plain.Flags, 1);
  EXPECT_EQ(plain.Min, YAreaRow::kDefaultEdge);
  EXPECT_EQ(plain.Max, YAreaRow::kDefaultEdge);
  // No colour: opaque black.
  EXPECT_EQ(plain.Color, 0xFF000000u);
  const YAreaRow& mid = *rows.Items[1];
  EXPECT_EQ(mid.Row, 2);
  EXPECT_EQ(mid.Height, 3);
  EXPECT_EQ(testutil::S(mid.Name), "Mid");
  EXPECT_EQ(mid.Flags, 0);
  // Edges are clamped into the frequency range.
  EXPECT_EQ(mid.Min, YAreaRow::kMinEdge);
  EXPECT_EQ(mid.Max, YAreaRow::kMaxEdge);
}

TEST(AreaRowsTest, ColorTexts) {
  const struct {
    // Six digits carry no alpha and load as opaque, so FF0000 gives 0xFFFF0000.
    const char* text;
    uint32_t color;
  } cases[] = {{"FF000064", 0x64FF0000u}, {"FF0000", 0xFFFF0000u}, {"", 0xFF000000u}};
  for (const auto& c : cases) {
    YAreaRows rows;
    Load(rows, std::string("<Areas><Item Color=\"") + c.text + "\"/></Areas>");
    ASSERT_EQ(rows.Items.GetCount(), 1);
    EXPECT_EQ(rows.Items[0]->Color, c.color) << c.text;
  }
}

}  // namespace
