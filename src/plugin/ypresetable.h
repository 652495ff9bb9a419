#pragma once
// The root of objects that presets can store on their own (the arpeggiator is one). The
// preset subsystem fills in what saving and loading mean; the bases here answer neutrally.
#include "core/ystring.h"
#include "io/yarchive.h"

class YXmlItem;

// The question that names a new preset: the preset code shows it with its default name and
// an information field. Installed by the editor side; while none is installed no preset can
// be named.
class YPresetNamePrompt {
 public:
  virtual ~YPresetNamePrompt() = default;
  // Fills in the accepted name and information text; false when the user declines.
  virtual bool AskPresetName(YString& name, YString& info) = 0;
};

// The prompt the preset saves use; null for none.
YPresetNamePrompt*& PresetNamePrompt();

class YPresetable {
 public:
  virtual ~YPresetable() = default;
  // Whether the object offers presets of its own.
  virtual bool HasOwnPresets() const { return false; }
  virtual YString GetPresetCaption() const { return YString(); }
  // Unless askName is false (the item is written without a name), asks for the preset's
  // name and information text and writes them as "name" and "info"; false when nothing can
  // ask or the user declines.
  virtual bool SavePreset(YXmlItem& item, bool askName = true);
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
