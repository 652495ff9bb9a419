#pragma once
// The root of the graph family: one data series that a graph editor shows in its plot on the
// editor's shared axes and zoomable view. The editor knows its graphs only through this
// interface; it holds pointers and never owns them, and either side unlinks itself from the
// other when it dies.
#include <cstdint>

#include "core/yevent.h"
#include "core/ystring.h"
#include "gui/controlbase/ycontrol.h"
#include "plugin/ygeometry.h"
#include "plugin/ypresetable.h"

class YDrawer;
class YGraphEditor;
struct YManualWriter;
class YXmlItem;

// An object a graph may carry for its owner; kind 2 means the graph deletes it.
class YGraphAttachment {
 public:
  virtual ~YGraphAttachment() = default;
};

// A graph's current mapping from its units to the editor's pixels.
struct YGraphTransform {
  double OffsetX = 0, ScaleX = 0, UnitsPerPixelX = 0, OriginX = 0;
  double OffsetY = 0, ScaleY = 0, UnitsPerPixelY = 0, OriginY = 0;
  double InverseRangeX = 0, InverseRangeY = 0;
  double MinX = 0, MaxX = 1, MinY = 0, MaxY = 1;

  // The standard rule over the editor's plot and view from the graph's ranges. A range or
  // plot that cannot divide leaves every scale at 0, which IsUsable reports.
  void Compute(const YGraphEditor& editor, double minX, double maxX, double minY, double maxY,
               bool followViewX, bool followViewY);
  bool IsUsable() const { return ScaleX != 0 && ScaleY != 0; }

  double ToPixelX(double x) const { return (x + OffsetX) * ScaleX + OriginX; }
  double ToPixelY(double y) const { return (y + OffsetY) * ScaleY + OriginY; }
  double FromPixelX(double px) const { return (px - OriginX) * UnitsPerPixelX - OffsetX; }
  double FromPixelY(double py) const { return (py - OriginY) * UnitsPerPixelY - OffsetY; }
};

class YGraph : public YEventReceiver, public YPresetable {
 public:
  // Bits of Flags; bit 7 belongs to the subclass.
  static constexpr uint8_t GraphEditable = 0x01;
  static constexpr uint8_t GraphVisible = 0x02;
  static constexpr uint8_t GraphOwnChildPainter = 0x04;
  static constexpr uint8_t GraphOnTop = 0x08;
  static constexpr uint8_t GraphShowName = 0x10;
  static constexpr uint8_t GraphFollowViewX = 0x20;
  static constexpr uint8_t GraphFollowViewY = 0x40;
  static constexpr uint8_t kDefaultFlags = 0x73;

  YGraph() = default;
  ~YGraph() override;
  YGraph(const YGraph&) = delete;
  YGraph& operator=(const YGraph&) = delete;

  // Whether the presets window expands a packed preset before asking for its caption.
  virtual bool ExpandsPresetItems() const { return false; }
  bool WantsDecodedCaption() const override { return ExpandsPresetItems(); }

  // The colour graph painters draw in: the style colour ColorId, or the own colour when it
  // has an alpha, scaled by AlphaFactor; never fully transparent.
  virtual YColor GetColor(YGraphEditor& editor, YDrawer& drawer);
  virtual void GetRange(double& minX, double& maxX, double& minY, double& maxY);
  virtual void Paint(YGraphEditor& editor, YDrawer& drawer);
  virtual YExtent GetMinimalSize(YGraphEditor& editor);
  // Nonzero when the graph used the event.
  virtual int32_t ProcessEvent(YGraphEditor& editor, YControlEvent& event);
  // -1: no opinion.
  virtual int32_t GetCursorAt(YGraphEditor& editor, YPoint point);
  virtual void StoreHelpInfo(YXmlItem& item);
  virtual void PrepareForManual(YGraphEditor& editor);
  // The graph's own share of its editor's manual section: sections or the sub-windows it
  // opens; nothing by default.
  virtual void WriteManualSection(YGraphEditor& editor, YManualWriter& writer);
  virtual void UpdateTransform(YGraphEditor& editor);
  virtual bool SaveState(YXmlItem& item);
  virtual void LoadState(const YXmlItem& item);

  bool Has(uint8_t mask) const { return (Flags & mask) == mask; }
  void SetFlag(uint8_t mask, bool on) { Flags = on ? (Flags | mask) : (Flags & ~mask); }
  // The attachment, which the graph deletes when it owns it.
  void Attach(YGraphAttachment* object, bool own);

  YControl* ChildPainter = nullptr;
  YGraphEditor* Owner = nullptr;
  int32_t ColorId = 1;
  // Blue, green, red and the own alpha (0: the style colour is used).
  YColor Color = 0x00FFFFFF;
  float AlphaFactor = 1.0f;
  YString Name;
  int32_t AttachmentKind = 0;
  YGraphAttachment* Attachment = nullptr;
  uint8_t Flags = kDefaultFlags;
};

// The colour rule of GetColor on its own, for painters that hold no graph.
YColor ComputeGraphColor(YColor styleColour, YColor own, float alphaFactor);
