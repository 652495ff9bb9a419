/*
 * Checks offscreen OpenGL rendering by reading texels back and comparing exact bytes. One test
 * draws through a framebuffer object. The other uploads in one context, releases it, and reads
 * through a second context created from the first. Each creates its context before any GL call and
 * skips when the first creation fails, so a machine without usable EGL reports no failure.
 */
#include "gl/egl_context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using platform::gl::SurfacelessContext;

// A cleared texture-backed framebuffer with one scissored fill reads back exactly where the
// fill went, bottom row first as OpenGL counts rows.
TEST(SurfacelessContext, RendersIntoAFramebufferAndReadsItBack) {
  SurfacelessContext context;
  if (!context.Create()) GTEST_SKIP() << context.GetError();
  const auto& fb = context.Framebuffers();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The null pointer only allocates storage with undefined contents; the full clear below gives
  // every texel a known value.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  uint32_t framebuffer = 0;
  fb.genFramebuffers(1, &framebuffer);
  fb.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  fb.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  ASSERT_EQ(fb.checkFramebufferStatus(GL_FRAMEBUFFER),
            static_cast<uint32_t>(GL_FRAMEBUFFER_COMPLETE));
  glViewport(0, 0, 16, 8);
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  // glClear ignores the viewport but obeys the scissor box, so the second clear reaches only the
  // texel at x 5, y 2.
  glScissor(5, 2, 1, 1);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  std::vector<uint8_t> pixels(16 * 8 * 4);
  glReadPixels(0, 0, 16, 8, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Rows are 16 * 4 = 64 bytes, a multiple of the default pack alignment of 4, so no padding
      // enters the index: the filled texel starts at (2 * 16 + 5) * 4 = 148.
      const uint8_t* p = &pixels[static_cast<size_t>((y * 16 + x) * 4)];
      const bool filled = x == 5 && y == 2;
      EXPECT_EQ(p[0], filled ? 255 : 0) << x << "," << y;
      EXPECT_EQ(p[2], filled ? 0 : 255) << x << "," << y;
      EXPECT_EQ(p[3], 255) << x << "," << y;
    }
  }
  fb.deleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
}

// A texture filled in one context is drawn from in a second context that shares with it,
// as every window's context shares the global one's textures.
TEST(SurfacelessContext, SharesTexturesWithTheContextItWasCreatedFrom) {
  SurfacelessContext global;
  if (!global.Create()) GTEST_SKIP() << global.GetError();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const uint8_t texel[4] = {10, 20, 30, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  // The upload must be complete before another context relies on the texture's contents.
  glFinish();
  global.ReleaseCurrent();

  SurfacelessContext window;
  ASSERT_TRUE(window.Create(&global)) << window.GetError();
  EXPECT_EQ(glIsTexture(texture), GL_TRUE);
  uint8_t read[4] = {};
  // Bindings belong to each context, unlike the shared texture, so it must be bound again here.
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read);
  EXPECT_EQ(read[0], 10);
  EXPECT_EQ(read[1], 20);
  EXPECT_EQ(read[2], 30);
  glDeleteTextures(1, &texture);
  window.ReleaseCurrent();
}

}  // namespace
