/*
 * Checks how the integer, choice, switch and on/off parameters map the normalized 0..1 range to
 * their own values, which events a change raises and what they keep in XML attributes. Saving and
 * loading share one Store call; the archive's flags choose the direction and whether keys take the
 * "#" or the older "parameter" form. Changed handlers are counted after the global queue is run,
 * ChangedNow handlers directly after the call. One test also watches the shared count of switch
 * moves, which must advance even when a store leaves the state as it was.
 */
#include "plugin/yparameterclasses.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/yrandom.h"
#include "io/yxmlitem.h"
#include "plugin/yswitchmoves.h"
#include "text_util.h"

namespace {

struct Counter : YEventReceiver {
  void On(YEventArgs*) { ++calls; }
  int calls = 0;
};

// Gives the attribute as text, so the loads below also have to convert it to the parameter's own
// type.
YVariant TextOf(const char* text) {
  YVariant v;
  v.SetText(YString::ConstructFromAscii(text));
  return v;
}

using testutil::T;

}  // namespace

// With a range of 0..4, 0.625 is 2.5 and rounds to 2, while 0.875 is 3.5 and rounds to 4: halves
// go to the even neighbour. Inputs outside 0..1 clamp, and NaN leaves the 0 of the row before it.
TEST(YIntParameter, RoundsToEvenAndPostsOnlyChanges) {
  YIntParameter p;
  p.value.min = 0;
  p.value.max = 4;
  p.value.UpdateIncrements();
  p.InitializeInt(nullptr, T("Steps"), YString(), YString(), 0);
  EXPECT_EQ(p.GetType(), YValueEvent::kTypeInteger);
  EXPECT_NE(p.optionsA & YValueEvent::kImmediate, 0);
  Counter posted;
  p.Changed.AddHandler(&posted, &Counter::On);
  struct Case {
    double x;
    int32_t value;
    bool changed;
  } cases[] = {{0.625, 2, true}, {0.625, 2, false}, {0.875, 4, true}, {-3, 0, true},
               {0.1, 0, false}, {NAN, 0, false}, {9, 4, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(p.SetNormalized(c.x), c.changed) << c.x;
    EXPECT_EQ(p.value.Get(), c.value) << c.x;
    // Run after each row, because a post joins one that is still pending; left to the end, the
    // four changes would not be counted as four.
    GlobalEventQueue.ExecutePendingEvents();
  }
  EXPECT_EQ(posted.calls, 4);
  EXPECT_DOUBLE_EQ(p.GetNormalized(), 1.0);
  // Counts values, not intervals: 0..4 has five.
  EXPECT_EQ(p.GetStepCount(), 5);
  EXPECT_EQ(p.GetDefaultNormalized(), 0);
  YIntParameter flat;
  // An empty range has no span to divide by; the result is fixed at 1.
  flat.value.min = flat.value.max = 3;
  flat.value.Set(3);
  EXPECT_EQ(flat.GetNormalized(), 1);
  // Wider ranges than an int32 count (a seed of 0 .. 2^31 - 1, the full range) saturate.
  YIntParameter wide;
  wide.value.min = 0;
  wide.value.max = INT32_MAX;
  EXPECT_EQ(wide.GetStepCount(), INT32_MAX);
  wide.value.min = INT32_MIN;
  EXPECT_EQ(wide.GetStepCount(), INT32_MAX);
  EXPECT_EQ(wide.value.GetStepCount(), INT32_MAX);
}

TEST(YIntParameter, RandomizeOnlyWhenAllowedWithTheSharedGenerator) {
  YIntParameter p;
  p.value.min = 10;
  p.value.max = 19;
  p.value.Set(12);
  YRandom::SetSharedState(0x123456789ABCull);
  p.Randomize();
  EXPECT_EQ(p.value.Get(), 12);
  p.options |= YIntParameter::kRandomizable;
  // Set again so that the expected draw does not depend on whether the refused Randomize used the
  // generator.
  YRandom::SetSharedState(0x123456789ABCull);
  p.Randomize();
  // Repeats the generator's step by hand: multiply, add, keep 48 bits. The product may wrap at 64
  // bits without harm, since the low 48 bits stay exact.
  const uint64_t next = (0x123456789ABCull * 25214903917ull + 11) & ((1ull << 48) - 1);
  // Drops the low 16 of the 48 bits, which leaves exactly 32.
  const uint32_t r = static_cast<uint32_t>(next >> 16);
  // The range 10..19 holds ten values, so the remainder is added to the minimum: a draw ending in
  // the digit 7 gives 17.
  EXPECT_EQ(p.value.Get(), 10 + static_cast<int32_t>(r % 10));
}

TEST(YIntParameter, StoresIntegersAndClampsOnLoad) {
  YIntParameter p;
  p.value.min = 0;
  p.value.max = 8;
  p.InitializeInt(nullptr, T("Voices"), YString(), YString(), 2);
  YXmlItem item;
  YArchive store{YArchive::Storing | YArchive::HashKeys, &item};
  p.Store(store, false);
  // The value still equals the default of 2, so nothing is written.
  EXPECT_EQ(item.attributes.count, 0);
  p.value.Set(5);
  p.Store(store, false);
  ASSERT_TRUE(item.HasAttribute("#Voices"));
  EXPECT_EQ(item.GetAttribute().ToInt(), 5);
  YXmlItem wild;
  wild.SetAttribute("#Voices", TextOf("9000"));
  YArchive load{YArchive::HashKeys, &wild};
  p.Store(load, false);
  // 9000 lies above the maximum and is clamped to 8, not rejected in favour of the default 2.
  EXPECT_EQ(p.value.Get(), 8);
  YXmlItem old;
  old.SetAttribute("parameterVoices", TextOf("3"));
  // Neither storing nor HashKeys is set, so this loads through the "parameter" key.
  YArchive loadOld{0, &old};
  p.Store(loadOld, false);
  EXPECT_EQ(p.value.Get(), 3);
}

// Three items sit at 0, 0.5 and 1, so an index is the normalized value times 2, rounded: 0.1 gives
// 0.2 and shows "Soft". Parsing ignores case and turns "medium" into 1 / 2 = 0.5; an unknown text
// gives the first item.
TEST(YChoiceParameter, MappingAndTexts) {
  static const char* const items[] = {"Soft", "Medium", "Hard"};
  YChoiceParameter p;
  p.SetItems(items, 3);
  p.InitializeChoice(nullptr, T("Knee"), YString(), YString(), 0);
  EXPECT_EQ(p.GetType(), YValueEvent::kTypeChoice);
  EXPECT_TRUE(p.SetNormalized(0.5));
  EXPECT_EQ(p.value.Get(), 1);
  EXPECT_FALSE(p.SetNormalized(0.5));
  p.SetNormalized(1);
  EXPECT_EQ(p.GetNormalized(), 1);
  EXPECT_TRUE(p.GetValueText() == YString("Hard"));
  EXPECT_TRUE(p.FormatValue(0.1) == YString("Soft"));
  EXPECT_DOUBLE_EQ(p.ParseValue(T("medium")), 0.5);
  EXPECT_EQ(p.ParseValue(T("Loud")), 0);
  EXPECT_EQ(p.GetStepCount(), 3);
  YChoiceParameter single;
  single.SetItems(items, 1);
  // With one item the divisor, count minus one, would be zero. The result is 0 here, unlike the
  // integer parameter with an empty range, which gives 1.
  EXPECT_EQ(single.GetNormalized(), 0);
  EXPECT_EQ(single.GetDefaultNormalized(), 0);
}

TEST(YChoiceParameter, StoresTheItemTextAndFallsBackToTheFirstItem) {
  static const char* const items[] = {"Low", "High"};
  YChoiceParameter p;
  p.SetItems(items, 2);
  p.InitializeChoice(nullptr, T("Range"), YString(), YString(), 0);
  p.SetNormalized(1);
  YXmlItem item;
  YArchive store{YArchive::Storing | YArchive::HashKeys, &item};
  p.Store(store, false);
  ASSERT_TRUE(item.HasAttribute("#Range"));
  EXPECT_TRUE(item.GetAttribute().ToString() == YString("High"));
  // With "#" keys the attribute holds the item text. The older form has two keys:
  // "parameterRangeEnum" for the text and "parameterRange" for the index, where -4 is clamped to
  // 0. Case does not matter, and unknown text selects the first item.
  struct Case {
    const char* attribute;
    const char* text;
    uint8_t flags;
    int32_t index;
  } cases[] = {
      {"#Range", "high", YArchive::HashKeys, 1},
      {"#Range", "Nowhere", YArchive::HashKeys, 0},
      {"parameterRangeEnum", "HIGH", 0, 1},
      {"parameterRange", "1", 0, 1},
      {"parameterRange", "-4", 0, 0},
  };
  for (const Case& c : cases) {
    YXmlItem load;
    load.SetAttribute(YHashedName(T(c.attribute)), TextOf(c.text));
    YArchive archive{c.flags, &load};
    // Starts from a different item than the expected one, so a load that did nothing would fail.
    p.value.SetStep(c.index == 0 ? 1 : 0);
    p.Store(archive, false);
    EXPECT_EQ(p.value.Get(), c.index) << c.attribute << "=" << c.text;
  }
  // Without the item-text option the index is stored as an integer.
  p.options = 0;
  p.value.SetStep(1);
  YXmlItem byIndex;
  YArchive storeIndex{YArchive::Storing | YArchive::HashKeys, &byIndex};
  p.Store(storeIndex, false);
  ASSERT_TRUE(byIndex.HasAttribute("#Range"));
  EXPECT_EQ(byIndex.GetAttribute().ToInt(), 1);
}

TEST(YSwitchParameter, StatesEventsAndTexts) {
  YSwitchParameter s;
  s.InitializeSwitch(nullptr, T("Bypass"), YString(), YString(), false);
  EXPECT_EQ(s.GetType(), YValueEvent::kTypeSwitch);
  Counter posted, now;
  s.Changed.AddHandler(&posted, &Counter::On);
  s.ChangedNow.AddHandler(&now, &Counter::On);
  // The threshold belongs to the on side: 0.5 switches on, 0.49 below switches off.
  EXPECT_TRUE(s.SetNormalized(0.5));
  EXPECT_TRUE(s.IsOn());
  EXPECT_EQ(now.calls, 1);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(posted.calls, 1);
  // Already on, so 0.7 is no change although the number differs from the one set before.
  EXPECT_FALSE(s.SetNormalized(0.7));
  EXPECT_TRUE(s.SetNormalized(0.49));
  EXPECT_FALSE(s.IsOn());
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_TRUE(s.GetValueText() == YString("Off"));
  EXPECT_TRUE(s.FormatValue(1) == YString("On"));
  EXPECT_EQ(s.GetStepCount(), 2);
  // Off is an empty text, "off" in any case with blanks around it, or a number equal to zero.
  // Other text counts as on, so "-2" and "yes" both give 1.
  struct Case {
    const char* text;
    double value;
  } texts[] = {{"0", 0}, {"off", 0}, {"OFF", 0}, {"", 0}, {" Off ", 0}, {"0.0", 0},
               {"on", 1}, {"On", 1}, {"1", 1}, {"-2", 1}, {"yes", 1}};
  for (const Case& c : texts) EXPECT_EQ(s.ParseValue(T(c.text)), c.value) << c.text;
  // The on/off parameter does not notify at once.
  YOnOffParameter o;
  o.InitializeOnOff(nullptr, T("Band"), YString(), YString(), true, false);
  Counter onOffNow;
  o.ChangedNow.AddHandler(&onOffNow, &Counter::On);
  EXPECT_TRUE(o.SetNormalized(1));
  EXPECT_EQ(onOffNow.calls, 0);
  GlobalEventQueue.ExecutePendingEvents();
}

TEST(YSwitchParameter, StoresABooleanAndBindsToAnOwnerVariable) {
  uint8_t flag = 1;
  YSwitchParameter s;
  // From here on the state lives in the caller's byte, which must stay valid while the switch uses
  // it.
  s.Bind(&flag);
  s.InitializeSwitch(nullptr, T("Link"), YString(), YString(), true);
  EXPECT_EQ(flag, 1);
  YXmlItem item;
  YArchive store{YArchive::Storing | YArchive::HashKeys, &item};
  s.Store(store, false);
  EXPECT_EQ(item.attributes.count, 0);
  // Off now differs from the default of on, so the next store has to write an explicit 0.
  s.SetNormalized(0);
  EXPECT_EQ(flag, 0);
  s.Store(store, false);
  ASSERT_TRUE(item.HasAttribute("#Link"));
  EXPECT_EQ(item.GetAttribute().ToInt(), 0);
  YXmlItem empty;
  YArchive load{YArchive::HashKeys, &empty};
  s.Store(load, false);
  // The missing attribute loads the default, and that is written through to the bound byte.
  EXPECT_EQ(flag, 1);
}

// A reader that keeps what it read of some switches while the moves' count stays (the modular
// host's row of modes) needs every store of a state and every binding to count it on.
TEST(YSwitchParameter, EveryStoreOfAStateAndEveryBindingCountsTheMovesOn) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table may not capture anything.
    void (*change)(YSwitchParameter& s, YOnOffParameter& o);
  };
  // Static, so a lambda can name it without a capture and the byte outlives the switches bound to
  // it.
  static uint8_t owner = 0;
  const Case cases[] = {
      {"SetOn", [](YSwitchParameter& s, YOnOffParameter&) { s.SetOn(!s.IsOn()); }},
      {"SetNormalized", [](YSwitchParameter& s, YOnOffParameter&) { s.SetNormalized(s.IsOn() ? 0 : 1); }},
      {"Bind", [](YSwitchParameter& s, YOnOffParameter&) { s.Bind(&owner); }},
      {"StoredStateLoaded",
       [](YSwitchParameter& s, YOnOffParameter&) {
         // The switch is off and its default is off, so this load changes no state; it must be
         // counted all the same.
         YXmlItem empty;
         YArchive load{YArchive::HashKeys, &empty};
         s.Store(load, false);
       }},
      {"TransferredBool",
       [](YSwitchParameter& s, YOnOffParameter&) {
         YXmlItem empty;
         YArchive load{YArchive::HashKeys, &empty};
         s.TransferBool(load, T("On"), !s.IsOn());
       }},
      {"InitializeSwitch",
       [](YSwitchParameter& s, YOnOffParameter&) { s.InitializeSwitch(nullptr, T("Link"), YString(), YString(), true); }},
      {"OnOffStoredStateLoaded",
       [](YSwitchParameter&, YOnOffParameter& o) {
         YXmlItem empty;
         YArchive load{YArchive::HashKeys, &empty};
         o.Store(load, false);
       }},
      {"InitializeOnOff",
       [](YSwitchParameter&, YOnOffParameter& o) { o.InitializeOnOff(nullptr, T("Band"), YString(), YString(), true, true); }},
      {"InitializeOnOffButton",
       [](YSwitchParameter&, YOnOffParameter& o) { o.InitializeOnOffButton(nullptr, T("Reset"), YString(), YString(), false); }},
  };
  for (const Case& c : cases) {
    YSwitchParameter s;
    s.InitializeSwitch(nullptr, T("Link"), YString(), YString(), false);
    YOnOffParameter o;
    o.InitializeOnOff(nullptr, T("Band"), YString(), YString(), true, false);
    // Read after both objects are set up, because initializing counts as well.
    const uint32_t before = yswitchmoves::Current();
    c.change(s, o);
    // Checks for a difference rather than one step, as a single change may store the state more
    // than once.
    EXPECT_NE(yswitchmoves::Current(), before) << c.name;
  }
  GlobalEventQueue.ExecutePendingEvents();
}

TEST(YOnOffParameter, StoresStateCollapsedStateAndNothingForButtons) {
  YOnOffParameter group;
  group.InitializeOnOff(nullptr, T("Filter"), YString(), YString(), true, false);
  EXPECT_EQ(group.onOffOptions[0], 0x50);
  EXPECT_EQ(group.onOffOptions[1], YOnOffParameter::kStoresState | YOnOffParameter::kGroupFlag);
  // Adds a second attribute, named by the key plus "Collapsed", for the state kept in
  // onOffOptions[2].
  group.onOffOptions[0] |= YOnOffParameter::kStoresCollapsed;
  group.SetOn(true);
  group.onOffOptions[2] = 1;
  YXmlItem item;
  YArchive store{YArchive::Storing | YArchive::HashKeys, &item};
  group.Store(store, false);
  EXPECT_TRUE(item.HasAttribute("#Filter"));
  EXPECT_TRUE(item.HasAttribute("#FilterCollapsed"));
  // Both states are reset first, so the load has to bring them back from the item.
  group.SetOn(false);
  group.onOffOptions[2] = 0;
  YArchive load{YArchive::HashKeys, &item};
  group.Store(load, false);
  EXPECT_TRUE(group.IsOn());
  EXPECT_EQ(group.onOffOptions[2], 1);

  YOnOffParameter button;
  button.InitializeOnOffButton(nullptr, T("Reset"), YString(), YString(), false);
  EXPECT_NE(button.optionsA & YValueEvent::kMomentary, 0);
  button.SetOn(true);
  YXmlItem other;
  YArchive storeOther{YArchive::Storing | YArchive::HashKeys, &other};
  // Even a forced store of a pressed button writes nothing, so a momentary press does not come
  // back on load.
  button.Store(storeOther, true);
  EXPECT_EQ(other.attributes.count, 0);

  YOnOffParameter end;
  // A group-end marker is no group head and stays hidden from the host.
  end.InitializeGroupEnd(nullptr, T("End"));
  EXPECT_TRUE(end.IsGroupEnd());
  EXPECT_EQ(end.optionsE & YParameter::kGroupHead, 0);
  EXPECT_EQ(end.optionsA & YValueEvent::kHostVisible, 0);
}
