#pragma once
// The CLIPBOARD selection of an X display for text. Copying makes a small unmapped window of
// ours the selection's owner, which serves TARGETS, UTF8_STRING and STRING to whoever asks
// while the GUI thread's loop hands it the selection events; pasting asks the owner for its
// best text target and reads the reply. Transfers in pieces (INCR) are not taken.
#include <cstdint>
#include <string>

namespace platform::x11 {

class Clipboard {
 public:
  // display is the connection's Display*.
  explicit Clipboard(void* display);
  ~Clipboard();
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  // Owns the clipboard with the text; false when the server gave the selection to no one.
  bool SetText(const std::u16string& text);
  bool OwnsSelection() const { return owned_; }
  // The clipboard's text with its line ends normalized, from our own copy while we own it;
  // false when there is no owner, no text target or no answer within timeoutMilliseconds.
  bool GetText(std::u16string& text, int32_t timeoutMilliseconds = 2000);
  // Serves an event of the connection (an XEvent*); true when it was the clipboard's.
  bool HandleEvent(void* event);
  unsigned long GetWindow() const { return window_; }

 private:
  bool WaitForNotify(unsigned long property, int32_t timeoutMilliseconds, bool& refused);
  bool ReadProperty(unsigned long property, std::string& bytes, unsigned long& type);

  void* display_;
  unsigned long window_ = 0;
  unsigned long clipboard_ = 0, targets_ = 0, utf8_ = 0, string_ = 0, property_ = 0, atom_ = 0;
  bool owned_ = false;
  std::u16string text_;
};

}  // namespace platform::x11
