#include "gui/window/ywindowstate.h"

#include <algorithm>
#include <cmath>

#include "core/yexception.h"
#include "core/yformatscanner.h"
#include "core/ymodule.h"
#include "core/yvariant.h"
#include "gui/control/ycaptionbutton.h"
#include "gui/control/ycontrol.h"
#include "gui/window/ywindowsystem.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"

namespace ywindowstate {
namespace {

const YHashedName kPos("WindowPos");
const YHashedName kSize("WindowSize");
const YHashedName kMaximized("maximized");

// A saved length in pixels, held to what a rectangle can hold.
int32_t ToPixels(double units, double scale) {
  const double pixels = std::nearbyint(units * scale);
  return static_cast<int32_t>(std::clamp(pixels, 0.0, 1e9));
}

// The numbers a scan read; failed reads leave 0.
int32_t ReadPair(YFormatScanner& scanner, int32_t& first, int32_t& second) {
  first = 0;
  second = 0;
  scanner.ReadInt(first).ReadInt(second);
  return scanner.GetCount();
}

}  // namespace

YString FormatPair(int32_t first, int32_t second) {
  YString text = YString::FromInteger(first);
  text.Append(YString(","));
  text.Append(YString::FromInteger(second));
  return text;
}

bool ParsePair(const YString& text, int32_t& first, int32_t& second) {
  YFormatScanner comma(YString("{0},{1}"), text);
  if (comma.GetCount() >= 2) return ReadPair(comma, first, second) > 0;
  YFormatScanner semicolon(YString("{0};{1}"), text);
  YFormatScanner& better = semicolon.GetCount() > comma.GetCount() ? semicolon : comma;
  return ReadPair(better, first, second) > 0;
}

bool SaveWindowPlace(YWindowControl* window, YXmlItem& state, bool savePosition, bool saveSize) {
  YWindowSystem* system = window->GetSystem();
  bool wrote = false;
  const YRect rect = system->GetRect(window);
  if (savePosition && !rect.IsEmpty()) {
    YVariant value;
    value.SetText(FormatPair(rect.left, rect.top));
    state.SetAttribute(kPos, value);
    wrote = true;
  }
  if (saveSize) {
    int32_t width = 0;
    int32_t height = 0;
    system->GetSize(window, width, height);
    const bool maximized = system->HasNativeWindow(window) && system->IsMaximized(window);
    double scale = system->GetDisplayScale(window);
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1.0;
    YVariant value;
    value.SetText(FormatPair(static_cast<int32_t>(std::nearbyint(width / scale)),
                             static_cast<int32_t>(std::nearbyint(height / scale))));
    state.SetAttribute(kSize, value);
    if (maximized) {
      YVariant one;
      one.SetInt32(1);
      state.SetAttribute(kMaximized, one);
    } else {
      state.RemoveAttribute(kMaximized);
    }
    wrote = true;
  }
  return wrote;
}

bool LoadWindowPlace(YWindowControl* window, const YXmlItem& state, bool canMaximize) {
  YWindowSystem* system = window->GetSystem();
  const bool maximized = state.HasAttribute(kMaximized) && state.GetAttribute().ToInt() != 0;
  if (maximized && canMaximize && system->HasNativeWindow(window)) {
    system->SetCapture(window, false);
    system->Maximize(window);
    return true;
  }
  if (!state.HasAttribute(kPos)) return false;
  int32_t x = 0;
  int32_t y = 0;
  ParsePair(state.GetAttribute().ToString(), x, y);
  int32_t width = 0;
  int32_t height = 0;
  system->GetSize(window, width, height);
  int32_t savedWidth = 0;
  int32_t savedHeight = 0;
  if (state.HasAttribute(kSize) &&
      ParsePair(state.GetAttribute().ToString(), savedWidth, savedHeight) && savedWidth > 0 &&
      savedHeight > 0) {
    double scale = system->GetDisplayScale(window);
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1.0;
    width = std::max(ToPixels(savedWidth, scale), 1);
    height = std::max(ToPixels(savedHeight, scale), 1);
  }
  const YPoint at{x, y};
  const YRect work = system->GetWorkAreaAt(&at);
  int64_t left = x;
  int64_t top = y;
  if (!work.IsEmpty()) {
    const int64_t workWidth = static_cast<int64_t>(work.right) - work.left + 1;
    const int64_t workHeight = static_cast<int64_t>(work.bottom) - work.top + 1;
    if (left + width - 1 > work.right) left -= left + width - 1 - work.right;
    if (left < work.left) left = work.left;
    if (top + height - 1 > work.bottom) top -= top + height - 1 - work.bottom;
    if (top < work.top) top = work.top;
    width = static_cast<int32_t>(std::min<int64_t>(width, workWidth));
    height = static_cast<int32_t>(std::min<int64_t>(height, workHeight));
  }
  const int32_t l = static_cast<int32_t>(left);
  const int32_t t = static_cast<int32_t>(top);
  system->SetRect(window, YRect{l, t, l + width - 1, t + height - 1});
  return true;
}

namespace {

bool KeepsState(const YControl* child) {
  return child->flags.enableSaveState && !child->name.IsEmpty();
}

}  // namespace

bool SaveSubState(YControl* control, YXmlItem& state) {
  bool wrote = false;
  if (control->flags.collapsable) {
    YVariant value;
    value.SetInt32(control->IsCollapsed() ? 1 : 0);
    state.SetAttribute(YHashedName("collapsed"), value);
    wrote = true;
  }
  if (!control->flags.saveSubControlState) return wrote;
  for (YCaptionButton* button : control->parts) {
    if (button == nullptr || (button->flags2 & YCaptionButton::kKeepsState) == 0 ||
        button->name.IsEmpty()) {
      continue;
    }
    YVariant value;
    value.SetInt32(button->switchState.Get() ? 1 : 0);
    state.SetAttribute(YHashedName(button->name), value);
    wrote = true;
  }
  for (YControl* child : control->children) {
    if (!KeepsState(child)) continue;
    YXmlItem* sub = state.GetOrAddSubItem(child->name);
    if (SaveSubState(child, *sub)) {
      wrote = true;
    } else {
      sub->Delete();
    }
  }
  return wrote;
}

void LoadSubState(YControl* control, const YXmlItem& state) {
  if (control->flags.collapsable) {
    const bool collapsed =
        state.HasAttribute(YHashedName("collapsed")) && state.GetAttribute().ToInt() != 0;
    if (collapsed != control->IsCollapsed()) {
      control->SetCollapsed(YCollapseRequest::Value(collapsed));
    }
  }
  if (!control->flags.saveSubControlState) return;
  for (YCaptionButton* button : control->parts) {
    if (button == nullptr || (button->flags2 & YCaptionButton::kKeepsState) == 0 ||
        button->name.IsEmpty() || !state.HasAttribute(YHashedName(button->name))) {
      continue;
    }
    const bool on = state.GetAttribute().ToInt() != 0;
    if (on == button->switchState.Get()) continue;
    *button->switchState.current = on;
    if (button->control != nullptr) button->control->Invalidate();
  }
  for (YControl* child : control->children) {
    if (!KeepsState(child)) continue;
    if (const YXmlItem* sub = state.FindSubItem(child->name)) LoadSubState(child, *sub);
  }
}

YString GetStateFilePath(const YModule& module, const YString& windowName) {
  YString file("Window_");
  file.Append(windowName);
  file.Append(YString(".winstate"));
  return module.GetDataPath_File_User(file);
}

int32_t SaveControlState(const YModule& module, YWindowControl* window, const YString& name,
                         bool savePosition, bool saveSize) {
  try {
    YXmlItem state;
    state.name = YString("ControlState");
    SaveWindowPlace(window, state, savePosition, saveSize);
    SaveSubState(window, state);
    YXmlItem::SaveToFile(state, GetStateFilePath(module, name), true);
    return 0;
  } catch (const YException&) {
    return 1;
  }
}

int32_t LoadControlState(const YModule& module, YWindowControl* window, const YString& name,
                         bool canMaximize) {
  try {
    const YString path = GetStateFilePath(module, name);
    if (!YFile::Exists(path)) return 1;
    YXmlItem state;
    YXmlItem::LoadFromFile(state, path);
    LoadSubState(window, state);
    LoadWindowPlace(window, state, canMaximize);
    return 0;
  } catch (const YException&) {
    return 1;
  }
}

}  // namespace ywindowstate
