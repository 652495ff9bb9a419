#pragma once
// The OpenGL set-up that window creation asks for when the GPU setting is on. The OpenGL
// layer installs its set-up here; with none installed there is no OpenGL on this system,
// and the set-up fails with a reason like any other, so windows draw in software.
#include "core/ystring.h"

class YDrawer;

class YOpenGLSetup {
 public:
  virtual ~YOpenGLSetup() = default;
  // Makes a context on the native window; on success the drawer that paints through it,
  // owned by the caller. On failure throws YException with the reason as its message.
  virtual YDrawer* SetUp(void* nativeWindow, int32_t enable) = 0;
  // Tears down the context that SetUp made for drawer, and deletes drawer.
  virtual void TearDown(YDrawer* drawer) = 0;
};

namespace yopengl {
// The installed set-up, or null. Returns the one installed before.
YOpenGLSetup* SetSetup(YOpenGLSetup* setup);
YOpenGLSetup* GetSetup();
// SetUp of the installed set-up; without one throws "OpenGL is not available.".
YDrawer* SetUpWindow(void* nativeWindow, int32_t enable);
}  // namespace yopengl
