#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "core/yvariant.h"
#include "dsp/envelope/envelope_test_util.h"
#include "dsp/envelope/yenvelope.h"
#include "io/yarchive.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

using testutil::PointRow;
using testutil::S;
using testutil::SetPoints;
using testutil::U;

constexpr uint8_t kDefault = YEnvelopePoint::DefaultFlags;

YVariant Text(const char* text) {
  YVariant v;
  v.SetText(U(text));
  return v;
}
YVariant Int(int32_t value) {
  YVariant v;
  v.SetInt32(value);
  return v;
}
YVariant Double(double value) {
  YVariant v;
  v.SetDouble(value);
  return v;
}

void Save(YEnvelope& e, YXmlItem& item) {
  YArchive archive{YArchive::Storing, &item};
  e.Store(archive, true);
}

void Load(YEnvelope& e, YXmlItem& item, bool validate = true) {
  YArchive archive{0, &item};
  e.Store(archive, validate);
}

// The attribute names of an item, in order.
std::vector<std::string> Names(const YXmlItem& item) {
  std::vector<std::string> names;
  for (const YXmlAttribute* a = item.attributes.first; a != nullptr; a = a->next) {
    names.push_back(S(YString(a->key.name)));
  }
  return names;
}

std::vector<const YXmlItem*> Children(const YXmlItem& item) {
  std::vector<const YXmlItem*> children;
  for (const YXmlItem* c = item.subItems.first; c != nullptr; c = c->next) children.push_back(c);
  return children;
}

// A "Point" child with the given attributes.
YXmlItem* AddPoint(YXmlItem& parent, const std::vector<std::pair<const char*, YVariant>>& attrs) {
  YXmlItem* child = parent.AppendSubItem(YString("Point"));
  for (const auto& [name, value] : attrs) child->SetAttribute(YXmlKey(U(name)), value);
  return child;
}

YEnvelopePoint LoadOnePoint(const std::vector<std::pair<const char*, YVariant>>& attrs) {
  YXmlItem root;
  AddPoint(root, attrs);
  YEnvelope e;
  Load(e, root, false);
  EXPECT_EQ(e.GetPointCount(), 1);
  return e.GetPointCount() > 0 ? e.GetPoint(0) : YEnvelopePoint();
}

TEST(EnvelopeStoreTest, CompactStraightLines) {
  struct Row {
    double a, b;
    int32_t value;  // -1: full form
  };
  const Row rows[] = {{0, 1, 8}, {0.5, 0.5, 5}, {1, 0, 2}, {0, 0, 0}, {1, 0.5, 6}, {0, 0.3, -1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.a);
    YEnvelope e;
    e.SetLine(row.a, row.b);
    YXmlItem item;
    Save(e, item);
    if (row.value < 0) {
      EXPECT_EQ(Children(item).size(), 2u);
      EXPECT_FALSE(item.HasAttribute("ENVPRESET"));
    } else {
      EXPECT_EQ(Names(item), std::vector<std::string>{"ENVPRESET"});
      EXPECT_EQ(item.GetRequiredAttribute("ENVPRESET").ToInt(), row.value);
      EXPECT_EQ(Children(item).size(), 0u);
    }
    YEnvelope back;
    SetPoints(back, {{0.3, 0.3}, {0.4, 0.4}, {0.6, 0.6}});
    Load(back, item);
    ASSERT_EQ(back.GetPointCount(), 2);
    EXPECT_EQ(back.GetPoint(0).x, 0.0);
    EXPECT_NEAR(back.GetPoint(0).y, row.a, 1e-15);
    EXPECT_EQ(back.GetPoint(1).x, 1.0);
    EXPECT_NEAR(back.GetPoint(1).y, row.b, 1e-15);
    EXPECT_EQ(back.GetPoint(0).Flags, 0x8D);
  }

  // Settings of the editor, a locked line and a Y-fixed line need the full form; a line that
  // is merely selected does not.
  auto formOf = [](auto change) {
    YEnvelope e;
    e.SetLine(0, 1);
    change(e);
    YXmlItem item;
    Save(e, item);
    return Children(item).size();
  };
  EXPECT_EQ(formOf([](YEnvelope& e) { e.SnapToGridX = true; }), 2u);
  EXPECT_EQ(formOf([](YEnvelope& e) { e.OverrideUnitsY = 4; }), 2u);
  EXPECT_EQ(formOf([](YEnvelope& e) { e.StoreRanges = true; }), 2u);
  EXPECT_EQ(formOf([](YEnvelope& e) { e.GetPoint(0).Flags |= YEnvelopePoint::Locked; }), 2u);
  EXPECT_EQ(formOf([](YEnvelope& e) { e.GetPoint(1).Flags |= YEnvelopePoint::FixedY; }), 2u);
  EXPECT_EQ(formOf([](YEnvelope& e) { e.GetPoint(0).c = 0.5; }), 2u);
  EXPECT_EQ(formOf([](YEnvelope& e) { e.GetPoint(1).SmoothX1 = 0.5; }), 2u);
  EXPECT_EQ(formOf([](YEnvelope& e) { e.SelectAll(); }), 0u);
  // The second point's shape is not used, so it does not matter.
  EXPECT_EQ(formOf([](YEnvelope& e) { e.GetPoint(1).Type = kCurveSaw; }), 0u);

  // A locked line comes back locked.
  YEnvelope locked;
  locked.SetLine(0, 1);
  locked.GetPoint(0).Flags |= YEnvelopePoint::Locked;
  YXmlItem item;
  Save(locked, item);
  YEnvelope back;
  Load(back, item);
  EXPECT_EQ(back.GetPoint(0).Flags, 0x8D | YEnvelopePoint::Locked);

  // Only "Assignable" may precede the compact form.
  YEnvelope fixed;
  fixed.SetLine(0, 1);
  fixed.Assignable = false;
  YXmlItem withFlag;
  Save(fixed, withFlag);
  EXPECT_EQ(Names(withFlag), (std::vector<std::string>{"Assignable", "ENVPRESET"}));
  EXPECT_EQ(withFlag.GetRequiredAttribute("Assignable").type, kVariantInt8);
  YEnvelope assignable;
  Load(assignable, withFlag);
  EXPECT_FALSE(assignable.Assignable);
}

TEST(EnvelopeStoreTest, CompactFormLoadsOnTheCurrentRangesAndIgnoresChildren) {
  YXmlItem item;
  item.SetAttribute("ENVPRESET", Int(2 + 4 * 1));
  AddPoint(item, {{"x", Double(0.3)}});
  YEnvelope e;
  e.MinX = -1.0;
  e.MaxX = 3.0;
  e.MinY = 2.0;
  e.MaxY = 4.0;
  e.DrawingMode = true;
  e.OverrideUnitsX = 9;
  Load(e, item);
  ASSERT_EQ(e.GetPointCount(), 2);
  EXPECT_EQ(e.GetPoint(0).x, -1.0);
  EXPECT_EQ(e.GetPoint(0).y, 4.0);
  EXPECT_EQ(e.GetPoint(1).x, 3.0);
  EXPECT_EQ(e.GetPoint(1).y, 3.0);
  EXPECT_FALSE(e.DrawingMode);
  EXPECT_EQ(e.OverrideUnitsX, 0);
  // Level 3 is the middle too; a negative value takes its low bits.
  item.SetAttribute("ENVPRESET", Int(-1));
  Load(e, item);
  EXPECT_EQ(e.GetPoint(0).y, 3.0);
  EXPECT_EQ(e.GetPoint(1).y, 3.0);
}

TEST(EnvelopeStoreTest, PointAttributes) {
  YEnvelope e;
  SetPoints(e, {{0, 0},
                {0.25, 0.5, 0.3, 0, kCurveMode3},
                {0.5, 0.5, 0.3, 0, kCurveMode2},
                {0.75, 0.1, 0, -0.4, kCurveFree1, YEnvelopePoint::IntegralCurvature, 0.5, 0.25, 1},
                {1, 1, 0, 0, kCurveMode2, kDefault, 0.5, 0.25}});
  YXmlItem item;
  Save(e, item);
  const std::vector<const YXmlItem*> points = Children(item);
  ASSERT_EQ(points.size(), 5u);
  for (const YXmlItem* p : points) EXPECT_EQ(S(p->name), "Point");
  // A default point carries only its flags, as a signed byte.
  EXPECT_EQ(Names(*points[0]), std::vector<std::string>{"FlagsB"});
  const YVariant& flags = points[0]->GetRequiredAttribute("FlagsB");
  EXPECT_EQ(flags.type, kVariantInt8);
  EXPECT_EQ(flags.payload.i8, -116);
  EXPECT_EQ(S(flags.ToString()), "-116");
  // Curvature makes "Mode 3" the default type.
  EXPECT_EQ(Names(*points[1]), (std::vector<std::string>{"x", "y", "c", "FlagsB"}));
  EXPECT_EQ(Names(*points[2]), (std::vector<std::string>{"x", "y", "c", "Type", "FlagsB"}));
  EXPECT_EQ(S(points[2]->GetRequiredAttribute("Type").ToString()), "Mode 2");
  EXPECT_EQ(Names(*points[3]), (std::vector<std::string>{"x", "y", "cx", "Type", "FlagsB",
                                                         "SmoothingType", "SmoothX1", "SmoothX2"}));
  EXPECT_EQ(S(points[3]->GetRequiredAttribute("SmoothingType").ToString()), "Mode 2");
  EXPECT_EQ(points[3]->GetRequiredAttribute("x").type, kVariantDouble);
  // With locked sides the second smoothing width is not written.
  EXPECT_EQ(Names(*points[4]), (std::vector<std::string>{"x", "y", "FlagsB", "SmoothX1"}));
}

TEST(EnvelopeStoreTest, EveryFieldRoundTrips) {
  YEnvelope e;
  e.DrawingMode = true;
  e.SnapToGridX = true;
  e.SnapToGridY = true;
  e.OverrideUnitsX = 12;
  e.OverrideUnitsY = -3;
  e.Assignable = false;
  std::vector<PointRow> points;
  for (int32_t type = 0; type < kCurveTypeCount; ++type) {
    PointRow p{type / 13.0, (type * 5 % 13) / 13.0, type % 2 ? -0.75 : 0.4, 0.1 * (type % 5),
                type};
    p.flags = static_cast<uint8_t>((type * 37) & 0xFB);  // every bit but LockSides somewhere
    p.flags &= ~(YEnvelopePoint::FixedX | YEnvelopePoint::Locked);
    p.s1 = 0.05 * type;
    p.s2 = 0.9 - 0.05 * type;
    p.smoothing = type % 2;
    points.push_back(p);
  }
  points.push_back({1.0, 0.5, 0, 0, kCurveMode2, kDefault | YEnvelopePoint::Selected | 0x20});
  SetPoints(e, points);
  YXmlItem item;
  Save(e, item);
  YEnvelope back;
  const int32_t before = back.ChangeCounter;
  Load(back, item);
  EXPECT_NE(back.ChangeCounter, before);
  EXPECT_TRUE(back.DrawingMode && back.SnapToGridX && back.SnapToGridY);
  EXPECT_EQ(back.OverrideUnitsX, 12);
  EXPECT_EQ(back.OverrideUnitsY, -3);
  EXPECT_FALSE(back.Assignable);
  ASSERT_EQ(back.GetPointCount(), e.GetPointCount());
  for (int32_t i = 0; i < e.GetPointCount(); ++i) {
    SCOPED_TRACE(i);
    const YEnvelopePoint& a = e.GetPoint(i);
    const YEnvelopePoint& b = back.GetPoint(i);
    EXPECT_EQ(b.x, a.x);
    EXPECT_EQ(b.y, a.y);
    EXPECT_EQ(b.c, a.c);
    EXPECT_EQ(b.cx, a.cx);
    EXPECT_EQ(b.Type, a.Type);
    EXPECT_EQ(b.Flags, a.Flags);
    EXPECT_EQ(b.SmoothX1, a.SmoothX1);
    EXPECT_EQ(b.SmoothX2, a.Has(YEnvelopePoint::LockSides) ? a.SmoothX1 : a.SmoothX2);
    EXPECT_EQ(b.SmoothingType, a.SmoothingType);
  }
  // Loading again from what was loaded gives the same tree.
  YXmlItem again;
  Save(back, again);
  EXPECT_EQ(again.Compare(item), 0);
}

TEST(EnvelopeStoreTest, OlderAndMissingForms) {
  YEnvelopePoint p = LoadOnePoint({});
  EXPECT_EQ(p.x, 0.0);
  EXPECT_EQ(p.y, 0.0);
  EXPECT_EQ(p.Flags, 0x0C);
  EXPECT_EQ(p.Type, 1);
  EXPECT_EQ(p.SmoothingType, 0);

  EXPECT_EQ(LoadOnePoint({{"Flags", Int(12)}}).Flags, 0x8C);
  EXPECT_EQ(LoadOnePoint({{"fixed", Int(1)}}).Flags, 0x0D);
  // The newest form wins; attribute names ignore case.
  EXPECT_EQ(LoadOnePoint({{"fixed", Int(1)}, {"Flags", Int(2)}, {"FlagsB", Int(64)}}).Flags, 64);
  EXPECT_EQ(LoadOnePoint({{"flagsb", Int(-116)}}).Flags, 0x8C);
  EXPECT_EQ(LoadOnePoint({{"FlagsB", Int(1000)}}).Flags, 1000 & 0xFF);

  EXPECT_EQ(LoadOnePoint({{"Type", Text("sines")}}).Type, kCurveSines);
  EXPECT_EQ(LoadOnePoint({{"Type", Text("Sinus")}}).Type, 1);
  EXPECT_EQ(LoadOnePoint({{"Type", Text("")}}).Type, 1);
  EXPECT_EQ(LoadOnePoint({{"Type", Int(12)}}).Type, 1);
  EXPECT_EQ(LoadOnePoint({{"c", Double(0.3)}}).Type, kCurveMode3);
  EXPECT_EQ(LoadOnePoint({{"c", Double(0.3)}, {"Type", Text("Mode 1")}}).Type, kCurveMode1);

  EXPECT_EQ(LoadOnePoint({{"c", Double(2)}}).c, 1.0);
  EXPECT_EQ(LoadOnePoint({{"cx", Text("-5")}}).cx, -1.0);
  EXPECT_EQ(LoadOnePoint({{"x", Text("0,25")}}).x, 0.25);

  EXPECT_EQ(LoadOnePoint({{"SmoothingType", Text("mode 2")}}).SmoothingType, 1);
  EXPECT_EQ(LoadOnePoint({{"SmoothingType", Text("Mode 3")}}).SmoothingType, 0);

  // Under LockSides the second width follows the first and is not read.
  p = LoadOnePoint(
      {{"FlagsB", Int(kDefault)}, {"SmoothX1", Double(0.4)}, {"SmoothX2", Double(0.9)}});
  EXPECT_EQ(p.SmoothX2, 0.4);
  p = LoadOnePoint({{"FlagsB", Int(0)}, {"SmoothX1", Double(0.4)}, {"SmoothX2", Double(0.9)}});
  EXPECT_EQ(p.SmoothX2, 0.9);
}

// Damaged input never stops a load: every value that is not a usable number reads as its
// default, widths and curvatures are kept in their ranges, and the curve stays evaluable.
TEST(EnvelopeStoreTest, DamagedInputGivesNeutralValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const YVariant junk[] = {Text("nan"), Text("inf"), Text("-inf"), Text("1e999"), Text("abc"),
                           Text("-"),   Text(""),    Double(nan),  Double(inf)};
  for (const YVariant& v : junk) {
    SCOPED_TRACE(S(v.ToString()));
    const YEnvelopePoint p = LoadOnePoint({{"x", v}, {"y", v}, {"c", v}, {"cx", v},
                                           {"FlagsB", Int(0)}, {"SmoothX1", v}, {"SmoothX2", v}});
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
    EXPECT_EQ(p.c, 0.0);
    EXPECT_EQ(p.cx, 0.0);
    EXPECT_EQ(p.SmoothX1, 0.0);
    EXPECT_EQ(p.SmoothX2, 0.0);
  }
  YEnvelopePoint wide = LoadOnePoint({{"FlagsB", Int(0)}, {"SmoothX1", Double(7)},
                                      {"SmoothX2", Double(-2)}});
  EXPECT_EQ(wide.SmoothX1, 1.0);
  EXPECT_EQ(wide.SmoothX2, 0.0);
  // A byte buffer where a number or a name belongs.
  YVariant buffer;
  const uint8_t bytes[] = {1, 2, 3};
  buffer.SetBuffer(bytes, 3, false);
  const YEnvelopePoint b = LoadOnePoint({{"x", buffer}, {"Type", buffer}, {"FlagsB", buffer}});
  EXPECT_EQ(b.x, 0.0);
  EXPECT_EQ(b.Type, 1);

  // The envelope's own attributes, and ranges that are no numbers.
  YXmlItem item;
  item.SetAttribute("OverrideUnitsX", Text("x"));
  item.SetAttribute("DrawingMode", Text("maybe"));
  item.SetAttribute("MinX", Text("nan"));
  item.SetAttribute("MaxY", Double(std::numeric_limits<double>::infinity()));
  AddPoint(item, {{"x", Double(0.2)}, {"y", Text("inf")}});
  AddPoint(item, {{"x", Text("nan")}, {"y", Double(0.7)}, {"Type", Text("Stairs")},
                  {"c", Double(0.5)}});
  AddPoint(item, {{"x", Double(0.9)}, {"y", Double(5)}});
  YEnvelope e;
  e.StoreRanges = true;
  Load(e, item);
  EXPECT_EQ(e.OverrideUnitsX, 0);
  EXPECT_FALSE(e.DrawingMode);
  EXPECT_EQ(e.MinX, 0.0);
  EXPECT_EQ(e.MaxY, 1.0);
  ASSERT_EQ(e.GetPointCount(), 3);
  std::vector<double> xs;
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_GE(e.GetPoint(i).y, 0.0);
    EXPECT_LE(e.GetPoint(i).y, 1.0);
    xs.push_back(e.GetPoint(i).x);
  }
  EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
  for (double x : {-1.0, 0.1, 0.5, 0.95, 2.0}) EXPECT_TRUE(std::isfinite(e.Evaluate(x)));
}

TEST(EnvelopeStoreTest, RangesAndPresets) {
  YEnvelope e;
  e.StoreRanges = true;
  e.MinX = -2.0;
  e.MaxX = 1.0;
  e.MinY = 0.0;
  e.MaxY = 10.0;
  e.SetLine(0, 10);
  YXmlItem item;
  Save(e, item);
  EXPECT_EQ(Names(item), (std::vector<std::string>{"MinX", "MaxY"}));
  YEnvelope back;
  back.StoreRanges = true;
  back.MaxX = 5.0;
  Load(back, item);
  EXPECT_EQ(back.MinX, -2.0);
  EXPECT_EQ(back.MaxX, 1.0);  // missing: the default
  EXPECT_EQ(back.MaxY, 10.0);
  EXPECT_EQ(back.GetPoint(1).y, 10.0);
  // Without StoreRanges the ranges are neither read nor written.
  YEnvelope plain;
  Load(plain, item);
  EXPECT_EQ(plain.MinX, 0.0);
  EXPECT_EQ(plain.MaxY, 1.0);

  // A preset keeps the ranges it was saved with; loading maps its points onto the owner's.
  YXmlItem root;
  root.flags |= YArchive::PresetMark;
  YXmlItem* preset = root.AppendSubItem(YString("Envelope"));
  preset->SetAttribute("MinX", Double(0.0));
  preset->SetAttribute("MaxX", Double(2.0));
  preset->SetAttribute("MinY", Double(-1.0));
  preset->SetAttribute("MaxY", Double(1.0));
  AddPoint(*preset, {{"x", Double(0.5)}, {"y", Double(-1.0)}});
  AddPoint(*preset, {{"x", Double(2.0)}, {"y", Double(0.5)}});
  YEnvelope owner;
  owner.MaxY = 100.0;
  Load(owner, *preset);
  ASSERT_EQ(owner.GetPointCount(), 2);
  EXPECT_EQ(owner.GetPoint(0).x, 0.25);
  EXPECT_EQ(owner.GetPoint(0).y, 0.0);
  EXPECT_EQ(owner.GetPoint(1).x, 1.0);
  EXPECT_EQ(owner.GetPoint(1).y, 75.0);
  // A stored range without width maps nothing on that axis.
  preset->SetAttribute("MaxX", Double(0.0));
  Load(owner, *preset);
  EXPECT_EQ(owner.GetPoint(0).x, 0.5);
  EXPECT_EQ(owner.GetPoint(0).y, 0.0);
  // Without the mark the points are taken as they are.
  root.flags = 0;
  Load(owner, *preset);
  EXPECT_EQ(owner.GetPoint(1).y, 0.5);
}

TEST(EnvelopeStoreTest, RepeatedPointsAndValidation) {
  YXmlItem item;
  AddPoint(item, {{"x", Double(0.5)}, {"y", Double(0.5)}});
  AddPoint(item, {{"x", Double(0.5)}, {"y", Double(0.5 + 1e-11)}});
  AddPoint(item, {{"x", Double(0.5)}, {"y", Double(0.5)}, {"FlagsB", Int(1)}});
  AddPoint(item, {{"x", Double(0.2)}, {"y", Double(0.1)}});
  YEnvelope e;
  Load(e, item, false);
  // The second equals the first; the third differs in FixedX; validation is off, so the
  // last one stays out of order.
  ASSERT_EQ(e.GetPointCount(), 3);
  EXPECT_EQ(e.GetPoint(1).Flags, 1);
  EXPECT_EQ(e.GetPoint(2).x, 0.2);
  // Validated, the points are first put in X order, so the last one keeps its place; the
  // free points at 0.5 make way for the fixed one and the two equal ones become one.
  Load(e, item, true);
  ASSERT_EQ(e.GetPointCount(), 3);
  EXPECT_EQ(e.GetPoint(0).x, 0.2);
  EXPECT_EQ(e.GetPoint(1).x, 0.5 - 1e-10);
  EXPECT_EQ(e.GetPoint(2).x, 0.5);
  EXPECT_EQ(e.GetPoint(2).Flags, 1);
  // Saved and loaded again, the result is the same envelope.
  YXmlItem again;
  Save(e, again);
  YEnvelope reloaded;
  Load(reloaded, again, true);
  ASSERT_EQ(reloaded.GetPointCount(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(reloaded.GetPoint(i).x, e.GetPoint(i).x);
  // A free point listed before two fixed points at 0 was pulled from 0.6 to just left of
  // them before the list was ordered.
  YXmlItem squeezed;
  AddPoint(squeezed, {{"x", Double(0.6)}, {"y", Double(0.3)}});
  AddPoint(squeezed, {{"x", Double(0.0)}, {"y", Double(0.2)}, {"FlagsB", Int(1)}});
  AddPoint(squeezed, {{"x", Double(0.0)}, {"y", Double(0.9)}, {"FlagsB", Int(1)}});
  Load(e, squeezed, true);
  ASSERT_EQ(e.GetPointCount(), 3);
  EXPECT_EQ(e.GetPoint(2).x, 0.6);
  YXmlItem savedSqueezed;
  Save(e, savedSqueezed);
  Load(reloaded, savedSqueezed, true);
  ASSERT_EQ(reloaded.GetPointCount(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(reloaded.GetPoint(i).x, e.GetPoint(i).x);
  // A locked point between two free ones at its place: it held them 1e-10 apart and was then
  // taken for the first one's repeat, so the reload joined the free two and the second one's
  // segment shape was lost.
  YXmlItem locked;
  AddPoint(locked, {{"x", Double(0.0)}, {"y", Double(0.0)}, {"FlagsB", Int(0)}});
  AddPoint(locked, {{"x", Double(0.0)}, {"y", Double(0.0)}, {"FlagsB", Int(0x40)}});
  AddPoint(locked, {{"x", Double(0.0)}, {"y", Double(0.0)}, {"FlagsB", Int(0)},
                    {"Type", Text("Sines")}});
  AddPoint(locked, {{"x", Double(0.5)}, {"y", Double(1.0)}, {"FlagsB", Int(1)}});
  Load(e, locked, true);
  YXmlItem savedLocked;
  Save(e, savedLocked);
  Load(reloaded, savedLocked, true);
  ASSERT_EQ(reloaded.GetPointCount(), e.GetPointCount());
  for (int32_t i = 0; i < e.GetPointCount(); ++i) {
    EXPECT_EQ(reloaded.GetPoint(i).x, e.GetPoint(i).x);
    EXPECT_EQ(reloaded.GetPoint(i).Type, e.GetPoint(i).Type);
  }
  // A free point between two fixed points at one place has no room: left 1e-10 before the
  // first of them, it was sorted elsewhere among the three by the reload, and the point before
  // them then led to another one, changing the curve all the way to it.
  YXmlItem squeezedAtEnd;
  AddPoint(squeezedAtEnd, {{"x", Double(0.2)}, {"y", Double(0.5)}});
  AddPoint(squeezedAtEnd, {{"x", Double(1.0)}, {"y", Double(0.2)}, {"FlagsB", Int(1)}});
  AddPoint(squeezedAtEnd, {{"x", Double(1.0)}, {"y", Double(0.9)}});
  AddPoint(squeezedAtEnd, {{"x", Double(1.0)}, {"y", Double(0.1)}, {"FlagsB", Int(3)}});
  Load(e, squeezedAtEnd, true);
  ASSERT_EQ(e.GetPointCount(), 4);
  EXPECT_EQ(e.GetPoint(1).y, 0.2);
  EXPECT_EQ(e.GetPoint(2).x, 1.0);
  YXmlItem savedAtEnd;
  Save(e, savedAtEnd);
  Load(reloaded, savedAtEnd, true);
  ASSERT_EQ(reloaded.GetPointCount(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(reloaded.GetPoint(i).x, e.GetPoint(i).x);
    EXPECT_EQ(reloaded.GetPoint(i).y, e.GetPoint(i).y);
  }
  EXPECT_DOUBLE_EQ(reloaded.Evaluate(0.6), e.Evaluate(0.6));
  // Modulated envelopes keep every loaded point.
  YEnvelope modulated;
  modulated.UseModulatedPoints = true;
  Load(modulated, item, false);
  EXPECT_EQ(modulated.GetPointCount(), 4);

  // An element without points leaves the envelope empty; names match without case.
  YXmlItem empty;
  empty.AppendSubItem(YString("Points"));
  Load(e, empty);
  EXPECT_EQ(e.GetPointCount(), 0);
  YXmlItem lower;
  lower.AppendSubItem(YString("point"))->SetAttribute("x", Double(0.5));
  Load(e, lower);
  ASSERT_EQ(e.GetPointCount(), 1);
  EXPECT_EQ(e.GetPoint(0).x, 0.5);

  // The list transfer under another name, appending.
  YXmlItem other;
  SetPoints(e, {{0.1, 0.2}, {0.3, 0.4}});
  YArchive saving{YArchive::Storing, &other};
  e.StorePoints(saving, YString("Knot"), true);
  EXPECT_EQ(Children(other).size(), 2u);
  YArchive loading{0, &other};
  e.StorePoints(loading, YString("Knot"), false);
  EXPECT_EQ(e.GetPointCount(), 4);
  e.StorePoints(loading, YString("Knot"), true);
  EXPECT_EQ(e.GetPointCount(), 2);
}

TEST(EnvelopeStoreTest, StoreTakesTheLock) {
  testutil::RecordingLock lock;
  YEnvelope e;
  e.Lock = &lock;
  SetPoints(e, {{0.1, 0.2}, {0.3, 0.4}});
  YXmlItem item;
  Save(e, item);
  EXPECT_EQ(lock.locks, 1);
  EXPECT_TRUE(lock.lastWait);
  EXPECT_FALSE(lock.lastExclusive);
  EXPECT_EQ(lock.held, 0);
  Load(e, item);
  EXPECT_EQ(lock.locks, 2);
  EXPECT_TRUE(lock.lastExclusive);
  EXPECT_TRUE(lock.lastUnlockExclusive);
  EXPECT_EQ(lock.held, 0);

  // A lock that cannot be taken stops the transfer before anything is read or written.
  lock.refuse = true;
  const int32_t counter = e.ChangeCounter;
  YXmlItem untouched;
  try {
    Save(e, untouched);
    FAIL() << "no exception";
  } catch (const YException& ex) {
    EXPECT_EQ(S(ex.message), "Could not acquire lock.");
  }
  EXPECT_EQ(untouched.attributes.count + untouched.subItems.count, 0);
  YXmlItem line;
  line.SetAttribute("ENVPRESET", Int(8));
  EXPECT_THROW(Load(e, line), YException);
  EXPECT_EQ(e.GetPointCount(), 2);
  EXPECT_EQ(e.ChangeCounter, counter);
}

}  // namespace
