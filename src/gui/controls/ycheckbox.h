#pragma once
// Check boxes: a caption control with a state (unchecked, checked or, for three-state boxes,
// indeterminate) that the style draws beside the caption. A click or Enter toggles it; a
// right click offers the reset to its default state and its help. A control group turns its
// boxes into an exclusive radio group.
#include <cstdint>

#include "core/yarray.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ystatic.h"
#include "gui/style/ystylecontrolhooks.h"

class YCheckBox;
class YXmlItem;

// Several check boxes of which exactly one is checked.
class YControlGroup {
 public:
  YControlGroup() = default;
  YControlGroup(const YControlGroup&) = delete;
  YControlGroup& operator=(const YControlGroup&) = delete;

  // Appends the box and sets its group: it is unchecked when the group already has a selected
  // member, else a checked box becomes the selected one.
  void Add(YCheckBox* box);
  // Forgets the members; they keep their group pointer and the selection stays recorded.
  void Clear() { members.Free(); }
  void SetEnabled(bool enabled);

  YArray<YControl*> members;
  YControl* selected = nullptr;
};

class YCheckBox : public YStaticControl, public YStyleControlHooks {
 public:
  static constexpr uint8_t kRadioLook = 0x01;
  static constexpr uint8_t kThreeState = 0x02;

  YCheckBox(YControl* parent, const YString& name, const YCaptionHandle& caption,
            const YBoundBool& initial);
  // A bold title line over a paragraph of description, as rich text.
  YCheckBox(YControl* parent, const YString& name, const YString& title,
            const YString& description, const YBoundBool& initial);

  void LoadDescription(const YXmlItem& element) override;
  int32_t ProcessEvent(YControlEvent& event) override;
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;
  // The mark (a box, or a disc with the radio look) left of the caption: the style's, or,
  // where the style paints none, drawn in the caption's colour.
  void Paint(YDrawer& drawer) override;
  YExtent GetMinimalSize() override;
  // The style paints the mark where it has one: it reads the state and the look here.
  int32_t GetStyleCheckValue() const override { return state.Get() > 2 ? 1 : state.Get(); }
  bool IsStyleRadioButton() const override { return (boxFlags & kRadioLook) != 0; }
  bool SaveWindowState(YXmlItem& state) override;
  void LoadWindowState(const YXmlItem& state) override;
  // The default state into the state byte, without a repaint or a notification.
  void RefreshValues() override;

  // Shares an outside byte, stores a value, or goes back to the own byte.
  void BindState(const YBoundBool& binding);
  uint8_t GetState() const { return state.Get(); }
  // The image shown for a state, or an empty handle; throws for a state outside 0 to 2.
  YCaptionHandle GetStateImage(int32_t forState) const;
  void SetStateImage(int32_t forState, const YCaptionHandle& image);
  void Toggle();
  // Ctrl-only right click (or the menu's reset): back to the default state; any other right
  // click opens the menu. True when something was done.
  bool ResetToDefault(const YControlEvent* event);
  bool ShowContextMenu();

  YBoundBool state;
  YControlGroup* group = nullptr;
  YCaptionHandle checkedImage;
  YCaptionHandle uncheckedImage;
  YCaptionHandle indeterminateImage;
  bool checkedImageSet = false;
  bool uncheckedImageSet = false;
  bool indeterminateImageSet = false;
  uint8_t boxFlags = 0;
  int32_t defaultState = 0;

 private:
  friend class YControlGroup;
  void SelectInGroup();
  void Changed();
  void Init();
};
