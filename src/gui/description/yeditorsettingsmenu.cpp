// The editor's settings menu.
#include "gui/description/yeditorsettingsmenu.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "control/ymultiparameter.h"
#include "core/yexception.h"
#include "gui/description/yeditorsettings.h"
#include "gui/description/yproducteditor.h"
#include "gui/image/ybitmap.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/ymessagebox.h"
#include "gui/window/ywindows.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yguidescription.h"
#include "plugin/yiconnames.h"

namespace ysettingsmenu {
namespace {

// Builds the settings menu as a flat list of entries, runs it and turns the chosen command number
// back into an action. Show drives one round: BuildEntries fills the entries and, beside them, the
// list of multiparameters behind the switch entries; Perform then needs that same list to resolve
// a switch command. Command numbers are the only link between an entry and its action, so both
// sides must use the same ranges. Zoom entries and zoom actions share ZoomSize, and the
// process-wide switches live in the GPU settings, which are saved after each change.
constexpr int32_t kZoomPercents[] = {50, 75, 100, 150, 200};

void Add(YArray<YMenuEntry>& entries, const YString& caption, const char* icon, int32_t command) {
  YMenuEntry entry;
  entry.caption = caption;
  entry.icon = FindIconName(YString::ConstructFromAscii(icon));
  entry.command = command;
  entries.Add(entry);
}

void AddSeparator(YArray<YMenuEntry>& entries) {
  YMenuEntry entry;
  entry.command = -1;
  entries.Add(entry);
}

// On and off show through the icon alone; the entry's marked field is used just for the zoom.
const char* Check(bool on) { return on ? "checkboxon" : "checkboxoff"; }

// "{publisher}/{name}/" and what follows it.
YString PublisherPage(YSettingsMenuTarget& target, const YString& tail) {
  YString address = YString::ConstructFromAscii(kPublisherAddress);
  address.Append(YString("/"));
  address.Append(target.GetPluginName());
  address.Append(YString("/"));
  address.Append(tail);
  return address;
}

void SaveGpuSettings() {
  // With a window manager the saving goes through it; without one the settings file is written
  // directly.
  if (YWindows* manager = YWindows::Get()) {
    manager->SaveGpuSettings();
  } else {
    ygpu::SaveGpuSettingsFile();
  }
}

void SaveScreenshot(YSettingsMenuTarget& target) {
  YWindowControl* window = target.GetMenuWindow();
  YBitmap picture;
  // The picture is taken before the save dialog opens, so the dialog cannot appear in it, and a
  // failed capture is reported before the user is asked for a path.
  if (window == nullptr || !window->GetSystem()->GetScreenShot(window, picture)) {
    ThrowYException(YString("Empty image cannot be saved to PNG."));
  }
  YString path = target.AskScreenshotPath(YString("Save screenshot"));
  if (path.IsEmpty()) return;
  // Only the file name is tested, so a dot in a folder name does not count as an extension:
  // "my.shots/editor" becomes "my.shots/editor.png".
  if (YFile::GetExtension(YFile::GetFileName(path)).IsEmpty()) path.Append(YString(".png"));
  picture.SavePng(path);
}

// A multiparameter number of a "menu" target: an optional '-' and the decimal digits up to
// the first other character; a text without digits gives 0.
int64_t TargetNumber(const YString& target) {
  int32_t i = 0;
  const bool negative = target.GetLength() > 0 && target.GetAt(0) == u'-';
  if (negative) ++i;
  int64_t n = 0;
  for (; i < target.GetLength() && target.GetAt(i) >= u'0' && target.GetAt(i) <= u'9'; ++i) {
    // Clamping at every digit keeps n * 10 + 9 well inside 64 bits however long the text is.
    // "12ab" gives 12, "-3" gives -3, and twenty nines give INT_MAX.
    n = std::min<int64_t>(n * 10 + (target.GetAt(i) - u'0'), INT_MAX);
  }
  return negative ? -n : n;
}

// The entries of the description's "menu" elements, in document order, then a separator when
// there was one. A target that is neither "oversampling" nor the number of one of the
// plug-in's multiparameters gives no entry.
void AddDescriptionEntries(YSettingsMenuTarget& target, YArray<YMenuEntry>& entries,
                           YArray<YMultiParameter*>* switches) {
  YGuiDescription* description = target.GetDescription();
  if (description == nullptr) return;
  YAudioPlugin* plugin = target.GetPlugin();
  bool found = false;
  int32_t switchCount = 0;
  for (const YXmlItem* child = description->root.subItems.first; child != nullptr; child = child->next) {
    if (!yeditordescription::SameName(child->name, "menu")) continue;
    found = true;
    const YString menuTarget = child->GetRequiredAttribute(YHashedName(YString("target"))).ToString();
    if (yeditordescription::SameName(menuTarget, "oversampling")) {
      const int32_t current = description->oversampling.Get();
      Add(entries, YString("Oversampling OFF"), Check(current == 0), kOversamplingFirst);
      // Level L stands for a factor of 2 to the power L, so a maximum of 3 lists 2x, 4x and 8x as
      // commands 2001 to 2003. The cap of 30 keeps 1 << level within int32_t when the choice is
      // carried out.
      for (int32_t level = 1; level <= std::min<int32_t>(description->oversampling.max, 30); ++level) {
        YString caption("Oversampling ");
        caption.Append(YString::FromInteger(int64_t{1} << level));
        caption.Append(YString("x"));
        Add(entries, caption, Check(current == level), kOversamplingFirst + level);
      }
      continue;
    }
    const int64_t number = TargetNumber(menuTarget);
    // The switch commands end where the oversampling levels begin.
    if (plugin == nullptr || number < 1 || number > plugin->MultiParameters.GetCount() ||
        switchCount >= kOversamplingFirst - kSwitchFirst) {
      continue;
    }
    YMultiParameter* multi = plugin->MultiParameters[static_cast<int32_t>(number - 1)];
    // The command counts the switch entries made so far, not the multiparameter's number: targets
    // "5" and "2" become commands 1000 and 1001.
    Add(entries, multi->Name, Check(multi->Value.value.Get() >= 0.5), kSwitchFirst + switchCount);
    ++switchCount;
    // Added in the same step as the entry, so that element k stays the multiparameter of command
    // 1000 + k.
    if (switches != nullptr) switches->Add(multi);
  }
  // found counts "menu" elements, not entries, so the separator also follows when every element
  // was skipped.
  if (found) AddSeparator(entries);
}

// Level L of the description's oversampling, set in the plug-in even when it is current.
void SetOversampling(YSettingsMenuTarget& target, int32_t level) {
  YGuiDescription* description = target.GetDescription();
  // The same limit as in the menu, checked again because Perform passes on any number from 2000
  // up.
  if (description == nullptr || level < 0 || level > std::min<int32_t>(description->oversampling.max, 30)) return;
  description->oversampling.changed = 1;
  if (description->oversampling.Get() != level) description->oversampling.Set(level);
  if (YAudioPlugin* plugin = target.GetPlugin()) {
    // Level 0 gives factor 1 and level 3 gives 8. The set-up comes after the factor, so that it
    // runs with the new one.
    plugin->SetOversamplingFactor(1 << level);
    plugin->SetupAndReportLatency();
  }
}

// The switch entry's multiparameter goes to 1 from below 0.5 and to 0 otherwise, limited to
// its maximum and then to its minimum; the target and the current value take it, and the
// host and the multiparameter's controls hear of it.
void ToggleSwitch(YMultiParameter& multi) {
  YMultiParameterValue& parameter = multi.Value;
  const double now = parameter.value.Get();
  double next = now < 0.5 ? 1.0 : 0.0;
  // With a range of 0.2 to 0.8 the switch alternates between the limits: 0.2 aims at 1 and gets
  // 0.8, then 0.8 aims at 0 and gets 0.2.
  next = std::min(next, parameter.value.max);
  next = std::max(next, parameter.value.min);
  parameter.SetProcessing(next);
  if (next != now) parameter.value.Set(next);
  parameter.processingChanged = 1;
  parameter.value.changed = 1;
  // This comes last because the parameter takes over what its value object holds, just as after an
  // edit by a bound control. It runs even when the limits left the value unchanged.
  parameter.SetValueAndNotify(true, false, true);
}

}  // namespace

void BuildEntries(YSettingsMenuTarget& target, YArray<YMenuEntry>& entries,
                  YArray<YMultiParameter*>* switches) {
  AddDescriptionEntries(target, entries, switches);
  // The zoom the editor has now is the entry whose size its window has.
  int32_t width = 0;
  int32_t height = 0;
  int32_t designWidth = 0;
  int32_t designHeight = 0;
  // Without a window the zoom entries are still listed, but none is marked.
  YWindowControl* window = target.GetMenuWindow();
  if (window != nullptr) {
    width = window->GetDisplayedWidth();
    height = window->GetDisplayedHeight();
    target.GetDesignSize(designWidth, designHeight);
  }
  for (int32_t i = 0; i <= kZoomLast; ++i) {
    // The index i runs through these icons, kZoomPercents and the zoom commands together, so a new
    // zoom step has to be added to both arrays and to kZoomLast.
    static const char* const kIcons[] = {"zoomout", "zoomout", "zoomdefault", "zoomin", "zoomin"};
    YString caption = YString::FromInteger(kZoomPercents[i]);
    caption.Append(YString("%"));
    Add(entries, caption, kIcons[i], kZoomFirst + i);
    if (window == nullptr || width <= 0 || height <= 0) continue;
    int32_t zoomedWidth = 0;
    int32_t zoomedHeight = 0;
    // Perform sizes the window with the same function and inputs, so an exact comparison finds the
    // entry again after a zoom. A window dragged to some size in between leaves all entries
    // unmarked.
    ZoomSize(designWidth, designHeight, kZoomPercents[i], window->GetSystem()->GetScale(window), zoomedWidth,
             zoomedHeight);
    entries[entries.GetCount() - 1].marked = zoomedWidth == width && zoomedHeight == height;
  }
  Add(entries, YString("Copy settings"), "clipboardcopy", kCopySettings);
  Add(entries, YString("Paste settings"), "clipboardpaste", kPasteSettings);
  Add(entries, YString("Save screenshot"), "save", kScreenshot);
  AddSeparator(entries);
  Add(entries, YString("WWW"), "www", kWww);
  Add(entries, YString("Documentation"), "help", kDocumentation);
  Add(entries, YString("Contact support"), "mail", kSupport);
  Add(entries, YString("Open presets folder"), "directory", kPresetsFolder);
  YString version("Version: ");
  version.Append(YString::ConstructFromAscii(kVersionText));
  Add(entries, version, "www", kVersion);
  AddSeparator(entries);
  const YGpuSettings& gpu = ygpu::Settings();
  // Enable is a number, not a flag: any value but 0 shows as on.
  Add(entries, YString("GPU acceleration"), Check(gpu.Enable.load() != 0), kGpu);
  if (target.CanSleepOnSilence()) {
    Add(entries, YString("Intelligent sleep on silence"), Check(gpu.PluginSleepOnSilence), kSleep);
    if (gpu.PluginSleepOnSilence) {
      YString status("Current status: ");
      status.Append(target.IsSleeping() ? YString("Disabled") : YString("Active"));
      // Perform has no case for this command, so choosing the status line does nothing.
      Add(entries, status, "signal", kSleepStatus);
    }
  }
  Add(entries, YString("Tablet mode"), Check(gpu.TabletMode), kTabletMode);
}

void ZoomSize(int32_t designWidth, int32_t designHeight, int32_t percent, double windowScale,
              int32_t& width, int32_t& height) {
  // At 100 percent and a window scale of 1 the factor is 0.5, so a design 1600 wide gives an
  // editor 800 wide. A width of 1001 gives 500.5 and rounds to 500, while 1003 gives 501.5 and
  // rounds to 502.
  const double factor = percent * windowScale * 0.005;
  // nearbyint rounds ties to even in the default rounding mode.
  width = static_cast<int32_t>(std::nearbyint(designWidth * factor));
  height = static_cast<int32_t>(std::nearbyint(designHeight * factor));
}

void Perform(YSettingsMenuTarget& target, int32_t command, const YArray<YMultiParameter*>* switches) {
  // The open-ended ranges are tested from the highest down: 2003 also exceeds kSwitchFirst and
  // would be taken for a switch if that test came first.
  if (command >= kOversamplingFirst) {
    SetOversampling(target, command - kOversamplingFirst);
    return;
  }
  if (command >= kSwitchFirst) {
    const int32_t k = command - kSwitchFirst;
    // Without the list from BuildEntries, or with an index past its end, a switch command is
    // ignored.
    if (switches != nullptr && k < switches->GetCount()) ToggleSwitch(*(*switches)[k]);
    return;
  }
  if (command >= kZoomFirst && command <= kZoomLast) {
    YWindowControl* window = target.GetMenuWindow();
    if (window == nullptr) return;
    int32_t designWidth = 0;
    int32_t designHeight = 0;
    target.GetDesignSize(designWidth, designHeight);
    int32_t width = 0;
    int32_t height = 0;
    ZoomSize(designWidth, designHeight, kZoomPercents[command - kZoomFirst],
             window->GetSystem()->GetScale(window), width, height);
    // A design size of zero, or one that rounds to zero, leaves the window as it is.
    if (width > 0 && height > 0) window->SetSize(width, height);
    return;
  }
  YGpuSettings& gpu = ygpu::Settings();
  switch (command) {
    case kWww:
      YFile::ExecuteWWW(PublisherPage(target, YString()));
      break;
    case kVersion: {
      YString tail("version-check?v=");
      tail.Append(YString::ConstructFromAscii(kVersionText));
      YFile::ExecuteWWW(PublisherPage(target, tail));
      break;
    }
    case kDocumentation:
      target.OpenHelpPage();
      break;
    case kSupport:
      target.OpenSupportMail();
      break;
    case kPresetsFolder:
      YFile::Execute(target.GetPresetFolder());
      break;
    case kScreenshot:
      SaveScreenshot(target);
      break;
    case kCopySettings: {
      YXmlItem settings;
      // Pasting accepts only an item of this name, so settings copied without it would be refused.
      settings.name = YString(yeditorsettings::kItemName);
      target.StoreSettings(settings);
      yeditorsettings::CopyToClipboard(settings);
      break;
    }
    case kPasteSettings: {
      // Refused before anything changes: an empty or foreign clipboard is no settings.
      YXmlItem settings;
      yeditorsettings::PasteFromClipboard(settings);
      target.ApplySettings(settings);
      break;
    }
    case kGpu:
      // Switching on stores 2 whatever was there before: a setting of 1 goes to 0 and from there
      // to 2.
      gpu.Enable.store(gpu.Enable.load() != 0 ? 0 : 2);
      SaveGpuSettings();
      break;
    case kSleep:
      gpu.PluginSleepOnSilence = !gpu.PluginSleepOnSilence;
      // The audio side reads the switch without a lock on every block.
      SetPluginSleepEnabled(gpu.PluginSleepOnSilence);
      SaveGpuSettings();
      break;
    case kTabletMode:
      gpu.TabletMode = !gpu.TabletMode;
      SaveGpuSettings();
      break;
    default:
      break;
  }
}

void Show(YSettingsMenuTarget& target) {
  YWindowControl* window = target.GetMenuWindow();
  try {
    YArray<YMenuEntry> entries;
    // Holds plain pointers for the whole modal run, so the plug-in's multiparameters must outlive
    // the menu.
    YArray<YMultiParameter*> switches;
    BuildEntries(target, entries, &switches);
    // Tested only after building, so an error in the description's "menu" elements is reported
    // even without a window.
    if (window == nullptr) return;
    const int32_t chosen = window->GetSystem()->ShowPopupMenu(window, entries);
    // A negative result means no choice; separators carry -1 as well, so neither reaches Perform.
    if (chosen < 0) return;
    Perform(target, chosen, &switches);
  } catch (const YException& error) {
    // Errors from building, running and performing all end here; exceptions of other types pass on
    // to the caller.
    ErrorBox(window, MessageText(error.message));
  }
}

}  // namespace ysettingsmenu
