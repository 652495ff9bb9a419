/*
 * Checks the contents of a newly built document, the adding of a preset target, and which objects
 * the document deletes when it is destroyed. Preset targets live in parallel arrays, where one
 * index picks the name, the folders and the preset names.
 */
#include "plugin/yguidescription.h"

#include <gtest/gtest.h>

#include <memory>

#include "plugin/test_host.h"
#include "text_util.h"

namespace {

using testutil::T;

TEST(YGuiDescription, FreshDocumentHoldsOneEmptyPresetTarget) {
  YGuiDescription doc;
  ASSERT_EQ(doc.GetPresetTargetCount(), 1);
  EXPECT_EQ(doc.presetTargetNames[0], YString());
  ASSERT_EQ(doc.presetFoldersA.count, 1);
  ASSERT_EQ(doc.presetFoldersB.count, 1);
  EXPECT_EQ(doc.presetFoldersA[0], YString());
  EXPECT_EQ(doc.presetFoldersB[0], YString());
  EXPECT_EQ(doc.presetNamesA[0], T("INIT"));
  EXPECT_EQ(doc.presetNamesB[0], T("INIT"));
  EXPECT_EQ(doc.slotValuesA.count, 0);
  EXPECT_EQ(doc.slotValuesB.count, 0);
  EXPECT_EQ(doc.presetTargetMembers.count, 0);
  EXPECT_EQ(doc.storeModules.count, 0);
  EXPECT_EQ(doc.activeSlot, 0);
  EXPECT_FALSE(doc.slotsInitialised);
  EXPECT_EQ(doc.layoutIndex, 0);
  // The three values are bound to their own storage and store under "value".
  EXPECT_EQ(doc.slotASwitch.Get(), 0);
  EXPECT_EQ(doc.slotBSwitch.Get(), 0);
  EXPECT_EQ(doc.oversampling.Get(), 0);
  EXPECT_EQ(doc.oversampling.min, 0);
  EXPECT_EQ(doc.oversampling.max, YGuiDescription::kMaxOversamplingIndex);
  EXPECT_EQ(YString::ConstructFromShort(doc.slotASwitch.GetId()), T("value"));
  EXPECT_EQ(YString::ConstructFromShort(doc.oversampling.GetId()), T("value"));
  // An empty root: every option read from it takes its default.
  EXPECT_FALSE(doc.root.HasAttribute("multi"));
  for (int32_t i = 0; i < YOwnedObjectArray16<>::kSlots; ++i) {
    EXPECT_EQ(doc.objectsFirst.Get(i), nullptr);
    EXPECT_EQ(doc.objectsSecond.Get(i), nullptr);
  }
}

TEST(YGuiDescription, FurtherTargetsGetEmptyFoldersAndInitNames) {
  YGuiDescription doc;
  // One call appends to the name, folder and preset-name arrays together, so index 1 is valid in
  // each array read below.
  doc.AddPresetTarget(T("Reverb"));
  ASSERT_EQ(doc.GetPresetTargetCount(), 2);
  EXPECT_EQ(doc.presetTargetNames[1], T("Reverb"));
  EXPECT_EQ(doc.presetFoldersA[1], YString());
  EXPECT_EQ(doc.presetNamesB[1], T("INIT"));
}

// Reports its own destruction through a counter that outlives it, so a deletion can be seen from
// outside.
struct Counted : YObject {
  explicit Counted(int* newDeaths) : deaths(newDeaths) {}
  ~Counted() override { ++*deaths; }
  int* deaths;
};

TEST(YGuiDescription, DestructionDeletesFiledObjectsButNeverModules) {
  int deaths = 0;
  bool moduleDestroyed = false;
  // The module is a local, not a heap object, so a document that deleted it would break the
  // program. It is declared outside the block so that the flag is read while the module still
  // lives.
  testhost::GainPlugin module;
  module.destroyed = &moduleDestroyed;
  {
    YGuiDescription doc;
    doc.objectsFirst.Set(0, new Counted(&deaths));
    doc.objectsSecond.Set(15, new Counted(&deaths));
    auto* entry = new YStoreModuleEntry;
    entry->id = T("eq");
    entry->module = &module;
    doc.storeModules.Add(entry);
    auto* members = new YIntArray;
    members->Add(1);
    doc.presetTargetMembers.Add(members);
  }
  // One object from each of the two arrays.
  EXPECT_EQ(deaths, 2);
  EXPECT_FALSE(moduleDestroyed);
}

}  // namespace
