#pragma once
// Shows a window's software back buffer: 32-bit pixels (bytes blue, green, red, alpha, rows of
// exactly `width` pixels) copied to the same place of an X window of a 24- or 32-bit TrueColor
// visual. Through a shared-memory image (MIT-SHM) when the server is local and offers it,
// else through XPutImage straight from the buffer. The GUI thread alone calls it, as it
// alone touches the connection.
#include <cstdint>
#include <string>

namespace platform::x11 {

class Presenter {
 public:
  // display is the connection's Display*; the window must outlive the presenter.
  Presenter(void* display, unsigned long window, bool allowSharedMemory = true);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Copies the rectangle (x, y, w, h), clipped to the buffer, of a buffer of width by height
  // pixels; false with the reason in GetError when the window cannot show such pixels.
  bool Present(const uint32_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
               int32_t w, int32_t h);
  bool UsesSharedMemory() const { return shared_ != nullptr; }
  const std::string& GetError() const { return error_; }

 private:
  bool CheckVisual();
  bool EnsureSharedImage(int32_t width, int32_t height);
  void DropSharedImage();

  void* display_;
  unsigned long window_;
  void* gc_ = nullptr;
  bool allowShared_;
  bool visualChecked_ = false;
  bool visualUsable_ = false;
  int32_t depth_ = 0;
  void* visual_ = nullptr;
  // The shared image (XImage*) with its segment (XShmSegmentInfo*), made for one size.
  void* shared_ = nullptr;
  void* segment_ = nullptr;
  std::string error_;
};

}  // namespace platform::x11
