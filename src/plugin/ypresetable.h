#pragma once
// The root of objects that presets can store on their own (the arpeggiator is one). The
// preset subsystem fills in what saving and loading mean; the bases here answer neutrally.
#include <cstdint>

#include "core/ystring.h"
#include "io/yarchive.h"

class YXmlItem;
class YControl;
struct YCaptionHandle;

// The question that names a new preset: the preset code shows it with its default name and
// an information field. Installed by the editor side; while none is installed no preset can
// be named.
class YPresetNamePrompt {
 public:
  virtual ~YPresetNamePrompt() = default;
  // Shows "Enter the name of the new preset" with name and info filled in (the suggested
  // name, the information the preset has); fills in the accepted name and information text.
  // False when the user declines.
  virtual bool AskPresetName(YString& name, YString& info) = 0;
};

// The prompt the preset saves use; null for none.
YPresetNamePrompt*& PresetNamePrompt();

class YPresetable {
 public:
  virtual ~YPresetable() = default;
  // Whether the object offers presets of its own.
  virtual bool HasOwnPresets() const { return false; }
  // True: lists unpack a packed preset before they ask for its caption.
  virtual bool WantsDecodedCaption() const { return false; }
  // The caption of a preset element (or of its decoded settings): its "name", or "Unnamed
  // preset" for an empty one; false, the caption untouched, without a "name".
  virtual bool GetPresetCaption(const YXmlItem& element, YCaptionHandle& caption);
  // Writes the object's settings into the element. The default only names it: unless
  // skipPrompt, asks for the name (suggesting name, or "Preset " and number + 1) and the
  // information, asking again while the name is empty; false when the user declines or
  // nothing can ask.
  virtual bool SavePreset(YXmlItem& element, int32_t number, YControl* window, bool skipPrompt,
                          const YString& name);
  // Reads the object's settings from the tree; nothing in the base.
  virtual bool LoadPreset(YXmlItem& tree, YControl* window) {
    static_cast<void>(tree);
    static_cast<void>(window);
    return false;
  }
  virtual void Randomize() {}
  // The two-way transfer of a settings object; nothing in the base.
  virtual void Store(YArchive& archive) { static_cast<void>(archive); }

  // The short forms for callers without a window: askName false writes without a name.
  bool SavePreset(YXmlItem& item, bool askName = true) {
    return SavePreset(item, 0, nullptr, !askName, YString());
  }
  bool LoadPreset(const YXmlItem& item) { return LoadPreset(const_cast<YXmlItem&>(item), nullptr); }

  // The preset operations of a settings object whose only transfer is Store. Saving names
  // the preset through the base SavePreset first, so a declined name writes no settings.
  bool SavePresetAndStore(YXmlItem& item, int32_t number = 0, YControl* window = nullptr,
                          bool skipPrompt = false, const YString& name = YString()) {
    if (!YPresetable::SavePreset(item, number, window, skipPrompt, name)) return false;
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

// A settings object whose only transfer is Store as a preset target: a save names the preset
// first (a declined name writes nothing), a load reads the whole tree and answers true.
class YStorePresetable : public YPresetable {
 public:
  using YPresetable::LoadPreset;
  using YPresetable::SavePreset;
  bool SavePreset(YXmlItem& element, int32_t number, YControl* window, bool skipPrompt,
                  const YString& name) override {
    return SavePresetAndStore(element, number, window, skipPrompt, name);
  }
  bool LoadPreset(YXmlItem& tree, YControl* window) override {
    static_cast<void>(window);
    return LoadPresetByStore(tree);
  }
};
