#pragma once
// The texture record that a bitmap or mask owns once the OpenGL drawer has uploaded it. The
// OpenGL drawer derives its texture from this base; the bitmaps only hold and destroy it.
class YOpenGLTexture {
 public:
  virtual ~YOpenGLTexture() = default;
};
