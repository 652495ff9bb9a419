// The host's editor window and run loop.
#include "editor_window.h"

#include <poll.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "hosted_plugin.h"
// Xlib last: its macros would rename names of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace host {
namespace {

::Display* Dpy(void* display) { return static_cast<::Display*>(display); }

// Timers and the run loop compare times taken here; the steady clock does not jump when the time
// of day is changed, so deadlines stay valid.
int64_t NowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The window is created unmapped at a placeholder 100x100; Resize gives it the editor's size and
// Show puts it on the screen.
EditorWindow::EditorWindow(const std::string& title) {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) throw HostError("The X display does not open (is DISPLAY set?).");
  ::Display* display = Dpy(display_);
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display, screen);
  attributes.event_mask = StructureNotifyMask;
  window_ = XCreateWindow(display, RootWindow(display, screen), 0, 0, 100, 100, 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  XStoreName(display, window_, title.c_str());
  // Xlib buffers requests; the flush sends the creation out now, so Xid() names a window the
  // server has been told about.
  XFlush(display);
}

EditorWindow::~EditorWindow() {
  if (display_ == nullptr) return;
  XDestroyWindow(Dpy(display_), window_);
  XCloseDisplay(Dpy(display_));
}

void EditorWindow::Resize(int width, int height) {
  // X refuses a zero size, and a negative one would turn into a huge unsigned number, so such
  // requests are dropped without a log line.
  if (width < 1 || height < 1) return;
  XResizeWindow(Dpy(display_), window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(Dpy(display_));
  std::printf("window %dx%d\n", width, height);
  std::fflush(stdout);
}

void EditorWindow::Show() {
  XMapRaised(Dpy(display_), window_);
  XFlush(Dpy(display_));
}

// Adding under a key already in use replaces the old registration, so a key stands for at most one
// descriptor. The descriptor stays the caller's: removing it here does not close it.
void EditorWindow::AddDescriptor(const void* key, int fd, Callback callback) {
  RemoveDescriptor(key);
  descriptors_.push_back({key, fd, std::move(callback)});
}

void EditorWindow::RemoveDescriptor(const void* key) {
  std::erase_if(descriptors_, [key](const Descriptor& d) { return d.key == key; });
}

void EditorWindow::AddTimer(const void* key, int milliseconds, Callback callback) {
  RemoveTimer(key);
  // A period of 0 would be due on each pass and keep the loop spinning without a wait, so 1 ms is
  // the least.
  const int period = std::max(1, milliseconds);
  timers_.push_back({key, period, NowMilliseconds() + period, std::move(callback)});
}

void EditorWindow::RemoveTimer(const void* key) {
  std::erase_if(timers_, [key](const Timer& t) { return t.key == key; });
}

// The events are read and dropped, which keeps Xlib's queue from growing. XPending also flushes
// buffered requests.
void EditorWindow::HandleOwnEvents() {
  ::Display* display = Dpy(display_);
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
  }
}

// One pass waits until the nearest deadline or a readable descriptor, then serves X events,
// descriptors, timers and idle in that order. Callbacks run on this thread, so a slow one delays
// the others and can carry the loop past its end.
void EditorWindow::Run(double seconds, int idleMilliseconds, const Callback& idle) {
  const int64_t end = NowMilliseconds() + static_cast<int64_t>(seconds * 1000.0);
  int64_t nextIdle = NowMilliseconds() + idleMilliseconds;
  for (int64_t now = NowMilliseconds(); now < end; now = NowMilliseconds()) {
    int64_t wake = end;
    if (idleMilliseconds > 0) wake = std::min(wake, nextIdle);
    for (const Timer& t : timers_) wake = std::min(wake, t.next);
    // Callbacks may change descriptors_, so the pass works on a copy, which also keeps a callback
    // alive while it unregisters itself.
    const std::vector<Descriptor> watched = descriptors_;
    std::vector<pollfd> polled;
    // The X connection takes slot 0, so watched[i] belongs to polled[i + 1].
    polled.push_back({ConnectionNumber(Dpy(display_)), POLLIN, 0});
    for (const Descriptor& d : watched) polled.push_back({d.fd, POLLIN, 0});
    // With now at 1000, a timer due at 1010 and idle at 1025, the wait is 10 ms; a deadline
    // already past gives 0, since a negative timeout would wait forever.
    const int timeout = static_cast<int>(std::max<int64_t>(0, wake - now));
    poll(polled.data(), polled.size(), timeout);
    HandleOwnEvents();
    // A callback may unregister another: only what is still registered is called.
    for (std::size_t i = 0; i < watched.size(); ++i) {
      if ((polled[i + 1].revents & POLLIN) == 0) continue;
      const void* key = watched[i].key;
      if (std::any_of(descriptors_.begin(), descriptors_.end(),
                      [key](const Descriptor& d) { return d.key == key; })) {
        watched[i].callback();
      }
    }
    now = NowMilliseconds();
    // This too walks a copy, and looks the key up again in timers_ because an earlier callback may
    // have removed that timer.
    for (const Timer& t : std::vector<Timer>(timers_)) {
      if (t.next > now) continue;
      auto found = std::find_if(timers_.begin(), timers_.end(),
                                [&t](const Timer& own) { return own.key == t.key; });
      if (found == timers_.end()) continue;
      // The next time is set before the callback, which may add or remove timers and so invalidate
      // found. Missed ticks are not made up: a 10 ms timer due at 1010 but served at 1035 is next
      // due at 1045.
      found->next = now + found->period;
      t.callback();
    }
    if (idleMilliseconds > 0 && now >= nextIdle) {
      nextIdle = now + idleMilliseconds;
      if (idle) idle();
    }
  }
}

void EditorWindow::Screenshot(const std::string& path) {
  ::Display* display = Dpy(display_);
  // Waits until the server has handled this connection's requests, so that the picture is not
  // older than they are.
  XSync(display, False);
  XWindowAttributes attributes{};
  // Reading the pixels of a window that is not viewable is an X protocol error, so this is ruled
  // out first.
  if (XGetWindowAttributes(display, window_, &attributes) == 0 || attributes.map_state != IsViewable) {
    throw HostError("The editor window is not on the screen; no screenshot was taken.");
  }
  // XDestroyImage is a macro: the deleter calls it.
  auto destroy = [](XImage* done) { XDestroyImage(done); };
  std::unique_ptr<XImage, decltype(destroy)> image(
      XGetImage(display, window_, 0, 0, static_cast<unsigned>(attributes.width),
                static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap),
      destroy);
  if (image == nullptr) throw HostError("The editor window's pixels could not be read.");
  const int width = image->width;
  const int height = image->height;
  std::vector<png_byte> rows(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image.get(), x, y);
      png_byte* out = &rows[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x)) * 3];
      // The mask picks the channel's bits and its trailing zeros give the shift: with a red mask
      // of 0xFF0000, pixel 0x336699 gives 0x33 after a shift by 16.
      out[0] = static_cast<png_byte>((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
      out[1] = static_cast<png_byte>((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
      out[2] = static_cast<png_byte>((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
    }
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw HostError("The screenshot \"" + path + "\" could not be created.");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool failed = png == nullptr || info == nullptr;
  // libpng reports an error by jumping back here, so setjmp returns a second time, nonzero; the
  // writing is then skipped and the cleanup below still runs.
  if (!failed && setjmp(png_jmpbuf(png)) != 0) failed = true;
  if (!failed) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      png_write_row(png, &rows[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3]);
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only at the close, so its result counts as part of the
  // write.
  const bool closed = std::fclose(file) == 0;
  if (failed || !closed) throw HostError("The screenshot \"" + path + "\" could not be written.");
  std::printf("screenshot %s %dx%d\n", path.c_str(), width, height);
  std::fflush(stdout);
}

}  // namespace host
