/*
 * Turns one X event of a window into zero or more control events appended to the caller's list.
 * Button, motion and crossing events pass through one helper that fills in place and modifiers; a
 * key press can yield a key event followed by its text. Two things carry over between calls: the
 * record of earlier presses, which decides on double clicks, and the input context, which decides
 * how typed text is read. Opening that context is optional, and key presses fall back to the
 * keyboard map without it.
 */
#include "gui/window/yx11windowprocedure.h"

#include <string>

#include "x11/selection_text.h"

// Xlib last: its macros (None, Bool, Status) would rename names of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// X reports the state as it was just before the event, so a left press does not yet carry
// kLeftButton, while its release still does.
YControlEvent MouseEvent(int32_t type, int32_t x, int32_t y, uint32_t state) {
  YControlEvent event;
  event.type = type;
  event.position = YPoint{x, y};
  event.modifiers = YX11WindowProcedure::Modifiers(state);
  return event;
}

}  // namespace

// The context belongs to the method, so it goes first. Both calls use the connection, which must
// still be open here.
YX11WindowProcedure::~YX11WindowProcedure() {
  if (context_ != nullptr) XDestroyIC(static_cast<XIC>(context_));
  if (method_ != nullptr) XCloseIM(static_cast<XIM>(method_));
}

// Sets both fields or neither, so a non-null context_ implies an open method_. A second call
// changes nothing.
void YX11WindowProcedure::OpenInputContext(void* display, unsigned long window) {
  if (display == nullptr || context_ != nullptr) return;
  XIM method = XOpenIM(static_cast<Display*>(display), nullptr, nullptr, nullptr);
  if (method == nullptr) return;
  XIC context = XCreateIC(method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                          XNClientWindow, static_cast<Window>(window), nullptr);
  if (context == nullptr) {
    XCloseIM(method);
    return;
  }
  method_ = method;
  context_ = context;
}

// Bits without a counterpart, such as Caps Lock, are dropped: a state of 0x7 (Shift, Lock,
// Control) gives kShift and kControl.
uint8_t YX11WindowProcedure::Modifiers(uint32_t state) {
  uint8_t bits = 0;
  if ((state & Button1Mask) != 0) bits |= YControlEvent::kLeftButton;
  if ((state & Button2Mask) != 0) bits |= YControlEvent::kMiddleButton;
  if ((state & Button3Mask) != 0) bits |= YControlEvent::kRightButton;
  if ((state & ControlMask) != 0) bits |= YControlEvent::kControl;
  if ((state & Mod1Mask) != 0) bits |= YControlEvent::kAlt;
  if ((state & ShiftMask) != 0) bits |= YControlEvent::kShift;
  return bits;
}

void YX11WindowProcedure::Translate(void* nativeEvent, std::vector<YControlEvent>& out) {
  XEvent& event = *static_cast<XEvent*>(nativeEvent);
  switch (event.type) {
    case ButtonPress:
    case ButtonRelease: {
      const XButtonEvent& b = event.xbutton;
      const bool press = event.type == ButtonPress;
      const platform::x11::PointerButton button = platform::x11::TranslateButton(b.button, press);
      if (button.kind == platform::x11::PointerButton::kWheel) {
        YControlEvent wheel = MouseEvent(YControlEvent::kMouseWheel, b.x, b.y, b.state);
        wheel.wheelDelta = button.wheelDelta;
        out.push_back(wheel);
      } else if (button.kind == platform::x11::PointerButton::kPress) {
        // Relies on the up, down and double-click types each running in the order of button.index;
        // index 0 gives kLeftUp.
        int32_t type = YControlEvent::kLeftUp + button.index;
        if (press) {
          const bool twice =
              doubleClicks_.Press(button.index, static_cast<uint32_t>(b.time), b.x, b.y);
          type =
              (twice ? YControlEvent::kLeftDoubleClick : YControlEvent::kLeftDown) + button.index;
        }
        out.push_back(MouseEvent(type, b.x, b.y, b.state));
      }
      return;
    }
    case MotionNotify: {
      const XMotionEvent& m = event.xmotion;
      out.push_back(MouseEvent(YControlEvent::kMouseMove, m.x, m.y, m.state));
      return;
    }
    case EnterNotify:
    case LeaveNotify: {
      const XCrossingEvent& c = event.xcrossing;
      // A grab's start and end cross no edge the user moved over.
      if (c.mode != NotifyNormal) return;
      out.push_back(MouseEvent(
          event.type == EnterNotify ? YControlEvent::kMouseEnter : YControlEvent::kMouseLeave, c.x,
          c.y, c.state));
      return;
    }
    case KeyPress:
    case KeyRelease: {
      XKeyEvent& k = event.xkey;
      char text[64] = {};
      KeySym keysym = 0;
      int length = 0;
      bool utf8 = false;
      // Xutf8LookupString is defined for presses only, so releases take the keyboard map even with
      // a context.
      if (event.type == KeyPress && context_ != nullptr) {
        Status status = 0;
        length = Xutf8LookupString(static_cast<XIC>(context_), &k, text, sizeof text - 1, &keysym,
                                   &status);
        // On overflow the returned length is the size needed, which can exceed text; using it
        // would read past the buffer.
        if (status == XBufferOverflow || (status != XLookupChars && status != XLookupBoth))
          length = 0;
        if (status == XLookupNone || status == XLookupChars) {
          // Chars alone carry no symbol: the keyboard map still gives the key's code.
          char ignored[8];
          XLookupString(&k, ignored, sizeof ignored, &keysym, nullptr);
        }
        utf8 = true;
      } else {
        length = XLookupString(&k, text, sizeof text - 1, &keysym, nullptr);
      }
      YControlEvent key;
      key.type = event.type == KeyPress ? YControlEvent::kKeyDown : YControlEvent::kKeyUp;
      key.position = YPoint{k.x, k.y};
      key.modifiers = Modifiers(k.state);
      key.key = platform::x11::KeySymToVirtualKey(keysym);
      // A key without a code is not sent, but its text still follows below.
      if (key.key != 0) out.push_back(key);
      if (event.type != KeyPress || length <= 0) return;
      std::u16string units;
      const std::string bytes(text, static_cast<size_t>(length));
      if (utf8) {
        units = platform::x11::DecodeSelectionText(platform::x11::SelectionTarget::kUtf8String,
                                                   reinterpret_cast<const uint8_t*>(bytes.data()),
                                                   bytes.size());
      } else {
        // Latin-1 bytes equal their code points. Without the unsigned cast a signed char 0xE9
        // would become 0xFFE9.
        for (const char c : bytes) units.push_back(static_cast<unsigned char>(c));
      }
      for (const char16_t unit : units) {
        // Control characters (Tab, Return, Escape, Backspace) are keys, not text.
        if (unit < 0x20 || unit == 0x7F) continue;
        // The copy keeps the key's place, modifiers and code. A character beyond 16 bits arrives
        // as two events: U+1F600 as 0xD83D, then 0xDE00.
        YControlEvent character = key;
        character.type = YControlEvent::kCharacter;
        character.character = unit;
        out.push_back(character);
      }
      return;
    }
    default:
      return;
  }
}
