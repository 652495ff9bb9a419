#pragma once
// The on-screen keyboard: a block of buttons that types into an edit without a physical
// keyboard. Letters with a space bar, a number block and a column of special keys, each a
// button whose click sends the edit the events the real key would. Which blocks exist and
// which keys are enabled follows the edit's character filter.
#include <cstdint>

#include "gui/controls/ybutton.h"
#include "gui/image/yalphamask.h"
#include "gui/window/ywindowsystem.h"

class YCharacterFilter;
class YEdit;

// A key of the keyboard: a button that remembers the code it types.
class YKeyButton : public YButton {
 public:
  YKeyButton(YControl* parent, const YString& name, const YCaptionHandle& caption, int32_t code,
             bool specialKey);
  int32_t keyCode;
  // BackSpace, Delete, Tab and Enter send key presses; the others type characters.
  bool special;
};

class YOnScreenKeyboard : public YControl {
 public:
  static constexpr int32_t kBackSpace = 8;
  static constexpr int32_t kTab = 9;
  static constexpr int32_t kEnter = 13;
  static constexpr int32_t kDelete = 46;
  static constexpr int32_t kSpace = 32;

  // withEditKeys adds Tab and Enter, for multi-line edits.
  YOnScreenKeyboard(YControl* parent, const YString& name, const YCharacterFilter* filter,
                    bool withEditKeys);

  // One row of character keys in block, between the indents (style units).
  void AddButtonLine(YControl* block, const char* keys, const YCharacterFilter* filter,
                     int32_t leftIndent, int32_t rightIndent);
  void OnCharacterKey(YControlPositionArgs* args);
  void OnSpecialKey(YControlPositionArgs* args);
  // The code a character key types into the target: upper case at the start of the text
  // and of every sentence, lower case elsewhere.
  int32_t GetCharacterCode(int32_t code) const;
  YKeyButton* FindKey(int32_t code, bool special = false) const;

  bool autoCapitalisation = true;
  YAlphaMask enterPictogram;
  YAlphaMask backSpacePictogram;
  YControl* editArea = nullptr;
  YControl* closeArea = nullptr;
  YEdit* target = nullptr;

 private:
  YKeyButton* AddKey(YControl* parent, const YString& name, const YCaptionHandle& caption,
                     int32_t code, bool special);
  YControl* AddBlock(YControl* row, const char* name, int32_t ratio);
  void Send(int32_t type, int32_t code, char16_t character, uint8_t extraModifiers);
};

// The keyboard as a window of its own: a large copy of the edit above the keys and a
// "Close" button below. Closing it hands the copy's text back to the edit.
class YKeyboardPopup : public YWindowControl {
 public:
  YKeyboardPopup(YEdit& source);

  YOnScreenKeyboard* keyboard = nullptr;
  YEdit* popupEdit = nullptr;
  YButton* closeButton = nullptr;
};
