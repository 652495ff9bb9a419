#pragma once
// The base of every control and every window of the GUI: a top-level window is a control
// that is its own window. A control owns its children, knows its parent and window, keeps
// its geometry in control and window coordinates, its behaviour flags, its events and its
// keyboard shortcuts. The plug-in core calls only SetEnabled, SetVisible and SetValue.
#include <cstdint>

#include "core/yarray.h"
#include "core/yevent.h"
#include "core/yintlimits.h"
#include "core/ystring.h"
#include "gui/layout/ylayoutlist.h"
#include "gui/window/ytagtable.h"
#include "plugin/ycaption.h"
#include "plugin/ycontrolevent.h"
#include "plugin/ygeometry.h"
#include "plugin/ypresetable.h"

class YCursorImage;
class YCaptionButton;
class YDrawer;
class YFont;
class YModule;
class YNativeWindow;
class YOpenGLWindowDrawer;
class YStyle;
class YWindowsModule;
class YControlPainter;
struct YManualWriter;
class YXmlItem;

// The argument of a control's mouse events: where it happened, in control coordinates.
struct YControlPositionArgs {
  YEventQueue* queue = nullptr;
  void* sender = nullptr;
  void* data = nullptr;
  int32_t x = 0;
  int32_t y = 0;

  void* GetSender() const { return sender; }
};

// The argument of the raw-input event: a copy of the dispatched event, which a handler may
// mark as swallowed (type -1).
struct YRawInputArgs {
  YEventQueue* queue = nullptr;
  void* sender = nullptr;
  YControlEvent* event = nullptr;

  void* GetSender() const { return sender; }
};

// Control types: the index into the keyword table "empty", "nobackground", "window", ... that
// descriptions and styles share; it selects the style's painting.
enum YControlType : int32_t {
  kControlEmpty = 0,
  kControlNoBackground = 1,
  kControlWindow = 2,
  kControlPanel = 3,
  kControlControl = 4,
  kControlDisplay = 5,
  kControlEditor = 6,
  kControlStatic = 7,
  kControlButton = 8,
  kControlCaptionButton = 9,
  kControlCheckBox = 10,
  kControlTracker = 11,
  kControlVTracker = 12,
  kControlRotator = 13,
  kControlKnob = 14,
  kControlHScrollBar = 15,
  kControlVScrollBar = 16,
  kControlEdit = 17,
  kControlSwitcher = 18,
  kControlValue = 19,
  kControlSelector = 20,
  kControlProgressBar = 21,
  kControlTabSet = 22,
  kControlMenu = 23,
  kControlMenuBar = 24,
  kControlTypeCount = 25,
};

// Width and height, or any other pair of lengths.
struct YExtent {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const YExtent&) const = default;
};

// The behaviour and state flags: twelve bytes of one-bit flags. Bits without a name here are
// set and read by other parts of the GUI; the defaults are those of a new control.
struct YControlFlags {
  // byte 1: 0x0E
  uint8_t guiRoot : 1 = 0;
  uint8_t enabled : 1 = 1;
  uint8_t showable : 1 = 1;
  uint8_t visible : 1 = 1;
  uint8_t geometryMarked : 1 = 0;
  uint8_t windowLaidOut : 1 = 0;
  uint8_t relayoutRunning : 1 = 0;
  uint8_t hasNativeWindow : 1 = 0;
  // byte 2: 0x12
  uint8_t spare2_0 : 1 = 0;
  uint8_t tabStop : 1 = 1;
  uint8_t popup : 1 = 0;
  uint8_t windowActive : 1 = 0;
  uint8_t closeOnEscape : 1 = 1;
  uint8_t collapsable : 1 = 0;
  uint8_t collapseFitsWindow : 1 = 0;
  uint8_t grewWindowX : 1 = 0;
  // byte 3: 0x0C
  uint8_t grewWindowY : 1 = 0;
  uint8_t layoutPlaced : 1 = 0;
  uint8_t layoutSaveRatioX : 1 = 1;
  uint8_t layoutSaveRatioY : 1 = 1;
  uint8_t keptOnRebuild : 1 = 0;
  uint8_t geometryValid : 1 = 0;
  uint8_t autoMinimalWidth : 1 = 0;
  uint8_t autoMinimalHeight : 1 = 0;
  // byte 4: 0xC0
  uint8_t ratioFromMinimalSize : 1 = 0;
  uint8_t minimalSizeFixed : 1 = 0;
  uint8_t minimalSizeValid : 1 = 0;
  uint8_t ignorePlasticFlags : 1 = 0;
  uint8_t widthFromMinimal : 1 = 0;
  uint8_t heightFromMinimal : 1 = 0;
  uint8_t autoSize : 1 = 1;
  uint8_t minimalSizeFromChildren : 1 = 1;
  // byte 5: 0x01
  uint8_t minimalSizeFromLayouts : 1 = 1;
  uint8_t clientNoOffset : 1 = 0;
  uint8_t overlayControl : 1 = 0;
  // Has no look of its own: the style leaves its inversion alone.
  uint8_t transparent : 1 = 0;
  uint8_t plastic : 1 = 0;
  uint8_t plasticAdaptSize : 1 = 0;
  uint8_t partOfParent : 1 = 0;
  uint8_t stripExempt : 1 = 0;
  // byte 6: 0x23
  // Lets the style's "EnableUpperCase" setting turn the control's font to capitals.
  uint8_t upperCase : 1 = 1;
  // What upperCase is while the style paints the control's caption.
  uint8_t captionUpperCase : 1 = 1;
  uint8_t parentDrawn : 1 = 0;
  uint8_t mouseTransparent : 1 = 0;
  uint8_t hotTracking : 1 = 0;
  uint8_t showsPressed : 1 = 1;
  // The style's inversion of the control (its second colour set), and the copy the
  // control base takes of it right after the style updated it.
  uint8_t styleHint : 1 = 0;
  uint8_t savedStyleHint : 1 = 0;
  // byte 7: 0x6A
  // Set by a control to turn the style's inversion of it over (a pressed look, say); the
  // style shows the second colour set when this and styleHint differ.
  uint8_t secondInversion : 1 = 0;
  uint8_t drawerHint : 1 = 1;
  uint8_t fullRepaint : 1 = 0;
  uint8_t helpKeys : 1 = 1;
  uint8_t useParentHelp : 1 = 0;
  uint8_t inParentHelp : 1 = 1;
  // The HTML manual writes a section for the control; cleared for a control whose
  // multiparameter is left out of the documentation.
  uint8_t manualEntry : 1 = 1;
  uint8_t helpRoot : 1 = 0;
  // byte 8: 0x01
  uint8_t showSubControlHelp : 1 = 1;
  // A resizable window that shows the size grip in its lower right corner.
  uint8_t sizeGrip : 1 = 0;
  uint8_t leftPressed : 1 = 0;
  uint8_t middlePressed : 1 = 0;
  uint8_t rightPressed : 1 = 0;
  uint8_t clickable : 1 = 0;
  uint8_t popupOpen : 1 = 0;
  uint8_t confirmClose : 1 = 0;
  // byte 9: 0x03
  uint8_t acceptsInput : 1 = 1;
  uint8_t enablesChildren : 1 = 1;
  uint8_t followsParentEnabled : 1 = 0;
  uint8_t hovered : 1 = 0;
  uint8_t windowDragActive : 1 = 0;
  uint8_t noCaptureOnPress : 1 = 0;
  uint8_t toolWindow : 1 = 0;
  uint8_t modeless : 1 = 0;
  // byte 10: 0xF8
  uint8_t embedded : 1 = 0;
  uint8_t moving : 1 = 0;
  uint8_t shown : 1 = 0;
  uint8_t resizableX : 1 = 1;
  uint8_t resizableY : 1 = 1;
  uint8_t resizableFromPlastic : 1 = 1;
  uint8_t movable : 1 = 1;
  uint8_t moveFromCaption : 1 = 1;
  // byte 11: 0x51, closeWhenDeactivated from the GUI-wide setting
  uint8_t moveToScreenCenter : 1 = 1;
  uint8_t activateOnMouse : 1 = 0;
  uint8_t childOfOwner : 1 = 0;
  uint8_t closeWhenDeactivated : 1 = 0;
  uint8_t spare11_4 : 1 = 1;
  uint8_t acceptsDroppedFiles : 1 = 0;
  uint8_t autoSaveState : 1 = 1;
  uint8_t saveOnlyIfAccepted : 1 = 0;
  // byte 12: 0x0F; the last two bits are kept by a reset
  uint8_t saveWindowPos : 1 = 1;
  uint8_t saveWindowSize : 1 = 1;
  uint8_t enableSaveState : 1 = 1;
  uint8_t saveSubControlState : 1 = 1;
  uint8_t stateLoaded : 1 = 0;
  uint8_t positionRestored : 1 = 0;
  uint8_t kept12_6 : 1 = 0;
  uint8_t kept12_7 : 1 = 0;

  // Byte i (0 to 11) as bits 0 to 7, for state files and tests.
  uint8_t GetByte(int32_t index) const;
};

// A collapsed state that several controls may share: each control points at the byte in
// effect, its own one or another control's.
struct YCollapsedState {
  uint8_t own = 0;
  uint8_t* current = &own;
  uint8_t explicitValue = 1;

  YCollapsedState() = default;
  YCollapsedState(const YCollapsedState&) = delete;
  YCollapsedState& operator=(const YCollapsedState&) = delete;
  bool Get() const { return *current != 0; }
};

// A request of SetCollapsed: bind to a shared byte, store a value, or go back to the own byte.
struct YCollapseRequest {
  enum Kind : uint8_t { kValue, kBind, kOwn };
  Kind kind = kValue;
  uint8_t value = 0;
  uint8_t* shared = nullptr;

  static YCollapseRequest Value(bool collapsed) { return {kValue, collapsed ? uint8_t{1} : uint8_t{0}, nullptr}; }
  static YCollapseRequest Bind(uint8_t* byte) { return {kBind, 0, byte}; }
  static YCollapseRequest Own() { return {kOwn, 0, nullptr}; }
};

class YControl;

// Fires the control's change event at once with the control as sender; true when a handler
// ran to completion. Never throws.
bool ExecuteOnChange(YControl* control);

class YControl : public YEventReceiver, public YPresetable {
 public:
  // A control under parent, or a top-level window when parent is the GUI root. A null
  // parent throws: the GUI root stands for the absence of one.
  YControl(YControl* parent, const YString& name);
  // Fires destroyEvent, releases every pointer the tree and the window hold to the control,
  // leaves its parent and deletes its children.
  ~YControl() override;
  YControl(const YControl&) = delete;
  YControl& operator=(const YControl&) = delete;

  // The GUI root: the parent whose children become top-level windows.
  static YControl* MakeGuiRoot();

  // ---- what the plug-in core calls ----

  // Nothing when unchanged; otherwise repaints and follows on linkedControl. Disabling a
  // control on the focus path moves the focus to the next control of the ring that can
  // take it.
  virtual void SetEnabled(bool enabled);
  // A control that is not showable never becomes visible.
  virtual void SetVisible(bool visible);
  // The same, true when the visible flag changed.
  bool ChangeVisible(bool visible);
  // Shows a normalized value; a control without a value ignores it.
  virtual void SetValue(double normalized);

  // ---- the operations controls override ----

  virtual void ReleaseStyleResources();
  virtual YExtent GetMinimalSize() { return {}; }
  // Computes the plastic size; a control that does not offer it throws.
  virtual YExtent ComputePlasticSize(YExtent available);
  virtual void OnWindowResized(YExtent oldSize, YExtent newSize);
  virtual void GetVisualState(uint8_t& state);
  virtual bool PaintBackground(YDrawer& drawer);
  virtual void Paint(YDrawer& drawer);
  virtual void Invalidate();
  virtual void Actualise() { Invalidate(); }
  // Actualise as an event handler (a bound parameter's Changed).
  void ActualiseOnEvent(YEventArgs* args) {
    static_cast<void>(args);
    Actualise();
  }
  virtual int32_t PreProcessEvent(YControl* target, YControlEvent& event);
  virtual int32_t ProcessGlobalEvent(YControlEvent& event);
  virtual int32_t ProcessEvent(YControlEvent& event);
  virtual void OnCollapsedChanged(const YCollapseRequest& request);
  // Puts the control and its subtree into their default look before manual screenshots:
  // expanded, enabled, children enabled with it, no state saving, no closing on deactivation.
  virtual void PrepareForManual();
  // The manual walk's turn of a control that is not an entry of its parent's section (and
  // of every control once its own section is written): editors that own sub-windows export
  // them here. The base writes nothing.
  virtual void WriteManualSection(YManualWriter& writer) { static_cast<void>(writer); }
  // Drag and drop: the base asks the parent with the same arguments, false without one.
  virtual bool DragOver(YControl* source, const YString& text, YPoint position);
  virtual bool Drop(YControl* source, const YString& text, YPoint position);
  // Told to the source once the drag ended; target is null when it was cancelled.
  virtual void EndDrag(YControl* target, const YString& text, YPoint position, bool accepted);
  virtual YRect ConstrainWindowSize(YRect proposed) { return proposed; }
  virtual int32_t GetResizingBorderSize() { return resizeBorderSize; }
  // Whether the window may close: at once without confirmClose.
  virtual bool QueryClose();
  // Closing needs a native window, which only the window system's controls have: the base
  // does nothing.
  virtual void CancelWindow() {}
  virtual void CloseWindow(int32_t result) { static_cast<void>(result); }
  // Files dropped from the desktop; the base asks the parent, false without one.
  virtual bool AcceptFiles(const YStringArray& files);
  // A window was closed: the base posts closeEvent with the control as sender and data.
  virtual void OnClose();

  // ---- tree ----

  // Moves the control under another parent (null: it becomes its own window).
  void SetParent(YControl* newParent);
  // Deletes the children from index first on (keeping those keptOnRebuild when first is not
  // 0); true when the focused control was among them.
  bool DeleteChildren(int32_t first = 0);
  // Stable by ascending order.
  void SortChildren();
  int32_t CountDescendants() const;
  bool IsWindow() const { return window == this; }
  bool IsFocused() const { return window != nullptr && window->focusedControl == this; }
  void PropagateWindow();
  bool PropagateAcceptFiles();
  int32_t GetChildCount() const { return children.GetCount(); }
  YControl* GetChild(int32_t index) const { return children[index]; }
  // Whether ancestor is this control or one of its ancestors.
  bool IsDescendantOf(const YControl* ancestor) const;

  // ---- styles ----

  // The window's style, else the style of the GUI module the control belongs to, else the
  // process-wide default style (what controls outside any module paint with).
  YStyle* GetStyle() const;
  // The process-wide default style; null for none.
  static YStyle* GetDefaultStyle();
  static void SetDefaultStyle(YStyle* defaultStyle);
  // The window whose modal loop runs now; null for none. While one runs, only it takes
  // mouse input and the activation.
  static YControl* GetModalWindow();
  static void SetModalWindow(YControl* modalWindow);
  void SetStyle(YStyle* newStyle);
  void SetStyleFrom(YControl* other);
  void Restyle();

  // ---- state ----

  bool IsEffectivelyEnabled() const;
  // Visible together with every ancestor.
  bool IsShown() const;
  void SetCollapsed(const YCollapseRequest& request);
  void ToggleCollapsed();
  bool IsCollapsed() const { return collapsed.Get(); }
  // The displayed size: while collapsed, the larger of the width and the collapsed width,
  // and the collapsed height.
  int32_t GetDisplayedWidth() const;
  int32_t GetDisplayedHeight() const;
  bool IsDisplayable() const { return GetDisplayedWidth() > 0 && GetDisplayedHeight() > 0; }
  // Joins the ring of controls that share other's collapsed state.
  void LinkCollapsedWith(YControl* other);
  // False without a native window.
  bool IsNativeVisible() const;
  // The first owned window that is a visible popup, searched depth first.
  YControl* FindVisiblePopup();
  // Neither the window nor the windows that own it through popups are embedded in a
  // foreign window: only such a window can be minimized.
  bool IsFreeStanding() const;

  // Links the window and all its descendants into the focus ring, in depth-first pre-order.
  void BuildFocusRing();

  // ---- geometry ----

  // Where a child's origin lies in this control's coordinates.
  YPoint GetChildOrigin(const YControl* child) const;
  // Writes windowPosition and visibleRect into the subtree from the positions, sizes and
  // client rectangles set on it (the layouts set those).
  void UpdateWindowPositions();

  // ---- descriptions (ycontrol_description.cpp) ----

  // Reads the attributes every control understands, then builds the children and layouts
  // of the element's sub-elements through the GUI type registry.
  virtual void LoadDescription(const YXmlItem& element);
  // Writes "ControlStructure_<name>.xml" into the private temporary folder: the tree with
  // its geometry and flags. The error's message, or empty when it was written.
  YString DumpControlStructure();
  // One control's item of the dump, with its layouts and, recursively, its children.
  void WriteControlStructure(YXmlItem& item);
  // The developer action of a window's caption bar (a middle click on it): only on a
  // window with a native window and with Ctrl and Shift held; with Alt as well the
  // control-structure dump (an error shows in the warning box), without it the manual page
  // export of the window. True when one of them ran.
  bool DebugCaptionClick();

  // ---- the sizing and geometry pass (ycontrol_sizing.cpp) ----

  // The minimal sizes of the subtree, bottom-up, and the auto sizes that follow from them.
  void ApplyStyle();
  // Raises (width, height) to a size of the plastic content whose aspect comes closest to
  // the screen's (its work area's smaller side over its height, times aspectFactor), found
  // between the content's minimal size and one that fills the screen. Nothing without a
  // window system or with an empty work area.
  void ComputeAdaptedSize(int32_t& width, int32_t& height);
  // Sizes the subtree again without relaying out meanwhile; with grow, never smaller.
  void RestyleAndGrow(bool grow);
  // Every layout-placed auto-sized control of the subtree back to size (0, 0).
  void ResetAutoSizes();
  // The control's own rectangles and window position, its layouts' placing of its children.
  virtual void UpdateGeometry();
  void ComputeClientArea();
  // UpdateGeometry of the control and its visible descendants, once the window is laid out.
  void UpdateGeometryTree();
  void ClearLayouts();
  // Bit 0: the control can stretch in x, bit 1 in y.
  virtual uint8_t GetPlasticFlags();
  // A control class's last word on its minimal outer size.
  virtual void AddDecorationSize(YExtent& total) { static_cast<void>(total); }

  // ---- painting ----

  void InvalidateRect(YRect rect);
  bool MarkDirtyRect(YRect rect);
  bool MarkWholeDirty();
  void FlushPendingPaint();
  void RedrawWindowNow();
  // Repaints the control at once, in a laid-out window only: invalidated, then its window's
  // pending paint flushed and the window system asked to update it.
  void RedrawNow();
  void PerformPaintDispatch();
  void PrepareDirtyClip(const YRect* parentClip);
  void PaintTree();
  // Installs a window painter (owned from here on), replacing the previous one.
  void SetPainter(YControlPainter* newPainter);
  YControlPainter* GetPainter() const { return painter; }
  // Attaches the native window of a top-level window (null detaches it) and sets
  // hasNativeWindow; a window without a painter gets one in full-repaint mode.
  void AttachNativeWindow(YNativeWindow* native);
  YNativeWindow* GetNativeWindow() const;
  // The window system made an OpenGL drawer for this window: a new painter replaces the
  // previous one, and the window repaints everything unless the drawer keeps its frame.
  void AttachOpenGLDrawer(YOpenGLWindowDrawer* openGLDrawer);

  // ---- events ----

  int32_t DispatchEvent(YControlEvent& event);
  int32_t SendEvent(YControlEvent& event) { return DispatchEvent(event); }
  int32_t HandleEvent(YControlEvent& event, bool forwardToWindow);
  void ForwardEventTo(YControl* target, YControlEvent& event);
  YControl* FindChildAt(YPoint point, bool mouseOnly) const;
  YControl* FindNextSiblingAt(YPoint point, bool mouseOnly) const;
  YControl* FindControlAt(YPoint point, bool mouseOnly);
  void MouseEnter();
  void MouseLeave();
  void UpdateHover(YPoint point, YControl* child);
  void ReleaseMouseOnLeave();
  void SetMouseCapture();
  void ReleaseMouseCapture();
  void UpdateMouseCursor(YPoint local);
  void UpdateCursor();
  // Cursor number at a point of the control, and the picture to show for it when the
  // control has one of its own (description, null on entry); without one the style's
  // picture of the number is shown. -1 without a picture passes the question to the next
  // sibling.
  virtual int32_t GetCursorAt(YPoint point, const YCursorImage*& description);
  // Controls that see the window's unhandled events first.
  void AddGlobalHandler(YControl* handler);
  void RemoveGlobalHandler(YControl* handler);

  // ---- focus and activation ----

  bool CanTakeFocus() const;
  int32_t SetFocus();
  void FocusNext();
  void FocusPrevious();
  YControl* ActivateWindow();
  bool AcceptsInputNow();
  void ClearInteraction();
  uint8_t GetModifierKeys() const;
  YPoint GetMousePosition() const;
  YPoint GetLocalMousePosition() const;

  // ---- helpers and properties ----

  void SetClientControl(YControl* control);
  // Brings a control already on screen up to date after a change.
  void Relayout();
  // The layout pass of the control's window: minimal sizes when they are stale, the focus
  // ring, the geometry of every visible control and the native window's rectangle.
  void RelayoutWindow();
  // The names from the top-most named ancestor down, joined with '_', each cut to
  // maxLength characters.
  YString GetNamePath(int32_t maxLength) const;
  // The controlType of the nearest enclosing window, panel, control, display, edit or menu.
  int32_t GetEnclosingControlType() const;
  bool HasCollapseButton() const;
  void SetCaptionType(int32_t type);
  void SetFont(int32_t newFont);
  void SetCaption(const YString& text, int32_t type);
  // A caption made from the caption text, single line and vertically centred.
  YCaptionHandle GetCaptionObject() const { return YCaptionHandle(caption, YCaptionHandle::kValueFlags); }
  const YString& GetCaption() const { return caption; }
  void SetHelp(const YString& text);
  // Stores the size and keeps the window up to date.
  void SetSize(int32_t width, int32_t height);
  // A size of 0 or less on either axis resets the control to its minimal size; otherwise the
  // size raised to the minimal size (a collapsed control keeps its size).
  void SetSizeLimited(int32_t width, int32_t height);
  // The size, fixed: not resizable, and also the minimal size.
  void SetFixedSize(int32_t width, int32_t height);
  // The effective layout border: per axis the larger of the layout border and the style's.
  virtual void ApplyStyleMetrics();
  // The control's colorize colour.
  YColor GetColorization() const { return colorize; }
  // The style's font of the control's font index, and a style colour, for the control in
  // its visual state; null and 0 without a style.
  YFont* GetStyleFont();
  YColor GetStyleColor(int32_t index);
  // Starts a window move or resize by the mouse from a grab point (control coordinates);
  // zone bits 1 left, 2 right, 4 top, 8 bottom.
  virtual void BeginWindowDrag(YPoint grab, uint8_t zone);
  // The drag start and proposed size of a resize by the zone's edges to the point.
  void ComputeDragRect(YPoint point);
  // The distances from the last grab point to the dragged right and bottom edges.
  static YPoint GetGrabOffsets();
  // Tells the painter and the control and its visible descendants that it was hidden.
  void NotifyHidden();
  // Style units of the control's style in pixels; unchanged without a style.
  int32_t ScaleX(int32_t units) const;
  int32_t ScaleY(int32_t units) const;

  // Takes ownership of a caption button shown in the control's caption bar; a button whose
  // colour is not set takes the control's colorize colour.
  void AddPart(YCaptionButton* button);

  // ---- state files and control presets ----

  // Writes the control's state: "collapsed" when collapsable, a top-level window's place,
  // and with saveSubControlState the kept caption buttons and one sub-item per named child
  // with enableSaveState. True when anything was written.
  virtual bool SaveWindowState(YXmlItem& state);
  // Applies a state item. A collapsable control without "collapsed" expands; other missing
  // attributes and sub-items leave their state as it is, except that a saved child without
  // a sub-item refreshes its values.
  virtual void LoadWindowState(const YXmlItem& state);
  // Asks every named child with enableSaveState to re-read its values; value controls
  // re-read their bound values.
  virtual void RefreshValues();
  // The module whose per-user data folder holds the windows' state files; null: none. The
  // first GUI module to start names itself.
  static void SetStateModule(const YModule* module);
  static const YModule* GetStateModule();
  // "Window_{name}.winstate" in the state module's per-user data folder; empty without one.
  YString GetStateFilePath() const;
  // Writes the window's state file: 0 on success, 1 when it failed (nothing throws).
  int32_t SaveControlState();
  // Reads the window's state file and applies it: false when applied, true when the file
  // is missing or unreadable (the window keeps its state).
  bool LoadStateAtFirstLayout();
  // The control form of a preset: the preset's own saving (its name), then the control's
  // state under the sub-item "state", sub-controls included. False when the naming failed.
  bool SaveState(YXmlItem& preset, int32_t number, YControl* owner, bool skipPrompt,
                 const YString& presetName);
  // Applies the "state" sub-item of a preset without moving, resizing, collapsing or
  // expanding the control, then brings it up to date on screen.
  bool LoadState(YXmlItem& preset);
  using YPresetable::LoadPreset;
  using YPresetable::SavePreset;
  bool SavePreset(YXmlItem& element, int32_t number, YControl* owner, bool skipPrompt,
                  const YString& presetName) override {
    return SaveState(element, number, owner, skipPrompt, presetName);
  }
  bool LoadPreset(YXmlItem& tree, YControl* owner) override {
    static_cast<void>(owner);
    return LoadState(tree);
  }

  // ---- drag and drop ----

  // Starts the one in-GUI drag; the text describes what is dragged and travels with it.
  static void StartDragDrop(YControl* source, const YString& text);
  // The release on this control ends the drag: the drop, then the source's EndDrag.
  void FinishDragDrop(YControlEvent& event);
  static YControl* GetDragSource();
  static const YString& GetDragText();
  // Files dropped on this window from the desktop go to the control under the pointer or
  // its nearest ancestor that takes files.
  bool DropFiles(const YStringArray& files);

  // ---- members ----

  YControlFlags flags;
  int8_t order = 0;
  YString name;
  YStyle* style = nullptr;
  // The GUI module the control belongs to, taken from its parent; null outside any module.
  YWindowsModule* guiModule = nullptr;
  YArray<YControl*> children;
  YControl* window = nullptr;
  YArray<YControl*> globalHandlers;
  YControl* parent = nullptr;
  YControl* nextInRing = nullptr;
  YControl* previousInRing = nullptr;

  YPoint position;
  YExtent size;
  YExtent minimalSize;
  YExtent maximalSize{kNoLimit, kNoLimit};
  YExtent minimalClientSize;
  YExtent collapsedSize;
  YExtent offset;
  YPoint windowPosition;
  YRect contentRect;
  YRect clientRect;
  YRect fullClientRect;
  YRect visibleRect;
  float aspectFactor = 1.0f;
  YCollapsedState collapsed;
  YControl* collapseLink = nullptr;
  int32_t layoutData = 0;
  YExtent layoutRatio{100, 100};
  YExtent layoutBorder;
  YExtent effectiveLayoutBorder;
  YControl* clientControl = nullptr;
  uint8_t layoutPlacement = 1;

  // Paint state: pending and clip rectangles of the control, the window's dirty state.
  YRect pendingRect;
  uint8_t pendingFlag = 0;
  YRect paintClip;
  uint8_t paintFlag = 0;
  YRect dirtyRect;
  uint8_t dirtyFlag = 0;

  YString caption;
  int32_t captionType = 0;
  int32_t controlType = kControlControl;
  int32_t font = 0;
  uint8_t captionButtons = 31;
  YColor colorize = 0x808080;
  YString help;
  // The caption buttons, owned, in the order added.
  YArray<YCaptionButton*> parts;

  YEvent<YControlPositionArgs> clickEvent;
  YEvent<YControlPositionArgs> rightClickEvent;
  YEvent<YControlPositionArgs> middleClickEvent;
  YEvent<YControlPositionArgs> pressEvent;
  YEvent<YControlPositionArgs> doubleClickEvent;
  YEvent<YControlPositionArgs> rightDoubleClickEvent;
  YEvent<YControlPositionArgs> middleDoubleClickEvent;
  YEvent<YEventArgs> changeEvent;
  YEvent<YEventArgs> immediateEvent;
  YEvent<YEventArgs> closeEvent;
  YEvent<YEventArgs> destroyEvent;
  // Run at once after the control's window state was loaded.
  YEvent<YEventArgs> stateRestoredEvent;
  // A window's own: run at once when value controls inside it went back to their defaults.
  YEvent<YEventArgs> valuesChangedEvent;
  YEvent<YRawInputArgs> rawInputEvent;
  YShortcutTable shortcuts;
  // What others file on the control: a window system its window data, a bound parameter
  // itself under kTagParameter (YParameter::AttachControl), a builder the numbers its
  // handlers read back (the multiparameter of a trigger switch, say).
  YTagTable<16> tags;
  // Where a bound value's probe starts: the third entry.
  static constexpr int32_t kFirstValueEntry = 2;
  // The parameter filed under kTagParameter, or null.
  void* GetAttachedValue() const { return tags.FindReference(kTagParameter, kFirstValueEntry); }

  YControl* focusedControl = nullptr;
  YControl* focusChild = nullptr;
  YControl* linkedControl = nullptr;
  YControl* hoverChild = nullptr;
  YControl* captureChild = nullptr;
  int32_t modalResult = 0;
  YControl* ownerWindow = nullptr;
  YArray<YControl*> ownedWindows;
  int8_t resizeBorderSize = 24;
  uint8_t resizeZone = 0;
  YPoint dragStart;
  YExtent proposedSize;

  // The layouts that place this control's children, owned, in the order they act, and the
  // link to the layout that places this control. Declared last, so they go first when the
  // control dies: the link tells its layout, the list deletes the layouts.
  YLayoutList layouts;
  YLayoutLink ownerLayout;

 protected:
  // The place of a top-level window in its state (position, size, maximized), which only
  // controls with a native window have: the base writes and restores nothing. Loading
  // answers whether the place was restored.
  virtual bool SaveWindowPlace(YXmlItem& state) {
    static_cast<void>(state);
    return false;
  }
  virtual bool LoadWindowPlace(const YXmlItem& state) {
    static_cast<void>(state);
    return false;
  }

  // A standalone top-level control, for the window controls whose state a window system
  // keeps.
  YControl();

 private:
  void ResetAttributes(const YString& newName);
  void LeaveParent();
  void RestyleStep();
  void ReleaseCaptureBelow();
  void ClearPointersTo(YControl* dying);
  static void UnlinkFromRing(YControl* control);
  void PreReactions(YControlEvent& event);
  void PostReactions(YControlEvent& event);
  void PostPositionEvent(YEvent<YControlPositionArgs>& event, YPoint windowPoint);
  bool ContentContains(YPoint windowPoint) const;
  YControlEvent MakeEvent(int32_t type, void* sender) const;
  int32_t DispatchMouse(YControlEvent& event);
  int32_t DispatchKey(YControlEvent& event);
  int32_t Tail(YControlEvent& event, int32_t result);
  void ShowHelpAt(YPoint point);
  // The context menu "Help" of a right click; choosing it shows the control's help.
  void OfferHelpMenu();
  static void ForgetDragControl(YControl* dying);

  YControlPainter* painter = nullptr;
  YNativeWindow* nativeWindow = nullptr;
};
