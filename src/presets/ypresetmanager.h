#pragma once
// The preset manager: one settings object (its target), a named set of presets kept in a
// presets file of the brand's user data folder, the current preset, and the operations behind
// the preset bar and the presets window: stepping, random presets, random mixes, applying,
// replacing and creating presets, the quick menu and three change events.
//
// The presets file is a tree of "Directory" folders and "preset" elements below a root named
// after the base name followed by "presets". The manager keeps the tree cached and reads the
// file again only when its size or modification time changed. Every write goes to a new file
// beside the old one, which takes its place only once it is complete; a file that exists but
// does not read is set aside under a new name before anything is written, never overwritten.
#include <cstdint>

#include "core/yarray.h"
#include "core/yevent.h"
#include "core/ystring.h"
#include "io/ycurrentpreset.h"
#include "io/yxmlitem.h"

class YCaptionButton;
class YControl;
class YPresetable;
class YPresetsCaptionButton;
class YPresetsWindow;

// Turns on the tools for building preset libraries; off at start. While on, the stepping
// list keeps the root's randomizer folders.
bool& PresetDesignMode();

using YPresetList = YArray<YXmlItem*, 16>;

class YPresetManager : public YEventReceiver {
 public:
  YPresetManager();
  ~YPresetManager() override;
  YPresetManager(const YPresetManager&) = delete;
  YPresetManager& operator=(const YPresetManager&) = delete;

  // Binds the manager. A name and path equal to the bound ones (case and accents folded)
  // keep the cached tree; others clear it.
  void SetTarget(YPresetable* newTarget, const YString& newName, YControl* newOwner,
                 const YString& newPath);
  bool IsBound() const { return !name.IsEmpty() || !path.IsEmpty(); }

  // ---- the operations of the bar (unbound managers answer false or do nothing) ----

  bool StepPreset(YControl* window, int32_t offset);
  bool LoadRandomPreset(YControl* window);
  // Hands the preset's settings to the target; the current preset stays as it is.
  bool ApplyPreset(YXmlItem& preset, YControl* window);
  // Writes the target's settings into the current preset; "No preset is selected." without
  // one. The preset is only changed (and the file only written) when the target wrote it.
  bool ReplacePreset(YControl* window);
  // A new preset from the target's settings; with splitPath the name's '/' fields name its
  // folders. A target that declines leaves no trace.
  YString CreatePreset(YControl* window, const YString& presetName, bool splitPath, bool save);
  // A new preset at the root, named through the target's prompt.
  void AddPreset(YControl* window, const YString& presetName);
  // The quick menu of the root's presets; 1 when the user asked for the presets window.
  int32_t ShowPresetMenu(YControl* window);
  // The decoded settings of the root's n-th preset ("Preset hasn't been found.").
  void GetPresetSettings(int32_t index, YXmlItem& tree);
  // Mixes random settings from the presets (see ypresetrandomizer.cpp).
  int32_t Randomize();
  // ---- the bar's buttons and the presets window (through presets/ypresetui.h) ----

  // The Presets button shows the current preset's name (or defaultCaption); the bar's
  // buttons are enabled while the manager is bound.
  void UpdateButtons();
  // The bar's buttons are gone (the Presets button's end): they are no longer touched.
  void ForgetButtons();
  // The Random button on host, with the text "Random" or the randomize icon; with connect
  // its click runs Randomize. Null when the host made none.
  YCaptionButton* AddRandomButton(YControl* host, bool withText, bool connect);
  // The bar on control (ypresetbar.cpp): Presets (with the current preset's name when
  // showName > 0; a click opens the menu or the window), Previous and Next with withSteps,
  // Random with withRandom, and Save and Create in design mode. Returns the Presets button.
  YPresetsCaptionButton* AddPresetButtons(YControl* control, int32_t showName, bool openMenuOnClick,
                                          bool withRandom, bool withSteps);
  void AddClipboardButtons(YControl* control);
  // The target's settings onto the system clipboard as text (readable XML with Alt held).
  bool ClipboardCopy(YControl* control);
  // Loads the clipboard's tree into the target; an empty clipboard or a tree that is not
  // named after this manager changes nothing.
  bool ClipboardPaste(YControl* control);
  // Closes the presets window when it is shown, else opens a new one over parent.
  void ShowPresetsWindow(YControl* parent, bool popup);
  // The presets window destroyed itself: the manager must not destroy it again.
  void ForgetPresetsWindow(YPresetsWindow* window);

  // Click handlers of the bar's buttons; the argument's sender is the window clicked in.
  void OnPresetsClick(YEventArgs* args);
  void OnPreviousClick(YEventArgs* args);
  void OnNextClick(YEventArgs* args);
  void OnRandomPresetClick(YEventArgs* args);
  void OnSaveClick(YEventArgs* args);
  // Create: a preset with a random name, saved at once; errors go to the error box.
  void OnCreateClick(YEventArgs* args);
  void OnRandomizeClick(YEventArgs* args);
  // Presets, window variant: nothing while unbound, a random preset with Ctrl held, else
  // the presets window (a second click closes it).
  void OnPresetsWindowClick(YEventArgs* args);
  void OnCopyClick(YEventArgs* args);
  void OnPasteClick(YEventArgs* args);
  void OnPresetsButtonDestroyed(YEventArgs* args);

  // ---- the presets file ----

  // Makes the cached tree reflect the current file (the cache test, then the legacy and the
  // factory file when the current one does not exist).
  void LoadPresets();
  // Reads the current file again, whatever the cache says.
  void ReloadPresets();
  // Normalises the cached tree and writes it to the path in use.
  void SavePresetsFile();
  // Remembers the size and modification time of the path in use; non-zero when the time
  // was read.
  int32_t UpdateFileStamp();
  YString GetFileName() const;
  YString GetLegacyFileName() const;
  YString GetLegacyFilePath() const;
  // The current file, or with global the factory file.
  YString GetFilePath(bool global) const;

  static void CollectPresets(YXmlItem& folder, YPresetList& list, bool skipRandomizer);
  static int32_t FindPresetIndex(YXmlItem& root, const YPresetList& list, const YString& presetPath);
  static YString GetPresetPath(const YXmlItem& preset, const YPresetList& list);
  // The root's n-th direct preset, or "Preset hasn't been found.".
  YXmlItem& FindRootPreset(int32_t index);

  YString name;
  YString path;
  YPresetable* target = nullptr;
  YControl* owner = nullptr;
  bool showsName = true;
  // Not owned: the bar's Presets button and every button made for the manager, the Presets
  // button first (the bar that makes them fills both).
  YCaptionButton* presetsButton = nullptr;
  YArray<YCaptionButton*, 8> buttons;
  // Owned through the user interface; null when none is open.
  YPresetsWindow* presetsWindow = nullptr;
  YEvent<> PresetLoaded;
  YEvent<> Randomized;
  YEvent<> RandomPresetLoaded;
  YCurrentPreset current;
  YXmlItem tree;
  YString filePath;
  // Seconds since 1970 of the file's last modification; 1 January 1980 at construction.
  int64_t fileTime;
  int64_t fileSize = 0;
  // A digest of the bytes at the last read or write, so that a change within the same second
  // that keeps the size is still seen.
  uint64_t fileDigest = 0;
  YString defaultCaption;
  // The path a damaged presets file was moved to by the last read (empty when none).
  YString damagedFilePath;

 private:
  void FireLoaded();
  // An icon button of the bar on control, kept in buttons.
  YCaptionButton* AddBarButton(YControl* control, const char* buttonName, int32_t icon, int8_t order,
                               const char* help, void (YPresetManager::*handler)(YEventArgs*));
  void DeletePresetsWindow();
  void MarkCurrent(const YXmlItem& preset, const YPresetList& list);
  // The target writes the element; a declined or failed write deletes it (false).
  bool SaveOrDrop(YXmlItem& element, int32_t number, YControl* window, bool skipPrompt,
                  const YString& presetName);
  // A new preset at the end of parent, written by the target; null (and nothing left) when
  // the target declines.
  YXmlItem* SaveNewPreset(YXmlItem& parent, YControl* window, bool skipPrompt,
                          const YString& presetName);
  // Reads the file at the path in use into the tree; a file that exists but fails to read
  // is moved aside. True when the file was read.
  bool ReadCurrentFile(bool normalise);

  // Set while the file in use failed to read and could not be moved aside.
  bool keepUnreadFile_ = false;
};

// ---- the tree (ypresetstorage.cpp) ----

// Packs every plain preset and flattens the exchange folder; the number of changes, 0 when a
// preset without "name" that has content stops the walk.
int32_t NormalizePresetTree(YXmlItem& root);
YString GetPresetNamePath(const YXmlItem& preset);
int32_t SetPresetExchangeIndex(YXmlItem& folder, bool overwrite, const YString& value);
YString GetPresetKey(const YXmlItem& preset);
YString GetPresetContentKey(const YXmlItem& preset);
// A random line of "WORDLIST{n}.txt" in the user data folder.
YString GetRandomWord(int32_t list);
// The settings of a preset element: unpacked when packed, else a deep copy.
void UnpackPresetSettings(const YXmlItem& preset, YXmlItem& out);
// "SharedAttribute0" ... of the element, else of its parent, onto the settings.
void CopySharedAttributes(const YXmlItem& element, YXmlItem& settings);
// The seconds-since-1970 modification time of a file, false when it cannot be read.
bool GetPresetFileTime(const YString& filePath, int64_t& seconds);
