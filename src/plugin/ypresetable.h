#pragma once
// The root of objects that presets can store on their own (the arpeggiator is one). The
// preset subsystem fills in what saving and loading mean; the bases here answer neutrally.
#include "core/ystring.h"
#include "io/yarchive.h"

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
  // The two-way transfer of a settings object; nothing in the base.
  virtual void Store(YArchive& archive) { static_cast<void>(archive); }

  // The preset operations of a settings object whose only transfer is Store. Saving names
  // the preset through the base SavePreset first, so a declined name writes no settings.
  bool SavePresetAndStore(YXmlItem& item) {
    if (!YPresetable::SavePreset(item)) return false;
    YArchive archive{YArchive::Storing, &item};
    Store(archive);
    return true;
  }
  bool LoadPresetByStore(const YXmlItem& item) {
    // A load only reads the item (its look-up caches aside).
    YArchive archive{0, const_cast<YXmlItem*>(&item)};
    Store(archive);
    return true;
  }
};
