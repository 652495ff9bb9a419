/*
 * Builds plug-ins from XML descriptors and checks what they become after Initialize, after a
 * settings transfer and after work with preset files. Product keeps the descriptor and modular
 * state beside the CustomPlugin made from them, and Transfer stores or loads settings through an
 * XML item, so one instance's state can be fed to another. The factory gets only a context from
 * its caller and takes its data from the GetEmbedded functions defined here, which read two
 * globals. Message boxes are diverted into gBoxes, emptied before each fixture test. The globals
 * outlive a test, so tests that call the factory set the descriptor first.
 */
#include "product/ycustomplugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "control/ymultiparameter.h"
#include "core/yexception.h"
#include "core/ymemorybuffer.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ycaptionlistitem.h"
#include "gui/controls/yedit.h"
#include "gui/controls/ylistbox.h"
#include "gui/controls/ystatic.h"
#include "gui/description/yproducteditor.h"
#include "gui/window/yeditdialog.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "gui/window/ymessagebox.h"
#include "home_root.h"
#include "io/yarchive.h"
#include "io/yfile.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "modular/yaudiopluginmodular.h"
#include "modules/yeffectmodules.h"
#include "plugin/fake_window.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yguidescription.h"
#include "presets/preset_fixture.h"
#include "product/yeditoractions.h"
#include "product/ypresetbrowser.h"
#include "product/yproductdata.h"
#include "text_util.h"
#include "win32/message_box.h"

namespace {

using testutil::S;

// The library's own documents are the product data build's; this executable links its own.
std::string gEmbeddedDescriptor = "<plugin/>";
// Empty means that ModularState() is used. A test that fills it has to put the old content back,
// since later factory calls read it as well.
std::vector<uint8_t> gEmbeddedState;

YPluginCreationContext Context() { return YPluginCreationContext(nullptr, YString("Ombrivox"), YString()); }

// A chain of one volume/panorama module in the first cell, in the compressed binary form the
// product carries.
const std::vector<uint8_t>& ModularState() {
  // Built on the first call and kept for the whole run, so ranges made from its pointer stay valid
  // however often it is asked for.
  static const std::vector<uint8_t> bytes = [] {
    // Registration comes before the catalogue lookup further down, which needs the "VolPan" entry
    // to exist.
    RegisterEffectModules();
    YAudioPluginModular host(Context(), false);
    host.RowCount = 6;
    host.Initialize();
    host.CreateProcessor(0, 0, host.FindCatalogEntry(YString("VolPan")));
    YXmlItem state;
    // Loading checks this root name: a modular state with another root element is refused, as the
    // broken-state test shows.
    state.name = YString("YVantorsettings");
    YArchive store{YArchive::Storing, &state};
    host.Store(store);
    YMemoryStream stream;
    YXmlItem::WriteBinary(state, stream, true);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
  }();
  return bytes;
}

// The plug-in is built from ranges over the two strings, so it is declared last: the strings exist
// before it and are destroyed after it. Construction already reads the modular state and throws if
// that is broken, while descriptor options such as a wrong ignore list are reported only by
// Initialize, which each test calls itself.
struct Product {
  explicit Product(const std::string& descriptorText) : descriptor(descriptorText) {
    plugin = std::make_unique<CustomPlugin>(
        Context(), YDataRange(descriptor.data(), static_cast<int64_t>(descriptor.size())),
        YDataRange(ModularState().data(), static_cast<int64_t>(ModularState().size())));
  }
  // With a modular state of its own, given as XML text.
  Product(const std::string& descriptorText, const std::string& stateText)
      : descriptor(descriptorText), state(stateText) {
    plugin = std::make_unique<CustomPlugin>(
        Context(), YDataRange(descriptor.data(), static_cast<int64_t>(descriptor.size())),
        YDataRange(state.data(), static_cast<int64_t>(state.size())));
  }
  CustomPlugin& operator*() { return *plugin; }
  CustomPlugin* operator->() { return plugin.get(); }
  YGuiDescription& Document() { return *plugin->guiDescription; }

  std::string descriptor;
  std::string state;
  std::unique_ptr<CustomPlugin> plugin;
};

// Attributes and children are pasted in unescaped, so callers pass finished XML. The name is
// always the same; an empty attribute text gives a plug-in with every option at its default.
std::string Plugin(const std::string& attributes, const std::string& children = "") {
  return "<plugin name=\"Ombrivox\" " + attributes + ">" + children + "</plugin>";
}

std::vector<std::string> gBoxes;
// Takes the place of the message box and returns at once, so a test never waits for a click. Each
// UTF-16 unit is cut to a char, which is enough for the ASCII texts compared here; the second text
// and the flags are dropped.
int RecordBox(const char16_t* text, const char16_t*, uint32_t) {
  std::string s;
  for (const char16_t* p = text; *p != 0; ++p) s.push_back(static_cast<char>(*p));
  gBoxes.push_back(s);
  return 1;
}

class ProductTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook is process-wide. The earlier one is kept and put back in TearDown, so the recorder
    // does not stay installed after the test.
    previousHook = platform::SetMessageBoxHook(&RecordBox);
    gBoxes.clear();
  }
  void TearDown() override { platform::SetMessageBoxHook(previousHook); }
  platform::MessageBoxHook previousHook = nullptr;
};

// One settings transfer of the plug-in's own settings with the item.
void Transfer(CustomPlugin& plugin, YXmlItem& item, bool storing) {
  // Storing fills the item from the plug-in; flag 0 makes the same Store call read the item into
  // the plug-in. The cast gives both branches of the choice one type.
  YArchive archive{storing ? YArchive::Storing : uint8_t{0}, &item};
  plugin.Store(archive);
}

bool HostVisible(YMultiParameter* multi) {
  return (multi->GetValueParameter().optionsA & YValueEvent::kHostVisible) != 0;
}

}  // namespace

// Defined outside the unnamed namespace, because the linker has to resolve the library's
// references to these functions. The range is made afresh at each call, so a test may assign a new
// descriptor just before it calls the factory.
YDataRange GetEmbeddedDescriptor() {
  return YDataRange(gEmbeddedDescriptor.data(), static_cast<int64_t>(gEmbeddedDescriptor.size()));
}
YDataRange GetEmbeddedModularState() {
  if (!gEmbeddedState.empty()) return YDataRange(gEmbeddedState.data(), static_cast<int64_t>(gEmbeddedState.size()));
  return YDataRange(ModularState().data(), static_cast<int64_t>(ModularState().size()));
}
// These tests run without the product's resource library.
YDataRange GetEmbeddedResources() { return YDataRange(); }
// Nor its editor images.
const YEmbeddedImage* GetEmbeddedImages() {
  // The function returns a bare pointer without a count, so having no images is expressed as one
  // entry of nulls. The array is static because the pointer is used after the return.
  static const YEmbeddedImage kNone[] = {{nullptr, nullptr, 0}};
  return kNone;
}

// ---- creation ----

TEST_F(ProductTest, FactoryShowsOneWarningAndRethrowsAConstructionFailure) {
  // The tag is left open, so reading the descriptor must fail. Two attempts are made to see that
  // each failure shows exactly one box: one after the first, two after the second.
  gEmbeddedDescriptor = "<plugin";
  for (int attempt = 1; attempt <= 2; ++attempt) {
    // The delete runs only if nothing is thrown, and then frees the plug-in that should not have
    // been made.
    EXPECT_THROW(delete CreateProductPlugin(Context()), YException);
    ASSERT_EQ(gBoxes.size(), static_cast<std::size_t>(attempt));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the text is the parser's own reason and is left open.
    EXPECT_EQ(gBoxes.back().rfind("Could not create plugin Ombrivox.\n\nError: ", 0), 0u) << gBoxes.back();
  }
  gEmbeddedDescriptor = "<plugin multi=\"3\"/>";
  std::unique_ptr<CustomPlugin> plugin(CreateProductPlugin(Context()));
  EXPECT_TRUE(gBoxes.size() == 2);
  plugin->Initialize();
  EXPECT_EQ(plugin->MultiParameters.count, 3);
  EXPECT_EQ(S(plugin->nameTexts[0]), "Ombrivox");
}

TEST_F(ProductTest, ContextLooksUpAnUnregisteredProductAsNoModule) {
  const YPluginCreationContext context(YString("No such product"), YString());
  EXPECT_EQ(context.module, nullptr);
  EXPECT_EQ(S(context.productName), "No such product");
  EXPECT_TRUE(context.secondName.IsEmpty());
}

// ---- options of the descriptor ----

TEST_F(ProductTest, DescriptorWithoutCountsHasNoControllersOfItsOwn) {
  Product p(Plugin(""));
  p->Initialize();
  EXPECT_EQ(p->MultiParameters.count, 0);
  EXPECT_EQ(p->ModulatorCount, 0);
  EXPECT_EQ(p->MIDIControllerCount, 0);
  EXPECT_EQ(p->InputBusCount, 1);
  EXPECT_EQ(p->OutputBusCount, 1);
  EXPECT_EQ(p->EnableLatencyReporting, true);
  // Absent automation options are off, "ModularExMods" is 1.
  EXPECT_EQ(p->settings->automation.OscAutomateHarmonics, 0);
  EXPECT_EQ(p->settings->automation.ModularExMods, 1);
  EXPECT_EQ(p->settings->automation.ModularExMPs, 0);
  EXPECT_EQ(p->settings->InterpolationLengths[0], 32);
  EXPECT_EQ(p->settings->InterpolationLengths[1], 32);
}

TEST_F(ProductTest, SidechainSwitchSetsTheInputBuses) {
  // The single smartinterpolation number goes to both interpolation lengths, and the sidechain
  // adds an input bus while the output stays at one.
  Product p(Plugin("sidechain=\"1\" multi=\"2\" mod=\"1\" midi=\"3\" smartinterpolation=\"256\" "
                   "ModularExMPs=\"4\" TransformerAutomateShapes=\"1\""));
  p->Initialize();
  EXPECT_EQ(p->InputBusCount, 2);
  EXPECT_EQ(p->busValue3, 2);
  EXPECT_EQ(p->OutputBusCount, 1);
  ASSERT_EQ(p->InputNames.count, 2);
  EXPECT_EQ(S(p->InputNames[1]), "Sidechain");
  EXPECT_EQ(p->MultiParameters.count, 2);
  EXPECT_EQ(p->ModulatorCount, 1);
  EXPECT_EQ(p->MIDIControllerCount, 3);
  EXPECT_EQ(p->settings->automation.ModularExMPs, 4);
  EXPECT_EQ(p->settings->automation.TransformerAutomateShapes, 1);
  EXPECT_EQ(p->settings->InterpolationLengths[0], 256);
  EXPECT_EQ(p->settings->InterpolationLengths[1], 256);
  EXPECT_EQ(p->MultiParameterLimit(), kNoLimit);
}

TEST_F(ProductTest, PublicMultiDecidesHostVisibilityAndSlotSize) {
  struct Case {
    int publicMulti;
    int visible;
  } cases[] = {{0, 0}, {2, 2}, {7, 4}};
  // The public ones are counted from the first: with 2 of 4, indices 0 and 1 are visible to the
  // host. With 7, all 4 are visible, yet the slot arrays still get 7 entries, so a slot array can
  // be longer than the list of multiparameters.
  for (const Case& c : cases) {
    Product p(Plugin("multi=\"4\" publicmulti=\"" + std::to_string(c.publicMulti) + "\""));
    p->Initialize();
    int visible = 0;
    for (int32_t i = 0; i < p->MultiParameters.count; ++i) {
      EXPECT_EQ(HostVisible(p->MultiParameters[i]), i < c.publicMulti) << c.publicMulti << " " << i;
      visible += HostVisible(p->MultiParameters[i]) ? 1 : 0;
    }
    EXPECT_EQ(visible, c.visible);
    EXPECT_EQ(p.Document().slotValuesA.count, c.publicMulti);
    EXPECT_EQ(p.Document().slotValuesB.count, c.publicMulti);
  }
}

TEST_F(ProductTest, IgnoreMultiparametersValidatesAndUnmarks) {
  // Entries count from 1, so with four multiparameters 0, 5 and -2 are out of range. One bad entry
  // spoils the whole list, as in "1,-2", and an element without any entry is refused too.
  for (const char* bad : {"0", "5", "1,-2", ""}) {
    Product p(Plugin("multi=\"4\"", std::string("<ignoremultiparameters>") + bad + "</ignoremultiparameters>"));
    try {
      p->Initialize();
      ADD_FAILURE() << "accepted \"" << bad << "\"";
    } catch (const YException& e) {
      EXPECT_EQ(S(e.message), "Incorrect ignore multiparameters settings.") << bad;
      EXPECT_TRUE(e.context.IsEmpty());
    }
  }
  // A repeated entry is no error. Both mean the second multiparameter, which is index 1 in the
  // loop below.
  Product p(Plugin("multi=\"4\"", "<ignoremultiparameters>2,2</ignoremultiparameters>"));
  p->Initialize();
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(p->MultiParameters[i]->InPresetSlots, i != 1) << i;
    EXPECT_EQ(p->MultiParameters[i]->StorableInPresets, i != 1) << i;
  }
}

TEST_F(ProductTest, MaxOversamplingNarrowsTheChoice) {
  struct Case {
    const char* value;
    // The index is the power of two: 16 gives 4. A factor in between is rounded down, so 5 counts
    // as 4 and gives 2, and zero or a negative number leaves only index 0. Without the attribute
    // the limit is index 3, factor 8.
    int maxIndex;
  } cases[] = {{"1", 0}, {"2", 1}, {"5", 2}, {"16", 4}, {"0", 0}, {"-3", 0}};
  for (const Case& c : cases) {
    Product p(Plugin(std::string("maxoversampling=\"") + c.value + "\""));
    p->Initialize();
    EXPECT_EQ(p.Document().oversampling.max, c.maxIndex) << c.value;
  }
  Product absent(Plugin(""));
  absent->Initialize();
  EXPECT_EQ(absent.Document().oversampling.max, 3);
}

TEST_F(ProductTest, LatencyReportingAndResizableFollowTheDescriptor) {
  Product off(Plugin("latencyreporting=\"0\" resizable=\"0\" resetonpreset=\"1\""));
  off->Initialize();
  EXPECT_FALSE(off->EnableLatencyReporting);
  EXPECT_FALSE(off->ResizableEditor);
  EXPECT_TRUE(off->ResetOnPreset);
  Product on(Plugin(""));
  on->Initialize();
  EXPECT_TRUE(on->ResizableEditor);
  EXPECT_FALSE(on->ResetOnPreset);
}

TEST_F(ProductTest, CeilingFollowsTheNamedParameter) {
  Product without(Plugin(""));
  without->Initialize();
  // The qualified call goes past the override to the base class, whose value must come through
  // unchanged when no ceiling is named.
  EXPECT_EQ(without->GetOutputCeiling(), without->YVantor1::GetOutputCeiling());

  Product probe(Plugin(""));
  probe->Initialize();
  // The first numeric row of the module chain whose gain ramp yields a level.
  std::string name;
  // The name is looked up in a probe instance instead of being written into the test, so the test
  // does not depend on what the module calls its rows. The loop ends at the first row that gives a
  // positive level, because other rows would make a ceiling of no use for the comparison.
  for (int32_t i = 0; i < probe->GetTable().GetCount() && name.empty(); ++i) {
    auto* numeric = dynamic_cast<YFormattedParameter*>(probe->GetTable()[i].parameter);
    double start = 0, increment = 0;
    if (numeric == nullptr) continue;
    numeric->GetGainRamp(1, start, increment, 1.0);
    if (start > 0) {
      name = S(probe->GetParameterName(i, true));
    }
  }
  ASSERT_FALSE(name.empty());
  Product with(Plugin("CeilingParam=\"" + name + "\""));
  with->Initialize();
  ASSERT_NE(with->CeilingParameter, nullptr);
  double start = 0, increment = 0;
  // The cast holds because the probe chose this name from a row that is a YFormattedParameter. The
  // ceiling is expected to be the start value of that parameter's gain ramp.
  static_cast<YFormattedParameter*>(with->CeilingParameter)->GetGainRamp(1, start, increment, 1.0);
  EXPECT_EQ(with->GetOutputCeiling(), start);

  Product missing(Plugin("CeilingParam=\"No such parameter\""));
  try {
    missing->Initialize();
    ADD_FAILURE() << "missing ceiling accepted";
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "Ceiling parameter has not been found.");
    EXPECT_EQ(S(e.context), "No such parameter");
  }
  // The table is not left frozen.
  EXPECT_EQ(missing->tableFlags & YAudioPluginBase::kRebuildDeferred, 0);
}

TEST_F(ProductTest, StoreModulesAndPresetTargetsComeFromTheDescriptor) {
  Product probe(Plugin(""));
  probe->Initialize();
  // A storemodule element names its module by the full name it has in the chain, so a probe with
  // the same chain supplies it.
  const YString moduleId = probe->Effects[0]->FullName;
  Product p(Plugin("", "<storemodule id=\"Vol\" presets=\"0\">" + S(moduleId) +
                           "</storemodule><presetid name=\"Left\">1,3</presetid>"));
  p->Initialize();
  ASSERT_EQ(p.Document().storeModules.count, 1);
  EXPECT_EQ(S(p.Document().storeModules[0]->id), "Vol");
  EXPECT_EQ(p.Document().storeModules[0]->module, p->Effects[0]->Module);
  EXPECT_FALSE(p.Document().storeModules[0]->presets);
  // Target 0 is the whole preset, so a single section makes two targets. The member lists exist
  // for sections only and are shifted by one: list 0 belongs to name 1.
  ASSERT_EQ(p.Document().GetPresetTargetCount(), 2);
  EXPECT_EQ(S(p.Document().presetTargetNames[1]), "Left");
  ASSERT_EQ(p.Document().presetTargetMembers.count, 1);
  ASSERT_EQ(p.Document().presetTargetMembers[0]->count, 2);
  EXPECT_EQ((*p.Document().presetTargetMembers[0])[1], 3);

  YXmlItem state;
  Transfer(*p, state, true);
  EXPECT_NE(state.FindSubItem(YString("Vol")), nullptr);
  YXmlItem preset;
  // The mark tells Store that the item is a preset and not a full state. The module with
  // presets="0" was written to the state above but must stay out of this item.
  preset.flags |= YArchive::PresetMark;
  Transfer(*p, preset, true);
  EXPECT_EQ(preset.FindSubItem(YString("Vol")), nullptr);

  Product unknown(Plugin("", "<storemodule>Nothing</storemodule>"));
  EXPECT_THROW(unknown->Initialize(), YException);
}

// ---- settings ----

TEST_F(ProductTest, FreshSaveWritesOnlyWhatDiffersAndAlwaysTheSlots) {
  Product p(Plugin("multi=\"3\" publicmulti=\"3\" presetfolders=\"0\" resizable=\"0\""));
  p->Initialize();
  YXmlItem state;
  Transfer(*p, state, true);
  for (const char* key : {"Bypass", "Oversampling", "AB", "EditorSize2", "PresetFolderA", "PresetFolderB"}) {
    EXPECT_FALSE(state.HasAttribute(YHashedName(YString::ConstructFromAscii(key)))) << key;
  }
  // The fresh names are "INIT", so only they are written.
  EXPECT_EQ(state.attributes.count, 2);
  EXPECT_EQ(S(state.GetAttributeText(YHashedName(YString("PresetNameA")), YString())), "INIT");
  const YXmlItem* a = state.FindSubItem(YString("a"));
  const YXmlItem* b = state.FindSubItem(YString("b"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  double values[3] = {};
  // Slot b was never active, yet it is written in full: three public multiparameters of 8 bytes
  // each make 24.
  EXPECT_EQ(b->GetBinaryValue(values, sizeof(values), true, 0), static_cast<int64_t>(sizeof(values)));
}

TEST_F(ProductTest, OnlyTheFirstTransferCopiesTheActiveSlotAcross) {
  const std::string descriptor = Plugin("multi=\"2\" publicmulti=\"2\"");
  auto setValues = [](CustomPlugin& plugin, double first, double second) {
    plugin.MultiParameters[0]->GetValueParameter().value.Set(first);
    plugin.MultiParameters[1]->GetValueParameter().value.Set(second);
  };
  Product fresh(descriptor);
  fresh->Initialize();
  setValues(*fresh, 0.25, 0.75);
  YXmlItem first;
  Transfer(*fresh, first, true);
  // The first transfer copies the active slot A into B, so B gets 0.25 and 0.75. The second one
  // updates A to 0.5 and must leave B as it was; otherwise every save would wipe out the other
  // slot.
  EXPECT_EQ(fresh.Document().slotValuesB[0], 0.25);
  EXPECT_EQ(fresh.Document().slotValuesB[1], 0.75);
  setValues(*fresh, 0.5, 0.5);
  YXmlItem second;
  Transfer(*fresh, second, true);
  EXPECT_EQ(fresh.Document().slotValuesA[0], 0.5);
  EXPECT_EQ(fresh.Document().slotValuesB[0], 0.25);

  // A host that restores first: the next save copies nothing across.
  Product restored(descriptor);
  restored->Initialize();
  YXmlItem empty;
  Transfer(*restored, empty, false);
  // Read after the restore, which fills the slots itself. Loading even an empty item counts as the
  // first transfer, so the save below must not touch this value.
  const double slotB = restored.Document().slotValuesB[0];
  setValues(*restored, 0.125, 0.875);
  YXmlItem after;
  Transfer(*restored, after, true);
  EXPECT_EQ(restored.Document().slotValuesA[0], 0.125);
  EXPECT_EQ(restored.Document().slotValuesB[0], slotB);
}

TEST_F(ProductTest, EditorSizeReadsBothSeparatorsAndMissingNumbersAsZero) {
  struct Case {
    const char* text;
    int width;
    int height;
  } cases[] = {{"800,600", 800, 600}, {"800;600", 800, 600}, {"800", 800, 0}, {"x", 0, 0}};
  // The text is width first, then height. Saving writes the comma, as the round trip test shows,
  // and the semicolon is accepted on reading as well.
  for (const Case& c : cases) {
    Product p(Plugin(""));
    p->Initialize();
    YXmlItem state;
    YVariant text;
    text.SetText(YString::ConstructFromAscii(c.text));
    state.SetAttribute(YHashedName(YString("EditorSize2")), text);
    Transfer(*p, state, false);
    EXPECT_EQ(p->StoredEditorSize[0], c.width) << c.text;
    EXPECT_EQ(p->StoredEditorSize[1], c.height) << c.text;
  }
}

TEST_F(ProductTest, PresetFoldersZeroKeepsNamesOnly) {
  for (int folders : {0, 1}) {
    Product p(Plugin("presetfolders=\"" + std::to_string(folders) + "\""));
    p->Initialize();
    p.Document().presetFoldersA[0] = YString("Drums");
    p.Document().presetNamesB[0] = YString("Wide");
    YXmlItem state;
    Transfer(*p, state, true);
    EXPECT_EQ(state.HasAttribute(YHashedName(YString("PresetFolderA"))), folders != 0);
    // Only folder A was given a text, so folder B is left out even when folders are on.
    EXPECT_FALSE(state.HasAttribute(YHashedName(YString("PresetFolderB"))));
    EXPECT_TRUE(state.HasAttribute(YHashedName(YString("PresetNameA"))));
    ASSERT_TRUE(state.HasAttribute(YHashedName(YString("PresetNameB"))));
    // GetAttribute takes no key; it answers with the attribute that the last HasAttribute found.
    // Another lookup between the two would change which value is read.
    EXPECT_EQ(S(state.GetAttribute().ToString()), "Wide");

    Product other(Plugin("presetfolders=\"" + std::to_string(folders) + "\""));
    other->Initialize();
    other.Document().presetFoldersA[0] = YString("Kept");
    Transfer(*other, state, false);
    // With folders off the state has no folder, and the folder the other instance already had
    // stays as it is instead of being emptied.
    EXPECT_EQ(S(other.Document().presetFoldersA[0]), folders != 0 ? "Drums" : "Kept");
    EXPECT_EQ(S(other.Document().presetNamesB[0]), "Wide");
  }
}

TEST_F(ProductTest, StateRoundTrip) {
  const std::string descriptor = Plugin("multi=\"3\" publicmulti=\"3\" maxoversampling=\"4\"");
  Product source(descriptor);
  source->Initialize();
  source->SetBypass(true);
  source.Document().oversampling.Set(2);
  source.Document().activeSlot = 1;
  source->StoredEditorSize[0] = 640;
  source->StoredEditorSize[1] = 480;
  for (int32_t i = 0; i < 3; ++i) source->MultiParameters[i]->GetValueParameter().value.Set(0.1 * (i + 1));
  YXmlItem state;
  Transfer(*source, state, true);
  EXPECT_EQ(S(state.GetAttributeText(YHashedName(YString("EditorSize2")), YString())), "640,480");

  YMemoryStream bytes;
  YXmlItem::WriteBinary(state, bytes, true);
  // Writing leaves the position at the end of the stream, so it is set back to the start before
  // the item is read.
  bytes.Seek(0, 0);
  YXmlItem reread;
  YXmlItem::Load(reread, bytes);

  Product target(descriptor);
  target->Initialize();
  Transfer(*target, reread, false);
  EXPECT_TRUE(target->Bypass.IsOn());
  EXPECT_EQ(target.Document().oversampling.Get(), 2);
  // Factor 4 is the fourth item of the oversampling choice.
  EXPECT_EQ(target->OversamplingNormal.value.Get(), 3);
  EXPECT_EQ(target.Document().activeSlot, 1);
  EXPECT_EQ(target.Document().slotBSwitch.Get(), 1);
  EXPECT_EQ(target.Document().slotASwitch.Get(), 0);
  EXPECT_EQ(target->StoredEditorSize[0], 640);
  EXPECT_EQ(target->StoredEditorSize[1], 480);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(target->MultiParameters[i]->GetValueParameter().value.Get(), 0.1 * (i + 1)) << i;
    // The values were saved with slot B active and still turn up in A. It was the source's first
    // transfer, which copies the active slot across.
    EXPECT_DOUBLE_EQ(target.Document().slotValuesA[i], 0.1 * (i + 1)) << i;
  }
}

TEST_F(ProductTest, ShortSlotValuesAreCompletedWithTheDefaults) {
  Product p(Plugin("multi=\"3\" publicmulti=\"3\""));
  p->Initialize();
  for (int32_t i = 0; i < 3; ++i) {
    YMultiParameterValue& value = p->MultiParameters[i]->GetValueParameter();
    // Defaults become 0.25, 0.35 and 0.45 and current values 0.5, 0.6 and 0.7. They differ on
    // purpose, so the checks can tell filling up with defaults from keeping what was there.
    value.value.def = 0.25 + 0.1 * i;
    value.value.Set(0.5 + 0.1 * i);
  }
  YXmlItem state;
  const double one = 0.125;
  // Slot a gets one number out of three and slot b is absent. A must end as 0.125, 0.35, 0.45 and
  // B as the three defaults, and the active slot's values must reach the multiparameters.
  state.GetOrAddSubItem(YString("a"))->SetBinaryValue(&one, sizeof(one), true);
  Transfer(*p, state, false);
  EXPECT_EQ(p.Document().slotValuesA[0], 0.125);
  EXPECT_DOUBLE_EQ(p.Document().slotValuesA[1], 0.35);
  EXPECT_DOUBLE_EQ(p.Document().slotValuesA[2], 0.45);
  EXPECT_DOUBLE_EQ(p.Document().slotValuesB[0], 0.25);
  EXPECT_EQ(p->MultiParameters[0]->GetValueParameter().value.Get(), 0.125);
  // Without the slots the defaults are applied.
  YXmlItem bare;
  Transfer(*p, bare, false);
  EXPECT_DOUBLE_EQ(p->MultiParameters[1]->GetValueParameter().value.Get(), 0.35);
  EXPECT_DOUBLE_EQ(p.Document().slotValuesB[2], 0.45);
}

TEST_F(ProductTest, EditorColoursBecomeMainColours) {
  Product p(Plugin("color0=\"FF0000FF\" color2=\"00FF00FF\""));
  YXmlItem colours;
  p->BuildEditorColours(colours);
  EXPECT_EQ(S(colours.name), "D");
  // The number in the attribute is kept, so color2 becomes MainColor2 although there is no color1,
  // and nothing is written for the gap. This works before Initialize.
  EXPECT_EQ(colours.attributes.count, 2);
  EXPECT_EQ(S(colours.GetAttributeText(YHashedName(YString("MainColor0")), YString())), "FF0000FF");
  EXPECT_EQ(S(colours.GetAttributeText(YHashedName(YString("MainColor2")), YString())), "00FF00FF");
}

// ---- the modular state, the chain references and the editor set-up ----

TEST_F(ProductTest, BrokenModularStateFailsCreationWithItsReason) {
  struct Case {
    const char* state;
    const char* reason;
  } cases[] = {
      {"<YVantorsettings><Plugins>", nullptr},
      {"<plugin><Plugins/></plugin>", "its root element is \"plugin\", not \"YVantorsettings\"."},
      {"<YVantorsettings/>", "it has no \"Plugins\" element."},
      {"<YVantorsettings><Plugins><Plugin X=\"0\" Y=\"0\" Name=\"No such module\"/></Plugins></YVantorsettings>",
       "module No such module is not available in this build."},
      {"<YVantorsettings><Plugins><Plugin X=\"6\" Y=\"0\" Name=\"VolPan\"/></Plugins></YVantorsettings>",
       "module VolPan lies outside the processor grid, at 6, 0."},
      {"<YVantorsettings><Plugins><Plugin X=\"0\" Name=\"VolPan\"/></Plugins></YVantorsettings>",
       "a module has no \"Y\"."},
  };
  const std::string prefix = "The modular state in the library is broken: ";
  for (const Case& c : cases) {
    try {
      // The constructor alone has to throw. For the truncated text the reason is null, because its
      // wording belongs to the XML reader; there only the prefix is compared.
      Product p(Plugin(""), c.state);
      ADD_FAILURE() << "accepted " << c.state;
    } catch (const YException& e) {
      const std::string message = S(e.message);
      EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
      if (c.reason != nullptr) {
        EXPECT_EQ(message.substr(prefix.size()), c.reason) << c.state;
      }
    }
  }
  // A good state in text form loads its module.
  Product good(Plugin(""), "<YVantorsettings><Plugins><Plugin X=\"0\" Y=\"1\" Name=\"VolPan\"/></Plugins></YVantorsettings>");
  good->Initialize();
  EXPECT_EQ(good->Effects.count, 1);
  // Product builds the plug-in directly. The warning belongs to the factory, so none of the
  // failures above may have shown a box.
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(ProductTest, FactoryReportsABrokenEmbeddedModularState) {
  gEmbeddedDescriptor = "<plugin multi=\"3\"/>";
  const std::vector<uint8_t> saved = gEmbeddedState;
  static const std::string broken = "<YVantorsettings/>";
  // This executable's embedded state is ModularState() unless a test replaces it here.
  gEmbeddedState.assign(broken.begin(), broken.end());
  EXPECT_THROW(delete CreateProductPlugin(Context()), YException);
  // This line is reached in either case, because EXPECT_THROW catches the exception and a failed
  // expectation does not leave the test.
  gEmbeddedState = saved;
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0],
            "Could not create plugin Ombrivox.\n\nError: The modular state in the library is broken: it has no "
            "\"Plugins\" element.");
}

TEST_F(ProductTest, ChainReloadFindsTheCeilingAndStoreModulesAgain) {
  Product probe(Plugin(""));
  probe->Initialize();
  const YString moduleId = probe->Effects[0]->FullName;
  std::string ceiling;
  for (int32_t i = 0; i < probe->GetTable().GetCount() && ceiling.empty(); ++i) {
    // Any numeric row will do here, even one without a positive level, since the ceiling is
    // compared with the same parameter's own ramp.
    if (dynamic_cast<YFormattedParameter*>(probe->GetTable()[i].parameter) != nullptr) {
      ceiling = S(probe->GetParameterName(i, true));
    }
  }
  ASSERT_FALSE(ceiling.empty());
  Product p(Plugin("CeilingParam=\"" + ceiling + "\"", "<storemodule>" + S(moduleId) + "</storemodule>"));
  p->Initialize();
  YXmlItem chain;
  chain.name = YString("YVantorsettings");
  YArchive store{YArchive::Storing, &chain};
  p->StoreSettings(store);
  YArchive load{0, &chain};
  // Loading the chain that was just stored replaces the modules, so pointers taken from the old
  // ones no longer hold. The ceiling and the store module must be found again by name.
  p->StoreSettings(load);
  // The old chain is gone; both references point into the new one.
  ASSERT_NE(p->CeilingParameter, nullptr);
  EXPECT_EQ(p->CeilingParameter, p->GetTable()[p->GetParameterIndex(YString::ConstructFromAscii(ceiling.c_str()))].parameter);
  double start = 0, increment = 0;
  static_cast<YFormattedParameter*>(p->CeilingParameter)->GetGainRamp(1, start, increment, 1.0);
  EXPECT_EQ(p->GetOutputCeiling(), start);
  ASSERT_EQ(p.Document().storeModules.count, 1);
  EXPECT_EQ(p.Document().storeModules[0]->module, p->Effects[0]->Module);
}

TEST_F(ProductTest, SlotValuesThatAreNoNumbersKeepTheMultiparameters) {
  Product p(Plugin("multi=\"2\" publicmulti=\"2\""));
  p->Initialize();
  p->MultiParameters[0]->GetValueParameter().value.Set(0.375);
  const double stored[2] = {std::nan(""), 0.25};
  YXmlItem state;
  state.GetOrAddSubItem(YString("a"))->SetBinaryValue(stored, sizeof(stored), true);
  Transfer(*p, state, false);
  // The first stored number is not usable, so the multiparameter keeps the 0.375 set above and
  // slot A takes that value too. The second is still applied: one bad number does not discard its
  // neighbours.
  EXPECT_EQ(p->MultiParameters[0]->GetValueParameter().value.Get(), 0.375);
  EXPECT_EQ(p.Document().slotValuesA[0], 0.375);
  EXPECT_EQ(p->MultiParameters[1]->GetValueParameter().value.Get(), 0.25);
}

namespace {

// A window system whose GUI start-up records the style colours it is given, or fails.
class GuiStartWindowSystem : public YHeadlessWindowSystem {
 public:
  void InitializeGUI(YModule*, const YXmlItem& colours) override {
    if (fail) throw YException(YString(), YString("No style."), 0);
    // A copy is kept, so the test can look at the colours after the start-up call has returned.
    received = colours;
  }
  bool fail = false;
  YXmlItem received;
};

}  // namespace

TEST_F(ProductTest, EditorSetUpStartsTheGuiWithTheDescriptorColours) {
  Product p(Plugin("color1=\"CCCCCCFF\" color3=\"999999FF\""));
  p->Initialize();
  // No window system: no editor, and nothing to warn about.
  EXPECT_FALSE(p->CanCreateEditor());
  EXPECT_TRUE(gBoxes.empty());

  // Creating the object is enough to make it the current window system: CanCreateEditor gets no
  // argument for it, yet its answer changes from false to true.
  GuiStartWindowSystem system;
  EXPECT_TRUE(p->CanCreateEditor());
  EXPECT_EQ(S(system.received.name), "D");
  EXPECT_EQ(system.received.attributes.count, 2);
  EXPECT_EQ(S(system.received.GetAttributeText(YHashedName(YString("MainColor1")), YString())), "CCCCCCFF");
  EXPECT_EQ(S(system.received.GetAttributeText(YHashedName(YString("MainColor3")), YString())), "999999FF");
  EXPECT_TRUE(gBoxes.empty());

  // The same instance is asked again and fails this time, so an earlier success is not simply
  // remembered. The exception from the GUI start must end here as a box and a false result.
  system.fail = true;
  EXPECT_FALSE(p->CanCreateEditor());
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0],
            "Could not load the required resources. The software hasn't been installed correctly. Please reinstall "
            "the software and contact our support if that doesn't help.");
}

// ---- preset sections, A/B slots and .preset files ----

namespace {

using testutil::HomeRoot;

double MultiValue(Product& p, int i) { return p->MultiParameters[i]->GetValueParameter().value.Get(); }
void SetMulti(Product& p, int i, double v) { p->MultiParameters[i]->GetValueParameter().value.Set(v); }

// The list carries a space, an empty entry and a number that is too large. The empty entry is
// dropped and the others are kept, giving three members, but 9 is passed over when presets are
// stored.
const char* const kSections = "<presetid name=\"OSC\" Modules=\"\">1, 3,,9</presetid>";

}  // namespace

TEST_F(ProductTest, PresetSectionsAreFoundWithoutCase) {
  Product plain(Plugin("multi=\"3\" publicmulti=\"3\""));
  plain->Initialize();
  // An empty name stands for the main section at index 0, so sections from the descriptor start at
  // 1. An unknown name throws instead of falling back to the main section.
  EXPECT_EQ(plain->FindPresetSection(YString()), 0);
  EXPECT_THROW(plain->FindPresetSection(YString("Osc")), YException);
  Product p(Plugin("multi=\"3\" publicmulti=\"3\"", kSections));
  p->Initialize();
  EXPECT_EQ(p->FindPresetSection(YString("Osc")), 1);
  EXPECT_EQ(S(p->CurrentPresetName(YString("osc"))), "INIT");
  // The section's list: 1 and 3 are used, 9 lies beyond the public multiparameters.
  SetMulti(p, 0, 0.25);
  SetMulti(p, 1, 0.5);
  SetMulti(p, 2, 0.75);
  YXmlItem item;
  p->StorePreset(item, YString("OSC"));
  EXPECT_TRUE(item.HasAttribute(YHashedName(YString("1"))));
  EXPECT_FALSE(item.HasAttribute(YHashedName(YString("2"))));
  EXPECT_TRUE(item.HasAttribute(YHashedName(YString("3"))));
  EXPECT_EQ(p.Document().presetTargetMembers[0]->count, 3);
  EXPECT_FALSE(item.HasAttribute(YHashedName(YString("9"))));
  YXmlItem whole;
  p->CurrentPresetName(YString("OSC")) = YString("Bright");
  p->StorePreset(whole, YString());
  // A whole preset also records the current preset name of each section, under "Presets". A
  // descriptor without sections writes no such element.
  const YXmlItem* presets = whole.FindSubItem(YString("Presets"));
  ASSERT_NE(presets, nullptr);
  ASSERT_NE(presets->FindSubItem(YString("OSC")), nullptr);
  EXPECT_EQ(S(presets->FindSubItem(YString("OSC"))->GetAttributeText(YHashedName("name"), YString())), "Bright");
  YXmlItem single;
  plain->StorePreset(single, YString());
  EXPECT_FALSE(single.HasSubItem(YString("Presets")));

  SetMulti(p, 0, 0.9);
  SetMulti(p, 1, 0.1);
  // Both values were moved away beforehand. The first returns to 0.25, while the second stays at
  // 0.1, because applying a section must leave the multiparameters of other sections alone.
  p->ApplyPreset(item, YString("OSC"));
  EXPECT_DOUBLE_EQ(MultiValue(p, 0), 0.25);
  EXPECT_DOUBLE_EQ(MultiValue(p, 1), 0.1) << "not in the section";
}

TEST_F(ProductTest, SwitchingSlotsTwiceComesBack) {
  Product p(Plugin("multi=\"2\" publicmulti=\"2\""));
  p->Initialize();
  SetMulti(p, 0, 0.3);
  SetMulti(p, 1, 0.6);
  p->SwitchPresetSlot();
  EXPECT_EQ(p.Document().activeSlot, 1);
  EXPECT_DOUBLE_EQ(MultiValue(p, 0), 0.3) << "a fresh instance copies into the other slot";
  SetMulti(p, 0, 0.8);
  p->SwitchPresetSlot();
  EXPECT_EQ(p.Document().activeSlot, 0);
  EXPECT_DOUBLE_EQ(MultiValue(p, 0), 0.3);
  p->SwitchPresetSlot();
  EXPECT_DOUBLE_EQ(MultiValue(p, 0), 0.8);
  p->CurrentPresetName(YString()) = YString("B side");
  p->SwitchPresetSlot();
  p->CurrentPresetFolder(YString()) = YString("Kits");
  // Slot B was named "B side" while it was active, and the folder "Kits" was then given to slot A.
  // Copying from A overwrites all of B, so B ends up with A's name INIT, the folder Kits and the
  // value 0.3.
  p->CopyPresetSlot();
  EXPECT_EQ(S(p.Document().presetNamesB[0]), "INIT");
  EXPECT_EQ(S(p.Document().presetFoldersB[0]), "Kits");
  EXPECT_DOUBLE_EQ(p.Document().slotValuesB[0], 0.3);
}

TEST_F(ProductTest, PresetFilesStepInNaturalOrderAndStayInTheirFolder) {
  HomeRoot home;
  Product p(Plugin("multi=\"2\" publicmulti=\"2\"", kSections));
  p->Initialize();
  // Saved in the reverse of the expected order, and the order of plain text would also put 10
  // before 2. The values tell the files apart: "Preset 10" holds 0.1 and "Preset 2" holds 0.2.
  const char* names[] = {"Preset 10", "Preset 2"};
  for (int i = 0; i < 2; ++i) {
    SetMulti(p, 0, 0.1 * (i + 1));
    p->SavePresetFile(YString(), YString::ConstructFromAscii(names[i]), YString());
  }
  SetMulti(p, 0, 0.5);
  std::filesystem::create_directories(home.Presets() + "/A Folder");
  p->SavePresetFile(YString("A Folder"), YString("Alpha"), YString());
  p->SavePresetFile(YString(), YString("Osc one"), YString("OSC"));
  const std::string text = testutil::ReadFile(home.Presets() + "/Preset 2.preset");
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text;

  // No file has this name, so stepping starts from a position outside the list and must land on
  // the first file.
  p->CurrentPresetName(YString()) = YString("INIT");
  p->CurrentPresetFolder(YString()) = YString();
  std::vector<std::string> visited;
  for (int i = 0; i < 4; ++i) {
    // Presets of the root come before those in folders, although "A Folder" sorts ahead of
    // "Preset". The fourth step wraps to the start, and "Osc one" is not visited because it
    // belongs to another section.
    p->LoadAdjacentPresetFile(1, YString());
    visited.push_back(S(p->CurrentPresetFolder(YString())) + "|" + S(p->CurrentPresetName(YString())));
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"|Preset 2", "|Preset 10", "A Folder|Alpha", "|Preset 2"}));
  EXPECT_DOUBLE_EQ(MultiValue(p, 0), 0.2);
  p->LoadAdjacentPresetFile(-1, YString());
  EXPECT_EQ(S(p->CurrentPresetName(YString())), "Alpha") << "backwards from the first wraps";
  EXPECT_EQ(S(p->CurrentPresetName(YString("OSC"))), "INIT") << "a file saved before the name";
  {
    // The editor's step buttons step the section whose index they carry.
    YHeadlessWindowSystem windows;
    CustomPluginEditor editor(nullptr, YString("Editor"), p.plugin.get());
    auto* next = new YControl(&editor, YString("presetnext"));
    // The value 0 is the index of the main section. The command decides the direction, so the same
    // control also serves for the step back.
    next->tags.InsertValue(0, 0);
    ProductEditorActions().Run(editor, YEditorCommand::kPresetNext, next);
    EXPECT_EQ(S(p->CurrentPresetFolder(YString())) + "|" + S(p->CurrentPresetName(YString())), "|Preset 2");
    ProductEditorActions().Run(editor, YEditorCommand::kPresetPrev, next);
    EXPECT_EQ(S(p->CurrentPresetName(YString())), "Alpha");
  }

  // Folders and names from states and files never lead outside the section's folder.
  const std::string before = presettest::Snapshot(home.root);
  for (const char* folder : {"../..", "/tmp", "a/../../b", ".hidden"}) {
    EXPECT_THROW(p->SavePresetFile(YString::ConstructFromAscii(folder), YString("x"), YString()), YException) << folder;
    // The folder is written straight into the plug-in, as a loaded state would do it, so the load
    // has to check the path itself.
    p->CurrentPresetFolder(YString()) = YString::ConstructFromAscii(folder);
    EXPECT_THROW(p->LoadPresetFile(YString()), YException) << folder;
  }
  for (const char* name : {"../escape", "", ".", "a/b"}) {
    EXPECT_THROW(p->SavePresetFile(YString(), YString::ConstructFromAscii(name), YString()), YException) << name;
  }
  EXPECT_EQ(presettest::Snapshot(home.root), before);
}

// ---- the preset browser ----

namespace {

// The browser's dialogs answered in turn: a text for the next edit dialog, or Yes.
struct BrowserScreen {
  // The responder captures this, so the object must stay where it was created. Each answer is
  // removed before its dialog is closed, so a dialog opened by that click gets the next one. With
  // no answers left, a dialog is not touched.
  BrowserScreen() {
    windows.dialogResponder = [this](YWindowControl* shown) {
      if (shown == nullptr || answers.empty()) return;
      const std::string answer = answers.front();
      answers.erase(answers.begin());
      if (auto* dialog = dynamic_cast<YEditDialogWindow*>(shown)) {
        dialog->mainEdit->SetText(YString::ConstructFromAscii(answer.c_str()));
        dialog->okButton->Click({});
      } else if (auto* box = dynamic_cast<YMessageBoxWindow*>(shown)) {
        YSharedCaption::GetText(box->messageControl->GetCaptionHandle(), asked);
        // The first button is taken as Yes. The text of the answer plays no part for a message
        // box; it only has to be there to be used up.
        box->buttons[0]->Click({});
      }
    };
  }
  YHeadlessWindowSystem windows;
  std::vector<std::string> answers;
  YString asked;
};

// Joins the captions with commas, so one comparison checks both content and order; an empty list
// gives an empty text. The cast relies on the lists holding caption items only.
std::string Rows(const YListBox* list) {
  std::string out;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    YString text;
    YSharedCaption::GetText(static_cast<YCaptionListItem*>(list->GetItem(i))->caption, text);
    out += (out.empty() ? "" : ",") + S(text);
  }
  return out;
}

}  // namespace

TEST_F(ProductTest, PresetBrowserListsFoldersAndPresetsAndActsOnTheSelectedOne) {
  HomeRoot home;
  BrowserScreen screen;
  Product p(Plugin("multi=\"2\" publicmulti=\"2\"", kSections));
  p->Initialize();
  std::filesystem::create_directories(home.Presets() + "/Bass");
  p->SavePresetFile(YString("Bass"), YString("Deep"), YString());
  p->SavePresetFile(YString(), YString("Lead"), YString());
  p->SavePresetFile(YString(), YString("Osc one"), YString("OSC"));

  auto browser = std::make_unique<YPresetBrowser>(nullptr, p.plugin.get(), YString());
  EXPECT_EQ(S(browser->caption), "Presets");
  ASSERT_NE(browser->foldersList, nullptr);
  EXPECT_EQ(Rows(browser->foldersList), "Root,Bass") << "the \"@OSC\" folder stays out";
  EXPECT_EQ(Rows(browser->presetsList), "Lead");
  EXPECT_EQ(browser->presetsList->GetCurrentItem(), 0) << "the current preset";

  // A new preset of an existing name is written over without a question.
  SetMulti(p, 0, 0.75);
  screen.answers = {"Lead"};
  // The file now holds 0.75. The value is then changed to 0.25, so getting 0.75 back from the load
  // proves that the old file was written over.
  browser->OnNewPreset(nullptr);
  EXPECT_TRUE(screen.answers.empty());
  SetMulti(p, 0, 0.25);
  browser->OnLoad(nullptr);
  EXPECT_DOUBLE_EQ(MultiValue(p, 0), 0.75);

  screen.answers = {"yes"};
  browser->OnDelete(nullptr);
  EXPECT_EQ(S(screen.asked), "Are you sure you want to delete preset 'Lead'?");
  EXPECT_FALSE(std::filesystem::exists(home.Presets() + "/Lead.preset"));
  EXPECT_EQ(S(p->CurrentPresetName(YString())), "Lead") << "the current name stays";
  EXPECT_EQ(Rows(browser->presetsList), "");

  browser->foldersList->SetCurrentItem(1, false);
  // The selection is changed from code, so the test asks for the refill itself; the preset list
  // then has to show the contents of "Bass".
  browser->RefreshPresets();
  EXPECT_EQ(Rows(browser->presetsList), "Deep");
  screen.answers = {"Pads"};
  browser->OnNewFolder(nullptr);
  // The new folder is created beside "Bass" and not inside it, although "Bass" is selected.
  EXPECT_TRUE(std::filesystem::is_directory(home.Presets() + "/Pads"));
  EXPECT_EQ(Rows(browser->foldersList), "Root,Bass,Pads");

  auto titled = std::make_unique<YPresetBrowser>(nullptr, p.plugin.get(), YString("Osc"));
  // The section was asked for as "Osc"; the title uses the descriptor's own spelling.
  EXPECT_EQ(S(titled->caption), "Presets for OSC");
  auto section = std::make_unique<YPresetBrowser>(nullptr, p.plugin.get(), YString("OSC"));
  EXPECT_EQ(Rows(section->presetsList), "Osc one");
}

TEST_F(ProductTest, PresetBrowserWithoutFoldersUsesTheRootAndASecondCallCloses) {
  HomeRoot home;
  BrowserScreen screen;
  Product p(Plugin("multi=\"1\" publicmulti=\"1\" presetfolders=\"0\""));
  p->Initialize();
  p->SavePresetFile(YString(), YString("Only"), YString());
  YPresetBrowser* browser = nullptr;
  // The pointer is passed by reference and decides what the call does: null opens a browser and
  // stores it there, anything else closes that browser and sets the pointer back to null.
  ShowPresetBrowser(browser, nullptr, p.plugin.get(), YString());
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->foldersList, nullptr);
  EXPECT_TRUE(browser->presetsList->GetCaption().IsEmpty());
  EXPECT_EQ(Rows(browser->presetsList), "Only");
  ShowPresetBrowser(browser, nullptr, p.plugin.get(), YString());
  EXPECT_EQ(browser, nullptr);
}

// The plug-in answers its presets buttons: the button of the main section names the current
// folder only with "presetfoldersshow" on, a section's button its own name, and a button of
// a section the descriptor does not have shows nothing instead of failing its painting.
TEST_F(ProductTest, PresetsButtonsShowTheirSectionsCurrentPreset) {
  struct Case {
    const char* show;
    const char* section;
    const char* folder;
    const char* text;
  };
  const Case cases[] = {
      {"", "", "Factory", "INIT"},
      {"presetfoldersshow=\"1\"", "", "Factory", "Factory / INIT"},
      {"presetfoldersshow=\"1\"", "", "", "INIT"},
      {"presetfoldersshow=\"1\"", "OSC", "Factory", "INIT"},
      {"presetfoldersshow=\"1\"", "Nowhere", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.show) + " " + c.section);
    Product p(Plugin(std::string("multi=\"3\" publicmulti=\"3\" ") + c.show, kSections));
    p->Initialize();
    const YString section = YString::ConstructFromAscii(c.section);
    // The N picks out "Nowhere", which the descriptor does not have, so there is no current folder
    // to set for it.
    if (*c.section != 'N') p->CurrentPresetFolder(section) = YString::ConstructFromAscii(c.folder);
    YPresetsButtonHost& host = *p;
    EXPECT_EQ(host.GetShowPresetFolders(), *c.show != 0 ? 1 : 0);
    std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
    // The root is declared before the button, so the button is destroyed while its parent still
    // exists.
    auto button = std::make_unique<YSkinPresetsButton>(root.get(), YString("presets"), &host);
    button->sectionId = section;
    EXPECT_EQ(S(button->GetPresetText()), c.text);
  }
}
