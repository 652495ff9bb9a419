#pragma once
// A push button that shows a colour as a filled rectangle. The plain form only clicks (the
// colour editor's ramp and palette); the editing form, which descriptions create as
// "colorselectbutton", opens a modal colour editor titled "Select a color", follows it live
// while the user edits, and keeps the new colour on Ok or goes back to the old one on Cancel.
#include <cstdint>

#include "gui/controls/ybutton.h"

class YGuiTypeCreator;
class YXmlItem;

class YColorSelectButton : public YButton {
 public:
  // The button's colour comes from the argument: bound to an outside integer, or its value
  // when set, else opaque white.
  YColorSelectButton(YControl* parent, const YString& name, const YBoundInt& colour);

  uint32_t GetColor() const { return static_cast<uint32_t>(colour.Get()); }
  // Repaints only when the colour changed.
  void SetColor(const YBoundInt& newColour);
  void SetColorValue(uint32_t value) { SetColor(YBoundInt::Value(static_cast<int32_t>(value))); }

  // The button's attributes, then "color".
  void LoadDescription(const YXmlItem& element) override;
  YExtent GetMinimalSize() override;
  // The frame in style colour 1, the colour inside it at that colour's alpha.
  void Paint(YDrawer& drawer) override;
  bool SaveWindowState(YXmlItem& state) override;
  void LoadWindowState(const YXmlItem& state) override;
  // The editing form opens the colour editor.
  void Click(YPoint where) override;

  YBoundInt colour;
  // The editing form: a click opens the editor.
  bool opensEditor = false;

 private:
  void PostChange();
};

YGuiTypeCreator* MakeColorSelectButtonCreator();
