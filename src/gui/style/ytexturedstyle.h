#pragma once
// The style whose look comes from a definition tree: the records of every kind of control
// and the table by control type that geometry and painting look up.
#include <cstdint>
#include <memory>
#include <vector>

#include "gui/image/yalphamask.h"
#include "gui/style/ybasestyle.h"
#include "gui/style/ystylerecords.h"
#include "io/yresourcelibrary.h"
#include "io/yxmlitem.h"

class YStream;
class YStringArray;

// What geometry and painting take from the style for one control type.
struct YStyleTypeEntry {
  int32_t borderx = 0;
  int32_t bordery = 0;
  int32_t contentoffsetx = 0;
  int32_t contentoffsety = 0;
  uint8_t invertclicked = 0;
  // The element painted as the control's background; null for none.
  const YStyleElement* element = nullptr;
};

class YTexturedStyle : public YBaseStyle {
 public:
  // Replaces the library by one read from the stream; a failed read leaves the style
  // without resources and passes the error on.
  void LoadResources(YStream& stream);
  // Takes the library over; from then on LoadStyle keeps it.
  void SetResources(std::unique_ptr<YResourceLibrary> given);
  void SaveResources(YStream& stream) const;
  // The resource "ystyle" of the program's embedded library; without one (or when it does
  // not read) the style is applied from empty settings, which finds a style file.
  void LoadDefaultResources();
  // Reads the program's "ystyle" resource as the library; false when there is none or it
  // does not read (the style is then without resources).
  bool LoadEmbeddedResources();
  YResourceLibrary& GetResources() const;

  // The folder of the style files: stylesFolder.
  using YBaseStyle::GetStylesFolder;
  YString GetStylesFolder() const { return stylesFolder; }
  // The names of the "ystyle" files of the folder, sorted, without their extension.
  void ListStyles(YStringArray& out) const override;
  // Opens the definition the settings name, else "Neon", else the first style file of the
  // folder, else the program's "ystyle" resource, and applies the settings onto it.
  void LoadStyle(YXmlItem& settings);
  // A new style that reads its definitions where this one does (the same styles folder and
  // owner, the same library when it was given); its settings come afterwards.
  YStyle* Clone() override;
  // The colour settings window for requester, made (not shown) by the maker the program
  // installed; null without one. The window lives above the GUI, so it is handed in.
  using ColorSettingsMaker = YControl* (*)(YControl* requester, YTexturedStyle* style);
  static ColorSettingsMaker& InstalledColorSettingsMaker();
  YControl* ShowColorSettings(YControl* requester) override;
  void ApplySettings(YXmlItem& settings) override { LoadStyle(settings); }
  void SaveSettings(YXmlItem& item) const override;
  bool SettingsMatch(YXmlItem& settings) override;
  // The variant of this style for a window scale: this style at its own scale, else a
  // variant made once per scale from the same definition with "Resize" adjusted, and kept.
  // A variant that cannot be made gives this style. Variants die with a new definition.
  YTexturedStyle* GetStyleForScale(double windowScale, double defaultScale);
  // The variant for a window scale when it exists (this style at its own scale), else null.
  YTexturedStyle* FindStyleForScale(double windowScale);

  // LoadStyle and LoadDefinition; a named style whose definition cannot be read (a file
  // that parses but lacks a required element) gives way to "Neon", so that a broken style
  // file does not keep every editor from opening.
  void LoadStyleWithFallback(YXmlItem& settings, double defaultScale);

  // Reads the whole definition: the settings on the root, metrics, fonts and colours, then
  // every element into its record, then the table by control type. defaultScale is the
  // window system's. An error ends the reading and reaches the caller.
  void LoadDefinition(double defaultScale);

  // The caption record of a type's frame for a caption size (1 small, 2 normal, 3 large):
  // windows, panels, controls, displays, editors, edits and menus have one; null otherwise.
  const YStyleCaption* FindCaptionRecord(int32_t controlType, int32_t captionSize) const;
  // The frame record of a framed type: windows, panels, controls, displays, editors, edits
  // and menus; null otherwise.
  const YStyleFrame* FindFrame(int32_t controlType) const;
  int32_t GetCaptionHeight(int32_t controlType, int32_t captionSize, bool withoutTopBorder) override;
  // The type's border pair, the same for both kinds.
  YStyleSize GetBorders(int32_t controlType, int32_t borderKind) override;

  // The base rectangles moved by the type's content offsets, and a pressed button's content
  // further by its record's move; a tracker's content is its value field, a knob's the
  // band beside or across its body.
  void GetContentRects(YControl* target, YRect& client, YRect& content) override;
  // Knobs take their body's size, scroll bars and progress bars at least their track's.
  YStyleSize ComputeControlSize(YControl* target, YStyleSize contentSize, int32_t borderKind) override;
  // The knob's size in pixels: its body frame's height.
  int32_t GetKnobSize(const YStyleKnob& record) const;
  // The caption's height, with the bottom border unless the background runs under the
  // caption; twice the bottom border without a caption. The width is the caption panel's
  // minimal width, 0 without a panel.
  YStyleSize GetCaptionSize(YControl* target) override;
  // The caption bar's button built from a caption button, or null.
  YControl* GetCaptionButtonControl(YCaptionButton* button) override;
  // Creates the caption panel of a control with a caption record, then places and fills it.
  void UpdateCaptionPanel(YControl* target) override;
  // Unlinks the caption buttons from their built buttons and deletes the panel.
  void RemoveCaptionPanel(YControl* target) override;

  // ---- painting ----
  // The second colour set applies to the control: its inversion, flipped while pressed
  // where the type's element asks for it.
  bool IsInverted(YControl* target, YVisualState state) override;
  // The inversion of the element the control paints, before it paints.
  void UpdateInversion(YControl* target) override;
  void PrepareControl(YControl* target) override { UpdateInversion(target); }
  // The background of the control's type.
  bool PaintControl(YControl* target, YDrawer& drawer) override;
  bool PaintBackground(YControl* target, YDrawer& drawer) override { return PaintControl(target, drawer); }
  // The glyph column of the check-box record (radio or check) once its glyphs are loaded.
  int32_t GetCheckMarkColumn(YControl* target) override;
  bool PaintsProgressFill(YControl*) override { return progressbar.selector.states[0].loaded != 0; }
  // A frame record's background and the caption strip of the control's caption size.
  void PaintFrame(const YStyleFrame& frame, YControl* target, YDrawer& drawer, const YRect& rect,
                  YVisualState state);
  // The caption text in the caption strip.
  void PaintCaption(YControl* target, YDrawer& drawer);
  // The knob or rotator record for a control inside an enclosing type.
  const YStyleKnob& KnobRecordFor(const YControl* target) const;
  void PaintKnob(const YStyleKnob& record, YDrawer& drawer, YControl* target, YVisualState state);
  // The track, pointer size, value field and the positions of values 0 and 1 for a
  // tracker record in the rectangle (which becomes the track).
  struct TrackerGeometry {
    YRect track;
    int32_t pointerWidth = 0;
    int32_t pointerHeight = 0;
    YRect valueButton;
    int32_t p0 = 0;
    int32_t p1 = 0;
  };
  TrackerGeometry GetTrackerGeometry(const YStyleTracker& record, YRect rect, bool withValueButton);
  // Values outside 0..1 are "none": kNoValue.
  static constexpr double kNoValue = 1.7e308;
  bool PaintTracker(const YStyleTracker& record, YControl* target, YDrawer& drawer, double first,
                    double second, YRect rect, YVisualState state, bool withValueButton);
  double GetTrackerValueAt(YControl* target, int32_t position) override;
  YRect GetTrackerValueButtonRect(YControl* target) override;
  YRect GetVTrackerValueButtonRect(YControl* target) override;
  void GetKnobTextSize(YControl* target, int32_t& width, int32_t& height) override;

  // ---- items ----
  int32_t GetScrollBarCursor(YControl* bar, YPoint point) override;
  void ScrollBarClick(YControl* bar, YControlEvent& event) override;
  void PaintCheckIcon(YDrawer& drawer, int32_t checkState, YRect rect) override;
  void PaintListItem(YControl* target, YDrawer& drawer, YRect rect, int32_t itemFlags,
                     bool highlighted) override;
  void PaintTreeExpander(YControl* target, YDrawer& drawer, YRect rect, int32_t crossX,
                         int32_t crossY, bool dotOnly) override;
  void PaintTreeLine(YControl* target, YDrawer& drawer, int32_t x1, int32_t y1, int32_t x2,
                     int32_t y2) override;
  void PaintTab(YControl* target, YDrawer& drawer, YRect rect, bool selected) override;
  void PaintMenuBarItem(YControl* target, YDrawer& drawer, YRect rect, bool selected,
                        bool enabled) override;
  void PaintSplitter(YControl* target, YDrawer& drawer, YRect rect, int32_t orientation,
                     bool dragging) override;

  // Loads an alpha mask of the library by id, scaled to the style; a missing or broken
  // resource gives an empty mask.
  void LoadMaskResource(YAlphaMask& mask, const YString& id, bool rescale);

  YStyleFrame window, panel, control, display, editor, edit, menu;
  const YStyleFrame* displayRecord = &control;
  const YStyleFrame* editorRecord = &control;
  YStyleElement value, selector;
  const YStyleElement* valueElement = nullptr;
  const YStyleElement* selectorElement = nullptr;
  YStyleButton button, captionbutton;
  YStyleCheckBox radiobutton, checkbox;
  YStyleTracker tracker, vtracker, progressbar;
  // Knobs and rotators; variants 1 to 3 are in controls, in displays and in editors.
  YStyleKnob knobs[4], rotators[4];
  const YStyleKnob* knobRecords[4] = {};
  const YStyleKnob* rotatorRecords[4] = {};
  YStyleScrollBar hscrollbar, vscrollbar;
  YStyleList tabset, menubar;
  YAlphaMask checkIcons[3];  // on, off, grayed
  uint8_t checkIconAlpha = 255;
  YStyleElement listSelector, listSelectedItem, menuSelector, menuSelectedItem;
  int32_t treeInvertLineColor = 0;
  int32_t treeParentCrossOffset = 3;
  YStyleElement splitterVertical, splitterHorizontal;
  YStyleTypeEntry types[kStyleControlTypeCount];

  YString styleName;
  YXmlItem settingsCopy;
  bool resourcesGiven = false;
  double creationScale = 1.0;

 private:
  // A variant reads its owner's library, which outlives it.
  void ShareResources(const YTexturedStyle& source);
  void UseLibrary(std::unique_ptr<YResourceLibrary> next);
  bool TryStyleFile(const YString& name);

  std::unique_ptr<YResourceLibrary> library_;
  std::vector<std::unique_ptr<YTexturedStyle>> scaledVariants_;
};
