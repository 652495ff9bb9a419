#include "gui/controls/yedit.h"

#include <algorithm>
#include <climits>

#include "core/yfold.h"
#include "core/yvariant.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ykeyboard.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/controls/yscrollbar.h"
#include "gui/controls/ystatic.h"
#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/yfont.h"
#include "gui/image/yfontface.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/ycontrolwindow.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"

namespace {

constexpr int32_t kTextCursor = 3;
constexpr int32_t kItalicFont = 2;

// The keyboard symbol of the key button, 19 x 11: a rounded frame with three rows of keys.
const char* const kKeyboardPicture[] = {
    " ################# ",
    "#                 #",
    "# ## ## ## ## ## ##",
    "#                 #",
    "# ## ## ## ## ## ##",
    "#                 #",
    "# ## ## ## ## ## ##",
    "#                 #",
    "#   ###########   #",
    "#                 #",
    " ################# ",
};

// How many units from start make the next wrapped line: advances add up, a blank or tab
// allows a break after it, a line feed ends the line after it, other control units take no
// room; the unit that no longer fits ends the line after the last break, or before it when
// there was none. At least one unit, so a unit wider than the line stands on its own.
int32_t FitWords(const YFont& face, const YString& text, int32_t start, int32_t maxWidth) {
  const int32_t length = text.GetLength();
  int32_t used = 0;
  int32_t lastBreak = 0;
  for (int32_t i = start; i < length; ++i) {
    const char16_t unit = text.GetAt(i);
    if (unit == u'\n') return i - start + 1;
    const int32_t advance = unit < 32 && unit != u'\t' ? 0 : face.GetAdvance(unit);
    if (used + advance > maxWidth && i > start) return lastBreak > 0 ? lastBreak : i - start;
    used += advance;
    if (unit == u' ' || unit == u'\t') lastBreak = i - start + 1;
  }
  return std::max(length - start, 1);
}

}  // namespace

void LoadPictogram(YAlphaMask& mask, const char* const* rows, int32_t width, int32_t height) {
  mask.SetSize({width, height});
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) mask.At(x, y) = rows[y][x] == '#' ? 255 : 0;
  }
}

YEdit::YEdit(YControl* parentControl, const YString& controlName, const YString& initialText,
             bool withKeyButton)
    : YControl(parentControl, controlName),
      ownText(initialText),
      caretTimer([](void* self) { static_cast<YEdit*>(self)->OnCaretBlink(); }, this) {
  controlType = kControlEdit;
  layoutRatio.y = 0;
  vScrollBar = MakeEdgeScrollBar(this, "VScrollBar", 0);
  hScrollBar = MakeEdgeScrollBar(this, "HScrollBar", 1);
  for (YScrollBar* bar : {vScrollBar, hScrollBar}) {
    bar->flags.visible = 0;
    bar->flags.tabStop = 0;
    bar->changeEvent.AddHandler(this, &YEdit::OnScrolled);
  }
  // The vertical bar runs the full height, the horizontal one under the rest.
  (new YSideLayout(this, YSideLayout::kRight))->AddControl(vScrollBar);
  (new YSideLayout(this, YSideLayout::kBottom))->AddControl(hScrollBar);
  if (withKeyButton) {
    LoadPictogram(keyboardPictogram, kKeyboardPicture, 19, 11);
    YCaptionHandle picture;
    MakeBitmapCaption(picture, &keyboardPictogram, 0, 0);
    keyButton = new YButton(this, YString("Key"), picture);
    keyButton->SetFramed(false);
    keyButton->flags.tabStop = 0;
    keyButton->buttonClickEvent.AddHandler(this, &YEdit::OpenKeyboardPopup);
    (new YSideLayout(this, YSideLayout::kRight))->AddControl(keyButton);
  }
}

YEdit::~YEdit() {
  caretTimer.Stop();
  contextMenu.reset();
  keyboardPopup.reset();
}

// ---- text access ----

int32_t YEdit::SetText(const YString& newText) {
  int32_t comparison = 0;
  if (newText.GetLength() != text->GetLength()) {
    comparison = newText.GetLength() < text->GetLength() ? -1 : 1;
  } else if (newText.GetLength() > 0) {
    comparison = newText.CompareNoAccent(0, *text, 0, newText.GetLength());
  }
  if (comparison == 0) return 0;
  *text = newText;
  changed = true;
  SetCaretPos(caret);
  RebuildLines();
  if (selectionEnd >= 0) Invalidate();
  selectionEnd = -1;
  anchor = caret;
  Invalidate();
  return comparison;
}

// ---- settings ----

void YEdit::ClampPositions() {
  const int32_t length = text->GetLength();
  caret = std::clamp(caret, 0, length);
  anchor = std::clamp(anchor, 0, length);
  if (selectionEnd >= 0) selectionEnd = std::min(selectionEnd, length);
  if (selectionEnd < -1) selectionEnd = -1;
}

void YEdit::SetCaretPos(int32_t place) {
  place = std::clamp(place, 0, text->GetLength());
  if (place == caret) return;
  caret = place;
  Invalidate();
}

void YEdit::SetSelection(int32_t newAnchor, int32_t newEnd) {
  if (newAnchor == anchor && newEnd == selectionEnd) return;
  anchor = newAnchor;
  selectionEnd = newEnd;
  ClampPositions();
  Invalidate();
}

bool YEdit::HasSelection() const {
  if (selectionEnd < 0) return false;
  const int32_t length = text->GetLength();
  return std::clamp(anchor, 0, length) != std::min(selectionEnd, length);
}

void YEdit::GetSelectionRange(int32_t& first, int32_t& last) const {
  const int32_t length = text->GetLength();
  const int32_t a = std::clamp(anchor, 0, length);
  const int32_t e = std::clamp(selectionEnd, 0, length);
  first = std::min(a, e);
  last = std::max(a, e) - 1;
}

void YEdit::SetMaxLength(int32_t length) {
  if (length == maxLength) return;
  maxLength = std::max(length, 0);
  if (text->GetLength() > maxLength) {
    text->Delete(maxLength, text->GetLength() - maxLength);
    ClampPositions();
    RebuildLines();
    Invalidate();
  }
}

void YEdit::SetReadOnly(bool readOnly) {
  SetFlagBits(editFlags, kReadOnly, readOnly);
  if (keyButton != nullptr) keyButton->SetVisible(!readOnly);
}

void YEdit::SetFilter(const YCharacterFilter* newFilter) {
  if (newFilter == nullptr) newFilter = &GetAnyCharacterFilter();
  if (newFilter == filter) return;
  filter = newFilter;
  Relayout();
}

void YEdit::SetMultiLine(bool on) {
  SetFlagBits(editFlags, kMultiLine, on);
  RebuildLines();
}

void YEdit::SetWrapLines(bool on) {
  const bool was = (editFlags & kWrapLines) != 0;
  SetFlagBits(editFlags, kWrapLines, on);
  if (was != on) {
    RebuildLines();
    Invalidate();
  }
}

void YEdit::CopySettingsTo(YEdit& target) const {
  target.SetText(*text);
  target.font = font;
  target.maxLength = maxLength;
  target.filter = filter;
  target.maskCharacter = maskCharacter;
  target.placeholder = placeholder;
  target.rows = rows;
  const uint8_t copied = kMultiLine | kWrapLines | kCentred | kClipboard;
  const bool wrapChanged = ((target.editFlags ^ editFlags) & kWrapLines) != 0;
  target.editFlags = static_cast<uint8_t>((target.editFlags & ~copied) | (editFlags & copied));
  target.minimalClientSize = minimalClientSize;
  target.caret = caret;
  target.anchor = anchor;
  target.selectionEnd = selectionEnd;
  target.ClampPositions();
  if (wrapChanged) target.Invalidate();
  target.RebuildLines();
}

YString YEdit::GetDisplayText() const {
  if (maskCharacter == 0 || IsMultiLine()) return *text;
  YString masked;
  masked.Reserve(text->GetLength());
  const char16_t unit[1] = {maskCharacter};
  const YString one(unit, 1);
  for (int32_t i = 0; i < text->GetLength(); ++i) masked.Append(one);
  return masked;
}

int32_t YEdit::GetCaretLine() const {
  const auto count = static_cast<int32_t>(lines.size());
  for (int32_t i = 0; i < count; ++i) {
    const YEditLine& line = lines[static_cast<size_t>(i)];
    if (line.start <= caret && (caret - line.start <= line.length || i == count - 1)) return i;
  }
  return count - 1;
}

void YEdit::LoadDescription(const YXmlItem& element) {
  // The common control attributes first: the element's own override what the class set.
  YControl::LoadDescription(element);
  bool b = false;
  if (yxml::ReadIfPresent(element, "wraplines", b)) SetWrapLines(b);
  if (yxml::ReadIfPresent(element, "readonly", b)) SetReadOnly(b);
  if (yxml::ReadIfPresent(element, "multiline", b)) {
    SetFlagBits(editFlags, kMultiLine, b);
  }
  if (yxml::ReadIfPresent(element, "centertext", b)) {
    SetFlagBits(editFlags, kCentred, b);
  }
  int32_t n = 0;
  if (yxml::ReadIfPresent(element, "maxlength", n)) SetMaxLength(n);
  YString value;
  if (yxml::ReadIfPresent(element, "text", value)) SetText(value);
  if (yxml::ReadIfPresent(element, "cursorpos", n)) SetCaretPos(n);
  if (yxml::ReadIfPresent(element, "showchar", value) && !value.IsEmpty()) maskCharacter = value.GetAt(0);
  int32_t newAnchor = anchor;
  int32_t newEnd = selectionEnd;
  yxml::ReadIfPresent(element, "selectionstart", newAnchor);
  yxml::ReadIfPresent(element, "selectionend", newEnd);
  SetSelection(newAnchor, newEnd);
  if (yxml::ReadIfPresent(element, "filter", value)) {
    auto is = [&value](const char* word) {
      const YString w = YString::ConstructFromAscii(word);
      return value.GetLength() == w.GetLength() && value.CompareNoCase(0, w, 0, w.GetLength()) == 0;
    };
    SetFilter(is("int") ? &GetIntegerFilter() : is("float") ? &GetDecimalFilter() : &GetAnyCharacterFilter());
  }
  RebuildLines();
}

// ---- layout ----

int32_t YEdit::GetLineHeight() {
  YFont* face = GetStyleFont();
  if (face == nullptr || face->face == nullptr) return 0;
  return face->face->lineHeight + face->verticalSpace;
}

void YEdit::UpdateGeometry() {
  // Which bars show follows from the flags alone, so the layout gives them their room now.
  vScrollBar->flags.visible = IsMultiLine() ? 1 : 0;
  hScrollBar->flags.visible = IsMultiLine() && (editFlags & kWrapLines) == 0 ? 1 : 0;
  YControl::UpdateGeometry();
  RebuildLines();
}

void YEdit::UpdateScrollBars() {
  if (!IsMultiLine()) {
    vScrollBar->flags.visible = 0;
    hScrollBar->flags.visible = 0;
    return;
  }
  const bool wrapped = (editFlags & kWrapLines) != 0;
  hScrollBar->flags.visible = wrapped ? 0 : 1;
  vScrollBar->flags.visible = 1;
  if (!wrapped) {
    const YRect area = GetTextRect(clientRect);
    const int64_t room = static_cast<int64_t>(area.right) - area.left;
    const auto hPage = static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(widestLine + 1LL, room), 1));
    const auto hPos = static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(widestLine + 1LL - hPage, horizontalOffset), 0));
    hScrollBar->SetRange(0, widestLine, hPos, hPage, false);
    horizontalOffset = hScrollBar->scrollPos;
  }
  const auto count = static_cast<int32_t>(lines.size());
  const int32_t vPage = std::max(std::min(visibleLineCount, count), 1);
  vScrollBar->SetRange(0, count - 1, std::max(std::min(firstVisibleLine, count - vPage), 0), vPage, false);
  firstVisibleLine = vScrollBar->scrollPos;
}

void YEdit::OnScrolled(YEventArgs* args) {
  static_cast<void>(args);
  firstVisibleLine = vScrollBar->scrollPos;
  if (hScrollBar->flags.visible) horizontalOffset = hScrollBar->scrollPos;
  Invalidate();
}

void YEdit::RebuildLines() {
  ClampPositions();
  lines.clear();
  if (!IsMultiLine()) {
    lines.push_back({});
    UpdateScrollBars();
    return;
  }
  const YRect area = GetTextRect(clientRect);
  const int32_t width = area.right - area.left + 1;
  YFont* face = GetStyleFont();
  const int32_t length = text->GetLength();
  widestLine = 0;
  if ((editFlags & kWrapLines) != 0 && width > 0 && face != nullptr) {
    int32_t start = 0;
    while (start < length) {
      const int32_t taken = FitWords(*face, *text, start, width - 1);
      const bool feed = text->GetAt(start + taken - 1) == u'\n';
      lines.push_back({start, feed ? taken - 1 : taken});
      start += taken;
      if (start == length && feed) lines.push_back({start, 0});
    }
  } else {
    int32_t start = 0;
    for (int32_t i = 0; i <= length; ++i) {
      if (i == length || text->GetAt(i) == u'\n') {
        lines.push_back({start, i - start});
        if (face != nullptr) widestLine = std::max(widestLine, face->GetTextWidth(text->Mid(start, i - start)));
        start = i + 1;
      }
    }
  }
  if (lines.empty()) lines.push_back({});
  firstVisibleLine = std::clamp(firstVisibleLine, 0, static_cast<int32_t>(lines.size()) - 1);
  const int32_t lineHeight = GetLineHeight();
  visibleLineCount = lineHeight > 0 ? std::max((area.bottom - area.top + 1) / lineHeight, 1) : 1;
  if (width > 0) UpdateScrollBars();
}

YExtent YEdit::GetMinimalSize() {
  YExtent result = minimalClientSize;
  result.y = std::max(result.y, rows * GetLineHeight());
  return result;
}

int32_t YEdit::GetCursorAt(YPoint point, const YCursorImage*&) {
  static_cast<void>(point);
  return kTextCursor;
}

// ---- painting ----

int32_t YEdit::LineWidthBefore(int32_t line, int32_t place) {
  YFont* face = GetStyleFont();
  if (face == nullptr || line < 0 || line >= static_cast<int32_t>(lines.size())) return 0;
  const YEditLine& l = lines[static_cast<size_t>(line)];
  const int32_t count = std::clamp(place - l.start, 0, l.length);
  return face->GetTextWidth(GetDisplayText().Mid(l.start, count));
}

void YEdit::Paint(YDrawer& drawer) {
  const YString shown = GetDisplayText();
  if (shown.IsEmpty() && selectionEnd >= 0) {
    selectionEnd = -1;
    anchor = caret;
  }
  ClampPositions();
  YFont* face = drawer.GetFont(font);
  const YColor color = drawer.GetColor(textColorIndex);
  const YRect area = GetTextRect(clientRect);
  if (area.IsEmpty() || face == nullptr) return;
  YClipGuard clip(drawer, area, true);
  if (clip.IsEmpty()) return;
  const YBlendMode textMode = YBlendMode::AlphaBlend;
  const YBlendMode invert = YBlendMode::Invert;
  const uint8_t centred = (editFlags & kCentred) != 0 ? 1 : 0;
  const bool drawCaret = caretVisible && !IsReadOnly();
  int32_t first = 0;
  int32_t last = -1;
  if (HasSelection()) GetSelectionRange(first, last);
  if (shown.IsEmpty() && !IsFocused()) {
    if (!placeholder.IsEmpty()) {
      YFont* italic = drawer.GetFont(kItalicFont);
      YRect rect = area;
      YDrawer::AlignedTextOut(drawer, italic != nullptr ? italic : face, rect, placeholder,
                              static_cast<uint8_t>(centred | 0x18), color, textMode);
    }
    return;
  }
  const int32_t lineHeight = face->face != nullptr ? face->face->lineHeight + face->verticalSpace : 0;
  if (IsMultiLine()) {
    const int32_t originX = area.left - horizontalOffset;
    int32_t y = area.top;
    const auto count = static_cast<int32_t>(lines.size());
    for (int32_t i = firstVisibleLine; i < count && y <= area.bottom; ++i) {
      const YEditLine& line = lines[static_cast<size_t>(i)];
      YRect rect{originX, y, area.right, y + lineHeight - 1};
      YDrawer::AlignedTextOut(drawer, face, rect, shown.Mid(line.start, line.length),
                              static_cast<uint8_t>(centred | 0x10), color, textMode);
      if (last >= first) {
        const int32_t from = std::max(first - line.start, 0);
        const int32_t to = std::min(last - line.start, line.length - 1);
        if (from <= to) {
          const int32_t x0 = originX + face->GetTextWidth(shown.Mid(line.start, from));
          const int32_t x1 = originX + face->GetTextWidth(shown.Mid(line.start, to + 1));
          drawer.FillRectangle({x0, y, x1 - 1, y + lineHeight - 1}, 0xFFFFFFFFu, invert);
        }
      }
      const int32_t shift = caret - line.start;
      if (drawCaret && shift >= 0 && (shift <= line.length || i == count - 1)) {
        const int32_t x = originX + face->GetTextWidth(shown.Mid(line.start, std::min(shift, line.length)));
        drawer.FillRectangle({x, y, x, y + lineHeight - 1}, 0xFFFFFFFFu, invert);
      }
      y += std::max(lineHeight, 1);
    }
    return;
  }
  // One line: scroll so that the caret stays inside the area.
  const int32_t areaWidth = area.right - area.left;
  if (face->GetTextWidth(shown) < areaWidth) {
    horizontalOffset = 0;
  } else if (caret < horizontalOffset) {
    horizontalOffset = caret;
  } else {
    while (horizontalOffset < caret &&
           face->GetTextWidth(shown.Mid(horizontalOffset, caret - horizontalOffset)) > areaWidth) {
      ++horizontalOffset;
    }
  }
  horizontalOffset = std::clamp(horizontalOffset, 0, shown.GetLength());
  const YString visible = shown.Mid(horizontalOffset, shown.GetLength() - horizontalOffset);
  YRect rect = area;
  YDrawer::AlignedTextOut(drawer, face, rect, visible, static_cast<uint8_t>(centred | 0x18), color, textMode);
  auto widthTo = [&](int32_t index) {
    return face->GetTextWidth(shown.Mid(horizontalOffset, std::max(index - horizontalOffset, 0)));
  };
  if (last >= first) {
    drawer.FillRectangle({area.left + widthTo(first), area.top, area.left + widthTo(last + 1) - 1, area.bottom},
                         0xFFFFFFFFu, invert);
  }
  if (drawCaret) {
    const int32_t x = area.left + widthTo(caret);
    drawer.FillRectangle({x, area.top, x, area.bottom}, 0xFFFFFFFFu, invert);
  }
}

void YEdit::OnCaretBlink() {
  caretVisible = !caretVisible;
  InvalidateRect(clientRect);
  // The blink shows at once rather than waiting for the next paint pass.
  RedrawWindowNow();
}

YOnScreenKeyboard* YEdit::CreateKeyboard(YControl* keyboardParent) {
  auto* keyboard = new YOnScreenKeyboard(keyboardParent, YString("Keyboard"), filter, IsMultiLine());
  keyboard->target = this;
  return keyboard;
}

void YEdit::OpenKeyboardPopup(YControlPositionArgs* args) {
  static_cast<void>(args);
  if (GetWindowSystem() == nullptr) return;
  auto popup = std::make_unique<YKeyboardPopup>(*this);
  keyboardPopup = std::move(popup);
  YKeyboardPopup* shown = keyboardPopup.get();
  shown->closeEvent.AddHandler(this, &YEdit::OnKeyboardPopupClosed);
  auto* owner = dynamic_cast<YWindowControl*>(window);
  shown->size = {480, 220};
  ycontrolwindow::CreateWindow(shown, owner, YString("Keyboard"), 1, YPoint{}, YExtent{}, true);
  shown->RelayoutWindow();
  if (owner != nullptr) ycontrolwindow::ShowPopupAt(shown, owner, true);
  shown->popupEdit->SetFocus();
  ycontrolwindow::ShowModeless(shown);
}

void YEdit::OnKeyboardPopupClosed(YEventArgs* args) {
  static_cast<void>(args);
  if (keyboardPopup == nullptr || keyboardPopup->popupEdit == nullptr) return;
  // The copy's large font stays with the copy.
  const int32_t ownFont = font;
  keyboardPopup->popupEdit->CopySettingsTo(*this);
  font = ownFont;
  YEventArgs sent;
  sent.sender = this;
  changeEvent.Post(&GlobalEventQueue, &sent);
  enterEvent.Post(&GlobalEventQueue, &sent);
}

// ---- state and help ----

bool YEdit::SaveWindowState(YXmlItem& state) {
  YControl::SaveWindowState(state);
  state.SetAttribute("text", YVariant()).SetText(*text);
  return true;
}

void YEdit::LoadWindowState(const YXmlItem& state) {
  YControl::LoadWindowState(state);
  YString loaded = *text;
  yxml::ReadIfPresent(state, "text", loaded);
  *text = loaded;
  // A state file may hold a text shorter than the caret and selection in effect.
  ClampPositions();
  RebuildLines();
  YEventArgs restored;
  restored.sender = this;
  stateRestoredEvent.ExecuteImmediately(&restored);
}

void YEdit::StoreHelpInfo(YXmlItem& page) const {
  page.SetAttribute("controlname", YVariant()).SetText(YString("Edit"));
  page.SetAttribute("control", YVariant())
      .SetText(YString("Edit control provides a standard way to specify any kind of text or numeric "
                       "string. It can have a limited length or a limited set of allowed characters."));
  static const char* const kItems[] = {
      "<control>Shift+arrows/Home/End</control> modifies selection.",
      "<control>Ctrl+C</control> copies the selected text to the system clipboard.",
      "<control>Ctrl+V</control> pastes text from the system clipboard replacing the selected text "
      "or inserting it at the current cursor position.",
      "<control>Ctrl+A</control> selects the whole text.",
      "<control>Ctrl+Tab</control> inserts a tabulation character. This combination is provided "
      "because the Tab key alone moves the keyboard focus to the next control.",
  };
  for (const char* item : kItems) {
    page.AppendSubItem(YString("controlitem"))->SetAttribute("text", YVariant()).SetText(YString::ConstructFromAscii(item));
  }
}
