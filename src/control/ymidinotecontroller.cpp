/*
 * Turns notes into values of one parameter, by two separate paths. MapNote serves the key and
 * frequency modes, working out a position for the note and blending from Value to MaxValue by it,
 * while MapEvent serves the modes that react to presses, releases or velocity. Both return false
 * when the note is to have no effect, and then leave out untouched. Transfer stores the mode by
 * its text in kModeNames, and shares the handling of the target's name with the MIDI controllers
 * through TransferControllerTarget.
 */
#include "control/ymidinotecontroller.h"

#include <cmath>

#include "control/ymidicontroller.h"

#include "core/ykeywordtable.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"
#include "plugin/yaudioplugin.h"

namespace {

double Clamp01(double x) {
  if (!(x >= 0)) return 0;
  return x > 1 ? 1 : x;
}

// Equal temperament with note 69 at 440 Hz.
double Frequency(double note) { return 440.0 * std::exp2(note / 12.0 - 5.75); }

// The second modulo keeps negative notes within 0..11, as % takes the sign of its left side: -1
// gives -1, then 11.
int32_t PitchClass(int32_t note) { return ((note % 12) + 12) % 12; }

}  // namespace

// Indexed by Mode, so the order must follow the enum. The texts are also what Transfer writes and
// looks up, so rewording one breaks settings already stored.
const char* const YMIDINoteController::kModeNames[kModeCount] = {
    "Key",    "Key (in octave)",      "Linear",   "Logarithmic",   "On/Off", "On/Off (all octaves)",
    "Switch", "Switch (all octaves)", "Velocity", "Velocity (on)", "Velocity (off)"};

YMIDINoteController::YMIDINoteController(YAudioPlugin* plugin, int32_t listIndex) : owner(plugin) {
  const YString unstored("~");
  Enabled.InitializeSwitch(nullptr, ControllerSettingName(listIndex, "Enabled"), unstored, YString(), false);
  Value.InitializeController(ControllerSettingName(listIndex, "Value"), 0);
  MaxValue.InitializeController(ControllerSettingName(listIndex, "MaxValue"), 1);
  // As Bind is given the member's address, the controller must not move in memory.
  Value.Bind(plugin, &targetIndex);
  MaxValue.Bind(plugin, &targetIndex);
  Shift.value.min = -48;
  Shift.value.max = 48;
  Shift.value.inc = 1;
  Shift.value.maxinc = 10;
  Shift.InitializeInt(nullptr, ControllerSettingName(listIndex, "Shift"), unstored, YString(), 0);
  for (YValueEvent* p : {static_cast<YValueEvent*>(&Enabled), static_cast<YValueEvent*>(&Value),
                         static_cast<YValueEvent*>(&MaxValue), static_cast<YValueEvent*>(&Shift)}) {
    p->owner = plugin;
  }
}

void YMIDINoteController::Reset() {
  targetIndex = -1;
  ParameterName = YString();
  Enabled.SetOn(Enabled.defaultOn != 0);
  Value.value.SetClamped(Value.value.def);
  MaxValue.value.SetClamped(MaxValue.value.def);
  Shift.value.Set(Shift.value.def);
  Shift.value.Clamp();
  Mode = kLogarithmic;
  Channel = 0;
  Note = 48;
  NoteMin = 0;
  NoteMax = 127;
  FONR = false;
}

void YMIDINoteController::Transfer(YArchive& archive) {
  if (archive.item == nullptr) return;
  YXmlItem& item = *archive.item;
  const bool storing = archive.IsStoring();
  if (!TransferControllerTarget(archive, Enabled, ParameterName, targetIndex, owner)) {
    // Clears what an earlier load may have left, including the Enabled state just read.
    if (!storing) Reset();
    return;
  }
  Value.TransferDoubleValue(archive, YString("Value"), Value.value.def);
  MaxValue.TransferDoubleValue(archive, YString("MaxValue"), MaxValue.value.def);
  Shift.TransferInt(archive, YString("Shift"), Shift.value.def);
  if (storing) {
    const bool known = Mode >= 0 && Mode < kModeCount;
    SetTextAttribute(item, "Mode", known ? kModeNames[Mode] : "");
  } else {
    static YKeywordTable<kModeCount> modes(kModeNames);
    if (!item.HasAttribute("Mode")) {
      Mode = kLogarithmic;
    } else {
      const int32_t found = modes.Find(item.GetAttribute().ToString());
      // Text that matches no mode becomes kKey, whereas a missing attribute gives kLogarithmic
      // above.
      Mode = found < 0 ? kKey : found;
    }
    // Older settings chose between the two frequency scales with a switch.
    if (item.HasAttribute("Logarithmic")) {
      // Runs after Mode was read and overrides it, so an item holding both attributes ends up in
      // one of the two frequency modes.
      Mode = item.GetAttribute().ToBool() != 0 ? kLogarithmic : kLinear;
    }
  }
  StoreIntAttribute(archive, "Channel", Channel, 0);
  StoreIntAttribute(archive, "Note", Note, 48);
  StoreIntAttribute(archive, "NoteMin", NoteMin, 0);
  StoreIntAttribute(archive, "NoteMax", NoteMax, 127);
  StoreBoolAttribute(archive, "FONR", FONR, false);
}

bool YMIDINoteController::MapNote(int8_t note, double pitchOffset, double& out) const {
  const int32_t n = note;
  // Tests the played note before Shift and the pitch offset are added, so neither can carry a note
  // into or out of the range.
  if (!FONR && (n < NoteMin || n > NoteMax)) return false;
  double d = 0;
  if (Mode == kKeyInOctave) {
    // The twelve pitch classes spread evenly over 0..1: note 60 gives 0, note 66 about 0.545 and
    // note 71 gives 1, whatever the octave.
    d = Clamp01(PitchClass(n) * (1.0 / 11.0));
  } else if (Mode == kKey || NoteMax == NoteMin) {
    // A range of one note: that note and all above it are the top end.
    d = NoteMax == NoteMin ? (n >= NoteMin ? 1 : 0) : Clamp01(static_cast<double>(n - NoteMin) / (NoteMax - NoteMin));
  } else {
    // The mode is not checked with IsKeyMapping: one that belongs to MapEvent would be treated as
    // linear here.
    const double pitch = n + Shift.value.Get() + pitchOffset;
    if (NoteMin == 0 && NoteMax == 127) {
      // With the full note range the scale is fixed in frequency instead of tied to the end notes:
      // both formulas give 0 at 20 Hz and 1 at 20000 Hz. Note 69, at 440 Hz, gives about 0.447 on
      // the logarithmic scale and 0.021 on the linear one.
      d = Mode == kLogarithmic ? std::log10(Frequency(pitch)) / 3 - 0.4336766652213271
                               : std::exp2(pitch / 12 - 5.75) * 0.022022022022022022 - 0.001001001001001001;
    } else {
      const double lo = Frequency(NoteMin);
      const double hi = Frequency(NoteMax);
      const double f = Frequency(pitch);
      // NoteMin and NoteMax differ here, so neither divisor is zero. For the range 48 to 72, pitch
      // 60 gives 0.5 logarithmically but 1/3 linearly, as the frequencies stand as 1, 2 and 4.
      d = Mode == kLogarithmic ? (std::log10(f) - std::log10(lo)) / (std::log10(hi) - std::log10(lo))
                               : (f - lo) / (hi - lo);
      d = Clamp01(d);
    }
  }
  const double v = Value.value.Get();
  const double m = MaxValue.value.Get();
  out = Clamp01(v + (m - v) * d);
  return true;
}

bool YMIDINoteController::MapEvent(bool noteOn, int32_t note, double velocity,
                                   double targetNormalized, double& out) const {
  const double v = Value.value.Get();
  const double m = MaxValue.value.Get();
  const bool inRange = note >= NoteMin && note <= NoteMax;
  switch (Mode) {
    case kOnOff:
    case kOnOffAllOctaves: {
      // The all-octaves form compares pitch classes, so a Note of 48 also answers to 36 and 60.
      // NoteMin and NoteMax play no part in the on/off and switch modes.
      const bool match = Mode == kOnOff ? note == Note : PitchClass(note) == PitchClass(Note);
      if (!match) return false;
      out = noteOn ? m : v;
      return true;
    }
    case kSwitch:
    case kSwitchAllOctaves: {
      const bool match = Mode == kSwitch ? note == Note : PitchClass(note) == PitchClass(Note);
      if (!noteOn || !match) return false;
      // Chooses by the target's present value instead of a stored state, so a change made
      // elsewhere is taken into account. With Value 0 and MaxValue 1, a target at 1 goes to 0 and
      // the next press brings it back.
      out = targetNormalized >= 0.5 ? v : m;
      return true;
    }
    case kVelocity:
    case kVelocityOn:
    case kVelocityOff:
      // FONR has no influence here: velocity modes ignore notes outside the range even when it is
      // on.
      if (!inRange || (Mode == kVelocityOn && !noteOn) || (Mode == kVelocityOff && noteOn)) return false;
      // Not clamped, so velocity is expected in 0..1: with Value 0.2 and MaxValue 1, a velocity of
      // 0.5 gives 0.6.
      out = v + (m - v) * velocity;
      return true;
    default:
      return false;
  }
}
