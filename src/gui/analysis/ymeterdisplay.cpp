/*
 * Shows the streams of a modulator as level meters and as histories in a time graph. AttachSource
 * takes a source's collector, builds the layers that read it and then lets the feeds start; the
 * display deletes collectors and layers itself. Connect and Disconnect tie these to editor
 * controls that come and go, with the settings parked in an element in between. ProcessUpdate
 * reads the meters at editor updates, while the histories are fetched when the graph paints. Feeds
 * and views share the collectors under dataLock. ConnectModulatorDisplay assembles the whole for
 * one modulator or reconnects the display it already has.
 */
#include "gui/analysis/ymeterdisplay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/yintlimits.h"
#include "core/ylock.h"
#include "dsp/analysis/ydisplaysource.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/layout/ylayout.h"
#include "io/yarchivefields.h"

namespace {

constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;
// Room the collectors keep for one feed, so that the audio thread does not grow them.
constexpr int32_t kReservedFeed = 8192;

YColor WithAlpha(YColor colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (std::min(alpha, 255u) << 24); }

bool IsEmptyItem(const YXmlItem& item) { return item.attributes.count == 0 && item.subItems.count == 0; }

// The layer's element: stored into (made when missing, dropped when it stays empty), or
// loaded from when it exists. False when loading found none.
template <typename L>
bool TransferLayer(YArchive& archive, L& layer, char suffix) {
  // The suffix keeps a meter and a history of the same name apart: "Level" is kept in "LevelM" for
  // the meter and "LevelT" for the history.
  const YString elementName = YMeterDisplay::LayerElementName(layer.name, suffix);
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    YXmlItem* element = item.GetOrAddSubItem(elementName);
    YArchive child = archive.ForChild(element);
    layer.Store(child);
    if (IsEmptyItem(*element)) item.subItems.Remove(element, false);
    return true;
  }
  YXmlItem* element = item.FindSubItem(elementName);
  if (element == nullptr) return false;
  YArchive child = archive.ForChild(element);
  layer.Store(child);
  return true;
}

}  // namespace

// ---- YMeterCursorGraph ----

YMeterCursorGraph::YMeterCursorGraph() {
  ColorId = 1;
  Color = 0x00FFFFFF;
  AlphaFactor = 1.0f;
}

void YMeterCursorGraph::Paint(YGraphEditor& editor, YDrawer& drawer) {
  const YRect& plot = editor.PlotRect;
  YClipGuard guard(drawer, plot, true);
  if (guard.IsEmpty()) return;
  const YColor colour = GetColor(editor, drawer);
  // The gradient's strong end follows the curve's alpha, scaled to at most 120: A = 255 gives 120,
  // A = 127 gives 60. The floor of 1 still rounds down to 0.
  const uint32_t A = std::max(1u, colour >> 24);
  const int32_t right = plot.left + column;
  const YRect rect{right - drawer.ScaleX(5) + 1, plot.top, right, plot.bottom};
  drawer.FillRectangleGradient(rect, WithAlpha(colour, 0), WithAlpha(colour, std::min(120u, ((A + 1) * 120) >> 8)), 1,
                               kBlend);
}

// ---- YMeterDisplay ----

YMeterDisplay::YMeterDisplay() {
  cursor.SetFlag(YGraph::GraphShowName, false);
  for (int32_t i = 0; i < 4; ++i) {
    YLevelMarker& marker = guideMarkers[i];
    marker.ColorId = 2;
    marker.Color = 0x00FFFFFF;
    // The marker reads its level through this pointer, so guides loaded later by StoreSettings
    // move the lines without another call.
    marker.Value = &guides[i];
  }
}

YMeterDisplay::~YMeterDisplay() {
  // The editor's controls may outlive the display: they let go of its layers first.
  Disconnect();
  // The sources stop feeding before the collectors go; their menus go before the layers.
  for (Stream& s : streams) {
    s.source->Detach();
    s.menu.reset();
  }
  // The level markers may go now because Disconnect has taken them off the graph editor.
  levelMarkers.reset();
  for (YGraphLayer* layer : graphLayers) delete layer;
  for (YMeterLayer* layer : meterLayers) delete layer;
  for (YMultiChannelProcessor* collector : collectors) delete collector;
  // The objects are already deleted, so the arrays just drop their stale pointers.
  graphLayers.Clear(false, false);
  meterLayers.Clear(false, false);
  collectors.Clear(false, false);
}

void YMeterDisplay::Repaint() {
  if (meterView != nullptr) meterView->Invalidate();
  if (graphView != nullptr) graphView->Invalidate();
}

void YMeterDisplay::SetChannels(int32_t count, double rate) {
  const YLock guard(dataLock, true, true);
  channelCount = std::min(count, maxChannels);
  // The first shown channel stays within the channels that exist: with 6 channels and a maximum of
  // 2 it may be 0 to 4, with 1 channel it is 0.
  firstChannel = std::max(0, std::min(firstChannel, count - maxChannels));
  // Takes dataLock a second time on the same thread, so the lock has to allow nesting. The channel
  // count must be set before this call, which passes it to the collectors and layers.
  SetSampleRate(rate);
}

void YMeterDisplay::SetSampleRate(double rate) {
  const YLock guard(dataLock, true, true);
  sampleRate = rate;
  const double samples = secondsPerPixel * rate;
  // Samples per pixel column: 0.005 s at 48000 Hz gives 240. A product that is not finite falls
  // back to 1, and the clamp keeps the conversion to int32_t in range.
  const double nearest = std::isfinite(samples) ? std::nearbyint(samples) : 1.0;
  blockLength.store(static_cast<int32_t>(std::clamp(nearest, 1.0, double{kInt32Max})), std::memory_order_relaxed);
  // A rate below 1 is merely remembered: the collectors keep their set-up, and ProcessUpdate does
  // nothing until a real rate arrives.
  if (rate >= 1) {
    for (YMultiChannelProcessor* collector : collectors) {
      // The range goes in ahead of Setup, so a decibelRange chosen before the first set-up, such
      // as the -80 of ConnectModulatorDisplay, is in place when the collector prepares itself.
      if (auto* decibels = dynamic_cast<YDecibelLevelProcessor*>(collector)) decibels->historyRange = decibelRange;
      collector->Setup(channelCount, rate);
      collector->ReserveBuffers(kReservedFeed, GetMeasurementBlockLength());
    }
    for (YMeterLayer* layer : meterLayers) layer->SetChannelCount(channelCount);
    for (YGraphLayer* layer : graphLayers) layer->SetChannelCount(channelCount);
    // The set-up runs on a host's thread: the meters' controls follow, and the views are
    // repainted, at the next editor update.
    appearancePending.store(true, std::memory_order_release);
  }
}

void YMeterDisplay::ResetAll() {
  {
    const YLock guard(dataLock, true, true);
    for (YMultiChannelProcessor* collector : collectors) collector->Reset();
    for (YMeterLayer* layer : meterLayers) layer->Reset();
  }
  // Repainted by the next editor update, whichever thread reset.
}

// The display takes ownership and deletes the collector in its destructor. Setup is not run here;
// the collector gets its channels and rate from the next SetSampleRate.
void YMeterDisplay::AddCollector(YMultiChannelProcessor* collector) {
  collector->owner = this;
  collectors.Add(collector);
}

void YMeterDisplay::AddMeterLayer(YMeterLayer* layer) {
  layer->owner = this;
  meterLayers.Add(layer);
  layer->SetChannelCount(channelCount);
  // Without a container the meter is built later: Connect places the layers whose meterControl is
  // still null.
  if (meterContainer != nullptr) PlaceMeter(*layer, *meterContainer);
}

void YMeterDisplay::PlaceMeter(YMeterLayer& layer, YControl& container) {
  YControl* control = layer.CreateControl(&container);
  if (control == nullptr) return;
  // A spacer after each meter keeps them apart.
  auto* spacer = new YControl(&container, YString());
  if (YLayout* last = container.layouts.GetLast()) {
    last->AddControl(control);
    last->AddControl(spacer);
  }
}

void YMeterDisplay::AddGraphLayer(YGraphLayer* layer) {
  layer->owner = this;
  graphLayers.Add(layer);
}

// The display keeps a pointer to the source and detaches it in its destructor, so the source must
// outlive the display. A source with meter channels gets a meter and a curve, one without gets a
// band and a null meter in its stream. Without a collector nothing is added and the source is not
// attached.
void YMeterDisplay::AttachSource(YDisplaySource& source, const YString& meterName, const YString& graphName) {
  source.Create();
  source.maximumChannels = maxChannels;
  YMultiChannelProcessor* collector = source.GetCollector();
  if (collector == nullptr) return;
  AddCollector(collector);
  YMeterLayer* meter = nullptr;
  YGraphLayer* graph = nullptr;
  if (source.GetMeterChannels() > 0) {
    meter = new YMeterLayer(meterName);
    meter->source = collector;
    meter->meterChannels = source.GetMeterChannels();
    AddMeterLayer(meter);
    graph = new YHistoryLayer(graphName);
  } else {
    graph = new YRangeHistoryLayer(graphName);
  }
  graph->source = collector;
  AddGraphLayer(graph);
  if (graphView != nullptr) graph->AttachToEditor(*graphView);
  streams.push_back(Stream{&source, meter, graph, std::make_unique<YDisplaySourceMenu>(meter)});
  // Handed over only now that the display holds everything the feeds reach.
  source.Attach();
}

YDisplaySourceMenu* YMeterDisplay::GetSourceMenu(const YMeterLayer* layer) const {
  for (const Stream& s : streams) {
    // The null test matters because streams without a meter hold a null pointer, which a null
    // layer would otherwise match.
    if (s.meter == layer && layer != nullptr) return s.menu.get();
  }
  return nullptr;
}

// With a view switch, mode 0 selects the meters and any other mode the graph; without one both are
// shown side by side. GraphShown follows the same rule.
bool YMeterDisplay::MeterShown(const YDisplayLayer& layer) const {
  return live && enabled && onScreen && !(*mode != 0 && viewSwitch != nullptr) && layer.shown;
}

bool YMeterDisplay::GraphShown(const YDisplayLayer& layer) const {
  if (!live || !enabled || !onScreen) return false;
  // processHiddenGraphs overrides the mode and the layer's own flags, so histories go on filling
  // while the meters are in front. It does not override a display that is disabled, disconnected
  // or off screen.
  return processHiddenGraphs || ((*mode != 0 || viewSwitch == nullptr) && layer.visible && layer.shown);
}

// Tells the sources which of their views are in use. It has to run again after a change to live,
// enabled, onScreen, the mode or a layer's flags, since the sources are told a result rather than
// asking for it.
void YMeterDisplay::UpdateSourcesShown() {
  for (const Stream& s : streams) {
    s.source->SetShown(s.meter != nullptr && MeterShown(*s.meter), s.graph != nullptr && GraphShown(*s.graph));
  }
}

void YMeterDisplay::Connect(YControl* container, YGraphEditor* timeGraph) {
  meterContainer = container;
  meterView = container;
  graphView = timeGraph;
  styleControl = timeGraph != nullptr ? static_cast<YControl*>(timeGraph) : container;
  for (YMeterLayer* layer : meterLayers) {
    // Meters placed by AddMeterLayer already have a control and are skipped, so they are not built
    // twice.
    if (layer->meterControl == nullptr && container != nullptr) PlaceMeter(*layer, *container);
  }
  if (timeGraph != nullptr) {
    for (YGraphLayer* layer : graphLayers) layer->AttachToEditor(*timeGraph);
    timeGraph->AddGraph(&cursor, false);
    for (YLevelMarker& marker : guideMarkers) timeGraph->AddGraph(&marker, false);
    timeGraph->PaintEvent.AddHandler(this, &YMeterDisplay::OnGraphPaint);
    timeGraph->destroyEvent.AddHandler(this, &YMeterDisplay::OnViewDestroyed);
  }
  // Whichever of the two goes first takes the display off both while the other still lives.
  if (container != nullptr) container->destroyEvent.AddHandler(this, &YMeterDisplay::OnViewDestroyed);
  live = true;
  // Settings left by Disconnect or by a Store without an editor are loaded now. This comes before
  // ApplyAppearance so that the new controls start with them, and the cache is emptied so that
  // they are applied once.
  if (hasCachedSettings) {
    YArchive archive;
    archive.item = &cachedSettings;
    StoreSettings(archive);
    hasCachedSettings = false;
    cachedSettings.Destroy();
  }
  for (YMeterLayer* layer : meterLayers) layer->ApplyAppearance();
  UpdateSourcesShown();
}

void YMeterDisplay::Disconnect() {
  // A second call does nothing, so the destructor may follow a disconnect that a dying view has
  // already caused, and the cached settings are not overwritten.
  if (!live) return;
  // What the user set is kept as a settings element until the next connection.
  cachedSettings.Destroy();
  YArchive archive;
  archive.flags = YArchive::Storing;
  archive.item = &cachedSettings;
  StoreSettings(archive);
  hasCachedSettings = true;
  // Cleared before the sources are told, so that MeterShown and GraphShown answer false for all of
  // them.
  live = false;
  UpdateSourcesShown();
  if (meterContainer != nullptr) meterContainer->destroyEvent.RemoveHandlersOf(this);
  if (graphView != nullptr) {
    graphView->PaintEvent.RemoveHandlersOf(this);
    graphView->destroyEvent.RemoveHandlersOf(this);
    for (YGraphLayer* layer : graphLayers) graphView->RemoveGraph(&layer->graph);
    graphView->RemoveGraph(&cursor);
    for (YLevelMarker& marker : guideMarkers) graphView->RemoveGraph(&marker);
    if (levelMarkers != nullptr) {
      for (YLevelMarkerGraph& marker : levelMarkers->markers) graphView->RemoveGraph(&marker);
    }
  }
  for (YMeterLayer* layer : meterLayers) {
    // The bar controls belong to the control tree and may live on; emptying their lists keeps them
    // from painting bars that belong to this display's layers.
    for (YBarMeter* bar : layer->channelControls) bar->layers.Clear(false, false);
    layer->channelControls.Clear(false, false);
    // A null control is what makes the next Connect build the meter anew.
    layer->meterControl = nullptr;
    layer->contentButton = nullptr;
  }
  meterView = meterContainer = styleControl = nullptr;
  graphView = nullptr;
}

void YMeterDisplay::ProcessUpdate() {
  if (sampleRate < 1) return;
  if (viewSwitch != nullptr) {
    const bool graphSelected = switchSelection != nullptr && *switchSelection != 0;
    const YExtent& a = switchSizes[0];
    const YExtent& b = switchSizes[1];
    // The stored sizes decide whether the selected view has any area. The graph accepts the width
    // of either view but needs its own height: sizes of 300 x 0 and 0 x 100 count as shown with
    // the graph selected, not with the meters.
    const bool sized = graphSelected ? std::max(a.x, b.x) > 0 && b.y > 0 : a.x > 0 && a.y > 0;
    onScreen = sized && viewSwitch->IsShown();
  }
  // Done ahead of the visibility test, so a set-up that arrives while the display is hidden still
  // reaches the meter controls. The exchange also takes the request just once and pairs with the
  // release store in SetSampleRate.
  if (appearancePending.exchange(false, std::memory_order_acq_rel)) {
    for (YMeterLayer* layer : meterLayers) layer->ApplyAppearance();
  }
  // A hidden display still reports its state, so the sources learn that nobody is looking, but it
  // reads no collector and repaints nothing.
  if (!live || !enabled || !onScreen) {
    UpdateSourcesShown();
    return;
  }
  {
    // The layers read the collectors the audio thread writes; its feeds skip while this is
    // held rather than wait.
    const YLock guard(dataLock, true, true);
    if (viewSwitch == nullptr || *mode != 0) {
      for (YGraphLayer* layer : graphLayers) layer->ProcessUpdate();
    }
    if (viewSwitch == nullptr || *mode == 0) {
      for (YMeterLayer* layer : meterLayers) layer->Update();
    }
  }
  UpdateSourcesShown();
  Repaint();
}

void YMeterDisplay::RefreshGraphs() {
  if (graphView == nullptr) return;
  const YRect& plot = graphView->PlotRect;
  // Both edge columns count: a plot from 10 to 309 is 300 wide. A collapsed plot gives 0, for
  // which the cursor column below stays at 0.
  const int32_t width = std::max(0, plot.right - plot.left + 1);
  {
    // Resizing a ring the audio thread writes: the feeds skip while this is held.
    const YLock guard(dataLock, true, true);
    for (YGraphLayer* layer : graphLayers) {
      layer->Refresh(width);
      layer->ApplyAppearance();
    }
  }
  cursor.column = std::clamp(cursorPosition, 0, std::max(0, width - 1));
  cursor.SetFlag(YGraph::GraphVisible, staticHistory && enabled);
}

void YMeterDisplay::OnViewDestroyed(YEventArgs* args) {
  // A control's destroy event comes from its base: what a graph editor adds to it (its
  // events, its graph list) is gone already, and it has let go of its graphs itself.
  const void* dying = args != nullptr ? args->sender : nullptr;
  // With the pointer cleared, Disconnect skips the editor's events and graph list, which can no
  // longer be touched. The container's base event still exists, so its handlers are removed here
  // before its pointer is cleared too.
  if (dying == graphView) graphView = nullptr;
  if (dying == meterContainer) {
    meterContainer->destroyEvent.RemoveHandlersOf(this);
    meterContainer = nullptr;
  }
  // live is still set at this point, so the user's settings are saved even though a view is going
  // away.
  Disconnect();
}

void YMeterDisplay::OnGraphPaint(YEventArgs* args) {
  static_cast<void>(args);
  // Fetching at paint time lets the history length follow the current plot width after a resize.
  RefreshGraphs();
}

// Keeps just ASCII letters and digits, so the name is usable as an element name: "Peak 2" with 'T'
// becomes "Peak2T", and an empty name leaves the suffix alone. Layers of one kind whose names
// differ only in dropped characters would share an element.
YString YMeterDisplay::LayerElementName(const YString& layerName, char suffix) {
  std::string out;
  for (int32_t i = 0; i < layerName.GetLength(); ++i) {
    const char16_t c = layerName.GetAt(i);
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool digit = c >= u'0' && c <= u'9';
    if (letter || digit) out.push_back(static_cast<char>(c));
  }
  out.push_back(suffix);
  return YString::ConstructFromAscii(out.c_str());
}

void YMeterDisplay::Store(YArchive& archive) {
  if (archive.item == nullptr) return;
  // Without an editor the cache stands in for the settings: loading fills it for the next Connect,
  // and storing hands it out. With nothing cached, storing leaves the element as it was.
  if (!live) {
    if (archive.IsStoring()) {
      if (hasCachedSettings) {
        // The assignment replaces the whole element, so the name its parent gave it is put back
        // afterwards.
        const YString keep = archive.item->name;
        *archive.item = cachedSettings;
        archive.item->name = keep;
      }
    } else {
      cachedSettings = *archive.item;
      hasCachedSettings = true;
    }
    return;
  }
  StoreSettings(archive);
}

// Serves both directions, depending on the archive's flag, so a key and its default are written
// once and cannot drift apart between loading and storing.
void YMeterDisplay::StoreSettings(YArchive& archive) {
  StoreDoubleAttribute(archive, YXmlKey("SecondsPerPixel"), secondsPerPixel, 0.005);
  if ((timeScaleFlags & 1) != 0) StoreBoolAttribute(archive, YXmlKey("DetectSecondsPerPixel"), detectSecondsPerPixel, false);
  if ((timeScaleFlags & 2) != 0) StoreIntAttribute(archive, YXmlKey("TempoSyncValue"), tempoSyncValue, 0);
  if (viewSwitch != nullptr && (settingsFlags & 8) != 0) {
    // The mode passes through a bool, so any mode other than 0 comes back as 1, when storing as
    // well as when loading.
    bool graphMode = *mode != 0;
    StoreBoolAttribute(archive, YXmlKey("Mode"), graphMode, false);
    *mode = graphMode ? 1 : 0;
  }
  StoreBoolAttribute(archive, YXmlKey("Enabled"), enabled, true);
  if (staticHistoryStored) StoreBoolAttribute(archive, YXmlKey("TimeGraphStatic"), staticHistory, true);
  StoreBoolAttribute(archive, YXmlKey("ProcessHiddenGraphs"), processHiddenGraphs, false);
  for (int32_t i = 0; i < 4; ++i) {
    const YString key = NumberedName("Guide", i);
    if (archive.IsStoring()) {
      StoreDoubleAttribute(archive, YXmlKey(key), guides[i], 1.0);
    } else {
      guides[i] = GetNumberedEntry(*archive.item, key, 1.0);
    }
  }
  for (YMeterLayer* layer : meterLayers) TransferLayer(archive, *layer, 'M');
  for (YGraphLayer* layer : graphLayers) {
    // False comes only from loading an element that does not exist, so storing leaves the look
    // alone. The defaults replace whatever an earlier load had set; a meter layer without an
    // element keeps its current settings instead.
    if (!TransferLayer(archive, *layer, 'T')) {
      layer->visible = layer->defaultVisible;
      layer->alpha = layer->defaultAlpha;
      layer->color = layer->defaultColor;
    }
  }
  // Loading may have changed secondsPerPixel, so the block length is worked out again as in
  // SetSampleRate. Without a rate yet, SetSampleRate does it later.
  if (!archive.IsStoring() && sampleRate >= 1) {
    const double nearest = std::nearbyint(secondsPerPixel * sampleRate);
    blockLength.store(static_cast<int32_t>(std::clamp(std::isfinite(nearest) ? nearest : 1.0, 1.0, double{kInt32Max})),
                      std::memory_order_relaxed);
  }
}

// ---- the editor side of a modulator kind ----

YString YModulatorLevelMarkers::Marker::GetValueText(YGraphEditor& editor, double value) {
  if (parameter == nullptr) return YLevelMarkerGraph::GetValueText(editor, value);
  // The parameter formats its own value, so the marker's text reads the same as the parameter's
  // text elsewhere.
  return parameter->FormatValue(parameter->value.ToNormalized(value));
}

YModulatorLevelMarkers::YModulatorLevelMarkers(YAudioPlugin::YLFO& modulator, int32_t kind) {
  const char* names[2] = {"Level Min", "Level Max"};
  if (kind == kModulatorFollower) {
    parameters[0] = &modulator.follower.levelMin;
    parameters[1] = &modulator.follower.levelMax;
  } else {
    names[0] = "On";
    names[1] = "Off";
    parameters[0] = &modulator.envelope.thresholdOn;
    parameters[1] = &modulator.envelope.thresholdOff;
  }
  for (int32_t i = 0; i < 2; ++i) {
    markers[i].Name = YString::ConstructFromAscii(names[i]);
    markers[i].parameter = parameters[i];
    // The marker works directly on the parameter's variable: a drag changes it before OnDrag runs,
    // and a change made elsewhere moves the line.
    markers[i].Value = parameters[i]->value.GetVariable();
    markers[i].TagPosition = i == 0 ? 0.0 : 1.0;
    markers[i].ChangeEvent.AddHandler(this, &YModulatorLevelMarkers::OnDrag);
  }
}

YModulatorLevelMarkers::~YModulatorLevelMarkers() = default;

// Needed after each connection, because Disconnect takes these markers off the editor and Connect
// does not add them back.
void YModulatorLevelMarkers::AddTo(YGraphEditor& editor) {
  for (Marker& marker : markers) editor.AddGraph(&marker, false);
}

void YModulatorLevelMarkers::OnDrag(YEventArgs* args) {
  for (int32_t i = 0; i < 2; ++i) {
    if (args != nullptr && args->sender != &markers[i]) continue;
    YValueParameter& p = *parameters[i];
    // The drag has already written the raw level, so it is brought into the parameter's range
    // before listeners are told. Null args handle both parameters.
    p.value.Clamp();
    p.SetValueAndNotify(true, true, true);
  }
}

YMeterDisplay* ConnectModulatorDisplay(YAudioPlugin::YLFO& modulator, int32_t kind, YControl* meterContainer,
                                       YGraphEditor* timeGraph) {
  YModulatorDisplays* displays = kind == kModulatorFollower   ? &modulator.followerDisplays
                                 : kind == kModulatorEnvelope ? &modulator.envelopeDisplays
                                                              : nullptr;
  if (displays == nullptr) return nullptr;
  // A display from an earlier editor is connected again with its collectors, histories and cached
  // settings; a new one is built only when there is none.
  if (auto* existing = dynamic_cast<YMeterDisplay*>(displays->GetDisplay())) {
    existing->Connect(meterContainer, timeGraph);
    if (timeGraph != nullptr && existing->levelMarkers != nullptr) existing->levelMarkers->AddTo(*timeGraph);
    return existing;
  }
  auto made = std::make_unique<YMeterDisplay>();
  YMeterDisplay* display = made.get();
  // The lock must be set before AttachSource, whose last step lets the feeds start.
  display->dataLock = &displays->feedLock;
  // The level axis of the time graph is the markers' -80 dB to 0 dB.
  display->decibelRange = -80;
  // Set ahead of Connect so that AddMeterLayer builds the meters as the sources are attached. The
  // graph view is still null, so the histories join the editor in Connect.
  display->meterContainer = meterContainer;
  display->AttachSource(displays->level, YString("Level"), YString("Level"));
  display->AttachSource(displays->value, YString("Value"), YString("Value"));
  display->AttachSource(displays->range, YString(), YString("Range"));
  const YColor colours[3] = {0xFF30C050u, 0xFFFFB040u, 0xFF4080FFu};
  for (int32_t i = 0; i < display->graphLayers.count && i < 3; ++i) {
    // The colours go by order of attachment: level, value, range. Setting the default as well
    // gives StoreSettings the same colour to return to when an element is missing.
    display->graphLayers[i]->color = display->graphLayers[i]->defaultColor = colours[i];
  }
  display->levelMarkers = std::make_unique<YModulatorLevelMarkers>(modulator, kind);
  // Ownership passes to the modulator's displays here; the raw pointer stays in use for the rest
  // of the set-up.
  displays->SetDisplay(std::move(made));
  display->Connect(meterContainer, timeGraph);
  if (timeGraph != nullptr) display->levelMarkers->AddTo(*timeGraph);
  const YAudioPlugin* plugin = modulator.Owner;
  // If the plugin already has a rate, the new collectors are set up for one channel at once
  // instead of waiting for the next set-up, and then start from silence.
  if (plugin != nullptr && plugin->ProcessingRate >= 1) {
    display->SetChannels(1, plugin->ProcessingRate);
    display->ResetAll();
  }
  return display;
}
