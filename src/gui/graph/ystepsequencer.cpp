/*
 * Edits a list of step values, and with a generator also step shapes and quantization, in a bar
 * graph with knobs and buttons. Everything works directly on the owner's or the generator's
 * storage, so edits take effect at once and cancelling copies back what the constructor saved.
 * Refresh matches the scales to the current settings, while Apply commits to the generator and
 * announces the steps in use. Count, base, random, preset and cancel actions end in Apply; a
 * single bar edit announces just its own index. Without a generator Types stays null, and the code
 * for shapes is skipped.
 */
#include "gui/graph/ystepsequencer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/ylock.h"
#include "core/yrandom.h"
#include "generator/yshapecatalogue.h"
#include "generator/ysignalgenerator.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ydialogbuttons.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controls/ystatic.h"
#include "gui/controls/ytracker.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/layout/ygridlayout.h"
#include "gui/layout/ysidelayout.h"
#include "gui/raster/ydrawertoybitmap.h"
#include "gui/window/ycontrolwindow.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"

namespace {

constexpr int32_t kMinimumCount = 2;
constexpr int32_t kMaximumQuantization = 100;

}  // namespace

// ---- shape icons ----

void PaintStepShapeIcon(YBitmap& icon, int32_t shape, YColor c) {
  constexpr int32_t kSize = 32;
  constexpr YBlendMode kOverlay = YBlendMode::Overlay;
  const uint32_t r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
  // The strongest channel sets the scale: 0x402010 has m = 64, so its channels become 255, 127 and
  // 63. Black would divide by zero and keeps the white set above.
  const uint32_t m = std::max({r, g, b});
  YColor k = 0x00FFFFFFu;
  if (m != 0) {
    // A dark colour is brightened to full strength, a bright one gives black.
    const uint32_t scale = m < 128 ? 255 : 0;
    k = ((r * scale / m) << 16) | ((g * scale / m) << 8) | (b * scale / m);
  }
  k |= c & 0xFF000000u;
  icon.SetSize({kSize, kSize});
  uint32_t* pixels = icon.GetPixels();
  if (pixels == nullptr) return;
  // The background is fully transparent but carries the icon's colour in its other channels.
  std::fill(pixels, pixels + kSize * kSize, c & 0x00FFFFFFu);
  YDrawerToYBitmap drawer(&icon);
  const float* curve = shapecatalogue::GetStepCurve(shape);
  YPointFArray points;
  for (int32_t i = 0; i < kSize; ++i) {
    // Takes every 32nd sample, the last at index 992, so a curve needs at least 993 entries.
    const double v = curve[32 * i];
    // Each column runs between the curve and the bottom row 31: v = 0.5 gives 31 - 15 = 16 as its
    // top. Taking the minimum and maximum keeps the edges in order for a negative v too.
    const int32_t top = std::min(31 - static_cast<int32_t>(31 * v), 31);
    const int32_t bottom = std::max(31 - static_cast<int32_t>(31 * v), 31);
    drawer.FillRectangle({i, top, i, bottom}, k, kOverlay);
    points.Add(YPointF{static_cast<double>(i), 31 - 31 * v});
  }
  // Ends the outline with a drop to the bottom right corner.
  points.Add(YPointF{31, 31});
  drawer.PolyLineF(points, YPen{c | 0xFF000000u, 1, kOverlay}, YPoint{});
}

// ---- YOffIntValue ----

YOffIntValue::YOffIntValue(int32_t* variable, int32_t initial, int32_t offValue, const YString& offText,
                           int32_t minimum, int32_t maximum)
    : YIntValue(variable, initial, minimum, maximum), OffValue(offValue), OffText(offText) {
  // Brings a stored value outside the limits into them. The changed mark is cleared afterwards, so
  // this correction does not count as an edit.
  Set(std::clamp(Get(), minimum, maximum));
  changed = 0;
}

// Only the text differs at OffValue; the number itself is still used, so a quantization shown as
// "Off" is 1.
YString YOffIntValue::GetText() const { return Get() == OffValue ? OffText : YIntValue::GetText(); }

// ---- YLevelScale ----

void YLevelScale::SetLevels(int32_t levels) {
  // Held while the list is emptied and refilled, so that code taking the same lock never meets a
  // half-built scale.
  YLock guard(&lock, true, true);
  items.Clear();
  // Fewer than two levels leave the scale empty; one level would also divide by zero below.
  if (levels < 2) return;
  for (int32_t i = 0; i < levels; ++i) {
    // Positions are shares of 0..1: five levels lie at 0, 0.25, 0.5, 0.75 and 1, labelled 0 to 4.
    AddItem(static_cast<double>(i) / (levels - 1), YString::ConstructFromAscii(std::to_string(i).c_str()), 0);
  }
}

// ---- YStepSequencer ----

YStepSequencer::YStepSequencer(YControl* owner, const YString& windowId, const YString& newCaption, int32_t* count,
                               double* values, YSignalGenerator* generator, YControl* generatorEditor)
    : YControl(owner, windowId),
      Count(generator != nullptr ? &generator->StepItemCount : count),
      Values(generator != nullptr ? generator->EditedSettings.StepValues : values),
      Generator(generator),
      GeneratorEditor(generatorEditor),
      CountValue(Count, 8, kMinimumCount, kSteps),
      Quantization(generator != nullptr ? &generator->StepQuantization : nullptr, 1, 1, YString::ConstructFromAscii("Off"),
                   1, kMaximumQuantization) {
  // The caption bar carries the preset buttons and, with a generator, "Base on 0%".
  SetCaption(newCaption, 2);
  // The default is the owner's count as it was, before the clamp below.
  *Count = std::clamp(*Count, kMinimumCount, kSteps);
  CountValue.inc = 1;
  CountValue.maxinc = 10;
  // Types is set only here, and the other methods test it for null before they touch shapes.
  if (generator != nullptr) Types = generator->StepTypes;
  StepScale.SetStepRange(1, 11, 1);
  PercentScale.SetPercentRange(0, 100, 20);

  // The graph gets the same storage as this control, not a copy, so both see every edit.
  Graph.Values = Values;
  Graph.Count = Count;
  Graph.Generator = generator;
  Graph.BarColorId = 1;
  Graph.Minimum = -1;
  Graph.Maximum = 1;
  Graph.Default = 0;
  Graph.Levels = 1;

  // All kSteps entries are copied, not just those in use, so Values must have room for that many.
  // The saved count is the clamped one: an owner's count of 1 comes back from a cancel as 2.
  std::copy(Values, Values + kSteps, SavedValues);
  SavedCount = *Count;
  if (Types != nullptr) std::copy(Types, Types + kSteps, SavedTypes);
  Graph.ChangeEvent.AddHandler(this, &YStepSequencer::OnBarChanged);
  // The destructor must undo this, since the generator can outlive this control.
  if (generator != nullptr) generator->SettingsChanged.AddHandler(this, &YStepSequencer::OnGeneratorSettings);

  Editor = new YGraphEditor(this, YString::ConstructFromAscii("graph"));
  Editor->Options1 &= static_cast<uint8_t>(~(YGraphEditor::ShowZoomerX | YGraphEditor::ShowZoomerY));
  Editor->AddGraph(&Graph, false);
  SetClientControl(Editor);
  if (generator != nullptr) {
    // The button is bound to the generator's own flag, so its click handler only has to bring the
    // display and the table up to date.
    BaseButton = new YCaptionButton(YString::ConstructFromAscii("StepBaseLowest"),
                                    YCaptionHandle(YString::ConstructFromAscii("Base on 0%"), 24), true,
                                    &generator->StepBaseLowest);
    BaseButton->ClickEvent.AddHandler(this, &YStepSequencer::OnBaseClicked);
    AddPart(BaseButton);
  }
  // OK needs no handler because the edits are already in the owner's storage; only Cancel has work
  // to do.
  AddOkCancelButtons(this, kDefaultOk, nullptr, {},
                     YEventHandler::Make<YControlPositionArgs>(this, &YStepSequencer::OnCancelClicked));
  // With no maker installed the control simply has no presets. This runs before the knobs exist,
  // which is why LoadPreset tests CountKnob for null.
  if (PresetsMaker make = InstalledPresetsMaker()) Presets = make(*this);

  auto* knobs = new YGridLayout(this, generator != nullptr ? 4 : 2);
  CountKnob = new YKnob(this, YString::ConstructFromAscii("Count"), &CountValue, false);
  CountKnob->SetLabel(YCaptionHandle(YString::ConstructFromAscii("Number of steps"), 24));
  CountKnob->changeEvent.AddHandler(this, &YStepSequencer::OnCountKnob);
  knobs->AddControlDefault(CountKnob);
  if (generator != nullptr) {
    const YColor colour = GetStyleColor(1);
    // The buttons made next point at these bitmaps, which are members so that they stay in place
    // for the buttons.
    for (int32_t j = 0; j < kShapes; ++j) PaintStepShapeIcon(Icons[j], j, colour);
    AddTypeButtons();
    QuantizationKnob = new YKnob(this, YString::ConstructFromAscii("Quantization"), &Quantization, false);
    QuantizationKnob->SetLabel(YCaptionHandle(YString::ConstructFromAscii("Quantization"), 24));
    QuantizationKnob->changeEvent.AddHandler(this, &YStepSequencer::OnQuantizationKnob);
    knobs->AddControlDefault(QuantizationKnob);
    auto* row = new YSideLayout(this, YSideLayout::kTop);
    auto* randomButton = new YButton(this, YString::ConstructFromAscii("RandomValues"),
                                     YCaptionHandle(YString::ConstructFromAscii("Random values"), 24),
                                     YEventHandler::Make<YControlPositionArgs>(this, &YStepSequencer::OnRandomValuesClicked));
    randomButton->SetHelp(YString::ConstructFromAscii(
        "<name><img icon=randomize> Random values</name> button generates random sequence of values, but keeps the "
        "shape of each step."));
    auto* shapes = new YButton(this, YString::ConstructFromAscii("RandomShapes"),
                               YCaptionHandle(YString::ConstructFromAscii("Random shapes"), 24),
                               YEventHandler::Make<YControlPositionArgs>(this, &YStepSequencer::OnRandomShapesClicked));
    shapes->SetHelp(YString::ConstructFromAscii(
        "<name><img icon=randomize> Random shapes</name> button generates random sequence of shapes, but keeps the "
        "values of each step."));
    row->AddControlDefault(randomButton);
    row->AddControlDefault(shapes);
  }
  // Needs Editor and the base flag, so it comes last. It is Refresh and not Apply, so opening the
  // control announces no change.
  Refresh();
}

void YStepSequencer::OnCountKnob(YEventArgs* args) {
  static_cast<void>(args);
  OnCountChanged();
}

void YStepSequencer::OnQuantizationKnob(YEventArgs* args) {
  static_cast<void>(args);
  OnQuantizationChanged();
}

void YStepSequencer::OnCancelClicked(YControlPositionArgs* args) {
  static_cast<void>(args);
  OnCancel();
}

void YStepSequencer::OnRandomValuesClicked(YControlPositionArgs* args) {
  static_cast<void>(args);
  OnRandomValues();
}

void YStepSequencer::OnRandomShapesClicked(YControlPositionArgs* args) {
  static_cast<void>(args);
  OnRandomShapes();
}

// Returns a reference, so a maker is installed by assigning to the result. Sequencers constructed
// before that stay without presets.
YStepSequencer::PresetsMaker& YStepSequencer::InstalledPresetsMaker() {
  static PresetsMaker maker = nullptr;
  return maker;
}

void YStepSequencer::AddTypeButtons() {
  auto* panel = new YPanel(this, YString::ConstructFromAscii("Types"), false);
  (new YSideLayout(this, YSideLayout::kLeft))->AddControlDefault(panel);
  auto* first = new YSideLayout(panel, YSideLayout::kTop);
  auto* grid = new YGridLayout(panel, 4);
  for (int32_t j = 0; j < kShapes; ++j) {
    YCaptionHandle shownCaption;
    shownCaption.Edit().SetIconBitmap(&Icons[j]);
    auto* button = new YButton(panel, YString::ConstructFromAscii(("Type" + std::to_string(j)).c_str()), shownCaption,
                               YEventHandler::Make<YControlPositionArgs>(this, &YStepSequencer::OnTypeClicked));
    // All the buttons share Graph.SelectedShape: switching number 3 on stores 3, switching it off
    // stores -1 for no shape. One variable holds one number, so two shapes cannot be selected
    // together.
    button->buttonFlags |= YButton::kSwitchable | YButton::kUnswitchable;
    button->SetSwitchedValue(j);
    button->SetUnswitchedValue(-1);
    button->SetGroupVariable(&Graph.SelectedShape);
    // Shape 0 gets a place of its own above the grid that holds the others.
    if (j == 0) {
      first->AddControlDefault(button);
    } else {
      grid->AddControlDefault(button);
    }
    TypeButtons[j] = button;
  }
}

void YStepSequencer::OnTypeClicked(YControlPositionArgs* args) {
  static_cast<void>(args);
  Editor->Invalidate();
}

// The base changes both the Y range and the generator's table, so it needs the same Refresh and
// Apply as a new count.
void YStepSequencer::OnBaseClicked(YEventArgs* args) {
  static_cast<void>(args);
  OnCountChanged();
}

YStepSequencer::~YStepSequencer() {
  // The presets were made with a reference to this control, so they go first, while its other
  // members still exist.
  Presets.reset();
  // Otherwise the generator's next settings event would call into a destroyed object.
  if (Generator != nullptr) Generator->SettingsChanged.RemoveHandlersOf(this);
}

bool YStepSequencer::BaseOnZero() const { return Generator != nullptr && Generator->StepBaseLowest; }

int32_t YStepSequencer::Levels() const { return Quantization.Get(); }

// Passes on the one step that changed. Unlike Apply it neither commits the settings nor updates
// the table.
void YStepSequencer::OnBarChanged(YBarIndexArgs* args) {
  if (Generator != nullptr) {
    YGeneratorIndexArgs forward;
    forward.sender = Generator;
    forward.index = args->index;
    Generator->StepValueChanged.ExecuteImmediately(&forward);
  }
  ExecuteOnChange(this);
}

// Only the display follows here. Calling Apply would commit the settings again from inside the
// generator's own change event.
void YStepSequencer::OnGeneratorSettings(YEventArgs* args) {
  static_cast<void>(args);
  Refresh();
}

void YStepSequencer::Refresh() {
  // Clamped for display only; the owner's count is not written here.
  const int32_t count = std::clamp(*Count, kMinimumCount, kSteps);
  // The scale ends one past the last step, so 8 steps give 1 to 9.
  StepScale.SetStepRange(1, count + 1, 1);
  Editor->XAxisScale = &StepScale;
  Graph.Default = 0;
  // Changes only the visible range; the stored values and the graph's own limits stay as they are.
  Editor->YRange[0] = BaseOnZero() ? 0 : -1;
  Editor->YRange[1] = 1;
  const int32_t levels = std::clamp(Levels(), 1, kMaximumQuantization);
  Graph.Levels = levels;
  // One level means no quantization and shows percent; from two levels on the axis shows level
  // numbers instead.
  if (levels <= 1) {
    PercentScale.SetPercentRange(BaseOnZero() ? 0 : -100, 100, 20);
    Editor->YAxisScale = &PercentScale;
  } else {
    LevelScale.SetLevels(levels);
    Editor->YAxisScale = &LevelScale;
  }
  Editor->Invalidate();
}

// Settings are committed and the table updated before any step is announced, so listeners that
// read the generator find the new state. Only steps within the count are announced, each with its
// value and its type.
void YStepSequencer::Apply() {
  if (Generator != nullptr) {
    Generator->CommitSettings();
    Generator->UpdateTable();
    const int32_t count = std::clamp(*Count, 0, kSteps);
    for (int32_t i = 0; i < count; ++i) {
      YGeneratorIndexArgs args;
      args.sender = Generator;
      args.index = i;
      Generator->StepValueChanged.ExecuteImmediately(&args);
      Generator->StepTypeChanged.ExecuteImmediately(&args);
    }
  }
  // Runs with or without a generator, so the owner's listeners hear about bulk edits in both
  // cases.
  ExecuteOnChange(this);
  Editor->Invalidate();
}

void YStepSequencer::OnCountChanged() {
  Refresh();
  Apply();
}

// Quantization changes the grid and the scale but leaves the step values alone, so nothing is
// applied or announced.
void YStepSequencer::OnQuantizationChanged() {
  Refresh();
  Editor->Invalidate();
}

// Writes the saved copies back into the shared storage and then applies them, because the
// generator and the listeners have already seen the edits.
void YStepSequencer::OnCancel() {
  std::copy(SavedValues, SavedValues + kSteps, Values);
  *Count = SavedCount;
  if (Types != nullptr) std::copy(SavedTypes, SavedTypes + kSteps, Types);
  Apply();
}

void YStepSequencer::OnRandomValues() {
  const int32_t levels = Levels();
  const int32_t count = std::clamp(*Count, 0, kSteps);
  // Drawn over -1..1; a bar range set by the owner (an envelope of 0..1) gets the same draw
  // mapped into it, so that no step lands outside what the owner can hold.
  const double low = Graph.Minimum, high = Graph.Maximum;
  // The default range needs no mapping, and a span that is not finite falls back to plain -1..1.
  const bool ownRange = !(low == -1 && high == 1) && std::isfinite(high - low);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t r = YRandom::Next();
    float v;
    if (levels < 2) {
      // A draw of 0 gives -1, and the largest draw is folded down to -1 as well.
      v = r == YRandom::kLargestDraw ? -1.0f : static_cast<float>(r * (2 / 4294967295.0) - 1);
    } else {
      const double u = r == YRandom::kLargestDraw ? 0.0 : r * (1 / 4294967295.0);
      // Rounds to the nearest level: with 5 levels u = 0.6 gives 2.4, so k = 2 and v = 2 * 2 *
      // 0.25 - 1 = 0. The lowest and highest levels catch half as wide a share of u as those
      // between them.
      const double k = std::nearbyint(u * (levels - 1));
      v = static_cast<float>(2 * k * (1.0 / (levels - 1))) - 1.0f;
    }
    // For an owner's range of 0..1, v = -0.5 becomes 0.5 / 2 = 0.25.
    Values[i] = ownRange ? static_cast<float>(low + (v + 1.0) / 2 * (high - low)) : v;
  }
  Apply();
}

void YStepSequencer::OnRandomShapes() {
  if (Types == nullptr) return;
  const int32_t count = std::clamp(*Count, 0, kSteps);
  // The remainder keeps each shape a valid index from 0 to kShapes - 1; steps beyond the count
  // keep theirs.
  for (int32_t i = 0; i < count; ++i) Types[i] = static_cast<int32_t>(YRandom::Next() % kShapes);
  Apply();
}

bool YStepSequencer::SavePreset(YXmlItem& element, int32_t number, YControl* targetWindow, bool skipPrompt,
                                const YString& presetName) {
  // The base class writes its part first; if it fails, no step data is added to the element.
  if (!YPresetable::SavePreset(element, number, targetWindow, skipPrompt, presetName)) return false;
  SetIntAttribute(element, YHashedName("Count"), *Count);
  // Defaults are left out: a missing quantization loads as 1 and a missing type as 0.
  if (Levels() != 1) SetIntAttribute(element, YHashedName("Quantization"), Levels());
  // Values beyond the count are saved too, so raising the count after loading brings them back.
  // Types are saved only for the steps in use.
  for (int32_t i = 0; i < kSteps; ++i) SetDoubleAttribute(element, YHashedName(NumberedName("Item", i)), Values[i]);
  if (Types != nullptr) {
    for (int32_t i = 0; i < *Count; ++i) {
      if (Types[i] != 0) SetIntAttribute(element, YHashedName(NumberedName("Types", i)), Types[i]);
    }
  }
  return true;
}

bool YStepSequencer::LoadPreset(YXmlItem& tree, YControl* targetWindow) {
  static_cast<void>(targetWindow);
  // Read completely before anything changes, so that a failing entry leaves the list as it
  // was. Presets come from files, the clipboard and random choice: the count, the shapes
  // and the quantization are held to what the list and the shape table can take.
  const double count = GetNumberedEntry(tree, YString::ConstructFromAscii("Count"), *Count);
  const double levels = GetNumberedEntry(tree, YString::ConstructFromAscii("Quantization"), 1);
  // Clamping comes before the cast because converting an out-of-range double to int is undefined:
  // 1000 gives 32 and -3 gives 2. A count that is not finite keeps the present one.
  const int32_t n = std::isfinite(count) ? static_cast<int32_t>(std::clamp(count, 2.0, 32.0)) : *Count;
  double values[kSteps];
  int32_t types[kSteps];
  for (int32_t i = 0; i < kSteps; ++i) {
    const double v = GetNumberedEntry(tree, NumberedName("Item", i), 0);
    values[i] = std::isfinite(v) ? v : 0;
  }
  if (Types != nullptr) {
    // Starts from the current types, so those at index n and above survive the copy back below.
    std::copy(Types, Types + kSteps, types);
    for (int32_t i = 0; i < n; ++i) {
      const double t = GetNumberedEntry(tree, NumberedName("Types", i), 0);
      // Held to the shape table and then truncated, so 2.9 selects shape 2.
      types[i] = std::isfinite(t) ? static_cast<int32_t>(std::clamp(t, 0.0, kShapes - 1.0)) : 0;
    }
  }
  *Count = n;
  std::copy(values, values + kSteps, Values);
  if (Types != nullptr) std::copy(types, types + kSteps, Types);
  Quantization.Set(std::isfinite(levels) ? static_cast<int32_t>(std::clamp(levels, 1.0, 100.0)) : 1);
  // The count, values, types and quantization are all in place by now, so one Apply announces the
  // whole preset and Refresh then fits the scales to it.
  Apply();
  Refresh();
  // The count was written directly to its variable, so the knob has to be told to show it.
  if (CountKnob != nullptr) CountKnob->Actualise();
  return true;
}

// ---- YStepSequencerWindow ----

YStepSequencerWindow::YStepSequencerWindow(YControl* owner, const YString& windowId, const YString& newCaption,
                                           int32_t* count, double* values, YSignalGenerator* generator,
                                           YControl* generatorEditor)
    : YWindowControl(nullptr, windowId) {
  YWindowControl* dialogOwner = nullptr;
  // The dialog stays without an owner window when there is no owner, when the owner is a help
  // root, or when its window is not a YWindowControl.
  if (owner != nullptr && !owner->flags.helpRoot) dialogOwner = dynamic_cast<YWindowControl*>(owner->window);
  ycontrolwindow::CreateWindow(this, dialogOwner, newCaption, 1, YPoint{}, YExtent{1, 1}, false);
  // Must come before the sequencer is made, whose constructor reads a style colour to paint the
  // shape icons.
  if (owner != nullptr) SetStyleFrom(owner);
  Sequencer = new YStepSequencer(this, YString::ConstructFromAscii("StepSequencer"), newCaption, count, values,
                                 generator, generatorEditor);
  SetClientControl(Sequencer);
}
