/*
 * Draws one period of the generator's output as a filled curve and turns drags and wheel steps
 * into changes of the number behind target. Paint has the generator render into preview afresh
 * each time, resamples that table to one point per pixel column, and lays the highlight line and
 * depth text over it. ProcessEvent and GetCursorAt share target and dragging; without a target
 * both fall back on the base class. PaintShapePicture stands apart and draws a catalogue wave
 * straight into a bitmap.
 */
#include "gui/generator/ysignalshapeview.h"

#include <algorithm>
#include <cmath>

#include "core/yvalueformat.h"
#include "generator/yshapecatalogue.h"
#include "generator/ysignalgenerator.h"
#include "gui/analysis/ygraphfill.h"
#include "gui/draw/ydrawer.h"
#include "gui/raster/ydrawertoybitmap.h"
#include "gui/window/ywindowpointer.h"

namespace {

constexpr YBlendMode kAlphaBlend = YBlendMode::AlphaBlend;
constexpr YBlendMode kOverlay = YBlendMode::Overlay;
constexpr int32_t kCursorHorizontal = 12;
constexpr int32_t kCursorNone = 13;

YColor WithAlpha(YColor c, uint32_t alpha) { return (c & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24); }

// The colour at n/256 of its own alpha, kept below half opacity as the view's fills are.
YColor Faded(YColor c, uint32_t n) { return WithAlpha(c, (((c >> 24) + 1) * n >> 8) & 0x7F); }

}  // namespace

YSignalShapeView::YSignalShapeView(YControl* parentControl, const YString& controlName,
                                   YSignalGenerator* shown)
    : YControl(parentControl, controlName), generator(shown) {
  controlType = kControlNoBackground;
  flags.tabStop = 0;
}

YExtent YSignalShapeView::GetMinimalSize() { return {1, ScaleY(92)}; }

void YSignalShapeView::Paint(YDrawer& drawer) {
  // Right and bottom are inclusive, so a view of zero width gives right = -1 and is left here.
  const int32_t left = 0, top = 0, right = GetDisplayedWidth() - 1, bottom = GetDisplayedHeight() - 1;
  if (right < left || bottom < top || generator == nullptr) return;
  const YColor c = drawer.GetColor(1);
  const uint32_t a = c >> 24;
  const int32_t mid = (top + bottom) / 2;
  // An alpha of 255 gives 256 * 5 / 16 = 80 for the zero line.
  drawer.Line(YPoint{left + 5, mid}, YPoint{right - 5, mid}, YPen{WithAlpha(c, (((a + 1) * 5) >> 4) & 0x7F), 1, kAlphaBlend});

  // The table starts at preview[1], so the wrapped copies fit on both sides: table[-1] repeats the
  // last entry, and the two after the end repeat the first two. The interpolation below relies on
  // this when k is 8191 and it reads table[8192].
  float* table = preview + 1;
  generator->RenderPreview(table);
  preview[0] = table[kTableSize - 1];
  table[kTableSize] = table[0];
  table[kTableSize + 1] = table[1];

  // Guarantees at least one column (n) and an amplitude (g) of at least one pixel; n is a divisor
  // below.
  if (right - (left + 1) > 8 && bottom - (top + 1) > 9) {
    const int32_t n = right - left - 9;
    const int32_t g = (bottom - top - 1 - 8) / 2;
    // At a height of 92, bottom is 91, g is 41 and yc is 45, so +1 lands on row 4 and -1 on row
    // 86.
    const int32_t yc = bottom - g - 5;
    points.Clear();
    // The table reader's 32-bit phase: the top 13 bits index, the other 19 interpolate.
    const uint32_t step = static_cast<uint32_t>(4294967296.0 / n);
    uint32_t phase = 0;
    for (int32_t i = 0; i < n; ++i, phase += step) {
      // With n = 100 the step is 42949672, so column 1 reads entry 81 and goes 0.92 of the way to
      // entry 82.
      const uint32_t k = phase >> 19;
      const float f = static_cast<float>(phase & 0x7FFFFu) * (1.0f / 524288.0f);
      const double v = table[k] + f * (table[k + 1] - table[k]);
      points.Add(YPointF{static_cast<double>(left + 5 + i), yc - v * g});
    }
    YGraphFill fill(Faded(c, 100), Faded(c, 100));
    drawer.PaintHorizontalGraph(points, mid, &fill, kAlphaBlend, YPoint{});
    drawer.PaintHorizontalPolyLine(points, YPen{WithAlpha(c, ((a + 1) * 200) >> 8), drawer.ScaleX(3), kAlphaBlend},
                                   YPoint{});
  }

  double h = generator->HighlightPosition;
  if (YSignalGenerator::ShowHighlightPosition && h >= 0) {
    // Exactly 1 stays at the right end, while 1.25 wraps to 0.25; negative positions draw nothing.
    if (h > 1) h -= std::floor(h);
    // Uses the same offset and width as the curve, so the line meets the column it marks.
    const int32_t x = left + 5 + static_cast<int32_t>(std::nearbyint((right - left - 9) * h));
    drawer.FillRectangle(YRect{x, top + 1, x, bottom - 1}, Faded(WithAlpha(c, ((a + 1) * 200) >> 8), 100), kAlphaBlend);
  }

  const double depth = generator->EditedSettings.CustomSampleDepth;
  if (depth > 1e-8) {
    YString text = YString("Custom sample depth: ");
    text.Append(FormatPercent(depth));
    // A style whose second colour is transparent for this kind of control writes in the first.
    const YColor second = drawer.GetColor(2);
    const YColor ink = (second >> 24) != 0 ? second : (c | 0xFF000000u);
    drawer.AlignedTextOut(drawer.GetFont(0), YRect{left + 1, top + 1, right - 1, bottom - 1}, text, 4, ink, kAlphaBlend);
  }
}

// Dereferences target unchecked, so callers must have ruled out null, as ProcessEvent does at its
// top. The event fires even when the clamp leaves the value as it was.
void YSignalShapeView::MovePhase(double delta) {
  *target = std::clamp(*target + delta, -1.0, 1.0);
  ExecuteOnChange(this);
}

int32_t YSignalShapeView::ProcessEvent(YControlEvent& event) {
  if (target == nullptr) return YControl::ProcessEvent(event);
  // Event positions are relative to the window; the drag works in the view's own coordinates.
  const YPoint p{event.position.x - windowPosition.x, event.position.y - windowPosition.y};
  switch (event.type) {
    case YControlEvent::kLeftDown:
      dragging = true;
      reference = p;
      UpdateCursor();
      return 1;
    case YControlEvent::kLeftUp:
      dragging = false;
      UpdateCursor();
      return 1;
    case YControlEvent::kLeftDoubleClick:
      *target = 0;
      ExecuteOnChange(this);
      return 1;
    case YControlEvent::kMouseMove:
      if (!dragging) break;
      // A drag across the full width is worth 1.0, so 10 pixels in a 200 pixel view add 0.05.
      MovePhase(static_cast<double>(p.x - reference.x) / GetDisplayedWidth());
      if (p.x != reference.x || p.y != reference.y) {
        // The returned point becomes the new reference, so the next move counts only its own
        // distance and not the whole drag again.
        reference = ywindowpointer::MoveMouseCursor(this, reference, p, false);
      }
      return 1;
    case YControlEvent::kMouseWheel: {
      if (event.HasModifiers()) break;
      const int32_t d = event.wheelDelta;
      // Whole notches count once each, so 240 gives 2 and 180 gives 1; a smaller delta such as 30
      // still counts as a full step in its direction.
      const double notches = std::abs(d) >= 120 ? static_cast<double>(d / 120) : (d > 0 ? 1.0 : (d < 0 ? -1.0 : 0.0));
      MovePhase(0.01 * notches);
      return 1;
    }
    default:
      break;
  }
  return YControl::ProcessEvent(event);
}

int32_t YSignalShapeView::GetCursorAt(YPoint point, const YCursorImage*& description) {
  // Tested before target, because a target is also set during a drag.
  if (dragging) return kCursorNone;
  if (target != nullptr) return kCursorHorizontal;
  return YControl::GetCursorAt(point, description);
}

void PaintShapePicture(YBitmap& picture, int32_t index, int32_t width, int32_t height, YColor colour) {
  picture.SetSize({width, height});
  uint32_t* pixels = picture.GetPixels();
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  // Starts every pixel at the picture's colour with alpha 0, so untouched areas stay transparent.
  std::fill(pixels, pixels + static_cast<int64_t>(width) * height, colour & 0x00FFFFFFu);
  const float* t = shapecatalogue::GetWave(std::clamp(index, 0, shapecatalogue::kWaveCount - 1));
  constexpr int32_t kN = shapecatalogue::kWaveLength;
  const int32_t c = height / 2;
  const int32_t a = (height - 1) / 2;
  YDrawerToYBitmap drawer(&picture);
  const YColor bar = WithAlpha(colour, (((colour >> 24) + 1) >> 2) & 0x7F);
  YPointFArray points;
  // The trace enters from the last sample and leaves towards the first, so it looks like a cut
  // from a repeating wave.
  points.Add(YPointF{0, c - t[kN - 1] * static_cast<double>(a)});
  for (int32_t x = 0; x < width; ++x) {
    // When the picture is more than twice as wide as the wave has samples, the last column rounds
    // up to kN; the modulo takes it back to entry 0.
    const int32_t k = static_cast<int32_t>(std::nearbyint(static_cast<double>(x) * kN / width)) % kN;
    const double y = c - t[k] * static_cast<double>(a);
    points.Add(YPointF{static_cast<double>(x), y});
    const int32_t yi = static_cast<int32_t>(std::nearbyint(y));
    // The wave may lie on either side of the centre row, so the ends are put in order first.
    drawer.FillRectangle(YRect{x, std::min(c, yi), x, std::max(c, yi)}, bar, kOverlay);
  }
  points.Add(YPointF{static_cast<double>(width), c - t[0] * static_cast<double>(a)});
  drawer.PolyLineF(points, YPen{colour | 0xFF000000u, 1, kOverlay}, YPoint{});
}
