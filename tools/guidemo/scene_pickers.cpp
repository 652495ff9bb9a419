// The value-controls scene's row of pickers: an XY pad morphing five corners, a tab set, an
// order control of four items and a selector of note values.
#include "gui/controlbase/ycontrol.h"
#include "gui/controls/yordercontrol.h"
#include "gui/controls/yselector.h"
#include "gui/controls/ytabset.h"
#include "gui/controls/yxypad.h"
#include "gui/layout/ysidelayout.h"
#include "plugin/yvalue.h"
#include "scenes.h"

namespace {

// Adds two rows of ready-made controls to a parent's layout: a morph pad and tabs in the first, an
// order control and a note selector in the second. NewRow makes a row with a horizontal layout of
// its own, and AddPickerControls fetches that layout, builds each control as a child of the row,
// sets its starting state and adds it at a fixed minimal size.
YString Name(const char* text) { return YString::ConstructFromAscii(text); }

YCaptionHandle Text(const char* text) { return YCaptionHandle(Name(text), YCaptionHandle::kValueFlags); }

// Hands its argument back with its own type, so a control can be sized inside the AddControl call.
template <typename C>
C* Sized(C* control, int32_t width, int32_t height) {
  control->minimalClientSize = {width, height};
  control->flags.autoMinimalWidth = 1;
  control->flags.autoMinimalHeight = 1;
  return control;
}

// The layout made here is the row's last one, which is how the caller finds it with GetLast.
YControl* NewRow(YControl* parent, YLayout* layout, const char* rowName) {
  auto* row = new YControl(parent, Name(rowName));
  row->controlType = kControlNoBackground;
  row->flags.autoMinimalWidth = 1;
  row->flags.autoMinimalHeight = 1;
  row->layoutRatio = {100, 0};
  new YLinearLayout(row, YLinearLayout::kRow);
  layout->AddControl(row);
  return row;
}

}  // namespace

void AddPickerControls(YControl* parent, YLayout* layout) {
  YControl* row = NewRow(parent, layout, "Morph");
  YLayout* line = row->layouts.GetLast();

  auto* pad = new YXYPad(row, Name("Morph"), Name("X"), new YDoubleValue(nullptr, 0.3, 0, 1), Name("Y"),
                         new YDoubleValue(nullptr, 0.65, 0, 1), true, true, 5);
  pad->SetMorphCornerCount(5);
  line->AddControl(Sized(pad, 70, 70));

  auto* tabs = new YTabSet(row, Name("Tabs"), true);
  for (const char* caption : {"Input", "Tone", "Output"}) tabs->AddTab(Text(caption));
  tabs->Select(1, false);
  line->AddControl(Sized(tabs, 150, 18));

  row = NewRow(parent, layout, "Order");
  // Both variables must move to the new row; with the old layout the controls below would land
  // beside the pad.
  line = row->layouts.GetLast();
  auto* order = new YOrderControl(row, Name("Order"), nullptr);
  const uint32_t colours[] = {0xFFC04040u, 0xFF40A040u, 0xFF4060C0u, 0xFFC0A030u};
  const char* const stages[] = {"EQ", "Drive", "Comp", "Delay"};
  for (int32_t i = 0; i < 4; ++i) order->AddItem(Text(stages[i]), colours[i]);
  // The count matches the four items added above, and Move comes second because a later Reset
  // would undo it.
  order->permutation->Reset(4);
  order->permutation->Move(3, 1);
  line->AddControl(Sized(order, 160, 18));

  auto* notes = new YSelector(row, Name("Notes"), nullptr, false);
  for (const char* note : {"1/4", "1/8", "1/16"}) notes->AddItem(Text(note));
  notes->SetSelection(YBoundInt::Value(1), false);
  line->AddControl(Sized(notes, 90, 18));
}
