#include "gui/window/yx11windowsystem.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "core/yexception.h"
#include "core/ymemorybuffer.h"
#include "core/ytimer.h"
#include "gui/draw/ydraweropengl.h"
#include "gui/style/ycursorimage.h"
#include "gui/style/ystyle.h"
#include "gui/window/ycontrolhelp.h"
#include "gui/window/yeditdialog.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/ymanualmode.h"
#include "gui/window/ymessagebox.h"
#include "gui/window/ywindows.h"
#include "x11/display_scale.h"
#include "x11/monitors.h"
#include "x11/pointer.h"
#include "x11/window.h"
// Xlib last: its macros (None, Bool, Status) would rename names of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// X errors arrive on the connection later than the request that caused them; they are
// counted (a window that went away under a request is no reason to end the process, which
// Xlib's own handler does).
std::atomic<int32_t> g_xErrors{0};
int CountXError(Display*, XErrorEvent*) {
  g_xErrors.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

std::string Utf8Of(const YString& text) {
  YMemoryBuffer bytes = YString::ToUtf8(text, false);
  std::string out(reinterpret_cast<const char*>(bytes.data), static_cast<size_t>(bytes.size));
  bytes.Clear();
  return out;
}

Display* Dpy(void* display) { return static_cast<Display*>(display); }

// At most this many X events run in one pump, so a flood of motion cannot hold the loop.
constexpr int32_t kEventsPerPump = 256;

}  // namespace

YDrawer* YX11OpenGLSetup::SetUp(void* nativeWindow, int32_t) {
  auto drawer = std::make_unique<YDrawerOpenGL>();
  if (!drawer->CreateWindowContext(display_, reinterpret_cast<uintptr_t>(nativeWindow))) {
    lastError_ = drawer->GetLastError();
    ThrowYException(YString::ConstructFromAscii(lastError_.c_str()));
  }
  lastError_.clear();
  return drawer.release();
}

void YX11OpenGLSetup::TearDown(YDrawer* drawer) { delete drawer; }

int32_t YX11WindowSystem::GetXErrorCount() { return g_xErrors.load(std::memory_order_relaxed); }

YX11WindowSystem::YX11WindowSystem(const char* displayName)
    : guiThread_(std::this_thread::get_id()) {
  display_ = XOpenDisplay(displayName);
  if (display_ == nullptr) return;
  XSetErrorHandler(&CountXError);
  Display* display = Dpy(display_);
  loop_ = std::make_unique<platform::x11::EventLoop>(ConnectionNumber(display));
  loop_->SetTimer(kTickMilliseconds);
  clipboard_ = std::make_unique<platform::x11::Clipboard>(display_);
  dropTarget_ = std::make_unique<platform::x11::DropTarget>(display_);
  touchInput_ = std::make_unique<platform::x11::TouchInput>(display_);
  deleteWindow_ = platform::x11::DeleteWindowAtom(display_);
  wmState_ = platform::x11::WmStateAtom(display_);
  if (yopengl::GetSetup() == nullptr) {
    openGLSetup_ = std::make_unique<YX11OpenGLSetup>(display_);
    yopengl::SetSetup(openGLSetup_.get());
  }
  // One monitor: the screen, at the scale the desktop set for it.
  const int screen = DefaultScreen(display);
  const YRect bounds{0, 0, DisplayWidth(display, screen) - 1, DisplayHeight(display, screen) - 1};
  monitors = {YHeadlessMonitor{bounds, bounds, platform::x11::DisplayScale(display_)}};
  workArea = bounds;
  RefreshMonitors();
}

YX11WindowSystem::~YX11WindowSystem() {
  while (!natives_.empty()) DestroyNative(natives_.begin()->first);
  for (unsigned long& cursor : systemCursors_) {
    platform::x11::FreeCursor(display_, cursor);
    cursor = 0;
  }
  // The cursors filed on images are the server's to free with the connection from here on.
  connectionAlive_.reset();
  clipboard_.reset();
  dropTarget_.reset();
  touchInput_.reset();
  if (openGLSetup_ != nullptr && yopengl::GetSetup() == openGLSetup_.get())
    yopengl::SetSetup(nullptr);
  loop_.reset();
  // Closing it would unload Mesa's driver, whose own allocations would then outlive their
  // code, and the OpenGL drawer's hidden global context stays on it.
  if (display_ != nullptr && !openGLUsed_) XCloseDisplay(Dpy(display_));
}

unsigned long YX11WindowSystem::GetXWindow(const YWindowControl* control) const {
  const auto found = natives_.find(const_cast<YWindowControl*>(control));
  return found != natives_.end() ? found->second.window : 0;
}

YX11WindowSystem::Native* YX11WindowSystem::NativeOf(const YWindowControl* control) {
  const auto found = natives_.find(const_cast<YWindowControl*>(control));
  return found != natives_.end() ? &found->second : nullptr;
}

YWindowControl* YX11WindowSystem::ControlOf(unsigned long window) const {
  const auto found = byWindow_.find(window);
  return found != byWindow_.end() ? found->second : nullptr;
}

void YX11WindowSystem::GetInfo(YString& name, YString& info) {
  name = YString("X11");
  info = YString();
  if (display_ == nullptr) return;
  // The display's name is ASCII (host:display.screen).
  info = YString::ConstructFromAscii(DisplayString(Dpy(display_)));
}

void YX11WindowSystem::Initialize(YWindows* manager) {
  guiThread_ = std::this_thread::get_id();
  YHeadlessWindowSystem::Initialize(manager);
}

uintptr_t YX11WindowSystem::NewHandle(YWindowControl*) { return pendingWindow_; }

int32_t YX11WindowSystem::CreateNativeWindow(YWindowControl* control, int32_t mode, bool popup) {
  makingPopup_ = popup;
  const int32_t made = YHeadlessWindowSystem::CreateNativeWindow(control, mode, popup);
  makingPopup_ = false;
  return made;
}

void YX11WindowSystem::CreateWindow(YWindowControl* control, const YString& title, int32_t options,
                                    int32_t x, int32_t y, int32_t width, int32_t height,
                                    bool toolWindow) {
  if (control == nullptr) return;
  if (GetWindowData(control) != nullptr) DestroyWindow(control);
  unsigned long window = 0;
  if (display_ != nullptr) {
    platform::x11::WindowParameters parameters;
    parameters.x = toolWindow ? 0 : x;
    parameters.y = toolWindow ? 0 : y;
    parameters.width = std::max(width, 1);
    parameters.height = std::max(height, 1);
    parameters.utility = (options & 0xFF) == 0;
    parameters.popup = makingPopup_;
    parameters.title = Utf8Of(title);
    std::string error;
    window = platform::x11::CreateNativeWindow(display_, parameters, error);
  }
  // Without a native window the record says the system is out of resources, as it would
  // when any other window system fails to make one.
  if (window == 0) windowCreationFails = true;
  pendingWindow_ = window;
  YHeadlessWindowSystem::CreateWindow(control, title, options, x, y, width, height, toolWindow);
  pendingWindow_ = 0;
  const YHeadlessWindowData* data = GetWindowData(control);
  if (window == 0) return;
  if (data == nullptr || data->handle != window) {
    XDestroyWindow(Dpy(display_), window);
    return;
  }
  if (data->openGLDrawer != nullptr) openGLUsed_ = true;
  Native& native = natives_[control];
  native.window = window;
  native.managed = !makingPopup_;
  native.surface = std::make_unique<YX11PresentSurface>(display_, window);
  native.procedure = std::make_unique<YX11WindowProcedure>();
  native.procedure->OpenInputContext(display_, window);
  // Files can be dropped on every window; whether its controls take them is asked per drag.
  dropTarget_->MarkAware(window);
  native.touch = std::make_unique<YTouchInput>();
  touchInput_->Select(window);
  byWindow_[window] = control;
  XFlush(Dpy(display_));
}

void YX11WindowSystem::DestroyNative(YWindowControl* control) {
  Native* native = NativeOf(control);
  if (native == nullptr) return;
  Display* display = Dpy(display_);
  if (capture_ == control) {
    platform::x11::ReleasePointer(display_);
    capture_ = nullptr;
  }
  const unsigned long window = native->window;
  const bool gone = native->gone;
  native->surface.reset();
  native->procedure.reset();
  byWindow_.erase(window);
  natives_.erase(control);
  if (gone) return;
  // The server destroys the child windows with this one: their records must not destroy
  // them again, nor show anything in them.
  for (bool more = true; more;) {
    more = false;
    for (auto& [other, otherNative] : natives_) {
      const YHeadlessWindowData* data = GetWindowData(other);
      if (otherNative.gone || data == nullptr || data->parentWindow == nullptr) continue;
      const Native* up = NativeOf(data->parentWindow);
      if (data->parentWindow != control && (up == nullptr || !up->gone)) continue;
      otherNative.gone = true;
      otherNative.mapped = false;
      byWindow_.erase(otherNative.window);
      more = true;
    }
  }
  XDestroyWindow(display, window);
  XFlush(display);
}

void YX11WindowSystem::DestroyWindow(YWindowControl* control) {
  // The record goes first: an OpenGL drawer's context is torn down while its window exists.
  YHeadlessWindowSystem::DestroyWindow(control);
  DestroyNative(control);
}

void YX11WindowSystem::Sync() {
  if (display_ != nullptr) XSync(Dpy(display_), False);
}

void YX11WindowSystem::SetParentWindow(YWindowControl* control, YWindowControl* parent,
                                       bool apply) {
  YHeadlessWindowSystem::SetParentWindow(control, parent, apply);
  Native* native = NativeOf(control);
  Native* parentNative = parent != nullptr ? NativeOf(parent) : nullptr;
  if (!apply || native == nullptr || parentNative == nullptr) return;
  // The record's place counts from the parent's corner from here on.
  const YRect rect = GetRect(control);
  XReparentWindow(Dpy(display_), native->window, parentNative->window, rect.left, rect.top);
  if (native->mapped) XMapWindow(Dpy(display_), native->window);
  XFlush(Dpy(display_));
}

void YX11WindowSystem::SetNativeParent(YWindowControl* control, void* parent, int32_t option) {
  YHeadlessWindowSystem::SetNativeParent(control, parent, option);
  Native* native = NativeOf(control);
  if (native == nullptr) return;
  Display* display = Dpy(display_);
  const Window host = parent != nullptr ? static_cast<Window>(reinterpret_cast<uintptr_t>(parent))
                                        : DefaultRootWindow(display);
  // Inside the host the editor sits at the host's corner; back on the root it keeps its place.
  const YRect rect = GetRect(control);
  const int32_t x = parent != nullptr ? 0 : rect.left;
  const int32_t y = parent != nullptr ? 0 : rect.top;
  XReparentWindow(display, native->window, host, x, y);
  if (native->mapped) XMapWindow(display, native->window);
  XFlush(display);
  // The record keeps the screen place: inside the host, the host's corner.
  YPoint corner;
  if (parent != nullptr && RootPosition(host, corner))
    YHeadlessWindowSystem::SetPosition(control, corner);
}

bool YX11WindowSystem::ResizeHostWindow(YWindowControl* control, int32_t width, int32_t height) {
  const YHeadlessWindowData* data = GetWindowData(control);
  if (display_ == nullptr || data == nullptr || data->foreignParent == nullptr || width < 1 ||
      height < 1) {
    return false;
  }
  const Window host = static_cast<Window>(reinterpret_cast<uintptr_t>(data->foreignParent));
  XResizeWindow(Dpy(display_), host, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(Dpy(display_));
  return true;
}

bool YX11WindowSystem::RootPosition(unsigned long window, YPoint& position) {
  Display* display = Dpy(display_);
  Window child = 0;
  int x = 0;
  int y = 0;
  if (XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) == 0)
    return false;
  position = YPoint{x, y};
  return true;
}

YPoint YX11WindowSystem::PlaceInParent(YWindowControl* control, YPoint place) {
  const YHeadlessWindowData* data = GetWindowData(control);
  if (data == nullptr || data->parentWindow != nullptr || data->foreignParent == nullptr)
    return place;
  YPoint corner;
  const Window host = static_cast<Window>(reinterpret_cast<uintptr_t>(data->foreignParent));
  if (!RootPosition(host, corner)) return place;
  return YPoint{place.x - corner.x, place.y - corner.y};
}

void YX11WindowSystem::SetTitle(YWindowControl* control, const YString& title) {
  YHeadlessWindowSystem::SetTitle(control, title);
  Native* native = NativeOf(control);
  if (native == nullptr) return;
  const std::string utf8 = Utf8Of(title);
  Xutf8SetWMProperties(Dpy(display_), native->window, utf8.c_str(), utf8.c_str(), nullptr, 0,
                       nullptr, nullptr, nullptr);
  XFlush(Dpy(display_));
}

void YX11WindowSystem::SetPosition(YWindowControl* control, YPoint position) {
  YHeadlessWindowSystem::SetPosition(control, position);
  Native* native = NativeOf(control);
  if (native == nullptr) return;
  const YRect rect = GetRect(control);
  const YPoint place = PlaceInParent(control, YPoint{rect.left, rect.top});
  XMoveWindow(Dpy(display_), native->window, place.x, place.y);
  XFlush(Dpy(display_));
}

void YX11WindowSystem::SetRect(YWindowControl* control, YRect rect) {
  YHeadlessWindowSystem::SetRect(control, rect);
  if (Native* native = NativeOf(control)) ApplyRecordRect(control, *native);
}

void YX11WindowSystem::RequestSize(YWindowControl* control, int32_t width, int32_t height) {
  YHeadlessWindowSystem::RequestSize(control, width, height);
  if (Native* native = NativeOf(control)) ApplyRecordRect(control, *native);
}

void YX11WindowSystem::ApplySizeHints(YWindowControl* control, Native& native) {
  const YHeadlessWindowData* data = GetWindowData(control);
  if (!native.managed || data == nullptr || data->parentWindow != nullptr ||
      data->foreignParent != nullptr) {
    return;
  }
  const YExtent minimal{std::max(control->minimalSize.x, 1), std::max(control->minimalSize.y, 1)};
  // A side that does not resize keeps the size it has.
  const auto limits = [](bool resizable, int32_t size, int32_t low, int32_t high) {
    if (!resizable) return std::pair<int32_t, int32_t>{std::max(size, low), std::max(size, low)};
    return std::pair<int32_t, int32_t>{low, std::max(high, low)};
  };
  const YRect rect = data->rect;
  const auto x = limits(control->flags.resizableX != 0, rect.right - rect.left + 1, minimal.x,
                        control->maximalSize.x);
  const auto y = limits(control->flags.resizableY != 0, rect.bottom - rect.top + 1, minimal.y,
                        control->maximalSize.y);
  const std::array<int32_t, 4> hints{x.first, y.first, x.second, y.second};
  if (hints == native.sizeHints) return;
  native.sizeHints = hints;
  platform::x11::SetSizeHints(display_, native.window, rect.left, rect.top,
                              rect.right - rect.left + 1, rect.bottom - rect.top + 1, x.first,
                              y.first, x.second, y.second);
}

bool YX11WindowSystem::TakeOwnRequest(Native& native, int32_t width, int32_t height) {
  const auto found = std::find(native.requests.begin(), native.requests.end(),
                               std::pair<int32_t, int32_t>{width, height});
  if (found == native.requests.end()) return false;
  // The server answers the requests in order: the older ones were answered already.
  native.requests.erase(native.requests.begin(), found + 1);
  return true;
}

void YX11WindowSystem::ApplyRecordRect(YWindowControl* control, Native& native) {
  ++rectsApplied_;
  const YRect now = GetRect(control);
  const auto width = static_cast<unsigned>(std::max(now.right - now.left + 1, 1));
  const auto height = static_cast<unsigned>(std::max(now.bottom - now.top + 1, 1));
  native.requests.emplace_back(static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (native.requests.size() > kRequestsKept) native.requests.pop_front();
  ApplySizeHints(control, native);
  const YHeadlessWindowData* data = GetWindowData(control);
  if (data != nullptr && data->toolWindow) {
    // The editor's place in its host is the host's to choose.
    XResizeWindow(Dpy(display_), native.window, width, height);
  } else {
    const YPoint place = PlaceInParent(control, YPoint{now.left, now.top});
    XMoveResizeWindow(Dpy(display_), native.window, place.x, place.y, width, height);
  }
  XFlush(Dpy(display_));
}

void YX11WindowSystem::Maximize(YWindowControl* control) {
  const bool was = IsMaximized(control);
  YHeadlessWindowSystem::Maximize(control);
  Native* native = NativeOf(control);
  if (native == nullptr || was || !IsMaximized(control)) return;
  platform::x11::SetMaximizedState(display_, native->window, true, native->mapped);
  ApplyRecordRect(control, *native);
}

void YX11WindowSystem::Restore(YWindowControl* control) {
  const bool minimized = IsMinimized(control);
  const bool maximized = IsMaximized(control);
  YHeadlessWindowSystem::Restore(control);
  Native* native = NativeOf(control);
  if (native == nullptr) return;
  if (maximized && !IsMaximized(control))
    platform::x11::SetMaximizedState(display_, native->window, false, native->mapped);
  if (minimized) {
    // An iconified window comes back by being mapped again.
    if (native->mapped) XMapRaised(Dpy(display_), native->window);
  } else if (maximized) {
    ApplyRecordRect(control, *native);
  }
  XFlush(Dpy(display_));
}

void YX11WindowSystem::Minimize(YWindowControl* control) {
  YHeadlessWindowSystem::Minimize(control);
  Native* native = NativeOf(control);
  if (native == nullptr || !IsMinimized(control) || !native->mapped) return;
  platform::x11::Iconify(display_, native->window);
  XFlush(Dpy(display_));
}

void YX11WindowSystem::DrawDragFrame(YWindowControl* control, int32_t x, int32_t y, int32_t width,
                                     int32_t height) {
  YHeadlessWindowSystem::DrawDragFrame(control, x, y, width, height);
  if (display_ == nullptr) return;
  platform::x11::InvertScreenFrame(display_, x, y, width, height);
  XFlush(Dpy(display_));
}

void YX11WindowSystem::Show(YWindowControl* control) {
  if (!OnGuiThread()) {
    // Only the GUI thread touches the connection: the show runs there, woken by the post.
    PostCall([this, control] { Show(control); });
    return;
  }
  YHeadlessWindowSystem::Show(control);
  Native* native = NativeOf(control);
  if (native == nullptr || !IsVisible(control)) return;
  // A menu is made as any window and known as one only now: no manager may place or frame
  // it, which the server decides when the window is mapped.
  const YHeadlessWindowData* data = GetWindowData(control);
  if (!native->mapped && data->parentWindow == nullptr && data->foreignParent == nullptr &&
      control->controlType == kControlMenu) {
    platform::x11::SetOverrideRedirect(display_, native->window, true);
    native->managed = false;
  }
  native->mapped = true;
  XMapRaised(Dpy(display_), native->window);
  XFlush(Dpy(display_));
}

void YX11WindowSystem::Hide(YWindowControl* control) {
  YHeadlessWindowSystem::Hide(control);
  Native* native = NativeOf(control);
  if (native == nullptr) return;
  if (capture_ == control) SetCapture(control, false);
  native->mapped = false;
  XUnmapWindow(Dpy(display_), native->window);
  XFlush(Dpy(display_));
}

void YX11WindowSystem::Activate(YWindowControl* control) {
  YHeadlessWindowSystem::Activate(control);
  Native* native = NativeOf(control);
  if (native == nullptr) return;
  const YHeadlessWindowData* data = GetWindowData(control);
  if (data != nullptr && data->foreignParent != nullptr) {
    const Window host = static_cast<Window>(reinterpret_cast<uintptr_t>(data->foreignParent));
    platform::x11::RaiseTopLevel(display_, host);
  }
  if (focusWindow != control) {
    XFlush(Dpy(display_));
    return;
  }
  // The focus can go only to a window the server shows.
  XWindowAttributes attributes;
  if (XGetWindowAttributes(Dpy(display_), native->window, &attributes) == 0 ||
      attributes.map_state != IsViewable) {
    return;
  }
  XSetInputFocus(Dpy(display_), native->window, RevertToParent, CurrentTime);
  XFlush(Dpy(display_));
}

bool YX11WindowSystem::FocusIsOurs() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(Dpy(display_), &focus, &revert);
  return focus != 0 && focus != PointerRoot && ControlOf(focus) != nullptr;
}

void YX11WindowSystem::RefreshMonitors() {
  if (display_ == nullptr) return;
  std::vector<platform::x11::MonitorArea> read = platform::x11::ReadMonitorAreas(display_);
  if (read.empty()) return;
  const double monitorScale =
      monitors.empty() ? platform::x11::DisplayScale(display_) : monitors[0].scale;
  monitors.clear();
  for (const platform::x11::MonitorArea& area : read) {
    const YRect bounds{area.x, area.y, area.x + area.width - 1, area.y + area.height - 1};
    const YRect work{area.workX, area.workY, area.workX + area.workWidth - 1,
                     area.workY + area.workHeight - 1};
    monitors.push_back(YHeadlessMonitor{bounds, work, monitorScale});
  }
  workArea = monitors.front().work;
}

YWorkArea YX11WindowSystem::GetWorkArea(YWindowControl* control) {
  RefreshMonitors();
  return YHeadlessWindowSystem::GetWorkArea(control);
}

YRect YX11WindowSystem::GetWorkAreaAt(const YPoint* point) {
  RefreshMonitors();
  return YHeadlessWindowSystem::GetWorkAreaAt(point);
}

// ---- painting ----

void YX11WindowSystem::PaintWindow(YWindowControl* control, YRect rect) {
  const YHeadlessWindowData* data = GetWindowData(control);
  if (auto* openGL = data != nullptr ? dynamic_cast<YDrawerOpenGL*>(data->openGLDrawer) : nullptr) {
    // One frame of the OpenGL drawer, the whole window when its last frame's pixels are gone.
    int32_t width = 0;
    int32_t height = 0;
    GetSize(control, width, height);
    if (width <= 0 || height <= 0 || rect.IsEmpty()) return;
    if (openGL->BeginFrame(width, height)) rect = YRect{0, 0, width - 1, height - 1};
    YHeadlessWindowSystem::PaintWindow(control, rect);
    openGL->SetInactiveOverlay(InactiveOverlay(control));
    openGL->EndFrame();
    XFlush(Dpy(display_));
    // A driver may learn of a new window size only from the frame it was shown with, and
    // draws that frame at the old size: a popup sized just before it was mapped showed
    // only its first corner. The frame after it reaches the whole window.
    Native* native = NativeOf(control);
    if (native != nullptr && native->mapped &&
        (native->frameWidth != width || native->frameHeight != height)) {
      native->frameWidth = width;
      native->frameHeight = height;
      Invalidate(control, nullptr);
    }
    return;
  }
  const int32_t before = data != nullptr ? data->paints : 0;
  YHeadlessWindowSystem::PaintWindow(control, rect);
  Native* native = NativeOf(control);
  if (native == nullptr || data == nullptr || data->paints == before) return;
  // An OpenGL window shows its frame through its own context.
  if (data->openGLDrawer != nullptr || !native->mapped) return;
  native->surface->Present(data->backBuffer, data->lastPaint);
  XFlush(Dpy(display_));
}

YColor YX11WindowSystem::InactiveOverlay(YWindowControl* control) {
  bool childOpen = false;
  for (const auto& [other, native] : natives_) {
    const YHeadlessWindowData* data = GetWindowData(other);
    if (data == nullptr || data->parentWindow != control || !IsVisible(other)) continue;
    int32_t width = 0;
    int32_t height = 0;
    GetSize(other, width, height);
    childOpen = childOpen || (width > 0 && height > 0);
  }
  const bool inactive =
      control->flags.windowActive == 0 &&
      (control->flags.embedded == 0 || ygpu::Settings().EnablePluginKeyboardInput);
  if (!childOpen && !inactive) return 0;
  YStyle* style = control->GetStyle();
  return style != nullptr ? style->GetOverlayColor() : 0;
}

// ---- the loops ----

void YX11WindowSystem::Wake() {
  if (loop_ != nullptr) loop_->Wake();
}

bool YX11WindowSystem::HandleXEvent(void* nativeEvent) {
  XEvent& event = *static_cast<XEvent*>(nativeEvent);
  if (clipboard_ != nullptr && clipboard_->HandleEvent(&event)) return true;
  if (event.type == GenericEvent) {
    // The input extension's events name their window inside their own data.
    platform::x11::TouchReport report;
    if (touchInput_ == nullptr || !touchInput_->Decode(&event, report)) return false;
    YWindowControl* touched = ControlOf(report.window);
    if (touched == nullptr) return false;
    if (ManualLetsThrough(touched)) HandleTouch(touched, report);
    return true;
  }
  YWindowControl* control = ControlOf(event.xany.window);
  if (control == nullptr) return false;
  // While another window is exported to the manual, this one only follows the server: its
  // input goes, and what is exposed waits as a paint for after the export.
  if (!ManualLetsThrough(control) && event.type != Expose && event.type != ConfigureNotify &&
      event.type != PropertyNotify) {
    return true;
  }
  if ((event.type == ClientMessage || event.type == SelectionNotify) && HandleDrop(control, &event))
    return true;
  Native* native = NativeOf(control);
  // A grab that ends while the control tree still holds the capture was taken from it; the
  // end of an earlier grab, which the server reported before the capture began, was not.
  const bool sinceCapture = capture_ == control && event.xany.serial >= captureSerial_;
  if ((event.type == EnterNotify || event.type == LeaveNotify) &&
      event.xcrossing.mode == NotifyUngrab && sinceCapture) {
    CaptureLost(control);
  }
  switch (event.type) {
    case Expose: {
      const XExposeEvent& e = event.xexpose;
      const YRect exposed{e.x, e.y, e.x + e.width - 1, e.y + e.height - 1};
      Invalidate(control, &exposed);
      return true;
    }
    case ConfigureNotify: {
      const XConfigureEvent& c = event.xconfigure;
      // The record follows what the server did; the window is already there. The event's
      // place counts from the X parent: that is the record's own only for a child of one of
      // our windows. A window manager's synthetic event counts from the root; a real one of a
      // managed top-level counts from the manager's frame, and one of an editor embedded in a
      // host counts from the host's window, so those ask the server where the root sees it.
      YPoint place{c.x, c.y};
      const YHeadlessWindowData* data = GetWindowData(control);
      const bool ownChild = data != nullptr && data->parentWindow != nullptr;
      if (!ownChild && c.send_event == 0 && !RootPosition(native->window, place)) return true;
      if (data == nullptr) return true;
      const YRect was = data->rect;
      const bool ours = TakeOwnRequest(*native, c.width, c.height);
      YHeadlessWindowSystem::SetPosition(control, place);
      const bool resized = was.right - was.left + 1 != c.width || was.bottom - was.top + 1 != c.height;
      // Only a window manager sizes a top-level of ours from outside; popups are ours alone.
      const bool managed = native->managed && !ownChild && data->foreignParent == nullptr;
      if (resized && !ours && managed && control->flags.windowLaidOut != 0) {
        // Someone else (the window manager, the user at its frame) sized the window: the
        // control takes the size within its limits and lays itself out, which sizes the
        // window back when it went below its minimal size.
        const uint64_t before = rectsApplied_;
        std::lock_guard<std::recursive_mutex> guard(GuiMessageLock());
        // The layout puts the window where the control says it is.
        control->position = place;
        try {
          control->SetSizeLimited(c.width, c.height);
        } catch (const YException&) {
          // A failing layout keeps the size the server gave.
        }
        if (rectsApplied_ != before || GetWindowData(control) == nullptr) return true;
      } else if (!resized) {
        return true;
      }
      YHeadlessWindowSystem::SetRect(
          control, YRect{place.x, place.y, place.x + c.width - 1, place.y + c.height - 1});
      return true;
    }
    case UnmapNotify:
      // The server ends a capture whose window stops being shown.
      if (sinceCapture) CaptureLost(control);
      return true;
    case PropertyNotify: {
      // The manager iconified the window or brought it back, however it was asked to.
      bool iconic = false;
      YHeadlessWindowData* data = GetWindowData(control);
      if (event.xproperty.atom == wmState_ && data != nullptr &&
          platform::x11::ReadIconicState(display_, native->window, iconic)) {
        data->minimized = iconic;
      }
      return true;
    }
    case FocusIn:
    case FocusOut: {
      // A grab's focus changes are no change of the window's focus. Nor are the pointer's
      // while the focus is the pointer root (no window manager, an editor in a host that never
      // took the focus): a popup that opens under the pointer and takes the focus first loses
      // the pointer's, which would cancel it at once.
      if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab ||
          event.xfocus.detail == NotifyPointer) {
        return true;
      }
      const bool gained = event.type == FocusIn;
      // A popup that closes when it loses the activation keeps it while its modal loop
      // comes up: the focus is still on its way to it.
      if (!gained && control->flags.popup != 0 && control->flags.closeWhenDeactivated != 0 &&
          GetMillisecondTime() - modalLoopStart < kFocusLossGuardMilliseconds) {
        return true;
      }
      if (gained) {
        focusWindow = control;
      } else {
        if (focusWindow == control) focusWindow = nullptr;
        // Another program took the focus: no framework window is active any more.
        if (GetActiveWindow() == control && !FocusIsOurs()) SetActiveWindowRecord(nullptr);
      }
      YControlEvent activation;
      activation.type = YControlEvent::kActivation;
      activation.activated = gained ? 1 : 0;
      DispatchInput(control, activation);
      return true;
    }
    case ClientMessage:
      if (static_cast<unsigned long>(event.xclient.data.l[0]) == deleteWindow_) {
        YNativeEvent close;
        close.type = YNativeEvent::kClose;
        std::lock_guard<std::recursive_mutex> guard(GuiMessageLock());
        control->OnNativeEvent(close);
      }
      return true;
    default:
      break;
  }
  translated_.clear();
  native->procedure->Translate(&event, translated_);
  // The control tree may destroy the window while it handles one of them.
  const std::vector<YControlEvent> events = translated_;
  for (YControlEvent controlEvent : events) {
    if (ControlOf(event.xany.window) != control) break;
    DispatchInput(control, controlEvent);
  }
  return true;
}

namespace {

bool InTree(const YControl* root, const YControl* control) {
  if (root == control) return true;
  for (const YControl* child : root->children)
    if (InTree(child, control)) return true;
  return false;
}

}  // namespace

void YX11WindowSystem::HandleTouch(YWindowControl* control,
                                   const platform::x11::TouchReport& report) {
  Native* native = NativeOf(control);
  if (native == nullptr || native->touch == nullptr) return;
  YTouchInput& touch = *native->touch;
  std::lock_guard<std::recursive_mutex> guard(GuiMessageLock());
  // A control that went away while a finger was on it hears nothing more of that finger;
  // the gone one is only compared, never reached.
  for (int32_t slot = 0; slot < YTouchInput::kSlots; ++slot) {
    YControl* target = touch.GetSlotTarget(slot);
    if (target != nullptr && !InTree(control, target)) touch.ForgetControl(target);
  }
  YTouchContact contact;
  contact.phase = report.phase == platform::x11::TouchReport::kBegin    ? YTouchContact::kDown
                  : report.phase == platform::x11::TouchReport::kUpdate ? YTouchContact::kUpdate
                                                                        : YTouchContact::kUp;
  contact.pointerId = report.id;
  contact.position = YPoint{report.x, report.y};
  YTouchSurroundings surroundings;
  surroundings.windows = YWindows::Get();
  surroundings.system = this;
  surroundings.window = control;
  surroundings.cursorMovesAllowed = &cursorMovesAllowed;
  touch.ProcessTouch(control, contact, GetMillisecondTime(), surroundings);
}

bool YX11WindowSystem::HandleDrop(YWindowControl* control, void* event) {
  const bool accepts = control->flags.acceptsDroppedFiles != 0 && control->AcceptsInputNow();
  platform::x11::DropTarget::Result result = dropTarget_->HandleEvent(event, accepts);
  if (!result.dropped) return result.handled;
  YStringArray files;
  for (const std::string& path : result.paths) {
    YMediumString file;
    file.AssignUtf8(path.data(), static_cast<int64_t>(path.size()));
    files.Add(YString(file));
  }
  bool taken = false;
  {
    std::lock_guard<std::recursive_mutex> guard(GuiMessageLock());
    try {
      taken = control->DropFiles(files);
    } catch (const YException&) {
      // A control that fails on the files has not taken them.
    }
  }
  dropTarget_->Finish(taken);
  return true;
}

void YX11WindowSystem::DispatchInput(YWindowControl* control, YControlEvent& event) {
  if (event.IsMouse()) {
    DispatchMouse(control, event);
    return;
  }
  if (event.IsKey() && !keyInput) return;
  event.sender = control->GetNativeWindow();
  std::lock_guard<std::recursive_mutex> guard(GuiMessageLock());
  try {
    control->DispatchEvent(event);
  } catch (const YException&) {
    // A control's failure ends its event, not the loop.
  }
}

void YX11WindowSystem::DispatchMouse(YWindowControl* control, YControlEvent& event) {
  std::lock_guard<std::recursive_mutex> guard(GuiMessageLock());
  try {
    // The tree leaves every control the pointer was over, and enters them on a move (a
    // window shown under a pointer that does not move hears of it only by its entering).
    if (event.type == YControlEvent::kMouseLeave) {
      if (mouseInput && control->AcceptsInputNow()) control->MouseLeave();
      return;
    }
    if (event.type == YControlEvent::kMouseEnter) event.type = YControlEvent::kMouseMove;
    const bool doubleClick = event.type >= YControlEvent::kLeftDoubleClick &&
                             event.type <= YControlEvent::kMiddleDoubleClick;
    const bool press = event.type <= YControlEvent::kMiddleDown || doubleClick;
    const YControlEvent received = event;
    if (MouseToControl(control, event, false, press) != 0 || !doubleClick) return;
    // A double click no control takes is a press, as the second press was.
    if (ControlOf(GetXWindow(control)) != control) return;
    YControlEvent down = received;
    down.type = YControlEvent::kLeftDown + (received.type - YControlEvent::kLeftDoubleClick);
    MouseToControl(control, down, true, true);
  } catch (const YException&) {
    // A control's failure ends its event, not the loop.
  }
}

int32_t YX11WindowSystem::MouseToControl(YWindowControl* control, YControlEvent& event,
                                         bool currentState, bool activate) {
  // Outside the modal window or under a visible popup of its chain the pointer only shapes
  // the cursor.
  if (!mouseInput || !control->AcceptsInputNow()) {
    control->UpdateCursor();
    return 0;
  }
  // A click activates an inactive window before its controls hear of it, and a move over one
  // reaches no control, unless a control there has a popup open or the window is activated
  // by the pointer alone. The editor that leaves the keys to its host is never activated.
  if (control->flags.windowActive == 0 &&
      (ygpu::Settings().EnablePluginKeyboardInput || control->flags.toolWindow == 0)) {
    const YControl* under = control->FindControlAt(event.position, false);
    if (under == nullptr || under->flags.popupOpen == 0) {
      if (!activate && control->flags.activateOnMouse == 0) {
        control->UpdateCursor();
        return 0;
      }
      control->ActivateWindow();
    }
  }
  if (currentState) {
    event.position = GetCursorPosInWindow(control);
    event.modifiers = GetMouseKeyState();
  }
  if (event.type != YControlEvent::kMouseMove) {
    YWindows* manager = YWindows::Get();
    if (manager != nullptr && manager->IsMouseBlocked(GetMillisecondTime())) return 1;
  }
  mouseKeys = event.modifiers;
  event.sender = control->GetNativeWindow();
  return control->DispatchEvent(event);
}

void YX11WindowSystem::DispatchPending() {
  if (display_ == nullptr) {
    YHeadlessWindowSystem::PumpMessages();
    return;
  }
  HandleXEvents();
  if (loop_->Wait(0).timerTicks != 0) YTimer::RunDueTimers();
  YHeadlessWindowSystem::PumpMessages();
  XFlush(Dpy(display_));
}

int32_t YX11WindowSystem::HandleXEvents() {
  if (display_ == nullptr) return 0;
  Display* display = Dpy(display_);
  int32_t handled = 0;
  for (; handled < kEventsPerPump && XPending(display) > 0; ++handled) {
    XEvent event;
    XNextEvent(display, &event);
    // The input method's own events are its.
    if (XFilterEvent(&event, 0) != 0) continue;
    HandleXEvent(&event);
  }
  return handled;
}

bool YX11WindowSystem::WaitAndDispatch(int32_t timeoutMilliseconds) {
  if (display_ == nullptr) return YHeadlessWindowSystem::PumpMessages() > 0;
  // Events Xlib has read already wait in its queue, where poll does not see them.
  bool ready = XPending(Dpy(display_)) > 0 || GetQueuedCount() > 0;
  if (!ready) {
    const platform::x11::EventLoop::Ready woke = loop_->Wait(timeoutMilliseconds);
    ready = woke.Any();
    if (woke.timerTicks != 0) YTimer::RunDueTimers();
  }
  DispatchPending();
  return ready;
}

int32_t YX11WindowSystem::PumpMessages() {
  if (PumpEnableCount().load() == 0) return 0;
  const int32_t handled = HandleXEvents();
  return handled + YHeadlessWindowSystem::PumpMessages();
}

void YX11WindowSystem::RunModalLoop(YWindowControl* control) {
  if (control == nullptr) return;
  modalLoopStart = GetMillisecondTime();
  std::atomic_ref<int32_t> result(control->modalResult);
  // Without a connection nothing could ever end it.
  if (display_ == nullptr) {
    EndModal(control, kModalCancelled);
    return;
  }
  // A quit ends the loop and stays for the loop outside.
  while (result.load() == 0 && !quit_.load()) WaitAndDispatch(-1);
}

void YX11WindowSystem::EndModal(YWindowControl* control, int32_t result) {
  YHeadlessWindowSystem::EndModal(control, result);
  Wake();
}

void YX11WindowSystem::RunMessageLoop() {
  messageLoopQuit = false;
  if (display_ == nullptr) return;
  while (!quit_.exchange(false)) WaitAndDispatch(-1);
  messageLoopQuit = true;
}

void YX11WindowSystem::PostQuit() {
  quit_.store(true);
  Wake();
}

// ---- the pointer ----

void YX11WindowSystem::SetCapture(YWindowControl* control, bool capture) {
  YHeadlessWindowSystem::SetCapture(control, capture);
  Native* native = NativeOf(control);
  if (native == nullptr) return;
  if (capture) {
    const unsigned long serial = NextRequest(Dpy(display_));
    if (platform::x11::CapturePointer(display_, native->window)) {
      capture_ = control;
      captureSerial_ = serial;
    }
  } else if (capture_ == control) {
    platform::x11::ReleasePointer(display_);
    capture_ = nullptr;
  }
  XFlush(Dpy(display_));
}

void YX11WindowSystem::CaptureLost(YWindowControl* control) {
  capture_ = nullptr;
  YHeadlessWindowSystem::SetCapture(control, false);
  std::lock_guard<std::recursive_mutex> guard(GuiMessageLock());
  try {
    control->ReleaseMouseOnLeave();
  } catch (const YException&) {
    // A control's failure ends its leaving, not the loop.
  }
}

void YX11WindowSystem::InformationBox(YWindowControl* ownerControl, const YString& markup,
                                      const YString& title) {
  YCaptionHandle caption;
  try {
    caption.Edit().SetRichTextMarkup(markup);
  } catch (const YException&) {
    // Broken markup still shows what was read up to the fault.
  }
  ::InformationBox(ownerControl, caption, title);
}

void YX11WindowSystem::ViewTextDialog(YWindowControl* ownerControl, const YString& title,
                                      const YString& text) {
  ::ViewTextDialog(ownerControl, title, text);
}

namespace {

// The X cursor made of a cursor image, filed on the image: it is made once and freed with the
// image, unless the connection it was made on has closed by then (the server freed it).
class YX11Cursor : public YTaggedObject {
 public:
  YX11Cursor(void* madeOn, unsigned long made, std::weak_ptr<const int> alive)
      : display(madeOn), cursor(made), connection(std::move(alive)) {}
  ~YX11Cursor() override {
    if (!connection.expired()) platform::x11::FreeCursor(display, cursor);
  }
  YX11Cursor(const YX11Cursor&) = delete;
  YX11Cursor& operator=(const YX11Cursor&) = delete;

  void* display;
  unsigned long cursor;
  std::weak_ptr<const int> connection;
};

}  // namespace

unsigned long YX11WindowSystem::CursorFor(const YCursorImage* image, int32_t type) {
  const platform::x11::SystemCursor shape = platform::x11::SystemCursorFor(type);
  if (shape.kind != platform::x11::SystemCursor::kImage) {
    unsigned long& cached = systemCursors_[static_cast<size_t>(type)];
    if (cached == 0) cached = platform::x11::LoadSystemCursor(display_, shape);
    if (cached == 0) ThrowYException(YString("Could not create system cursor."));
    return cached;
  }
  if (image == nullptr || image->bitmap == nullptr) {
    // Without its picture a type of the table shows its stand-in shape.
    if (shape.name == nullptr || type < 0 || type >= static_cast<int32_t>(systemCursors_.size()))
      return 0;
    platform::x11::SystemCursor fallback = shape;
    fallback.kind = platform::x11::SystemCursor::kShape;
    unsigned long& cached = systemCursors_[static_cast<size_t>(type)];
    if (cached == 0) cached = platform::x11::LoadSystemCursor(display_, fallback);
    if (cached == 0) ThrowYException(YString("Could not create system cursor."));
    return cached;
  }
  auto& tags = const_cast<YTagTable<8>&>(image->tags);
  // A cursor another connection made names nothing on this one.
  if (auto* held = static_cast<YX11Cursor*>(tags.Find(kTagNativeCursor))) {
    if (held->display == display_ && !held->connection.expired()) return held->cursor;
    tags.Remove(kTagNativeCursor);
  }
  const YBitmap& bitmap = *image->bitmap;
  const int32_t width = bitmap.GetWidth();
  const int32_t height = bitmap.GetHeight();
  unsigned long cursor = 0;
  std::vector<uint32_t> argb(static_cast<size_t>(std::max(width, 0)) *
                             static_cast<size_t>(std::max(height, 0)));
  if (platform::x11::ThresholdCursorPixels(bitmap.GetPixels(), width, height,
                                           image->alphaThreshold, argb.data())) {
    cursor = platform::x11::CreateImageCursor(display_, argb.data(), width, height,
                                              image->hotspotX, image->hotspotY);
  }
  if (cursor == 0) ThrowYException(YString("Could not create system cursor."));
  // A full table keeps nothing: the cursor is freed with the record it refused.
  tags.Insert(kTagNativeCursor, new YX11Cursor(display_, cursor, connectionAlive_));
  return cursor;
}

void YX11WindowSystem::SetCursor(YWindowControl* control, const YCursorImage* image,
                                 int32_t type) {
  YHeadlessWindowSystem::SetCursor(control, image, type);
  Native* native = NativeOf(control);
  if (native == nullptr) return;
  const unsigned long cursor = CursorFor(image, type);
  // The pointer's moves ask again and again for the cursor the window shows already.
  if (cursor == 0 || cursor == native->cursor) return;
  XDefineCursor(Dpy(display_), native->window, cursor);
  native->cursor = cursor;
  XFlush(Dpy(display_));
}

YPoint YX11WindowSystem::GetCursorPos() {
  int32_t x = 0;
  int32_t y = 0;
  if (display_ == nullptr || !platform::x11::GetPointerPosition(display_, x, y))
    return YHeadlessWindowSystem::GetCursorPos();
  cursorPos = YPoint{x, y};
  return cursorPos;
}

YPoint YX11WindowSystem::GetCursorPosInWindow(YWindowControl* control) {
  const YPoint screen = GetCursorPos();
  Native* native = NativeOf(control);
  if (native == nullptr) return YHeadlessWindowSystem::GetCursorPosInWindow(control);
  Window child = 0;
  int x = 0;
  int y = 0;
  Display* display = Dpy(display_);
  if (XTranslateCoordinates(display, DefaultRootWindow(display), native->window, screen.x, screen.y,
                            &x, &y, &child) == 0) {
    return YHeadlessWindowSystem::GetCursorPosInWindow(control);
  }
  return YPoint{x, y};
}

bool YX11WindowSystem::SetCursorPos(YWindowControl* control, YPoint point) {
  if (!cursorMovesAllowed) return false;
  if (display_ == nullptr) return YHeadlessWindowSystem::SetCursorPos(control, point);
  Display* display = Dpy(display_);
  YPoint screen = point;
  if (Native* native = NativeOf(control)) {
    Window child = 0;
    int x = 0;
    int y = 0;
    if (XTranslateCoordinates(display, native->window, DefaultRootWindow(display), point.x, point.y,
                              &x, &y, &child) == 0) {
      return false;
    }
    screen = YPoint{x, y};
  }
  platform::x11::WarpPointer(display_, screen.x, screen.y);
  XFlush(display);
  cursorPos = screen;
  return true;
}

// ---- menus ----

int32_t YX11WindowSystem::ShowPopupMenu(void* parent, const YArray<YMenuEntry>& entries) {
  YControlHelp* help = GetControlHelp();
  if (help == nullptr) return YHeadlessWindowSystem::ShowPopupMenu(parent, entries);
  // Every caller hands the control its input event came from.
  return help->ShowMenuOrNone(static_cast<YControl*>(parent), entries);
}

bool YX11WindowSystem::GetScreenShot(YWindowControl* control, YBitmap& bitmap) {
  if (YHeadlessWindowSystem::GetScreenShot(control, bitmap)) return true;
  Native* native = NativeOf(control);
  if (native == nullptr || display_ == nullptr || !native->mapped) return false;
  Display* display = Dpy(display_);
  XSync(display, False);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, native->window, &attributes) == 0 ||
      attributes.map_state != IsViewable || attributes.width < 1 || attributes.height < 1) {
    return false;
  }
  XImage* image = XGetImage(display, native->window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bitmap.SetSize(YSize{attributes.width, attributes.height});
  for (int32_t y = 0; y < attributes.height; ++y) {
    uint32_t* row = bitmap.GetRow(y);
    for (int32_t x = 0; x < attributes.width; ++x) {
      row[x] = 0xFF000000u | (static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
    }
  }
  XDestroyImage(image);
  return true;
}

// ---- the clipboard ----

void YX11WindowSystem::SetClipboardText(const YString& text) {
  const bool owned =
      clipboard_ != nullptr &&
      clipboard_->SetText(std::u16string(text.GetWide(), static_cast<size_t>(text.GetLength())));
  if (clipboard_ != nullptr) XFlush(Dpy(display_));
  if (!owned) {
    throw YException(YString("YX11WindowSystem"), YString("Error opening system clipboard."), 1);
  }
}

YString YX11WindowSystem::GetClipboardText() {
  std::u16string units;
  if (clipboard_ == nullptr || !clipboard_->GetText(units)) {
    throw YException(YString("YX11WindowSystem"), YString("No data present in clipboard."), 1);
  }
  return YString(units.data(), static_cast<int32_t>(units.size()));
}
