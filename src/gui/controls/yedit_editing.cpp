// What the edit does with the user's input: mouse, keys, typed characters, focus, the
// clipboard and the context menu.
#include <algorithm>
#include <climits>

#include "core/yexception.h"
#include "core/yfold.h"
#include "core/ymodule.h"
#include "gui/controls/yedit.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/controls/yscrollbar.h"
#include "gui/image/yfont.h"
#include "gui/window/ycontrolhelp.h"
#include "gui/window/ywindowsystem.h"

namespace {

constexpr int32_t kBlinkPeriod = 200;
constexpr uint8_t kCtrl = YControlEvent::kControl;
constexpr uint8_t kAlt = YControlEvent::kAlt;
constexpr uint8_t kShift = YControlEvent::kShift;

enum Key : int32_t {
  kBackspace = 8,
  kTab = 9,
  kEnter = 13,
  kEscape = 27,
  kPageUp = 33,
  kPageDown = 34,
  kEnd = 35,
  kHome = 36,
  kLeft = 37,
  kUp = 38,
  kRight = 39,
  kDown = 40,
  kDelete = 46,
  kA = 65,
  kC = 67,
  kV = 86,
  kF1 = 112,
};

bool IsSpace(char16_t unit) { return unit <= 32; }

bool IsWordUnit(char16_t unit) {
  const char16_t folded = unit >= 0xC0 ? FoldAccent(unit) : unit;
  return (folded >= u'0' && folded <= u'9') || (folded >= u'a' && folded <= u'z') ||
         (folded >= u'A' && folded <= u'Z');
}

void ShowClipboardError(const YException& error) { ShowWarningBox(error.message); }

}  // namespace

void YEdit::Extend() {
  if (selectionEnd == caret) return;
  selectionEnd = caret;
  Invalidate();
}

void YEdit::Collapse() {
  if (selectionEnd >= 0) Invalidate();
  selectionEnd = -1;
  anchor = caret;
}

void YEdit::PostChange() {
  changed = true;
  YEventArgs args;
  args.sender = this;
  changeEvent.Post(&GlobalEventQueue, &args);
}

// ---- positions ----

int32_t YEdit::PositionFromPoint(int32_t x, int32_t y) {
  if ((editFlags & kCentred) != 0) return caret;
  const YString shown = GetDisplayText();
  YFont* face = GetStyleFont();
  const YRect area = GetTextRect(clientRect);
  if (face == nullptr) return caret;
  if (IsMultiLine()) {
    if (lines.empty()) return 0;
    const int32_t lineHeight = std::max(GetLineHeight(), 1);
    const int32_t line = std::clamp((y + lineHeight * firstVisibleLine - area.top) / lineHeight, 0,
                                    static_cast<int32_t>(lines.size()) - 1);
    return PositionInLine(line, x + horizontalOffset - area.left);
  }
  int32_t a = x - area.left;
  if (a < 0) {
    int32_t index = horizontalOffset - 1;
    if (index < 0) return 0;
    a += face->GetAdvance(shown.GetAt(index));
    while (index > 0 && a < 0) {
      --index;
      a += face->GetAdvance(shown.GetAt(index));
    }
    return index;
  }
  const YString rest = shown.Mid(horizontalOffset, shown.GetLength() - horizontalOffset);
  return horizontalOffset + face->FitText(rest, a, nullptr);
}

int32_t YEdit::PositionInLine(int32_t line, int32_t x) {
  YFont* face = GetStyleFont();
  const YEditLine& l = lines[static_cast<size_t>(line)];
  if (face == nullptr || x <= 0) return l.start;
  const int32_t fit = face->FitText(GetDisplayText().Mid(l.start, l.length), x, nullptr);
  return l.start + std::clamp(fit, 0, l.length);
}

void YEdit::ScrollCaretIntoView() {
  if (!IsMultiLine()) return;
  const int32_t line = GetCaretLine();
  if (line < firstVisibleLine || line >= firstVisibleLine + visibleLineCount) {
    firstVisibleLine = line < firstVisibleLine ? line : line - visibleLineCount + 1;
    UpdateScrollBars();
    Invalidate();
  }
  if ((editFlags & kWrapLines) != 0) return;
  const int32_t c = LineWidthBefore(line, caret);
  const YRect area = GetTextRect(clientRect);
  const int32_t w = area.right - area.left + 1;
  if (c < horizontalOffset || c >= horizontalOffset + w) {
    horizontalOffset = c < horizontalOffset ? std::max(c, 0) : c - w + 1;
    UpdateScrollBars();
    Invalidate();
  }
}

int32_t YEdit::WordLeft(int32_t from) const {
  int32_t i = from;
  while (i >= 2 && !IsSpace(text->GetAt(i - 2))) --i;
  return i >= 2 ? i - 1 : 0;
}

int32_t YEdit::WordRight(int32_t from) const {
  const int32_t length = text->GetLength();
  int32_t p = from + 1;
  while (p < length && !IsSpace(text->GetAt(p))) ++p;
  return std::min(p, length);
}

void YEdit::SelectWordAt(int32_t place) {
  caret = std::clamp(place, 0, text->GetLength());
  anchor = caret;
  selectionEnd = caret;
  while (anchor > 0 && IsWordUnit(text->GetAt(anchor - 1))) --anchor;
  while (selectionEnd < text->GetLength() && IsWordUnit(text->GetAt(selectionEnd))) ++selectionEnd;
  ScrollCaretIntoView();
  Invalidate();
}

void YEdit::MoveVertically(int32_t count, bool extend) {
  const int32_t line = GetCaretLine();
  const int32_t last = static_cast<int32_t>(lines.size()) - 1;
  const int32_t target = std::clamp(line + count, 0, last);
  if (target == line) return;
  const int32_t x = LineWidthBefore(line, caret);
  SetCaretPos(PositionInLine(target, x));
  if (extend) {
    Extend();
  } else {
    Collapse();
  }
  ScrollCaretIntoView();
}

void YEdit::MoveHorizontally(int32_t target, bool extend, bool right) {
  const bool had = HasSelection();
  int32_t first = 0;
  int32_t last = 0;
  if (had) GetSelectionRange(first, last);
  SetCaretPos(target);
  if (extend) {
    Extend();
  } else {
    if (had) SetCaretPos(right ? last + 1 : first);
    Collapse();
  }
  ScrollCaretIntoView();
}

// ---- changes ----

void YEdit::InsertCharacter(char16_t unit) {
  DeleteSelection();
  const int32_t at = std::min(caret, text->GetLength());
  const char16_t one[1] = {unit};
  text->Insert(at, YString(one, 1));
  caret = at + 1;
  anchor = caret;
  // An empty selection (all of an empty text selected) must not grow over what is typed.
  selectionEnd = -1;
  RebuildLines();
  ScrollCaretIntoView();
  Invalidate();
  PostChange();
}

void YEdit::DeleteSelection() {
  if (!HasSelection()) return;
  int32_t first = 0;
  int32_t last = 0;
  GetSelectionRange(first, last);
  text->Delete(first, last - first + 1);
  SetCaretPos(first);
  caret = first;
  Invalidate();
  selectionEnd = -1;
  anchor = caret;
  RebuildLines();
}

void YEdit::CopySelection() {
  if (!HasSelection()) return;
  int32_t first = 0;
  int32_t last = 0;
  GetSelectionRange(first, last);
  YWindowSystem* system = GetWindowSystem();
  try {
    if (system == nullptr) ThrowYException(YString("Error opening system clipboard."));
    system->SetClipboardText(text->Mid(first, last - first + 1));
  } catch (const YException& error) {
    ShowClipboardError(error);
  }
}

void YEdit::CleanSingleLine(YString& pasted) {
  for (int32_t i = 0; i < pasted.GetLength(); ++i) {
    if (pasted.GetAt(i) <= 32) pasted.GetBuffer()[i] = u' ';
  }
}

void YEdit::Paste() {
  YString pasted;
  YWindowSystem* system = GetWindowSystem();
  try {
    if (system == nullptr) ThrowYException(YString("Error opening system clipboard."));
    pasted = system->GetClipboardText();
  } catch (const YException& error) {
    ShowClipboardError(error);
    return;
  }
  auto cut = [&pasted](int32_t count) {
    if (pasted.GetLength() <= count) return;
    // Never keep half of a surrogate pair.
    if (count > 0 && pasted.GetAt(count - 1) >= 0xD800 && pasted.GetAt(count - 1) <= 0xDBFF) --count;
    pasted.Delete(count, pasted.GetLength() - count);
  };
  cut(kMaxPaste);
  DeleteSelection();
  if (text->GetLength() >= maxLength) return;
  pasted.MakeWritable();
  if (!IsMultiLine()) CleanSingleLine(pasted);
  pasted.Filter(*filter);
  cut(maxLength - text->GetLength());
  const int32_t at = std::min(caret, text->GetLength());
  text->Insert(at, pasted);
  caret = at;
  SetCaretPos(at + pasted.GetLength());
  anchor = caret;
  RebuildLines();
  ScrollCaretIntoView();
  Invalidate();
  PostChange();
}

void YEdit::CommonDeleteEnding() {
  Collapse();
  RebuildLines();
  ScrollCaretIntoView();
  Invalidate();
  PostChange();
}

// ---- the context menu ----

void YEdit::ShowContextMenu() {
  if (GetWindowSystem() == nullptr) return;
  const bool clipboard = (editFlags & kClipboard) != 0;
  const bool selection = HasSelection();
  contextMenu.reset();
  contextMenu = std::make_unique<YPopupMenu>(window != nullptr ? dynamic_cast<YWindowControl*>(window) : nullptr,
                                             YString::ConstructFromAscii("ContextMenu"));
  auto add = [this](const char* newCaption, int32_t icon, int32_t command, bool enabled) {
    YMenuItem* item = contextMenu->AddItem(new YMenuItem(YString::ConstructFromAscii(newCaption), icon, command, false));
    item->SetSelectable(enabled);
  };
  add("Copy", 63, kMenuCopy, clipboard && selection);
  if (!IsReadOnly()) {
    add("Paste", 64, kMenuPaste, clipboard);
    add("Cut", 13, kMenuCut, selection);
    add("Clear", 50, kMenuClear, !text->IsEmpty());
  }
  add("Select all", 49, kMenuSelectAll, true);
  contextMenu->closeEvent.AddHandler(this, &YEdit::OnContextMenuClosed);
  if (window != nullptr) contextMenu->SetStyleFrom(window);
  contextMenu->ShowMenuModeless();
}

void YEdit::OnContextMenuClosed(YEventArgs* args) {
  // A close posted by a menu an earlier right-click replaced chooses nothing.
  if (contextMenu == nullptr || args == nullptr || args->sender != contextMenu.get()) return;
  if (contextMenu->chosenItem == nullptr) return;
  OnMenuCommand(static_cast<int32_t>(contextMenu->chosenValue));
}

void YEdit::OnMenuCommand(int32_t command) {
  switch (command) {
    case kMenuCopy:
      CopySelection();
      break;
    case kMenuPaste:
      Paste();
      break;
    case kMenuCut:
      CopySelection();
      DeleteSelection();
      Collapse();
      Invalidate();
      PostChange();
      break;
    case kMenuClear:
      SetText(YString());
      Invalidate();
      PostChange();
      break;
    case kMenuSelectAll:
      SetSelection(0, INT32_MAX);
      Invalidate();
      break;
    default:
      break;
  }
}

// ---- input ----

int32_t YEdit::HandleKeyDown(YControlEvent& event) {
  const bool ctrl = (event.modifiers & kCtrl) != 0;
  const bool shift = (event.modifiers & kShift) != 0;
  const bool readOnly = IsReadOnly();
  const bool multi = IsMultiLine();
  auto home = [&](bool toEnd) {
    int32_t target = toEnd ? text->GetLength() : 0;
    if (multi) {
      const YEditLine& line = lines[static_cast<size_t>(GetCaretLine())];
      target = toEnd ? line.start + line.length : line.start;
    }
    SetCaretPos(target);
    if (shift) {
      Extend();
    } else {
      Collapse();
    }
    ScrollCaretIntoView();
    return 1;
  };
  switch (event.key) {
    case kBackspace:
      if (readOnly) return YControl::ProcessEvent(event);
      if (HasSelection()) {
        DeleteSelection();
      } else if (caret > 0) {
        caret = std::min(caret, text->GetLength()) - 1;
        text->Delete(caret, 1);
      }
      CommonDeleteEnding();
      return 1;
    case kDelete:
      if (readOnly) return YControl::ProcessEvent(event);
      if (HasSelection()) {
        DeleteSelection();
      } else if (caret < text->GetLength()) {
        text->Delete(caret, 1);
      }
      CommonDeleteEnding();
      return 1;
    case kTab:
      if (ctrl && !readOnly) {
        InsertCharacter(u'\t');
        return 1;
      }
      return YControl::ProcessEvent(event);
    case kEnter: {
      if (readOnly) return YControl::ProcessEvent(event);
      if (multi) {
        InsertCharacter(u'\n');
        return 1;
      }
      YEventArgs args;
      args.sender = this;
      if (enterEvent.Post(&GlobalEventQueue, &args)) return 1;
      return YControl::ProcessEvent(event);
    }
    case kEscape:
      return YControl::ProcessEvent(event);
    case kPageUp:
    case kPageDown:
    case kUp:
    case kDown: {
      if (!multi) return YControl::ProcessEvent(event);
      const int32_t step = event.key == kPageUp || event.key == kPageDown ? visibleLineCount : 1;
      MoveVertically(event.key == kPageUp || event.key == kUp ? -step : step, shift);
      return 1;
    }
    case kHome:
      return home(false);
    case kEnd:
      return home(true);
    case kLeft:
      MoveHorizontally(ctrl ? WordLeft(caret) : caret - 1, shift, false);
      return 1;
    case kRight:
      MoveHorizontally(ctrl ? WordRight(caret) : caret + 1, shift, true);
      return 1;
    case kA:
      if (ctrl) {
        anchor = 0;
        caret = text->GetLength();
        selectionEnd = caret;
        Invalidate();
      }
      return 1;
    case kC:
      if (ctrl && (editFlags & kClipboard) != 0) CopySelection();
      return 1;
    case kV:
      if (ctrl && !readOnly && (editFlags & kClipboard) != 0) Paste();
      return 1;
    default:
      return readOnly ? YControl::ProcessEvent(event) : 1;
  }
}

int32_t YEdit::ProcessEvent(YControlEvent& event) {
  ClampPositions();
  const YPoint local{event.position.x - windowPosition.x, event.position.y - windowPosition.y};
  switch (event.type) {
    case YControlEvent::kLeftDown:
      caretVisible = true;
      caretTimer.Start(kBlinkPeriod);
      SetCaretPos(PositionFromPoint(local.x, local.y));
      if ((event.modifiers & kShift) != 0) {
        Extend();
      } else {
        Collapse();
      }
      ScrollCaretIntoView();
      return 1;
    case YControlEvent::kRightDown:
      return 1;
    case YControlEvent::kRightUp:
      ShowContextMenu();
      return 1;
    case YControlEvent::kLeftDoubleClick:
      SelectWordAt(PositionFromPoint(local.x, local.y));
      return 1;
    case YControlEvent::kMouseMove:
      if (flags.leftPressed == 0) break;
      SetCaretPos(PositionFromPoint(local.x, local.y));
      Extend();
      ScrollCaretIntoView();
      return 1;
    case YControlEvent::kMouseWheel:
      if (IsMultiLine() && (event.modifiers & (kCtrl | kAlt | kShift)) == 0) {
        // The bar scrolls by its own step and tells the edit through its change event.
        vScrollBar->ProcessEvent(event);
        return 1;
      }
      break;
    case YControlEvent::kKeyDown:
      return HandleKeyDown(event);
    case YControlEvent::kKeyUp:
      if (IsReadOnly()) break;
      switch (event.key) {
        case kEnter:
          if (IsMultiLine() || enterEvent.GetHandlerCount() > 0) return 1;
          break;
        case kEscape:
          break;
        case kUp:
        case kDown:
          if (IsMultiLine()) return 1;
          break;
        case kF1:
          if (YControlHelp* shower = GetControlHelp()) shower->ShowControlHelp(this);
          return 1;
        default:
          return 1;
      }
      break;
    case YControlEvent::kCharacter:
      if (!IsReadOnly() && event.character > 31 && text->GetLength() < maxLength &&
          filter->Accepts(event.character)) {
        InsertCharacter(event.character);
      }
      return 1;
    case YControlEvent::kFocusGained:
      caretVisible = true;
      Invalidate();
      caretTimer.Start(kBlinkPeriod);
      break;
    case YControlEvent::kFocusLost:
      caretVisible = false;
      Invalidate();
      caretTimer.Stop();
      break;
    default:
      break;
  }
  return YControl::ProcessEvent(event);
}
