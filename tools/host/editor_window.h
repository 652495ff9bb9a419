#pragma once
// The host's editor window: an X11 top-level that a plug-in's editor is embedded in, and the
// host's own run loop around it (descriptors and timers a VST3 view registers, the idle call
// a VST2 editor needs), with screenshots of the window's pixels as PNG files.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host {

class EditorWindow {
 public:
  // Opens the display DISPLAY names and a top-level window titled title; HostError when the
  // display does not open.
  explicit EditorWindow(const std::string& title);
  ~EditorWindow();
  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;

  // The X window the editor is embedded in.
  unsigned long Xid() const { return window_; }
  void* Display() const { return display_; }
  // The window's size: first when the editor says how large it is, later when the plug-in
  // asks for another (VST3 resizeView, VST2 audioMasterSizeWindow). Each is logged.
  void Resize(int width, int height);
  void Show();

  // ---- the run loop ----
  using Callback = std::function<void()>;
  // A descriptor whose readability calls back; the key names the registration.
  void AddDescriptor(const void* key, int fd, Callback callback);
  void RemoveDescriptor(const void* key);
  void AddTimer(const void* key, int milliseconds, Callback callback);
  void RemoveTimer(const void* key);
  int DescriptorCount() const { return static_cast<int>(descriptors_.size()); }
  int TimerCount() const { return static_cast<int>(timers_.size()); }
  // Runs the loop for seconds, with idle called every idleMilliseconds (none when 0).
  void Run(double seconds, int idleMilliseconds, const Callback& idle);

  // The window's pixels, with the embedded editor's, as a PNG file; HostError on failure.
  void Screenshot(const std::string& path);

 private:
  struct Descriptor {
    const void* key;
    int fd;
    Callback callback;
  };
  struct Timer {
    const void* key;
    int period;
    int64_t next;
    Callback callback;
  };
  void HandleOwnEvents();

  void* display_ = nullptr;
  unsigned long window_ = 0;
  std::vector<Descriptor> descriptors_;
  std::vector<Timer> timers_;
};

}  // namespace host
