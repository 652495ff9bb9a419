/*
 * Exercises the base parameter through a small concrete subclass over a plain double: naming,
 * attribute keys, change events, control updates and the two-way store protocol. The helper types
 * record what the base calls on them, so the tests compare counters and fields. Posted changes
 * wait in the process-wide GlobalEventQueue until ExecutePendingEvents runs, whereas ChangedNow
 * handlers run inside the notifying call. The closing tests cover DeferredUpdateScope, first
 * nested and then with a rebuild that throws, which a temporarily installed exception hook
 * records.
 */
#include "plugin/yparameter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/yexception.h"

#include "control/yparametermodulation.h"
#include "gui/controlbase/ycontrol.h"
#include "io/yxmlitem.h"
#include "test_host.h"

using testhost::GainPlugin;

namespace {

YVariant Number(double x) {
  YVariant v;
  v.SetDouble(x);
  return v;
}

// A continuous parameter over a plain double, stored through the shared protocol.
class PlainParameter : public YParameter {
 public:
  double GetNormalized() override { return value; }
  // The field is written before the base runs, so base code that asks for GetNormalized gets the
  // new number.
  bool SetNormalized(double x) override {
    value = x;
    return YParameter::SetNormalized(x);
  }
  // Keeps the target apart from the value, which shows whether SetValueAndNotify came this way.
  // The start of -1 lies outside 0..1 and so means "not called".
  void SetTargetNormalized(double x) override {
    target = x;
    YParameter::SetTargetNormalized(x);
  }
  YParameterModulation* GetModulation() override { return modulation; }
  void Store(YArchive& archive, bool force) override {
    // Guards both directions: a refused load must leave the value as it is instead of resetting it
    // to the default.
    if (!MayStore(archive)) return;
    // The "#" form is used here in both directions, and Transfer gets it too, so the modulation
    // item has one name even when the value is loaded from an older key.
    const YString key = GetStoreKey(true, force);
    if (archive.IsStoring()) {
      // A value at its default leaves no attribute unless forced. This matches the load below,
      // where a missing attribute means the default.
      if (force || value != defaultValue) {
        archive.item->SetAttribute(YHashedName(key), Number(value));
      }
    } else {
      // When loading, the archive decides the key form: with HashKeys the parameter "Mix" reads
      // "#Mix", without it "parameterMix".
      const YString loadKey = GetStoreKey((archive.flags & YArchive::HashKeys) != 0, force);
      // GetAttribute takes no name and returns the attribute that HasAttribute has just found, so
      // no other lookup may come between the two.
      value = archive.item->HasAttribute(YHashedName(loadKey))
                  ? archive.item->GetAttribute().ToDouble()
                  : defaultValue;
      changed = true;
    }
    Transfer(archive, key);
  }

  double value = 0.5;
  double defaultValue = 0.5;
  double target = -1;
  bool changed = false;
  YParameterModulation* modulation = nullptr;
};

struct CountingReceiver : YEventReceiver {
  void OnEvent(YEventArgs* args) {
    ++calls;
    lastSender = args->sender;
  }
  int calls = 0;
  void* lastSender = nullptr;
};

// visible starts as false, so a later true can come only from a SetVisible call.
struct RecordingControl : YControl {
  void SetEnabled(bool on) override { enabled = on; }
  void SetVisible(bool on) override { visible = on; }
  void SetValue(double) override {}
  bool enabled = false, visible = false;
};

// Writes nothing at depth 0, which leaves its item empty; the store test relies on that to see the
// empty item removed again.
struct DepthModulation : YParameterModulation {
  void Store(YArchive& archive) override {
    if (archive.IsStoring()) {
      if (depth != 0) archive.item->SetAttribute("Depth", Number(depth));
    } else {
      depth = archive.item->HasAttribute("Depth") ? archive.item->GetAttribute().ToDouble() : 0;
    }
  }
  double depth = 0;
};


}  // namespace

TEST(YParameter, Defaults) {
  PlainParameter p;
  EXPECT_EQ(p.GetType(), YValueEvent::kTypeContinuous);
  EXPECT_EQ(p.order, 0);
  EXPECT_TRUE(p.HasOption(p.optionsA, YValueEvent::kRegistrable));
  EXPECT_TRUE(p.HasOption(p.optionsA, YValueEvent::kHostVisible));
  EXPECT_TRUE(p.HasOption(p.optionsA, YValueEvent::kMarksOwner));
  EXPECT_FALSE(p.HasOption(p.optionsA, YValueEvent::kImmediate));
  EXPECT_TRUE(p.HasOption(p.optionsB, YValueEvent::kStorable));
  EXPECT_TRUE(p.HasOption(p.optionsC, YValueEvent::kResendAfterLoad));
  EXPECT_TRUE(p.HasOption(p.optionsE, YParameter::kStripDigits));
  EXPECT_EQ(p.GetDefaultNormalized(), 0.5);
  EXPECT_EQ(p.GetStepCount(), 0);
  // Close to the largest finite double, so in practice the base sets no upper limit.
  EXPECT_EQ(p.GetMaximum(), 1.7e308);
  EXPECT_FALSE(p.ApplyGainFactor(2.0));
  EXPECT_DOUBLE_EQ(p.ParseValue(YString("0.25")), 0.25);
  // A parameter never named stores under "#".
  EXPECT_TRUE(p.GetStoreKey(true, false) == YString("#"));
}

// A short name of "~" clears the storable option and is not kept as a name. Passing an owner also
// appends the parameter to the owner's list. An empty short name is filled from the long name.
TEST(YParameter, SetNamesRules) {
  GainPlugin owner;
  PlainParameter unstored;
  unstored.SetNames(&owner, YString("Hidden"), YString("~"), YString("<name>Hidden</name>"));
  EXPECT_TRUE(unstored.GetName(false) == YString("Hidden"));
  EXPECT_TRUE(YString(unstored.shortName).IsEmpty());
  EXPECT_FALSE(unstored.HasOption(unstored.optionsB, YValueEvent::kStorable));
  EXPECT_EQ(unstored.owner, &owner);
  ASSERT_EQ(owner.ownParameters.count, 1);
  EXPECT_EQ(owner.ownParameters[0], &unstored);

  PlainParameter named;
  named.SetNames(nullptr, YString("Mix"), YString(), YString("help"));
  EXPECT_TRUE(YString(named.shortName) == YString("Mix"));
  EXPECT_TRUE(named.GetHelpText() == YString("help"));
  // An empty name on a second call keeps both names, even though a short name is passed, while the
  // help text is still replaced.
  named.SetNames(nullptr, YString(), YString("Other"), YString("new help"));
  EXPECT_TRUE(named.GetName(false) == YString("Mix"));
  EXPECT_TRUE(YString(named.shortName) == YString("Mix"));
  EXPECT_TRUE(named.GetHelpText() == YString("new help"));

  named.SetAlternateName(YString("Wet"));
  EXPECT_TRUE(named.GetName(true) == YString("Mix"));
  // The alternate name is stored by now but stays unseen until this option is set, and even then
  // only GetName(true) gives it.
  named.optionsC |= YValueEvent::kHasAlternateName;
  EXPECT_TRUE(named.GetName(true) == YString("Wet"));
  EXPECT_TRUE(named.GetName(false) == YString("Mix"));
}

TEST(YParameter, NamesAreTheTextsGivenAndEveryInstancesLongNameIsOneCopy) {
  const struct {
    YString name;
    bool shared;  // two parameters named alike read one copy
  } cases[] = {
      {YString::ConstructFromAscii("Custom morph"), true},
      {YString(u"D\u00e9part \u00c0 gauche"), true},  // units below 256 keep their exact value
      {YString(u"\u0160um"), false},                   // a unit of 256 or more keeps its own copy
      {YString(u"Gain\0 left", 10), false},            // a NUL inside stays a unit of the name
      {YString(u"Frequency of the low band \u0160"), false},      // the same, past the first units
      {YString(u"Frequency of the low band\0 left", 31), false},
      {YString::ConstructFromAscii("Mix"), false},     // fits the parameter's own room
  };
  for (const auto& c : cases) {
    PlainParameter first;
    PlainParameter second;
    // The same text goes in as name, short name and help text, so one table row covers the three
    // ways of keeping it.
    for (PlainParameter* p : {&first, &second}) p->SetNames(nullptr, c.name, c.name, c.name);
    for (PlainParameter* p : {&first, &second}) {
      EXPECT_TRUE(p->GetName(false) == c.name);
      EXPECT_TRUE(YString(p->shortName) == c.name);
      EXPECT_TRUE(p->GetHelpText() == c.name);
    }
    // The texts are equal in any case, so this has to tell one shared copy from two equal ones.
    // IsNarrow is tested first so that GetNarrow is asked only of names held in narrow form.
    const bool oneCopy = first.name.IsNarrow() && second.name.IsNarrow() &&
                         first.name.GetNarrow() == second.name.GetNarrow() &&
                         first.helpText.GetNarrow() == second.helpText.GetNarrow();
    EXPECT_EQ(oneCopy, c.shared) << c.name.GetLength();
  }
}

// The first flag picks the prefix, "#" or "parameter". Digits at the end go only when force and
// kStripDigits are both set, and the space before them goes too: "Gain 2" gives "#Gain".
// kKeepLastUnit saves the last digit but not the space, giving "#Gain2"; two digits need
// kKeepUnitBeforeLast as well, so "Band 13" gives "#Band13".
TEST(YParameter, StoreKeys) {
  struct Case {
    const char* shortName;
    bool newStyle, force;
    uint8_t optionsC, optionsD, optionsE;
    const char* key;
  } cases[] = {
      {"Mix", false, false, 0, 0, YParameter::kStripDigits, "parameterMix"},
      {"Mix", true, false, 0, 0, YParameter::kStripDigits, "#Mix"},
      {"Gain 2", true, true, 0, 0, YParameter::kStripDigits, "#Gain"},
      {"Gain 2", true, true, YValueEvent::kKeepLastUnit, 0, YParameter::kStripDigits, "#Gain2"},
      {"Gain 2", true, true, 0, 0, 0, "#Gain 2"},
      {"Band 3", true, false, 0, 0, YParameter::kStripDigits, "#Band 3"},
      {"Band 3", true, true, 0, 0, YParameter::kStripDigits, "#Band"},
      {"Band 13", true, true, YValueEvent::kKeepLastUnit, YValueEvent::kKeepUnitBeforeLast,
       YParameter::kStripDigits, "#Band13"},
  };
  for (const Case& c : cases) {
    PlainParameter p;
    p.SetNames(nullptr, YString::ConstructFromAscii(c.shortName), YString(), YString());
    // Whole option bytes are assigned, not single bits, and after SetNames, so a row runs with
    // exactly the bits it lists and none of the defaults.
    p.optionsC = c.optionsC;
    p.optionsD = c.optionsD;
    p.optionsE = c.optionsE;
    EXPECT_TRUE(p.GetStoreKey(c.newStyle, c.force) == YString::ConstructFromAscii(c.key))
        << c.shortName << " -> " << c.key;
  }
}

// Without a handler nothing enters the queue. A second post while the first is pending adds no
// entry, so two posts end in one handler call.
TEST(YParameter, PostChangeQueuesOnceAndOnlyWithAHandler) {
  PlainParameter p;
  p.PostChange(0.1);
  EXPECT_EQ(GlobalEventQueue.CountOf(&p.Changed), 0);
  CountingReceiver r;
  p.Changed.AddHandler(&r, &CountingReceiver::OnEvent);
  p.PostChange(0.1);
  p.PostChange(0.2);
  EXPECT_EQ(GlobalEventQueue.CountOf(&p.Changed), 1);
  // Runs the waiting handler and also leaves no entry for p in the shared queue when p goes out of
  // scope.
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(r.lastSender, &p);
}

// The result says whether a ChangedNow handler ran, not whether the owner was marked: the first
// call returns false and still sets the owner's flag.
TEST(YParameter, NotifyChangeMarksTheOwnerAndRunsAtOnce) {
  GainPlugin owner;
  PlainParameter p;
  p.SetNames(&owner, YString("Gain"), YString(), YString());
  CountingReceiver r;
  EXPECT_FALSE(p.NotifyChange());
  EXPECT_NE(owner.flagsB & YAudioPluginBase::kParametersChanged, 0);
  p.ChangedNow.AddHandler(&r, &CountingReceiver::OnEvent);
  owner.flagsB = 0;
  // The complement is computed as an int, so the cast brings it back to the width of the option
  // byte.
  p.optionsA &= static_cast<uint8_t>(~YValueEvent::kMarksOwner);
  EXPECT_TRUE(p.NotifyChange());
  EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(owner.flagsB & YAudioPluginBase::kParametersChanged, 0);
}

// For a value in the table, the plain call raises ApplyRequest and leaves the target at -1. With
// kImmediate set, or with true as the second argument, the current 0.3 goes straight to
// SetTargetNormalized and no further request is raised.
TEST(YParameter, SetValueAndNotifyRoutesInTableValuesThroughTheApplyRequest) {
  PlainParameter p;
  CountingReceiver apply, reported;
  p.ApplyRequest.AddHandler(&apply, &CountingReceiver::OnEvent);
  p.ValueChanged.AddHandler(&reported, &CountingReceiver::OnEvent);
  // Written directly to the field, so no change event is raised before the calls under test.
  p.value = 0.3;
  p.optionsA |= YValueEvent::kInTable;
  p.SetValueAndNotify(false, false, false);
  EXPECT_EQ(apply.calls, 1);
  EXPECT_EQ(p.target, -1);
  p.optionsA |= YValueEvent::kImmediate;
  p.SetValueAndNotify(true, false, false);
  EXPECT_EQ(apply.calls, 1);
  EXPECT_EQ(p.target, 0.3);
  EXPECT_EQ(reported.calls, 1);
  p.target = -1;
  p.optionsA &= static_cast<uint8_t>(~YValueEvent::kImmediate);
  p.SetValueAndNotify(false, true, false);
  EXPECT_EQ(p.target, 0.3);
}

TEST(YParameter, UpdateControlShowsTheOptions) {
  PlainParameter p;
  RecordingControl control;
  // No control is attached yet, and the call has to cope with that.
  p.UpdateControl();
  p.SetControl(&control);
  p.optionsB &= static_cast<uint8_t>(~YValueEvent::kEnabled);
  p.UpdateControlLater();
  EXPECT_FALSE(control.enabled);
  EXPECT_TRUE(control.visible);
  // The control is declared after p and so destroyed before it; p has to let go of the pointer
  // first.
  p.DetachControl();
  EXPECT_EQ(p.GetControl(), nullptr);
}

TEST(YParameter, StoreProtocolDefaultsPresetTreesAndModulation) {
  PlainParameter p;
  p.SetNames(nullptr, YString("Mix"), YString(), YString());
  // Heap items are released through Delete at the end of the test; the preset's child is not in
  // that list because it belongs to its parent.
  YXmlItem* root = new YXmlItem;
  YArchive store{YArchive::Storing | YArchive::HashKeys, root};
  p.Store(store, false);
  EXPECT_EQ(root->attributes.count, 0);
  p.value = 0.75;
  p.Store(store, false);
  ASSERT_TRUE(root->HasAttribute("#Mix"));
  EXPECT_EQ(root->GetAttribute().ToDouble(), 0.75);

  // Loading without the attribute gives the default and marks a change.
  YXmlItem* empty = new YXmlItem;
  YArchive load{YArchive::HashKeys, empty};
  p.Store(load, false);
  EXPECT_EQ(p.value, 0.5);
  EXPECT_TRUE(p.changed);

  // Not stored in presets: a preset tree is left alone both ways.
  p.value = 0.9;
  p.optionsC &= static_cast<uint8_t>(~YValueEvent::kStoredInPresets);
  YXmlItem* preset = new YXmlItem;
  // The mark is set on the root while the archives point at the child, so an item below a marked
  // root has to count as part of the preset.
  preset->flags |= YArchive::PresetMark;
  YXmlItem* child = preset->GetOrAddSubItem(YString("Child"));
  YArchive presetStore{YArchive::Storing | YArchive::HashKeys, child};
  p.Store(presetStore, false);
  EXPECT_EQ(child->attributes.count, 0);
  YArchive presetLoad{YArchive::HashKeys, child};
  p.Store(presetLoad, false);
  // An ordinary load from an item without the attribute would have reset this to 0.5.
  EXPECT_EQ(p.value, 0.9);

  // The modulation moves through "MOD#Mix", which goes again when it stays empty.
  DepthModulation modulation;
  p.modulation = &modulation;
  p.optionsC |= YValueEvent::kStoredInPresets;
  YXmlItem* tree = new YXmlItem;
  YArchive treeStore{YArchive::Storing | YArchive::HashKeys, tree};
  p.Store(treeStore, false);
  EXPECT_EQ(tree->FindSubItem(YString("MOD#Mix")), nullptr);
  modulation.depth = 0.25;
  p.Store(treeStore, false);
  ASSERT_NE(tree->FindSubItem(YString("MOD#Mix")), nullptr);
  // Cleared so that the 0.25 expected below can come only from the tree.
  modulation.depth = 0;
  YArchive treeLoad{YArchive::HashKeys, tree};
  p.Store(treeLoad, false);
  EXPECT_EQ(modulation.depth, 0.25);

  // "~" makes the parameter unstorable: nothing moves either way.
  PlainParameter hidden;
  hidden.SetNames(nullptr, YString("Hidden"), YString("~"), YString());
  hidden.value = 0.1;
  YXmlItem* other = new YXmlItem;
  YArchive otherStore{YArchive::Storing | YArchive::HashKeys, other};
  // Force is true here: it overrides the skipping of default values but not the "~" name.
  hidden.Store(otherStore, true);
  EXPECT_EQ(other->attributes.count, 0);
  for (YXmlItem* item : {root, empty, preset, tree, other}) item->Delete();
}

TEST(YParameter, OnlyTheOutermostDeferredScopeRebuilds) {
  GainPlugin plugin;
  {
    DeferredUpdateScope outer(&plugin);
    EXPECT_NE(plugin.tableFlags & YAudioPluginBase::kRebuildDeferred, 0);
    {
      DeferredUpdateScope inner(&plugin);
    }
    EXPECT_NE(plugin.tableFlags & YAudioPluginBase::kRebuildDeferred, 0);
  }
  EXPECT_EQ(plugin.tableFlags & YAudioPluginBase::kRebuildDeferred, 0);
  // A null plug-in must be accepted both here and when the scope ends.
  DeferredUpdateScope none(nullptr);
}

namespace {

struct ThrowingRegistration : GainPlugin {
  void RegisterParameters() override { throw std::runtime_error("registration failed"); }
};

// The hook is a plain function pointer and cannot carry state, so the reports are kept in a static
// built on first use.
std::vector<std::u16string>& Reports() {
  static std::vector<std::u16string> reports;
  return reports;
}

void RecordReport(const YString& text) {
  std::u16string copy;
  for (int32_t i = 0; i < text.GetLength(); ++i) copy += text.GetAt(i);
  Reports().push_back(copy);
}

}  // namespace

// The rebuild runs in the scope's destructor, where an escaping exception would end the process.
// It therefore has to be caught there and passed to the hook, with the deferred flag cleared all
// the same.
TEST(YParameter, AThrowingRebuildAtTheScopesEndIsReportedNotFatal) {
  Reports().clear();
  const YSystemExceptionHook previous = SetSystemExceptionHook(&RecordReport);
  {
    // Declared outside the inner braces so that it outlives the scope and its flag can still be
    // read.
    ThrowingRegistration plugin;
    { DeferredUpdateScope scope(&plugin); }
    EXPECT_EQ(plugin.tableFlags & YAudioPluginBase::kRebuildDeferred, 0);
  }
  // Restored before the ASSERT, which returns from the test on failure and would otherwise leave
  // the recording hook installed.
  SetSystemExceptionHook(previous);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_NE(Reports()[0].find(u"DeferredUpdateScope"), std::u16string::npos);
}
