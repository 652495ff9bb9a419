/*
 * Builds a keyboard out of buttons and turns their clicks into the events an edit receives from
 * real keys. AddKey ties a button to OnCharacterKey or OnSpecialKey, and both go through Send,
 * which hands the event directly to target. Until the owner sets target, a click has no effect.
 * YKeyboardPopup puts the keyboard into a window, creates a copy of the source edit inside the
 * keyboard's editArea and makes that copy the target, so the keyboard has to exist before the
 * copy.
 */
#include "gui/controls/ykeyboard.h"

#include <algorithm>
#include <vector>

#include "core/ycharfilter.h"
#include "gui/controls/yedit.h"
#include "gui/layout/yoverlaylayout.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/ywindowsystem.h"

namespace {

// The style's font slots "large1" and "large2".
constexpr int32_t kLarge1Font = 4;
constexpr int32_t kLarge2Font = 5;

// The return arrow, 24 x 12: a stroke down the right that turns into a left-pointing arrow.
const char* const kEnterPicture[] = {
    "                    ### ",
    "                    ### ",
    "                    ### ",
    "                    ### ",
    "     #              ### ",
    "    ##              ### ",
    "   ###              ### ",
    "  #################### ",
    " ##################### ",
    "  #################### ",
    "   ###                  ",
    "    ##                  ",
};

// The minimal client height of the special keys.
constexpr int32_t kSpecialKeyHeight = 20;

// The BackSpace arrow, 20 x 5.
const char* const kBackSpacePicture[] = {
    "  #                 ",
    " ##                 ",
    "####################",
    " ##                 ",
    "  #                 ",
};

// ASCII only. An accented letter is neither letter nor sentence end for GetCharacterCode, which
// looks past it.
bool IsLetterOrDigit(char16_t unit) {
  return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}

// A gap between blocks: it has a minimal size of 8 by 8 and a layout ratio of 0, where the letter
// block has 10 and the number block 3.
class Spacer : public YControl {
 public:
  explicit Spacer(YControl* parentControl) : YControl(parentControl, YString("Spacer")) {
    controlType = kControlEmpty;
    flags.tabStop = 0;
    minimalClientSize = {8, 8};
    layoutRatio = {0, 0};
  }
};

// Has no layout of its own; the caller creates one before AddTo can place anything in it.
YControl* Container(YControl* parent, const char* name) {
  auto* c = new YControl(parent, YString::ConstructFromAscii(name));
  c->controlType = kControlEmpty;
  c->flags.tabStop = 0;
  return c;
}

// The member goes into the layout created last, so the order in which an owner's layouts are made
// decides where it lands. Without a layout the member is placed nowhere.
void AddTo(YControl* owner, YControl* member) {
  if (YLayout* layout = owner->layouts.GetLast()) layout->AddControl(member);
}

}  // namespace

YKeyButton::YKeyButton(YControl* parentControl, const YString& controlName,
                       const YCaptionHandle& newCaption, int32_t code, bool specialKey)
    : YButton(parentControl, controlName, newCaption), keyCode(code), special(specialKey) {
  // Leaves the keys out of the tab order.
  flags.tabStop = 0;
}

YOnScreenKeyboard::YOnScreenKeyboard(YControl* parentControl, const YString& controlName,
                                     const YCharacterFilter* filter, bool withEditKeys)
    : YControl(parentControl, controlName) {
  controlType = kControlEmpty;
  LoadPictogram(enterPictogram, kEnterPicture, 24, 12);
  LoadPictogram(backSpacePictogram, kBackSpacePicture, 20, 5);

  YControl* keyRow = Container(this, "KeyRow");
  editArea = Container(this, "EditArea");
  closeArea = Container(this, "CloseArea");
  if (withEditKeys) {
    (new YSideLayout(this, YSideLayout::kBottom))->AddControl(closeArea);
    (new YSideLayout(this, YSideLayout::kBottom))->AddControl(keyRow);
    (new YLinearLayout(this, YLinearLayout::kRow))->AddControl(editArea);
  } else {
    (new YSideLayout(this, YSideLayout::kTop))->AddControl(editArea);
    (new YSideLayout(this, YSideLayout::kBottom))->AddControl(closeArea);
    (new YLinearLayout(this, YLinearLayout::kRow))->AddControl(keyRow);
  }
  new YLinearLayout(keyRow, YLinearLayout::kRow);

  // Either bit of 0x09 brings the letters and 0x02 brings the numbers. The 0x17 used without a
  // filter contains 0x01 and 0x02, so both blocks appear.
  const uint8_t groups = filter != nullptr ? filter->GetKeyboardGroups() : 0x17;
  const bool letters = (groups & 0x09) != 0;
  if (letters) {
    YControl* block = AddBlock(keyRow, "Letters", 10);
    // The left indents of 0, 10 and 20 stagger the rows of ten, nine and seven keys.
    AddButtonLine(block, "QWERTYUIOP", filter, 0, 0);
    AddButtonLine(block, "ASDFGHJKL", filter, 10, 10);
    AddButtonLine(block, "ZXCVBNM", filter, 20, 30);
    YControl* bar = Container(block, "SpacebarContainer");
    AddTo(block, bar);
    (new YOccupyBorderLayout(bar, 30, 0, 40, 0));
    // Made after the border layout, so that AddTo puts the space bar into this row and not into
    // the border.
    new YLinearLayout(bar, YLinearLayout::kRow);
    YKeyButton* space = AddKey(bar, YString("Spacebar"), YCaptionHandle(YString(), 24), kSpace, false);
    AddTo(bar, space);
    AddTo(keyRow, new Spacer(keyRow));
  }
  if ((groups & 0x02) != 0) {
    YControl* block = AddBlock(keyRow, "Numbers", 3);
    AddButtonLine(block, "789", filter, 0, 0);
    AddButtonLine(block, "456", filter, 0, 0);
    AddButtonLine(block, "123", filter, 0, 0);
    AddButtonLine(block, ".0-", filter, 0, 0);
    // A number block without letters beside it gets a minimal width, as its three narrow columns
    // would otherwise set the size alone.
    if (!letters) block->minimalClientSize.x = 150;
  }
  AddTo(keyRow, new Spacer(keyRow));
  YControl* special = AddBlock(keyRow, "SpecKeys2", 0);
  YCaptionHandle back;
  // The pictograms are members loaded at the top of the constructor, so the pointers given to the
  // captions stay valid as long as the keyboard lives.
  MakeBitmapCaption(back, &backSpacePictogram, 0, 0);
  // The special keys are at least as high as a text key: the BackSpace pictogram alone
  // made its key a thin strip.
  YKeyButton* backSpace = AddKey(special, YString("BackSpace"), back, kBackSpace, true);
  backSpace->minimalClientSize.y = kSpecialKeyHeight;
  AddTo(special, backSpace);
  AddTo(special, AddKey(special, YString("Delete"), YCaptionHandle(YString("Del"), 24), kDelete, true));
  if (withEditKeys) {
    AddTo(special, AddKey(special, YString("Tab"), YCaptionHandle(YString("Tab"), 24), kTab, true));
    YCaptionHandle enter(YString("Enter"), 24);
    enter.Edit().SetIconCell(&enterPictogram, 0);
    AddTo(special, AddKey(special, YString("Enter"), enter, kEnter, true));
  }
}

YControl* YOnScreenKeyboard::AddBlock(YControl* row, const char* blockName, int32_t ratio) {
  YControl* block = Container(row, blockName);
  block->layoutRatio.x = ratio;
  new YLinearLayout(block, YLinearLayout::kColumn);
  AddTo(row, block);
  return block;
}

YKeyButton* YOnScreenKeyboard::AddKey(YControl* parentControl, const YString& keyName,
                                      const YCaptionHandle& newCaption, int32_t code,
                                      bool special) {
  // The key becomes a child of parentControl but stands in no layout until the caller passes it to
  // AddTo.
  auto* key = new YKeyButton(parentControl, keyName, newCaption, code, special);
  key->buttonClickEvent.AddHandler(this, special ? &YOnScreenKeyboard::OnSpecialKey
                                                 : &YOnScreenKeyboard::OnCharacterKey);
  return key;
}

void YOnScreenKeyboard::AddButtonLine(YControl* block, const char* keys, const YCharacterFilter* filter,
                                      int32_t leftIndent, int32_t rightIndent) {
  YControl* line = Container(block, "ButtonLine");
  AddTo(block, line);
  new YOccupyBorderLayout(line, leftIndent, 0, rightIndent, 0);
  new YLinearLayout(line, YLinearLayout::kRow);
  // Each character is at once name, caption and key code, so keys must be plain ASCII. Letters are
  // given as capitals, because GetCharacterCode derives the lower case from the codes 65 to 90.
  for (const char* p = keys; *p != 0; ++p) {
    const char one[2] = {*p, 0};
    YKeyButton* key = AddKey(line, YString::ConstructFromAscii(one),
                             YCaptionHandle(YString::ConstructFromAscii(one), 24), *p, false);
    key->font = kLarge2Font;
    AddTo(line, key);
    // A refused key is disabled but keeps its place, so the rows have the same shape whatever the
    // filter.
    if (filter != nullptr && !filter->Accepts(static_cast<char16_t>(*p))) key->SetEnabled(false);
  }
}

YKeyButton* YOnScreenKeyboard::FindKey(int32_t code, bool special) const {
  // Depth first through the blocks.
  std::vector<const YControl*> pending{this};
  while (!pending.empty()) {
    const YControl* c = pending.back();
    pending.pop_back();
    // The code alone is ambiguous: 46 is both the '.' key and kDelete, and special tells them
    // apart.
    if (auto* key = dynamic_cast<YKeyButton*>(const_cast<YControl*>(c)); key != nullptr && key->keyCode == code && key->special == special) {
      return key;
    }
    for (int32_t i = 0; i < c->GetChildCount(); ++i) pending.push_back(c->GetChild(i));
  }
  // Reached when the filter left out the block that would hold the key.
  return nullptr;
}

int32_t YOnScreenKeyboard::GetCharacterCode(int32_t code) const {
  // 'Q', 81, becomes 113. For digits, signs and the space both values are equal, so the search
  // below makes no difference to them.
  const int32_t lower = code >= 65 && code <= 90 ? code + 32 : code;
  if (!autoCapitalisation || target == nullptr) return lower;
  const YString& text = target->GetTextRef();
  int32_t from = target->GetCaretPos() - 1;
  // Typing replaces the selection, so what counts is the text before its first character, not
  // before the caret.
  if (target->HasSelection()) {
    int32_t first = 0;
    int32_t last = 0;
    target->GetSelectionRange(first, last);
    from = first - 1;
  }
  // Keeps the index inside the text. With an empty text or the caret at 0 it is -1, the loop does
  // not run and the key types a capital.
  from = std::min(from, text.GetLength() - 1);
  // Walks back to the first character that decides. After "Hi. " the space is skipped and the
  // point gives a capital; after "Hi, " the comma is skipped too and the 'i' gives lower case.
  for (int32_t i = from; i >= 0; --i) {
    const char16_t unit = text.GetAt(i);
    if (IsLetterOrDigit(unit)) return lower;
    if (unit == u'!' || unit == u'.' || unit == u'?') return code;
  }
  return code;
}

void YOnScreenKeyboard::Send(int32_t type, int32_t code, char16_t character, uint8_t extraModifiers) {
  if (target == nullptr) return;
  YControlEvent event;
  event.type = type;
  event.key = code;
  event.character = character;
  event.sender = this;
  // The pointer position and modifier state are asked for only while the window is visible;
  // otherwise the event keeps its initial values.
  if (window != nullptr && window->IsNativeVisible()) {
    if (YWindowSystem* system = GetWindowSystem()) {
      if (auto* native = dynamic_cast<YWindowControl*>(window)) event.position = system->GetCursorPosInWindow(native);
      event.modifiers = system->GetMouseKeyState();
    }
  }
  // Added to the state of the real keys, which stays in effect.
  event.modifiers |= extraModifiers;
  // Straight to the edit: the focus stays where it is.
  target->ProcessEvent(event);
}

void YOnScreenKeyboard::OnCharacterKey(YControlPositionArgs* args) {
  auto* key = static_cast<YKeyButton*>(args->sender);
  const int32_t code = GetCharacterCode(key->keyCode);
  // A character key sends the character event alone, without a key press or release around it.
  Send(YControlEvent::kCharacter, code, static_cast<char16_t>(code), 0);
}

void YOnScreenKeyboard::OnSpecialKey(YControlPositionArgs* args) {
  auto* key = static_cast<YKeyButton*>(args->sender);
  // Tab carries the Control modifier in both its press and its release; the other special keys add
  // none.
  const uint8_t extra = key->keyCode == kTab ? YControlEvent::kControl : 0;
  Send(YControlEvent::kKeyDown, key->keyCode, 0, extra);
  Send(YControlEvent::kKeyUp, key->keyCode, 0, extra);
}

// ---- the popup ----

YKeyboardPopup::YKeyboardPopup(YEdit& source) : YWindowControl(nullptr, YString("Keyboard")) {
  controlType = kControlWindow;
  style = source.GetStyle();
  keyboard = new YOnScreenKeyboard(this, YString("Keyboard"), source.filter, source.IsMultiLine());
  (new YLinearLayout(this, YLinearLayout::kRow))->AddControl(keyboard);
  popupEdit = new YEdit(keyboard->editArea, YString("Edit"), source.GetText(), false);
  // Copied before the font and ratio are set, so that these two values hold whatever the source's
  // settings contain.
  source.CopySettingsTo(*popupEdit);
  popupEdit->font = kLarge1Font;
  // A multi-line edit takes a share of the height; a single line asks for none.
  popupEdit->layoutRatio.y = source.IsMultiLine() ? 100 : 0;
  (new YLinearLayout(keyboard->editArea, YLinearLayout::kRow))->AddControl(popupEdit);
  // From here on the keys type into the copy, and the source edit keeps its text.
  keyboard->target = popupEdit;
  closeButton = new YButton(keyboard->closeArea, YString("Close"), YStandardButton::kClose);
  closeButton->flags.tabStop = 0;
  (new YLinearLayout(keyboard->closeArea, YLinearLayout::kRow))->AddControl(closeButton);
}
