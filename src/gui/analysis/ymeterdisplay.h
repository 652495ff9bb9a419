#pragma once
// The meter and time-graph display of a modulator's follower or audio-triggered envelope: it
// owns the level collectors and the layers of the kind's display sources, keeps the display
// settings (the modulator's "Meters2" element), sets the collectors up for the sample rate,
// derives the collection block from the time scale, decides which layers collect, refreshes
// the meters on every editor update, resets levels on request and draws the time graph's
// write cursor and guide markers.
//
// Until the editor side connects it (Connect) the display is not live: it only caches its
// settings element and writes it back unchanged, and nothing is fed.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "control/ylfo.h"
#include "control/ymodulatordisplays.h"
#include "core/yarray.h"
#include "core/yevent.h"
#include "dsp/ymeterowner.h"
#include "gui/analysis/ydisplaylayers.h"
#include "gui/graph/ygraph.h"
#include "gui/graph/yoverlaygraphs.h"
#include "io/yxmlitem.h"

class YControl;
class YGraphEditor;
class YModulatorLevelMarkers;

// The write cursor of a static time graph: a gradient that ends at the cursor's column.
class YMeterCursorGraph : public YGraph {
 public:
  YMeterCursorGraph();
  void Paint(YGraphEditor& editor, YDrawer& drawer) override;

  int32_t column = 0;
};

class YMeterDisplay : public YModulatorDisplay, public YMeterOwner, public YEventReceiver {
 public:
  YMeterDisplay();
  ~YMeterDisplay() override;
  YMeterDisplay(const YMeterDisplay&) = delete;
  YMeterDisplay& operator=(const YMeterDisplay&) = delete;

  // ---- set-up ----

  // channelCount = min(count, maxChannels), the first shown channel kept in range, then
  // SetSampleRate.
  void SetChannels(int32_t count, double rate) override;
  // blockLength from the time scale (nearest, ties to even, at least 1); the collectors and
  // layers follow when rate >= 1, the meters' controls at the next ProcessUpdate.
  void SetSampleRate(double rate);
  // Every collector and meter layer back to silence, under dataLock; the views show it at
  // the next ProcessUpdate.
  void ResetAll() override;

  // ---- contents (the display owns what is added) ----

  void AddCollector(YMultiChannelProcessor* collector);
  // Needs the meter container: the layer's control goes into it.
  void AddMeterLayer(YMeterLayer* layer);
  void AddGraphLayer(YGraphLayer* layer);
  // A source's collector and layers, made and handed over, and the source's context menu;
  // meterName names the meter layer (the range source has none), graphName the history
  // layer.
  void AttachSource(YDisplaySource& source, const YString& meterName, const YString& graphName);

  // The context menu of the source whose meter layer is given; null for none.
  YDisplaySourceMenu* GetSourceMenu(const YMeterLayer* layer) const;

  // ---- what collects ----

  bool MeterShown(const YDisplayLayer& layer) const;
  bool GraphShown(const YDisplayLayer& layer) const;
  // Tells every attached source whether its layers collect now.
  void UpdateSourcesShown();

  // ---- editor side ----

  // Makes the display live over the meter container and the time graph (either may be null):
  // the graph layers, cursor and guides join the graph, and the cached settings are loaded.
  void Connect(YControl* meterContainer, YGraphEditor* timeGraph);
  // The editor's controls are going: the display stops collecting and forgets them; its
  // settings are cached again until the next Connect.
  void Disconnect();
  void ProcessUpdate() override;
  // Before the time graph paints: each graph layer's history at the plot width, its look,
  // and the cursor's column.
  void RefreshGraphs();

  // ---- settings ----

  void Store(YArchive& archive) override;

  // ---- YMeterOwner ----

  int32_t GetMeasurementBlockLength() const override { return blockLength.load(std::memory_order_relaxed); }
  bool IsHistoryPositionShared() const override { return staticHistory; }
  void SetSharedHistoryPosition(int32_t position) override { cursorPosition = position; }

  // The name of a layer's settings element: the name without units of code 32 or below,
  // then only ASCII letters and digits, and the suffix.
  static YString LayerElementName(const YString& layerName, char suffix);

  bool live = false;
  YControl* meterView = nullptr;
  YGraphEditor* graphView = nullptr;
  YControl* viewSwitch = nullptr;
  YControl* styleControl = nullptr;
  YControl* meterContainer = nullptr;
  double sampleRate = 0.0;
  int32_t channelCount = 2;
  int32_t firstChannel = 0;
  std::atomic<int32_t> blockLength{0};
  // Set by the set-up, taken by the editor's next update.
  std::atomic<bool> appearancePending{false};
  YMeterCursorGraph cursor;
  YArray<YMultiChannelProcessor*> collectors;
  YArray<YMeterLayer*> meterLayers;
  YArray<YGraphLayer*> graphLayers;
  YLockable* dataLock = nullptr;
  double guides[4] = {1.0, 1.0, 1.0, 1.0};
  YLevelMarker guideMarkers[4];
  YXmlItem cachedSettings;
  YString name = YString("Meters");
  bool hasCachedSettings = false;
  bool enabled = true;
  bool onScreen = true;
  uint8_t ownMode = 0;
  uint8_t* mode = &ownMode;
  bool staticHistory = true;
  bool staticHistoryStored = true;
  int32_t maxChannels = 8;
  int32_t cursorPosition = 0;
  bool processHiddenGraphs = false;
  uint8_t meterStyle = 2;
  int32_t captionFont = 1;
  int32_t textFont = 0;
  int32_t textSize = 40;
  int32_t labelWidth = 80;
  double secondsPerPixel = 0.005;
  uint8_t timeScaleFlags = 0;
  bool detectSecondsPerPixel = false;
  int32_t tempoSyncValue = 0;
  int32_t decibelRange = -40;
  uint8_t settingsFlags = 0x1F;
  // The selection byte of the view switch (the time graph shown when set) and its two
  // size pairs; the switch control itself is viewSwitch.
  uint8_t* switchSelection = nullptr;
  YExtent switchSizes[2];
  // The kind's draggable level markers, shown in the time graph.
  std::unique_ptr<YModulatorLevelMarkers> levelMarkers;

 private:
  struct Stream {
    YDisplaySource* source;
    YMeterLayer* meter;
    YGraphLayer* graph;
    std::unique_ptr<YDisplaySourceMenu> menu;
  };
  void StoreSettings(YArchive& archive);
  void Repaint();
  // The layer's meter under the container, with a spacer, both in its last layout.
  void PlaceMeter(YMeterLayer& layer, YControl& container);
  void OnGraphPaint(YEventArgs* args);
  void OnViewDestroyed(YEventArgs* args);

  std::vector<Stream> streams;
};

// The editor side of one modulator kind's displays: makes the kind's meter display, attaches
// its three sources ("Level", "Value", "Range"), puts the kind's two level markers into the
// time graph and hands the display to the modulator, which keeps it from then on.
// kind is kModulatorFollower or kModulatorEnvelope; returns the display (owned by the
// modulator), or null for another kind.
YMeterDisplay* ConnectModulatorDisplay(YAudioPlugin::YLFO& modulator, int32_t kind, YControl* meterContainer,
                                       YGraphEditor* timeGraph);

// The draggable pair of a kind's level markers on the -80 dB to 0 dB axis: "Level Min" and
// "Level Max" of the follower, "On" and "Off" of the envelope, each bound to its parameter's
// value in dB; a drag writes the parameter and reports it as the user's change.
class YModulatorLevelMarkers : public YEventReceiver {
 public:
  YModulatorLevelMarkers(YAudioPlugin::YLFO& modulator, int32_t kind);
  ~YModulatorLevelMarkers() override;
  YModulatorLevelMarkers(const YModulatorLevelMarkers&) = delete;
  YModulatorLevelMarkers& operator=(const YModulatorLevelMarkers&) = delete;

  void AddTo(YGraphEditor& editor);

  // A level marker whose hint is its parameter's text.
  class Marker : public YLevelMarkerGraph {
   public:
    YString GetValueText(YGraphEditor& editor, double value) override;
    YValueParameter* parameter = nullptr;
  };
  Marker markers[2];
  YValueParameter* parameters[2] = {nullptr, nullptr};

 private:
  void OnDrag(YEventArgs* args);
};
