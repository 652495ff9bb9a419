// The drawing side of the envelope graph: the sampled curve and its area, the handles, the
// readout that follows the mouse, and the small pictures of envelope presets.
#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

#include "core/yvalueformat.h"
#include "gui/analysis/ygraphfill.h"
#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/graph/yenvelopegraph.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/graph/ygraphguard.h"
#include "gui/image/ybitmap.h"
#include "gui/raster/ydrawertoybitmap.h"
#include "plugin/ycaption.h"

namespace {

using P = YEnvelopePoint;
using R = YEnvelopeGraphPointer;
using ygraph::SaturatingInt;
using ygraph::SaturatingRound;

constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;
constexpr YColor kSelectedGreen = 0xFF00FF00u;
constexpr YColor kLockedRed = 0xFFFF0000u;

// Replaces the top byte and keeps the three colour channels. Only the low eight bits of alpha
// count, so 256 would wrap to 0.
YColor WithAlpha(YColor c, uint32_t alpha) { return (c & 0x00FFFFFFu) | ((alpha & 0xFF) << 24); }

// Picks a fill that stands out from the line colour while keeping its alpha. The brightest channel
// decides: from 128 up the result is black, below that the channels are scaled until the brightest
// reaches 255. Red 100, green 50, blue 0 becomes 255, 127, 0. Pure black has nothing to scale, so
// it turns white before the division by m.
YColor HandleContrast(YColor line) {
  const uint32_t b = line & 0xFF, g = (line >> 8) & 0xFF, r = (line >> 16) & 0xFF;
  const uint32_t m = std::max({b, g, r});
  const YColor alpha = line & 0xFF000000u;
  if (m == 0) return alpha | 0x00FFFFFFu;
  if (m >= 128) return alpha;
  return alpha | ((r * 255 / m) << 16) | ((g * 255 / m) << 8) | (b * 255 / m);
}

// n samples from x0 in steps of dx, one block fill per segment.
void Sample(YEnvelopeEvaluator& evaluator, double x0, double dx, int32_t n, YArray<double, 0, YArrayHeap::kAligned32>& out) {
  int32_t capacity = n;
  // Rounds the storage up to a power of two, so 100 samples get room for 128.
  if (n >= 3) capacity = static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(n)));
  out.SetCapacity(capacity);
  // The count is set directly, without adding elements; the code below must therefore write all n
  // of them.
  out.count = n;
  if (n > 0 && dx > 0) {
    evaluator.RenderBlock(out.data, x0, dx, n);
  } else {
    // A step that is not positive gives a flat run of the value at x0. Paint gets here when a
    // single column is visible, because left equals right and dx is 0.
    for (int32_t i = 0; i < n; ++i) out.data[i] = evaluator.GetValue(x0);
  }
}

// Paints the curve through a temporary evaluator into a drawer of any size.
class ThumbnailDrawer final : public YDrawerToYBitmap {
 public:
  ThumbnailDrawer(YBitmap* target, YControl* control) : YDrawerToYBitmap(target), owner(control) {}
  YColor GetColor(int32_t id) override { return owner != nullptr ? owner->GetStyleColor(id) : 0xFFFFFFFFu; }
  YControl* owner;
};

}  // namespace

// Draws with an evaluator of its own, so the one the graph keeps for painting is not disturbed.
// The curve keeps one pixel free at the left and right: the columns run from 1 to w - 2.
void PaintEnvelopeThumbnail(const YEnvelope& shown, YDrawer& drawer, YBlendMode mode) {
  const int32_t w = drawer.GetWidth(), h = drawer.GetHeight();
  if (w < 3 || h < 3) return;
  const double spanY = shown.MaxY - shown.MinY;
  // Both spans must be usable before sampling, since spanY is a divisor below and the X span sets
  // the sample step.
  if (!ygraph::IsUsableSpan(spanY) || !ygraph::IsUsableSpan(shown.MaxX - shown.MinX)) return;
  const YPen pen{drawer.GetColor(1), 1, mode};
  YEnvelopeEvaluator evaluator;
  evaluator.Update(shown, true, false);
  const int32_t n = w - 2;
  YArray<double, 0, YArrayHeap::kAligned32> samples;
  Sample(evaluator, shown.MinX, (shown.MaxX - shown.MinX) / n, n, samples);
  for (int32_t i = 0; i < n; ++i) {
    // Rows grow downwards, so MinY lands on row h - 2 and MaxY on row 0. With h = 48 a value
    // halfway up gives 46 * -0.5 + 46 = 23. A result that is not finite is drawn at row 0.
    const double y = (h - 2) * (shown.MinY - samples[i]) / spanY + (h - 2);
    drawer.LineToF(YPointF{static_cast<double>(i + 1), std::isfinite(y) ? y : 0.0}, pen);
  }
  drawer.EndLineToF();
}

// Loads the preset into a scratch envelope, never into the graph's own, and hands back a small
// picture of it as the caption's icon. Returns false without touching the caption when the graph
// has no envelope.
bool YEnvelopeGraph::GetPresetCaption(const YXmlItem& element, YCaptionHandle& caption) {
  if (envelope == nullptr) return false;
  YLock lock(GetEnvelopeLock(), true, false);
  YEnvelope preview;
  // The scratch envelope takes the graph's ranges before the preset is stored into it, since the
  // thumbnail is scaled by them.
  preview.MinX = envelope->MinX;
  preview.MaxX = envelope->MaxX;
  preview.MinY = envelope->MinY;
  preview.MaxY = envelope->MaxY;
  YXmlItem* root = const_cast<YXmlItem*>(&element);
  while (root->parent != nullptr) root = root->parent;
  const uint8_t savedFlags = root->flags;
  // The mark goes on the topmost ancestor, not on the element being read, so the walk up the
  // parents has to come first.
  root->flags |= YArchive::PresetMark;
  YArchive archive{0, const_cast<YXmlItem*>(&element)};
  preview.Store(archive, true);
  root->flags = savedFlags;
  YControl* control = Owner;
  const int32_t w = control != nullptr ? control->ScaleX(48) : 48;
  const int32_t h = control != nullptr ? control->ScaleY(48) : 48;
  auto owned = std::make_unique<YBitmap>();
  YBitmap* icon = owned.get();
  icon->SetSize(YSize{w, h});
  const YColor base = control != nullptr ? control->GetStyleColor(4) : 0xFFFFFFFFu;
  // Starts fully transparent but with the base colour in the channels; the plate and the curve are
  // then blended on top.
  icon->Fill(base & 0x00FFFFFFu);
  ThumbnailDrawer drawer(icon, control);
  // The plate gets about an eighth of the base opacity: alpha 255 gives 256 >> 3 = 32.
  drawer.Rectangle({0, 0, w - 1, h - 1}, WithAlpha(base, (((base >> 24) + 1) >> 3) & 0x3F), 12);
  PaintEnvelopeThumbnail(preview, drawer, YBlendMode::Overlay);
  // The caption takes over the bitmap after the last drawing call; the drawer held just a plain
  // pointer to it.
  caption.Edit().SetOwnedIcon(std::move(owned));
  return true;
}

// An installed PointText callback wins over the editor's own position text, which is built from
// pixels rather than envelope values.
YString YEnvelopeGraph::PointReadout(YGraphEditor& editor, const YEnvelopePoint& point) {
  if (PointText != nullptr) return PointText(*this, point);
  return editor.GetPositionText(ToPixelX(point.x), ToPixelY(point.y));
}

// Paints in layers, from back to front: area, curve, selection rectangle, point handles, curvature
// handles. The hint text is chosen last. Everything is drawn from a copy of the envelope, so the
// layers agree with each other even if the envelope is edited meanwhile.
void YEnvelopeGraph::Paint(YGraphEditor& editor, YDrawer& drawer) {
  if (envelope == nullptr || envelope->GetPointCount() == 0 || !Transform.IsUsable()) return;
  YClipGuard clip(drawer, editor.FrameRect, true);
  if (clip.IsEmpty()) return;
  const YRect frameClip = drawer.GetClipRect();
  const YRect& plot = editor.PlotRect;
  const YColor g = GetColor(editor, drawer);
  const uint32_t a = g >> 24;
  // Scales the style colour's own opacity: an alpha of 255 gives 200 for the line and 100 for the
  // area.
  const YColor line = WithAlpha(g, ((a + 1) * 200) >> 8);
  const YColor fill = WithAlpha(g, (((a + 1) * 100) >> 8) & 0x7F);
  const YColor contrast = HandleContrast(line);
  // Both ends are inclusive columns, visible and inside the plot. Samples exist for these columns
  // alone, and samples[c - left] belongs to column c.
  const int32_t left = std::max(frameClip.left, plot.left);
  const int32_t right = std::min(frameClip.right, plot.right);
  if (right < left) return;

  YEnvelope copy;
  {
    // The copy and the evaluator are taken under one lock so that they describe the same state.
    // The lock ends before any drawing.
    YLock lock(envelope->Lock, true, false);
    copy.Assign(*envelope);
    Evaluator.Update(*envelope, true, false);
  }
  const int32_t n = right - left + 1;
  const double x0 = Transform.FromPixelX(left);
  const double dx = (Transform.FromPixelX(right) - x0) / n;
  YArray<double, 0, YArrayHeap::kAligned32> samples;
  Sample(Evaluator, x0, dx, n, samples);
  // Clamps to the envelope's range first, so an overshooting sample stays at the border row.
  auto rowOf = [&](double v) { return ToPixelY(std::clamp(v, copy.MinY, copy.MaxY)); };

  if ((Options & kFillArea) != 0) {
    YClipGuard area(drawer, IntersectRects(clip.GetSavedRect(), {left, plot.top, right, plot.bottom}), false);
    if (!area.IsEmpty()) {
      // The buffer keeps its storage between paints of one width.
      Polygon.Clear(false, false);
      // Sizes go in powers of two from 32 up, so widths from 257 to 512 share a capacity of 512
      // and need no new storage.
      const int32_t wanted = n <= 32 ? 32 : static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(n)));
      if (Polygon.capacity != wanted) Polygon.SetCapacity(wanted);
      for (int32_t i = 0; i < n; ++i) Polygon.Add(YPointF{static_cast<double>(left + i), rowOf(samples[i])});
      YGraphFill gradient(fill, fill);
      drawer.PaintHorizontalGraph(Polygon, SaturatingRound(ToPixelY(copy.BaseLevel)), &gradient, kBlend, YPoint{});
    }
  }

  const YPen pen{line, drawer.ScaleX(2), kBlend};
  const bool editable = Has(GraphEditable);
  // Draws each segment as a separate line strip, from the point i to the point i + 1.
  for (int32_t i = 0; i + 1 < copy.GetPointCount(); ++i) {
    const P& p0 = copy.GetPoint(i);
    const P& p1 = copy.GetPoint(i + 1);
    const int32_t sa = SaturatingInt(std::floor(ToPixelX(p0.x) + 0.5));
    const int32_t sb = SaturatingInt(std::floor(ToPixelX(p1.x) + 0.5));
    if (sb < 0 || sa >= plot.right) continue;
    // Clamping to the visible columns keeps the sample index between 0 and n - 1 for segments that
    // begin or end outside.
    const int32_t start = std::clamp(sa, left, right);
    const int32_t end = std::clamp(sb, left, right);
    // An editable curve starts exactly at its point, so it meets the handle instead of the nearest
    // sample. When the point's column is not visible, the strip starts at the first sample
    // available.
    if (editable && start == sa) {
      drawer.LineToF(YPointF{static_cast<double>(sa), ToPixelY(p0.y)}, pen);
    } else {
      drawer.LineToF(YPointF{static_cast<double>(start), rowOf(samples[start - left])}, pen);
    }
    for (int32_t c = start + 1; c <= end; ++c) drawer.LineToF(YPointF{static_cast<double>(c), rowOf(samples[c - left])}, pen);
    // Closing at the exact point joins this strip to the next one, also where the curve jumps
    // between two columns.
    if (editable) drawer.LineToF(YPointF{ToPixelX(p1.x), ToPixelY(p1.y)}, pen);
    drawer.EndLineToF();
  }
  if (copy.DrawingMode || !editable) return;

  bool highlight = false;
  double range[4] = {0, 0, 0, 0};
  for (const YEnvelopeGraphPointer& record : Pointers) {
    if (!record.IsActive() || record.kind != R::kArea) continue;
    YGraphEditor::DrawSelectionRect(drawer,
                                    {SaturatingRound(ToPixelX(AreaRect[0])), SaturatingRound(ToPixelY(AreaRect[1])),
                                     SaturatingRound(ToPixelX(AreaRect[2])), SaturatingRound(ToPixelY(AreaRect[3]))},
                                    3);
    // The drag may run in any direction, so the corners are sorted into lowest x, highest x,
    // lowest y, highest y. The tiny margin lets points lying on the edge count as inside.
    range[0] = std::min(AreaRect[0], AreaRect[2]);
    range[1] = std::max(AreaRect[0], AreaRect[2]) + 1e-10;
    range[2] = std::min(AreaRect[1], AreaRect[3]);
    range[3] = std::max(AreaRect[1], AreaRect[3]) + 1e-10;
    highlight = true;
    break;
  }
  {
    YClipGuard handles(drawer, IntersectRects(clip.GetSavedRect(), editor.ChildRect), false);
    const int32_t bar = drawer.ScaleX(8);
    const int32_t h = drawer.ScaleX(3) / 2;
    const int32_t v = drawer.ScaleY(10) / 2;
    const int32_t dot = drawer.ScaleX(3);
    for (int32_t i = 0; i < copy.GetPointCount(); ++i) {
      const P& point = copy.GetPoint(i);
      const int32_t px = SaturatingRound(ToPixelX(point.x));
      const int32_t py = SaturatingRound(ToPixelY(point.y));
      // A lone point has no neighbour to smooth towards, so it gets the circle without bars.
      if (copy.GetPointCount() >= 2) {
        double l = 0, r = 0;
        copy.GetSmoothingInterval(i, l, r);
        // The bar spans the smoothing interval but reaches at least the minimum length on both
        // sides. With px = 100, a minimum of 8 and an interval from 97 to 120, it runs from 92 to
        // 120.
        const int32_t ba = std::min(SaturatingRound(ToPixelX(l)), px - bar);
        const int32_t bb = std::max(SaturatingRound(ToPixelX(r)), px + bar);
        drawer.FillRectangle({ba, py - h, bb, py + h}, line, kBlend);
        drawer.FillRectangle({ba - h, py - v, ba + h, py + v}, line, kBlend);
        drawer.FillRectangle({bb - h, py - v, bb + h, py + v}, line, kBlend);
      }
      // Points under a running area selection are coloured as selected before they carry the flag.
      const bool inside = highlight && point.x + 1e-10 >= range[0] && point.x <= range[1] &&
                          point.y + 1e-10 >= range[2] && point.y <= range[3];
      YColor colour = line;
      // Selection is tested first, so a locked point that is selected shows green. A point fixed
      // on both axes looks the same as a locked one.
      if (point.Has(P::Selected) || inside) {
        colour = kSelectedGreen;
      } else if (point.Has(P::Locked) || point.HasAll(P::FixedX | P::FixedY)) {
        colour = kLockedRed;
      }
      drawer.FillCircle({px, py}, dot, colour, kBlend);
    }
  }
  const int32_t radius = drawer.ScaleX(4);
  for (int32_t i = 0; i + 1 < copy.GetPointCount(); ++i) {
    const YCurveTypeInfo* info = GetCurveTypeInfo(copy.GetPoint(i).Type);
    // A curvature handle belongs to the first point of a segment and appears just for curve types
    // that use one of these parameters.
    if (info == nullptr || (info->Flags & (YCurveTypeInfo::UsesCx | YCurveTypeInfo::UsesC)) == 0) continue;
    const YPointF handle = CurvatureHandleOf(copy, Evaluator, i);
    const YPoint at{SaturatingInt(ToPixelX(handle.x)), SaturatingInt(ToPixelY(handle.y))};
    drawer.FillCircle(at, radius, contrast, kBlend);
    drawer.Circle(at, radius, line, kBlend);
  }

  // The readout of the mouse; a record whose point is gone shows nothing.
  const YEnvelopeGraphPointer& mouse = Pointers[0];
  const int32_t count = copy.GetPointCount();
  YString text;
  if (mouse.IsActive()) {
    // A line needs the point after it as well, so its last valid index is count - 2: with four
    // points, 0 to 2.
    const bool valid = mouse.kind == R::kArea || mouse.index < count - (mouse.kind == R::kLine ? 1 : 0);
    if (valid) {
      switch (mouse.kind) {
        case R::kArea: {
          text = editor.FormatX(AreaRect[0]);
          text.Append(YString::ConstructFromAscii(", "));
          text.Append(editor.FormatY(AreaRect[1]));
          text.Append(YString::ConstructFromAscii("\n"));
          text.Append(editor.FormatX(AreaRect[2]));
          text.Append(YString::ConstructFromAscii(", "));
          text.Append(editor.FormatY(AreaRect[3]));
          break;
        }
        case R::kPoint:
        case R::kSelection:
          text = PointReadout(editor, copy.GetPoint(mouse.index));
          break;
        case R::kCurvature:
          text = copy.GetPoint(mouse.index).GetShapeText();
          break;
        case R::kLine:
          text = YString::ConstructFromAscii("A = ");
          text.Append(PointReadout(editor, copy.GetPoint(mouse.index)));
          text.Append(YString::ConstructFromAscii("\nB = "));
          text.Append(PointReadout(editor, copy.GetPoint(mouse.index + 1)));
          break;
        case R::kSmoothLeft:
          text = FormatPercent(copy.GetPoint(mouse.index).SmoothX1);
          break;
        default:
          text = FormatPercent(copy.GetPoint(mouse.index).SmoothX2);
          break;
      }
    }
  } else {
    int32_t hit = -1;
    {
      YLock lock(envelope->Lock, true, false);
      hit = PointAtLocked(editor, false, editor.GetLocalMousePosition());
    }
    // The hit test ran on the live envelope, which may have changed since the copy was made, so
    // the index is checked against the copy before use.
    if (hit >= 0 && hit < count) text = PointReadout(editor, copy.GetPoint(hit));
  }
  if (!text.IsEmpty()) editor.SetHintText(text, 0);
}
