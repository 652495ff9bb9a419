/*
 * Fills a table of framebuffer entry points through a lookup the caller supplies and turns OpenGL
 * error codes into text; nothing here keeps state or touches a context itself.
 */
#include "gl/gl_context.h"

namespace platform::gl {

namespace {

template <typename Function>
bool Load(Function& function, void* (*lookup)(const char*), const char* name) {
  function = reinterpret_cast<Function>(lookup(name));
  return function != nullptr;
}

}  // namespace

bool LoadFramebufferFunctions(FramebufferFunctions& functions, void* (*lookup)(const char*)) {
  bool all = Load(functions.genFramebuffers, lookup, "glGenFramebuffers");
  // Load stands left of && so that it runs even after a miss: with glGenFramebuffers absent, the
  // other five slots are still filled and the result is false.
  all = Load(functions.deleteFramebuffers, lookup, "glDeleteFramebuffers") && all;
  all = Load(functions.bindFramebuffer, lookup, "glBindFramebuffer") && all;
  all = Load(functions.framebufferTexture2D, lookup, "glFramebufferTexture2D") && all;
  all = Load(functions.checkFramebufferStatus, lookup, "glCheckFramebufferStatus") && all;
  all = Load(functions.drawBuffers, lookup, "glDrawBuffers") && all;
  return all;
}

// The texts are string literals, so callers must not free them.
const char* ErrorString(uint32_t error) {
  switch (error) {
    case GL_NO_ERROR:
      return "no error";
    case GL_INVALID_ENUM:
      return "invalid enumerant";
    case GL_INVALID_VALUE:
      return "invalid value";
    case GL_INVALID_OPERATION:
      return "invalid operation";
    case GL_STACK_OVERFLOW:
      return "stack overflow";
    case GL_STACK_UNDERFLOW:
      return "stack underflow";
    case GL_OUT_OF_MEMORY:
      return "out of memory";
    default:
      return "unknown error";
  }
}

}  // namespace platform::gl
