// The host's window of the host editors' tests.
#include "hosts/editor_test_plugin.h"

#include <gtest/gtest.h>

// Xlib last: its macros would rename names of the headers above.
#include <X11/Xlib.h>

namespace editortest {

// A display that does not open is recorded as a test failure and leaves the pointer null, which
// the destructor and GetSize check before they use it.
HostWindow::HostWindow(int width, int height) {
  Display* opened = XOpenDisplay(nullptr);
  display = opened;
  if (opened == nullptr) {
    ADD_FAILURE() << "the display does not open";
    return;
  }
  window = XCreateSimpleWindow(opened, DefaultRootWindow(opened), 0, 0, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 0, 0, 0);
  XMapWindow(opened, window);
  // Xlib buffers its requests; this round trip makes the window exist on the server before its id
  // is used through another connection.
  XSync(opened, False);
}

HostWindow::~HostWindow() {
  if (display == nullptr) return;
  XDestroyWindow(static_cast<Display*>(display), window);
  XCloseDisplay(static_cast<Display*>(display));
}

void HostWindow::GetSize(int& width, int& height) const {
  // Zeroed first, so a null display or a failed query answers 0 by 0.
  width = height = 0;
  if (display == nullptr) return;
  XWindowAttributes attributes{};
  XSync(static_cast<Display*>(display), False);
  if (XGetWindowAttributes(static_cast<Display*>(display), window, &attributes) == 0) return;
  width = attributes.width;
  height = attributes.height;
}

}  // namespace editortest
