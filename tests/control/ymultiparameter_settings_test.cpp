// The "MultiParameter" element, the registration rows and the preset values.
#include <gtest/gtest.h>

#include "control/link_host.h"
#include "control/ymultiparameter.h"
#include "audio_plugin_probe.h"

using namespace linkhost;

namespace {

// The scope is declared ahead of the plug-in, so it is set up first and torn down last. Initialize
// is left to the tests, because some change the registration options before it.
struct Host {
  explicit Host(int multis = 9) : plugin(10, multis) {}
  MultiParameterScope scope;
  LinkHostPlugin plugin;
};

bool Has(YXmlItem& item, const char* key) { return item.HasAttribute(YHashedName(T(key))); }
// GetAttribute takes no key and reads the attribute that HasAttribute has just found, so the two
// calls must stay in this order. The marker text tells a missing attribute from an empty one.
YString Text(YXmlItem& item, const char* key) {
  return item.HasAttribute(YHashedName(T(key))) ? item.GetAttribute().ToString() : T("<absent>");
}

}  // namespace

TEST(YMultiParameterSettings, DefaultsWriteFourAttributesAndRoundTrip) {
  Host host;
  host.plugin.Initialize();
  YMultiParameter& multi = *host.plugin.Multi(0);
  // The element's defaults; a new multiparameter differs in these two, so it writes them.
  multi.Speed.value.Set(0.2);
  multi.ParameterRangesEnabled = true;
  YXmlItem stored;
  YArchive store{YArchive::Storing, &stored};
  multi.Store(store);
  // The count catches an attribute that starts being written at its default; the four expected
  // ones are checked by name below.
  EXPECT_EQ(stored.attributes.count, 4);
  EXPECT_EQ(Text(stored, "Mode"), T("Normal"));
  EXPECT_EQ(Text(stored, "ValueMode"), T("Percents"));
  EXPECT_EQ(Text(stored, "GUIEditorMode2"), T("Normal"));
  EXPECT_TRUE(Has(stored, "GUISameRow"));

  multi.Mode = YMultiParameter::kBanks;
  multi.BankCount = 6;
  // Has to follow the mode and the count and precede the write to name 5: outside the banks modes
  // there are no names, and six banks make 5 the last valid index.
  multi.ResizeBanks();
  multi.BankNames[5] = T("Last");
  multi.Name = T("  Drive ");
  multi.Color = 0xFF0000FF;
  multi.ValueMode = YMultiParameter::kValueModeExpression;
  multi.VMExpression = T("{x;1}");
  multi.Speed.value.Set(1.5);
  YXmlItem full;
  YArchive storeFull{YArchive::Storing, &full};
  multi.Store(storeFull);
  // Storing writes the name as it was set and trims the multiparameter's own copy, so the spaces
  // are in the element but no longer in the object.
  EXPECT_EQ(Text(full, "Name"), T("  Drive "));
  EXPECT_EQ(multi.Name, T("Drive"));
  YMultiParameter& other = *host.plugin.Multi(1);
  // Store works in both directions: an archive without the Storing flag loads.
  YArchive load{0, &full};
  other.Store(load);
  EXPECT_EQ(other.Mode, YMultiParameter::kBanks);
  EXPECT_EQ(other.BankCount, 6);
  EXPECT_EQ(other.BankNames[5], T("Last"));
  EXPECT_EQ(other.Name, T("Drive"));
  EXPECT_EQ(other.Color, 0xFF0000FFu);
  EXPECT_EQ(other.VMExpression, T("{x;1}"));
  EXPECT_DOUBLE_EQ(other.Speed.value.Get(), 1.5);
  EXPECT_FALSE(other.ParameterRangesEnabled) << "no Parameter child";
}

TEST(YMultiParameterSettings, LoadingRules) {
  Host host;
  host.plugin.Initialize();
  YMultiParameter& multi = *host.plugin.Multi(0);
  // A -1 means that the column is not checked. Mode names match in any letter case. All the rows
  // load into one multiparameter, so "Sideways" arrives while the mode is kBanks, and kNormal
  // shows that an unknown name resets the mode instead of keeping it.
  struct Case {
    const char* key;
    const char* text;
    int32_t editorKind, mode;
  } cases[] = {
      {"Mode", "banks", -1, YMultiParameter::kBanks}, {"Mode", "Sideways", -1, YMultiParameter::kNormal},
      {"GUIEditorMode", "XY", 20, -1},                 {"GUIEditorMode", "XY-pad small", 18, -1},
      {"GUIEditorMode", "xY-pad big", 0, -1},          {"GUICheckBoxes", "1", 9, -1},
  };
  for (const Case& c : cases) {
    YXmlItem element;
    SetText(element, c.key, c.text);
    LoadMulti(multi, element);
    if (c.mode >= 0) {
      EXPECT_EQ(multi.Mode, c.mode) << c.text;
    }
    if (c.editorKind >= 0) {
      EXPECT_EQ(multi.EditorKind, c.editorKind) << c.text;
    }
  }
  // Colours are written as RGB or RGBA but held with alpha in the top byte: "FF0000" becomes
  // opaque 0xFFFF0000, and the trailing 80 of "FF000080" moves to the front. The speed is cut to
  // its limit of 10, while 500 steps are within range and stay.
  YXmlItem colors;
  SetText(colors, "GUIColor", "FF0000");
  SetText(colors, "GUIGroupColor", "FF000080");
  SetNumber(colors, "Speed", 1e9);
  SetNumber(colors, "StepCount", 500);
  LoadMulti(multi, colors);
  EXPECT_EQ(multi.Color, 0xFFFF0000u);
  EXPECT_EQ(multi.GroupColor, 0x80FF0000u);
  EXPECT_EQ(multi.Speed.value.Get(), 10.0);
  EXPECT_EQ(multi.StepCount.value.Get(), 500);
  // A transparent colour is not written and loads as none.
  multi.Color = 0x000000FF;
  YXmlItem stored;
  YArchive store{YArchive::Storing, &stored};
  multi.Store(store);
  EXPECT_FALSE(Has(stored, "GUIColor"));
  // Storing changes the field as well: a colour whose alpha byte is zero is replaced by 0x808080,
  // which has zero alpha too.
  EXPECT_EQ(multi.Color, 0x808080u);
}

// Multiparameters are named in the state by their index from zero, so Multi(2) is found as
// "MultiParameter2".
TEST(YMultiParameterSettings, StateStoresMultiparametersInUseAndTheirLinks) {
  Host host;
  host.plugin.Initialize();
  YMultiParameter& multi = *host.plugin.Multi(2);
  YXmlItem element;
  SetNumber(element, "Value", 0.8);
  AddLink(element, "T0");
  LoadMulti(multi, element);
  YXmlItem state;
  YArchive store{YArchive::Storing, &state};
  ASSERT_TRUE(YAudioPlugin::StoreLock(&host.plugin, store));
  YXmlItem* container = state.FindSubItem(T("MultiParameters"));
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->subItems.count, 1) << "only the multiparameter in use";
  ASSERT_NE(container->FindSubItem(T("MultiParameter2")), nullptr);

  // Both the multiparameter and the target are cleared, so the 0.8 found afterwards can only come
  // from the loaded state.
  multi.Reset();
  host.plugin.Target(0)->SetNormalized(0);
  YArchive load{0, &state};
  ASSERT_TRUE(YAudioPlugin::StoreLock(&host.plugin, load));
  ASSERT_EQ(multi.Links.count, 1);
  EXPECT_NEAR(multi.CurrentValue, 0.8, 1e-12);
  EXPECT_NEAR(host.plugin.Target(0)->GetNormalized(), 0.8, 1e-12) << "the loaded value is propagated";
}

TEST(YMultiParameterRegistration, RowsOrderingValuesAndVisibility) {
  // With published multiparameters the value's order is negative, ahead of the other rows; a base
  // order replaces all three; with neither, the value gets 0 and the rest keep their own orders.
  struct Case {
    int published, base, baseStart;
    bool nested;
    int valueOrder, enabledOrder, speedOrder;
  } cases[] = {
      {100, 0, 0, false, -2, 100500, 80501},
      {0, 200000, 0, false, 200000, 200000, 200000},
      {0, 0, 0, false, 0, 100500, 80501},
  };
  for (const Case& c : cases) {
    Host host(1);
    // The options are set before Initialize, which is when the rows are registered with their
    // orders.
    YAudioPluginProbe::MultiParameterOptions(host.plugin).PublishedMultiParameterCount = c.published;
    YAudioPluginProbe::MultiParameterOptions(host.plugin).MultiParameterOrderBase = c.base;
    YAudioPluginProbe::MultiParameterOptions(host.plugin).MultiParameterOrderBaseStart = c.baseStart;
    host.plugin.Initialize();
    YMultiParameter& multi = *host.plugin.Multi(0);
    EXPECT_EQ(multi.Value.order, c.valueOrder);
    EXPECT_EQ(multi.Enabled.order, c.enabledOrder);
    EXPECT_EQ(multi.Speed.order, c.speedOrder);
    EXPECT_EQ(multi.Enabled.optionsA & YValueEvent::kHostVisible, 0);
    EXPECT_GE(host.plugin.GetParameterIndex(T("Param 1")), 0);
    EXPECT_GE(host.plugin.GetParameterIndex(T("MultiParameters - Param 1 - Enabled")), 0);
    EXPECT_GE(host.plugin.GetParameterIndex(T("MultiParameters - Param 1 - Step count")), 0);
  }
  // Without the controller details the Speed row is not registered, which shows as index -1, but
  // the Visible row stays.
  Host few(1);
  YAudioPluginProbe::MultiParameterOptions(few.plugin).RegisterControllerDetails = false;
  few.plugin.Initialize();
  EXPECT_EQ(few.plugin.GetParameterIndex(T("MultiParameters - Param 1 - Speed")), -1);
  EXPECT_GE(few.plugin.GetParameterIndex(T("MultiParameters - Param 1 - Visible")), 0);
}

TEST(YMultiParameterPresets, ValuesByIndexDefaultsAndLocks) {
  Host host(4);
  host.plugin.Initialize();
  // Only the first three are moved and saved. The fourth has no attribute in the preset and stands
  // for one that lacks an entry.
  for (int i = 0; i < 3; ++i) Move(*host.plugin.Multi(i), 0.1 * (i + 1));
  host.plugin.Multi(1)->StorableInPresets = false;
  YXmlItem preset;
  for (int i = 0; i < 3; ++i) host.plugin.Multi(i)->SaveValueToPreset(preset, true);
  // Preset attributes are numbered from one, so Multi(0) is stored under "1".
  EXPECT_EQ(Text(preset, "1"), T("0.1"));
  EXPECT_FALSE(Has(preset, "2"));
  EXPECT_EQ(Text(preset, "3"), T("0.3"));
  // The multiparameter holds a pointer to this flag, so the variable has to stay in scope while
  // the presets load.
  uint8_t locked = 1;
  host.plugin.Multi(2)->PresetLock = &locked;
  Move(*host.plugin.Multi(0), 0.9);
  Move(*host.plugin.Multi(3), 0.9);
  // -1 lies outside the normalized range, so an entry that still holds it was never written by the
  // load.
  double values[4] = {-1, -1, -1, -1};
  for (int i = 0; i < 4; ++i) host.plugin.Multi(i)->LoadValueFromPreset(preset, values, true);
  EXPECT_NEAR(values[0], 0.1, 1e-12);
  EXPECT_EQ(values[1], -1);
  EXPECT_EQ(values[2], -1) << "a locked multiparameter keeps its value";
  EXPECT_NEAR(values[3], 0.5, 1e-12) << "a missing attribute is the default";
  EXPECT_NEAR(host.plugin.Multi(3)->CurrentValue, 0.5, 1e-12);
}

TEST(YMultiParameterPresets, VariationStaysNearAndInRange) {
  Host host(1);
  host.plugin.Initialize();
  YMultiParameter& multi = *host.plugin.Multi(0);
  for (int k = 0; k < 50; ++k) {
    // Each round starts again from 0.05 so that the variations do not add up. The bounds allow a
    // distance of 0.1: up to 0.15 above, and below cut at 0 because 0.05 - 0.1 would leave the
    // range.
    Move(multi, 0.05);
    multi.RandomizeValue(true);
    EXPECT_GE(multi.GetTarget(), 0.0);
    EXPECT_LE(multi.GetTarget(), 0.15 + 1e-12);
    EXPECT_EQ(multi.CurrentValue, multi.GetTarget());
  }
  // A multiparameter that is not randomizable keeps its value when asked for a full randomization
  // as well.
  multi.Randomizable = false;
  Move(multi, 0.5);
  multi.RandomizeValue(false);
  EXPECT_EQ(multi.GetTarget(), 0.5);
}

// A multiparameter outside the banks modes keeps no bank names (most of an instance's have
// none to show); a load into a banks mode sizes them to its bank count, a load out of it
// lets them go.
TEST(YMultiParameterSettings, OnlyTheBanksModesKeepBankNames) {
  Host host;
  host.plugin.Initialize();
  YMultiParameter& multi = *host.plugin.Multi(0);
  YMultiParameter& other = *host.plugin.Multi(1);
  EXPECT_EQ(multi.BankNames.count, 0);
  EXPECT_EQ(multi.BankCheckNames.count, 0);
  // The bank count keeps its default of 4 even while there are no names, so outside the banks
  // modes it must not be used as the size of the name lists.
  EXPECT_EQ(multi.BankCount, 4);
  multi.Mode = YMultiParameter::kBanks;
  multi.BankCount = 3;
  multi.ResizeBanks();
  multi.BankNames[2] = T("Third");
  YXmlItem banks;
  YArchive storeBanks{YArchive::Storing, &banks};
  multi.Store(storeBanks);
  YArchive loadBanks{0, &banks};
  other.Store(loadBanks);
  ASSERT_EQ(other.BankNames.count, 3);
  EXPECT_EQ(other.BankCheckNames.count, 3);
  EXPECT_EQ(other.BankNames[2], T("Third"));
  EXPECT_TRUE(other.BankNames[0].IsEmpty());
  // The lists are not resized here, so this one goes into the store with three names and a count
  // of 3. The multiparameter that loads it must still end with no names and the default count.
  multi.Mode = YMultiParameter::kNormal;
  YXmlItem plain;
  YArchive storePlain{YArchive::Storing, &plain};
  multi.Store(storePlain);
  YArchive loadPlain{0, &plain};
  other.Store(loadPlain);
  EXPECT_EQ(other.Mode, YMultiParameter::kNormal);
  EXPECT_EQ(other.BankNames.count, 0);
  EXPECT_EQ(other.BankCheckNames.count, 0);
  EXPECT_EQ(other.BankCount, 4);
}
