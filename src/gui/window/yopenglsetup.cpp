#include "gui/window/yopenglsetup.h"

#include <atomic>

#include "core/yexception.h"

namespace yopengl {
namespace {
std::atomic<YOpenGLSetup*> g_setup{nullptr};
}  // namespace

YOpenGLSetup* SetSetup(YOpenGLSetup* setup) { return g_setup.exchange(setup); }

YOpenGLSetup* GetSetup() { return g_setup.load(); }

YDrawer* SetUpWindow(void* nativeWindow, int32_t enable) {
  YOpenGLSetup* setup = GetSetup();
  if (setup == nullptr) ThrowYException(YString("OpenGL is not available."));
  return setup->SetUp(nativeWindow, enable);
}

}  // namespace yopengl
