/*
 * Keeps one OpenGL texture record per image and brings it up to date when the image has changed.
 * Get asks CreateDescriptor whether an upload is due; an upload then binds the texture, sends
 * exact or padded pixels and ends in FinishUpload, which sets the sampling and unbinds.
 * Destruction is split in two: the destructor only queues the texture name, and
 * FlushDeletedTextures deletes the queue later. One lock guards the process-wide lists of live
 * records and waiting names.
 */
#include "gui/draw/yopengltexture.h"

#include <algorithm>
#include <mutex>

#include "core/yexception.h"
#include "core/yintlimits.h"
#include "gl/gl_context.h"
#include "gui/image/yalphamask.h"
#include "gui/image/ybitmap.h"

bool YOpenGLTexture::anySizeTextures = true;
int32_t YOpenGLTexture::maxTextureSize = kNoLimit;
bool YOpenGLTexture::globalContext = false;

namespace {

// Images may die on any thread, so the lists their textures join and leave have a lock; the
// names are deleted only on the GUI thread with a context current. The lists are never
// destroyed: the process-wide images (the product's editor images) give their textures up
// in the global state's destructor at exit, after this file's statics would have gone.
std::mutex& DeletionLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
// Raw pointers that own nothing: the constructor adds a record and the destructor removes it,
// sub-rectangle children included.
std::vector<YOpenGLTexture*>& LiveTextures() {
  static auto* live = new std::vector<YOpenGLTexture*>;
  return *live;
}
std::vector<uint32_t>& PendingNames() {
  static auto* pending = new std::vector<uint32_t>;
  return *pending;
}

// Orders by left, then top, right and bottom. FindChild and InsertChild must both use this order,
// or the binary search misses children that exist.
bool LessRect(const YRect& a, const YRect& b) {
  if (a.left != b.left) return a.left < b.left;
  if (a.top != b.top) return a.top < b.top;
  if (a.right != b.right) return a.right < b.right;
  return a.bottom < b.bottom;
}

void BeginUpload(YOpenGLTexture& texture, const YBitmapBase& image) {
  // Set before any pixels are sent, so an upload that throws still counts as done and is tried
  // again only after the image changes.
  texture.uploaded = true;
  // The texture stays bound for the glTexImage2D and parameter calls that follow; FinishUpload
  // unbinds it.
  glBindTexture(GL_TEXTURE_2D, texture.name);
  texture.nearestWhenEnlarged = (image.flags & YBitmapBase::kTextureOption) != 0;
  texture.imageWidth = texture.textureWidth = image.GetWidth();
  texture.imageHeight = texture.textureHeight = image.GetHeight();
  texture.scaleX = texture.scaleY = 1.0;
}

}  // namespace

YOpenGLTexture::YOpenGLTexture() {
  GLuint generated = 0;
  // The name is generated before the lock is taken, so the lock covers only the list.
  glGenTextures(1, &generated);
  name = generated;
  std::lock_guard<std::mutex> guard(DeletionLock());
  LiveTextures().push_back(this);
}

YOpenGLTexture::~YOpenGLTexture() {
  {
    std::lock_guard<std::mutex> guard(DeletionLock());
    auto& live = LiveTextures();
    const auto found = std::find(live.begin(), live.end(), this);
    if (found != live.end()) live.erase(found);
    // Without a global context every context is gone and the name with it.
    if (globalContext && name != 0) PendingNames().push_back(name);
  }
  // Done outside the guarded block because each child's destructor takes the same lock, which is
  // not recursive.
  children.clear();
}

int32_t YOpenGLTexture::PowerOfTwoSize(int32_t size) {
  if (size < 3) return size;
  // 5 gives 8 and 8 stays 8. Doubling stops at 2^30, since one more shift would leave the int32
  // range, so a larger size also gets 2^30.
  int32_t power = 4;
  while (power < size && power < (1 << 30)) power <<= 1;
  return power;
}

bool YOpenGLTexture::CreateDescriptor(const YBitmapBase& constImage, YOpenGLTexture*& out) {
  out = nullptr;
  return GuardedCall("YOpenGLTexture::CreateDescriptor", false, [&] {
    if (constImage.GetWidth() <= 0 || constImage.GetHeight() <= 0) return false;
    // The texture slot and the changed flag are the drawer's cache on the image, so they
    // change through images that are otherwise only read.
    YBitmapBase& image = const_cast<YBitmapBase&>(constImage);
    // An unchanged image hands back its record even if that was never uploaded; Get tests the
    // uploaded flag for that case.
    if (!image.IsChanged() && image.texture) {
      out = image.texture.get();
      return false;
    }
    image.ClearChanged();
    // A changed image keeps its record and texture name, so pointers to the record stay valid and
    // only the pixels are replaced.
    if (!image.texture) image.texture = std::make_unique<YOpenGLTexture>();
    YOpenGLTexture& texture = *image.texture;
    texture.owner = &image;
    // Both ends are inclusive: a 64 by 32 image gives {0,0,63,31}.
    texture.sourceRect = {0, 0, image.GetWidth() - 1, image.GetHeight() - 1};
    texture.uploaded = false;
    // The children hold parts of the old pixels and have to be made again.
    texture.children.clear();
    out = &texture;
    return true;
  });
}

YOpenGLTexture* YOpenGLTexture::Get(const YBitmap& bitmap, bool repeat) {
  YOpenGLTexture* texture = nullptr;
  const bool needsUpload = CreateDescriptor(bitmap, texture);
  if (texture == nullptr) return nullptr;
  if (!needsUpload && texture->uploaded) return texture;
  texture->sourceBitmap = &bitmap;
  GuardedRun("YOpenGLTexture::Get (create texture)", [&] { Upload(*texture, bitmap, repeat); });
  return texture;
}

void YOpenGLTexture::Upload(YOpenGLTexture& texture, const YBitmap& bitmap, bool repeat) {
  BeginUpload(texture, bitmap);
  if (bitmap.IsPalette() || bitmap.GetPixels() == nullptr)
    ThrowYException(YString("Error loading OpenGL texture: a palette image has no texture form"));
  const int32_t w = bitmap.GetWidth();
  const int32_t h = bitmap.GetHeight();
  if (anySizeTextures) {
    // Errors of earlier calls belong to them, not to this upload.
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, bitmap.GetPixels());
    // On success the scales keep the 1.0 from BeginUpload, because the image fills the texture
    // exactly.
    if (glGetError() == GL_NO_ERROR) {
      FinishUpload(repeat);
      return;
    }
    // One rejected upload switches the whole process to powers of two. This upload goes on below,
    // and later ones skip the attempt.
    anySizeTextures = false;
  }
  // A 100 by 60 image gets a 128 by 64 texture.
  texture.textureWidth = PowerOfTwoSize(w);
  texture.textureHeight = PowerOfTwoSize(h);
  YBitmap padded;
  if (repeat) {
    // A repeating texture has to be filled edge to edge, or the padding would show at each wrap,
    // so the scales stay at 1.0 here.
    padded.ResizeFrom(bitmap, {texture.textureWidth, texture.textureHeight}, 2);
  } else {
    // The last column and row repeat into the padding, so linear filtering at the image's
    // right and bottom edges reads the image and not the padding.
    padded.SetSize({texture.textureWidth, texture.textureHeight});
    for (int32_t y = 0; y < texture.textureHeight; ++y) {
      const uint32_t* from = bitmap.GetRow(std::min(y, h - 1));
      uint32_t* to = padded.GetRow(y);
      std::copy(from, from + w, to);
      std::fill(to + w, to + texture.textureWidth, from[w - 1]);
    }
    // The share of the texture that the image covers: 100 of 128 columns give 0.78125, 60 of 64
    // rows give 0.9375.
    texture.scaleX = static_cast<double>(w) / texture.textureWidth;
    texture.scaleY = static_cast<double>(h) / texture.textureHeight;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture.textureWidth, texture.textureHeight, 0, GL_BGRA,
               GL_UNSIGNED_BYTE, padded.GetPixels());
  FinishUpload(repeat);
}

// Masks take power-of-two sizes whatever anySizeTextures says, with one byte per pixel. The mask
// must not be empty, since the padding reads its last row and column; CreateDescriptor turns empty
// images away.
void YOpenGLTexture::UploadAlphaMask(YOpenGLTexture& texture, const YAlphaMask& mask) {
  BeginUpload(texture, mask);
  const int32_t w = mask.GetWidth();
  const int32_t h = mask.GetHeight();
  // PowerOfTwoSize leaves 1 and 2 as they are, so the lower bound of 4 is applied here.
  texture.textureWidth = std::max(PowerOfTwoSize(w), 4);
  texture.textureHeight = std::max(PowerOfTwoSize(h), 4);
  texture.scaleX = static_cast<double>(w) / texture.textureWidth;
  texture.scaleY = static_cast<double>(h) / texture.textureHeight;
  std::vector<uint8_t> padded(static_cast<size_t>(texture.textureWidth) * texture.textureHeight);
  for (int32_t y = 0; y < texture.textureHeight; ++y) {
    const uint8_t* from = mask.GetRow(std::min(y, h - 1));
    uint8_t* to = padded.data() + static_cast<size_t>(y) * texture.textureWidth;
    std::copy(from, from + w, to);
    std::fill(to + w, to + texture.textureWidth, from[w - 1]);
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  // The rows are bytes packed without gaps, which an alignment of 1 declares.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, texture.textureWidth, texture.textureHeight, 0, GL_ALPHA,
               GL_UNSIGNED_BYTE, padded.data());
  // Back to OpenGL's default before FinishUpload, which may throw; the setting belongs to the
  // context and would affect later uploads.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  FinishUpload(false);
}

// Works on whichever texture is bound and must directly follow glTexImage2D. The callers drain
// older errors first, so an error found here comes from that call.
void YOpenGLTexture::FinishUpload(bool repeat) {
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    glBindTexture(GL_TEXTURE_2D, 0);
    YString message("Error loading OpenGL texture: ");
    message.Append(YString::ConstructFromAscii(platform::gl::ErrorString(error)));
    ThrowYException(message);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The default minifying filter expects mipmaps; none are uploaded, and without this line the
  // texture would be incomplete and not sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glBindTexture(GL_TEXTURE_2D, 0);
}

int32_t YOpenGLTexture::FindChild(const YRect& rect) const {
  const auto found =
      std::lower_bound(children.begin(), children.end(), rect,
                       [](const std::unique_ptr<YOpenGLTexture>& child, const YRect& r) {
                         return LessRect(child->sourceRect, r);
                       });
  if (found == children.end()) return -1;
  // lower_bound gives the first child not ordered before rect, which may be a different rectangle,
  // so all four sides are compared.
  const YRect& s = (*found)->sourceRect;
  if (s.left != rect.left || s.top != rect.top || s.right != rect.right || s.bottom != rect.bottom)
    return -1;
  return static_cast<int32_t>(found - children.begin());
}

// The child goes after any equal one, and FindChild then returns the earlier of the two.
void YOpenGLTexture::InsertChild(std::unique_ptr<YOpenGLTexture> child) {
  const YRect rect = child->sourceRect;
  const auto at = std::upper_bound(children.begin(), children.end(), rect,
                                   [](const YRect& r, const std::unique_ptr<YOpenGLTexture>& c) {
                                     return LessRect(r, c->sourceRect);
                                   });
  children.insert(at, std::move(child));
}

void YOpenGLTexture::FlushDeletedTextures() {
  std::lock_guard<std::mutex> guard(DeletionLock());
  auto& pending = PendingNames();
  // With nothing queued no OpenGL call is made.
  if (pending.empty()) return;
  glDeleteTextures(static_cast<GLsizei>(pending.size()), pending.data());
  pending.clear();
}

// Each round picks one owner under the lock, newest record first, and searches again from the end,
// because destroying a record also removes its children from the list.
void YOpenGLTexture::DestroyAll() {
  for (;;) {
    YBitmapBase* owner = nullptr;
    {
      std::lock_guard<std::mutex> guard(DeletionLock());
      // Children go with their parent, so only descriptors in an image's slot are freed.
      for (auto it = LiveTextures().rbegin(); it != LiveTextures().rend() && owner == nullptr; ++it)
        if ((*it)->owner != nullptr && (*it)->owner->texture.get() == *it) owner = (*it)->owner;
    }
    if (owner == nullptr) return;
    // The lock is released by now, since the destructor takes it. While globalContext is set the
    // names are only queued, so a flush still has to follow.
    owner->texture.reset();
  }
}

int32_t YOpenGLTexture::LiveCount() {
  std::lock_guard<std::mutex> guard(DeletionLock());
  return static_cast<int32_t>(LiveTextures().size());
}

int32_t YOpenGLTexture::PendingCount() {
  std::lock_guard<std::mutex> guard(DeletionLock());
  return static_cast<int32_t>(PendingNames().size());
}
