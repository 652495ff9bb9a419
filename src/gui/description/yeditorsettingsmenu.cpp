// The editor's settings menu.
#include "gui/description/yeditorsettingsmenu.h"

#include <cmath>

#include "core/yexception.h"
#include "gui/description/yeditorsettings.h"
#include "gui/draw/yiconnames.h"
#include "gui/image/ybitmap.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/ymessagebox.h"
#include "gui/window/ywindows.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"

namespace ysettingsmenu {
namespace {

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
  if (YWindows* manager = YWindows::Get()) {
    manager->SaveGpuSettings();
  } else {
    ygpu::SaveGpuSettingsFile();
  }
}

void SaveScreenshot(YSettingsMenuTarget& target) {
  YWindowControl* window = target.GetMenuWindow();
  YBitmap picture;
  if (window == nullptr || !window->GetSystem()->GetScreenShot(window, picture)) {
    ThrowYException(YString("Empty image cannot be saved to PNG."));
  }
  YString path = target.AskScreenshotPath(YString("Save screenshot"));
  if (path.IsEmpty()) return;
  if (YFile::GetExtension(YFile::GetFileName(path)).IsEmpty()) path.Append(YString(".png"));
  picture.SavePng(path);
}

}  // namespace

void BuildEntries(YSettingsMenuTarget& target, YArray<YMenuEntry>& entries) {
  for (int32_t i = 0; i <= kZoomLast; ++i) {
    static const char* const kIcons[] = {"zoomout", "zoomout", "zoomdefault", "zoomin", "zoomin"};
    YString caption = YString::FromInteger(kZoomPercents[i]);
    caption.Append(YString("%"));
    Add(entries, caption, kIcons[i], kZoomFirst + i);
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
  Add(entries, YString("GPU acceleration"), Check(gpu.Enable.load() != 0), kGpu);
  if (target.CanSleepOnSilence()) {
    Add(entries, YString("Intelligent sleep on silence"), Check(gpu.PluginSleepOnSilence), kSleep);
    if (gpu.PluginSleepOnSilence) {
      YString status("Current status: ");
      status.Append(target.IsSleeping() ? YString("Disabled") : YString("Active"));
      Add(entries, status, "signal", kSleepStatus);
    }
  }
  Add(entries, YString("Tablet mode"), Check(gpu.TabletMode), kTabletMode);
}

void ZoomSize(int32_t designWidth, int32_t designHeight, int32_t percent, double windowScale,
              int32_t& width, int32_t& height) {
  const double factor = percent * windowScale * 0.005;
  // nearbyint rounds ties to even in the default rounding mode.
  width = static_cast<int32_t>(std::nearbyint(designWidth * factor));
  height = static_cast<int32_t>(std::nearbyint(designHeight * factor));
}

void Perform(YSettingsMenuTarget& target, int32_t command) {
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
      gpu.Enable.store(gpu.Enable.load() != 0 ? 0 : 2);
      SaveGpuSettings();
      break;
    case kSleep:
      gpu.PluginSleepOnSilence = !gpu.PluginSleepOnSilence;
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
    BuildEntries(target, entries);
    if (window == nullptr) return;
    const int32_t chosen = window->GetSystem()->ShowPopupMenu(window, entries);
    if (chosen < 0) return;
    Perform(target, chosen);
  } catch (const YException& error) {
    ErrorBox(window, MessageText(error.message));
  }
}

}  // namespace ysettingsmenu
