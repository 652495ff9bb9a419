#pragma once
// The text entry control: a single-line field or a multi-line box with a caret, a selection,
// optional word wrapping, a maximum length, a character filter, a password mask, a
// placeholder shown while it is empty and unfocused, and an optional key button that opens
// the on-screen keyboard. Editing goes by keys, mouse, the system clipboard and a context
// menu.
//
// The caret and both selection ends stay within 0 .. text length after every change and
// every load, whatever a description or a state file says, so no edit ever reaches past
// the text.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ycharfilter.h"
#include "core/yintlimits.h"
#include "core/ytimer.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/image/yalphamask.h"

class YButton;
class YFont;
class YScrollBar;
class YKeyboardPopup;
class YOnScreenKeyboard;
class YPopupMenu;
class YXmlItem;

// Fills mask from rows of '#' (full cover) and blanks: the built-in pictograms.
void LoadPictogram(YAlphaMask& mask, const char* const* rows, int32_t width, int32_t height);

// A display line: its first character and its length, a closing line feed not counted.
struct YEditLine {
  int32_t start = 0;
  int32_t length = 0;
  bool operator==(const YEditLine&) const = default;
};

class YEdit : public YControl {
 public:
  // Flag bits.
  static constexpr uint8_t kWrapLines = 0x01;
  static constexpr uint8_t kReadOnly = 0x02;
  static constexpr uint8_t kMultiLine = 0x04;
  static constexpr uint8_t kCentred = 0x08;
  static constexpr uint8_t kClipboard = 0x10;

  // Context menu commands.
  static constexpr int32_t kMenuCopy = 0;
  static constexpr int32_t kMenuPaste = 1;
  static constexpr int32_t kMenuCut = 2;
  static constexpr int32_t kMenuClear = 3;
  static constexpr int32_t kMenuSelectAll = 4;

  // Pasted text is cut to this many units.
  static constexpr int32_t kMaxPaste = 65536;

  YEdit(YControl* parent, const YString& name, const YString& text, bool withKeyButton);
  ~YEdit() override;

  // ---- text access ----
  YString GetText() const { return *text; }
  // Nothing (0) when the text equals the shown one, accents ignored; else the text is
  // replaced and the comparison's non-zero value returned.
  int32_t SetText(const YString& newText);
  const YString& GetTextRef() const { return *text; }

  // ---- settings ----
  void LoadDescription(const YXmlItem& element) override;
  void SetCaretPos(int32_t position);
  int32_t GetCaretPos() const { return caret; }
  void SetSelection(int32_t newAnchor, int32_t newEnd);
  // first = min(anchor, end), last = max(anchor, end) - 1, inside the text.
  void GetSelectionRange(int32_t& first, int32_t& last) const;
  bool HasSelection() const;
  void SetMaxLength(int32_t length);
  void SetReadOnly(bool readOnly);
  void SetFilter(const YCharacterFilter* newFilter);
  void SetMultiLine(bool on);
  void SetWrapLines(bool on);
  bool IsMultiLine() const { return (editFlags & kMultiLine) != 0; }
  bool IsReadOnly() const { return (editFlags & kReadOnly) != 0; }
  void CopySettingsTo(YEdit& target) const;
  // The text, or as many mask characters in a masked single-line edit.
  YString GetDisplayText() const;
  int32_t GetCaretLine() const;
  const std::vector<YEditLine>& GetLines() const { return lines; }
  // The rectangle the text lives in; derived edits keep room for their own parts.
  virtual YRect GetTextRect(YRect client) { return client; }

  // ---- layout ----
  void RebuildLines();
  void UpdateGeometry() override;
  // Fits both bars to the lines and takes the first visible line and horizontal offset
  // back from them; a single-line edit hides them.
  void UpdateScrollBars();
  // Either bar moved: the view follows it.
  void OnScrolled(YEventArgs* args);
  int32_t GetLineHeight();

  // ---- the control ----
  YExtent GetMinimalSize() override;
  void Paint(YDrawer& drawer) override;
  int32_t ProcessEvent(YControlEvent& event) override;
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;
  bool SaveWindowState(YXmlItem& state) override;
  void LoadWindowState(const YXmlItem& state) override;
  void StoreHelpInfo(YXmlItem& help) const;

  // ---- editing ----
  int32_t PositionFromPoint(int32_t x, int32_t y);
  void ScrollCaretIntoView();
  void InsertCharacter(char16_t unit);
  void DeleteSelection();
  void CopySelection();
  void Paste();
  static void CleanSingleLine(YString& pasted);
  void OnMenuCommand(int32_t command);
  // The context menu closed: its result is the command.
  void OnContextMenuClosed(YEventArgs* args);
  void OnCaretBlink();

  // ---- on-screen keyboard ----
  // A keyboard named "Keyboard" in parent that types into this edit; owned by the caller.
  YOnScreenKeyboard* CreateKeyboard(YControl* parent);
  // The key button's click: a keyboard window with a large copy of the edit, shown modeless.
  void OpenKeyboardPopup(YControlPositionArgs* args);
  // The window closed: its text and settings come back, then the change and enter events.
  void OnKeyboardPopupClosed(YEventArgs* args);
  YKeyboardPopup* GetKeyboardPopup() const { return keyboardPopup.get(); }

  int32_t caret = 0;
  int32_t horizontalOffset = 0;
  int32_t firstVisibleLine = 0;
  int32_t visibleLineCount = 1;
  int32_t widestLine = 0;
  bool caretVisible = false;
  YString ownText;
  YString* text = &ownText;
  int32_t anchor = 0;
  int32_t selectionEnd = -1;
  int32_t maxLength = kNoLimit;
  const YCharacterFilter* filter = &GetAnyCharacterFilter();
  char16_t maskCharacter = 0;
  YString placeholder;
  int32_t rows = 1;
  // Docked at the right and bottom edges by side layouts; shown only in a multi-line edit,
  // the horizontal one only without wrapping.
  YScrollBar* vScrollBar = nullptr;
  YScrollBar* hScrollBar = nullptr;
  YAlphaMask keyboardPictogram;
  YButton* keyButton = nullptr;
  YEvent<YEventArgs> enterEvent;
  int32_t textColorIndex = 0;
  uint8_t editFlags = kWrapLines | kClipboard;
  bool changed = false;
  YTimer caretTimer;
  // The right-click menu, built afresh for every right-click; it lives until the next one.
  std::unique_ptr<YPopupMenu> contextMenu;

 private:
  void ClampPositions();
  void Extend();
  void Collapse();
  void PostChange();
  void CommonDeleteEnding();
  void MoveVertically(int32_t lines, bool extend);
  void MoveHorizontally(int32_t target, bool extend, bool right);
  int32_t WordLeft(int32_t from) const;
  int32_t WordRight(int32_t from) const;
  void SelectWordAt(int32_t position);
  void ShowContextMenu();
  int32_t HandleKeyDown(YControlEvent& event);
  int32_t LineWidthBefore(int32_t line, int32_t position);
  int32_t PositionInLine(int32_t line, int32_t x);

  std::vector<YEditLine> lines{YEditLine{}};
  std::unique_ptr<YKeyboardPopup> keyboardPopup;
};
