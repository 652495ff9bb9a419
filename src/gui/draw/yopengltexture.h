#pragma once
// The texture record that a bitmap or mask owns once the OpenGL drawer has uploaded it: the
// texture name, what part of the texture the image fills, and the sub-rectangle textures
// made for tiling and for images larger than one texture may be. The image only holds and
// destroys it; the drawer makes and uploads it during a frame.
#include <cstdint>
#include <memory>
#include <vector>

#include "plugin/ygeometry.h"

class YAlphaMask;
class YBitmap;
class YBitmapBase;

class YOpenGLTexture {
 public:
  // Generates the texture name; a context must be current.
  YOpenGLTexture();
  // Queues the name for deletion at the next flush while the global context exists.
  virtual ~YOpenGLTexture();
  YOpenGLTexture(const YOpenGLTexture&) = delete;
  YOpenGLTexture& operator=(const YOpenGLTexture&) = delete;

  // The descriptor of the whole bitmap, uploaded; null for an empty bitmap.
  static YOpenGLTexture* Get(const YBitmap& bitmap, bool repeat);
  // The image's descriptor in out (made when its slot is empty); true when it must be
  // uploaded, false when it is current or the image is empty (out is then null).
  static bool CreateDescriptor(const YBitmapBase& image, YOpenGLTexture*& out);
  // Throw YException when OpenGL rejects the pixels.
  static void Upload(YOpenGLTexture& texture, const YBitmap& bitmap, bool repeat);
  static void UploadAlphaMask(YOpenGLTexture& texture, const YAlphaMask& mask);
  static void FinishUpload(bool repeat);
  // The child with exactly that source rectangle, or -1; InsertChild keeps them sorted.
  int32_t FindChild(const YRect& rect) const;
  void InsertChild(std::unique_ptr<YOpenGLTexture> child);
  // Deletes the queued names; a context must be current.
  static void FlushDeletedTextures();
  // Destroys every descriptor still alive (the end of the process's OpenGL).
  static void DestroyAll();
  // How many descriptors exist, and how many names wait for deletion.
  static int32_t LiveCount();
  static int32_t PendingCount();

  // A size as the power-of-two textures need it: the next power of two, values below 3 as
  // they are.
  static int32_t PowerOfTwoSize(int32_t size);

  uint32_t name = 0;
  // The image whose slot holds this descriptor; null for a sub-rectangle child.
  YBitmapBase* owner = nullptr;
  const YBitmap* sourceBitmap = nullptr;
  const YAlphaMask* sourceMask = nullptr;
  YRect sourceRect{0, 0, -1, -1};
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
  int32_t textureWidth = 0;
  int32_t textureHeight = 0;
  double scaleX = 1.0;
  double scaleY = 1.0;
  bool uploaded = false;
  bool nearestWhenEnlarged = false;
  std::vector<std::unique_ptr<YOpenGLTexture>> children;

  // Process-wide: textures of any size allowed (else powers of two), the largest size one
  // texture may have, and whether the global context exists (names are queued only then).
  static bool anySizeTextures;
  static int32_t maxTextureSize;
  static bool globalContext;
};
