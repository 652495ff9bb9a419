#pragma once
// The vector editor sets a direction: a circle with a dot in its centre and a line from the
// centre towards the direction, which a left drag points at the mouse. The vector always has
// unit length, or none at all. x grows to the right, y downwards.
#include <cstdint>

#include "gui/controlbase/ycontrol.h"

class YGuiTypeCreator;
class YXmlItem;

struct YVector2 {
  double x = 0;
  double y = 0;
};

class YVectorEditor : public YControl {
 public:
  // Bound to external (the owner's pair) when it is not null, else to the own vector.
  YVectorEditor(YControl* parent, const YString& name, YVector2* external);

  YVector2 Get() const { return *vector; }
  // Normalised to unit length (zero stays zero); nearly the current vector changes nothing.
  // True when the vector moved.
  bool Set(double x, double y);

  void LoadDescription(const YXmlItem& element) override;
  YExtent GetMinimalSize() override;
  void Paint(YDrawer& drawer) override;
  int32_t ProcessEvent(YControlEvent& event) override;
  bool SaveWindowState(YXmlItem& state) override;
  void LoadWindowState(const YXmlItem& state) override;
  void StoreHelpInfo(YXmlItem& page) const;

  YVector2 own;
  YVector2* vector = &own;
  bool changed = false;
};

// The description creator of "vector2deditor".
YGuiTypeCreator* MakeVectorEditorCreator();
