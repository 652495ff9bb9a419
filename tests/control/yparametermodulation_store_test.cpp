/*
 * Checks how a modulation record is written to and read back from an in-memory XML element. Save
 * and Load pass the element through the same Store call and differ only in the archive mode. A
 * record holds its sources as list indices but the element holds their names, so both directions
 * need the environment that Sources builds. The tests go from an untouched record through a full
 * round trip to hand-built elements with bad counts, names and depths.
 */
#include <gtest/gtest.h>

#include <string>

#include "control/ymodulationentries.h"
#include "control/yparametermodulation.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"
#include "control/modulator_text.h"
#include "plugin/yformattedparameter.h"

namespace {

using modtext::S;
using modtext::T;


// Only the name matters to the store tests. The source reports itself constant, so the empty
// FillBlock leaves its buffer as it is.
struct NamedSource : YModulationSource {
  explicit NamedSource(const char* sourceName) { name = T(sourceName); }
  bool IsConstantOverBlock(YModulationContext*, void*, int32_t) override { return true; }
  double GetBlockValue(YModulationContext*, void*, YParameter*, int32_t, bool) override { return 0.5; }
  void FillBlock(YModulationContext*, void*, YParameter*, float*, int32_t) override {}
};

// A source's index is its position in this list: 0 is "Env 1", 1 is "LFO 2", 2 is "Aftertouch".
// The list and the environment point at members of this object, so it must outlive each record
// that uses it and must not be copied.
struct Sources {
  Sources() {
    list.sources = {&env1, &lfo, &aftertouch};
    environment.sources = &list;
  }
  NamedSource env1{"Env 1"}, lfo{"LFO 2"}, aftertouch{"Aftertouch"};
  YModulationSourceList list;
  YModulationEnvironment environment;
};

// The parameter is declared before the modulation because members are built in that order and the
// modulation's constructor is given the parameter's address.
struct Record {
  explicit Record(YModulationEnvironment* environment) : modulation(&parameter) {
    modulation.environment = environment;
  }
  YValueParameter parameter;
  YParameterModulation modulation;
};

// Mode 0 makes Store read from the element; Save uses the Storing flag to make the same call
// write.
void Load(YParameterModulation& m, YXmlItem& item) {
  YArchive load{0, &item};
  m.Store(load);
}

void Save(YParameterModulation& m, YXmlItem& item) {
  YArchive store{YArchive::Storing, &item};
  m.Store(store);
}

}  // namespace

TEST(YParameterModulationStore, InitialRecordWritesNothingAndEmptyLoadsInitial) {
  Sources s;
  Record r(&s.environment);
  YXmlItem item;
  Save(r.modulation, item);
  EXPECT_EQ(item.attributes.count, 0);
  EXPECT_EQ(item.subItems.count, 0);

  YParameterModulation& m = r.modulation;
  // These fields are moved off their initial values so that loading the empty element has to put
  // each one back, rather than find it already right.
  m.enabled = false;
  m.circular = true;
  m.domain = 1;
  m.count = 1;
  m.chainCounts[0] = 1;
  m.entries->entry[0][0].source = 2;
  m.transformationEnabled = true;
  YXmlItem empty;
  Load(m, empty);
  EXPECT_TRUE(m.enabled);
  EXPECT_FALSE(m.circular);
  EXPECT_EQ(m.domain, 0);
  EXPECT_EQ(m.count, 0);
  EXPECT_EQ(m.chainCounts[0], 0);
  // An index of -1 marks an entry that has no source.
  EXPECT_EQ(m.entries->entry[0][0].source, -1);
  EXPECT_FALSE(m.transformationEnabled);
  EXPECT_EQ(m.entries->depth.value.Get(), 0);
  EXPECT_EQ(m.entries->drift.value.Get(), 0);
}

TEST(YParameterModulationStore, RoundTripOfEveryFieldInUse) {
  Sources s;
  Record a(&s.environment);
  YParameterModulation& m = a.modulation;
  m.circular = true;
  m.domain = YParameterModulation::kDomainLinearFrequency;
  m.entries->depth.value.Set(-0.25);
  m.entries->drift.value.Set(0.3);
  m.count = 2;
  m.chainCounts[0] = 2;
  m.chainCounts[1] = 1;
  m.entries->bipolar[1] = true;
  YModulationEntry& e00 = m.entries->entry[0][0];
  e00.source = 1;
  e00.depth.value.Set(-0.5);
  e00.invert = true;
  // An entry starts with no curve, so one has to be made before SetLine can be called on it. The
  // enable flag is left off here and turned on for entry[1][0], which covers both states.
  e00.EnsureTransformation();
  e00.transformation->SetLine(1, 0);
  YModulationEntry& e01 = m.entries->entry[0][1];
  e01.source = 2;
  e01.operation = YModulationEntry::kMin;
  e01.depth.value.Set(0.75);
  YModulationEntry& e10 = m.entries->entry[1][0];
  e10.source = 0;
  e10.EnsureTransformation();
  e10.transformationEnabled = true;
  m.transformationEnabled = true;
  m.transformation.SetLine(-1, 1);

  YXmlItem item;
  Save(m, item);
  // The domain is written as a keyword, not as its number.
  EXPECT_EQ(S(item.GetAttributeText(YHashedName(T("Domain")), YString())), "Linear frequency");
  const YXmlItem* r0 = item.FindSubItem(T("R0"));
  ASSERT_NE(r0, nullptr);
  // The key's digit is the place in the chain: "src1" belongs to entry[0][1], whose index 2 is
  // written as the name at that place in the list.
  EXPECT_EQ(S(r0->GetAttributeText(YHashedName(T("src1")), YString())), "Aftertouch");
  EXPECT_EQ(S(r0->GetAttributeText(YHashedName(T("op1")), YString())), "Min");
  // A curve that is off is still stored, without "Enabled".
  const YXmlItem* curve = r0->FindSubItem(T("Transformation0"));
  ASSERT_NE(curve, nullptr);
  EXPECT_FALSE(curve->HasAttribute("Enabled"));

  // The second record shares the same source list, so the stored names resolve to the indices they
  // came from.
  Record b(&s.environment);
  Load(b.modulation, item);
  YParameterModulation& n = b.modulation;
  EXPECT_TRUE(n.circular);
  EXPECT_EQ(n.domain, 1);
  EXPECT_EQ(n.entries->depth.value.Get(), -0.25);
  // 0.3 has no exact binary form, so exact equality also shows that the stored text loses no
  // digits.
  EXPECT_EQ(n.entries->drift.value.Get(), 0.3);
  EXPECT_EQ(n.count, 2);
  EXPECT_EQ(n.chainCounts[0], 2);
  EXPECT_EQ(n.chainCounts[1], 1);
  EXPECT_TRUE(n.entries->bipolar[1]);
  EXPECT_EQ(n.entries->entry[0][0].source, 1);
  EXPECT_EQ(n.entries->entry[0][0].depth.value.Get(), -0.5);
  EXPECT_TRUE(n.entries->entry[0][0].invert);
  ASSERT_NE(n.entries->entry[0][0].transformation, nullptr);
  EXPECT_FALSE(n.entries->entry[0][0].transformationEnabled);
  // A line falling from 1 to 0 stands at 0.75 for an input of 0.25.
  EXPECT_EQ(n.entries->entry[0][0].Transform(0.25), 0.75);
  EXPECT_EQ(n.entries->entry[0][1].source, 2);
  EXPECT_EQ(n.entries->entry[0][1].operation, YModulationEntry::kMin);
  EXPECT_EQ(n.entries->entry[0][1].depth.value.Get(), 0.75);
  EXPECT_TRUE(n.entries->entry[1][0].transformationEnabled);
  EXPECT_EQ(n.entries->entry[1][1].source, -1);
  EXPECT_TRUE(n.transformationEnabled);
  EXPECT_EQ(n.transformation.Points.count, 2);
  // Storing again gives the same element.
  YXmlItem again;
  Save(n, again);
  YXmlItem first;
  Save(m, first);
  // Only the numbers of attributes and sub-items are compared here, not their contents.
  EXPECT_EQ(again.attributes.count, first.attributes.count);
  EXPECT_EQ(again.subItems.count, first.subItems.count);
}

TEST(YParameterModulationStore, KeywordsNamesCountsAndDepths) {
  Sources s;
  Record r(&s.environment);
  YParameterModulation& m = r.modulation;
  YXmlItem item;
  SetTextAttribute(item, "Domain", T("LINEAR FREQUENCY"));
  // The count of 9 is cut to the four slots a record has. The loop fills all four so that none is
  // dropped for being empty.
  SetIntAttribute(item, "Count", 9);
  for (int i = 0; i < 4; ++i) {
    YXmlItem* slot = item.GetOrAddSubItem(YString::ConstructFromAscii(("R" + std::to_string(i)).c_str()));
    // The 40 in the first slot is likewise cut to four chain entries.
    SetIntAttribute(*slot, "Count", i == 0 ? 40 : 2);
    SetTextAttribute(*slot, "src0", T("aftertouch"));
    SetTextAttribute(*slot, "src1", T("Note lfo 2"));
    SetTextAttribute(*slot, "op1", T("aDd"));
    // Depths are limited on load: -2 becomes -1 and 2.5 becomes 1. "x3" is absent, and that entry
    // gets the default depth of 1.
    SetDoubleAttribute(*slot, "x0", -2);
    SetDoubleAttribute(*slot, "x1", 2.5);
    SetTextAttribute(*slot, "op2", T("Nonsense"));
  }
  Load(m, item);
  EXPECT_EQ(m.domain, 1);
  EXPECT_EQ(m.count, 4);
  EXPECT_EQ(m.chainCounts[0], 4);
  // Absent "src" keys name "Env 1"; "Note lfo 2" is found as "Lfo 2".
  EXPECT_EQ(m.entries->entry[0][0].source, 2);
  EXPECT_EQ(m.entries->entry[0][1].source, 1);
  EXPECT_EQ(m.entries->entry[0][2].source, 0);
  EXPECT_EQ(m.entries->entry[0][1].operation, YModulationEntry::kAdd);
  // An unknown operation keyword falls back to multiplication.
  EXPECT_EQ(m.entries->entry[0][2].operation, YModulationEntry::kMul);
  EXPECT_EQ(m.entries->entry[0][0].depth.value.Get(), -1);
  EXPECT_EQ(m.entries->entry[0][1].depth.value.Get(), 1);
  EXPECT_EQ(m.entries->entry[0][3].depth.value.Get(), 1);

  // A source that is not in the list drops its entry and what is chained after it; a slot
  // left empty goes and the later slots move up.
  YXmlItem unknown;
  SetIntAttribute(unknown, "Count", 3);
  const char* firsts[] = {"Missing", "LFO 2", "Env 1"};
  for (int i = 0; i < 3; ++i) {
    YXmlItem* slot = unknown.GetOrAddSubItem(YString::ConstructFromAscii(("R" + std::to_string(i)).c_str()));
    SetIntAttribute(*slot, "Count", 2);
    SetTextAttribute(*slot, "src0", T(firsts[i]));
    SetTextAttribute(*slot, "src1", T(i == 1 ? "Gone" : "Aftertouch"));
    // Only the last slot is bipolar, so finding the flag at index 1 afterwards shows that it moved
    // up together with its slot.
    if (i == 2) SetBoolAttribute(*slot, "UpAndDown", true);
  }
  Load(m, unknown);
  // R0 fails at its first source and vanishes. R1 keeps "LFO 2" and loses "Gone", giving a chain
  // of 1 in slot 0. R2 keeps both entries and lands in slot 1.
  EXPECT_EQ(m.count, 2);
  EXPECT_EQ(m.chainCounts[0], 1);
  EXPECT_EQ(m.entries->entry[0][0].source, 1);
  EXPECT_EQ(m.entries->entry[0][1].source, -1);
  EXPECT_EQ(m.chainCounts[1], 2);
  EXPECT_EQ(m.entries->entry[1][0].source, 0);
  EXPECT_EQ(m.entries->entry[1][1].source, 2);
  EXPECT_TRUE(m.entries->bipolar[1]);
  // The earlier load left four slots in this record, so this also shows that the unused ones are
  // cleared.
  EXPECT_EQ(m.chainCounts[2], 0);

  // Without a source list nothing can be resolved: the record keeps no slot.
  Record bare(nullptr);
  Load(bare.modulation, unknown);
  EXPECT_EQ(bare.modulation.count, 0);
  // The buffer starts at 1 so that the zeros must have been written by ProcessBlock.
  std::vector<float> out(4, 1.0f);
  bare.modulation.ProcessBlock(nullptr, out.data(), 4);
  EXPECT_EQ(out, std::vector<float>(4, 0.0f));
}

TEST(YParameterModulationStore, CurvesFollowTheirElements) {
  Sources s;
  Record r(&s.environment);
  YParameterModulation& m = r.modulation;
  m.count = 1;
  m.chainCounts[0] = 1;
  YModulationEntry& e = m.entries->entry[0][0];
  e.source = 0;
  e.EnsureTransformation();
  e.transformationEnabled = true;
  YXmlItem item;
  SetIntAttribute(item, "Count", 1);
  // The slot names no source and no curve. The absent source reads as "Env 1", so the entry itself
  // survives and its curve has to be removed on its own account.
  YXmlItem* slot = item.GetOrAddSubItem(T("R0"));
  SetIntAttribute(*slot, "Count", 1);
  Load(m, item);
  EXPECT_EQ(e.transformation, nullptr);
  EXPECT_FALSE(e.transformationEnabled);
  // A disabled output curve is reset to the line on load.
  m.transformation.SetLine(1, 1);
  Load(m, item);
  EXPECT_EQ(m.transformation.Points.count, 2);
  // The flat line at 1 would leave both points at 1; the reset line runs from 0 to 1.
  EXPECT_EQ(m.transformation.Points[1]->y, 1);
  EXPECT_EQ(m.transformation.Points[0]->y, 0);
}
