/*
 * Puts changed rectangles of a software-drawn frame on the screen. Present has the window's visual
 * checked, clips the rectangle and then takes one of two paths: it copies into a memory segment
 * that the X server maps as well, or it sends the pixels over the connection. EnsureSharedImage
 * decides the path on each call and rebuilds the segment when the frame size changes. Both paths
 * rely on the depth and visual that CheckVisual stored.
 */
#include "x11/present.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

namespace platform::x11 {

namespace {

// Counts the errors that arrive while TrapError is installed; Xlib's default handler would end the
// process instead. It is a global because an X error handler receives no user pointer.
int g_trappedErrors = 0;
int TrapError(Display*, XErrorEvent*) {
  ++g_trappedErrors;
  return 0;
}

}  // namespace

Presenter::Presenter(void* display, unsigned long window, bool allowSharedMemory)
    : display_(display), window_(window), allowShared_(allowSharedMemory) {
  // gc_ stays null without a display or window, and CheckVisual turns that into an error before
  // any drawing is tried.
  if (display_ != nullptr && window_ != 0)
    gc_ = XCreateGC(static_cast<Display*>(display_), window_, 0, nullptr);
}

Presenter::~Presenter() {
  DropSharedImage();
  if (gc_ != nullptr) XFreeGC(static_cast<Display*>(display_), static_cast<GC>(gc_));
}

// The verdict is kept, a failure included: a window refused once stays refused, and error_ keeps
// the reason for later calls.
bool Presenter::CheckVisual() {
  if (visualChecked_) return visualUsable_;
  visualChecked_ = true;
  XWindowAttributes attributes;
  if (gc_ == nullptr ||
      XGetWindowAttributes(static_cast<Display*>(display_), window_, &attributes) == 0) {
    error_ = "The window does not exist.";
    return false;
  }
  const Visual* visual = attributes.visual;
  // The buffer's bytes are a little-endian 0xAARRGGBB word, which is what such a visual
  // takes; Xlib swaps the bytes for a server of the other order.
  visualUsable_ = (attributes.depth == 24 || attributes.depth == 32) &&
                  visual->c_class == TrueColor && visual->red_mask == 0xFF0000 &&
                  visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
  if (!visualUsable_) {
    error_ = "The window's visual is not 24-bit TrueColor.";
    return false;
  }
  depth_ = attributes.depth;
  visual_ = attributes.visual;
  return true;
}

void Presenter::DropSharedImage() {
  Display* display = static_cast<Display*>(display_);
  if (shared_ != nullptr) {
    auto* segment = static_cast<XShmSegmentInfo*>(segment_);
    XShmDetach(display, segment);
    // Waits until the server has handled the detach, before the segment is unmapped on this side.
    XSync(display, False);
    auto* image = static_cast<XImage*>(shared_);
    XDestroyImage(image);
    shmdt(segment->shmaddr);
    delete segment;
  }
  shared_ = nullptr;
  segment_ = nullptr;
}

bool Presenter::EnsureSharedImage(int32_t width, int32_t height) {
  Display* display = static_cast<Display*>(display_);
  // An image of the same size is reused from frame to frame. Any other size needs a new segment,
  // since the old one was allocated for the old rows.
  if (shared_ != nullptr) {
    const auto* image = static_cast<XImage*>(shared_);
    if (image->width == width && image->height == height) return true;
    DropSharedImage();
  }
  if (!allowShared_ || XShmQueryExtension(display) == False) return false;
  auto* segment = new XShmSegmentInfo();
  XImage* image = XShmCreateImage(display, static_cast<Visual*>(visual_),
                                  static_cast<unsigned>(depth_), ZPixmap, nullptr, segment,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (image == nullptr) {
    delete segment;
    return false;
  }
  // The size follows the stride Xlib computed for the image: 600 rows of 3200 bytes take 1920000
  // bytes.
  segment->shmid =
      shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
  if (segment->shmid < 0) {
    XDestroyImage(image);
    delete segment;
    return false;
  }
  segment->shmaddr = image->data = static_cast<char*>(shmat(segment->shmid, nullptr, 0));
  segment->readOnly = False;
  // A remote server cannot attach the segment; that shows as an X error, trapped here.
  XSync(display, False);
  // The XSync before this hands errors of earlier requests to the old handler, so they are not
  // counted. The one after the attach brings in that request's own error while TrapError is still
  // installed.
  g_trappedErrors = 0;
  auto* previous = XSetErrorHandler(&TrapError);
  const bool attached =
      segment->shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, segment) != False;
  XSync(display, False);
  XSetErrorHandler(previous);
  // Marked for removal at once: it goes when both sides have detached, also after a crash.
  shmctl(segment->shmid, IPC_RMID, nullptr);
  if (!attached || g_trappedErrors != 0) {
    if (segment->shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment->shmaddr);
    // The image must not keep a pointer to memory that has just been unmapped.
    image->data = nullptr;
    XDestroyImage(image);
    delete segment;
    // Stops later frames from repeating the failed attach; they go directly to XPutImage.
    allowShared_ = false;
    return false;
  }
  shared_ = image;
  segment_ = segment;
  return true;
}

bool Presenter::Present(const uint32_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                        int32_t w, int32_t h) {
  if (pixels == nullptr || width <= 0 || height <= 0) return true;
  if (!CheckVisual()) return false;
  const int32_t left = std::max(x, 0), top = std::max(y, 0);
  // The sums are 64-bit so that x + w cannot overflow. With x = -5, w = 20 and a width of 100,
  // left is 0, right is 15 and cw is 15.
  const int64_t right = std::min<int64_t>(static_cast<int64_t>(x) + w, width);
  const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(y) + h, height);
  // Nothing to draw counts as success, as with the empty buffer above.
  if (right <= left || bottom <= top) return true;
  const int32_t cw = static_cast<int32_t>(right - left), ch = static_cast<int32_t>(bottom - top);
  Display* display = static_cast<Display*>(display_);
  GC gc = static_cast<GC>(gc_);
  if (EnsureSharedImage(width, height)) {
    auto* image = static_cast<XImage*>(shared_);
    // Only the clipped rows are copied. The source advances by width pixels and the target by the
    // image's own stride, with left * 4 bytes skipped at the start of a target row.
    for (int32_t row = top; row < top + ch; ++row)
      std::memcpy(image->data + static_cast<size_t>(row) * image->bytes_per_line +
                      static_cast<size_t>(left) * 4,
                  pixels + static_cast<size_t>(row) * width + left, static_cast<size_t>(cw) * 4);
    XShmPutImage(display, window_, gc, image, left, top, left, top, static_cast<unsigned>(cw),
                 static_cast<unsigned>(ch), False);
    // The segment is written again by the next frame: the server must be done with it.
    XSync(display, False);
    return true;
  }
  XImage* image =
      XCreateImage(display, static_cast<Visual*>(visual_), static_cast<unsigned>(depth_), ZPixmap,
                   0, reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)),
                   static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
  if (image == nullptr) {
    error_ = "The back buffer cannot be described as an X image.";
    return false;
  }
  // XCreateImage fills in the display's byte order; this states the order the buffer really has,
  // so that Xlib swaps where the server differs.
  image->byte_order = LSBFirst;
  XPutImage(display, window_, gc, image, left, top, left, top, static_cast<unsigned>(cw),
            static_cast<unsigned>(ch));
  // XDestroyImage frees image->data along with the structure, so the pointer has to be cleared
  // first.
  image->data = nullptr;  // the buffer is the caller's
  XDestroyImage(image);
  XFlush(display);
  return true;
}

}  // namespace platform::x11
