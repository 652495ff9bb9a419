/*
 * Adds helper panels to a value-entry dialog that turn a picked key, note length or tapped rhythm
 * into text. Each panel reads and writes through the dialog's edit text, so nothing here changes
 * the underlying value. A panel places itself in the dialog's extra panel from its constructor,
 * and asks for a new layout if the dialog is already on screen. The two piano panels also select a
 * key from the current text, once when built and again after window state is loaded.
 */
#include "gui/window/yentrypanels.h"

#include <algorithm>
#include <cmath>

#include "core/ytimer.h"
#include "core/yvalueformat.h"
#include "gui/analysis/ypianokeyboard.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ynotepicker.h"
#include "gui/controls/yselector.h"
#include "gui/controls/ytracker.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/yeditdialog.h"
#include "gui/window/yinformationwindow.h"
#include "plugin/ytransportinfo.h"

namespace {

// All three panel classes are created under this one name, so it does not tell them apart.
constexpr char kPanelName[] = "NoteToFrequency";

// Per length, its triplet, plain and dotted form.
const char* const kNoteValueTexts[YSyncPanel::kNoteValueCount] = {
    "1/128 T", "1/128", "1/128 D", "1/64 T", "1/64", "1/64 D", "1/32 T", "1/32", "1/32 D",
    "1/16 T",  "1/16",  "1/16 D",  "1/8 T",  "1/8",  "1/8 D",  "1/4 T",  "1/4",  "1/4 D",
    "1/2 T",   "1/2",   "1/2 D",   "1 T",    "1",    "1 D",    "2 T",    "2",    "2 D",
    "4 T",     "4",     "4 D",     "8 T",    "8",    "8 D",    "16 T",   "16",   "16 D",
    "32 T",    "32",    "32 D"};
// Notes per whole note of each length: "2" is two whole notes.
constexpr double kDivisors[13] = {128, 64, 32, 16, 8, 4, 2, 1, 0.5, 0.25, 0.125, 0.0625, 0.03125};

// What every entry panel is: drawn by its parent, its help the dialog's, never a tab stop.
void SetPanelFlags(YControl& panel) {
  panel.flags.tabStop = 0;
  panel.flags.parentDrawn = 1;
  panel.flags.useParentHelp = 1;
  panel.flags.helpRoot = 1;
  panel.controlType = kControlEmpty;
}

// A column of its own in the extra panel, and the dialog laid out anew if it shows already.
void PlaceInExtraPanel(YEditDialogWindow* dialog, YControl* panel) {
  (new YSideLayout(dialog->GetExtraPanel(), YSideLayout::kTop))->AddControl(panel);
  panel->layoutData = 0;
}
void RelayoutIfShown(YEditDialogWindow* dialog) {
  // A dialog that is still hidden needs nothing here, as its content is measured before it is run.
  if (dialog->flags.hasNativeWindow != 0 && dialog->flags.visible != 0) dialog->Relayout();
}

YPianoKeyboard* MakePiano(YControl* panel) {
  auto* piano = new YPianoKeyboard(panel, YString("Piano"), YPianoKeyboard::kZoomer);
  panel->SetClientControl(piano);
  return piano;
}

YButton* MakeTextButton(YControl* parent, const char* controlName, const char* text) {
  YCaptionHandle caption;
  MakeTextCaption(caption, text, 24);
  return new YButton(parent, YString::ConstructFromAscii(controlName), caption);
}

}  // namespace

void InstallEntryPanels() {
  YEntryPanelMakers& makers = GetEntryPanelMakers();
  // The makers keep no pointer to the new panel: its constructor attaches it to the dialog's extra
  // panel as its parent.
  makers.noteToFrequency = [](YEditDialogWindow* dialog) { new YNoteToFrequencyPanel(dialog); };
  makers.tempoSync = [](YEditDialogWindow* dialog) { new YSyncPanel(dialog); };
  makers.pianoNote = [](YEditDialogWindow* dialog) { new YPianoNotePanel(dialog); };
}

// ---- YNoteToFrequencyPanel ----

YNoteToFrequencyPanel::YNoteToFrequencyPanel(YEditDialogWindow* owner)
    : YControl(owner->GetExtraPanel(), YString(kPanelName)), dialog(owner) {
  SetPanelFlags(*this);
  piano = MakePiano(this);
  piano->changeEvent.AddHandler(this, &YNoteToFrequencyPanel::OnPianoNote);
  // Needs the piano made above and reads the tuning, still at its initial 440.
  SelectDialogKey();
  YControl* extra = dialog->GetExtraPanel();
  PlaceInExtraPanel(dialog, this);
  YLayout* row = new YSideLayout(extra, YSideLayout::kTop);
  // The tuning and octave controls are children of the extra panel, not of this panel, which holds
  // only the piano.
  tuningButton = new YValueButton(extra, YString("Tuning"), &tuning, false);
  AddControlWithLabel(extra, YString("Tuning"), tuningButton);
  octaveDown = MakeTextButton(extra, "", "Octave down");
  // OnOctave tells the two buttons apart by this counter: below 1 halves the frequency, anything
  // else doubles it.
  octaveDown->counter = -1;
  octaveUp = MakeTextButton(extra, "", "Octave up");
  octaveUp->counter = 1;
  for (YButton* button : {octaveDown, octaveUp}) {
    row->AddControlDefault(button);
    button->buttonClickEvent.AddHandler(this, &YNoteToFrequencyPanel::OnOctave);
  }
  RelayoutIfShown(dialog);
}

// The result is always between 1e-5 and 20000, so the logarithm in SelectDialogKey gets a positive
// number. The negated comparison there also catches NaN, which a plain "less than" would let
// through.
double YNoteToFrequencyPanel::GetDialogFrequency() const {
  const double hertz = ParseFrequency(dialog->GetEditText());
  // A text that is not a number reads as the lowest frequency.
  if (!(hertz >= 1e-5)) return 1e-5;
  return std::min(hertz, 20000.0);
}

void YNoteToFrequencyPanel::SelectDialogKey() {
  // The inverse of the formula in OnPianoNote, the factor being 12 / ln 2. At a tuning of 440, 880
  // Hz is 12 semitones above note 69 and gives 81. The clamp matters at both ends: 1e-5 Hz comes
  // out far below 0 and selects key 0, and 20000 Hz comes out near 135 and selects key 127.
  const double note = std::log(GetDialogFrequency() / tuning.Get()) * 17.31234049066756 + 69;
  SelectKeptInView(*piano, static_cast<int32_t>(std::clamp(std::nearbyint(note), 0.0, 127.0)));
}

void YNoteToFrequencyPanel::OnPianoNote(YEventArgs* args) {
  static_cast<void>(args);
  // Each semitone multiplies by the twelfth root of 2: note 69 gives the tuning itself and note 81
  // twice that. The tuning is read at each pick.
  const double hertz = std::pow(2.0, (piano->GetNote() - 69) / 12.0) * tuning.Get();
  dialog->SetEditText(YString::FromDouble(hertz, 4));
}

void YNoteToFrequencyPanel::OnOctave(YControlPositionArgs* args) {
  const auto* button = static_cast<const YButton*>(args->GetSender());
  // A null sender counts as octave up. The text is rewritten in plain hertz: "2 kHz" reads as
  // 2000, and octave up writes 4000.
  const double factor = button != nullptr && button->counter < 1 ? 0.5 : 2.0;
  dialog->SetEditText(YString::FromDouble(GetDialogFrequency() * factor, 4));
}

void YNoteToFrequencyPanel::LoadWindowState(const YXmlItem& state) {
  YControl::LoadWindowState(state);
  // Runs after the base has loaded its state, so the dialog's text decides which key ends up
  // selected.
  SelectDialogKey();
}

// ---- YSyncPanel ----

YSyncPanel::YSyncPanel(YEditDialogWindow* owner)
    : YControl(owner->GetExtraPanel(), YString(kPanelName)),
      dialog(owner),
      noteValue(nullptr, kNoteValueTexts, kNoteValueCount, kQuarterNote),
      clock(&GetMillisecondTime) {
  SetPanelFlags(*this);
  new YSideLayout(this, YSideLayout::kTop);
  selector = new YSelector(this, YString("Sync"), &noteValue, true);
  AddControlWithLabel(this, YString("Sync"), selector);
  // One row per length, so the triplet, plain and dotted forms each keep their own column.
  selector->gridMode = true;
  selector->columns = 3;
  selector->changeEvent.AddHandler(this, &YSyncPanel::OnNoteValue);
  tapButton = MakeTextButton(this, "Tap", "Tap");
  layouts.GetLast()->AddControlDefault(tapButton);
  tapButton->layoutRatio.x = 0;
  tapButton->minimalClientSize.x = 150;
  tapButton->font = 4;
  tapButton->buttonClickEvent.AddHandler(this, &YSyncPanel::OnTap);
  PlaceInExtraPanel(dialog, this);
  RelayoutIfShown(dialog);
}

void YSyncPanel::PickNoteValue(int32_t index) {
  selector->SetSelection(YBoundInt::Value(index), false);
  // The handler ignores its argument, so null will do.
  OnNoteValue(nullptr);
}

void YSyncPanel::OnNoteValue(YEventArgs* args) {
  static_cast<void>(args);
  const double tempo = GetLastHostTempo();
  // A stopped transport may report tempo 0, and no note has a length then.
  if (!(tempo > 0)) return;
  const int32_t item = noteValue.Get();
  // Keeps the index into kDivisors valid: 39 items in groups of three make its 13 entries.
  if (item < 0 || item >= kNoteValueCount) return;
  // Items run triplet, plain, dotted for each length, so the quotient picks the length and the
  // remainder the form. A whole note is four beats, or 240000 ms divided by the tempo. At tempo
  // 120, item 16 ("1/4") has divisor 4 and gives 500 ms; item 15, the triplet, has 6 and gives
  // about 333.33; item 17, dotted, has 2.67 and gives 750.
  double divisor = kDivisors[item / 3];
  if (item % 3 == 0) divisor *= 1.5;
  if (item % 3 == 2) divisor *= 2.0 / 3.0;
  dialog->SetEditText(YString::FromDouble(240000.0 / (divisor * tempo), 4));
}

void YSyncPanel::OnTap(YControlPositionArgs* args) {
  static_cast<void>(args);
  const uint64_t now = clock();
  // The larger value comes first, since an unsigned difference would wrap if the clock went
  // backwards.
  const uint64_t gap = now >= lastTap ? now - lastTap : lastTap - now;
  // A pause of more than two seconds starts a new series, and this click only marks its beginning.
  if (gap > 2000) {
    firstTap = lastTap = now;
    tapCount = 0;
    return;
  }
  // A click within 10 ms of the last one is a bounce: it counts no interval.
  if (gap >= 10) ++tapCount;
  lastTap = now;
  // Guards the division below when the series holds nothing but its first click and bounces.
  if (tapCount <= 0) return;
  // The mean over the whole series, fraction dropped: clicks at 10000, 10500 and 11010 ms write
  // 500 after the second and 505 after the third.
  YString text = YString::FromInteger(static_cast<int64_t>((now - firstTap) / tapCount));
  text.Append(YString(" ms"));
  dialog->SetEditText(text);
}

// ---- YPianoNotePanel ----

YPianoNotePanel::YPianoNotePanel(YEditDialogWindow* owner)
    : YControl(owner->GetExtraPanel(), YString(kPanelName)), dialog(owner) {
  SetPanelFlags(*this);
  piano = MakePiano(this);
  piano->changeEvent.AddHandler(this, &YPianoNotePanel::OnPianoNote);
  // Needs the piano, so it follows MakePiano.
  SyncWithDialog();
  PlaceInExtraPanel(dialog, this);
  RelayoutIfShown(dialog);
}

void YPianoNotePanel::OnPianoNote(YEventArgs* args) {
  static_cast<void>(args);
  dialog->SetEditText(FormatPickedNote(piano->GetNote()));
}

void YPianoNotePanel::SyncWithDialog() { SyncKeyboardToText(*piano, dialog->GetEditText()); }

void YPianoNotePanel::LoadWindowState(const YXmlItem& state) {
  YControl::LoadWindowState(state);
  // As in the frequency panel, the text has the last word over the loaded state.
  SyncWithDialog();
}
