// The signal generator editor: its pages follow the mode, its edits commit or go to an
// assignable owner, its shape buttons and menu set the shape, its sub-windows are kept or
// made afresh, and its window state carries the generator.
#include "gui/generator/ysignalgeneratoreditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "control/ylfo.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/controls/ytracker.h"
#include "gui/generator/ygeneratorsubwindows.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/graph/ystepsequencer.h"
#include "gui/layout/yguityperegistry.h"
#include "generator_test_util.h"
#include "io/yxmlitem.h"

namespace {

using generatortest::Counter;
using generatortest::EditorScreen;

// Sends the press straight to the button, then runs the pending events, so handlers posted by the
// click have run before the caller's next check. The cast is unchecked: the argument must be an
// existing YButton, which matters because a name lookup may return null. Posts left over from
// earlier edits are run here too.
void Click(YControl* button) {
  static_cast<YButton*>(button)->Click(YPoint{1, 1});
  GlobalEventQueue.ExecutePendingEvents();
}

// Reads the control's own flag only, so a visible control inside a hidden page still counts as
// visible.
bool Visible(const YControl* c) { return c->flags.visible != 0; }

TEST(YSignalGeneratorEditor, ThePageAndTheConvertButtonFollowTheMode) {
  EditorScreen s;
  YControl* normal = s.Find("ModeNormal");
  YControl* harmonics = s.Find("ModeHarmonics");
  ASSERT_NE(normal, nullptr);
  ASSERT_NE(harmonics, nullptr);
  // "ModeHarmonics" names both the button and the page: the button comes first.
  EXPECT_EQ(harmonics, s.editor->modeHarmonics);
  // From here the variable stands for the page, so the visibility checks below don't look at the
  // button that shares its name.
  harmonics = s.editor->harmonicsPage;
  EXPECT_TRUE(Visible(normal));
  EXPECT_FALSE(Visible(harmonics));
  EXPECT_TRUE(s.editor->convertButton->flags.enabled);
  EXPECT_TRUE(s.editor->modeShape->IsOn());

  Click(s.editor->modeHarmonics);
  EXPECT_EQ(s.generator->Mode, 1);
  EXPECT_FALSE(Visible(normal));
  EXPECT_TRUE(Visible(harmonics));
  EXPECT_FALSE(s.editor->convertButton->flags.enabled);
  EXPECT_TRUE(s.editor->modeHarmonics->IsOn());
  EXPECT_FALSE(s.editor->modeShape->IsOn());
  // Converting does nothing in Harmonics mode.
  const float before = s.generator->EditedHarmonics.Magnitudes[0];
  s.editor->OnConvertToHarmonics();
  EXPECT_EQ(s.generator->EditedHarmonics.Magnitudes[0], before);
  EXPECT_EQ(s.generator->Mode, 1);

  Click(s.editor->modeShape);
  EXPECT_EQ(s.generator->Mode, 0);
  EXPECT_TRUE(Visible(normal));
  // Convert analyses the Normal shape and switches to the Harmonics page.
  s.editor->OnConvertToHarmonics();
  EXPECT_EQ(s.generator->Mode, 1);
  EXPECT_TRUE(Visible(harmonics));
  // Three mode changes have happened by now, two clicks and one conversion, so at least three
  // notices are due; the lower bound leaves room for more.
  EXPECT_GT(s.editorChanges.count, 2);
}

TEST(YSignalGeneratorEditor, EditsRenderAtOnceUnlessAnAssignableOwnerTakesThem) {
  EditorScreen s;
  Counter posted;
  s.generator->SettingsChanged.AddHandler(&posted, &Counter::On);
  Counter shapeEvents;
  s.generator->SettingChanged[kSettingShape].AddHandler(&shapeEvents, &Counter::On);

  s.generator->EditedSettings.Shape = 13;
  s.editor->ApplyEdit();
  EXPECT_EQ(s.generator->ActiveSettings.Shape, 13);
  EXPECT_EQ(s.generator->UpdatePending.load(), 0);
  // Running the queue first gives the zero count below its meaning: a post still waiting there
  // would otherwise go unnoticed.
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(posted.count, 0);

  // Declared after the screen, the owner is destroyed before it, so the generator's pointer to it
  // is cleared before the test ends.
  YModulatorShape owner;
  s.generator->ParameterOwner = &owner;
  s.generator->Assignable = true;
  // The owner's four parameters show on the four knobs.
  s.editor->AttachOwnerParameters();
  EXPECT_EQ(owner.shapePosition.GetControl(), s.editor->shapeKnob);
  EXPECT_EQ(owner.customMorph.GetControl(), s.editor->customKnob);
  EXPECT_EQ(owner.stepSequencer.GetControl(), s.editor->stepKnob);
  EXPECT_EQ(owner.smoothness.GetControl(), s.editor->smoothKnob);
  // Raised by hand so that the zero below proves ApplyEdit cleared it, and not merely that nothing
  // had set it.
  s.generator->HarmonicsPending.store(1);
  s.generator->EditedSettings.Shape = 1;
  s.editor->ApplyEdit();
  s.editor->ApplyEdit();
  EXPECT_EQ(s.generator->ActiveSettings.Shape, 13);
  // A mark rather than a tally: it stays at 1 after two edits.
  EXPECT_EQ(s.generator->UpdatePending.load(), 1);
  EXPECT_EQ(s.generator->HarmonicsPending.load(), 0);
  GlobalEventQueue.ExecutePendingEvents();
  // Two edits before the tick make one post.
  EXPECT_EQ(posted.count, 1);

  // A shape button with an owner leaves the render to it and tells the Shape event.
  Click(s.Find("saw"));
  EXPECT_EQ(s.generator->EditedSettings.Shape, 13);
  EXPECT_EQ(s.generator->ActiveSettings.Shape, 13);
  // The saw button gave shape 13, which was already the active one, so only this change to shape 1
  // shows that the active settings stay behind.
  Click(s.Find("tri"));
  EXPECT_EQ(s.generator->EditedSettings.Shape, 1);
  EXPECT_EQ(s.generator->ActiveSettings.Shape, 13);
  // One event for each button click; the direct writes and ApplyEdit calls above told none, though
  // the handler was attached before them.
  EXPECT_EQ(shapeEvents.count, 2);

  // Mode changes never go to the owner.
  Click(s.editor->modeHarmonics);
  // The mode click also commits the shape that was waiting for the owner, taking the active one
  // from 13 to 1.
  EXPECT_EQ(s.generator->ActiveSettings.Shape, 1);
  s.generator->ParameterOwner = nullptr;
  Click(s.Find("sin"));
  // Assignable is still set here, so clearing the owner alone is enough to make edits commit at
  // once again.
  EXPECT_EQ(s.generator->ActiveSettings.Shape, 5);
}

TEST(YSignalGeneratorEditor, TheHarmonicAxisHasCountPlusOneLabels) {
  EditorScreen s;
  for (int32_t count : {1, 32, 256}) {
    s.generator->HarmonicCount = count;
    // The count is written straight into the generator, so the handler is called by hand to
    // rebuild the labels.
    s.editor->OnHarmonicsCount();
    const YScale& scale = s.editor->harmonicsScale;
    // Both ends of the axis are labelled: a count of 32 gives items 0 to 32, which is 33. The
    // check must stop the test on failure, because GetItem(count) below relies on that last item.
    ASSERT_EQ(scale.GetItemCount(), count + 1) << count;
    EXPECT_EQ(scale.GetItem(0).position, 0.0);
    EXPECT_EQ(scale.GetItem(count).position, 1.0);
    EXPECT_EQ(scale.GetItem(count).caption, YString::FromInteger(count));
    EXPECT_EQ(s.editor->magnitudesEditor->XAxisScale, &s.editor->harmonicsScale);
  }
}

TEST(YSignalGeneratorEditor, KeptWindowsHideAndShowWhileShapeEditorsAreMadeAfresh) {
  EditorScreen s;
  s.editor->ToggleAdvancedWindow();
  YSignalGeneratorAdvancedWindow* advanced = s.editor->advancedWindow;
  ASSERT_NE(advanced, nullptr);
  EXPECT_TRUE(advanced->IsNativeVisible());
  s.editor->ToggleAdvancedWindow();
  EXPECT_EQ(s.editor->advancedWindow, advanced);
  EXPECT_FALSE(advanced->IsNativeVisible());
  s.editor->ToggleAdvancedWindow();
  EXPECT_EQ(s.editor->advancedWindow, advanced);
  EXPECT_TRUE(advanced->IsNativeVisible());

  s.editor->ToggleShapeEditor();
  ASSERT_NE(s.editor->shapeEditor, nullptr);
  EXPECT_TRUE(s.editor->shapeEditor->IsNativeVisible());
  s.editor->ToggleShapeEditor();
  EXPECT_EQ(s.editor->shapeEditor, nullptr);
  s.editor->ToggleStepSequencer();
  ASSERT_NE(s.editor->stepSequencer, nullptr);
  // The sequencer points at the editor's own generator and not at a copy.
  EXPECT_EQ(s.editor->stepSequencer->Sequencer->Generator, s.generator);
  s.editor->ToggleStepSequencer();
  EXPECT_EQ(s.editor->stepSequencer, nullptr);

  // A window's change reaches the editor's ApplyEdit: the edit is committed.
  s.generator->EditedSettings.Smoothness = 0.5;
  ExecuteOnChange(advanced);
  EXPECT_EQ(s.generator->ActiveSettings.Smoothness, 0.5);
}

TEST(YSignalGeneratorEditor, TheShapeMenuHasSixteenPicturedShapesAndAChoiceSetsTheShape) {
  EditorScreen s;
  s.editor->OnShapeMenu();
  ASSERT_NE(s.editor->shapeMenu, nullptr);
  EXPECT_EQ(s.editor->shapeMenu->name, YString("SignalTypeMenu"));
  ASSERT_EQ(s.editor->shapeMenu->GetCount(), 16);
  EXPECT_EQ(s.editor->shapeMenu->GetList()->columnCount, 4);
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(s.editor->shapeMenu->GetMenuItem(i)->value, i);
  EXPECT_EQ(s.editor->GetShapePicture(3).GetWidth(), 61);
  EXPECT_EQ(s.editor->GetShapePicture(3).GetHeight(), 41);

  // Neither number is one of the menu's values, 0 to 15, so the shape must keep the 5 it had
  // before.
  for (int64_t none : {-1, 100}) {
    s.editor->SelectShape(none);
    EXPECT_EQ(s.generator->EditedSettings.Shape, 5.0);
  }
  // Attached after the refused choices, so the count covers only the accepted one.
  Counter shapeEvents;
  s.generator->SettingChanged[kSettingShape].AddHandler(&shapeEvents, &Counter::On);
  s.editor->SelectShape(11);
  EXPECT_EQ(s.generator->EditedSettings.Shape, 11.0);
  EXPECT_EQ(s.generator->ActiveSettings.Shape, 11.0);
  EXPECT_EQ(s.editor->shapeValue.Get(), 11.0);
  EXPECT_EQ(shapeEvents.count, 1);
  // A second opening replaces the first menu.
  s.editor->OnShapeMenu();
  EXPECT_EQ(s.editor->shapeMenu->GetCount(), 16);
}

// Ctrl turns "Random" into a nudge of the harmonics generator and the shape menu into a phase
// reset.
TEST(YSignalGeneratorEditor, CtrlNudgesTheHarmonicsGeneratorAndResetsThePhase) {
  EditorScreen s;
  Counter posted;
  s.generator->SettingsChanged.AddHandler(&posted, &Counter::On);
  // A reference, so it follows each draw as it happens, while the copy named before in the second
  // loop keeps the old values.
  const YHarmonicsSettings& h = s.generator->EditedHarmonics;
  bool farMove = false;
  // A single random draw may land close to the old slope, so one move above 0.1 among eight is
  // enough.
  for (int32_t draw = 0; draw < 8; ++draw) {
    const double before = h.Slope;
    s.editor->OnRandomHarmonics();
    farMove = farMove || std::abs(h.Slope - before) > 0.1;
  }
  EXPECT_TRUE(farMove) << "a plain click draws anew";
  s.tree.native->modifiers = YControlEvent::kControl;
  for (int32_t draw = 0; draw < 8; ++draw) {
    const YHarmonicsSettings before = h;
    s.editor->OnRandomHarmonics();
    // Pointers to members let one check cover five settings. Each is compared with its own value
    // before the draw: a slope of 0.30 may reach 0.40 but not 0.41. The tiny extra allowance is
    // for floating-point rounding.
    for (auto member : {&YHarmonicsSettings::Harmonicity, &YHarmonicsSettings::Slope, &YHarmonicsSettings::Fullness,
                        &YHarmonicsSettings::Sharpen, &YHarmonicsSettings::Noise}) {
      EXPECT_LE(std::abs(h.*member - before.*member), 0.1 + 1e-12);
    }
  }
  // Committed, marked for the owner and told once per tick.
  EXPECT_EQ(s.generator->ActiveHarmonics.Slope, h.Slope);
  EXPECT_EQ(s.generator->HarmonicsPending.load(), 1);
  GlobalEventQueue.ExecutePendingEvents();
  // Sixteen draws were made without running the queue in between, and they share a single post.
  EXPECT_EQ(posted.count, 1);

  s.generator->EditedSettings.Phase = 0.4;
  s.editor->OnShapeMenu();
  // No menu was opened earlier in this test, so null shows that the Ctrl branch returned without
  // making one.
  EXPECT_EQ(s.editor->shapeMenu, nullptr);
  EXPECT_EQ(s.generator->EditedSettings.Phase, 0.0);
  EXPECT_EQ(s.generator->ActiveSettings.Phase, 0.0);
  s.tree.native->modifiers = 0;
}

TEST(YSignalGeneratorEditor, WindowStateCarriesTheGeneratorUnlessATopLevelEditorKeepsNoSubState) {
  EditorScreen s;
  // Written to the edited settings and not committed by the test, yet the saved state must carry
  // it.
  s.generator->EditedSettings.StepDepth = 0.75;
  YXmlItem state;
  ASSERT_TRUE(s.editor->SaveWindowState(state));
  ASSERT_NE(state.FindSubItem(YString("value")), nullptr);

  // Overwritten so that the 0.75 found after loading can only have come from the saved state.
  s.generator->EditedSettings.StepDepth = 0;
  s.editor->LoadWindowState(state);
  EXPECT_EQ(s.generator->EditedSettings.StepDepth, 0.75);
  EXPECT_EQ(s.generator->ActiveSettings.StepDepth, 0.75);

  // Without the element the defaults load.
  s.editor->LoadWindowState(YXmlItem());
  EXPECT_EQ(s.generator->EditedSettings.StepDepth, 0.0);

  windowtest::SoftwareScreen screen;
  // Declaration order matters: the editor is destroyed before the root it was created under, and
  // both go before the screen.
  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  std::unique_ptr<YSignalGeneratorEditor> top(new YSignalGeneratorEditor(root.get(), YString("Alone")));
  ASSERT_TRUE(top->IsWindow());
  top->flags.saveSubControlState = 0;
  YXmlItem bare;
  top->SaveWindowState(bare);
  EXPECT_EQ(bare.FindSubItem(YString("value")), nullptr);
  // A value that differs from both the saved 0.75 and the default 0, so neither a load nor a reset
  // to defaults could pass unnoticed.
  top->generator->EditedSettings.StepDepth = 0.5;
  top->LoadWindowState(state);
  EXPECT_EQ(top->generator->EditedSettings.StepDepth, 0.5);
}

TEST(YSignalGeneratorEditor, DescriptionsCreateItAsSignalGeneratorEditor) {
  EditorScreen s;
  YGuiTypeRegistry registry;
  YXmlItem element;
  element.name = YString("signalgeneratoreditor");
  YVariant name;
  name.SetText(YString("Described"));
  // The name attribute becomes the control's name, which is how the finished editor is looked up
  // below.
  element.SetAttribute(YHashedName("name"), name);
  YGuiTypeCreator* creator = registry.FindCreator(element);
  ASSERT_NE(creator, nullptr);
  creator->Create(s.tree.window, element, false);
  YControl* made = generatortest::Find(s.tree.window, "Described");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<YSignalGeneratorEditor*>(made), nullptr);
  EXPECT_EQ(made->GetPlasticFlags(), 3);
}

}  // namespace
