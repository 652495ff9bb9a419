#pragma once
// The editor's settings menu: the switch and oversampling entries that the plug-in's GUI
// description declares with its "menu" elements, the editor zoom, copying and pasting the
// plug-in's complete settings as one line of text, a screenshot of the editor, the
// publisher's pages, the version line and the three process-wide switches (GPU drawing,
// sleep on silence, tablet mode). The menu is built, run modally at the pointer, and the
// chosen entry is carried out; every YException on the way is shown in an error box owned
// by the editor.
#include <cstdint>

#include "core/yarray.h"
#include "core/ystring.h"
#include "gui/window/ywindowsystem.h"

class YAudioPlugin;
class YGuiDescription;
class YMultiParameter;
class YXmlItem;

// What the menu needs of the plug-in and of the editor that opens it.
class YSettingsMenuTarget {
 public:
  virtual ~YSettingsMenuTarget() = default;
  // The editor's window: the menu's parent, the zoom's and the screenshot's window.
  virtual YWindowControl* GetMenuWindow() = 0;
  // The design size (image pixels) of the last variant of the editor's background.
  virtual void GetDesignSize(int32_t& width, int32_t& height) = 0;
  // The plug-in's complete settings into item, and applied from it (an undo step first).
  virtual void StoreSettings(YXmlItem& item) = 0;
  virtual void ApplySettings(const YXmlItem& item) = 0;
  virtual YString GetPluginName() = 0;
  virtual void OpenHelpPage() = 0;
  virtual void OpenSupportMail() = 0;
  // The product's per-user preset folder, made when missing.
  virtual YString GetPresetFolder() = 0;
  // Whether the plug-in can sleep on silence, and whether it sleeps now.
  virtual bool CanSleepOnSilence() = 0;
  virtual bool IsSleeping() = 0;
  // The path the user chose in a save dialog titled title for PNG files; empty when the
  // dialog was dismissed.
  virtual YString AskScreenshotPath(const YString& title) = 0;
  // The plug-in's GUI description, whose "menu" elements come first, and the plug-in whose
  // multiparameters and oversampling those entries switch; without them there are none.
  virtual YGuiDescription* GetDescription() { return nullptr; }
  virtual YAudioPlugin* GetPlugin() { return nullptr; }
};

namespace ysettingsmenu {

// The command values of the entries.
enum Command : int32_t {
  kZoomFirst = 0,  // 0 to 4: 50 %, 75 %, 100 %, 150 %, 200 %
  kZoomLast = 4,
  kWww = 200,
  kDocumentation = 201,
  kSupport = 202,
  kPresetsFolder = 203,
  kVersion = 204,
  kScreenshot = 210,
  kCopySettings = 220,
  kPasteSettings = 221,
  kGpu = 300,
  kSleep = 301,
  kSleepStatus = 302,
  kTabletMode = 303,
  kSwitchFirst = 1000,        // 1000 + k: the k-th multiparameter switch entry
  kOversamplingFirst = 2000,  // 2000 + L: oversampling level L, 0 off
};

inline constexpr const char* kVersionText = "2.8";
inline constexpr const char* kPublisherAddress = "https://brisvane.com";

// The entries in menu order into entries; a negative command is a separator. A "menu"
// element without "target" throws the XML layer's required-attribute exception. The
// multiparameter of switch entry k becomes element k of switches, when given.
void BuildEntries(YSettingsMenuTarget& target, YArray<YMenuEntry>& entries,
                  YArray<YMultiParameter*>* switches = nullptr);

// The editor size the zoom entry asks for: the design size times percent x windowScale x
// 0.005, each side rounded to the nearest integer with ties to even.
void ZoomSize(int32_t designWidth, int32_t designHeight, int32_t percent, double windowScale,
              int32_t& width, int32_t& height);

// Carries out the entry with command, a switch entry on the multiparameter that building
// the menu listed for it; YException passes on.
void Perform(YSettingsMenuTarget& target, int32_t command,
             const YArray<YMultiParameter*>* switches = nullptr);

// Builds the menu, runs it at the pointer and carries out the choice; errors in a box.
void Show(YSettingsMenuTarget& target);

}  // namespace ysettingsmenu
