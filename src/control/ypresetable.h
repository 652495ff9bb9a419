#pragma once
// What the controllers use of the preset root interface: the caption and the base save
// step. The preset manager that asks users for names and keeps preset files comes later and
// overrides these.
#include "core/yevent.h"
#include "core/ystring.h"

class YXmlItem;

class YPresetable : public YEventReceiver {
 public:
  ~YPresetable() override = default;

  // The object's "name", else "Unnamed preset".
  virtual YString GetPresetCaption() const { return YString("Unnamed preset"); }
  // Writes the object's own preset data; false when the user cancelled. The base has no
  // data of its own and never asks.
  virtual bool SavePreset(YXmlItem& item) {
    static_cast<void>(item);
    return true;
  }
  // True when the preset was applied.
  virtual bool LoadPreset(YXmlItem& item) {
    static_cast<void>(item);
    return false;
  }
  virtual void Randomize() {}
};
