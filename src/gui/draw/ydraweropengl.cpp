/*
 * Draws through the fixed-function OpenGL pipeline, into a framebuffer object where the context
 * offers one and straight into the window otherwise. A drawer gets a context from one of three
 * creation calls, then works in frames: BeginFrame makes the context current and sets the state,
 * the drawing operations rely on that state, and EndFrame shows the result and releases the
 * context. Clip changes are held back until an operation needs them. Bitmaps and masks become
 * cached textures, while outlines and graphs are built in scratch arrays that the operations share
 * and overwrite.
 */
#include "gui/draw/ydraweropengl.h"

#include <algorithm>
#include <cmath>

#include "core/yexception.h"
#include "gl/egl_context.h"
#include "gl/gl_context.h"
#include "gl/glx_context.h"
#include "gui/analysis/ygraphfill.h"
#include "gui/draw/yopengltexture.h"
#include "gui/image/ybitmap.h"
#include "gui/image/yfont.h"
#include "gui/image/yimagecache.h"
#include "gui/image/ytextlayout.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The global context of the process: surfaceless EGL for off-screen drawing, or a hidden GLX
// context of the X display that the windows are on. Contexts share only with their own
// kind, so the first window or off-screen drawer fixes which it is.
struct GlobalState {
  // At most one of the two is set: CreateContext refuses when onDisplay exists, and
  // CreateWindowContext refuses when offscreen does.
  std::unique_ptr<platform::gl::SurfacelessContext> offscreen;
  std::unique_ptr<platform::gl::GlxContext> onDisplay;
};
GlobalState& Global() {
  static GlobalState global;
  return global;
}

void SetColour(YColor colour) {
  glColor4ub(static_cast<GLubyte>(colour >> 16), static_cast<GLubyte>(colour >> 8),
             static_cast<GLubyte>(colour), static_cast<GLubyte>(colour >> 24));
}

// Writes red, green, blue, alpha in memory order, which is how glColorPointer reads four unsigned
// bytes. The packed colour has alpha in its top byte, so a plain copy of the integer would put the
// channels in other places.
void PutColour(uint8_t* to, YColor colour) {
  to[0] = static_cast<uint8_t>(colour >> 16);
  to[1] = static_cast<uint8_t>(colour >> 8);
  to[2] = static_cast<uint8_t>(colour);
  to[3] = static_cast<uint8_t>(colour >> 24);
}

// Clears the alpha and keeps the colour, so a strip running from a colour to this value fades in
// opacity without turning towards black.
YColor Transparent(YColor colour) { return colour & 0x00FFFFFFu; }

void ChooseFilter(const YOpenGLTexture& texture, bool enlarged) {
  // The settings belong to the texture bound at the moment, so the caller binds first. The
  // minifying filter is set as well because OpenGL's default for it needs mipmaps, and a texture
  // without them would count as incomplete and not be drawn.
  const GLint filter = texture.nearestWhenEnlarged && enlarged ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
}

struct TextureSpan {
  double uL, uR, vT, vB;
};

TextureSpan SpanOf(const YOpenGLTexture& texture, const YRect& s) {
  // One source pixel is scale / size in texture coordinates. The right and bottom edges are
  // inclusive, hence the + 1: with scaleX 1 and an image 100 wide, columns 0 to 49 span 0 to 0.5.
  // A rectangle wider than the image runs past 1, which is how a repeating texture is tiled.
  const double u = texture.scaleX / texture.imageWidth;
  const double v = texture.scaleY / texture.imageHeight;
  return {s.left * u, (s.right + 1) * u, s.top * v, (s.bottom + 1) * v};
}

// The points moved by the offset, as the float pairs of a vertex array.
template <typename Points>
float* PlacePoints(float* v, const Points& points, YPoint offset) {
  // v needs room for two floats per point. Returning it lets the call stand directly as an
  // argument of DrawVertexArray.
  for (int32_t i = 0; i < points.GetCount(); ++i) {
    v[2 * i] = static_cast<float>(points[i].x + offset.x);
    v[2 * i + 1] = static_cast<float>(points[i].y + offset.y);
  }
  return v;
}

int32_t Width(const YRect& r) { return r.right - r.left + 1; }
int32_t Height(const YRect& r) { return r.bottom - r.top + 1; }

}  // namespace

YDrawerOpenGL::YDrawerOpenGL() = default;

YDrawerOpenGL::~YDrawerOpenGL() { DestroyContext(); }

platform::gl::Context* YDrawerOpenGL::GlobalContext(std::string& error) {
  GlobalState& global = Global();
  // A window's global context is preferred when it exists. Otherwise the off-screen one is made at
  // the first request and stored only after Create succeeds, so a failure leaves nothing behind
  // and a later call tries again.
  if (global.onDisplay) return global.onDisplay.get();
  if (!global.offscreen) {
    auto created = std::make_unique<platform::gl::SurfacelessContext>();
    if (!created->Create()) {
      error = "Error creating global OpenGL context. " + created->GetError();
      return nullptr;
    }
    created->ReleaseCurrent();
    global.offscreen = std::move(created);
    YOpenGLTexture::globalContext = true;
  }
  return global.offscreen.get();
}

bool YDrawerOpenGL::CreateContext() {
  lastError_.clear();
  // The old context goes before any check, so a failed call leaves the drawer without a context
  // and with the reason in lastError_. The other two creation calls work the same way.
  DestroyContext();
  if (Global().onDisplay) {
    lastError_ = "Error joining OpenGL context to global. The global context is on an X display.";
    return false;
  }
  if (GlobalContext(lastError_) == nullptr) return false;
  auto own = std::make_unique<platform::gl::SurfacelessContext>();
  // The drawer's own context is created with the global one as its partner, which is what lets
  // drawers share textures. GlobalContext has to run first, because it fills Global().offscreen.
  if (!own->Create(Global().offscreen.get())) {
    lastError_ = "Error creating OpenGL context. " + own->GetError();
    return false;
  }
  context_ = std::move(own);
  return SetUpContext();
}

bool YDrawerOpenGL::CreateWindowContext(void* display, unsigned long window) {
  lastError_.clear();
  DestroyContext();
  GlobalState& global = Global();
  if (global.offscreen) {
    lastError_ = "Error joining OpenGL context to global. The global context draws off-screen.";
    return false;
  }
  // The windows of a process have to be on one display here, since a new window context joins the
  // hidden one made for the first window.
  if (global.onDisplay && global.onDisplay->GetDisplay() != display) {
    lastError_ =
        "Error joining OpenGL context to global. The global context is on another display.";
    return false;
  }
  if (!global.onDisplay) {
    auto created = std::make_unique<platform::gl::GlxContext>();
    if (!created->CreateHidden(display, nullptr)) {
      lastError_ = "Error creating global OpenGL context. " + created->GetError();
      return false;
    }
    created->ReleaseCurrent();
    // From here on the process counts as drawing on a display, even if the window's own context
    // fails below. A later CreateContext is then refused.
    global.onDisplay = std::move(created);
    YOpenGLTexture::globalContext = true;
  }
  auto own = std::make_unique<platform::gl::GlxContext>();
  if (!own->CreateForWindow(display, window, global.onDisplay.get())) {
    lastError_ = "Error creating OpenGL context. " + own->GetError();
    return false;
  }
  context_ = std::move(own);
  return SetUpContext();
}

bool YDrawerOpenGL::AdoptContext(std::unique_ptr<platform::gl::Context> windowContext) {
  lastError_.clear();
  DestroyContext();
  if (!windowContext) {
    lastError_ = "Error creating OpenGL context. ";
    return false;
  }
  // Takes ownership. The global state is neither consulted nor created on this path, unlike in the
  // other two creation calls.
  context_ = std::move(windowContext);
  return SetUpContext();
}

bool YDrawerOpenGL::SetUpContext() {
  if (!context_->MakeCurrent()) {
    lastError_ = "Error creating OpenGL context. The context cannot be made current.";
    context_.reset();
    return false;
  }
  // Texture names can be deleted only while a context is current, so moments like this one are
  // used to work off the pending deletions.
  YOpenGLTexture::FlushDeletedTextures();
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (maxSize > 0) {
    YOpenGLTexture::maxTextureSize = maxSize;
    // The flag is shared by all drawers and is only ever turned off here, so one context with a
    // limit of 2048 or less makes UpdateFramebuffer use padded sizes from then on.
    if (maxSize <= 2048) YOpenGLTexture::anySizeTextures = false;
  }
  const platform::gl::FramebufferFunctions& fb = context_->Framebuffers();
  if (fb.Complete()) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    framebufferTexture_ = texture;
    fb.genFramebuffers(1, &framebuffer_);
    framebufferWidth_ = framebufferHeight_ = 0;
    // The framebuffer texture needs at least one pixel each way, and before the first BeginFrame
    // no logical size may have been given.
    logicalWidth_ = std::max(logicalWidth_, 1);
    logicalHeight_ = std::max(logicalHeight_, 1);
    UpdateFramebuffer();
  }
  // This is tested after UpdateFramebuffer because that call sets framebuffer_ back to 0 when the
  // object turns out incomplete. A window surface alone is enough to go on; with neither there is
  // nothing to draw into.
  const bool drawable = framebuffer_ != 0 || context_->HasWindowSurface();
  context_->ReleaseCurrent();
  if (!drawable) {
    lastError_ = "Error creating OpenGL context. It has neither a window nor framebuffer objects.";
    DestroyContext();
    return false;
  }
  return true;
}

void YDrawerOpenGL::DestroyContext() {
  // Can be called repeatedly and without a context, as the creation calls and the destructor do.
  // The OpenGL names are deleted only if the context can be made current, but the fields are reset
  // in any case because the names mean nothing without it.
  if (context_ && context_->MakeCurrent()) {
    // The framebuffer object and its texture belong to this context alone.
    if (framebuffer_ != 0) context_->Framebuffers().deleteFramebuffers(1, &framebuffer_);
    if (framebufferTexture_ != 0) glDeleteTextures(1, &framebufferTexture_);
    context_->ReleaseCurrent();
  }
  context_.reset();
  deviceWidth_ = deviceHeight_ = 0;
  // A line strip left open ends with its context. A count left above 0 would make the next
  // ContinueLine skip its glBegin.
  lineSequence_ = 0;
  framebuffer_ = framebufferTexture_ = 0;
  framebufferWidth_ = framebufferHeight_ = 0;
}

void YDrawerOpenGL::ShutdownOpenGL() {
  // The images of the process-wide cache outlive every drawer: their textures go first.
  YImageCache::Global().ForEach([](const YString&, YImageEntry& entry) {
    if (entry.loaded) entry.bitmap.texture.reset();
  });
  // The order matters: textures are given up first, the pending deletions are carried out while
  // the global context is current, and only then are the contexts destroyed.
  YOpenGLTexture::DestroyAll();
  platform::gl::Context* global =
      Global().onDisplay ? static_cast<platform::gl::Context*>(Global().onDisplay.get())
                         : Global().offscreen.get();
  if (global != nullptr) {
    if (global->MakeCurrent()) {
      YOpenGLTexture::FlushDeletedTextures();
      global->ReleaseCurrent();
    }
  }
  Global().offscreen.reset();
  Global().onDisplay.reset();
  YOpenGLTexture::globalContext = false;
}

int32_t YDrawerOpenGL::UpdateFramebuffer() {
  // Returns 0 when there is no usable framebuffer object, 1 when the existing texture keeps its
  // size and so its picture, and 2 when new storage was allocated whose contents are undefined.
  // BeginFrame turns this into its own result.
  if (framebuffer_ == 0 || !context_) return 0;
  const platform::gl::FramebufferFunctions& fb = context_->Framebuffers();
  // The binding is left in place on success, so what follows in the frame draws into the object.
  fb.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  int32_t w = logicalWidth_;
  int32_t h = logicalHeight_;
  if (!YOpenGLTexture::anySizeTextures) {
    // Without free texture sizes the texture may be larger than the frame. EndFrame allows for
    // this by showing only the part that the logical size covers.
    w = std::max(YOpenGLTexture::PowerOfTwoSize(w), 64);
    h = std::max(YOpenGLTexture::PowerOfTwoSize(h), 64);
  }
  if (w == framebufferWidth_ && h == framebufferHeight_) return 1;
  framebufferWidth_ = w;
  framebufferHeight_ = h;
  glBindTexture(GL_TEXTURE_2D, framebufferTexture_);
  // The format has no alpha channel, so the frame stores colours alone. GetScreenShot fills in the
  // alpha itself.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  fb.framebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                          framebufferTexture_, 0);
  const uint32_t buffer = GL_COLOR_ATTACHMENT0;
  fb.drawBuffers(1, &buffer);
  if (fb.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return 2;
  // With the names at 0 the rest of the class takes the direct path into the window's buffer,
  // which needs no further flag.
  framebuffer_ = 0;
  framebufferTexture_ = 0;
  fb.bindFramebuffer(GL_FRAMEBUFFER, 0);
  return 0;
}

// True tells the caller that the previous picture is not available and the whole frame has to be
// painted; false means that the framebuffer object still holds it and painting the changes is
// enough. A missing context also gives true.
bool YDrawerOpenGL::BeginFrame(int32_t width, int32_t height, double scaleX, double scaleY) {
  if (!context_ || !context_->MakeCurrent()) return true;
  YOpenGLTexture::FlushDeletedTextures();
  logicalWidth_ = std::max(width, 1);
  logicalHeight_ = std::max(height, 1);
  scaleX_ = scaleX;
  scaleY_ = scaleY;
  // The tolerance keeps a scale that differs from 1 by rounding alone on the unscaled path, with
  // its nearest filter and untouched clip.
  scaled_ = std::fabs(scaleX - 1.0) >= 1e-10 || std::fabs(scaleY - 1.0) >= 1e-10;
  deviceWidth_ = static_cast<int32_t>(std::lround(logicalWidth_ * scaleX));
  deviceHeight_ = static_cast<int32_t>(std::lround(logicalHeight_ * scaleY));
  const int32_t kept = UpdateFramebuffer();
  clip_ = {0, 0, logicalWidth_ - 1, logicalHeight_ - 1};
  clipPending_ = false;
  // With a framebuffer object the frame is drawn at logical size and scaled once in EndFrame.
  // Without one the viewport has the device size, and the projection below scales each shape as it
  // is drawn.
  const int32_t targetWidth = framebuffer_ != 0 ? logicalWidth_ : deviceWidth_;
  const int32_t targetHeight = framebuffer_ != 0 ? logicalHeight_ : deviceHeight_;
  glViewport(0, 0, targetWidth, targetHeight);
  glScissor(0, 0, targetWidth, targetHeight);
  // The object is not cleared because its old contents are the base for a partial repaint. A
  // window buffer has no dependable contents after a swap, so it starts black.
  if (framebuffer_ == 0) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Bottom and top are swapped in the call, which puts (0, 0) at the top left with y growing
  // downwards, as the callers' rectangles expect.
  glOrtho(0, logicalWidth_, logicalHeight_, 0, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The half-pixel shift puts integer coordinates on pixel centres. Lines can then use them as
  // they are, while fills have to reach 0.5 beyond their first and last pixel.
  glTranslatef(0.5f, 0.5f, 0.0f);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  glEnable(GL_POINT_SMOOTH);
  glEnable(GL_LINE_SMOOTH);
  glDisable(GL_POLYGON_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
  // Texturing stays on for untextured shapes too. They are drawn with texture 0 bound, which has
  // no image and therefore does not affect the colour, so textured operations have to bind 0 again
  // when they finish.
  glEnable(GL_TEXTURE_2D);
  // Texels are multiplied by the current colour. Bitmaps therefore set white with the wanted
  // alpha, and masks set the colour they should appear in.
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnableClientState(GL_VERTEX_ARRAY);
  // Operations that need a colour per vertex turn this array on and off themselves. If it stayed
  // on, the next plain shape would read stale colours.
  glDisableClientState(GL_COLOR_ARRAY);
  return kept != 1;
}

void YDrawerOpenGL::EndFrame() {
  if (!context_) return;
  // The finished frame is copied to the window as one textured quad. The projection still spans
  // the logical size while the viewport now has the device size, so this step does the scaling.
  if (framebuffer_ != 0 && context_->HasWindowSurface()) {
    context_->Framebuffers().bindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, deviceWidth_, deviceHeight_);
    clip_ = {0, 0, deviceWidth_ - 1, deviceHeight_ - 1};
    glMatrixMode(GL_MODELVIEW);
    // Removes the half-pixel shift, because the quad's corners must lie on the edges of the outer
    // pixels and not on their centres.
    glLoadIdentity();
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glColor4ub(255, 255, 255, 255);
    glBindTexture(GL_TEXTURE_2D, framebufferTexture_);
    const GLint filter = scaled_ ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    // Only the used part of a padded texture is shown: a frame 300 wide in a texture 512 wide
    // gives u = 0.586.
    const float u = static_cast<float>(logicalWidth_) / framebufferWidth_;
    const float v = static_cast<float>(logicalHeight_) / framebufferHeight_;
    glBegin(GL_QUADS);
    // Row 0 of the texture is the bottom of the frame, so the quad's upper corners take v and its
    // lower corners take 0. Otherwise the picture would stand on its head.
    glTexCoord2f(0, v);
    glVertex2f(0, 0);
    glTexCoord2f(u, v);
    glVertex2f(static_cast<float>(logicalWidth_), 0);
    glTexCoord2f(u, 0);
    glVertex2f(static_cast<float>(logicalWidth_), static_cast<float>(logicalHeight_));
    glTexCoord2f(0, 0);
    glVertex2f(0, static_cast<float>(logicalHeight_));
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  // Only a frame shown in a window is dimmed: off-screen, the framebuffer object is the
  // frame, which the next one goes on from.
  if ((overlay_ >> 24) != 0 && (framebuffer_ == 0 || context_->HasWindowSurface())) {
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // Integer coordinates address pixel centres again, as the fills expect.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.5f, 0.5f, 0.0f);
    const YRect whole{0, 0, deviceWidth_ - 1, deviceHeight_ - 1};
    clip_ = whole;
    clipPending_ = true;
    FillRectangle(whole, overlay_, YBlendMode::AlphaBlend);
  }
  glFlush();
  context_->SwapBuffers();
  context_->ReleaseCurrent();
}

void YDrawerOpenGL::GetScreenShot(YBitmap& bitmap) {
  GuardedRun("YDrawerOpenGL::GetScreenShot", [&] {
    bitmap.SetSize({deviceWidth_, deviceHeight_});
    if (bitmap.GetPixels() == nullptr || !context_ || !context_->MakeCurrent()) return;
    YOpenGLTexture::FlushDeletedTextures();
    // An unscaled frame is whole in the framebuffer object whatever the swap did to the
    // window's buffers; a scaled one exists at the device size only in the window.
    const bool fromObject = framebuffer_ != 0 && (!scaled_ || !context_->HasWindowSurface());
    context_->Framebuffers().bindFramebuffer(GL_FRAMEBUFFER, fromObject ? framebuffer_ : 0);
    // With an alignment of 1 the rows are written without padding, one directly after the other.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, deviceWidth_, deviceHeight_, GL_BGRA, GL_UNSIGNED_BYTE, bitmap.GetPixels());
    if (framebuffer_ != 0) context_->Framebuffers().bindFramebuffer(GL_FRAMEBUFFER, 0);
    context_->ReleaseCurrent();
    // The frame keeps no meaningful alpha, so the picture is made opaque.
    bitmap.SetAlpha(255);
    // glReadPixels delivers the bottom row first.
    bitmap.FlipVertical();
  });
}

void YDrawerOpenGL::SetClipRect(YRect clip) {
  // An unchanged rectangle costs nothing. A changed one is only recorded here, so several changes
  // in a row lead to a single glScissor call at the next operation.
  if (clip.left == clip_.left && clip.top == clip_.top && clip.right == clip_.right &&
      clip.bottom == clip_.bottom)
    return;
  clip_ = clip;
  clipPending_ = true;
}

void YDrawerOpenGL::ApplyPendingClip() {
  // Has to run before glBegin, since glScissor is not allowed inside a primitive. The operations
  // do this through Prologue or by calling it directly.
  if (!clipPending_) return;
  clipPending_ = false;
  int64_t l = clip_.left, t = clip_.top, r = clip_.right, b = clip_.bottom;
  if (framebuffer_ == 0 && scaled_) {
    l = std::llround(l * scaleX_);
    t = std::llround(t * scaleY_);
    r = std::llround(r * scaleX_);
    b = std::llround(b * scaleY_);
  }
  // glScissor counts rows from the bottom, so the box starts at h - 1 - b. With h 100 and a clip
  // from row 10 to 29 it starts at 70 and is 20 high.
  const int64_t h = framebuffer_ != 0 ? logicalHeight_ : deviceHeight_;
  // An empty clip gives an empty box, which OpenGL takes; a negative size it refuses.
  const int64_t width = std::clamp<int64_t>(r - l + 1, 0, INT32_MAX);
  const int64_t height = std::clamp<int64_t>(b - t + 1, 0, INT32_MAX);
  glScissor(static_cast<GLint>(std::clamp<int64_t>(l, INT32_MIN, INT32_MAX)),
            static_cast<GLint>(std::clamp<int64_t>(h - 1 - b, INT32_MIN, INT32_MAX)),
            static_cast<GLsizei>(width), static_cast<GLsizei>(height));
}

void YDrawerOpenGL::SelectBlendFunction(int32_t mode) {
  // Modes without a function of their own fall back to ordinary alpha blending. Only Add and that
  // fallback use the source alpha as a factor, so for the other four the opacity in the current
  // colour does not weaken the effect.
  switch (static_cast<YBlendMode>(mode)) {
    case YBlendMode::Modulate:
      // The result is the target times the source, so white leaves the target as it is and black
      // makes it black.
      glBlendFunc(GL_ZERO, GL_SRC_COLOR);
      break;
    case YBlendMode::Copy:
      glBlendFunc(GL_ONE, GL_ZERO);
      break;
    case YBlendMode::Invert:
      // The result is the source times (1 - target), so a white source gives the exact inverse.
      glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
      break;
    case YBlendMode::Add:
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case YBlendMode::Subtract:
      // The result is the target times (1 - source): a target of 200 under a source of 128 becomes
      // about 100.
      glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
      break;
    default:
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
  }
}

void YDrawerOpenGL::Prologue(YColor colour, int32_t mode) {
  // The scissor box and the blend function cannot be changed between glBegin and glEnd, so this
  // comes before the primitive. The colour may change inside it, which gradients and line
  // sequences make use of.
  ApplyPendingClip();
  SetColour(colour);
  SelectBlendFunction(mode);
}

float* YDrawerOpenGL::Vertices(int32_t count) {
  // The buffer only grows and is shared by the operations. A later, larger request may move it, so
  // an operation asks once for the most it needs and does not keep the pointer beyond its own run.
  if (vertices_.size() < static_cast<size_t>(count) * 2)
    vertices_.resize(static_cast<size_t>(count) * 2);
  return vertices_.data();
}

void YDrawerOpenGL::DrawVertexArray(uint32_t primitive, const float* vertices, int32_t count) {
  // Stride 0 means tightly packed pairs. glDrawArrays has read client memory by the time it
  // returns, so the caller may overwrite the buffer at once.
  glVertexPointer(2, GL_FLOAT, 0, vertices);
  glDrawArrays(primitive, 0, count);
}

// ---- textures ----

YOpenGLTexture* YDrawerOpenGL::GetBitmapTexture(const YBitmap* bitmap, YRect& source, bool repeat) {
  // Finds the texture for a part of a bitmap and may rewrite source to match it. The whole bitmap,
  // or any part of one that fits a texture and is not repeated, uses the bitmap's single texture.
  // Otherwise the part gets a texture of its own, kept as a child of the bitmap's descriptor.
  if (bitmap == nullptr) return nullptr;
  return GuardedCall(
      "YOpenGLTexture::Get", static_cast<YOpenGLTexture*>(nullptr), [&]() -> YOpenGLTexture* {
        const int32_t w = bitmap->GetWidth();
        const int32_t h = bitmap->GetHeight();
        if (source.left == 0 && source.top == 0 && source.right == w - 1 && source.bottom == h - 1)
          return YOpenGLTexture::Get(*bitmap, repeat);
        // Repeating cannot use a section of a larger texture, because OpenGL wraps at the edges of
        // the whole texture and would bring in neighbouring pixels.
        if (!repeat && w <= YOpenGLTexture::maxTextureSize && h <= YOpenGLTexture::maxTextureSize)
          return YOpenGLTexture::Get(*bitmap, false);
        YOpenGLTexture* whole = nullptr;
        YOpenGLTexture::CreateDescriptor(*bitmap, whole);
        if (whole == nullptr) return nullptr;
        // A rectangle outside the bitmap has no pixels to copy into a texture of its own.
        if (source.IsEmpty() || source.left < 0 || source.top < 0 || source.right >= w ||
            source.bottom >= h)
          return nullptr;
        // Children are looked up by their rectangle, so a part that is drawn again is not copied
        // and uploaded again.
        const int32_t index = whole->FindChild(source);
        YOpenGLTexture* child = nullptr;
        if (index >= 0) {
          child = whole->children[static_cast<size_t>(index)].get();
        } else {
          auto made = std::make_unique<YOpenGLTexture>();
          made->sourceBitmap = bitmap;
          made->sourceRect = source;
          child = made.get();
          // child still points to the same object after the move, since only its ownership passes
          // to the parent.
          whole->InsertChild(std::move(made));
          YBitmap part({Width(source), Height(source)});
          YRect wholeArea{0, 0, Width(source) - 1, Height(source) - 1};
          part.CopyRect(wholeArea, *bitmap, {source.left, source.top});
          // The copy takes over the bitmap's texture option so that its part is treated like the
          // whole. The other flags of the copy stay as they were.
          part.flags = static_cast<uint8_t>((part.flags & ~YBitmapBase::kTextureOption) |
                                            (bitmap->flags & YBitmapBase::kTextureOption));
          YOpenGLTexture::Upload(*child, part, repeat);
        }
        // The child starts at its own (0, 0), so the caller's rectangle is moved there. For a
        // repeated part the caller brings its own rectangle, counted in tile pixels.
        if (!repeat) source = {0, 0, child->imageWidth - 1, child->imageHeight - 1};
        return child;
      });
}

YOpenGLTexture* YDrawerOpenGL::GetAlphaMaskTexture(const YAlphaMask* mask) {
  if (mask == nullptr) return nullptr;
  YOpenGLTexture* texture = nullptr;
  // False means that the mask already has its texture, which is returned as it is. The upload
  // below thus happens only for a new descriptor.
  if (!YOpenGLTexture::CreateDescriptor(*mask, texture)) return texture;
  texture->sourceMask = mask;
  GuardedRun("YOpenGLTexture::Get (create texture alphamask)",
             [&] { YOpenGLTexture::UploadAlphaMask(*texture, *mask); });
  return texture;
}

void YDrawerOpenGL::PaintGLTexture(YRect dest, YRect source, YOpenGLTexture* texture,
                                   int32_t mode) {
  PaintGLTexture(YRectF{static_cast<double>(dest.left), static_cast<double>(dest.top),
                        static_cast<double>(dest.right), static_cast<double>(dest.bottom)},
                 source, texture, mode);
}

void YDrawerOpenGL::PaintGLTexture(YRectF dest, YRect source, YOpenGLTexture* texture,
                                   int32_t mode) {
  if (texture == nullptr || texture->imageWidth <= 0 || texture->imageHeight <= 0) return;
  GuardedRun("YDrawerOpenGL::PaintGLTexture", [&] {
    ApplyPendingClip();
    SelectBlendFunction(mode);
    glBindTexture(GL_TEXTURE_2D, texture->name);
    // Whole pixels compare as counts, fractional corners as spans.
    ChooseFilter(*texture, dest.right - dest.left + 1 > Width(source) + 1e-9 &&
                               dest.bottom - dest.top + 1 > Height(source) + 1e-9);
    const TextureSpan span = SpanOf(*texture, source);
    // Columns 10 to 19 become 9.5 to 19.5, and with the half-pixel shift of the frame that covers
    // exactly the ten pixels from 10 to 20.
    const float x0 = static_cast<float>(dest.left - 0.5), x1 = static_cast<float>(dest.right + 0.5);
    const float y0 = static_cast<float>(dest.top - 0.5), y1 = static_cast<float>(dest.bottom + 0.5);
    glBegin(GL_QUADS);
    glTexCoord2f(static_cast<float>(span.uL), static_cast<float>(span.vT));
    glVertex2f(x0, y0);
    glTexCoord2f(static_cast<float>(span.uR), static_cast<float>(span.vT));
    glVertex2f(x1, y0);
    glTexCoord2f(static_cast<float>(span.uR), static_cast<float>(span.vB));
    glVertex2f(x1, y1);
    glTexCoord2f(static_cast<float>(span.uL), static_cast<float>(span.vB));
    glVertex2f(x0, y1);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
  });
}

// ---- blits and text ----

template <typename Dest>
void YDrawerOpenGL::PaintBitmap(const char* operation, Dest dest, const YBitmap* bitmap,
                                YRect request, bool repeat, const YRect* painted, uint8_t alpha,
                                int32_t mode) {
  GuardedRun(operation, [&] {
    SetColour((static_cast<YColor>(alpha) << 24) | 0xFFFFFFu);
    // This call may rewrite request, so it has to come before request is used for painting.
    // painted overrides it for tiled operations, whose rectangle reaches beyond the texture on
    // purpose.
    YOpenGLTexture* texture = GetBitmapTexture(bitmap, request, repeat);
    PaintGLTexture(dest, painted != nullptr ? *painted : request, texture, mode);
  });
}

// A blit at 1:1 from the source point stops where the bitmap or mask ends; the source
// rectangle then has the clamped destination's size.
YRect YDrawerOpenGL::ClampToSource(YRect& dest, YPoint source, int32_t width, int32_t height) {
  // With dest.left 10, a bitmap 32 wide and source.x 20, the right edge is at most 10 + 32 - 20 -
  // 1 = 21, which leaves twelve columns. A source point beyond the bitmap leaves dest empty, and
  // the callers test for that.
  dest.right = std::min(dest.right, dest.left + width - source.x - 1);
  dest.bottom = std::min(dest.bottom, dest.top + height - source.y - 1);
  return {source.x, source.y, source.x + (dest.right - dest.left),
          source.y + (dest.bottom - dest.top)};
}

void YDrawerOpenGL::PatBlt(YRect dest, const YBitmap* pattern, YRect source, uint8_t alpha,
                           int32_t mode) {
  // Has the destination's size but starts at 0, so the pattern keeps its own size and begins at
  // the destination's top left corner. A pattern 100 wide across 250 pixels is laid two and a half
  // times.
  const YRect tiles{0, 0, dest.right - dest.left, dest.bottom - dest.top};
  PaintBitmap("YDrawerOpenGL::PatBlt", dest, pattern, source, true, &tiles, alpha, mode);
}

void YDrawerOpenGL::BitBlt(YRect dest, const YBitmap* bitmap, YPoint source, uint8_t alpha,
                           int32_t mode) {
  if (bitmap == nullptr) return;
  const YRect s = ClampToSource(dest, source, bitmap->GetWidth(), bitmap->GetHeight());
  if (dest.IsEmpty()) return;
  PaintBitmap("YDrawerOpenGL::BitBlt", dest, bitmap, s, false, nullptr, alpha, mode);
}

void YDrawerOpenGL::AlphaMask(YRect dest, const YAlphaMask* mask, YPoint source, YColor colour,
                              int32_t mode) {
  GuardedRun("YDrawerOpenGL::AlphaMask", [&] {
    if (mask == nullptr) return;
    // Masks outside the clip are skipped before a texture is looked up or made, which spares work
    // for hidden text. The test uses clip_ itself, so a clip that is still pending counts already.
    if (std::max(dest.left, clip_.left) > std::min(dest.right, clip_.right) ||
        std::max(dest.top, clip_.top) > std::min(dest.bottom, clip_.bottom))
      return;
    SetColour(colour);
    const YRect s = ClampToSource(dest, source, mask->GetWidth(), mask->GetHeight());
    if (dest.IsEmpty()) return;
    PaintGLTexture(dest, s, GetAlphaMaskTexture(mask), mode);
  });
}

void YDrawerOpenGL::StretchBlt(YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                               int32_t mode) {
  PaintBitmap("YDrawerOpenGL::StretchBlt", dest, bitmap, source, false, nullptr, alpha, mode);
}

void YDrawerOpenGL::StretchBlt(YRectF dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                               int32_t mode) {
  PaintBitmap("YDrawerOpenGL::StretchBlt", dest, bitmap, source, false, nullptr, alpha, mode);
}

void YDrawerOpenGL::StretchBltH(YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                                int32_t mode) {
  // The width is the source's, so the columns are stretched across the destination. The height is
  // the destination's, so the rows repeat at their own size. StretchBltV exchanges the two.
  const YRect painted{0, 0, source.right - source.left, dest.bottom - dest.top};
  PaintBitmap("YDrawerOpenGL::StretchBltH", dest, bitmap, source, true, &painted, alpha, mode);
}

void YDrawerOpenGL::StretchBltV(YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                                int32_t mode) {
  const YRect painted{0, 0, dest.right - dest.left, source.bottom - source.top};
  PaintBitmap("YDrawerOpenGL::StretchBltV", dest, bitmap, source, true, &painted, alpha, mode);
}

void YDrawerOpenGL::RotatedBlt(YRect dest, const YBitmap* bitmap, YRect source, float angle,
                               uint8_t alpha, int32_t mode) {
  GuardedRun("YDrawerOpenGL::RotatedBlt", [&] {
    SetColour((static_cast<YColor>(alpha) << 24) | 0xFFFFFFu);
    YOpenGLTexture* texture = GetBitmapTexture(bitmap, source, false);
    if (texture == nullptr || texture->imageWidth <= 0) return;
    ApplyPendingClip();
    SelectBlendFunction(mode);
    glBindTexture(GL_TEXTURE_2D, texture->name);
    ChooseFilter(*texture, Width(dest) > Width(source) && Height(dest) > Height(source));
    const TextureSpan t = SpanOf(*texture, source);
    const double s = std::sin(static_cast<double>(angle));
    const double c = std::cos(static_cast<double>(angle));
    // The centre is the middle of the first and last pixel, and the half sizes count whole pixels.
    // For columns 0 to 9 this gives 4.5 and 5, so at angle 0 the quad runs from -0.5 to 9.5 like
    // an unrotated blit.
    const double cx = (dest.left + dest.right) * 0.5, cy = (dest.top + dest.bottom) * 0.5;
    const double hw = Width(dest) * 0.5, hh = Height(dest) * 0.5;
    auto vertex = [](double u, double v, double x, double y) {
      glTexCoord2f(static_cast<float>(u), static_cast<float>(v));
      glVertex2f(static_cast<float>(x), static_cast<float>(y));
    };
    glBegin(GL_QUADS);
    // The angle is in radians, and because y grows downwards a positive one turns the image
    // counterclockwise on screen. At a quarter turn the top left corner arrives at the bottom
    // left.
    vertex(t.uL, t.vT, cx - hh * s - c * hw, cy - hh * c + s * hw);
    vertex(t.uR, t.vT, cx - hh * s + c * hw, cy - hh * c - s * hw);
    vertex(t.uR, t.vB, cx + hh * s + c * hw, cy + hh * c - s * hw);
    vertex(t.uL, t.vB, cx + hh * s - c * hw, cy + hh * c + s * hw);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
  });
}

void YDrawerOpenGL::StretchBltArc(YRect dest, const YBitmap* bitmap, YRect source, double angle1,
                                  double angle2, uint8_t alpha, int32_t mode) {
  // Paints the sector of the stretched image between two angles, as a fan from the centre along
  // the rectangle's outline. Angle 0 points to the middle of the bottom edge, and growing angles
  // run clockwise on screen through left, top and right.
  GuardedRun("YDrawerOpenGL::StretchBltArc", [&] {
    SetColour((static_cast<YColor>(alpha) << 24) | 0xFFFFFFu);
    YOpenGLTexture* texture = GetBitmapTexture(bitmap, source, false);
    if (texture == nullptr || texture->imageWidth <= 0) return;
    ApplyPendingClip();
    SelectBlendFunction(mode);
    // The order of the two angles does not matter. An empty sector or an angle that is not a
    // finite number draws nothing.
    const double a = std::min(angle1, angle2), b = std::max(angle1, angle2);
    if (std::fabs(a - b) < 1e-10 || !std::isfinite(a) || !std::isfinite(b)) return;
    const TextureSpan t = SpanOf(*texture, source);
    const float uL = static_cast<float>(t.uL), uR = static_cast<float>(t.uR);
    const float vT = static_cast<float>(t.vT), vB = static_cast<float>(t.vB);
    const float du = uR - uL, dv = vB - vT;
    const double w = dest.right - dest.left, h = dest.bottom - dest.top;
    struct Edge {
      double xs, yc;
      int32_t octant;
    };
    auto edgeOf = [](double angle) {
      double s = std::sin(angle), c = std::cos(angle);
      // Extends the direction from the circle to the rectangle's outline by dividing by the larger
      // component. On a diagonal both become exactly 1 or -1, so the point lands on the corner
      // without rounding error.
      if (std::fabs(std::fabs(s) - std::fabs(c)) < 1e-8) {
        s = (s > 0) - (s < 0);
        c = (c > 0) - (c < 0);
      } else if (std::fabs(s) >= std::fabs(c)) {
        c /= std::max(std::fabs(s), 1e-10);
      } else {
        s /= std::max(std::fabs(c), 1e-10);
      }
      // The factor turns radians into eighths of a turn. The clamp keeps a full turn, which would
      // give 8, in the last eighth, and sends negative angles to the first.
      const double octant = std::floor(angle * 1.2732395447351628);
      return Edge{0.5 - 0.5 * s, 0.5 + 0.5 * c, static_cast<int32_t>(std::clamp(octant, 0.0, 7.0))};
    };
    auto vertex = [](float u, float v, double x, double y) {
      glTexCoord2f(u, v);
      glVertex2f(static_cast<float>(x), static_cast<float>(y));
    };
    auto edgePoint = [&](const Edge& e) {
      const float xs = static_cast<float>(e.xs), yc = static_cast<float>(e.yc);
      // The eighth tells which side is met: 7 and 0 the bottom, 1 and 2 the left, 3 and 4 the top,
      // 5 and 6 the right. Along a side only one of xs and yc varies, and the other is not used.
      switch (e.octant) {
        case 0:
        case 7:
          vertex(uL + xs * du, vB, dest.left + e.xs * w + 0.5, dest.bottom + 0.5);
          break;
        case 1:
        case 2:
          vertex(uL, vT + yc * dv, dest.left - 0.5, dest.top + e.yc * h + 0.5);
          break;
        case 3:
        case 4:
          vertex(uL + xs * du, vT, dest.left + e.xs * w - 0.5, dest.top - 0.5);
          break;
        default:
          vertex(uR, vT + yc * dv, dest.right + 0.5, dest.top + e.yc * h - 0.5);
          break;
      }
    };
    // Entry i is the outline point where eighth i ends, as a fraction of width and height followed
    // by an outward shift in pixels. Entry 0 is the bottom left corner, entry 1 the middle of the
    // left side.
    static constexpr double kCorners[8][4] = {
        {0, 1, -0.5, 0.5}, {0, 0.5, -0.5, 0}, {0, 0, -0.5, -0.5}, {0.5, 0, 0, -0.5},
        {1, 0, 0.5, -0.5}, {1, 0.5, 0.5, 0},  {1, 1, 0.5, 0.5},   {0.5, 1, 0, 0.5}};
    const Edge ea = edgeOf(a), eb = edgeOf(b);
    glBindTexture(GL_TEXTURE_2D, texture->name);
    ChooseFilter(*texture, Width(dest) > Width(source) && Height(dest) > Height(source));
    glBegin(GL_TRIANGLE_FAN);
    vertex(uL + du * 0.5f, vT + dv * 0.5f, dest.left + w * 0.5, dest.top + h * 0.5);
    edgePoint(ea);
    // Adds the outline points passed between the two ends. From angle 0 to a quarter turn the
    // eighths are 0 and 2, so the bottom left corner and the middle of the left side are added.
    // Without the corner the fan would cut straight across.
    for (int32_t i = ea.octant; i < eb.octant; ++i) {
      const double* k = kCorners[i];
      vertex(uL + static_cast<float>(k[0]) * du, vT + static_cast<float>(k[1]) * dv,
             dest.left + k[0] * w + k[2], dest.top + k[1] * h + k[3]);
    }
    edgePoint(eb);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
  });
}

void YDrawerOpenGL::AlignedTextOut(YFont* font, YRect rect, const YString& text, uint8_t flags,
                                   YColor colour, int32_t mode) {
  GuardedRun("YDrawerOpenGL::AlignedTextOut", [&] {
    if (font == nullptr || font->face == nullptr) return;
    YStringTextSource source(text, font);
    YTextLayout layout(&source, rect, flags);
    YGlyphPlacement placement;
    while (layout.NextGlyph(placement)) {
      // A glyph without a mask has nothing to paint; the layout simply goes on to the next one.
      if (placement.mask == nullptr) continue;
      const YAlphaMask& mask = *placement.mask;
      // Every glyph passes through AlphaMask, which leaves out those beyond the clip and reuses
      // the texture of a mask it has drawn before.
      AlphaMask({placement.glyphX, placement.glyphY, placement.glyphX + mask.GetWidth() - 1,
                 placement.glyphY + mask.GetHeight() - 1},
                &mask, {0, 0}, colour, mode);
    }
  });
}

// ---- lines, rectangles, polygons ----

void YDrawerOpenGL::ContinueLine(YPen pen) {
  // The first point of a sequence sets its clip, width and mode; every point its colour.
  if (lineSequence_ == 0) {
    Prologue(pen.color, BlendModeValue(pen.mode));
    glLineWidth(static_cast<float>(pen.width));
    // The strip stays open across calls until EndLineToF closes it. No other drawing may come
    // between, because OpenGL accepts little more than vertices and colours inside a primitive.
    glBegin(GL_LINE_STRIP);
  } else {
    SetColour(pen.color);
  }
  ++lineSequence_;
}

void YDrawerOpenGL::LineTo(YPoint point, YPen pen) {
  GuardedRun("YDrawerOpenGL::LineTo", [&] {
    ContinueLine(pen);
    glVertex2i(point.x, point.y);
  });
}

void YDrawerOpenGL::LineToF(YPointF point, YPen pen) {
  GuardedRun("YDrawerOpenGL::LineToF", [&] {
    ContinueLine(pen);
    glVertex2f(static_cast<float>(point.x), static_cast<float>(point.y));
  });
}

void YDrawerOpenGL::EndLineToF() {
  GuardedRun("YDrawerOpenGL::LineToF", [&] {
    // Only an open sequence has a primitive to end; ending none would be an OpenGL error.
    if (lineSequence_ > 0) glEnd();
    lineSequence_ = 0;
  });
}

void YDrawerOpenGL::Line(YPoint from, YPoint to, YPen pen) {
  GuardedRun("YDrawerOpenGL::Line", [&] {
    Prologue(pen.color, BlendModeValue(pen.mode));
    glLineWidth(static_cast<float>(pen.width));
    glBegin(GL_LINES);
    glVertex2i(from.x, from.y);
    glVertex2i(to.x, to.y);
    glEnd();
  });
}

void YDrawerOpenGL::Line(YPointF from, YPointF to, YPen pen) {
  GuardedRun("YDrawerOpenGL::LineToF", [&] {
    Prologue(pen.color, BlendModeValue(pen.mode));
    glLineWidth(static_cast<float>(pen.width));
    glBegin(GL_LINES);
    glVertex2f(static_cast<float>(from.x), static_cast<float>(from.y));
    glVertex2f(static_cast<float>(to.x), static_cast<float>(to.y));
    glEnd();
  });
}

void YDrawerOpenGL::Rectangle(YRect rect, YColor colour, int32_t mode) {
  GuardedRun("YDrawerOpenGL::Rectangle", [&] {
    Prologue(colour, mode);
    // Corners given in reverse order are put right here, so the fill and the outline cover the
    // same area for either order.
    rect.Normalize();
    glLineWidth(1.0f);
    glBegin(GL_LINE_LOOP);
    glVertex2i(rect.left, rect.top);
    glVertex2i(rect.right, rect.top);
    glVertex2i(rect.right, rect.bottom);
    glVertex2i(rect.left, rect.bottom);
    glEnd();
  });
}

void YDrawerOpenGL::FillRectangle(YRect rect, YColor colour, int32_t mode) {
  GuardedRun("YDrawerOpenGL::FillRectangle", [&] {
    Prologue(colour, mode);
    rect.Normalize();
    // The half pixel outwards on each side covers the first and last pixel fully. A rectangle
    // whose corners coincide therefore still fills one pixel.
    const float l = static_cast<float>(rect.left - 0.5), r = static_cast<float>(rect.right + 0.5);
    const float t = static_cast<float>(rect.top - 0.5), b = static_cast<float>(rect.bottom + 0.5);
    glBegin(GL_QUADS);
    glVertex2f(l, t);
    glVertex2f(r, t);
    glVertex2f(r, b);
    glVertex2f(l, b);
    glEnd();
  });
}

void YDrawerOpenGL::FillRectangleGradient(YRect rect, YColor from, YColor to, int32_t direction,
                                          int32_t mode) {
  GuardedRun("YDrawerOpenGL::FillRectangleGradient", [&] {
    // Unlike FillRectangle, a reversed rectangle draws nothing here, since swapping its edges
    // would leave open which colour belongs to which side.
    if (rect.right < rect.left || rect.bottom < rect.top) return;
    ApplyPendingClip();
    SelectBlendFunction(mode);
    const float l = static_cast<float>(rect.left - 0.5), r = static_cast<float>(rect.right + 0.5);
    const float t = static_cast<float>(rect.top - 0.5), b = static_cast<float>(rect.bottom + 0.5);
    glBegin(GL_QUADS);
    SetColour(from);
    // OpenGL blends between the vertex colours, so it is enough to change the colour after the
    // first two vertices. Those two have to lie on the starting edge, which is why the vertex
    // order differs between the branches.
    if (direction == 1) {
      glVertex2f(l, t);
      glVertex2f(l, b);
      SetColour(to);
      glVertex2f(r, b);
      glVertex2f(r, t);
    } else {
      glVertex2f(l, t);
      glVertex2f(r, t);
      SetColour(to);
      glVertex2f(r, b);
      glVertex2f(l, b);
    }
    glEnd();
  });
}

void YDrawerOpenGL::FillTriangle(YPoint a, YPoint b, YPoint c, YColor colour, int32_t mode) {
  GuardedRun("YDrawerOpenGL::FillTriangle", [&] {
    Prologue(colour, mode);
    struct V {
      double x, y;
    };
    auto unit = [](double x, double y) {
      const double length = std::sqrt(x * x + y * y);
      return length == 0 ? V{0, 0} : V{x / length, y / length};
    };
    auto moved = [&](YPoint p, YPoint q, YPoint r) {
      // Pushes a corner outwards by half a pixel along both of its sides, so that the fill
      // includes the border pixels. With corners (0, 0), (10, 0) and (0, 10) the first one moves
      // to (-0.5, -0.5). Coinciding corners have no direction, and unit returns zero instead of
      // dividing by zero.
      const V u = unit(p.x - r.x, p.y - r.y), v = unit(p.x - q.x, p.y - q.y);
      return V{p.x + 0.5 * (u.x + v.x), p.y + 0.5 * (u.y + v.y)};
    };
    const V a2 = moved(a, b, c), b2 = moved(b, c, a), c2 = moved(c, a, b);
    glBegin(GL_TRIANGLES);
    glVertex2f(static_cast<float>(a2.x), static_cast<float>(a2.y));
    glVertex2f(static_cast<float>(b2.x), static_cast<float>(b2.y));
    glVertex2f(static_cast<float>(c2.x), static_cast<float>(c2.y));
    glEnd();
  });
}

void YDrawerOpenGL::PolyLine(YPointArray& points, YPen pen, YPoint offset) {
  GuardedRun("YDrawerOpenGL::PolyLine", [&] {
    const int32_t n = points.GetCount();
    if (n < 2) return;
    Prologue(pen.color, BlendModeValue(pen.mode));
    glLineWidth(static_cast<float>(pen.width));
    float* v = PlacePoints(Vertices(n), points, offset);
    DrawVertexArray(GL_LINE_STRIP, v, n);
  });
}

template <typename Points>
void YDrawerOpenGL::FillPointPolygon(const Points& points, YColor colour, int32_t mode,
                                     YPoint offset) {
  GuardedRun("YDrawerOpenGL::FillPolygon", [&] {
    const int32_t n = points.GetCount();
    // Fewer than three points enclose no area. GL_POLYGON is defined for convex outlines only, so
    // the points have to form one.
    if (n < 3) return;
    Prologue(colour, mode);
    DrawVertexArray(GL_POLYGON, PlacePoints(Vertices(n), points, offset), n);
  });
}

void YDrawerOpenGL::FillPolygon(YPointArray& points, YColor colour, int32_t mode, YPoint offset) {
  FillPointPolygon(points, colour, mode, offset);
}

void YDrawerOpenGL::FillPolygon(YPointFArray& points, YColor colour, int32_t mode, YPoint offset) {
  FillPointPolygon(points, colour, mode, offset);
}

void YDrawerOpenGL::SetPixel(YPoint point, YColor colour) {
  GuardedRun("YDrawerOpenGL::SetPixel", [&] {
    ApplyPendingClip();
    SetColour(colour);
    // There is no mode parameter, so a pixel is blended by its alpha. Circle and FillCircle end
    // here for a radius below 1, where their mode has no effect.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_POINTS);
    glVertex2i(point.x, point.y);
    glEnd();
  });
}

// ---- circles and rounded rectangles ----

void YDrawerOpenGL::BuildQuarterArc(double radius, int32_t count, bool corner) {
  const size_t n = static_cast<size_t>(std::max(count, 0));
  if (arcA_.size() < n) {
    arcA_.resize(n);
    arcB_.resize(n);
  }
  for (size_t i = 0; i < n; ++i) {
    // The two ends of the quarter are left out because the callers add them as exact points. A
    // count of 1 gives the single angle of 45 degrees.
    const double theta = static_cast<double>(i + 1) * (kPi / 2) / static_cast<double>(n + 1);
    const double s = std::sin(theta), c = std::cos(theta);
    // Offsets are measured either from the centre or from the corner of the enclosing square. For
    // radius 2 at 45 degrees that is 1.414 or 0.586.
    if (corner) {
      arcA_[i] = radius - radius * c;
      arcB_[i] = radius - radius * s;
    } else {
      arcA_[i] = radius * s;
      arcB_[i] = radius * c;
    }
  }
}

namespace {

// The 4r + 4 points of a ring, clockwise on screen from the top, every stride-th float pair.
void FillRing(float* v, int32_t stride, double cx, double cy, double radius, int32_t r,
              const double* a, const double* b) {
  int32_t k = 0;
  // A stride of 2 fills every second point, which lets two calls interleave an inner and an outer
  // ring in one buffer.
  auto put = [&](double x, double y) {
    v[2 * k * stride] = static_cast<float>(x);
    v[2 * k * stride + 1] = static_cast<float>(y);
    ++k;
  };
  put(cx, cy - radius);
  for (int32_t i = 0; i < r; ++i) put(cx + a[i], cy - b[i]);
  put(cx + radius, cy);
  for (int32_t i = 0; i < r; ++i) put(cx + b[i], cy + a[i]);
  put(cx, cy + radius);
  for (int32_t i = 0; i < r; ++i) put(cx - a[i], cy + b[i]);
  put(cx - radius, cy);
  for (int32_t i = 0; i < r; ++i) put(cx - b[i], cy - a[i]);
}

// Radii past this are no shape anyone draws; they would only ask for billions of vertices.
constexpr int32_t kLargestRadius = 1 << 20;

}  // namespace

void YDrawerOpenGL::Circle(YPoint centre, int32_t radius, YColor colour, int32_t mode) {
  if (radius < 1) {
    SetPixel(centre, colour);
    return;
  }
  GuardedRun("YDrawerOpenGL::Circle", [&] {
    const int32_t r = std::min(radius, kLargestRadius);
    Prologue(colour, mode);
    glLineWidth(1.0f);
    // One point per pixel of radius in each quarter keeps the outline round: radius 3 gives 4 * 3
    // + 4 = 16 points.
    BuildQuarterArc(r, r, false);
    float* v = Vertices(4 * r + 4);
    FillRing(v, 1, centre.x, centre.y, r, r, arcA_.data(), arcB_.data());
    DrawVertexArray(GL_LINE_LOOP, v, 4 * r + 4);
  });
}

void YDrawerOpenGL::RoundRectangle(YRect rect, int32_t radius, YColor colour, int32_t mode) {
  if (radius < 1) {
    Rectangle(rect, colour, mode);
    return;
  }
  GuardedRun("YDrawerOpenGL::RoundRectangle", [&] {
    const int32_t r = std::min(radius, kLargestRadius);
    Prologue(colour, mode);
    glLineWidth(1.0f);
    BuildQuarterArc(r, r, true);
    const double l = rect.left, t = rect.top, rt = rect.right, b = rect.bottom;
    float* v = Vertices(4 * r + 8);
    int32_t k = 0;
    auto put = [&](double x, double y) {
      v[2 * k] = static_cast<float>(x);
      v[2 * k + 1] = static_cast<float>(y);
      ++k;
    };
    const double* A = arcA_.data();
    const double* B = arcB_.data();
    put(l + r, t);
    put(rt - r, t);
    // Runs clockwise from the top edge. In each corner the arc starts where the edge before it
    // stopped, so A and B change places from one corner to the next.
    for (int32_t i = 0; i < r; ++i) put(rt - B[i], t + A[i]);
    put(rt, t + r);
    put(rt, b - r);
    for (int32_t i = 0; i < r; ++i) put(rt - A[i], b - B[i]);
    put(rt - r, b);
    put(l + r, b);
    for (int32_t i = 0; i < r; ++i) put(l + B[i], b - A[i]);
    put(l, b - r);
    put(l, t + r);
    for (int32_t i = 0; i < r; ++i) put(l + A[i], t + B[i]);
    DrawVertexArray(GL_LINE_LOOP, v, k);
  });
}

void YDrawerOpenGL::FillRoundRectangle(YRect rect, int32_t radius, YColor colour, int32_t mode) {
  rect.Normalize();
  const int64_t w = static_cast<int64_t>(rect.right) - rect.left + 1;
  const int64_t h = static_cast<int64_t>(rect.bottom) - rect.top + 1;
  // The limit leaves at least one row and one column between the corners: a rectangle 20 by 9
  // allows a radius of (9 - 1) / 2 = 4. The sizes are 64-bit because the difference of two int32
  // edges may not fit in one.
  const int32_t r = static_cast<int32_t>(std::min<int64_t>(radius, (std::min(w, h) - 1) / 2));
  if (r < 1) {
    FillRectangle(rect, colour, mode);
    return;
  }
  const int32_t l = rect.left, t = rect.top, rt = rect.right, b = rect.bottom;
  if (r <= 64) {
    YAlphaMask& mask = cornerMasks_[static_cast<size_t>(r - 1)];
    // A width of 0 marks a mask not made yet. It depends on the radius alone, as the colour is
    // applied while drawing, so one mask and its texture serve every later rectangle with that
    // radius.
    if (mask.GetWidth() == 0) {
      mask.SetSize({2 * r, 2 * r});
      mask.Fill(0);
      mask.FillRoundRectangle({0, 0, 2 * r - 1, 2 * r - 1}, r, 255);
    }
    // Each corner takes its quarter of a square mask of 2r by 2r, so the curved edges come from
    // the mask and need no geometry.
    AlphaMask({l, t, l + r - 1, t + r - 1}, &mask, {0, 0}, colour, mode);
    AlphaMask({l, b - r + 1, l + r - 1, b}, &mask, {0, r}, colour, mode);
    AlphaMask({rt - r + 1, t, rt, t + r - 1}, &mask, {r, 0}, colour, mode);
    AlphaMask({rt - r + 1, b - r + 1, rt, b}, &mask, {r, r}, colour, mode);
    // The three bands and four corners do not overlap, so a translucent colour is not applied
    // twice anywhere. The bands cannot be reversed because of the limit on r, which matters since
    // FillRectangle would swap their edges and paint them.
    FillRectangle({l + r, t, rt - r, t + r - 1}, colour, mode);
    FillRectangle({l + r, b - r + 1, rt - r, b}, colour, mode);
    FillRectangle({l, t + r, rt, b - r}, colour, mode);
    return;
  }
  GuardedRun("YDrawerOpenGL::FillRoundRectangle", [&] {
    Prologue(colour, mode);
    BuildQuarterArc(r, r, true);
    const double L = l - 0.5, T = t - 0.5, R = rt + 0.5, B = b + 0.5;
    float* v = Vertices(4 * r + 4);
    int32_t k = 0;
    auto put = [&](double x, double y) {
      v[2 * k] = static_cast<float>(x);
      v[2 * k + 1] = static_cast<float>(y);
      ++k;
    };
    // The strip goes from left to right in pairs of an upper and a lower point. It covers the
    // shape in one piece, again without blending a pixel twice.
    put(L, T + r);
    put(L, B - r);
    for (int32_t i = 0; i < r; ++i) {
      put(L + arcA_[i], T + arcB_[i]);
      put(L + arcA_[i], B - arcB_[i]);
    }
    for (int32_t i = 0; i < r; ++i) {
      put(R - arcB_[i], T + arcA_[i]);
      put(R - arcB_[i], B - arcA_[i]);
    }
    put(R, T + r);
    put(R, B - r);
    DrawVertexArray(GL_TRIANGLE_STRIP, v, k);
  });
}

void YDrawerOpenGL::FillCircle(YPoint centre, int32_t radius, YColor colour, int32_t mode) {
  if (radius < 1) {
    SetPixel(centre, colour);
    return;
  }
  if (radius <= 64) {
    YAlphaMask& mask = circleMasks_[static_cast<size_t>(radius - 1)];
    if (mask.GetWidth() == 0) {
      // The mask has one centre pixel and radius pixels on each side, so radius 3 needs 7 by 7.
      mask.SetSize({2 * radius + 1, 2 * radius + 1});
      mask.Fill(0);
      mask.FillCircle(radius, radius, radius, 255);
    }
    AlphaMask({centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius}, &mask,
              {0, 0}, colour, mode);
    return;
  }
  GuardedRun("YDrawerOpenGL::FillCircle", [&] {
    const int32_t r = std::min(radius, kLargestRadius);
    Prologue(colour, mode);
    const int32_t ring = 4 * r + 4;
    // The buffer holds the inner and outer ring point by point in turn, and the first pair again
    // at the end to close the strip.
    const int32_t count = 2 * ring + 2;
    float* v = Vertices(count);
    // The solid part ends half a pixel inside the radius, and the fringe fades out half a pixel
    // beyond it. This gives a soft edge without polygon smoothing.
    BuildQuarterArc(r - 0.5, r, false);
    FillRing(v, 2, centre.x, centre.y, r - 0.5, r, arcA_.data(), arcB_.data());
    // Scales the finished offsets to the outer ring instead of computing the sines again. For
    // radius 100 the factor is 100.5 / 99.5, about 1.01.
    const double grow = (r + 0.5) / (r - 0.5);
    for (int32_t i = 0; i < r; ++i) {
      arcA_[static_cast<size_t>(i)] *= grow;
      arcB_[static_cast<size_t>(i)] *= grow;
    }
    FillRing(v + 2, 2, centre.x, centre.y, r + 0.5, r, arcA_.data(), arcB_.data());
    v[2 * ring * 2] = v[0];
    v[2 * ring * 2 + 1] = v[1];
    v[2 * ring * 2 + 2] = v[2];
    v[2 * ring * 2 + 3] = v[3];
    // A step of four floats skips the outer points, so the solid polygon uses just the inner ring
    // from the shared buffer.
    glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), v);
    glDrawArrays(GL_POLYGON, 0, ring);
    if (colours_.size() < static_cast<size_t>(count) * 4)
      colours_.resize(static_cast<size_t>(count) * 4);
    for (int32_t i = 0; i < count; ++i)
      PutColour(&colours_[static_cast<size_t>(i) * 4], (i & 1) != 0 ? Transparent(colour) : colour);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours_.data());
    DrawVertexArray(GL_TRIANGLE_STRIP, v, count);
    glDisableClientState(GL_COLOR_ARRAY);
  });
}

// ---- thick lines and graphs ----

void YDrawerOpenGL::ComputeLineNormals(const YPointFArray& points, double length) {
  // Leaves one normal of the given length for each point in normals_. With fewer than two points
  // there is no direction, and normals_ keeps its earlier contents, so callers check the count
  // first.
  const int32_t n = points.GetCount();
  if (n < 2) return;
  if (normals_.size() < static_cast<size_t>(n)) normals_.resize(static_cast<size_t>(n));
  YPointF* N = normals_.data();
  auto normalize = [](YPointF& p) {
    // The lower bound avoids a division by zero when two points coincide; their normal is then
    // zero.
    const double squared = std::max(p.x * p.x + p.y * p.y, 1e-10);
    const double size = std::sqrt(squared);
    p.x /= size;
    p.y /= size;
  };
  for (int32_t i = 1; i < n; ++i) {
    N[i] = {points[i].x - points[i - 1].x, points[i].y - points[i - 1].y};
    normalize(N[i]);
  }
  N[0] = N[1];
  // Turns the direction by a quarter. For a line running to the right the normal points down the
  // screen, which PaintHorizontalPolyLine relies on.
  for (int32_t i = 0; i < n; ++i) N[i] = {-N[i].y, N[i].x};
  YPointF next = N[1];
  for (int32_t j = 1; j <= n - 2; ++j) {
    // The segment's own normal is saved before N[j] is overwritten, because the next step needs
    // the unmixed value.
    const YPointF here = next;
    next = N[j + 1];
    // An inner point takes the mean direction of its two segments: normals (0, 1) and (-1, 0) give
    // (-0.707, 0.707) after normalizing. Where the line turns back on itself they nearly cancel,
    // and the point keeps the normal of the segment before it.
    if (std::fabs(here.x + next.x) + std::fabs(here.y + next.y) > 0.5)
      N[j] = {here.x + next.x, here.y + next.y};
  }
  for (int32_t j = 1; j <= n - 2; ++j) normalize(N[j]);
  if (std::fabs(length - 1) >= 1e-10) {
    for (int32_t i = 0; i < n; ++i) N[i] = {N[i].x * length, N[i].y * length};
  }
}

void YDrawerOpenGL::PolyLineF(YPointFArray& points, YPen pen, YPoint offset) {
  GuardedRun("YDrawerOpenGL::PolyLineF", [&] {
    const int32_t n = points.GetCount();
    if (n < 2) return;
    ApplyPendingClip();
    const double ox = offset.x, oy = offset.y;
    if (pen.width <= 1) {
      SetColour(pen.color);
      SelectBlendFunction(BlendModeValue(pen.mode));
      glLineWidth(static_cast<float>(pen.width));
      DrawVertexArray(GL_LINE_STRIP, PlacePoints(Vertices(n), points, offset), n);
      return;
    }
    SelectBlendFunction(BlendModeValue(pen.mode));
    // The solid core reaches d to each side and the fade ends one pixel further out. Width 3 gives
    // d = 1 and e = 2, width 2 gives d = 0.5 and e = 3. Thin pens have left already, so d is at
    // least 0.5 and the division is valid.
    const double d = pen.width * 0.5 - 0.5;
    ComputeLineNormals(points, d);
    const double e = (pen.width * 0.5 + 0.5) / d;
    float* v = Vertices(2 * n);
    if (colours_.size() < static_cast<size_t>(n) * 8) colours_.resize(static_cast<size_t>(n) * 8);
    for (int32_t k = 0; k < n; ++k) {
      // Eight bytes per point: the outer vertex is transparent, the inner one solid. The vertex
      // order in the loop below has to match.
      PutColour(&colours_[static_cast<size_t>(k) * 8], Transparent(pen.color));
      PutColour(&colours_[static_cast<size_t>(k) * 8 + 4], pen.color);
    }
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours_.data());
    // One fading strip for each side. The second may reuse v because the first has been drawn by
    // then.
    for (const double side : {1.0, -1.0}) {
      for (int32_t k = 0; k < n; ++k) {
        const double qx = points[k].x + ox, qy = points[k].y + oy;
        const YPointF nk = normals_[static_cast<size_t>(k)];
        v[4 * k] = static_cast<float>(qx + side * nk.x * e);
        v[4 * k + 1] = static_cast<float>(qy + side * nk.y * e);
        v[4 * k + 2] = static_cast<float>(qx + side * nk.x);
        v[4 * k + 3] = static_cast<float>(qy + side * nk.y);
      }
      DrawVertexArray(GL_TRIANGLE_STRIP, v, 2 * n);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    for (int32_t k = 0; k < n; ++k) {
      const double qx = points[k].x + ox, qy = points[k].y + oy;
      const YPointF nk = normals_[static_cast<size_t>(k)];
      v[4 * k] = static_cast<float>(qx + nk.x);
      v[4 * k + 1] = static_cast<float>(qy + nk.y);
      v[4 * k + 2] = static_cast<float>(qx - nk.x);
      v[4 * k + 3] = static_cast<float>(qy - nk.y);
    }
    // The current colour is undefined after drawing with a colour array, so it is set again before
    // the core is drawn.
    SetColour(pen.color);
    DrawVertexArray(GL_TRIANGLE_STRIP, v, 2 * n);
  });
}

void YDrawerOpenGL::PaintHorizontalPolyLine(YPointFArray& points, YPen pen, YPoint offset) {
  const int32_t n = points.GetCount();
  if (n < 2) return;
  if (pen.width <= 1) {
    PolyLineF(points, pen, offset);
    return;
  }
  GuardedRun("YDrawerOpenGL::PaintHorizontalPolyLine", [&] {
    Prologue(pen.color, BlendModeValue(pen.mode));
    // The band runs from h above each point to h below it, measured vertically: width 3 gives h =
    // 1 and covers three rows.
    const float h = static_cast<float>(pen.width * 0.5 - 0.5);
    const float ox = static_cast<float>(offset.x), oy = static_cast<float>(offset.y);
    float* v = Vertices(2 * n);
    for (int32_t k = 0; k < n; ++k) {
      v[4 * k] = static_cast<float>(points[k].x) + ox;
      v[4 * k + 1] = static_cast<float>(points[k].y) + (oy - h);
      v[4 * k + 2] = v[4 * k];
      v[4 * k + 3] = static_cast<float>(points[k].y) + (oy + h);
    }
    // The widening counts in columns, so it applies when the points lie one pixel apart. The first
    // pair stands for the whole line.
    if (points[1].x == points[0].x + 1) {
      // Steep parts stay the pen's width thick: each pass lets a column's band take in its
      // neighbour's, alternately from the right and from the left.
      std::vector<float>& before = vertices2_;
      for (int32_t pass = 2; pass <= pen.width; ++pass) {
        // Reads from a copy of the previous pass, so a band spreads by one column per pass and not
        // along the whole line.
        before.assign(v, v + 4 * n);
        // Even passes take in the column to the left, odd ones the column to the right. At width 3
        // the bands -1 to 1, -1 to 1 and 9 to 11 first make the last one -1 to 11, then the middle
        // one too, which closes the steep step.
        if (pass % 2 == 0) {
          for (int32_t p = n - 1; p >= 1; --p) {
            v[4 * p + 1] =
                std::min({before[4 * p + 1], before[4 * (p - 1) + 1], before[4 * (p - 1) + 3]});
            v[4 * p + 3] =
                std::max({before[4 * p + 3], before[4 * (p - 1) + 1], before[4 * (p - 1) + 3]});
          }
        } else {
          for (int32_t p = 0; p <= n - 2; ++p) {
            v[4 * p + 1] =
                std::min({before[4 * p + 1], before[4 * (p + 1) + 1], before[4 * (p + 1) + 3]});
            v[4 * p + 3] =
                std::max({before[4 * p + 3], before[4 * (p + 1) + 1], before[4 * (p + 1) + 3]});
          }
        }
      }
    }
    // The length of 1 makes the fade one pixel wide, measured across the line and not vertically.
    ComputeLineNormals(points, 1);
    if (colours_.size() < static_cast<size_t>(n) * 8) colours_.resize(static_cast<size_t>(n) * 8);
    for (int32_t k = 0; k < n; ++k) {
      PutColour(&colours_[static_cast<size_t>(k) * 8], pen.color);
      PutColour(&colours_[static_cast<size_t>(k) * 8 + 4], Transparent(pen.color));
    }
    if (vertices2_.size() < static_cast<size_t>(n) * 4)
      vertices2_.resize(static_cast<size_t>(n) * 4);
    float* fringe = vertices2_.data();
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours_.data());
    for (const int32_t edge : {1, 3}) {
      // Index 1 holds the upper edge and index 3 the lower one. The normals point downwards when x
      // increases, so the upper fringe goes against them; points running to the left would turn
      // both fringes inwards.
      const double side = edge == 1 ? -1.0 : 1.0;
      for (int32_t k = 0; k < n; ++k) {
        const YPointF nk = normals_[static_cast<size_t>(k)];
        fringe[4 * k] = v[4 * k];
        fringe[4 * k + 1] = v[4 * k + edge];
        fringe[4 * k + 2] = static_cast<float>(v[4 * k] + side * nk.x);
        fringe[4 * k + 3] = static_cast<float>(v[4 * k + edge] + side * nk.y);
      }
      DrawVertexArray(GL_TRIANGLE_STRIP, fringe, 2 * n);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    SetColour(pen.color);
    DrawVertexArray(GL_TRIANGLE_STRIP, v, 2 * n);
  });
}

void YDrawerOpenGL::PaintHorizontalGraph(YPointFArray& points, int32_t baseline, YGraphFill* fill,
                                         int32_t mode, YPoint offset) {
  GuardedRun("YDrawerOpenGL::PaintHorizontalGraph", [&] {
    const int32_t n = points.GetCount();
    if (n < 2 || fill == nullptr) return;
    ApplyPendingClip();
    SetColour(fill->GetSecondColor(0));
    SelectBlendFunction(mode);
    float* v = Vertices(2 * n);
    if (colours_.size() < static_cast<size_t>(n) * 8) colours_.resize(static_cast<size_t>(n) * 8);
    const YColor second = fill->GetSecondColor(0);
    // Each point makes a pair, one vertex on the curve and one straight below or above it on the
    // baseline. The strip through the pairs fills the area between them.
    for (int32_t i = 0; i < n; ++i) {
      v[4 * i] = static_cast<float>(points[i].x + offset.x);
      v[4 * i + 1] = static_cast<float>(points[i].y + offset.y);
      v[4 * i + 2] = v[4 * i];
      v[4 * i + 3] = static_cast<float>(baseline + offset.y);
      // The position runs from 0 to just under 1: four points give 0, 0.25, 0.5 and 0.75.
      const float position = static_cast<float>(i) * (1.0f / static_cast<float>(n));
      PutColour(&colours_[static_cast<size_t>(i) * 8], fill->GetFirstColor(position));
      PutColour(&colours_[static_cast<size_t>(i) * 8 + 4],
                fill->IsUniform() ? fill->GetFirstColor(position) : second);
    }
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours_.data());
    DrawVertexArray(GL_TRIANGLE_STRIP, v, 2 * n);
    glDisableClientState(GL_COLOR_ARRAY);
  });
}

void YDrawerOpenGL::PaintHorizontalIntervalGraph(YPointFArray& upper, YPointFArray& lower,
                                                 YColor colour, int32_t mode, YPoint offset) {
  GuardedRun("YDrawerOpenGL::PaintHorizontalIntervalGraph", [&] {
    // Points are paired by index, so the surplus of the longer array is left out. Each pair keeps
    // its own two x values, which need not agree.
    const int32_t n = std::min(upper.GetCount(), lower.GetCount());
    if (n < 2) return;
    Prologue(colour, mode);
    float* v = Vertices(2 * n);
    for (int32_t i = 0; i < n; ++i) {
      v[4 * i] = static_cast<float>(upper[i].x + offset.x);
      v[4 * i + 1] = static_cast<float>(upper[i].y + offset.y);
      v[4 * i + 2] = static_cast<float>(lower[i].x + offset.x);
      v[4 * i + 3] = static_cast<float>(lower[i].y + offset.y);
    }
    DrawVertexArray(GL_TRIANGLE_STRIP, v, 2 * n);
  });
}
