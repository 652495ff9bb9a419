#pragma once
// What a control asks of its style: its look (fonts, colours, pictures, metrics), its
// background, and the geometry of its frame and caption. A control sees only this interface.
#include <atomic>
#include <cstdint>

#include "core/ystring.h"
#include "plugin/ygeometry.h"

class YAlphaMask;
class YCaptionButton;
class YCursorImage;
class YStringArray;
class YWindowsModule;
class YBitmap;
class YControl;
class YDrawer;
class YFont;
struct YControlEvent;

// A width and height, or a horizontal and vertical pair of borders.
struct YStyleSize {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const YStyleSize&) const = default;
};

class YStyle {
 public:
  virtual ~YStyle() = default;

  // The style in effect for a window: a window's style may hand over to another one.
  virtual YStyle* GetStyleFor(YControl* /*window*/) { return this; }
  // Makes the style's per-window instance ready (fonts, scale for the window's display).
  virtual void PrepareInstance(YControl* window) = 0;
  // Forgets what the style holds for the control (cached shapes, captions).
  virtual void ReleaseControl(YControl* control) = 0;
  // Called before a control paints: sets its style hint.
  virtual void PrepareControl(YControl* control) = 0;
  // Paints the standard background of the control's type; true when the control's own
  // Paint follows.
  virtual bool PaintBackground(YControl* control, YDrawer& drawer) = 0;
  // Sees every dispatched event first; nonzero handles it.
  virtual int32_t PreviewEvent(YControl* control, YControlEvent& event) = 0;
  // The style's horizontal and vertical scaling of style units into pixels.
  virtual int32_t ScaleX(int32_t units) const { return units; }
  virtual int32_t ScaleY(int32_t units) const { return units; }
  virtual double GetScale() const { return 1.0; }
  // The style's border of a control type, in pixels.
  virtual int32_t GetBorder(int32_t controlType) = 0;

  // A style that cannot be copied says so.
  virtual YStyle* Clone();

  // The look of a control in a visual state (bits 1 enabled, 2 focused, 4 hot, 8 pressed).
  virtual YAlphaMask* GetIcon(YControl* control, uint8_t state, int32_t id) = 0;
  virtual YBitmap* GetBitmap(YControl* control, uint8_t state, int32_t id) = 0;
  virtual YFont* GetFont(YControl* control, uint8_t state, int32_t id) = 0;
  virtual YColor GetColor(YControl* control, uint8_t state, int32_t id) = 0;
  virtual YColor AdjustColor(YControl*, uint8_t, YColor color) { return color; }
  // What covers an inactive window: nothing unless the style says otherwise.
  virtual YColor GetOverlayColor() { return 0; }
  virtual YColor GetValueButtonColor(YControl*, uint8_t) { return 0; }
  virtual YColor GetSelectorColor(YControl*, uint8_t) { return 0; }
  virtual YColor GetBarMeterColor(YControl*, uint8_t) { return 0; }
  virtual int32_t GetMetric(int32_t index) const = 0;
  // The alpha of the shadow behind the control's text.
  virtual uint8_t GetTextShadowAlpha(YControl*) { return 255; }

  // Frame and caption geometry. Border kind 0 is the frame a control is sized with, kind 1
  // the one its content keeps clear of.
  virtual void SetCaptionTop(YControl* control, YRect& rect) = 0;
  virtual int32_t AddBorders(YControl* control, bool vertical, int32_t size) = 0;
  virtual int32_t SubtractBorders(YControl* control, bool vertical, int32_t size) = 0;
  virtual void GetContentRects(YControl* control, YRect& client, YRect& content) = 0;
  virtual bool IsPointInCaption(YControl* window, YPoint point) = 0;
  virtual YStyleSize GetNegativeBorderSize(YControl* control) = 0;
  virtual YStyleSize GetDefaultLayoutBorder(YControl*) { return {}; }
  virtual YStyleSize GetCaptionSize(YControl* control) = 0;
  virtual void ResetWindowHeight(YControl* window) = 0;
  virtual YStyleSize ComputeControlSize(YControl* control, YStyleSize contentSize,
                                        int32_t borderKind) = 0;
  virtual void GetKnobTextSize(YControl*, int32_t& width, int32_t& height) {
    width = height = 0;
  }

  // ---- where definitions come from ----
  // The explicit folder of the style files when set, else "YStyles" in the global data folder.
  virtual void GetStylesFolder(YString& out) const;
  // The names of the style files a user can choose from; none by default.
  virtual void ListStyles(YStringArray&) const {}
  // The colour settings window of the style, opened for a control; none by default.
  virtual YControl* ShowColorSettings(YControl*) { return nullptr; }
  // Cursor 0-15 of the style; null where the style has none.
  virtual YCursorImage* GetCursor(int32_t) { return nullptr; }

  // ---- caption bars ----
  // The button control shown for a caption button of a caption bar; null for none.
  virtual YControl* GetCaptionButtonControl(YCaptionButton*) { return nullptr; }
  // Builds or refreshes the bar of a control with a caption; removes it again.
  virtual void UpdateCaptionPanel(YControl*) {}
  virtual void RemoveCaptionPanel(YControl*) {}

  // ---- painting ----
  // Sets the control's inversion from its element before it paints.
  virtual void UpdateInversion(YControl*) {}
  // Paints the background of the control's type; true when the control's own painting
  // follows, false when the style painted it all (trackers with pointers).
  virtual bool PaintControl(YControl*, YDrawer&) { return true; }
  // The width of the column in which the style paints a check box's mark, left of its
  // caption; 0 when the style paints no mark and the box draws its own.
  virtual int32_t GetCheckMarkColumn(YControl*) { return 0; }
  // Whether the style paints a progress bar's fill; without, the bar fills itself.
  virtual bool PaintsProgressFill(YControl*) { return false; }

  // ---- value controls ----
  // The value under a position along a tracker, 0 at its start and 1 at its end.
  virtual double GetTrackerValueAt(YControl*, int32_t) { return 0; }
  // Where the value field of a tracker lies; empty when it has none.
  virtual YRect GetTrackerValueButtonRect(YControl*) { return {}; }
  virtual YRect GetVTrackerValueButtonRect(YControl*) { return {}; }

  // ---- scroll bars ----
  // A mouse press on a scroll bar: the style knows how long its arrows are.
  virtual void ScrollBarClick(YControl*, YControlEvent&) {}
  // The cursor number over a point of a scroll bar (0 the arrow).
  virtual int32_t GetScrollBarCursor(YControl*, YPoint) { return 0; }

  // ---- items painted by lists, trees, tab sets, menu bars and splitters ----
  // Check state 0 off, 1 and 3 on, 2 grayed; the drawer's state gives the look.
  virtual void PaintCheckIcon(YDrawer&, int32_t, YRect) {}
  // Item flags: 4 enabled, 8 selected.
  virtual void PaintListItem(YControl*, YDrawer&, YRect, int32_t, bool) {}
  virtual void PaintTreeExpander(YControl*, YDrawer&, YRect, int32_t, int32_t, bool) {}
  virtual void PaintTreeLine(YControl*, YDrawer&, int32_t, int32_t, int32_t, int32_t) {}
  virtual void PaintTab(YControl*, YDrawer&, YRect, bool) {}
  virtual void PaintMenuBarItem(YControl*, YDrawer&, YRect, bool, bool) {}
  // Orientation 2 is a vertical bar.
  virtual void PaintSplitter(YControl*, YDrawer&, YRect, int32_t, bool) {}

  // Users of a shared style; the window manager counts them.
  std::atomic<int32_t> refCount{0};
  // The window module that uses the style; not owned.
  YWindowsModule* owner = nullptr;
  // Where the style files are; empty for the default folder.
  YString stylesFolder;
};
