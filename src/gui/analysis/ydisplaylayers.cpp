/*
 * Shows the levels of a source in two ways, as bar meters with value texts and as history curves
 * in a graph editor. On the meter side CreateControl builds the controls, Update moves mapped
 * levels into them, and clicks lead to a reset or a context menu. On the history side a layer is
 * attached to an editor, Refresh copies the source's history and passes it through the ring
 * reader, and Paint draws the resulting columns; CopyAppearance carries the layer's settings into
 * its graph. A layer may be without a source or an owner, and the methods check for that.
 */
#include "gui/analysis/ydisplaylayers.h"

#include <algorithm>
#include <cmath>

#include "core/ycolor.h"
#include "gui/analysis/ygraphfill.h"
#include "gui/analysis/ymeterdisplay.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/controls/ystatic.h"
#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/graph/ygraphguard.h"
#include "gui/layout/ysidelayout.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"

namespace {

constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;
constexpr uint8_t kCtrl = 0x10;

// The cap matters because of the shift: an alpha of 256 would lose its top bit and come out as 0,
// fully transparent.
YColor WithAlpha(YColor colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (std::min(alpha, 255u) << 24); }

// Alpha products are computed in float and cut to 0..255.
uint32_t AlphaProduct(float factor, uint32_t alpha) {
  const float a = factor * static_cast<float>(alpha);
  // Written as a negated comparison so that a NaN product also ends at 0 and does not reach the
  // integer cast. An ordinary product is cut, not rounded: 0.5 times 255 gives 127.
  if (!(a > 0)) return 0;
  return a >= 255 ? 255 : static_cast<uint32_t>(a);
}

// Point arrays keep their room between paints: the exact count up to 32, then powers of two.
template <typename A>
void Reserve(A& array, int32_t count) {
  // Changes the room and not the count; callers set the count themselves before they write
  // elements.
  if (array.capacity >= count) return;
  int32_t room = count;
  if (count > 32) {
    // Doubling from 64 means that 33 points get room for 64 and 65 get 128, so a slowly growing
    // array is not moved at each new point.
    room = 64;
    while (room < count) room *= 2;
  }
  array.SetCapacity(room);
}

int32_t Rint(double v) { return ygraph::SaturatingInt(std::nearbyint(v)); }

}  // namespace

// ---- YDisplayLayer ----

void YDisplayLayer::Reset() {
  if (source != nullptr) source->Reset();
}

YString YDisplayLayer::FormatValue(double value, bool withUnit) {
  YString text;
  if (source != nullptr) source->FormatLevel(text, value, withUnit);
  return text;
}

void YDisplayLayer::Store(YArchive& archive) {
  // Without an item there is nothing to read from or write to, and the current setting stays.
  if (archive.item == nullptr) return;
  // "Source" belongs to collectors with settings of their own; the modulators' have none.
  StoreBoolAttribute(archive, YXmlKey("DisplayMaximum"), displayMaximum, defaultDisplayMaximum);
}

void YDisplayLayer::AddMenuItems(YPopupMenu& menu) {
  if (source == nullptr || !source->HasContextMenu()) return;
  menu.AddItem(new YMenuItem(YString("Maximum value"), YString("Displays maximum value instead of current temporary maximum"),
                             displayMaximum ? 93 : 92, kMaximumCommand));
}

bool YDisplayLayer::ExecuteMenuCommand(int64_t command) {
  // False tells the caller that the command was not taken here, and so no update is due.
  if (command != kMaximumCommand) return false;
  displayMaximum = !displayMaximum;
  return true;
}

// ---- YMeterBars ----

void YMeterBars::Paint(YBarMeter& meter, YDrawer& drawer) {
  const YColor style = drawer.GetColor(1);
  // The body of the bar is dimmed by intensity, while the peak mark below uses alpha alone and so
  // stands out against it.
  YColor colour = WithAlpha(style, AlphaProduct(static_cast<float>(intensity * alpha), style >> 24));
  meter.PaintBar(drawer, meter.minimum, level, colour);
  colour = WithAlpha(style, AlphaProduct(static_cast<float>(alpha), style >> 24));
  // The mark ends at the peak and is cut off at the bottom of the scale: with minimum 0, peak 0.5
  // and peakMark 0.02 it covers 0.48 to 0.5. A peak at the minimum draws no mark.
  if (peak > meter.minimum) meter.PaintBar(drawer, std::max(meter.minimum, peak - peakMark), peak, colour);
}

// ---- YMeterLayer ----

YMeterLayer::~YMeterLayer() { ReleaseBars(); }

// Unlinks the layers from the controls before deleting them, since a bar control that still listed
// one would reach freed memory at its next paint.
void YMeterLayer::ReleaseBars() {
  // The bar controls belong to the control tree; their layers are ours.
  for (YBarMeter* control : channelControls) {
    if (control != nullptr) control->layers.Clear(false, false);
  }
  for (YMeterBars* b : bars) delete b;
  for (YMeterBars* b : altBars) delete b;
  bars.Clear(false, false);
  altBars.Clear(false, false);
  channelControls.Clear(false, false);
}

YControl* YMeterLayer::CreateControl(YControl* parent) {
  // Bits of the style: 1 lays the bars horizontally, 2 asks for a value text, 4 gives several
  // channels a text each, and 8, read in Update, adds the unit. Without an owner the result is
  // vertical bars with one common text.
  const uint8_t style = owner != nullptr ? owner->meterStyle : 2;
  horizontal = (style & 1) != 0;
  const bool valueText = (style & 2) != 0;
  const bool channelTexts = (style & 4) != 0;
  // Controls are built for the largest channel count up front; those beyond channelCount are
  // hidden, so a later change of the count needs a visibility switch and no rebuilding.
  const int32_t n = meterChannels == 1 ? 1 : (owner != nullptr ? owner->maxChannels : 8);
  auto* container = new YControl(parent, name);
  container->controlType = kControlNoBackground;
  container->flags.tabStop = 0;
  meterControl = container;
  if (!name.IsEmpty()) {
    auto* caption = new YStatic(container, YString("name"), YCaptionHandle(name, 25), false);
    caption->SetFont(owner != nullptr ? owner->captionFont : 1);
    caption->flags.autoMinimalWidth = caption->flags.autoMinimalHeight = 1;
    YSideLayout* side = nullptr;
    if (horizontal) {
      caption->minimalClientSize.x = owner != nullptr ? owner->labelWidth : 80;
      side = new YSideLayout(container, YSideLayout::kLeft);
    } else {
      side = new YSideLayout(container, YSideLayout::kTop);
    }
    side->AddControl(caption);
  }
  // The common text is left out when several channels carry their own; a single channel gets it
  // even with the per-channel bit set.
  if (valueText && (n < 2 || !channelTexts)) {
    contentButton = new YButton(container, YString("Content"), YCaptionHandle(YString(" "), YCaptionHandle::kValueFlags));
    contentButton->SetFramed(false);
    contentButton->SetFont(owner != nullptr ? owner->textFont : 0);
    contentButton->minimalClientSize.y = 16;
    contentButton->flags.autoMinimalHeight = 1;
    if (!horizontal) contentButton->minimalClientSize.x = 100;
    contentButton->buttonClickEvent.AddHandler(this, &YMeterLayer::OnButtonReset);
    contentButton->rightClickEvent.AddHandler(this, &YMeterLayer::OnMenuClick);
    auto* side = new YSideLayout(container, horizontal ? YSideLayout::kRight : YSideLayout::kBottom);
    side->AddControl(contentButton);
  }
  auto* row = new YLinearLayout(container, horizontal ? YLinearLayout::kColumn : YLinearLayout::kRow);
  // Drops the bars of an earlier call first. Otherwise the new ones would be appended behind them,
  // and index i would no longer mean channel i.
  ReleaseBars();
  for (int32_t c = 0; c < n; ++c) {
    YString channelName("Channel");
    channelName.Append(YString::FromInteger(c));
    // A channel of several shows its own value text below (or beside) its bar.
    const bool ownText = n > 1 && channelTexts;
    auto* bar = new YBarMeter(container, channelName, ownText, horizontal, owner != nullptr ? owner->textFont : 0,
                              owner != nullptr ? owner->textSize : 40, 16);
    if (bar->textButton != nullptr) bar->textButton->flags.autoMinimalHeight = 1;
    bar->orientation = horizontal ? 1 : 2;
    bar->meterClickEvent.AddHandler(this, &YMeterLayer::OnReset);
    bar->rightClickEvent.AddHandler(this, &YMeterLayer::OnMenuClick);
    row->AddControl(bar);
    bar->SetVisible(c < channelCount);
    channelControls.Add(bar);
    // Both layers are made for each channel even if disabled, which keeps bars, altBars and
    // channelControls the same length; being enabled decides only whether the control draws them.
    auto* first = new YMeterBars;
    first->intensity = barIntensity;
    bars.Add(first);
    auto* second = new YMeterBars;
    second->alpha = altBarAlpha;
    altBars.Add(second);
    if (barsEnabled) bar->layers.Add(first);
    if (altBarsEnabled) bar->layers.Add(second);
  }
  return container;
}

void YMeterLayer::ApplyAppearance() {
  if (meterControl == nullptr) return;
  meterControl->SetVisible(shown);
  // Fifty units per shown channel but at least 100: two channels give 100, six give 300. The
  // length runs across the bars, hence height for horizontal ones and width for vertical ones.
  const int32_t length = std::max(100, 50 * std::min(meterChannels, channelCount));
  if (horizontal) {
    meterControl->minimalClientSize.y = length;
  } else {
    meterControl->minimalClientSize.x = length;
  }
  for (int32_t i = 0; i < channelControls.count; ++i) channelControls[i]->SetVisible(i < channelCount);
}

void YMeterLayer::SetChannelValues(int32_t index, double level, double peak) {
  // Indexes without a bar are ignored, which covers calls made before CreateControl.
  if (index < 0 || index >= bars.count) return;
  bool changed = false;
  auto write = [&](YMeterBars* b, double alpha) {
    // Compared before writing, so a channel whose values stand still is not repainted on every
    // update.
    if (b->level != level || b->peak != peak || b->intensity != barIntensity || b->alpha != alpha) changed = true;
    b->level = level;
    b->peak = peak;
    b->intensity = barIntensity;
    b->alpha = alpha;
  };
  if (barsEnabled) write(bars[index], 1.0);
  if (altBarsEnabled) write(altBars[index], altBarAlpha);
  if (changed && index < channelControls.count) channelControls[index]->Invalidate();
}

// A single meter shows the source's overall level, several show one level per channel. The common
// text is filled in either case, from the overall held value or, with displayMaximum on, the
// overall maximum.
void YMeterLayer::Update() {
  if (source == nullptr || meterChannels < 1) return;
  const bool withUnit = owner != nullptr && (owner->meterStyle & 8) != 0;
  if (meterChannels == 1) {
    // Levels are first mapped by the source and then turned into a bar position; the texts further
    // down format the unmapped values.
    SetChannelValues(0, ToBarPosition(source->MapLevel(source->GetLevel())),
                     ToBarPosition(source->MapLevel(source->GetHeld())));
  }
  const uint8_t style = owner != nullptr ? owner->meterStyle : 2;
  if ((style & 2) != 0 && contentButton != nullptr) {
    const double v = displayMaximum ? source->GetMaximum() : source->GetHeld();
    contentButton->SetCaption(YCaptionHandle(FormatValue(v, withUnit), YCaptionHandle::kValueFlags));
  }
  if (meterChannels < 2) return;
  for (int32_t i = 0; i < channelControls.count; ++i) {
    SetChannelValues(i, ToBarPosition(source->MapLevel(source->GetChannelLevel(i))),
                     ToBarPosition(source->MapLevel(source->GetChannelHeld(i))));
  }
  if ((style & 4) == 0) return;
  for (int32_t i = 0; i < channelControls.count; ++i) {
    YButton* text = channelControls[i]->textButton;
    if (text == nullptr) continue;
    const double v = displayMaximum ? source->GetChannelMaximum(i) : source->GetChannelHeld(i);
    text->SetCaption(YCaptionHandle(FormatValue(v, withUnit), YCaptionHandle::kValueFlags));
  }
}

void YMeterLayer::OnButtonReset(YControlPositionArgs* args) { ResetFrom(args != nullptr ? args->sender : nullptr); }

void YMeterLayer::OnReset(YEventArgs* args) { ResetFrom(args != nullptr ? args->sender : nullptr); }

void YMeterLayer::OnMenuClick(YControlPositionArgs* args) {
  YEventArgs request;
  request.sender = args != nullptr ? args->sender : nullptr;
  // The event runs before this method returns, so the arguments can live on the stack.
  menuRequest.ExecuteImmediately(&request);
}

// ---- YDisplaySourceMenu ----

YDisplaySourceMenu::YDisplaySourceMenu(YMeterLayer* meter) : layer(meter) {
  // The menu is opened through the layer's event, which keeps the layer free of any knowledge of
  // this class.
  if (layer != nullptr) layer->menuRequest.AddHandler(this, &YDisplaySourceMenu::OnRequest);
}

void YDisplaySourceMenu::OnRequest(YEventArgs* args) {
  OpenObjectContextMenu(*this, args != nullptr ? static_cast<YControl*>(args->sender) : nullptr);
}

void YDisplaySourceMenu::FillContextMenu(YPopupMenu& menu) {
  if (layer != nullptr) layer->AddMenuItems(menu);
}

void YDisplaySourceMenu::OnContextMenuClosed(YPopupMenu& menu, int64_t chosenValue, YControl* requester) {
  static_cast<void>(menu);
  static_cast<void>(requester);
  // A negative value is treated as no choice. After a command that was taken, the layer is updated
  // at once so that the texts switch without waiting for the next refresh.
  if (layer != nullptr && chosenValue >= 0 && layer->ExecuteMenuCommand(chosenValue)) layer->Update();
}

// A plain click resets everything the owner holds, a click with Ctrl just this layer; without an
// owner it is this layer in both cases. The sender comes as an untyped pointer and must really be
// a YControl.
void YMeterLayer::ResetFrom(void* control) {
  auto* sender = static_cast<YControl*>(control);
  const bool ctrl = sender != nullptr && (sender->GetModifierKeys() & kCtrl) != 0;
  if (owner != nullptr && !ctrl) {
    owner->ResetAll();
  } else {
    Reset();
  }
}

// ---- YLayerHistoryGraph ----

YLayerHistoryGraph::YLayerHistoryGraph() {
  ColorId = 1;
  Color = 0x00FFFFFF;
  AlphaFactor = 1.0f;
}

// The range is fixed at 0 to 1 on both axes, whatever the history holds, so new values do not
// rescale the view.
void YLayerHistoryGraph::GetRange(double& minX, double& maxX, double& minY, double& maxY) {
  minX = 0;
  maxX = 1;
  minY = 0;
  maxY = 1;
}

void YLayerHistoryGraph::UpdateTransform(YGraphEditor& editor) {
  Transform.Compute(editor, 0, 1, 0, 1, Has(GraphFollowViewX), Has(GraphFollowViewY));
}

namespace {

YFloatRingView ViewOf(const YFloatArray* history) {
  return history != nullptr ? YFloatRingView{history->data, history->count} : YFloatRingView{};
}

}  // namespace

// The histories are refilled before every copy, so their views are taken afresh.
void YLayerHistoryGraph::CopyFromRing() {
  // The reader is given pointers to these two member views, so they have to stay alive and current
  // until its copy below is done.
  ring = ViewOf(source);
  ring2 = ViewOf(source2);
  rings.Source = &ring;
  rings.SourceIndex = readPosition;
  rings.SecondSource = hasSecondSeries ? &ring2 : nullptr;
  rings.SecondSourceIndex = readPosition2;
  rings.CopyFromRing();
}

void YLayerHistoryGraph::Paint(YGraphEditor& editor, YDrawer& drawer) {
  YRect plot = editor.PlotRect;
  YClipGuard guard(drawer, plot, true);
  if (guard.IsEmpty()) return;
  const YGraphTransform& t = Transform;
  if (!t.IsUsable()) return;
  // The right edge is inclusive: a plot from 0 to 99 has 100 columns.
  const int32_t W = plot.right - plot.left + 1;
  const int32_t n = std::min(W, rings.Values.count);
  // Fewer values than columns are stretched over the full width: 100 values on 300 columns lie 3
  // pixels apart. With no values the step is a dummy that avoids dividing by zero.
  const double step = n > 0 ? static_cast<double>(W) / n : 1.0;
  const int32_t base = Rint(t.ToPixelY(baseline));
  Reserve(points, n);
  points.count = n;
  dots.count = 0;
  auto series = [&](const YFloatArray& from, YPointFArray& to, double lift, bool withDots) {
    for (int32_t i = 0; i < n; ++i) {
      // A series shorter than n is continued with 0, and values outside the view are moved to its
      // edge before they are turned into pixels.
      const double v = std::clamp(static_cast<double>(i < from.count ? from.data[i] : 0.0f), t.MinY, t.MaxY);
      const double y = t.ToPixelY(v) - lift;
      to.data[i] = YPointF{plot.left + i * step, y};
      if (withDots && dotAlpha > 0 && std::fabs(y - base) >= 1e-10) {
        Reserve(dots, dots.count + 1);
        dots.data[dots.count++] = YPoint{plot.left + i, Rint(y)};
      }
    }
  };
  series(rings.Values, points, 0, true);
  if (hasSecondSeries) {
    // Room and count have to be set first, because the series helper writes by index without
    // growing the array.
    Reserve(points2, n);
    points2.count = n;
    // The second series is lifted by 2 pixels, so the band between the two keeps some height where
    // their values are equal.
    series(rings.SecondValues, points2, 2, false);
  }
  if (n < 1) return;
  const YColor colour = GetColor(editor, drawer);
  const uint32_t A = std::max(1u, colour >> 24);
  if (fillAlpha > 1e-10) {
    const YColor fill = WithAlpha(colour, AlphaProduct(fillAlpha, A));
    // Two series are filled between each other; a single one is filled down to the baseline.
    if (hasSecondSeries) {
      drawer.PaintHorizontalIntervalGraph(points2, points, fill, kBlend, YPoint{});
    } else {
      YGraphFill sourceLayer(fill, fill);
      drawer.PaintHorizontalGraph(points, base, &sourceLayer, kBlend, YPoint{});
    }
  }
  if (lineAlpha > 1e-10) {
    const int32_t scale = drawer.ScaleX(1);
    // The line width is scaled only once one unit covers at least two pixels; below that it is
    // used as given.
    const YPen pen{WithAlpha(colour, AlphaProduct(lineAlpha, A)), scale >= 2 ? drawer.ScaleX(lineWidth) : lineWidth,
                   kBlend};
    drawer.PaintHorizontalPolyLine(points, pen, YPoint{});
    if (hasSecondSeries) drawer.PaintHorizontalPolyLine(points2, pen, YPoint{});
  }
  if (dotAlpha > 1e-10) {
    const YColor dot = WithAlpha(colour, AlphaProduct(dotAlpha, A));
    const int32_t radius = drawer.ScaleX(dotSize);
    for (int32_t i = 0; i < dots.count; ++i) drawer.FillCircle(dots.data[i], radius, dot, kBlend);
  }
}

// ---- YGraphLayer ----

void YGraphLayer::Reset() {
  if (source != nullptr) source->ClearHistory();
}

void YGraphLayer::Store(YArchive& archive) {
  if (archive.item == nullptr) return;
  StoreBoolAttribute(archive, YXmlKey("Visible"), visible, defaultVisible);
  // The archive helper works on a double, so alpha goes through a local copy and back, which
  // serves loading and saving alike.
  double a = alpha;
  StoreDoubleAttribute(archive, YXmlKey("Alpha"), a, defaultAlpha);
  alpha = static_cast<float>(a);
  if (!colorStored) return;
  const YXmlKey key("Color");
  if (archive.IsStoring()) {
    // The default colour is not written, which works because reading a missing attribute is given
    // the same default.
    if (color != defaultColor) SetTextAttribute(*archive.item, key, ColorToHexText(color));
  } else {
    color = yxml::ReadColour(*archive.item, key, defaultColor);
  }
}

void YGraphLayer::Refresh(int32_t length) {
  if (source != nullptr) source->SetHistoryLength(length);
}

// Scales the three channels by one factor so that their proportions stay, and leaves alpha alone.
// With t below 128 the brightest channel is brought down to 128 at most: (200, 100, 50) becomes
// (128, 64, 32). Otherwise it is set to t: (120, 60, 0) with t = 240 becomes (240, 120, 0).
YColor YGraphLayer::AdaptColor(YColor c, uint32_t t) {
  const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  const uint32_t m = std::max({r, g, b});
  uint32_t target;
  if (t < 128) {
    if (m == 0) return c;
    target = std::min(m, 128u);
  } else {
    // Black has no proportions to scale and would divide by zero, so it turns into a grey of
    // brightness t.
    if (m == 0) return (c & 0xFF000000u) | (t << 16) | (t << 8) | t;
    target = t;
  }
  return (c & 0xFF000000u) | ((r * target / m) << 16) | ((g * target / m) << 8) | (b * target / m);
}

void YGraphLayer::CopyAppearance() {
  // A disabled owner hides the graph and leaves its other settings as they were; they are copied
  // again by the first call after enabling.
  if (owner != nullptr && !owner->enabled) {
    graph.SetFlag(YGraph::GraphVisible, false);
    return;
  }
  YColor adapted = color;
  if (owner != nullptr && owner->styleControl != nullptr) {
    const YColor style = owner->styleControl->GetStyleColor(1);
    // The brightest channel of the style's colour 1 decides how the layer's colour is adapted;
    // without a style control the colour is used unchanged.
    adapted = AdaptColor(color, std::max({(style >> 16) & 0xFF, (style >> 8) & 0xFF, style & 0xFF}));
  }
  graph.SetFlag(YGraph::GraphVisible, visible && shown);
  graph.AlphaFactor = alpha;
  graph.Color = adapted;
  graph.fillAlpha = fillAlpha;
  graph.lineAlpha = lineAlpha;
  graph.lineWidth = lineWidth;
  // Dots have no strength setting of their own: a size of 0 switches them off.
  graph.dotAlpha = dotSize > 0 ? 1.0f : 0.0f;
  graph.dotSize = dotSize;
  graph.baseline = source != nullptr ? source->floor : 0.0;
}

void YHistoryLayer::AttachToEditor(YGraphEditor& editor) {
  // The graph keeps a pointer to this layer's array, so the layer must outlive its use in the
  // editor.
  graph.source = &history;
  editor.AddGraph(&graph, true);
}

// The order counts: the source is told the length first, then copies its history together with the
// matching read position, and then the graph reads from that copy. Without a source the graph
// works on the history it last had.
void YHistoryLayer::Refresh(int32_t length) {
  YGraphLayer::Refresh(length);
  if (source != nullptr) source->CopyHistory(history, graph.readPosition);
  graph.CopyFromRing();
}

void YRangeHistoryLayer::AttachToEditor(YGraphEditor& editor) {
  graph.source = &history;
  graph.source2 = &history2;
  graph.hasSecondSeries = true;
  editor.AddGraph(&graph, true);
}

void YRangeHistoryLayer::Refresh(int32_t length) {
  YGraphLayer::Refresh(length);
  if (source != nullptr) {
    // Both series are copied with a read position of their own, since the graph steps through them
    // separately.
    source->CopyHistorySeries(0, history, graph.readPosition);
    source->CopyHistorySeries(1, history2, graph.readPosition2);
  }
  graph.CopyFromRing();
}
