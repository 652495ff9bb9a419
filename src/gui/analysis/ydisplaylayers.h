#pragma once
// The views of a modulator display's streams: a level meter (bars with a held-peak mark and a
// value text) or a history in the display's time graph (a curve with a filled area, or a band
// between two curves). A layer computes nothing: every value comes from the level collector
// it points to, which the display owns; the layer forwards resets, history resizing and value
// texts to it. Layers live in their display (YMeterDisplay), which stores each one's settings
// in a child element of its own.
#include <cstdint>

#include "core/yarray.h"
#include "core/yevent.h"
#include "core/ystring.h"
#include "dsp/analysis/yhistoryrings.h"
#include "dsp/ylevelmeter.h"
#include "gui/controlbase/ybarmeter.h"
#include "gui/controls/ycontextmenu.h"
#include "gui/graph/ygraph.h"
#include "io/yarchive.h"

class YButton;
struct YControlPositionArgs;
class YControl;
class YGraphEditor;
class YMeterDisplay;
class YPopupMenu;

class YDisplayLayer : public YEventReceiver {
 public:
  // The menu command that toggles displayMaximum.
  static constexpr int64_t kMaximumCommand = 1000;

  explicit YDisplayLayer(const YString& layerName) : name(layerName) {}
  ~YDisplayLayer() override = default;
  YDisplayLayer(const YDisplayLayer&) = delete;
  YDisplayLayer& operator=(const YDisplayLayer&) = delete;

  virtual void SetChannelCount(int32_t count) { channelCount = count; }
  virtual void ApplyAppearance() = 0;
  // Levels, peaks and maxima back to silence.
  virtual void Reset();
  // The collector's text of a value, with or without " dB".
  virtual YString FormatValue(double value, bool withUnit);
  // "Source" (only for collectors with settings of their own) and "DisplayMaximum".
  virtual void Store(YArchive& archive);
  // "Maximum value" (command 1000), when the collector offers a menu.
  virtual void AddMenuItems(YPopupMenu& menu);
  // Command 1000 toggles displayMaximum; other commands are not the layer's.
  virtual bool ExecuteMenuCommand(int64_t command);

  YMeterDisplay* owner = nullptr;
  YMultiChannelProcessor* source = nullptr;
  YString name;
  int32_t channelCount = 2;
  bool shown = true;
  bool visible = true;
  bool defaultVisible = true;
  bool displayMaximum = false;
  bool defaultDisplayMaximum = false;
  YString auxText1, auxText2;
  // Raised by a control of the layer that asks for its context menu.
  YEvent<YEventArgs> menuRequest;
};

// The bars of one meter channel: the level from the bottom and a thin mark at the held peak.
class YMeterBars : public YBarMeterLayer {
 public:
  void Paint(YBarMeter& meter, YDrawer& drawer) override;
  void Update() override {}

  double level = 0;
  double peak = 0;
  double intensity = 8.0 / 9.0;
  double alpha = 1.0;
  // Bar units the peak mark spans below the peak.
  double peakMark = 0.015;
};

class YMeterLayer : public YDisplayLayer {
 public:
  using YDisplayLayer::YDisplayLayer;
  ~YMeterLayer() override;

  // Builds the meter under parent: the caption, the value button, the channel bars. Returns
  // the container, which belongs to the control tree.
  virtual YControl* CreateControl(YControl* parent);
  // Shows or hides the meter by shown, sizes it by its channels and shows the channels below
  // channelCount.
  void ApplyAppearance() override;
  // Reads the collector into the bars and the value text.
  virtual void Update();
  virtual double ToBarPosition(double value) { return value; }
  virtual void SetChannelValues(int32_t index, double level, double peak);

  // 1: one bar for the combined level; 2: a bar per channel; 0: no meter.
  int32_t meterChannels = 2;
  YControl* meterControl = nullptr;
  YArray<YBarMeter*> channelControls;
  bool barsEnabled = true;
  YArray<YMeterBars*> bars;
  bool altBarsEnabled = false;
  YArray<YMeterBars*> altBars;
  YButton* contentButton = nullptr;
  double altBarAlpha = 0.5;
  double barIntensity = 8.0 / 9.0;

 private:
  // A click on the value text or a channel resets the whole display, with Ctrl only this
  // layer's collector.
  void OnReset(YEventArgs* args);
  // A right click on them asks for the layer's context menu.
  void OnMenuClick(YControlPositionArgs* args);
  void OnButtonReset(YControlPositionArgs* args);
  void ResetFrom(void* control);
  void ReleaseBars();
  bool horizontal = false;
};

// The context menu of a display source's meter: the source's share of it is its meter
// layer's rows and commands; a source without a meter offers none.
class YDisplaySourceMenu : public YContextMenuObject {
 public:
  explicit YDisplaySourceMenu(YMeterLayer* meter);

  void FillContextMenu(YPopupMenu& menu) override;
  void OnContextMenuClosed(YPopupMenu& menu, int64_t chosenValue, YControl* requester) override;

  YMeterLayer* layer;

 private:
  void OnRequest(YEventArgs* args);
};

// The graph of a history layer: the layer's values (and a second series for bands) spread
// over the plot width, one value per pixel column at most.
class YLayerHistoryGraph : public YGraph {
 public:
  YLayerHistoryGraph();

  void GetRange(double& minX, double& maxX, double& minY, double& maxY) override;
  void Paint(YGraphEditor& editor, YDrawer& drawer) override;
  void UpdateTransform(YGraphEditor& editor) override;
  // The sources into the graph's values in time order, from their read positions; an empty
  // history reads as one 0.
  void CopyFromRing();

  YGraphTransform Transform;
  // The values in time order (Values, and SecondValues for the second series).
  YHistoryRings rings;
  const YFloatArray* source = nullptr;
  const YFloatArray* source2 = nullptr;
  int32_t readPosition = 0;
  int32_t readPosition2 = 0;
  YPointFArray points, points2;
  YPointArray dots;
  float lineAlpha = 1.0f;
  int32_t lineWidth = 2;
  float fillAlpha = 0.3f;
  float dotAlpha = 0.0f;
  int32_t dotSize = 4;
  bool hasSecondSeries = false;
  double baseline = 0.0;

 private:
  YFloatRingView ring, ring2;
};

class YGraphLayer : public YDisplayLayer {
 public:
  using YDisplayLayer::YDisplayLayer;

  // Clears the collector's history.
  void Reset() override;
  // "Visible", "Alpha" and "Color".
  void Store(YArchive& archive) override;
  // Points the graph at the history and adds it to the editor.
  virtual void AttachToEditor(YGraphEditor& editor) = 0;
  // Brings the history of the given length into the graph.
  virtual void Refresh(int32_t length);
  virtual void ProcessUpdate() {}
  // The colour adapted to a style colour's brightness (brightest channel t).
  static YColor AdaptColor(YColor colour, uint32_t styleBrightness);

  float fillAlpha = 0.5f;
  float lineAlpha = 1.0f;
  int32_t lineWidth = 1;
  int32_t dotSize = 0;
  YColor color = 0;
  YColor defaultColor = 0;
  bool colorStored = true;
  float alpha = 0.5f;
  float defaultAlpha = 0.5f;
  YLayerHistoryGraph graph;
  YFloatArray history;
  YFloatArray history2;

 protected:
  // Copies the layer's look into the graph.
  void CopyAppearance();
};

class YHistoryLayer : public YGraphLayer {
 public:
  using YGraphLayer::YGraphLayer;
  void ApplyAppearance() override { CopyAppearance(); }
  void AttachToEditor(YGraphEditor& editor) override;
  void Refresh(int32_t length) override;
};

class YRangeHistoryLayer : public YGraphLayer {
 public:
  explicit YRangeHistoryLayer(const YString& layerName) : YGraphLayer(layerName) { fillAlpha = 0.8f; }
  void ApplyAppearance() override { CopyAppearance(); }
  void AttachToEditor(YGraphEditor& editor) override;
  void Refresh(int32_t length) override;
};
