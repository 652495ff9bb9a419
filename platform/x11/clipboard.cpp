/*
 * Copies and pastes text through the CLIPBOARD selection, with one hidden window that is the owner
 * when copying and the requestor when pasting. SetText keeps the text and claims the selection;
 * HandleEvent then answers other clients out of that copy until a SelectionClear ends the
 * ownership. GetText returns the same copy while it is still the owner, and otherwise asks the
 * owner for its targets and then for the text. Both questions go through WaitForNotify, which
 * keeps serving requests meanwhile, and ReadProperty, which takes the answer off the window.
 */
#include "x11/clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <time.h>

#include <vector>

#include "x11/selection_text.h"

namespace platform::x11 {

namespace {

// This clock does not jump when the wall clock is set, so a deadline built on it holds. 12 s and
// 345678901 ns give 12345.
int64_t MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

Clipboard::Clipboard(void* display) : display_(display) {
  Display* d = static_cast<Display*>(display_);
  if (d == nullptr) return;
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  // An InputOnly window must have depth 0 and border width 0, or the server refuses it. It needs
  // no mapping, as it only serves as an address for selection events and properties.
  window_ = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                          CWEventMask, &attributes);
  clipboard_ = XInternAtom(d, "CLIPBOARD", False);
  targets_ = XInternAtom(d, "TARGETS", False);
  utf8_ = XInternAtom(d, SelectionTargetName(SelectionTarget::kUtf8String), False);
  string_ = XA_STRING;
  property_ = XInternAtom(d, "OMBRIVOX_SELECTION", False);
  atom_ = XA_ATOM;
}

Clipboard::~Clipboard() {
  if (display_ != nullptr && window_ != 0) XDestroyWindow(static_cast<Display*>(display_), window_);
}

bool Clipboard::SetText(const std::u16string& text) {
  Display* d = static_cast<Display*>(display_);
  if (d == nullptr || window_ == 0) return false;
  text_ = text;
  XSetSelectionOwner(d, clipboard_, window_, CurrentTime);
  // XSetSelectionOwner reports nothing back, so asking for the owner is how a claim that did not
  // take is noticed.
  owned_ = XGetSelectionOwner(d, clipboard_) == window_;
  XFlush(d);
  return owned_;
}

bool Clipboard::HandleEvent(void* anyEvent) {
  XEvent& event = *static_cast<XEvent*>(anyEvent);
  Display* d = static_cast<Display*>(display_);
  if (event.type == SelectionClear && event.xselectionclear.window == window_ &&
      event.xselectionclear.selection == clipboard_) {
    owned_ = false;
    text_.clear();
    return true;
  }
  if (event.type != SelectionRequest || event.xselectionrequest.owner != window_) return false;
  const XSelectionRequestEvent& request = event.xselectionrequest;
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = d;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  // Old clients name no property; the target's name is then the property.
  const Atom property = request.property != None ? request.property : request.target;
  // None tells the requestor it was refused, and stays for a target that is not offered. The reply
  // is sent either way, so that the requestor does not wait in vain.
  reply.property = None;
  if (owned_ && request.selection == clipboard_) {
    if (request.target == targets_) {
      const Atom offered[] = {static_cast<Atom>(targets_), static_cast<Atom>(utf8_),
                              static_cast<Atom>(string_)};
      // The count is in items and must match the length of offered. Xlib takes format 32 data as
      // longs, which is why the array holds Atoms and not 32-bit integers.
      XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 3);
      reply.property = property;
    } else if (request.target == utf8_ || request.target == string_) {
      const SelectionTarget target =
          request.target == utf8_ ? SelectionTarget::kUtf8String : SelectionTarget::kString;
      const std::string bytes = EncodeSelectionText(target, text_);
      XChangeProperty(d, request.requestor, property, request.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<int>(bytes.size()));
      reply.property = property;
    }
  }
  XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(d);
  return true;
}

bool Clipboard::WaitForNotify(unsigned long, int32_t timeoutMilliseconds, bool& refused) {
  Display* d = static_cast<Display*>(display_);
  const int64_t end = MonotonicMilliseconds() + timeoutMilliseconds;
  for (;;) {
    XEvent event;
    while (XPending(d) > 0) {
      XNextEvent(d, &event);
      if (event.type == SelectionNotify && event.xselection.requestor == window_) {
        refused = event.xselection.property == None;
        return true;
      }
      // Our own requests are served while we wait, so asking ourselves cannot hang.
      HandleEvent(&event);
    }
    // XPending has flushed the output buffer by now, so the request is on its way before poll
    // sleeps. The time left is worked out anew each round: with a timeout of 2000, an event after
    // 300 ms leaves a poll of 1700.
    const int64_t left = end - MonotonicMilliseconds();
    if (left <= 0) return false;
    pollfd descriptor{ConnectionNumber(d), POLLIN, 0};
    poll(&descriptor, 1, static_cast<int>(left));
  }
}

bool Clipboard::ReadProperty(unsigned long property, std::string& bytes, unsigned long& type) {
  Display* d = static_cast<Display*>(display_);
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so 0x1000000 admits 64 MiB. True deletes the property once it
  // has been read to its end.
  if (XGetWindowProperty(d, window_, property, 0, 0x1000000, True, AnyPropertyType, &actualType,
                         &format, &count, &after, &data) != Success)
    return false;
  type = actualType;
  // A transfer in pieces announces itself with the type INCR; its pieces are not read.
  if (actualType == XInternAtom(d, "INCR", False)) {
    if (data != nullptr) XFree(data);
    return false;
  }
  // Xlib stores a 32-bit item as a long: where long has 8 bytes, 3 atoms make 24 bytes, which
  // GetText divides by sizeof(Atom) to get 3 again.
  const size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
  bytes.assign(reinterpret_cast<const char*>(data), data != nullptr ? count * unit : 0);
  if (data != nullptr) XFree(data);
  return actualType != None;
}

bool Clipboard::GetText(std::u16string& text, int32_t timeoutMilliseconds) {
  Display* d = static_cast<Display*>(display_);
  if (d == nullptr || window_ == 0) return false;
  // owned_ alone may be out of date, since a SelectionClear can still sit in the queue; the
  // server's word decides.
  if (owned_ && XGetSelectionOwner(d, clipboard_) == window_) {
    text = NormalizeClipboardText(text_);
    return true;
  }
  if (XGetSelectionOwner(d, clipboard_) == None) return false;
  bool refused = false;
  XConvertSelection(d, clipboard_, targets_, property_, window_, CurrentTime);
  std::vector<std::string> offered;
  if (WaitForNotify(property_, timeoutMilliseconds, refused) && !refused) {
    std::string bytes;
    unsigned long type = 0;
    if (ReadProperty(property_, bytes, type) && type == XA_ATOM) {
      const auto* atoms = reinterpret_cast<const Atom*>(bytes.data());
      for (size_t i = 0; i < bytes.size() / sizeof(Atom); ++i) {
        char* name = XGetAtomName(d, atoms[i]);
        if (name != nullptr) {
          offered.emplace_back(name);
          XFree(name);
        }
      }
    }
  }
  // An owner without a TARGETS answer may still give STRING.
  SelectionTarget target =
      offered.empty() ? SelectionTarget::kString : ChooseSelectionTarget(offered);
  if (target == SelectionTarget::kNone) return false;
  XConvertSelection(d, clipboard_, target == SelectionTarget::kUtf8String ? utf8_ : string_,
                    property_, window_, CurrentTime);
  // This wait has a timeout of its own: with 2000, an owner that answers neither request holds the
  // caller for about 4 seconds.
  if (!WaitForNotify(property_, timeoutMilliseconds, refused) || refused) return false;
  std::string bytes;
  unsigned long type = 0;
  if (!ReadProperty(property_, bytes, type)) return false;
  text = NormalizeClipboardText(
      DecodeSelectionText(target, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  return true;
}

}  // namespace platform::x11
