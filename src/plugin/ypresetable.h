#pragma once
// The root of objects that presets can store on their own (the arpeggiator is one). The
// preset subsystem fills in what saving and loading mean; the bases here answer neutrally.
#include "core/ystring.h"

class YXmlItem;

class YPresetable {
 public:
  virtual ~YPresetable() = default;
  // Whether the object offers presets of its own.
  virtual bool HasOwnPresets() const { return false; }
  virtual YString GetPresetCaption() const { return YString(); }
  virtual bool SavePreset(YXmlItem& item) {
    static_cast<void>(item);
    return false;
  }
  virtual bool LoadPreset(const YXmlItem& item) {
    static_cast<void>(item);
    return false;
  }
  virtual void Randomize() {}
};
