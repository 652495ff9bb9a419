// The modulators' meter and time-graph displays: the block length of the time scale, the
// settings element (cached while not live, written as the display's keys and its layers'
// elements while live), what collects when, the layers' colours, texts and history paint, and
// a follower whose meter, time graph and level markers follow its input.
#include "gui/analysis/ymeterdisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "../controls/menu_test_util.h"
#include "../graph/graph_test_util.h"
#include "control/link_host.h"
#include "core/yexception.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ypopupmenu.h"
#include "heap_watch.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"
#include "plugin/ycaption.h"
#include "text_util.h"

namespace {

using testutil::S;

using linkhost::T;

// The archive only points at the item, so the item has to outlive it. The Storing flag makes Store
// write; the archive from Loading leaves the flag unset, and Store then reads.
YArchive Storing(YXmlItem& item) {
  YArchive a;
  a.flags = YArchive::Storing;
  a.item = &item;
  return a;
}

YArchive Loading(YXmlItem& item) {
  YArchive a;
  a.item = &item;
  return a;
}

// A live display with the three sources of a modulator kind, without controls.
struct LiveDisplay {
  // Both sources are attached before Connect, which makes the display live and takes null here for
  // want of a window and an editor.
  LiveDisplay() {
    display.AttachSource(level, YString("Level Max"), YString("Level Max"));
    display.AttachSource(range, YString(), YString("Range"));
    display.Connect(nullptr, nullptr);
  }
  // The sources are declared ahead of the display, so they are built before it and destroyed after
  // it.
  YDisplaySource level{YDisplaySourceKind::Level};
  YDisplaySource range{YDisplaySourceKind::Range};
  YMeterDisplay display;
};

TEST(YMeterDisplay, TheBlockLengthIsTheTimeScaleRoundedToEvenAndAtLeastOne) {
  struct Case {
    double secondsPerPixel, rate;
    int32_t expected;
  } cases[] = {{0.005, 44100, 220}, {0.005, 48000, 240}, {0.00005, 8000, 1}, {0.0055, 1000, 6}, {0.0025, 1000, 2}};
  for (const Case& c : cases) {
    YMeterDisplay d;
    d.secondsPerPixel = c.secondsPerPixel;
    d.SetSampleRate(c.rate);
    EXPECT_EQ(d.GetMeasurementBlockLength(), c.expected) << c.secondsPerPixel << " " << c.rate;
  }
  YMeterDisplay d;
  // Twelve channels are asked for and eight are kept; the first channel shown stays at 4 or below.
  d.SetChannels(12, 48000);
  EXPECT_EQ(d.channelCount, 8);
  EXPECT_LE(d.firstChannel, 4);
}

TEST(YMeterDisplay, WhileNotLiveTheElementComesBackAsItWasLoaded) {
  YMeterDisplay d;
  YXmlItem in;
  in.name = T("Meters2");
  SetTextAttribute(in, "Unknown", "kept");
  SetDoubleAttribute(in, "SecondsPerPixel", 0.01);
  SetDoubleAttribute(*in.GetOrAddSubItem(T("LevelT")), "Alpha", 0.25);
  YArchive load = Loading(in);
  d.Store(load);
  // The loaded element says 0.01, yet the field still has its default: a display that is not live
  // only keeps the element and does not apply it.
  EXPECT_DOUBLE_EQ(d.secondsPerPixel, 0.005);
  YXmlItem out;
  out.name = T("Meters2");
  YArchive store = Storing(out);
  // The kept element is written back whole, so even the attribute the display does not know
  // survives a load and a store. A host can therefore save a session whose editor was never opened
  // without losing settings.
  d.Store(store);
  EXPECT_EQ(S(out.name), "Meters2");
  EXPECT_EQ(S(out.GetAttributeText(YXmlKey("Unknown"), YString())), "kept");
  EXPECT_DOUBLE_EQ(yxml::ReadDouble(out, "SecondsPerPixel", 0), 0.01);
  ASSERT_NE(out.FindSubItem(T("LevelT")), nullptr);
  // Connecting loads what was cached.
  d.Connect(nullptr, nullptr);
  // Had Connect skipped the kept element, the display would go on with 0.005 and the loaded
  // settings would be lost.
  EXPECT_DOUBLE_EQ(d.secondsPerPixel, 0.01);
}

TEST(YMeterDisplay, ALiveElementHoldsOnlyWhatDiffersFromTheDefaults) {
  LiveDisplay live;
  YMeterDisplay& d = live.display;
  YXmlItem out;
  YArchive store = Storing(out);
  // With every setting at its default, neither an attribute nor a child element is written.
  d.Store(store);
  EXPECT_EQ(out.attributes.count, 0);
  EXPECT_EQ(out.subItems.count, 0);

  // One change in each place that stores settings: the display itself, a graph layer and a meter
  // layer.
  d.enabled = false;
  d.graphLayers[0]->alpha = 0.75f;
  d.meterLayers[0]->displayMaximum = true;
  YXmlItem changed;
  YArchive again = Storing(changed);
  d.Store(again);
  // Only Enabled lands on the element itself; what differs in the layers goes into their child
  // elements. The fallback of true in the next read makes sure that the false really was stored.
  EXPECT_EQ(changed.attributes.count, 1);
  EXPECT_FALSE(yxml::ReadBool(changed, "Enabled", true));
  // Names lose spaces and punctuation; meter layers end in M, graph layers in T.
  ASSERT_NE(changed.FindSubItem(T("LevelMaxT")), nullptr);
  // The layer named "Level Max" stores as LevelMaxT for its graph and LevelMaxM for its meter, so
  // the two do not collide. The range layer was not changed and has no element.
  EXPECT_DOUBLE_EQ(yxml::ReadDouble(*changed.FindSubItem(T("LevelMaxT")), "Alpha", 0), 0.75);
  ASSERT_NE(changed.FindSubItem(T("LevelMaxM")), nullptr);
  EXPECT_EQ(changed.FindSubItem(T("RangeT")), nullptr);

  // A load without graph elements brings the graph layers' defaults back; the meters keep
  // what they had.
  d.graphLayers[0]->defaultColor = 0xFF102030u;
  // The layer is hidden and its default colour changed while its current colour stays as it was,
  // so the checks after the load can only pass if the load restores both from the defaults.
  d.graphLayers[0]->visible = false;
  YXmlItem plain;
  // A guide can be an attribute of the element, as Guide2 is here, or a child with a value
  // attribute, as Guide3 is. Both forms have to load.
  SetTextAttribute(plain, "Guide2", "0.5");
  YXmlItem* guide = plain.GetOrAddSubItem(T("Guide3"));
  // The older child form takes a comma as the decimal point.
  SetTextAttribute(*guide, "value", "0,25");
  YArchive load = Loading(plain);
  d.Store(load);
  // The element has no Enabled key, so the false set earlier goes back to the default of true. In
  // the same way the graph's alpha returns from 0.75 to 0.5, while the meter keeps its maximum
  // switch.
  EXPECT_TRUE(d.enabled);
  EXPECT_FLOAT_EQ(d.graphLayers[0]->alpha, 0.5f);
  EXPECT_EQ(d.graphLayers[0]->color, 0xFF102030u);
  EXPECT_TRUE(d.graphLayers[0]->visible);
  EXPECT_TRUE(d.meterLayers[0]->displayMaximum);
  EXPECT_DOUBLE_EQ(d.guides[2], 0.5);
  EXPECT_DOUBLE_EQ(d.guides[3], 0.25);

  // A guide child without its value attribute is an error, which the load reports by throwing.
  YXmlItem broken;
  broken.GetOrAddSubItem(T("Guide0"));
  YArchive bad = Loading(broken);
  EXPECT_THROW(d.Store(bad), YException);
}

// Nothing collects unless the display is live, enabled and on screen. Without a view switch both
// views count as shown; with one, only the chosen view does. A graph also has to be visible, but
// processHiddenGraphs lifts both limits for graphs: in the last case the meters view is chosen and
// the layer is hidden, and the graph still collects.
TEST(YMeterDisplay, WhatCollectsFollowsLiveEnabledScreenViewAndTheHiddenGraphsSwitch) {
  struct Case {
    bool live, enabled, onScreen, withSwitch, graphView, visible, hidden;
    bool meter, graph;
  } cases[] = {
      {false, true, true, false, false, true, false, false, false},
      {true, true, true, false, false, true, false, true, true},
      {true, false, true, false, false, true, true, false, false},
      {true, true, false, false, false, true, true, false, false},
      {true, true, true, true, false, true, false, true, false},
      {true, true, true, true, true, true, false, false, true},
      {true, true, true, false, false, false, false, true, false},
      {true, true, true, true, false, false, true, true, true},
  };
  // Any control serves as the view switch here.
  graphtest::EditorScreen screen(100, 60);
  for (const Case& c : cases) {
    YMeterDisplay d;
    YHistoryLayer layer{YString("Level")};
    // The state is set directly instead of through Connect, so that each combination can be
    // checked on its own.
    d.live = c.live;
    d.enabled = c.enabled;
    d.onScreen = c.onScreen;
    d.viewSwitch = c.withSwitch ? screen.editor : nullptr;
    d.ownMode = c.graphView ? 1 : 0;
    d.processHiddenGraphs = c.hidden;
    layer.visible = c.visible;
    // The pointer difference is the index of the case, printed when a check fails.
    EXPECT_EQ(d.MeterShown(layer), c.meter) << &c - cases;
    EXPECT_EQ(d.GraphShown(layer), c.graph) << &c - cases;
  }
}

// The first view needs both its extents. The second needs a height of its own but may take its
// width from the first: {10, 0} with {0, 40} is on screen, {0, 0} with {0, 40} is not, and {10,
// 20} with {30, 0} fails for lack of height.
TEST(YMeterDisplay, AViewSwitchPutsTheDisplayOnScreenOnlyWhenTheChosenViewHasASize) {
  struct Case {
    uint8_t selection;
    YExtent first, second;
    bool onScreen;
  } cases[] = {
      {0, {10, 20}, {0, 0}, true},  {0, {0, 20}, {30, 40}, false}, {1, {0, 0}, {30, 40}, true},
      {1, {10, 0}, {0, 40}, true},  {1, {10, 20}, {30, 0}, false},  {1, {0, 0}, {0, 40}, false},
  };
  graphtest::EditorScreen screen(100, 60);
  for (const Case& c : cases) {
    LiveDisplay live;
    YMeterDisplay& d = live.display;
    d.SetSampleRate(48000);
    // The display gets pointers to this byte, so it has to stay in place through the update. The
    // switch and the mode read the same byte and so cannot disagree about the view.
    uint8_t selection = c.selection;
    d.viewSwitch = screen.editor;
    d.switchSelection = &selection;
    d.mode = &selection;
    d.switchSizes[0] = c.first;
    d.switchSizes[1] = c.second;
    // The update works out onScreen from the sizes and the selection, so they have to be set
    // before it.
    d.ProcessUpdate();
    EXPECT_EQ(d.onScreen, c.onScreen) << &c - cases;
    // What collects follows: the meters in the meters view, the graphs in the time graph's.
    EXPECT_EQ(d.MeterShown(*d.meterLayers[0]), c.onScreen && c.selection == 0) << &c - cases;
    EXPECT_EQ(d.GraphShown(*d.graphLayers[0]), c.onScreen && c.selection != 0) << &c - cases;
  }
}

// The colour channels are scaled together and alpha is kept. On the dark style C8 64 32, which is
// 200, 100, 50, is multiplied by 128 / 200 and becomes 128, 64, 32. On the bright style the factor
// is 220 / 200, which gives 220, 110, 55. Black has no channel to scale, so on the bright style
// all three are set to 220.
TEST(YDisplayLayers, GraphColoursAdaptToTheBrightnessOfTheStyle) {
  struct Case {
    YColor colour;
    uint32_t style;
    YColor expected;
  } cases[] = {
      {0x80C86432u, 60, 0x80804020u},   // dimmed to a brightest channel of 128
      {0x80403020u, 60, 0x80403020u},   // darker colours stay
      {0x80C86432u, 220, 0x80DC6E37u},  // the brightest channel becomes the style's
      {0x40000000u, 220, 0x40DCDCDCu},  // black on a bright style turns grey
      {0x40000000u, 60, 0x40000000u},
  };
  for (const Case& c : cases) EXPECT_EQ(YGraphLayer::AdaptColor(c.colour, c.style), c.expected) << std::hex << c.colour;
}

TEST(YDisplayLayers, TheMaximumCommandSwitchesTheValueTextBetweenPeakAndMaximum) {
  LiveDisplay live;
  YMeterLayer& meter = *live.display.meterLayers[0];
  // The return value tells whether the layer handled the command, and an unknown number is
  // declined.
  EXPECT_FALSE(meter.ExecuteMenuCommand(7));
  EXPECT_TRUE(meter.ExecuteMenuCommand(YDisplayLayer::kMaximumCommand));
  EXPECT_TRUE(meter.displayMaximum);
  EXPECT_TRUE(meter.ExecuteMenuCommand(YDisplayLayer::kMaximumCommand));
  EXPECT_FALSE(meter.displayMaximum);
  // Half of full scale is 20 * log10(0.5), about -6.02 dB. Zero has no logarithm and gets a text
  // of its own.
  EXPECT_EQ(S(meter.FormatValue(0.5, true)), "-6.02 dB");
  EXPECT_EQ(S(meter.FormatValue(0, false)), "-inf");
  // A collector without meters leaves the meter as it was.
  meter.meterChannels = 0;
  // Nothing is asserted after this call; the check is that the update gets through with no
  // channels to read.
  meter.Update();
}

TEST(YDisplayLayers, ARightClickOnAMeterOffersTheMaximumValueAndItsIconFollowsTheState) {
  windowtest::Environment env;
  menutest::MenuScreen screen;
  YDisplaySource level{YDisplaySourceKind::Level};
  YMeterDisplay d;
  d.AttachSource(level, YString("Level"), YString("Level"));
  d.Connect(&screen.owner, nullptr);
  YMeterLayer& meter = *d.meterLayers[0];
  ASSERT_NE(meter.contentButton, nullptr);
  YDisplaySourceMenu* menu = d.GetSourceMenu(&meter);
  ASSERT_NE(menu, nullptr);
  // The first round starts with the maximum off and expects icon 92; its command turns the maximum
  // on, so the second round expects 93 and turns it off again.
  for (int32_t icon : {92, 93}) {
    YControlPositionArgs click;
    click.sender = meter.contentButton;
    // The event is run at once and not queued, so the popup can be read on the next line.
    meter.contentButton->rightClickEvent.ExecuteImmediately(&click);
    YPopupMenu* popup = menu->contextMenu.get();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->GetCount(), 1);
    EXPECT_EQ(popup->GetMenuItem(0)->value, YDisplayLayer::kMaximumCommand);
    EXPECT_EQ(popup->GetMenuItem(0)->icon, icon);
    EXPECT_EQ(menu->requestingControl, meter.contentButton);
    menutest::Key(popup, YControlEvent::kVkEnter);
    // The state is read only after the events waiting in the queue have run.
    GlobalEventQueue.ExecutePendingEvents();
    // The icon shows the state before the command, so the state after it is the opposite.
    EXPECT_EQ(meter.displayMaximum, icon == 92);
  }
}

TEST(YDisplayLayers, ChannelTextsShowEachChannelsPeakOrMaximumAndOnlyFedChannelsShow) {
  graphtest::EditorScreen screen(400, 200);
  YDisplaySource level{YDisplaySourceKind::Level};
  YMeterDisplay d;
  // The style is set before the source is attached and the display connected, so it is already in
  // place when the meter's controls are made.
  d.meterStyle = 2 | 4 | 8;
  d.AttachSource(level, YString("Level"), YString("Level"));
  d.Connect(screen.tree.window, nullptr);
  d.SetChannels(3, 48000);
  YMeterLayer& meter = *d.meterLayers[0];
  // With a text per channel there is no common value button.
  EXPECT_EQ(meter.contentButton, nullptr);
  // There is a control for each of the eight possible channels, whatever number is in use; a later
  // change of the channel count only shows or hides them.
  ASSERT_EQ(meter.channelControls.count, 8);
  // The set-up's channel count reaches the controls with the editor's update.
  EXPECT_FALSE(meter.channelControls[2]->flags.visible != 0);
  d.ProcessUpdate();
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(meter.channelControls[i]->flags.visible != 0, i < 3) << i;
  // At 48 kHz and the default time scale a block has 240 samples, so 480 samples complete two of
  // them.
  std::vector<float> left(480, 0.5f), right(480, 0.25f);
  const float* channels[3] = {left.data(), right.data(), right.data()};
  meter.source->ProcessChannels(channels, 480, 3);
  // The collector only gathers the values; the captions change with the update.
  d.ProcessUpdate();
  auto caption = [&](int32_t i) {
    YString text;
    YSharedCaption::GetText(meter.channelControls[i]->textButton->GetCaption(), text);
    return S(text);
  };
  // Channel 0 peaks at 0.5 and channel 1 at 0.25, which is -12.04 dB and is shown with one
  // decimal.
  EXPECT_EQ(caption(0), "-6.02 dB");
  EXPECT_EQ(caption(1), "-12.0 dB");
  std::vector<float> quiet(480, 0.1f);
  const float* softer[3] = {quiet.data(), quiet.data(), quiet.data()};
  // The softer signal of 0.1, or -20 dB, lowers the current peak but not the maximum. Channel 0
  // reading -6.02 dB afterwards shows that the caption now comes from the maximum.
  meter.source->ProcessChannels(softer, 480, 3);
  meter.ExecuteMenuCommand(YDisplayLayer::kMaximumCommand);
  d.ProcessUpdate();
  EXPECT_EQ(caption(0), "-6.02 dB");
  // The reset drops the maximum as well. With nothing fed since, the caption reads "silence" and
  // not a number.
  d.ResetAll();
  d.ProcessUpdate();
  EXPECT_EQ(caption(1), "silence");
}

TEST(YLayerHistoryGraph, PaintsAtMostOneValuePerColumnHeldToItsRange) {
  graphtest::EditorScreen s(220, 120);
  s.editor->HideDecorations();
  // The plot rectangle is read only after the decorations are hidden and the editor is resized,
  // because the column count and the pixel checks rest on it.
  s.Resize(220, 120);
  YHistoryLayer layer{YString("Level")};
  layer.dotSize = 0;
  layer.AttachToEditor(*s.editor);
  layer.ApplyAppearance();
  const YRect p = s.editor->PlotRect;
  // Both edges belong to the plot, hence the 1: edges at 10 and 19 make ten columns.
  const int32_t W = p.right - p.left + 1;
  // Twice as many values as columns, some beyond the range.
  for (int32_t i = 0; i < 2 * W; ++i) layer.history.Add(i % 3 == 0 ? 2.0f : i % 3 == 1 ? -1.0f : 0.5f);
  // The graph paints from its own copy of the history, so the ring is copied and the transform
  // brought up to date before the paint that builds the points.
  layer.graph.CopyFromRing();
  layer.graph.UpdateTransform(*s.editor);
  const auto log = s.Paint();
  EXPECT_EQ(layer.graph.points.count, W);
  // The value 2 is held to the top edge and -1 to the bottom edge, so nothing is drawn outside the
  // plot.
  EXPECT_DOUBLE_EQ(layer.graph.points.data[0].y, p.top);
  EXPECT_DOUBLE_EQ(layer.graph.points.data[1].y, p.bottom);
  // Neighbouring points are one pixel apart, so the last of W points falls on the right edge.
  EXPECT_DOUBLE_EQ(layer.graph.points.data[W - 1].x, p.left + W - 1);
  EXPECT_FALSE(log.empty());

  // An empty history reads as one 0, so the painter has a point at the baseline.
  YHistoryLayer empty{YString("Empty")};
  empty.AttachToEditor(*s.editor);
  empty.ApplyAppearance();
  // This layer has no values at all, and a refresh for zero of them still has to leave one point
  // to paint.
  empty.Refresh(0);
  ASSERT_EQ(empty.graph.rings.Values.count, 1);
  EXPECT_EQ(empty.graph.rings.Values.data[0], 0.0f);
  empty.graph.UpdateTransform(*s.editor);
  graphtest::StyleDrawer drawer(s.editor->size.x, s.editor->size.y);
  empty.graph.Paint(*s.editor, drawer);
  ASSERT_EQ(empty.graph.points.count, 1);
  EXPECT_DOUBLE_EQ(empty.graph.points.data[0].y, p.bottom);
}

// A collector whose history rings are given outright: values and write positions.
class RingCollector : public YMultiChannelProcessor {
 public:
  // Does nothing, so a layer that asks for another length leaves the given rings as the test set
  // them.
  void SetHistoryLength(int32_t) override {}
  // The plain history is series 0, so a layer with one series and the first series of a range
  // layer read the same ring.
  void CopyHistory(YFloatArray& array, int32_t& position) override { Give(0, array, position); }
  void CopyHistorySeries(int32_t series, YFloatArray& array, int32_t& position) override {
    Give(series, array, position);
  }
  std::vector<float> rings[2];
  int32_t positions[2] = {0, 0};

 private:
  void Give(int32_t series, YFloatArray& array, int32_t& position) {
    const std::vector<float>& r = rings[series];
    // The array may still hold an earlier copy. Setting its count to 0 first keeps old values from
    // staying in front of the new ones.
    array.count = 0;
    for (const float v : r) array.Add(v);
    position = positions[series];
  }
};

TEST(YLayerHistoryGraph, TheLayersReadTheirRingsOldestFirstAndAnEmptyOneAsOneZero) {
  graphtest::EditorScreen s(120, 80);
  RingCollector collector;
  collector.rings[0] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f};
  // The position is where the next value would be written, so in a full ring it marks the oldest.
  // Reading starts at index 2 and wraps: 0.2, 0.3, 0.4, then 0.0, 0.1.
  collector.positions[0] = 2;
  collector.rings[1] = {0.5f, 0.6f, 0.7f};
  collector.positions[1] = 1;
  const auto values = [](const YFloatArray& a) { return std::vector<float>(a.data, a.data + a.count); };

  YHistoryLayer level{YString("Level")};
  level.source = &collector;
  level.AttachToEditor(*s.editor);
  level.Refresh(5);
  EXPECT_EQ(values(level.graph.rings.Values), (std::vector<float>{0.2f, 0.3f, 0.4f, 0.0f, 0.1f}));

  YRangeHistoryLayer range{YString("Range")};
  range.source = &collector;
  range.AttachToEditor(*s.editor);
  range.Refresh(5);
  EXPECT_EQ(values(range.graph.rings.Values), (std::vector<float>{0.2f, 0.3f, 0.4f, 0.0f, 0.1f}));
  // The second series is unrolled by its own length and position: from index 1 it gives 0.6, 0.7,
  // then 0.5.
  EXPECT_EQ(values(range.graph.rings.SecondValues), (std::vector<float>{0.6f, 0.7f, 0.5f}));

  // Emptied: the first series is one 0, and the second is not read behind it.
  collector.rings[0].clear();
  collector.rings[1] = {0.9f};
  level.Refresh(0);
  range.Refresh(0);
  EXPECT_EQ(values(level.graph.rings.Values), std::vector<float>{0.0f});
  EXPECT_EQ(values(range.graph.rings.Values), std::vector<float>{0.0f});
  // These are still the values of the earlier refresh. The new 0.9 does not appear, because an
  // empty first series ends the reading.
  EXPECT_EQ(values(range.graph.rings.SecondValues), (std::vector<float>{0.6f, 0.7f, 0.5f}));
}

// A plug-in with one modulator and an input, at 48 kHz.
class ModPlugin : public linkhost::LinkHostPlugin {
 public:
  // The counts are set before Initialize and the sample rate before Setup, so that both calls find
  // them in place. The follower fixture relies on Modulators[0] existing afterwards.
  ModPlugin() : LinkHostPlugin(1, 0) {
    ModulatorCount = 1;
    InputBusCount = 1;
    withBuiltIns = true;
    Initialize();
    SampleRate = 48000;
    Setup();
  }
};

// A follower of that plug-in, set up, with its display connected to a time graph.
struct FollowerScreen {
  // Members are initialised in the order of their declaration, so the plug-in has to stand before
  // the reference into it. The mode is chosen before Setup, and the display is connected only once
  // the modulator is set up. On destruction the editor goes first and the plug-in last.
  FollowerScreen() : lfo(*p.Modulators[0]), s(300, 160) {
    lfo.mode = kModulatorFollower;
    lfo.Setup();
    display = ConnectModulatorDisplay(lfo, kModulatorFollower, nullptr, s.editor);
  }
  ModPlugin p;
  YAudioPlugin::YLFO& lfo;
  graphtest::EditorScreen s;
  // The display belongs to the modulator's follower displays, and the fixture only borrows the
  // pointer.
  YMeterDisplay* display;
};

TEST(ModulatorDisplay, AFollowersMetersAndTimeGraphFollowItsInputAndItsMarkersSetItsLevels) {
  FollowerScreen f;
  YAudioPlugin::YLFO& lfo = f.lfo;
  graphtest::EditorScreen& s = f.s;
  YMeterDisplay* d = f.display;
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(lfo.followerDisplays.GetDisplay(), d);
  // A modulator kind without a display returns null, which a caller has to check for.
  EXPECT_EQ(ConnectModulatorDisplay(lfo, kModulatorRandom, nullptr, s.editor), nullptr);
  // The default scale of 0.005 seconds per pixel at 48 kHz gives 240 samples for each history
  // value.
  EXPECT_EQ(d->GetMeasurementBlockLength(), 240);
  ASSERT_EQ(d->meterLayers.count, 2);
  ASSERT_EQ(d->graphLayers.count, 3);
  lfo.ProcessUpdate();

  // Silence, then a loud stretch, then silence again: every block of 240 samples adds one
  // history value.
  std::vector<float> quiet(480, 0.0f), loud(480, 0.0f);
  // The sign changes with each sample, so the mean is zero while each block reaches a magnitude of
  // 0.5. A level above zero can thus only come from magnitudes or powers.
  for (size_t i = 0; i < loud.size(); ++i) loud[i] = (i % 2 == 0 ? 0.5f : -0.5f);
  float* silent[2] = {quiet.data(), quiet.data()};
  float* noisy[2] = {loud.data(), loud.data()};
  s.Paint();
  const int32_t W = s.editor->PlotRect.right - s.editor->PlotRect.left + 1;
  // Ten calls of 480 samples give 20 silent values and the next twenty give 40 loud ones. Index 5
  // therefore lies in the silence and index 55 in the loud stretch, with 60 values in all.
  for (int i = 0; i < 10; ++i) lfo.Process(silent, 480, 2);
  for (int i = 0; i < 20; ++i) lfo.Process(noisy, 480, 2);
  YMultiChannelProcessor& level = *lfo.followerDisplays.level.GetCollector();
  EXPECT_GT(level.GetHeld(), 0.1);
  lfo.ProcessUpdate();
  d->RefreshGraphs();
  YGraphLayer& history = *d->graphLayers[0];
  // The history has one value for each column of the plot, however few have been written so far.
  ASSERT_EQ(history.history.count, W);
  // The static history lies as it was written: 60 values so far, the cursor after them.
  EXPECT_EQ(d->cursorPosition, 60);
  EXPECT_LT(history.history.data[5], 0.05f);
  EXPECT_GT(history.history.data[55], 0.5f);
  YGraphLayer& range = *d->graphLayers[2];
  // The range shows magnitudes as they are: a block that swings between -0.5 and 0.5 spans
  // 0 to 0.5.
  EXPECT_NEAR(range.history2.data[55], 0.5, 1e-6);
  EXPECT_NEAR(range.history.data[55], 0.0, 1e-6);
  for (int i = 0; i < 40; ++i) lfo.Process(silent, 480, 2);
  d->RefreshGraphs();
  // Forty more calls add 80 values, at indices 60 to 139. In the static history the earlier ones
  // do not move, so index 55 is still loud and index 139 is the latest silent one.
  EXPECT_LT(history.history.data[139], history.history.data[55]);

  // The markers: "Level Min" and "Level Max" on the parameters' dB values.
  ASSERT_NE(d->levelMarkers, nullptr);
  EXPECT_EQ(S(d->levelMarkers->markers[0].Name), "Level Min");
  EXPECT_EQ(S(d->levelMarkers->markers[1].Name), "Level Max");
  EXPECT_EQ(d->levelMarkers->markers[0].Value, lfo.follower.levelMin.value.GetVariable());
  lfo.follower.levelMax.value.Set(-20);
  // The paint follows the new level, so that the line's pixel read next is the current one.
  s.Paint();
  YLevelMarkerGraph& max = d->levelMarkers->markers[1];
  const int32_t y = static_cast<int32_t>(std::lround(max.LinePixel()));
  const int32_t x = (s.editor->PlotRect.left + s.editor->PlotRect.right) / 2;
  // The drag starts on the marker's line and ends halfway up the plot, which stands for -40 dB.
  // Pixels are whole numbers, hence the tolerance of 1 dB.
  s.Press(0, x, y);
  s.Move(x, (s.editor->PlotRect.top + s.editor->PlotRect.bottom) / 2);
  s.Press(3, x, (s.editor->PlotRect.top + s.editor->PlotRect.bottom) / 2);
  EXPECT_NEAR(lfo.follower.levelMax.value.Get(), -40, 1.0);

  // The settings go through the display now, and back.
  d->staticHistory = false;
  YXmlItem tree;
  YXmlItem* e = tree.GetOrAddSubItem(T("LFO0"));
  YArchive store = Storing(*e);
  lfo.StoreSettings(store);
  // The follower keeps its settings in "Envelope", the audio envelope in "AudioEnvelope".
  const YXmlItem* follower = e->FindSubItem(T("Envelope"));
  ASSERT_NE(follower, nullptr);
  const YXmlItem* meters = follower->FindSubItem(T("Meters2"));
  ASSERT_NE(meters, nullptr);
  EXPECT_FALSE(yxml::ReadBool(*meters, "TimeGraphStatic", true));
  // Turned back before the load, so that only the load can make it false again.
  d->staticHistory = true;
  YArchive load = Loading(*e);
  lfo.StoreSettings(load);
  EXPECT_FALSE(d->staticHistory);
}

TEST(ModulatorDisplay, EitherSideMayGoFirstAndFeedingTakesNoMemory) {
  graphtest::EditorScreen s(300, 160);
  {
    // The plug-in lives in an inner scope and is destroyed before the editor, the reverse of the
    // order in FollowerScreen.
    ModPlugin p;
    YAudioPlugin::YLFO& lfo = *p.Modulators[0];
    lfo.mode = kModulatorEnvelope;
    lfo.envelope.triggerSource = 1;
    lfo.Setup();
    YMeterDisplay* d = ConnectModulatorDisplay(lfo, kModulatorEnvelope, s.tree.window, s.editor);
    ASSERT_NE(d, nullptr);
    // The envelope's markers have names of their own, unlike the follower's "Level Min" and "Level
    // Max".
    EXPECT_EQ(S(d->levelMarkers->markers[0].Name), "On");
    EXPECT_EQ(S(d->levelMarkers->markers[1].Name), "Off");
    ASSERT_FALSE(d->meterLayers[0]->channelControls.IsEmpty());
    s.Paint();
    lfo.ProcessUpdate();
    std::vector<float> loud(480, 0.25f);
    float* in[2] = {loud.data(), loud.data()};
    // One block is processed before the counting starts, so that whatever a first call may set up
    // is not counted.
    lfo.Process(in, 480, 2);
#if defined(OMBRIVOX_ALLOCATION_HOOKS)
    ASSERT_TRUE(HeapWatch::Install());
    // The counter is cleared before the watch goes on, and the watch goes off before the check, so
    // only the Process calls are counted. An audio callback must not allocate, since that can
    // block it for an unbounded time.
    HeapWatch::allocations = 0;
    HeapWatch::watching = true;
    for (int i = 0; i < 50; ++i) lfo.Process(in, 480, 2);
    HeapWatch::watching = false;
    EXPECT_EQ(HeapWatch::allocations.load(), 0);
#endif
    EXPECT_GT(lfo.envelopeDisplays.level.GetCollector()->GetHeld(), 0.2);
    // The modulator goes while the editor stays: the editor keeps none of its graphs.
  }
  // The modulator's destruction took its graphs out of the editor. The paint after this would
  // reach any pointer left behind.
  EXPECT_EQ(s.editor->GetGraphCount(), 0);
  s.Paint();
}

TEST(ModulatorDisplay, TheAudioThreadFeedsWhileTheEditorUpdatesRefreshesAndResets) {
  FollowerScreen f;
  YAudioPlugin::YLFO& lfo = f.lfo;
  graphtest::EditorScreen& s = f.s;
  YMeterDisplay* d = f.display;
  ASSERT_NE(d, nullptr);
  lfo.ProcessUpdate();
  std::atomic<bool> done{false};
  std::thread audio([&] {
    std::vector<float> block(256);
    float* in[2] = {block.data(), block.data()};
    for (int i = 0; i < 2000; ++i) {
      // Fifty calls of magnitude 0.6 alternate with fifty of silence. The calls have 256 samples
      // and do not line up with the 240 of a block, so some blocks hold both; their smallest and
      // largest magnitudes are still 0 or 0.6.
      for (int k = 0; k < 256; ++k) block[k] = (i / 50) % 2 == 0 ? 0.6f * ((k & 1) != 0 ? 1.0f : -1.0f) : 0.0f;
      lfo.Process(in, 256, 2);
    }
    done = true;
  });
  int rounds = 0;
  // At least five rounds run even if the audio thread finishes first, so that the reset in round 3
  // takes place.
  while (!done || rounds < 5) {
    lfo.ProcessUpdate();
    s.Paint();
    if (rounds % 7 == 3) d->ResetAll();
    ++rounds;
  }
  // The thread uses the modulator and the flag by reference, so it has to end before they go.
  // After the join the last refresh reads a history that nobody is writing.
  audio.join();
  d->RefreshGraphs();
  const YGraphLayer& range = *d->graphLayers[2];
  ASSERT_GT(range.history2.count, 0);
  for (int32_t i = 0; i < range.history2.count; ++i) {
    // Only 0 and 0.6 can arise from the input. Any other number would mean that a value was read
    // half updated or mixed up by a reset.
    const float v = range.history2.data[i];
    EXPECT_TRUE(v == 0.0f || std::fabs(v - 0.6f) < 1e-6f) << i << " " << v;
  }
}

}  // namespace
