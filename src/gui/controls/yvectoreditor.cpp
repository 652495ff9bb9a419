/*
 * Shows a 2D vector as a line inside a circle and lets the pointer turn it. Description and window
 * state go through Set, which normalises and fires no event; pointer input writes the vector
 * directly and posts the change event. Either way the stored vector has length 1 or is zero.
 */
#include "gui/controls/yvectoreditor.h"

#include <algorithm>
#include <cmath>

#include "core/yformatscanner.h"
#include "core/yvariant.h"
#include "gui/controls/ystatic_creators.h"
#include "gui/controls/yvaluecontrol.h"
#include "gui/draw/ydrawer.h"
#include "io/yxmlitem.h"

namespace {

constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;

// Two numbers by the pattern; false when the text does not hold both.
bool ScanPair(const char* pattern, const YString& text, double& x, double& y) {
  // An exception from the scanner becomes false, so the caller can go on to another pattern.
  try {
    YFormatScanner scanner(YString::ConstructFromAscii(pattern), text);
    if (scanner.GetCount() < 2) return false;
    scanner.ReadDouble(x).ReadDouble(y);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

YVectorEditor::YVectorEditor(YControl* parentControl, const YString& controlName, YVector2* external)
    : YControl(parentControl, controlName) {
  controlType = kControlDisplay;
  flags.tabStop = 1;
  // The pointer is kept, so edits write through to the caller's object, which must outlive the
  // editor.
  if (external != nullptr) vector = external;
}

bool YVectorEditor::Set(double x, double y) {
  changed = true;
  // Compares the input before it is normalised. A NaN fails both tests and goes on to the length
  // check below.
  if (std::fabs(x - vector->x) < 1e-10 && std::fabs(y - vector->y) < 1e-10) return false;
  const double length = std::hypot(x, y);
  // Set(3, 4) has length 5 and stores 0.6, 0.8; a zero vector skips both branches and is stored as
  // it is.
  if (length != 0 && std::isfinite(length)) {
    x /= length;
    y /= length;
  } else if (length != 0) {
    // Not a number or infinite: no direction can be read from it.
    x = 0;
    y = 0;
  }
  vector->x = x;
  vector->y = y;
  Invalidate();
  return true;
}

void YVectorEditor::LoadDescription(const YXmlItem& element) {
  YControl::LoadDescription(element);
  if (!element.HasAttribute("value")) return;
  const YString text = element.GetAttributeText("value", YString());
  double x = 0;
  double y = 0;
  if (!ScanPair("{0},{1}", text, x, y)) {
    // A failed scan may already have written x, so both numbers are cleared before the next
    // pattern and again after it. Text that fits neither gives the zero vector.
    x = 0;
    y = 0;
    if (!ScanPair("{0};{1}", text, x, y)) {
      x = 0;
      y = 0;
    }
  }
  Set(x, y);
}

YExtent YVectorEditor::GetMinimalSize() { return {ScaleX(64), ScaleY(64)}; }

void YVectorEditor::Paint(YDrawer& drawer) {
  const YColor base = drawer.GetColor(1);
  // Scales the alpha to about 47 percent and keeps the colour: 255 gives (256 * 120) >> 8 = 120,
  // and 0 stays 0.
  const YColor colour = (base & 0x00FFFFFFu) | (((((base >> 24) + 1) * 120) >> 8) << 24);
  const YRect c = clientRect;
  const YPoint centre{(c.left + c.right) / 2, (c.top + c.bottom) / 2};
  drawer.FillCircle(centre, 3, colour, kBlend);
  const int32_t r = std::min(c.right - c.left + 1, c.bottom - c.top + 1) / 2;
  drawer.Circle(centre, r, colour, kBlend);
  // y is not flipped here or in ProcessEvent, so a positive y points down; the two must agree.
  const YPoint tip{centre.x + static_cast<int32_t>(r * vector->x), centre.y + static_cast<int32_t>(r * vector->y)};
  drawer.Line(centre, tip, YPen{colour, 1, kBlend});
}

int32_t YVectorEditor::ProcessEvent(YControlEvent& event) {
  if (event.type != YControlEvent::kLeftDown && event.type != YControlEvent::kMouseMove) {
    return YControl::ProcessEvent(event);
  }
  Invalidate();
  // A move with no button held is consumed without touching the vector.
  if ((event.modifiers & YControlEvent::kButtons) == 0 && event.type != YControlEvent::kLeftDown) return 1;
  const YRect c = clientRect;
  const int32_t dx = event.position.x - windowPosition.x - (c.left + c.right) / 2;
  const int32_t dy = event.position.y - windowPosition.y - (c.top + c.bottom) / 2;
  const double length = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
  // An offset of 30, 40 from the centre gives 0.6, 0.8; a click exactly on the centre gives the
  // zero vector.
  vector->x = length != 0 ? dx / length : 0;
  vector->y = length != 0 ? dy / length : 0;
  changed = true;
  YEventArgs change;
  change.sender = this;
  changeEvent.Post(&GlobalEventQueue, &change);
  return 1;
}

bool YVectorEditor::SaveWindowState(YXmlItem& state) {
  YControl::SaveWindowState(state);
  YVariant x;
  x.SetDouble(vector->x);
  state.SetAttribute(YHashedName("x"), x);
  YVariant y;
  y.SetDouble(vector->y);
  state.SetAttribute(YHashedName("y"), y);
  return true;
}

void YVectorEditor::LoadWindowState(const YXmlItem& state) {
  YControl::LoadWindowState(state);
  double x = vector->x;
  double y = vector->y;
  // GetAttribute takes no name and relies on the HasAttribute call just before it, so keep each
  // pair together. A missing attribute keeps the current component, and Set then normalises the
  // mix.
  if (state.HasAttribute(YHashedName("x"))) x = state.GetAttribute().ToDouble();
  if (state.HasAttribute(YHashedName("y"))) y = state.GetAttribute().ToDouble();
  Set(x, y);
}

void YVectorEditor::StoreHelpInfo(YXmlItem& page) const {
  SetHelpTitle(page, "Vector editor", "Vector editor is a simple control used to specify a 2D vector.");
  const char* const lines[] = {"<control>Click and drag using the left mouse button</control> to set the vector direction."};
  AddHelpLines(page, lines, 1);
}

YGuiTypeCreator* MakeVectorEditorCreator() {
  return MakeControlCreator("vector2deditor", [](YControl* p, const YString& n, const YXmlItem& e) -> YControl* {
    auto* editor = new YVectorEditor(p, n, nullptr);
    editor->LoadDescription(e);
    return editor;
  });
}
