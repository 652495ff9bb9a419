/*
 * Shows a list of graphs on shared axes and keeps their view in step with two zoomers. The view is
 * held as fractions of the full range, 0 to 1, with Y counted upwards from the bottom. A zoomer
 * event passes through ApplyZoomers, which stores the fractions, and on to UpdatePlotRect, which
 * derives the rectangles, sets the zoomers and has the graphs recompute their transforms. Graphs
 * are held as plain pointers and are not deleted here, so adding, removing and destroying must
 * keep the Owner links right on both sides. Window state, help text and manual sections are
 * gathered by asking the graphs in list order.
 */
#include "gui/graph/ygrapheditor.h"

#include <algorithm>
#include <cmath>

#include "core/yvalueformat.h"
#include "gui/controls/yvaluecontrol.h"
#include "gui/controls/yzoomer.h"
#include "gui/draw/yoffsetdrawer.h"
#include "gui/graph/ygraphguard.h"
#include "gui/help/ymanualwriter.h"
#include "gui/layout/ycornerlayout.h"
#include "gui/window/ygpusettings.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"

namespace {

// Serves two purposes: a bound closer than this to its default is not written, and a loaded view
// is kept at least this wide.
constexpr double kViewTolerance = 1e-10;
constexpr double kLargestStart = 0.9999999999;

// A stored fraction, or fallback when it is missing or not a finite number.
double ReadFraction(const YXmlItem& item, const YXmlKey& key, double fallback) {
  const double v = yxml::ReadDouble(item, key, fallback);
  return std::isfinite(v) ? v : fallback;
}

}  // namespace

// ---- YGraphView ----

void YGraphView::Store(YArchive& archive, const char* elementName) {
  // The element is created for loading as well, so that a missing one simply reads as the
  // defaults; the check at the end takes it out again if it stayed empty.
  YXmlItem* element = archive.item->GetOrAddSubItem(YString::ConstructFromAscii(elementName));
  if (archive.IsStoring()) {
    // Saving caps the live view's own start as well as the stored number, which keeps a start at
    // or beyond 1 out of the file.
    MinX = std::min(MinX, kLargestStart);
    MinY = std::min(MinY, kLargestStart);
    if (std::fabs(MinX) >= kViewTolerance) SetDoubleAttribute(*element, YXmlKey("MinX"), MinX);
    if (std::fabs(MaxX - 1) >= kViewTolerance) SetDoubleAttribute(*element, YXmlKey("MaxX"), MaxX);
    if (std::fabs(MinY) >= kViewTolerance) SetDoubleAttribute(*element, YXmlKey("MinY"), MinY);
    if (std::fabs(MaxY - 1) >= kViewTolerance) SetDoubleAttribute(*element, YXmlKey("MaxY"), MaxY);
    if (LX != 0) SetBoolAttribute(*element, YXmlKey("LX"), true);
    if (LY != 0) SetBoolAttribute(*element, YXmlKey("LY"), true);
  } else {
    // The start is held first, so that a start beyond the end cannot drag the end past 1.
    MinX = std::clamp(ReadFraction(*element, "MinX", 0), 0.0, 1 - kViewTolerance);
    // The lower limit depends on the start just read, so the span cannot become zero or negative.
    // A stored MinX of 0.8 with a MaxX of 0.3 loads as 0.8 and 0.8000000001.
    MaxX = std::clamp(ReadFraction(*element, "MaxX", 1), MinX + kViewTolerance, 1.0);
    MinY = std::clamp(ReadFraction(*element, "MinY", 0), 0.0, 1 - kViewTolerance);
    MaxY = std::clamp(ReadFraction(*element, "MaxY", 1), MinY + kViewTolerance, 1.0);
    LX = yxml::ReadBool(*element, YXmlKey("LX"), false) ? 1 : 0;
    LY = yxml::ReadBool(*element, YXmlKey("LY"), false) ? 1 : 0;
  }
  // A view with nothing but default values leaves no empty element behind in the archive.
  if (element->attributes.count == 0 && element->subItems.count == 0) {
    YXmlItem::RemoveSubItem(*archive.item, element, false);
  }
}

// ---- construction ----

YGraphEditor::YGraphEditor(YControl* parentControl, const YString& controlName)
    : YControl(parentControl, controlName) {
  controlType = kControlDisplay;
  XStart.Put(0);
  XEnd.Put(1);
  YStart.Put(0);
  YEnd.Put(1);
  auto* corner = new YCornerLayout(this);
  ZoomerX = new YZoomer(this, YString::ConstructFromAscii("ZoomerX"), 1, 0, 1, YZoomer::kAllButtons, 1e-8);
  ZoomerX->changeEvent.AddHandler(this, &YGraphEditor::OnZoomerChange);
  corner->bottom.AddControl(ZoomerX);
  ZoomerY = new YZoomer(this, YString::ConstructFromAscii("ZoomerY"), 2, 0, 1, YZoomer::kAllButtons, 1e-8);
  ZoomerY->changeEvent.AddHandler(this, &YGraphEditor::OnZoomerChange);
  corner->right.AddControl(ZoomerY);
}

YGraphEditor::~YGraphEditor() {
  for (YGraph* graph : Graphs) {
    // Adding a graph to a second editor overwrites its Owner but leaves it in this list, so a
    // graph that now belongs elsewhere keeps its links.
    if (graph->Owner == this) {
      // With Owner cleared, the graph's destructor will not call RemoveGraph on a dead editor. The
      // painter pointer goes too, because the painter is a child control of this editor and not
      // the graph's to delete.
      graph->Owner = nullptr;
      graph->ChildPainter = nullptr;
    }
  }
  Graphs.Clear();
  Invalidate();
}

void YGraphEditor::OnZoomerChange(YEventArgs* args) {
  static_cast<void>(args);
  ApplyZoomers();
}

// ---- graphs ----

void YGraphEditor::AddGraph(YGraph* graph, bool takeRange) {
  if (graph == nullptr) return;
  Graphs.Add(graph);
  graph->Owner = this;
  // The first graph in the list can set the shared axis ranges; later ones are drawn on the ranges
  // already there, whatever they pass for takeRange.
  if (takeRange && Graphs.count == 1) graph->GetRange(XRange[0], XRange[1], YRange[0], YRange[1]);
  // A painter control is made when the GPU setting is off, the graph asks for one and it has none
  // yet. The flag is not part of the default flags, so a graph has to opt in.
  if (ygpu::Settings().Enable.load() == 0 && graph->Has(YGraph::GraphOwnChildPainter) &&
      graph->ChildPainter == nullptr) {
    graph->ChildPainter = new YGraphChildPainter(this, graph);
  }
  graph->UpdateTransform(*this);
  Invalidate();
}

void YGraphEditor::RemoveGraph(YGraph* graph) {
  // A graph taken out may outlive the editor: it must not come back to a dead one.
  if (graph != nullptr && graph->Owner == this) graph->Owner = nullptr;
  // The list is searched by address alone and the graph itself is not touched, which matters
  // because the graph's destructor calls this.
  for (int32_t i = 0; i < Graphs.count; ++i) {
    if (Graphs[i] == graph) {
      Graphs.RemoveAt(i, true, false);
      break;
    }
  }
  Invalidate();
}

// ---- formatters ----

void YGraphEditor::SetXFormatter(YValueTextCallback callback) {
  // A null callback selects the percent text, so the callers can use the formatter without a null
  // check. The other setters follow the same rule, the hint falling back to the X and Y labels.
  XLabelFormatter = callback != nullptr ? callback : &FormatPercentCallback;
}
void YGraphEditor::SetYFormatter(YValueTextCallback callback) {
  YLabelFormatter = callback != nullptr ? callback : &FormatPercentCallback;
}
void YGraphEditor::SetRightFormatter(YValueTextCallback callback) {
  RightLabelFormatter = callback != nullptr ? callback : &FormatPercentCallback;
}
void YGraphEditor::SetHintFormatter(YHintTextCallback callback) {
  HintFormatter = callback != nullptr ? callback : &DefaultHintFormatter;
}

YString YGraphEditor::FormatPercentCallback(YGraphEditor& editor, double value) {
  static_cast<void>(editor);
  return FormatPercent(value);
}

YString YGraphEditor::FormatTimeCallback(YGraphEditor& editor, double value) {
  static_cast<void>(editor);
  return FormatTimeMs(value);
}

// Takes a point in axis units and puts the X text above the Y text, using whichever label
// formatters are set at the time of the call.
YString YGraphEditor::DefaultHintFormatter(YGraphEditor& editor, const double* xy) {
  YString text = editor.XLabelFormatter(editor, xy[0]);
  text.Append(YString::ConstructFromAscii("\n"));
  text.Append(editor.YLabelFormatter(editor, xy[1]));
  return text;
}

// Goes from pixel to fraction of the plot, then to fraction of the range, then to axis units. On a
// plot from 100 to 300, pixel 150 is 0.25; in a view of 0.5 to 1 that is 0.625, and on a range of
// 0 to 8 it reads 5. Y is measured up from the bottom edge.
YString YGraphEditor::GetPositionText(double px, double py) {
  const double w = static_cast<double>(PlotRect.right) - PlotRect.left;
  const double h = static_cast<double>(PlotRect.bottom) - PlotRect.top;
  double fx = ygraph::SafeRatio(px - PlotRect.left, w, 0);
  double fy = ygraph::SafeRatio(PlotRect.bottom - py, h, 0);
  fx = XStart.Get() + (XEnd.Get() - XStart.Get()) * fx;
  fy = YStart.Get() + (YEnd.Get() - YStart.Get()) * fy;
  const double xy[2] = {XRange[0] + (XRange[1] - XRange[0]) * fx, YRange[0] + (YRange[1] - YRange[0]) * fy};
  return HintFormatter(*this, xy);
}

// ---- view ----

double YGraphEditor::FractionX(double x) const {
  // The result is a fraction of the whole range, not a value in axis units, and it is not clamped
  // here to the visible part.
  const double w = static_cast<double>(PlotRect.right) - PlotRect.left;
  return XStart.Get() + (XEnd.Get() - XStart.Get()) * ygraph::SafeRatio(x - PlotRect.left, w, 0);
}

double YGraphEditor::FractionY(double y) const {
  const double h = static_cast<double>(PlotRect.bottom) - PlotRect.top;
  return YStart.Get() + (YEnd.Get() - YStart.Get()) * ygraph::SafeRatio(PlotRect.bottom - y, h, 0);
}

void YGraphEditor::UpdateTransforms() {
  for (int32_t i = 0; i < Graphs.count; ++i) Graphs[i]->UpdateTransform(*this);
}

void YGraphEditor::ApplyZoomers() {
  XStart.Put(ZoomerX->GetStart());
  XEnd.Put(ZoomerX->GetStart() + ZoomerX->GetPage());
  // The vertical zoomer counts from the top and the view from the bottom, so the two ends swap. A
  // zoomer start of 0.2 with a page of 0.5 gives YStart 0.3 and YEnd 0.8.
  YStart.Put(1 - (ZoomerY->GetStart() + ZoomerY->GetPage()));
  YEnd.Put(1 - ZoomerY->GetStart());
  Actualise();
  UpdateTransforms();
}

void YGraphEditor::Actualise() {
  Invalidate();
  UpdatePlotRect();
}

void YGraphEditor::UpdateGeometry() {
  YControl::UpdateGeometry();
  UpdatePlotRect();
}

YGraphEditor::Margins YGraphEditor::GetMargins() const {
  Margins m;
  // Without axis lines and labels the default margins are returned; as soon as one of them is on,
  // all four sides get 5 pixels, and the sides with labels get room for the text on top of that.
  if (!Option2(AxisLines) && !Option1(ShowLabelsX) && !Option1(ShowLabelsY) && !Option1(ShowLabelsRight)) return m;
  m.top = 5;
  m.bottom = 5 + (Option1(ShowLabelsX) ? ScaleX(12) : 0);
  m.left = 5 + (Option1(ShowLabelsY) ? ScaleY(36) : 0);
  m.right = 5 + (Option1(ShowLabelsRight) ? ScaleY(36) : 0);
  return m;
}

// Derives all the layout that depends on the client area, the options or the view. It has to run
// again when one of these changes, or the graphs go on drawing with old transforms.
void YGraphEditor::UpdatePlotRect() {
  const Margins m = GetMargins();
  const YRect control = clientRect;
  PlotRect = {control.left + m.left, control.top + m.top, control.right - m.right, control.bottom - m.bottom};
  FrameRect = {PlotRect.left - 2, PlotRect.top - 2, PlotRect.right + 2, PlotRect.bottom + 2};
  // The child area reaches the control's top and right edges, but just 2 pixels past the plot on
  // the left and at the bottom.
  ChildRect = {PlotRect.left - 2, control.top, control.right, PlotRect.bottom + 2};
  ZoomerY->SetVisible(Option1(ShowZoomerY));
  ZoomerX->SetVisible(Option1(ShowZoomerX));
  if (Option1(ShowZoomerX)) ZoomerX->SetView(0, 1, XStart.Get(), XEnd.Get() - XStart.Get(), false);
  // Mirrors the view back for the zoomer, the reverse of ApplyZoomers: a YEnd of 0.8 and a YStart
  // of 0.3 give a start of 0.2 and a page of 0.5.
  if (Option1(ShowZoomerY)) ZoomerY->SetView(0, 1, 1 - YEnd.Get(), YEnd.Get() - YStart.Get(), false);
  for (int32_t i = 0; i < Graphs.count; ++i) {
    YGraph* graph = Graphs[i];
    graph->UpdateTransform(*this);
    if (graph->ChildPainter != nullptr) {
      graph->ChildPainter->position = {ChildRect.left, ChildRect.top};
      // The rectangle's right and bottom pixels belong to it, hence the 1 added to each
      // difference.
      graph->ChildPainter->SetSize(ChildRect.right - ChildRect.left + 1, ChildRect.bottom - ChildRect.top + 1);
    }
  }
}

// Ties the fractions and the zoomer locks to the fields of a view the caller keeps, so the view
// must stay alive as long as it is bound. The closing UpdateGeometry carries its values to the
// zoomers and the graphs.
void YGraphEditor::BindView(YGraphView& view) {
  XStart.Take(YBoundDouble::Bind(&view.MinX));
  XEnd.Take(YBoundDouble::Bind(&view.MaxX));
  ZoomerX->SetLock(YBoundBool::Bind(&view.LX), false);
  YStart.Take(YBoundDouble::Bind(&view.MinY));
  YEnd.Take(YBoundDouble::Bind(&view.MaxY));
  ZoomerY->SetLock(YBoundBool::Bind(&view.LY), false);
  UpdateGeometry();
}

void YGraphEditor::HideDecorations() {
  // Together with the axis lines cleared below, this removes all the options GetMargins tests, so
  // the plot can then use the margin space too.
  Options1 &= static_cast<uint8_t>(~(ShowZoomerX | ShowZoomerY | ShowLabelsX | ShowLabelsY | ShowLabelsRight));
  Options2 &= static_cast<uint8_t>(~AxisLines);
  ZoomerX->SetVisible(false);
  ZoomerY->SetVisible(false);
}

YExtent YGraphEditor::GetMinimalSize() {
  int32_t w = 0, h = 0;
  for (YGraph* graph : Graphs) {
    const YExtent e = graph->GetMinimalSize(*this);
    // The graphs lie over one another in the same plot, so the largest need counts and not the
    // sum.
    w = std::max(w, e.x);
    h = std::max(h, e.y);
  }
  const Margins m = GetMargins();
  // The plot gets a height of at least 30 pixels: a need of 12 becomes 30, while 45 stays 45.
  return {m.left + m.right + std::max(w, MinLabelSpacingX), m.top + m.bottom + (h >= 31 ? h : 30)};
}

// ---- window state, help, manual ----

bool YGraphEditor::SaveWindowState(YXmlItem& state) {
  bool stored = YControl::SaveWindowState(state);
  for (int32_t i = 0; i < Graphs.count; ++i) {
    YString key = YString::ConstructFromAscii("graph");
    key.Append(YString::FromInteger(i));
    // State is filed under the graph's place in the list, as in graph0 and graph1, so graphs must
    // be added in the same order before loading. The sub-item is created even if the graph then
    // stores nothing.
    if (Graphs[i]->SaveState(*state.GetOrAddSubItem(key))) stored = true;
  }
  return stored;
}

void YGraphEditor::LoadWindowState(const YXmlItem& state) {
  YControl::LoadWindowState(state);
  for (int32_t i = 0; i < Graphs.count; ++i) {
    YString key = YString::ConstructFromAscii("graph");
    key.Append(YString::FromInteger(i));
    if (const YXmlItem* element = state.FindSubItem(key)) Graphs[i]->LoadState(*element);
  }
  // The view is taken from the zoomers last, so that the fractions, the plot and the transforms
  // agree with the positions they hold after the load.
  ApplyZoomers();
}

void YGraphEditor::PrepareForManual() {
  YControl::PrepareForManual();
  YEventArgs args;
  args.sender = this;
  // The handlers run before the graphs are prepared, so a change they make to the graph list is
  // seen by the loop that follows.
  ManualPrepareEvent.ExecuteImmediately(&args);
  for (YGraph* graph : Graphs) graph->PrepareForManual(*this);
}

void YGraphEditor::WriteGraphSections(YManualWriter& writer) {
  // Mode 2 leaves out the graphs' own sections, but the event still runs and lets its handlers
  // write theirs.
  if (ManualMode != 2) {
    ++writer.headingDepth;
    // The destructor restores the heading depth even if a graph throws, and it does so before the
    // event, whose handlers therefore write at the editor's own level.
    struct Back {
      YManualWriter& writer;
      ~Back() { --writer.headingDepth; }
    } back{writer};
    for (YGraph* graph : Graphs) graph->WriteManualSection(*this, writer);
  }
  YEventArgs args;
  args.sender = this;
  args.data = &writer;
  ManualSectionEvent.ExecuteImmediately(&args);
}

void YGraphEditor::StoreHelpInfo(YXmlItem& item) const {
  SetHelpTitle(item, "Graph editor", "Graph editor will show and edit one or more graphs.");
  const bool x = Option1(ShowZoomerX);
  const bool y = Option1(ShowZoomerY);
  if (x || y) {
    const char* zoomers[] = {
        "<control>Zoomers</control> below and on the right control the zoom amount and position of the view."};
    AddHelpLines(item, zoomers, 1);
  }
  // The gesture help is added when both zoomers are shown; with a single zoomer the reader gets
  // just the general line.
  if (x && y) {
    const char* gestures[] = {
        "<control>Mouse wheel</control> zooms in or out. Hold <control>Shift</control> to move the view "
        "horizontally or <control>Ctrl</control> to move it vertically without zooming. "
        "<control>Alt + right button double click</control> zooms in and <control>Alt + left button double "
        "click</control> zooms out. Keyboard numbers <control>0</control> to <control>9</control> quickly set "
        "the zoom level.",
        "<control>Drag a rectangle using the left mouse button while holding Alt</control> zooms into the "
        "selected rectangle if possible.",
        "<control>Drag using the left mouse button while holding Alt and Ctrl</control> to scroll the view. "
        "This is not possible when zoomed all the way out as there is nothing to scroll."};
    AddHelpLines(item, gestures, 3);
  }
  YString collected;
  for (YGraph* graph : Graphs) {
    if (!graph->Has(YGraph::GraphVisible)) continue;
    // Each visible graph writes into a fresh scratch item, so it cannot overwrite the editor's own
    // title and text. A graph that sets no title there is left out of the help.
    YXmlItem section;
    graph->StoreHelpInfo(section);
    const YString title = section.GetAttributeText(YXmlKey("controlname"), YString());
    if (title.IsEmpty()) continue;
    collected.Append(YString::ConstructFromAscii("<header1>"));
    collected.Append(title);
    collected.Append(YString::ConstructFromAscii("</header1>"));
    collected.Append(section.GetAttributeText(YXmlKey("control"), YString()));
    for (const YXmlItem* line = section.subItems.first; line != nullptr; line = line->next) {
      collected.Append(YString::ConstructFromAscii("<li>"));
      collected.Append(line->GetAttributeText(YXmlKey("text"), YString()));
      collected.Append(YString::ConstructFromAscii("</li>"));
    }
  }
  if (!collected.IsEmpty()) {
    // The graph texts are added after what the info attribute already holds, which would otherwise
    // be lost when the attribute is set again.
    YString info = item.GetAttributeText(YXmlKey("info"), YString());
    info.Append(collected);
    item.SetAttribute(YXmlKey("info"), YVariant()).SetText(info);
  }
}

// ---- child painter ----

YGraphChildPainter::YGraphChildPainter(YGraphEditor* owner, YGraph* shown)
    : YControl(owner, YString()), editor(owner), graph(shown) {
  controlType = kControlNoBackground;
  flags.overlayControl = 1;
  flags.mouseTransparent = 1;
  flags.tabStop = 0;
}

// The graph draws in the editor's coordinates, while this control's origin is the corner of
// ChildRect, so the drawer shifts everything back. With a left edge of 40, editor pixel 100 lands
// on pixel 60 here.
void YGraphChildPainter::Paint(YDrawer& drawer) {
  const YRect& r = editor->ChildRect;
  YOffsetDrawer shifted(&drawer, -r.left, -r.top, r.left + r.right + 1, r.top + r.bottom + 1);
  graph->Paint(*editor, shifted);
}
