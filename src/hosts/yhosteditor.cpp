// The editors' window system inside a host, the host's drive of it, the reported size and
// the key translation.
#include "hosts/yhosteditor.h"

#include <atomic>
#include <mutex>

#include "core/ytimer.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/plugineditor/yaudioplugineditor.h"
#include "gui/style/ytexturedstyle.h"
#include "gui/window/ywindows.h"
#include "gui/window/yx11windowsystem.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yaudioplugininterface.h"
#include "plugin/ycontrolevent.h"

namespace yhosteditor {
namespace {

std::mutex& SystemLock() {
  static std::mutex lock;
  return lock;
}

// The X11 system this layer made; null when it made none (a test's was installed, or no
// display opened).
YX11WindowSystem*& MadeSystem() {
  static YX11WindowSystem* system = nullptr;
  return system;
}

std::atomic<int32_t> g_drives{0};

// The host's virtual key as the editor's key code; 0 when it is not translated, 32 for the
// blank, which travels as a character.
int32_t TranslateVirtualKey(int32_t virtualKey) {
  switch (virtualKey) {
    case 1: return 8;                 // back
    case 2: return 9;                 // tab
    case 4: case 19: return 13;       // return, enter
    case 6: return 27;                // escape
    case 7: return 32;                // space
    case 8: case 16: return 34;       // next, page down
    case 9: return 35;                // end
    case 10: return 36;               // home
    case 11: return 37;               // left
    case 12: return 38;               // up
    case 13: return 39;               // right
    case 14: return 40;               // down
    case 15: return 33;               // page up
    case 18: return 42;               // print
    case 21: return 45;               // insert
    case 22: return 46;               // delete
    case 23: return 47;               // help
    default: return 0;
  }
}

}  // namespace

bool EnsureWindowSystem() {
  std::lock_guard<std::mutex> lock(SystemLock());
  if (YWindows* manager = YWindows::Get()) manager->SetHostDriven();
  if (GetWindowSystem() != nullptr) return true;
  // None is installed: one made before went with the window manager that owned it.
  auto* system = new YX11WindowSystem();
  if (!system->IsConnected()) {
    delete system;
    return false;
  }
  // Installed by its construction; the window manager takes it over when the first editor's
  // GUI starts. The connection stays for the process (closing it would unload the OpenGL
  // driver under its own allocations).
  MadeSystem() = system;
  return true;
}

int ConnectionFd() {
  YX11WindowSystem* system = MadeSystem();
  return system != nullptr && GetWindowSystem() == system ? system->ConnectionFd() : -1;
}

void Drive() {
  YWindowSystem* installed = GetWindowSystem();
  if (installed == nullptr) return;
  YX11WindowSystem* system = MadeSystem();
  if (system != nullptr && installed == system) {
    if (!system->IsGuiThread()) return;
    GuardedRun("yhosteditor::Drive", [&] {
      system->DispatchPending();
      // The host's timer is the GUI timer's clock here: the timer descriptor is not watched.
      YTimer::RunDueTimers();
    });
    return;
  }
  GuardedRun("yhosteditor::Drive", [&] {
    YTimer::RunDueTimers();
    installed->PumpMessages();
  });
}

void BeginDrive() {
  g_drives.fetch_add(1, std::memory_order_acq_rel);
  if (YWindows* manager = YWindows::Get()) manager->BeginHostDrive();
}

void EndDrive() {
  if (g_drives.load(std::memory_order_acquire) <= 0) return;
  g_drives.fetch_sub(1, std::memory_order_acq_rel);
  if (YWindows* manager = YWindows::Get()) manager->EndHostDrive();
}

int32_t DriveCount() { return g_drives.load(std::memory_order_acquire); }

bool EmbedEditor(YAudioPlugin* plugin, YAudioPluginInterface* host, void* parent) {
  if (plugin == nullptr || parent == nullptr || !EnsureWindowSystem() || !plugin->CreateEditor()) {
    return false;
  }
  struct Guard {
    YAudioPluginInterface* host;
    bool taken;
    ~Guard() {
      if (taken) host->EndEditorResize();
    }
  } guard{host, host->BeginEditorResize()};
  YAudioPluginEditor* root = plugin->EditorRoot.get();
  // The size the host was told; the new native window starts without one.
  const int32_t reportedWidth = root->GetDisplayedWidth();
  const int32_t reportedHeight = root->GetDisplayedHeight();
  plugin->ShowEditor(0);
  root->SetNativeParent(parent);
  plugin->SetEditorVisible(true);
  plugin->RestoreEditorSize(true);
  int32_t width = root->GetDisplayedWidth();
  int32_t height = root->GetDisplayedHeight();
  if (width <= 0 || height <= 0) {
    width = reportedWidth;
    height = reportedHeight;
  }
  if (width > 0 && height > 0) root->GetSystem()->RequestSize(root, width, height);
  // The controls are placed for the size the window now has.
  root->Relayout();
  root->GetSystem()->Show(root);
  // Shown, the editor is the active window, as a shown framework window is: an editor that
  // takes the host's keys would otherwise open dimmed until it was clicked.
  root->ActivateWindow();
  return true;
}

void EnsureScaledStyle(YAudioPlugin* plugin) {
  if (plugin == nullptr || plugin->EditorRoot == nullptr) return;
  YAudioPluginEditor* root = plugin->EditorRoot.get();
  auto* style = dynamic_cast<YTexturedStyle*>(root->GetStyle());
  YWindows* manager = YWindows::Get();
  if (style == nullptr || manager == nullptr || root->GetSystem() == nullptr) return;
  style->GetStyleForScale(root->GetSystem()->GetScale(root), manager->GetDefaultScale());
}

bool GetEditorExtent(YAudioPlugin* plugin, int32_t& width, int32_t& height) {
  if (plugin == nullptr || plugin->EditorRoot == nullptr) return false;
  const YAudioPluginEditor* root = plugin->EditorRoot.get();
  width = root->GetDisplayedWidth();
  height = root->GetDisplayedHeight();
  if (width <= 4) width = 0;
  if (height <= 4) height = 0;
  return true;
}

bool ProcessVSTKeyDown(int32_t character, int32_t virtualKey, YControl* root, bool down) {
  return GuardedCall("ProcessVSTKeyDown", false, [&] {
    if (root == nullptr) return false;
    const uint8_t modifiers = root->GetModifierKeys();
    const YPoint position = root->GetMousePosition();
    auto send = [&](int32_t type, int32_t key, char16_t text) {
      YControlEvent event;
      event.sender = root;
      event.type = type;
      event.position = position;
      event.modifiers = modifiers;
      event.key = key;
      event.character = text;
      return root->SendEvent(event) != 0;
    };
    int32_t ch = character;
    if (ch == 0) {
      const int32_t key = TranslateVirtualKey(virtualKey);
      if (key == 0) return false;
      if (key != 32) return send(down ? YControlEvent::kKeyDown : YControlEvent::kKeyUp, key, 0);
      ch = 32;
    } else if (ch == 8 || ch == 13) {
      return send(down ? YControlEvent::kKeyDown : YControlEvent::kKeyUp, ch, 0);
    }
    const bool shift = (modifiers & YControlEvent::kShift) != 0;
    if (shift && ch >= 'a' && ch <= 'z') {
      ch -= 'a' - 'A';
    } else if (shift && ch >= '0' && ch <= '9') {
      ch = static_cast<unsigned char>(")!@#$%^&*("[ch - '0']);
    } else if (!shift && ch >= 'A' && ch <= 'Z') {
      ch += 'a' - 'A';
    }
    bool handled = false;
    // The whole 16-bit character reaches the editor: cut to a signed byte, every character
    // past ASCII would arrive as another one.
    if (down) handled = send(YControlEvent::kCharacter, 0, static_cast<char16_t>(ch & 0xFFFF));
    int32_t key = 0;
    if (ch >= 'a' && ch <= 'z') {
      key = ch - ('a' - 'A');
    } else if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) {
      key = ch;
    } else {
      return handled;
    }
    const bool keyHandled = send(down ? YControlEvent::kKeyDown : YControlEvent::kKeyUp, key, 0);
    return keyHandled || handled;
  });
}

}  // namespace yhosteditor
