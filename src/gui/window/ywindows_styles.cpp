// The styles the windows of every module share: one object per distinct set of settings,
// kept in the manager's list with a reference count per style.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/yexception.h"
#include "core/yglobals.h"
#include "core/yvariant.h"
#include "gui/style/ytexturedstyle.h"
#include "gui/window/ywindowpointer.h"
#include "gui/window/ywindows.h"
#include "io/yattributes.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"

namespace {

// No message is pumped while windows are rebuilt, however the rebuild ends.
class YPumpPause {
 public:
  // Lowers a shared counter rather than setting a flag, so pauses can nest: each object takes one
  // off and its destructor puts that one back.
  YPumpPause() { PumpEnableCount().fetch_sub(1); }
  ~YPumpPause() { PumpEnableCount().fetch_add(1); }
  // A copy would add one on destruction that it had never taken off.
  YPumpPause(const YPumpPause&) = delete;
  YPumpPause& operator=(const YPumpPause&) = delete;
};

}  // namespace

void YWindows::AddStyle(YStyle* style) {
  if (style == nullptr) return;
  std::lock_guard<std::mutex> lock(WindowManagerLock());
  style->refCount.fetch_add(1);
  // Listed once however often it is added: the last release removes one entry, and a
  // second one would outlive the style.
  if (std::find(styles.begin(), styles.end(), style) == styles.end()) styles.push_back(style);
}

// Gives up the caller's reference. The count and the list change under the lock that
// FindOrCreateStyle holds while it searches, so a style whose count has reached zero can't be
// found and handed out again. A count of 2 just drops to 1; from 1 the style is unlisted and
// deleted.
void YWindows::ReleaseStyle(YStyle* style) {
  if (style == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(WindowManagerLock());
    if (style->refCount.fetch_sub(1) - 1 > 0) return;
    const auto at = std::find(styles.begin(), styles.end(), style);
    if (at != styles.end()) styles.erase(at);
  }
  delete style;
}

// Either way the result carries one reference for the caller, to be given back through
// ReleaseStyle.
YStyle* YWindows::FindOrCreateStyle(YXmlItem& settings) {
  {
    std::lock_guard<std::mutex> lock(WindowManagerLock());
    for (YStyle* listed : styles) {
      auto* base = dynamic_cast<YBaseStyle*>(listed);
      if (base == nullptr || !base->SettingsMatch(settings)) continue;
      listed->refCount.fetch_add(1);
      return listed;
    }
  }
  auto* created = new YTexturedStyle();
  // Must run after the lock above is let go, because AddStyle takes the same mutex and std::mutex
  // is not recursive. If loading throws, ReleaseStyle gives this reference back.
  AddStyle(created);
  try {
    created->LoadStyleWithFallback(settings, GetDefaultScale());
  } catch (...) {
    ReleaseStyle(created);
    throw;
  }
  return created;
}

// Moves the caller's reference to a copy of its own, so the caller must store the result in place
// of its old pointer. With a count of 3 the old style drops to 2; with a count of 1, or for a
// style without settings, the same pointer comes back.
YStyle* YWindows::MakeStyleUnique(YStyle* style) {
  if (style == nullptr) return nullptr;
  for (YWindowControl* window : windows) {
    if (window->GetStyle() == style) ywindowpointer::ResetInteractionState(window);
  }
  auto* shared = dynamic_cast<YBaseStyle*>(style);
  if (shared == nullptr || style->refCount.load() <= 1) return style;
  // Owned here until the settings are copied, so an exception frees the clone and leaves the
  // caller's reference on the old style.
  std::unique_ptr<YStyle> clone(style->Clone());
  auto* copy = dynamic_cast<YBaseStyle*>(clone.get());
  if (copy == nullptr) ThrowYException(YString("A style copy has no settings."));
  YXmlItem settings;
  shared->SaveSettings(settings);
  copy->ApplySettings(settings);
  YStyle* unique = clone.release();
  AddStyle(unique);
  ReleaseStyle(style);
  return unique;
}

// Callers are not told of a failure: a YException is dropped, others are reported, and the windows
// after the failing one are not reached.
void YWindows::UpdateStyle(YStyle* style) {
  YPumpPause pause;
  try {
    // A copy: a restyled window may open or close others.
    const std::vector<YWindowControl*> listed = windows;
    for (YWindowControl* window : listed) {
      if (window->GetStyle() == style) {
        window->Restyle();
      } else {
        static_cast<YControl*>(window)->RelayoutWindow();
      }
    }
  } catch (const YException&) {
  } catch (...) {
    ReportSystemException(YString("YWindows::UpdateStyle"));
  }
}

// The vector is a copy, but its pointers are not counted, so holding it keeps no style alive.
std::vector<YStyle*> YWindows::GetStyles() const {
  std::lock_guard<std::mutex> lock(WindowManagerLock());
  return styles;
}

// Deletes the listed styles whatever their counts, so no holder may use or release its style
// afterwards.
void YWindows::DeleteStyles() {
  std::vector<YStyle*> left;
  {
    std::lock_guard<std::mutex> lock(WindowManagerLock());
    left.swap(styles);
  }
  for (YStyle* style : left) delete style;
}

namespace {

const YString kStyleSettingsFile("StyleSettingsV13.cfg");

// A style takes settings through its base: other styles have none to take.
YBaseStyle& SettingsOf(YStyle* style) {
  auto* base = dynamic_cast<YBaseStyle*>(style);
  if (base == nullptr) ThrowYException(YString("The style keeps no settings."));
  return *base;
}

// Loads settings into a style a module already holds and makes them take effect.
void ReloadStyle(YStyle* style, YXmlItem& settings, double defaultScale) {
  if (auto* textured = dynamic_cast<YTexturedStyle*>(style)) {
    textured->LoadStyleWithFallback(settings, defaultScale);
    return;
  }
  YBaseStyle& base = SettingsOf(style);
  base.ApplySettings(settings);
  base.ReadDefinitionSettings(defaultScale);
}

}  // namespace

// A null style, or one of neither kind, is left as it is.
void YWindowsModule::RebuildStyle(YStyle* style, double defaultScale) {
  if (auto* textured = dynamic_cast<YTexturedStyle*>(style)) {
    textured->LoadDefinition(defaultScale);
  } else if (auto* base = dynamic_cast<YBaseStyle*>(style)) {
    base->ReadDefinitionSettings(defaultScale);
  }
}

// On success the member style holds the new style and its reference. After a YException it is null
// again and the result is false, which lets CreateStyle go on to the settings files.
bool YWindowsModule::CreateEmbeddedStyle(const YXmlItem& defaults) {
  YWindows* manager = YWindows::Get();
  YTexturedStyle* made = nullptr;
  try {
    auto library = std::make_unique<YResourceLibrary>();
    library->Read(*GetGlobals().resources.GetResource(YString("ystyle"))->OpenStream());
    // Created only once the library has been read, so a failed read leaves nothing to release.
    made = new YTexturedStyle();
    made->owner = this;
    manager->AddStyle(made);
    style = made;
    made->SetResources(std::move(library));
    // Has to come before LoadDefinition, so that the defaults are in the resources when the
    // definition loads.
    made->GetResources().MergeAttributes(defaults);
    made->LoadDefinition(manager->GetDefaultScale());
    return true;
  } catch (const YException&) {
    if (made != nullptr) manager->ReleaseStyle(made);
    style = nullptr;
    return false;
  }
}

YString YWindowsModule::GetStyleSettingsPath(bool own) const {
  return own ? GetDataPath_File_User(kStyleSettingsFile)
             : YDataFolders::GetDataPath_File_User(kStyleSettingsFile);
}

// True only when the module wants settings of its own but has no such file yet: the shared file
// was read, and the caller should lay its defaults over it. The source is noted after a successful
// load, 1 for own and 0 for shared; CreateStyle sets -1 when it falls back to the defaults.
bool YWindowsModule::LoadStyleSettings(YXmlItem& item) {
  if (ownStyleSettings) {
    const YString own = GetStyleSettingsPath(true);
    if (YFile::Exists(own)) {
      YXmlItem::LoadFromFile(item, own);
      styleSettingsSource = 1;
      return false;
    }
  }
  YXmlItem::LoadFromFile(item, GetStyleSettingsPath(false));
  styleSettingsSource = 0;
  return ownStyleSettings;
}

void YWindowsModule::WriteStyleSettings(YXmlItem& item) const {
  item.name = YString("StyleConfiguration");
  if (style != nullptr) SettingsOf(style).SaveSettings(item);
}

void YWindowsModule::SaveStyleSettings(int32_t own) {
  YXmlItem item;
  WriteStyleSettings(item);
  // Negative follows ownStyleSettings, 0 picks the shared path and a positive value the module's
  // own.
  const bool inOwnFolder = own < 0 ? ownStyleSettings : own != 0;
  YXmlItem::SaveXmlToFile(item, GetStyleSettingsPath(inOwnFolder), false);
}

YStyle* YWindowsModule::CreateStyle(const YXmlItem& defaults) {
  YWindows* manager = YWindows::Get();
  if (manager == nullptr) ThrowYException(YString("There is no window manager."));
  auto apply = [&](YXmlItem& settings) {
    if (style != nullptr) {
      ReloadStyle(style, settings, manager->GetDefaultScale());
    } else {
      style = manager->FindOrCreateStyle(settings);
    }
  };
  // A style made here is returned at once: no settings file is read and saveSettingsAfterStart
  // keeps its value.
  if (style == nullptr && CreateEmbeddedStyle(defaults)) return style;
  bool read = false;
  try {
    // The reload changes the style in place, so other holders must be split off first.
    if (style != nullptr) style = manager->MakeStyleUnique(style);
    YXmlItem settings;
    if (LoadStyleSettings(settings)) {
      // Defaults win over attributes of the same key from the shared file.
      for (const YXmlAttribute* a = defaults.attributes.first; a != nullptr; a = a->next)
        settings.SetAttribute(a->key, a->value);
    }
    apply(settings);
    read = true;
  } catch (const YException&) {
    styleSettingsSource = -1;
    try {
      YXmlItem fallback;
      // A copy, because apply takes an item it may change. If this fails too, a style held from
      // before stays in use; with none, the check below throws.
      fallback = defaults;
      apply(fallback);
    } catch (const YException&) {
    }
  }
  if (style == nullptr) {
    ThrowYException(YString(
        "No style couldn't be created. Ensure you have any fonts installed in your operating "
        "system. Consider reinstalling the software and/or operating system."));
  }
  if (read) saveSettingsAfterStart = false;
  return style;
}

bool YWindowsModule::EnsureWindowFitsTheScreen(YWindowControl* control, bool save, int32_t marginX,
                                               int32_t marginY) {
  YWindows* manager = YWindows::Get();
  YWindowSystem* system = manager != nullptr ? manager->GetWindowSystem() : nullptr;
  if (control == nullptr || system == nullptr) return false;
  const YRect work = system->GetWorkAreaAt(nullptr);
  // Both edges are inside, so 0 to 1919 is 1920 pixels; 64 bits keep the sums from overflowing.
  const int64_t workWidth = static_cast<int64_t>(work.right) - work.left + 1;
  const int64_t workHeight = static_cast<int64_t>(work.bottom) - work.top + 1;
  auto fits = [&] {
    // Restyled first, so that the size measured is the one the current style gives.
    control->Restyle();
    return int64_t{control->GetDisplayedWidth()} + marginX <= workWidth &&
           int64_t{control->GetDisplayedHeight()} + marginY <= workHeight;
  };
  if (fits()) return true;
  if (style == nullptr) return false;
  style = manager->MakeStyleUnique(style);
  YXmlItem settings;
  SettingsOf(style).SaveSettings(settings);
  const YHashedName resizeKey("Resize");
  const double resize = yxml::ReadDouble(settings, resizeKey, 1.0);
  // Counts the size in fifths: 1.0 is step 5, and 1.5 gives 7.5, which rounds to the even 8. The
  // negated test also sends NaN to 5, and the cap keeps the cast within int32_t.
  int32_t step =
      static_cast<int32_t>(std::nearbyint(!(resize >= 0.1) ? 5.0 : std::min(resize, 1e6) * 5.0));
  const int32_t lowest = manager->GetDefaultScale() < 1.5 ? 5 : 3;
  auto load = [&] {
    ReloadStyle(style, settings, manager->GetDefaultScale());
    manager->UpdateStyle(style);
    return fits();
  };
  // Ends because each pass lowers the step. At a default scale of 1, a size of 1.5 starts at step
  // 8 and tries 1.4, 1.2 and 1.0, then "Neon" once as the last resort. At a default scale of 2 the
  // sizes go down to 0.6.
  for (;;) {
    if (step <= lowest) {
      settings.SetAttribute(YHashedName("Style"), YVariant()).SetText(YString("Neon"));
      settings.SetAttribute(YHashedName("SetDefaultColors"), YVariant()).SetInt32(1);
      if (!load()) return false;
      break;
    }
    --step;
    settings.SetAttribute(resizeKey, YVariant()).SetDouble(0.2 * step);
    if (load()) break;
  }
  // Reached only when the window fits, so a failed attempt writes no file.
  if (save) SaveStyleSettings(-1);
  return true;
}
