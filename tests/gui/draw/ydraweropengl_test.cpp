/*
 * Draws small scenes with the OpenGL drawer, reads each frame back as a bitmap and compares it
 * with expected pixels or with the software drawer's picture of the same scene. The suite shares
 * one drawer through static pointers, and DrawOpenGL and DrawSoftware run the same scene callback
 * over the same background, so Compare sees only what the two drawers do differently. Other tests
 * call the shared drawer directly, between BeginFrame and EndFrame, to look at clip state, blend
 * functions, textures and the framebuffer. The shutdown test builds a drawer of its own, because
 * ShutdownOpenGL ends state that all drawers share.
 */
#include "gui/draw/ydraweropengl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/yexception.h"
#include "gl/gl_context.h"
#include "gui/draw/yopengltexture.h"
#include "gui/image/yalphamask.h"
#include "gui/image/ybitmap.h"
#include "gui/image/yfont.h"
#include "gui/image/yimagecache.h"
#include "gui/raster/ydrawertoybitmap.h"

namespace {

constexpr YBlendMode kAlphaBlend = YBlendMode::AlphaBlend;
constexpr YBlendMode kCopy = YBlendMode::Copy;
// Red, green and blue (0x20, 0x30, 0x40) all differ, so swapped channels show even in pixels that
// no scene touches.
constexpr YColor kBackground = 0xFF203040u;

using Scene = std::function<void(YDrawer&)>;

// One OpenGL drawer with an off-screen context for the whole suite (llvmpipe makes contexts
// slowly); every test skips with the reason when the system has no OpenGL.
class OpenGLDrawer : public ::testing::Test {
 protected:
  // Leaves exactly one of reason_ and renderer_ set: the reason when the context fails, the
  // renderer's name when it works. A null drawer_ is what SetUp later reads as "no OpenGL".
  static void SetUpTestSuite() {
    drawer_ = new YDrawerOpenGL;
    if (!drawer_->CreateContext()) {
      // The message is copied into a string of its own before the drawer that gave it is deleted.
      reason_ = new std::string(drawer_->GetLastError());
      delete drawer_;
      drawer_ = nullptr;
      return;
    }
    // glGetString answers only while a context is current, so the name is asked for from inside a
    // 1 by 1 frame whose picture is thrown away.
    DrawOpenGL(1, 1, [](YDrawer&) {
      const GLubyte* name = glGetString(GL_RENDERER);
      // A null answer becomes an empty string, so renderer_ can be dereferenced in every test that
      // runs; an empty name simply does not match "llvmpipe".
      renderer_ = new std::string(name != nullptr ? reinterpret_cast<const char*>(name) : "");
    });
  }
  // Works after a failed set-up too, as deleting a null pointer does nothing. The drawer goes
  // before ShutdownOpenGL, the same order the shutdown test follows.
  static void TearDownTestSuite() {
    delete drawer_;
    drawer_ = nullptr;
    delete reason_;
    reason_ = nullptr;
    delete renderer_;
    renderer_ = nullptr;
    YDrawerOpenGL::ShutdownOpenGL();
  }
  // A skip in SetUp keeps the test body from running, so the bodies use drawer_ without checking
  // it for null.
  void SetUp() override {
    if (drawer_ == nullptr) GTEST_SKIP() << "No OpenGL: " << (reason_ ? *reason_ : std::string());
  }

  // The scene on a background, drawn by OpenGL and read back.
  static YBitmap DrawOpenGL(int32_t width, int32_t height, const Scene& scene) {
    drawer_->BeginFrame(width, height);
    // Copy overwrites whatever an earlier frame of the same size left behind. Rectangles include
    // their right and bottom pixels, hence width - 1 and height - 1.
    drawer_->FillRectangle({0, 0, width - 1, height - 1}, kBackground, kCopy);
    scene(*drawer_);
    // The frame is ended before the screenshot is taken; every picture in the suite relies on this
    // order.
    drawer_->EndFrame();
    YBitmap shot;
    drawer_->GetScreenShot(shot);
    return shot;
  }
  // The same scene by the software drawer.
  static YBitmap DrawSoftware(int32_t width, int32_t height, const Scene& scene) {
    YBitmap bitmap({width, height});
    bitmap.Fill(kBackground);
    YDrawerToYBitmap software(&bitmap);
    scene(software);
    // The screenshot has alpha 255 everywhere, while translucent drawing may leave other values
    // here. ChannelDistance compares the alpha byte as well, so without this step equal colours
    // could count as different.
    bitmap.SetAlpha(255);
    return bitmap;
  }

  // Shared by all tests of the suite, so state such as the framebuffer's size and waiting textures
  // carries over from one test to the next.
  static YDrawerOpenGL* drawer_;
  static std::string* reason_;
  static std::string* renderer_;  // OpenGL's name for what draws
};
YDrawerOpenGL* OpenGLDrawer::drawer_ = nullptr;
std::string* OpenGLDrawer::reason_ = nullptr;
std::string* OpenGLDrawer::renderer_ = nullptr;

// The largest difference among the four bytes, alpha included. For 0xFF102030 and 0xFF122930 the
// bytes differ by 0, 2, 9 and 0, which gives 9.
int32_t ChannelDistance(uint32_t a, uint32_t b) {
  int32_t most = 0;
  // Each byte is cast to a signed type before the subtraction; unsigned values would wrap around
  // instead of going negative for std::abs.
  for (int32_t shift = 0; shift < 32; shift += 8)
    most = std::max(most, std::abs(static_cast<int32_t>((a >> shift) & 0xFF) -
                                   static_cast<int32_t>((b >> shift) & 0xFF)));
  return most;
}

// The defaults describe two equal pictures. beyondTwo counts a subset of pixels, and first stays
// empty as long as no pixel differs.
struct Difference {
  int32_t pixels = 0;     // differing at all
  int32_t beyondTwo = 0;  // by more than 2 in some channel
  int32_t total = 0;
  std::string first;  // where the first difference lies
};

// The rectangle includes its right and bottom edges and may reach past the picture, since
// BeyondTwoByArea cuts it to size.
struct Area {
  const char* name;
  YRect rect;
};

// How many pixels of each area differ by more than 2, for a failure's message.
std::string BeyondTwoByArea(const YBitmap& a, const YBitmap& b, const std::vector<Area>& areas) {
  // b is read at a's coordinates, so both pictures must have the same size. Areas may overlap, and
  // a pixel then counts in each of them.
  std::string text;
  for (const Area& area : areas) {
    int32_t count = 0;
    // An area with a margin around its shape can start at -1 or end past the last row, so both
    // ends are limited to the bitmap.
    for (int32_t y = std::max(area.rect.top, 0); y <= area.rect.bottom && y < a.GetHeight(); ++y)
      for (int32_t x = std::max(area.rect.left, 0); x <= area.rect.right && x < a.GetWidth(); ++x)
        count += ChannelDistance(a.PixelAt(x, y), b.PixelAt(x, y)) > 2;
    text += std::string(text.empty() ? "" : ", ") + area.name + " " + std::to_string(count);
  }
  return text;
}

// Walks the rows from the top, so first names the topmost differing pixel, and the leftmost one
// within that row.
Difference Compare(const YBitmap& a, const YBitmap& b) {
  Difference d;
  if (a.GetSize() != b.GetSize()) {
    d.first = "sizes differ";
    // One bad pixel out of one fails both kinds of check: pixels is not 0, and 1 * 1000 is more
    // than 1 * 5 in the tolerance test.
    d.pixels = d.beyondTwo = d.total = 1;
    return d;
  }
  d.total = a.GetWidth() * a.GetHeight();
  for (int32_t y = 0; y < a.GetHeight(); ++y) {
    for (int32_t x = 0; x < a.GetWidth(); ++x) {
      const int32_t distance = ChannelDistance(a.PixelAt(x, y), b.PixelAt(x, y));
      if (distance == 0) continue;
      // The counter is still 0 only at the first difference, so the text is built once however
      // many pixels differ.
      if (d.pixels++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d): %08x against %08x", x, y, a.PixelAt(x, y),
                      b.PixelAt(x, y));
        d.first = text;
      }
      if (distance > 2) ++d.beyondTwo;
    }
  }
  return d;
}

// Cells with an odd x + y share one colour; the others carry their position, so (2, 4) becomes
// 0xFF002040 with x * 16 in green and y * 16 in blue. A picture shifted or flipped by a pixel
// therefore no longer matches. From 16 on, the products run into the next higher byte, but for the
// sizes used here alpha stays 0xFF.
YBitmap Checker(int32_t width, int32_t height) {
  YBitmap bitmap({width, height});
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      bitmap.PixelAt(x, y) = ((x + y) & 1) != 0
                                 ? 0xFFE0C020u
                                 : static_cast<uint32_t>(0xFF000000u | (x * 16) << 8 | y * 16);
  return bitmap;
}

TEST_F(OpenGLDrawer, FillsExactlyThePixelsOfARectangle) {
  // Equal corners mean one pixel, not an empty rectangle; each neighbour is checked to still show
  // the background.
  const YBitmap one = DrawOpenGL(12, 10, [](YDrawer& d) {
    d.FillRectangle({5, 5, 5, 5}, 0xFFFF0000u, kAlphaBlend);
  });
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 12; ++x)
      EXPECT_EQ(one.PixelAt(x, y), x == 5 && y == 5 ? 0xFFFF0000u : kBackground) << x << "," << y;

  // Left 7 and right 3 are the wrong way round, and the fill must still cover columns 3 to 7.
  const YBitmap swapped = DrawOpenGL(12, 12, [](YDrawer& d) {
    d.FillRectangle({7, 2, 3, 9}, 0xFF00FF00u, kAlphaBlend);
  });
  const YBitmap ordered = DrawOpenGL(12, 12, [](YDrawer& d) {
    d.FillRectangle({3, 2, 7, 9}, 0xFF00FF00u, kAlphaBlend);
  });
  EXPECT_EQ(Compare(swapped, ordered).pixels, 0);
  // The two corners prove that the last column and row are filled; the next two checks look one
  // pixel beyond them.
  EXPECT_EQ(ordered.PixelAt(3, 2), 0xFF00FF00u);
  EXPECT_EQ(ordered.PixelAt(7, 9), 0xFF00FF00u);
  EXPECT_EQ(ordered.PixelAt(8, 9), kBackground);
  EXPECT_EQ(ordered.PixelAt(3, 10), kBackground);
}

// OpenGL counts rows from the bottom, so a read-back without a flip would put the blue row on top
// and the red one below.
TEST_F(OpenGLDrawer, ScreenshotsComeTopRowFirstWithFullAlpha) {
  const YBitmap shot = DrawOpenGL(8, 6, [](YDrawer& d) {
    d.FillRectangle({0, 0, 7, 0}, 0x80FF0000u, kCopy);  // the alpha is not the screenshot's
    d.FillRectangle({0, 5, 7, 5}, 0xFF0000FFu, kCopy);
  });
  // Asserted rather than expected, because the pixel reads after it need a bitmap of this size.
  ASSERT_EQ(shot.GetSize(), (YSize{8, 6}));
  EXPECT_EQ(shot.PixelAt(3, 0), 0xFFFF0000u);
  EXPECT_EQ(shot.PixelAt(3, 5), 0xFF0000FFu);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(shot.PixelAt(x, y) >> 24, 255u);
}

TEST_F(OpenGLDrawer, ClipBecomesTheScissorBoxOnlyAtTheNextDrawing) {
  YBitmap shot = DrawOpenGL(40, 50, [](YDrawer& d) {
    // DrawOpenGL passes the shared YDrawerOpenGL to the scene, so the downcast is valid; it gives
    // access to calls that YDrawer lacks.
    auto& gl = static_cast<YDrawerOpenGL&>(d);
    gl.SetClipRect({10, 20, 29, 39});
    EXPECT_TRUE(gl.IsClipPending());
    // Sends the waiting clip without drawing anything, so the scissor box can be read back on its
    // own.
    gl.ApplyPendingClip();
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // The frame's rows count from the bottom of its 50 rows.
    EXPECT_EQ(box[0], 10);
    // The clip's last row is 39, and 50 - 1 - 39 = 10 rows lie below it. Width and height are 29 -
    // 10 + 1 = 20 and 39 - 20 + 1 = 20.
    EXPECT_EQ(box[1], 10);
    EXPECT_EQ(box[2], 20);
    EXPECT_EQ(box[3], 20);
    // Setting the clip that is already in force leaves nothing pending, so repeating it costs no
    // OpenGL call.
    gl.SetClipRect({10, 20, 29, 39});
    EXPECT_FALSE(gl.IsClipPending());
    d.FillRectangle({0, 0, 39, 49}, 0xFFFFFFFFu, kCopy);
    // A reversed clip draws nothing rather than asking OpenGL for a negative box.
    d.SetClipRect({30, 30, 5, 5});
    d.FillRectangle({0, 0, 39, 49}, 0xFF000000u, kCopy);
    // glScissor reports GL_INVALID_VALUE for a negative width or height, which would show up here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  });
  // Counts the positions that ought to be white, 20 by 20 = 400, as a check on the inside
  // condition itself.
  int32_t white = 0;
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const bool inside = x >= 10 && x <= 29 && y >= 20 && y <= 39;
      EXPECT_EQ(shot.PixelAt(x, y), inside ? 0xFFFFFFFFu : kBackground) << x << "," << y;
      white += inside;
    }
  EXPECT_EQ(white, 400);
}

// Hard-edged drawing: the OpenGL picture equals the software one exactly.
TEST_F(OpenGLDrawer, HardEdgedDrawingEqualsTheSoftwareDrawer) {
  // The scene lambdas capture nothing and can name these images only because they are static.
  static const YBitmap pattern = Checker(4, 4);
  static const YBitmap picture = Checker(16, 12);
  static YAlphaMask solid;
  // The mask is filled on the first run only; a repeated run finds it sized already.
  if (solid.GetWidth() == 0) {
    solid.SetSize({6, 5});
    solid.Fill(255);
  }
  struct Case {
    const char* name;
    Scene scene;
  };
  // Opaque colours and images drawn at their own size leave nothing to round or filter, which is
  // why exact equality can be asked for.
  const Case cases[] = {
      {"opaque fills",
       [](YDrawer& d) {
         d.FillRectangle({2, 3, 40, 20}, 0xFFC08040u, kAlphaBlend);
         d.FillRectangle({30, 10, 60, 45}, 0xFF10E0A0u, kAlphaBlend);
         d.FillRectangle({61, 0, 63, 47}, 0xFFFFFFFFu, kCopy);
       }},
      {"fills under a clip",
       [](YDrawer& d) {
         // A scene sets its own clip, and must widen it again before drawing elsewhere: the second
         // fill lies wholly outside the first clip.
         d.SetClipRect({5, 5, 33, 21});
         d.FillRectangle({0, 0, 63, 47}, 0xFF806040u, kAlphaBlend);
         d.SetClipRect({0, 0, 63, 47});
         d.FillRectangle({40, 30, 50, 40}, 0xFF0000FFu, kAlphaBlend);
       }},
      {"blits at their own size",
       [](YDrawer& d) {
         d.BitBlt({3, 4, 18, 15}, &picture, {0, 0}, 255, kAlphaBlend);
         // Starting at (5, 5), 11 by 7 pixels end exactly on the picture's last column 15 and last
         // row 11.
         d.BitBlt({30, 4, 40, 10}, &picture, {5, 5}, 255, kAlphaBlend);
         // Source and target are both 16 by 12, so this stretch scales by exactly one.
         d.StretchBlt(YRect{20, 20, 35, 31}, &picture, YRect{0, 0, 15, 11}, 255, kAlphaBlend);
       }},
      {"a tiled pattern",
       [](YDrawer& d) {
         // The target of 10 by 6 pixels is no multiple of the 4 by 4 pattern, so cut-off tiles are
         // compared too.
         d.PatBlt({10, 10, 19, 15}, &pattern, {0, 0, 3, 3}, 255, kAlphaBlend);
       }},
      {"a full mask",
       [](YDrawer& d) {
         d.AlphaMask({12, 30, 17, 34}, &solid, {0, 0}, 0xFF40FF40u, kAlphaBlend);
       }},
  };
  for (const Case& c : cases) {
    const Difference d = Compare(DrawOpenGL(64, 48, c.scene), DrawSoftware(64, 48, c.scene));
    EXPECT_EQ(d.pixels, 0) << c.name << ": first at " << d.first;
  }
}

// Everything else: at most 2 per channel apart in at least 99.5 % of the pixels.
TEST_F(OpenGLDrawer, AntiAliasedDrawingStaysCloseToTheSoftwareDrawer) {
  // The font is optional: if Set throws or leaves no face, the text is missing from both pictures
  // and the other shapes are still compared.
  YFont font;
  bool haveFont = false;
  YFontRequest request;
  request.family = YString("DejaVu Sans Book");
  request.height = request.width = -11;
  try {
    font.Set(request);
    haveFont = font.face != nullptr;
  } catch (const YException&) {
  }
  const Scene scene = [&font, haveFont](YDrawer& d) {
    d.FillRectangle({0, 0, 199, 20}, 0xFFE0E0E0u, kAlphaBlend);
    d.FillRectangle({10, 30, 90, 70}, 0x80FF4000u, kAlphaBlend);
    d.FillRoundRectangle({100, 30, 180, 80}, 8, 0xFF3060C0u, kAlphaBlend);
    d.FillCircle({50, 110}, 20, 0xFFFFFFFFu, kAlphaBlend);
    d.FillCircle({140, 115}, 6, 0xC0FF80FFu, kAlphaBlend);
    d.Line(YPoint{10, 150}, YPoint{190, 150}, YPen{0xFF000000u, 1, kAlphaBlend});
    YRect line{4, 2, 195, 18};
    if (haveFont)
      YDrawer::AlignedTextOut(d, &font, line, YString("Level 3 dB"), 0, 0xFF000000u, kAlphaBlend);
  };
  // The tolerances are those of Mesa's software rasterizer, on which scripts/test runs the
  // suite: a graphics processor's driver anti-aliases in its own way.
  if (renderer_->find("llvmpipe") == std::string::npos)
    GTEST_SKIP() << "The tolerances are those of Mesa's llvmpipe, and \"" << *renderer_
                 << "\" draws";
  const YBitmap glShot = DrawOpenGL(200, 160, scene);
  const YBitmap swShot = DrawSoftware(200, 160, scene);
  const Difference d = Compare(glShot, swShot);
  // Goes into the test report when the check passes as well, so a slow drift towards the limit can
  // be seen.
  RecordProperty("pixels_beyond_two", d.beyondTwo);
  RecordProperty("pixels_differing", d.pixels);
  // Integer form of the 0.5 % limit: of 200 * 160 = 32000 pixels at most 160 may be beyond two.
  // The area table is worked out only on failure. Its rectangles leave a margin around each shape,
  // so the circle at (50, 110) with radius 20 is looked for in 29 to 71 by 89 to 131.
  EXPECT_LE(d.beyondTwo * 1000, d.total * 5)
      << d.beyondTwo << " of " << d.total << ", first at " << d.first << "; by area: "
      << BeyondTwoByArea(glShot, swShot,
                         {{"text", {0, 0, 199, 20}},
                          {"translucent rectangle", {9, 29, 91, 71}},
                          {"rounded rectangle", {99, 29, 181, 81}},
                          {"large circle", {29, 89, 71, 131}},
                          {"small circle", {133, 108, 147, 122}},
                          {"line", {9, 148, 191, 152}}})
      << " (" << *renderer_ << ")";
}

// OpenGL shades a gradient between the quad's outer edges, the software drawer from the first
// pixel to the last: the two stay within a few steps of each other and share their direction.
TEST_F(OpenGLDrawer, GradientsRunLikeTheSoftwareDrawersWithinAFewSteps) {
  for (const int32_t direction : {0, 1, 2}) {
    const Scene scene = [direction](YDrawer& d) {
      d.FillRectangleGradient({0, 0, 63, 63}, 0xFF000000u, 0xFFFFFFFFu, direction, kAlphaBlend);
    };
    const YBitmap glShot = DrawOpenGL(64, 64, scene);
    const YBitmap swShot = DrawSoftware(64, 64, scene);
    int32_t most = 0;
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x)
        most = std::max(most, ChannelDistance(glShot.PixelAt(x, y), swShot.PixelAt(x, y)));
    // At the first of 64 pixels OpenGL samples half a pixel in, about 255 * 0.5 / 64 = 2, where
    // the software drawer has 0; the limit of 4 leaves room for rounding.
    EXPECT_LE(most, 4) << direction;
    // Direction 1 is compared from left to right, the other two from top to bottom. The gradient
    // is grey, so the blue byte alone tells which end is darker.
    const bool across = direction == 1;
    EXPECT_LT(glShot.PixelAt(across ? 10 : 30, across ? 30 : 10) & 0xFF,
              glShot.PixelAt(across ? 50 : 30, across ? 30 : 50) & 0xFF)
        << direction;
  }
  // Reversed corners draw nothing.
  const YBitmap none = DrawOpenGL(16, 16, [](YDrawer& d) {
    // Unlike FillRectangle, which accepts swapped corners, a gradient with left 10 and right 0 is
    // dropped.
    d.FillRectangleGradient({10, 0, 0, 10}, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, kAlphaBlend);
  });
  EXPECT_EQ(none.PixelAt(5, 5), kBackground);
}

TEST_F(OpenGLDrawer, BlendModesSelectTheirBlendFunctions) {
  struct Case {
    YBlendMode mode;
    GLint source, destination;
  };
  // In OpenGL's terms Modulate gives destination times source, Subtract gives destination times (1
  // - source), and Invert with a white source gives 1 - destination. Difference uses the same pair
  // of factors as AlphaBlend.
  const Case cases[] = {{YBlendMode::Modulate, GL_ZERO, GL_SRC_COLOR},
                        {YBlendMode::Copy, GL_ONE, GL_ZERO},
                        {YBlendMode::Invert, GL_ONE_MINUS_DST_COLOR, GL_ZERO},
                        {YBlendMode::Add, GL_SRC_ALPHA, GL_ONE},
                        {YBlendMode::Subtract, GL_ZERO, GL_ONE_MINUS_SRC_COLOR},
                        {YBlendMode::Difference, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                        {YBlendMode::AlphaBlend, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}};
  // SelectBlendFunction is static and acts on the current context, as do the queries, so the loop
  // runs inside a frame.
  drawer_->BeginFrame(4, 4);
  for (const Case& c : cases) {
    YDrawerOpenGL::SelectBlendFunction(static_cast<int32_t>(c.mode));
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(source, c.source) << BlendModeName(static_cast<int32_t>(c.mode));
    EXPECT_EQ(destination, c.destination) << BlendModeName(static_cast<int32_t>(c.mode));
  }
  drawer_->EndFrame();
}

// A line sequence shades each segment from the colour of its first point to that of its last.
TEST_F(OpenGLDrawer, LineSequenceShadesBetweenItsPointsColours) {
  const YBitmap shot = DrawOpenGL(40, 8, [](YDrawer& d) {
    d.LineTo({2, 4}, YPen{0xFFFF0000u, 1, kAlphaBlend});
    d.LineTo({37, 4}, YPen{0xFF0000FFu, 1, kAlphaBlend});
    d.EndLineToF();
  });
  // Both samples lie two pixels inside the ends at 2 and 37, and only the stronger channel is
  // compared, so the exact shading of the end pixels does not matter.
  const uint32_t left = shot.PixelAt(4, 4), right = shot.PixelAt(35, 4);
  EXPECT_GT((left >> 16) & 0xFF, left & 0xFF);
  EXPECT_GT(right & 0xFF, (right >> 16) & 0xFF);
}

TEST(OpenGLTextureSizes, RoundUpToPowersOfTwoAndKeepTheSmallest) {
  // Pairs of size and result. A power of two stays as it is (128 gives 128), and one more doubles
  // it (129 gives 256). The function is static and needs no context, so this runs without OpenGL
  // too.
  const int32_t cases[][2] = {{1, 1},   {2, 2},     {3, 4},     {4, 4},    {5, 8},
                              {30, 32}, {100, 128}, {128, 128}, {129, 256}};
  for (const auto& c : cases) EXPECT_EQ(YOpenGLTexture::PowerOfTwoSize(c[0]), c[1]) << c[0];
}

TEST_F(OpenGLDrawer, UploadsAnUnchangedBitmapOnceAndAChangedOneIntoTheSameName) {
  YBitmap bitmap = Checker(64, 64);
  drawer_->BeginFrame(8, 8);
  YRect whole{0, 0, 63, 63};
  YOpenGLTexture* texture = drawer_->GetBitmapTexture(&bitmap, whole, false);
  ASSERT_NE(texture, nullptr);
  EXPECT_TRUE(texture->uploaded);
  // Kept as a number, to show later that new pixels went into the same OpenGL texture rather than
  // into a fresh one.
  const uint32_t name = texture->name;
  YRect tile{4, 4, 11, 11};
  // A tiled part gets a child texture of its own, holding just that part: columns 4 to 11 make it
  // 8 wide.
  YOpenGLTexture* child = drawer_->GetBitmapTexture(&bitmap, tile, true);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->imageWidth, 8);
  EXPECT_EQ(texture->FindChild({4, 4, 11, 11}), 0);
  // One more row is enough for a second child, so the whole rectangle identifies a child and not
  // only its corner. FindChild returns the position in the list, 0 and then 1.
  YRect taller{4, 4, 11, 12};
  drawer_->GetBitmapTexture(&bitmap, taller, true);
  EXPECT_EQ(texture->FindChild({4, 4, 11, 12}), 1);
  // The first child is found again at the same address although the list has grown since.
  EXPECT_EQ(drawer_->GetBitmapTexture(&bitmap, tile, true), child);
  // A non-tiled part of a small bitmap reads the whole texture and keeps its rectangle.
  YRect part{2, 3, 9, 9};
  EXPECT_EQ(drawer_->GetBitmapTexture(&bitmap, part, false), texture);
  EXPECT_EQ(part.left, 2);
  EXPECT_EQ(part.bottom, 9);

  EXPECT_EQ(drawer_->GetBitmapTexture(&bitmap, whole, false), texture);
  // After the change the parent is filled again under its old name, and its children, which hold
  // parts of the old pixels, are dropped. The child pointer must not be used from here on.
  bitmap.MarkChanged();
  EXPECT_EQ(drawer_->GetBitmapTexture(&bitmap, whole, false)->name, name);
  EXPECT_TRUE(texture->children.empty());
  drawer_->EndFrame();
}

TEST_F(OpenGLDrawer, PowerOfTwoTexturesRepeatTheLastColumnAndRow) {
  // The switch is static and applies to every texture, so its value is saved here and put back at
  // the end for the tests that follow.
  const bool anySize = YOpenGLTexture::anySizeTextures;
  YOpenGLTexture::anySizeTextures = false;
  YBitmap bitmap = Checker(100, 30);
  YAlphaMask mask;
  mask.SetSize({1, 5});
  mask.Fill(200);
  drawer_->BeginFrame(8, 8);
  YRect whole{0, 0, 99, 29};
  YOpenGLTexture* texture = drawer_->GetBitmapTexture(&bitmap, whole, false);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->textureWidth, 128);
  EXPECT_EQ(texture->textureHeight, 32);
  // The share of the texture that the image fills: 100 / 128 = 0.78125 across and 30 / 32 = 0.9375
  // down.
  EXPECT_DOUBLE_EQ(texture->scaleX, 0.78125);
  EXPECT_DOUBLE_EQ(texture->scaleY, 0.9375);
  std::vector<uint32_t> texels(128 * 32);
  glBindTexture(GL_TEXTURE_2D, texture->name);
  // Reads the texture bound just before. BGRA bytes form 0xAARRGGBB words on a little-endian
  // machine, the layout PixelAt returns.
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  // The columns from 100 to 127 repeat column 99, and the rows 30 and 31 repeat row 29. Filtering
  // at the image's edge then mixes in the edge colour instead of undefined texels.
  EXPECT_EQ(texels[5 * 128 + 127], bitmap.PixelAt(99, 5));
  EXPECT_EQ(texels[31 * 128 + 40], bitmap.PixelAt(40, 29));
  YOpenGLTexture* maskTexture = drawer_->GetAlphaMaskTexture(&mask);
  ASSERT_NE(maskTexture, nullptr);
  // A mask one column wide becomes 4 wide, although PowerOfTwoSize(1) is 1; its 5 rows round up to
  // 8.
  EXPECT_EQ(maskTexture->textureWidth, 4);
  EXPECT_EQ(maskTexture->textureHeight, 8);
  drawer_->EndFrame();
  YOpenGLTexture::anySizeTextures = anySize;
}

TEST_F(OpenGLDrawer, DestroyedTexturesWaitForTheNextFrame) {
  // An empty frame first deletes what earlier tests left waiting, so the count starts from 0.
  DrawOpenGL(8, 8, [](YDrawer&) {});
  const int32_t pending = YOpenGLTexture::PendingCount();
  {
    // The bitmap dies at the end of this block, after its frame has ended. Its texture is then
    // only queued, which the count of 1 shows, and the next frame deletes it.
    YBitmap bitmap = Checker(4, 4);
    DrawOpenGL(8, 8, [&](YDrawer& d) {
      d.BitBlt({0, 0, 3, 3}, &bitmap, {0, 0}, 255, kAlphaBlend);
    });
  }
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(YOpenGLTexture::PendingCount(), 1);
  DrawOpenGL(8, 8, [](YDrawer&) {});
  EXPECT_EQ(YOpenGLTexture::PendingCount(), 0);
}

TEST_F(OpenGLDrawer, KeepsItsFramebufferWhileTheSizeStays) {
  EXPECT_TRUE(drawer_->UsesFramebuffer());
  // The result is ignored, as it depends on the size the previous test left. After that, false
  // means the framebuffer was kept and true that a new size replaced it.
  drawer_->BeginFrame(33, 21);
  drawer_->EndFrame();
  EXPECT_FALSE(drawer_->BeginFrame(33, 21));
  drawer_->EndFrame();
  EXPECT_TRUE(drawer_->BeginFrame(34, 21));
  drawer_->EndFrame();
}

TEST(OpenGLShutdown, LeavesNoTextureOnTheCachedImages) {
  auto* entry = new YImageEntry;
  entry->bitmap.Assign(Checker(4, 4));
  entry->loaded = true;
  // The image is reachable through the global cache, which is how a static shutdown can find its
  // texture without any drawer.
  YImageCache::Global().Insert(YString("OpenGLShutdownImage"), entry);
  {
    YDrawerOpenGL drawer;
    if (!drawer.CreateContext()) GTEST_SKIP() << "No OpenGL: " << drawer.GetLastError();
    drawer.BeginFrame(8, 8);
    drawer.BitBlt({0, 0, 3, 3}, &entry->bitmap, {0, 0}, 255, kAlphaBlend);
    drawer.EndFrame();
  }
  // The texture outlives the drawer that made it. Without this check the null test after the
  // shutdown would also pass if nothing had been uploaded.
  ASSERT_NE(entry->bitmap.texture, nullptr);
  YDrawerOpenGL::ShutdownOpenGL();
  EXPECT_EQ(entry->bitmap.texture, nullptr);
  EXPECT_EQ(YOpenGLTexture::LiveCount(), 0);
}

// The corner mask is a disc that touches all four edges of its square and is full inside.
TEST(AlphaMaskRoundRectangle, CornerMaskFillsItsSquare) {
  for (const int32_t r : {1, 2, 5, 16, 64}) {
    YAlphaMask mask;
    mask.SetSize({2 * r, 2 * r});
    mask.Fill(0);
    // The square runs from 0 to 2r - 1, so its centre falls between the pixels r - 1 and r, and
    // both must be full.
    mask.FillRoundRectangle({0, 0, 2 * r - 1, 2 * r - 1}, r, 255);
    EXPECT_EQ(mask.At(r - 1, r - 1), 255) << r;
    EXPECT_EQ(mask.At(r, r), 255) << r;
    EXPECT_GT(mask.At(r, 0), 0) << r;
    EXPECT_GT(mask.At(0, r), 0) << r;
    EXPECT_GT(mask.At(2 * r - 1, r), 0) << r;
    EXPECT_GT(mask.At(r, 2 * r - 1), 0) << r;
    // Small discs cover much of their corner pixel: with r = 1 it is pi / 4, about 200 of 255. At
    // r = 5 the pixel lies wholly outside the circle.
    if (r >= 5) {
      EXPECT_LT(mask.At(0, 0), 64) << r;
    }
  }
  // Nothing outside the clip is written, however far the rectangle reaches.
  YAlphaMask mask;
  mask.SetSize({8, 8});
  mask.Fill(0);
  // The rounded corners are far away from the 8 by 8 mask, so the part that is visible must be
  // plainly full.
  mask.FillRoundRectangle({-1000000, -1000000, 1000000, 1000000}, 500000, 255);
  EXPECT_EQ(mask.At(4, 4), 255);
}

}  // namespace
