/*
 * Supplies the colour rule, the mapping between graph units and pixels, and the neutral behaviour
 * a graph has until a subclass overrides it. The mapping is computed from the editor's plot and
 * view fractions and then used through the transform's inline conversions. Graph and editor point
 * at each other without the editor owning the graph, so the destructor has to cut that link while
 * the editor is still alive.
 */
#include "gui/graph/ygraph.h"

#include <algorithm>

#include "gui/draw/ydrawer.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/graph/ygraphguard.h"

namespace {

uint32_t AlphaOf(YColor c) { return c >> 24; }

// The clamp comes before the cast because converting a negative or too large double to an unsigned
// integer is undefined. The fraction is cut off: 127.5 becomes 127.
uint32_t ScaledAlpha(double alpha) { return static_cast<uint32_t>(std::clamp(alpha, 0.0, 255.0)); }

}  // namespace

YColor ComputeGraphColor(YColor styleColour, YColor own, float alphaFactor) {
  const uint32_t styleAlpha = AlphaOf(styleColour);
  const uint32_t ownAlpha = AlphaOf(own);
  uint32_t alpha;
  uint32_t rgb;
  if (ownAlpha != 0) {
    const uint32_t a = ScaledAlpha(ownAlpha * static_cast<double>(alphaFactor));
    // Adding 1 lets a full alpha pass unchanged: (255 + 1) * 255 >> 8 is 255. An own alpha of 128
    // with factor 0.5 gives 64, and under a style alpha of 255 the result is 65 * 255 >> 8 = 64.
    alpha = ((a + 1) * styleAlpha) >> 8;
    rgb = own & 0x00FFFFFFu;
  } else {
    alpha = ScaledAlpha(styleAlpha * static_cast<double>(alphaFactor));
    rgb = styleColour & 0x00FFFFFFu;
  }
  if (alpha < 2) alpha = 1;
  return rgb | (alpha << 24);
}

void YGraphTransform::Compute(const YGraphEditor& editor, double minX, double maxX, double minY, double maxY,
                              bool followViewX, bool followViewY) {
  *this = YGraphTransform{};
  MinX = minX;
  MaxX = maxX;
  MinY = minY;
  MaxY = maxY;
  const YRect& plot = editor.PlotRect;
  const double spanX = maxX - minX;
  const double spanY = maxY - minY;
  const double v0x = followViewX ? minX + editor.XStart.Get() * spanX : minX;
  const double wx = followViewX ? (editor.XEnd.Get() - editor.XStart.Get()) * spanX : spanX;
  const double v0y = followViewY ? minY + editor.YStart.Get() * spanY : minY;
  const double wy = followViewY ? (editor.YEnd.Get() - editor.YStart.Get()) * spanY : spanY;
  const double pw = static_cast<double>(plot.right) - plot.left;
  // Top minus bottom is negative in an upright plot, which makes ScaleY negative, so larger values
  // land higher on the screen.
  const double ph = static_cast<double>(plot.top) - plot.bottom;
  OriginX = plot.left;
  OriginY = plot.bottom;
  OffsetX = -v0x;
  OffsetY = -v0y;
  using ygraph::IsUsableSpan;
  if (!IsUsableSpan(spanX) || !IsUsableSpan(spanY) || !IsUsableSpan(wx) || !IsUsableSpan(wy) ||
      !IsUsableSpan(pw) || !IsUsableSpan(ph) || !std::isfinite(v0x) || !std::isfinite(v0y)) {
    // The reset at the start has left every scale at 0, so IsUsable reports false, while the
    // range, origin and offsets are already filled in.
    return;
  }
  // With a range of 0 to 10, a view of 0.5 to 1 and a plot from 100 to 300, the offset is -5 and
  // the scale 200 / 5 = 40, so x = 7.5 maps to pixel 200.
  ScaleX = pw / wx;
  UnitsPerPixelX = wx / pw;
  ScaleY = ph / wy;
  UnitsPerPixelY = wy / ph;
  InverseRangeX = 1 / spanX;
  InverseRangeY = 1 / spanY;
}

YGraph::~YGraph() {
  // An editor that dies first clears Owner and ChildPainter, so this block is skipped and the
  // painter, a child control of that editor, is not deleted here.
  if (Owner != nullptr) {
    YGraphEditor* editor = Owner;
    Owner = nullptr;
    if (ChildPainter != nullptr) {
      YControl* painter = ChildPainter;
      ChildPainter = nullptr;
      delete painter;
    }
    editor->RemoveGraph(this);
  }
  if (AttachmentKind == 2) delete Attachment;
  Attachment = nullptr;
  AttachmentKind = 0;
}

void YGraph::Attach(YGraphAttachment* object, bool own) {
  // Attaching the same object again must not delete it; this way a second call can also change who
  // owns it. Kind 0 means none, 1 borrowed and 2 owned.
  if (AttachmentKind == 2 && Attachment != object) delete Attachment;
  Attachment = object;
  AttachmentKind = own ? 2 : (object != nullptr ? 1 : 0);
}

YColor YGraph::GetColor(YGraphEditor& editor, YDrawer& drawer) {
  static_cast<void>(editor);
  return ComputeGraphColor(drawer.GetColor(ColorId), Color, AlphaFactor);
}

void YGraph::GetRange(double& minX, double& maxX, double& minY, double& maxY) {
  minX = 0;
  maxX = 1;
  minY = 0;
  maxY = 1;
}

void YGraph::Paint(YGraphEditor& editor, YDrawer& drawer) {
  static_cast<void>(editor);
  static_cast<void>(drawer);
}

YExtent YGraph::GetMinimalSize(YGraphEditor& editor) {
  static_cast<void>(editor);
  return {};
}

int32_t YGraph::ProcessEvent(YGraphEditor& editor, YControlEvent& event) {
  static_cast<void>(editor);
  static_cast<void>(event);
  return 0;
}

int32_t YGraph::GetCursorAt(YGraphEditor& editor, YPoint point) {
  static_cast<void>(editor);
  static_cast<void>(point);
  return -1;
}

void YGraph::StoreHelpInfo(YXmlItem& item) { static_cast<void>(item); }
void YGraph::PrepareForManual(YGraphEditor& editor) { static_cast<void>(editor); }
void YGraph::WriteManualSection(YGraphEditor& editor, YManualWriter& writer) {
  static_cast<void>(editor);
  static_cast<void>(writer);
}
void YGraph::UpdateTransform(YGraphEditor& editor) { static_cast<void>(editor); }

bool YGraph::SaveState(YXmlItem& item) {
  static_cast<void>(item);
  // False tells the editor's SaveWindowState that this graph had nothing to store.
  return false;
}

void YGraph::LoadState(const YXmlItem& item) { static_cast<void>(item); }
