// The step sequencer editor on an envelope's step list and on a signal generator: randomising
// (against the shared generator's sequence worked out in numpy), Cancel, presets and the axes.
#include "gui/graph/ystepsequencer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "core/yrandom.h"
#include "generator/ysignalgenerator.h"
#include "graph_test_util.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ytracker.h"
#include "gui/graph/ygrapheditor.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

using testutil::T;

// Opens the step editor on one of two sources, a plain list of doubles with a count or a signal
// generator, and calls its handlers directly or through its controls. Edits go into the source's
// own storage and are then applied, which commits them to the generator and raises the change
// event. The state found at construction is what Cancel returns to, so tests prepare the source
// before they build the screen. Random results are compared with fixed sequences, which requires
// the shared random state to be set right before the draw.
struct ListScreen {
  explicit ListScreen(int32_t n, YSignalGenerator* generator = nullptr) : tree(400, 300), count(n) {
    // Every step gets a different value, so an untouched step can be told from a changed one.
    for (int32_t i = 0; i < 32; ++i) values[i] = 0.01 * i;
    // The editor receives pointers to the count and the values and writes through them. Tests with
    // a generator pass a count of 0 and read the count from the generator instead.
    editor = new YStepSequencer(tree.window, T("EnvelopeStepSequencerEditor"), T("Step sequencer"), &count,
                                values, generator, nullptr);
  }
  controltest::Tree tree;
  int32_t count;
  double values[32];
  YStepSequencer* editor;
};

TEST(YStepSequencer, ConstructionClampsTheCountAndKeepsTheOldOneAsDefault) {
  // The count is held to 2..32, so 40 becomes 32 and both 1 and -7 become 2.
  const int32_t cases[][2] = {{40, 32}, {1, 2}, {-7, 2}, {12, 12}};
  for (const auto& c : cases) {
    ListScreen s(c[0]);
    EXPECT_EQ(s.count, c[1]);
    // The default keeps the number from before the clamp, 40 for example, even though it lies
    // outside the limits.
    EXPECT_EQ(s.editor->CountValue.def, c[0]);
    EXPECT_EQ(s.editor->Quantization.GetText(), T("Off"));
  }
}

TEST(YStepSequencer, RandomValuesFollowTheSharedSequenceAndTheQuantization) {
  // Quantization, the values numpy gives for the first four draws after the state 0x1234567.
  const struct {
    int32_t levels;
    // With 5 levels the values -1, -0.5, 0, 0.5 and 1 are possible and each draw goes to the
    // nearest: -0.717 becomes -0.5, 0.268 becomes 0.5 and 0.192 becomes 0.
    float expected[4];
  } cases[] = {{1, {0.9901267886161804f, -0.7171975374221802f, 0.26800209283828735f, 0.19154126942157745f}},
               {5, {1.0f, -0.5f, 0.5f, 0.0f}}};
  for (const auto& c : cases) {
    ListScreen s(4);
    s.editor->Quantization.Set(c.levels);
    // Every case restarts the sequence; otherwise the second one would continue with later draws.
    YRandom::SetSharedState(0x1234567);
    s.editor->OnRandomValues();
    // Exact comparison works because the draws are single-precision numbers widened to double.
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(s.values[i], static_cast<double>(c.expected[i])) << c.levels << " " << i;
    EXPECT_EQ(s.values[4], 0.04) << "steps from the count on stay";
  }
  // A second run over the full 32 steps without a fixed state: whatever is drawn has to be one of
  // the five levels.
  ListScreen s(32);
  s.editor->Quantization.Set(5);
  s.editor->OnRandomValues();
  const std::set<double> allowed{-1, -0.5, 0, 0.5, 1};
  for (double v : s.values) EXPECT_TRUE(allowed.count(v) == 1) << v;
}

TEST(YStepSequencer, RandomValuesStayInsideARangeTheOwnerSet) {
  ListScreen s(32);
  // The limits are narrowed after construction, so the handler has to read them at the time of the
  // draw.
  s.editor->Graph.Minimum = 0;
  s.editor->Graph.Maximum = 1;
  s.editor->OnRandomValues();
  for (double v : s.values) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 1);
  }
}

TEST(YStepSequencer, RandomShapesDrawFromTheThirtySevenShapesForTheStepsInUse) {
  YSignalGenerator generator;
  generator.StepItemCount = 4;
  // Step 5 lies beyond the count of 4, and its 9 has to survive the randomising.
  generator.StepTypes[5] = 9;
  ListScreen s(0, &generator);
  YRandom::SetSharedState(0x1234567);
  s.editor->OnRandomShapes();
  const int32_t expected[4] = {30, 25, 30, 13};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(generator.StepTypes[i], expected[i]) << i;
  EXPECT_EQ(generator.StepTypes[4], 0);
  EXPECT_EQ(generator.StepTypes[5], 9);
  // One round could miss an index that is too high; 50 rounds of 4 draws make that unlikely. The
  // highest valid shape is 36, as counting starts at 0.
  for (int32_t round = 0; round < 50; ++round) {
    s.editor->OnRandomShapes();
    for (int32_t t : generator.StepTypes) EXPECT_LE(t, 36);
  }
}

TEST(YStepSequencer, CancelRestoresTheValuesTheCountAndTheShapesOfTheOpening) {
  YSignalGenerator generator;
  generator.StepItemCount = 6;
  generator.StepTypes[2] = 3;
  // Read before the screen is built, because the editor takes its snapshot for Cancel during
  // construction.
  const double before = generator.EditedSettings.StepValues[1];
  ListScreen s(0, &generator);
  controlstest::Counter counter;
  s.editor->changeEvent.AddHandler(&counter, &controlstest::Counter::OnEvent);
  // These edits bypass the editor, yet Cancel still has to undo them, since it restores the whole
  // snapshot and not a list of its own changes.
  generator.EditedSettings.StepValues[1] = 0.25;
  generator.StepTypes[2] = 17;
  generator.StepItemCount = 20;
  s.editor->OnCountChanged();
  s.editor->OnRandomValues();
  s.editor->OnCancel();
  EXPECT_EQ(generator.StepItemCount, 6);
  EXPECT_EQ(generator.EditedSettings.StepValues[1], before);
  // The generator keeps edited and active settings apart; restoring only the edited copy would
  // leave the old sound data in use.
  EXPECT_EQ(generator.ActiveSettings.StepValues[1], before) << "Cancel is committed to the generator";
  EXPECT_EQ(generator.StepTypes[2], 3);
  // The count change, the random values and the Cancel each apply once, which makes three.
  EXPECT_EQ(counter.count, 3) << "every Apply raises the editor's change event";
}

TEST(YStepSequencer, APresetStoresOnlyWhatDiffersFromTheDefaultsAndLoadsBack) {
  YSignalGenerator generator;
  generator.StepItemCount = 5;
  generator.StepTypes[1] = 4;
  ListScreen s(0, &generator);
  // Multiples of 0.125 from -0.5 to 0.375 are exact in binary, so the comparison after the round
  // trip needs no tolerance.
  for (int32_t i = 0; i < 32; ++i) generator.EditedSettings.StepValues[i] = 0.125 * (i % 8) - 0.5;
  YXmlItem item;
  ASSERT_TRUE(s.editor->SavePreset(item, 0, nullptr, true, T("Steps")));
  EXPECT_FALSE(item.HasAttribute(YHashedName(T("Quantization"))));
  EXPECT_TRUE(item.HasAttribute(YHashedName(T("Types1"))));
  EXPECT_FALSE(item.HasAttribute(YHashedName(T("Types0")))) << "zero shapes are not written";
  // Only 5 steps are in use, but values beyond the count are stored as well; step 31 holds 0.125 *
  // 7 - 0.5 = 0.375.
  EXPECT_TRUE(item.HasAttribute(YHashedName(T("Item31"))));

  YSignalGenerator other;
  ListScreen t(0, &other);
  // Set away from 1 first, so that the load has to reset it rather than leave it alone.
  t.editor->Quantization.Set(7);
  ASSERT_TRUE(t.editor->LoadPreset(item, nullptr));
  EXPECT_EQ(other.StepItemCount, 5);
  EXPECT_EQ(other.StepTypes[1], 4);
  EXPECT_EQ(t.editor->Quantization.Get(), 1) << "an absent quantization is 1";
  for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(other.EditedSettings.StepValues[i], 0.125 * (i % 8) - 0.5) << i;
}

TEST(YStepSequencer, APresetOutsideTheLimitsIsHeldToThem) {
  // Count, a shape, quantization, a value as stored; what loads.
  const struct {
    const char *count, *type, *quantization, *item;
    int32_t wantCount, wantType, wantQuantization;
    // Numbers beyond a limit go to the nearer one: a shape of 99 becomes 36, a quantization of 500
    // becomes 100. Step values that are not finite become 0, while a count of NaN keeps the
    // current 9.
    double wantItem;
  } cases[] = {{"0", "-5", "0", "nan", 2, 0, 1, 0},
               {"40", "99", "500", "inf", 32, 36, 100, 0},
               {"nan", "7", "3", "0.5", 9, 7, 3, 0.5}};
  for (const auto& c : cases) {
    YSignalGenerator generator;
    // A count of 9 differs from both limits, so a count that was kept can be told from one that
    // was clamped.
    generator.StepItemCount = 9;
    ListScreen s(0, &generator);
    YXmlItem item;
    item.SetAttribute(YHashedName(T("Count")), YVariant()).SetText(T(c.count));
    item.SetAttribute(YHashedName(T("Types1")), YVariant()).SetText(T(c.type));
    item.SetAttribute(YHashedName(T("Quantization")), YVariant()).SetText(T(c.quantization));
    item.SetAttribute(YHashedName(T("Item1")), YVariant()).SetText(T(c.item));
    ASSERT_TRUE(s.editor->LoadPreset(item, nullptr));
    EXPECT_EQ(generator.StepItemCount, c.wantCount) << c.count;
    EXPECT_EQ(generator.StepTypes[1], c.wantType) << c.type;
    EXPECT_EQ(s.editor->Quantization.Get(), c.wantQuantization) << c.quantization;
    EXPECT_EQ(generator.EditedSettings.StepValues[1], c.wantItem) << c.item;
  }
}

TEST(YStepSequencer, AChildEntryWithoutAValueFailsTheLoadAndChangesNothing) {
  ListScreen s(5);
  YXmlItem item;
  item.SetAttribute(YHashedName(T("Count")), YVariant()).SetText(T("8"));
  // A child element named like a step but without a value makes the preset invalid.
  item.AppendSubItem(T("Item3"));
  EXPECT_ANY_THROW(s.editor->LoadPreset(item, nullptr));
  // The count of 8 was readable, but nothing may be written until the whole item has been read.
  EXPECT_EQ(s.count, 5);
  EXPECT_EQ(s.values[3], 0.03);
}

TEST(YStepSequencer, RefreshSetsTheAxesFromTheCountTheBaseAndTheQuantization) {
  YSignalGenerator generator;
  generator.StepItemCount = 6;
  generator.StepBaseLowest = true;
  ListScreen s(0, &generator);
  // With the lowest base the steps start at 0; otherwise the axis begins at -1.
  EXPECT_EQ(s.editor->Editor->YRange[0], 0);
  EXPECT_EQ(s.editor->Editor->XAxisScale, &s.editor->StepScale);
  EXPECT_EQ(s.editor->Editor->YAxisScale, &s.editor->PercentScale);
  generator.StepBaseLowest = false;
  s.editor->Graph.Default = 0.5;
  s.editor->Quantization.Set(3);
  // The assignments above only store values; this call recomputes the axes, the levels and the
  // scale.
  s.editor->OnCountChanged();
  EXPECT_EQ(s.editor->Editor->YRange[0], -1);
  EXPECT_EQ(s.editor->Graph.Default, 0) << "a count change resets the default";
  EXPECT_EQ(s.editor->Graph.Levels, 3);
  // Quantization 1 keeps the percent scale, and 3 switches to one mark per level. The positions
  // are fractions of the axis, so the middle one of three is at 0.5.
  ASSERT_EQ(s.editor->Editor->YAxisScale, &s.editor->LevelScale);
  ASSERT_EQ(s.editor->LevelScale.GetItemCount(), 3);
  EXPECT_EQ(s.editor->LevelScale.GetItem(1).position, 0.5);
}

}  // namespace

namespace {

TEST(YStepSequencer, TheKnobsAndButtonsRunTheirHandlers) {
  YSignalGenerator generator;
  generator.StepItemCount = 4;
  ListScreen s(0, &generator);
  ASSERT_NE(s.editor->CountKnob, nullptr);
  ASSERT_NE(s.editor->QuantizationKnob, nullptr);
  s.editor->Graph.Default = 0.5;
  s.editor->CountValue.Set(7);
  YEventArgs args;
  args.sender = s.editor->CountKnob;
  // Setting the value alone does not run the handler here; raising the knob's event does, and the
  // generator then gets the new count.
  s.editor->CountKnob->changeEvent.ExecuteImmediately(&args);
  EXPECT_EQ(generator.StepItemCount, 7);
  EXPECT_EQ(s.editor->StepScale.GetItemCount(), 8) << "labels 1..7 and the end mark";
  EXPECT_EQ(s.editor->Graph.Default, 0);
  YButton* random = nullptr;
  for (YControl* child : s.editor->children) {
    // The button is not reachable through a member here, so it is looked up by name among the
    // children; the cast gives null if a control of another type has that name.
    if (child->name == T("RandomValues")) random = dynamic_cast<YButton*>(child);
  }
  ASSERT_NE(random, nullptr);
  // Set directly before the click, so that step 1 gets the second number of the known sequence.
  YRandom::SetSharedState(0x1234567);
  YControlPositionArgs click;
  random->buttonClickEvent.ExecuteImmediately(&click);
  EXPECT_EQ(generator.EditedSettings.StepValues[1], static_cast<double>(-0.7171975374221802f));
}

}  // namespace

namespace {

TEST(YStepSequencer, AShapeIconFillsUnderTheCurveAndLeavesTheRestClearInTheColourBytes) {
  for (YColor c : {0xFF2040A0u, 0xFFE0E0E0u}) {
    // Counted over all the shapes of one colour, because a single shape may cover its whole icon.
    int32_t clear = 0;
    for (int32_t shape = 0; shape < YStepSequencer::kShapes; ++shape) {
      YBitmap icon;
      PaintStepShapeIcon(icon, shape, c);
      ASSERT_EQ(icon.GetWidth(), 32);
      ASSERT_EQ(icon.GetHeight(), 32);
      // Each column must be painted at least in its bottom row, whatever the shape's height there.
      for (int32_t x = 0; x < 32; ++x) EXPECT_NE(icon.PixelAt(x, 31) >> 24, 0u) << shape << " " << x;
      for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
          const uint32_t p = icon.PixelAt(x, y);
          if ((p >> 24) != 0) continue;
          ++clear;
          // Clear pixels have alpha 0 but keep the icon's red, green and blue, so they are not
          // simply zero.
          EXPECT_EQ(p & 0x00FFFFFFu, c & 0x00FFFFFFu) << "the background keeps the colour bytes";
        }
      }
    }
    EXPECT_GT(clear, 0) << std::hex << c;
  }
}

}  // namespace

TEST(YStepSequencer, AGeneratorsEditorOffersTheBaseToggleAndOneRadioButtonPerShape) {
  YSignalGenerator generator;
  generator.StepBaseLowest = false;
  ListScreen s(4, &generator);
  ASSERT_NE(s.editor->BaseButton, nullptr);
  EXPECT_EQ(s.editor->BaseButton->name, T("StepBaseLowest"));
  // Checked before the toggle, so that the 0 further down is a real change.
  EXPECT_EQ(s.editor->Editor->YRange[0], -1);
  // The toggle flips the generator's flag and the vertical axis starts at 0.
  s.editor->BaseButton->OnClicked(true);
  EXPECT_TRUE(generator.StepBaseLowest);
  EXPECT_EQ(s.editor->Editor->YRange[0], 0);
  for (int32_t j = 0; j < YStepSequencer::kShapes; ++j) {
    YButton* button = s.editor->TypeButtons[j];
    ASSERT_NE(button, nullptr);
    // The names run from Type0 to Type36 and match the shape index.
    EXPECT_EQ(button->name, T(("Type" + std::to_string(j)).c_str()));
  }
  // Selecting another button replaces the shape; a second click on the same button clears it,
  // which -1 stands for.
  s.editor->TypeButtons[5]->Click({});
  EXPECT_EQ(s.editor->Graph.SelectedShape, 5);
  s.editor->TypeButtons[7]->Click({});
  EXPECT_EQ(s.editor->Graph.SelectedShape, 7);
  // Toggled off again: no shape is selected.
  s.editor->TypeButtons[7]->Click({});
  EXPECT_EQ(s.editor->Graph.SelectedShape, -1);
}

TEST(YStepSequencer, AnEnvelopesListHasNeitherTheBaseToggleNorShapeButtons) {
  ListScreen s(4);
  // Without a generator there is no base flag and no shape list to edit, so the pointers stay
  // null.
  EXPECT_EQ(s.editor->BaseButton, nullptr);
  EXPECT_EQ(s.editor->TypeButtons[0], nullptr);
}
