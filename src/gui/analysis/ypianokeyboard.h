#pragma once
// A row of piano keys, by default the 128 MIDI notes from C-1 to G9. Without a key set it
// edits one selected note, an int it may share with its owner; with a key set, clicks mark
// and unmark keys. It scrolls when the keys do not fit (wheel or border buttons) or fits the
// whole row into its width.
//
// The key rectangles are rebuilt by every paint and serve the hit test, so a click before
// the first paint hits nothing.
#include <cstdint>

#include "core/yarray.h"
#include "gui/controlbase/ycontrol.h"

class YButton;
class YXmlItem;
class YZoomer;

// An int that the keyboard either owns or shares with its owner: current names the int in
// use, the own one when nothing outside is bound.
struct YPianoBoundInt {
  int32_t own = 0;
  int32_t* current = &own;
  bool changed = false;

  int32_t Get() const { return *current; }
};

// What SetNote is given: a value to store (given set, pointer null), an int to share
// (pointer set), or neither (back to the keyboard's own int).
struct YPianoNoteBinding {
  int32_t value = 0;
  int32_t* pointer = nullptr;
  bool given = false;

  static YPianoNoteBinding Value(int32_t note) { return {note, nullptr, true}; }
  static YPianoNoteBinding Bind(int32_t* note) { return {0, note, false}; }
};

class YPianoKeyboard : public YControl {
 public:
  enum Kind : int32_t { kFit = 0, kBorderButtons = 1, kZoomer = 2, kZoomerWithOptions = 3 };

  // Option bits.
  static constexpr uint8_t kOwnsKeySet = 0x01;
  static constexpr uint8_t kOwnsHighlightSet = 0x02;
  static constexpr uint8_t kFitMode = 0x04;
  static constexpr uint8_t kOctaveLabels = 0x08;
  static constexpr uint8_t kKeepSelectionInView = 0x10;
  static constexpr uint8_t kHasZoomer = 0x20;

  // One octave is 112 units wide.
  static constexpr int32_t kOctaveUnits = 112;
  static constexpr int32_t kBorderStep = 55;

  YPianoKeyboard(YControl* parent, const YString& name, int32_t kind);
  ~YPianoKeyboard() override;

  YExtent GetMinimalSize() override;
  uint8_t GetPlasticFlags() override { return 1; }
  void UpdateGeometry() override;
  void Paint(YDrawer& drawer) override;
  int32_t ProcessEvent(YControlEvent& event) override;
  void StoreHelpInfo(YXmlItem& page) const;

  // Selects, shares or releases the note; repaints when anything changed and then, when
  // asked, scrolls the note's key into view.
  void SetNote(const YPianoNoteBinding& binding, bool scrollIntoView);
  void SetNote(int32_t note, bool scrollIntoView) {
    SetNote(YPianoNoteBinding::Value(note), scrollIntoView);
  }
  int32_t GetNote() const { return selectedNote.Get(); }
  void ScrollKeyIntoView(int32_t note);
  void ScrollTo(int32_t target);
  void OnBorderButton(YControlPositionArgs* args);
  void OnZoomIn(YEventArgs* args);
  void OnZoomOut(YEventArgs* args);

  // The label under an octave: its attached name, else "C" and its number.
  YString GetOctaveLabel(int32_t octave) const;
  // The key under a point in control coordinates, or -1.
  int32_t KeyAt(YPoint point) const;
  // Picks the key under the point as a left click does: marks or selects, then the click
  // event.
  void ClickAt(YPoint point);

  YPianoBoundInt scrollPosition;
  YPianoBoundInt selectedNote;
  YPianoBoundInt zoom{1};
  int32_t keyCount = 128;
  int32_t keyHeight = 0;
  int32_t octaveLabelOffset = -1;
  int32_t hoverKey = -1;
  YArray<YRect> upperKeys;
  YArray<YRect> lowerKeys;
  uint8_t* keySet = nullptr;
  uint8_t* highlightSet = nullptr;
  const char* const* octaveNames = nullptr;
  // Style colour ids and fixed colours (used when their alpha is not 0) of marked,
  // highlighted, and marked and highlighted keys.
  int32_t keyColorIds[3] = {2, 4, 3};
  YColor keyColors[3] = {0, 0, 0};
  uint8_t options = 0;
  YZoomer* zoomer = nullptr;
  YButton* leftButton = nullptr;
  YButton* rightButton = nullptr;
  YEvent<YControlPositionArgs> keyClickEvent;

 private:
  // The scaling of style units to pixels of the control's style (none without one).
  int32_t ScaleX(int32_t units) const;
  int32_t ScaleY(int32_t units) const;
  // The left edge of the view in unzoomed pixels: 0 in fit mode.
  int32_t ViewPosition() const;
  // The keys' bottom row: above the label strip when octave labels show.
  int32_t KeysBottom() const;
  // Builds the key rectangles for the current geometry.
  void BuildKeyRects();
  void FireChange();
  // Gives the zoomer the keys' range, the position and the span the width shows at the zoom.
  void UpdateZoomerView(int32_t position);
  void OnZoomerChange(YEventArgs* args);
};
