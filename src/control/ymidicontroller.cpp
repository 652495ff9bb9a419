/*
 * Maps a MIDI source onto a normalized parameter value and keeps the settings that govern the
 * mapping. The constructor prepares the setting parameters, Transfer loads or stores them,
 * GetSource tells which source number applies, and MapRange turns a position into an output by the
 * chosen range mode. Transfer starts with TransferControllerTarget, which resolves the stored
 * target name into targetIndex, the same member that Value and MaxValue are bound to. The texts of
 * the source items are built once, on first use, and shared between controllers.
 */
#include "control/ymidicontroller.h"

#include <array>
#include <string>

#include "io/yarchivefields.h"
#include "io/yxmlitem.h"
#include "plugin/yaudioplugin.h"

namespace {

// The bounds are inclusive and tested in rising order, so each test needs only its upper end: 64
// fails n <= 63, passes n <= 69 and gives "Pedals".
const char* GroupWord(int32_t n) {
  if (n <= 13) return "Global";
  if (n <= 31) return "User";
  if (n <= 63) return "X";
  if (n <= 69) return "Pedals";
  if (n <= 90) return "Synth";
  if (n <= 95) return "Effects";
  if (n <= 119) return "Utility";
  return "Action";
}

// Gives null for a number without an entry, such as 3 or 9; ItemTable then leaves the text at
// group and number, as in "Global 003".
const char* ControllerName(int32_t n) {
  static constexpr std::pair<int32_t, const char*> kNames[] = {
      {0, "Bank select"},     {1, "Modulation wheel"}, {2, "Breath controller"},
      {4, "Foot controller"}, {5, "Glide time"},       {6, "Data entry"},
      {7, "Volume"},          {8, "Balance"},          {10, "Panorama"},
      {11, "Expression"},     {12, "Effect 1"},        {13, "Effect 2"},
      {16, "Knob 1"},         {17, "Knob 2"},          {18, "Knob 3"},
      {19, "Knob 4"},         {20, "Knob 5"},          {21, "Knob 6"},
      {22, "Ctrl 1"},         {23, "Ctrl 2"},          {24, "Ctrl 3"},
      {25, "Ctrl 4"},         {26, "Ctrl 5"},          {27, "Ctrl 6"},
      {28, "Ctrl 7"},         {29, "Ctrl 8"},          {30, "Ctrl 9"},
      {31, "Ctrl 10"},        {64, "Sustain"},         {65, "Portamento"},
      {66, "Sostenuto"},      {67, "Soft pedal"},      {68, "Legato"},
      {69, "Hold 2"},         {70, "Sound variation"}, {71, "Resonance"},
      {72, "Release time"},   {73, "Attack time"},     {74, "Cut-off"},
      {75, "Control 1"},      {76, "Control 2"},       {77, "Control 3"},
      {78, "Control 4"},      {79, "Control 5"},       {80, "Tone 1"},
      {81, "Tone 2"},         {82, "Tone 3"},          {83, "Tone 4"},
      {84, "Tone 5"},         {85, "Tone 6"},          {86, "Tone 7"},
      {87, "Tone 8"},         {88, "Tone 9"},          {89, "Tone 10"},
      {90, "Tone 11"},        {91, "Reverb"},          {92, "Tremolo"},
      {93, "Chorus"},         {94, "Detune"},          {95, "Phaser"},
      {120, "All sound off"}, {121, "All controllers off"}, {122, "Local control"},
      {123, "All notes off"}, {124, "off"},            {125, "on"},
      {126, "Mono on"},       {127, "Poly on"},
  };
  for (const auto& [number, text] : kNames) {
    if (number == n) return text;
  }
  return nullptr;
}

struct ItemTable {
  ItemTable() {
    static const char* const kSpecial[] = {
        "Special Aftertouch",   "Special Pitch-bend",      "Special Velocity (on & off)",
        "Special Velocity (on)", "Special Note on/off",    "Special Note index",
        "Special Note index (on)"};
    for (int32_t n = 0; n < 128; ++n) {
      std::string number = std::to_string(n);
      // Pads the number to three digits: 7 gets two zeros, 127 none. As n stays below 128, the
      // unsigned 3 - number.size() cannot wrap around.
      std::string text = std::string(GroupWord(n)) + " " + std::string(3 - number.size(), '0') + number;
      if (const char* name = ControllerName(n)) text += std::string(" ") + name;
      texts[n] = text;
    }
    // These fill items 128 to 134, so kSpecial must keep the order of the constants kAftertouch to
    // kNoteIndexOn.
    for (int32_t i = 0; i < 7; ++i) texts[128 + i] = kSpecial[i];
    for (int32_t i = 0; i < YMIDIController::kMainCount; ++i) {
      texts[YMIDIController::kMain1 + i] = "Main " + std::to_string(i + 1);
    }
    // The pointers are taken only once every text is final, since assigning to a string can move
    // its characters. A copied table would still point into the original's strings.
    for (int32_t i = 0; i < YMIDIController::kItemCount; ++i) pointers[i] = texts[i].c_str();
  }
  std::array<std::string, YMIDIController::kItemCount> texts;
  std::array<const char*, YMIDIController::kItemCount> pointers{};
};

double Clamp01(double x) {
  // Written as a negation so that NaN, which fails every comparison, also ends up as 0.
  if (!(x >= 0)) return 0;
  return x > 1 ? 1 : x;
}

double Min3(double a, double b, double c) {
  const double ab = a < b ? a : b;
  return ab < c ? ab : c;
}

}  // namespace

YString ControllerSettingName(int32_t listIndex, const char* word) {
  YString text = YString::FromInteger(listIndex + 1);
  text.Append(YString(" "));
  text.Append(YString::ConstructFromAscii(word));
  return text;
}

bool TransferControllerTarget(YArchive& archive, YSwitchParameter& enabled, YString& name,
                              int32_t& targetIndex, YAudioPlugin* owner) {
  YXmlItem& item = *archive.item;
  // Comes before the name is looked at, so an unassigned controller still stores its Enabled
  // state.
  enabled.TransferBool(archive, YString("Enabled"), enabled.defaultOn != 0);
  if (archive.IsStoring()) {
    if (name.IsEmpty()) return false;
    SetTextAttribute(item, "ParameterName", name);
    return true;
  }
  const YString loaded = yxml::ReadText(item, "ParameterName");
  if (loaded.IsEmpty()) return false;
  name = loaded;
  // A true result on loading means that a name was present, not that it was matched to a row; the
  // name is kept either way. Without an owner the index is -1.
  targetIndex = owner != nullptr ? owner->FindParameterIndexByName(loaded) : -1;
  return true;
}

const char* const* YMIDIController::GetItemTexts() {
  // Built on the first call, once even if several threads arrive together, and alive until the
  // program ends, so the pointers given to SetItems stay valid.
  static const ItemTable table;
  return table.pointers.data();
}

YMIDIController::YMIDIController(YAudioPlugin* plugin, int32_t listIndex) : owner(plugin) {
  const YString unstored("~");
  Enabled.InitializeSwitch(nullptr, ControllerSettingName(listIndex, "Enabled"), unstored, YString(), false);
  Invert.InitializeSwitch(nullptr, ControllerSettingName(listIndex, "Invert"), unstored, YString(), false);
  Value.InitializeController(ControllerSettingName(listIndex, "Value"), 0);
  MaxValue.InitializeController(ControllerSettingName(listIndex, "MaxValue"), 1);
  // Both parameters receive the address of targetIndex rather than its present value, so a
  // controller has to stay at its place in memory.
  Value.Bind(plugin, &targetIndex);
  MaxValue.Bind(plugin, &targetIndex);
  Range.value.min = 0;
  Range.value.max = 1;
  Range.value.def = 1;
  Range.value.inc = 0.00025;
  Range.value.maxinc = 0.0025;
  Range.value.Set(1);
  Range.InitializeFormatted(nullptr, ControllerSettingName(listIndex, "Range"), unstored, YString());
  Controller.SetItems(GetItemTexts(), kItemCount);
  Controller.InitializeChoice(nullptr, ControllerSettingName(listIndex, "Controller"), unstored, YString(), 1);
  Controller.optionsA &= static_cast<uint8_t>(~YValueEvent::kHostVisible);
  // The settings count as the plug-in's for change notices, without being its own list.
  for (YValueEvent* p : {static_cast<YValueEvent*>(&Enabled), static_cast<YValueEvent*>(&Invert),
                         static_cast<YValueEvent*>(&Value), static_cast<YValueEvent*>(&MaxValue),
                         static_cast<YValueEvent*>(&Range), static_cast<YValueEvent*>(&Controller)}) {
    p->owner = plugin;
  }
}

void YMIDIController::Reset() {
  targetIndex = -1;
  ParameterName = YString();
  Enabled.SetOn(Enabled.defaultOn != 0);
  Invert.SetOn(Invert.defaultOn != 0);
  Value.value.SetClamped(Value.value.def);
  MaxValue.value.SetClamped(MaxValue.value.def);
  Range.value.SetClamped(Range.value.def);
  Controller.value.SetStep(Controller.value.def);
  Channel = 0;
  FullRange = kValueToMax;
  Interpolated = true;
  Trigger = false;
  Toggle = false;
}

void YMIDIController::Transfer(YArchive& archive) {
  if (archive.item == nullptr) return;
  if (!TransferControllerTarget(archive, Enabled, ParameterName, targetIndex, owner)) {
    // A load has already read Enabled by now; Reset returns it to its default together with
    // whatever an earlier load left behind. A store changes nothing here.
    if (!archive.IsStoring()) Reset();
    return;
  }
  Value.TransferDoubleValue(archive, YString("Value"), Value.value.def);
  MaxValue.TransferDoubleValue(archive, YString("MaxValue"), MaxValue.value.def);
  Range.TransferDouble(archive, YString("Range"), Range.value.def);
  Invert.TransferBool(archive, YString("Invert"), Invert.defaultOn != 0);
  StoreIntAttribute(archive, "Channel", Channel, 0);
  // Taken as stored: a number outside the list matches no source (GetSource).
  int32_t source = Controller.value.Get();
  StoreIntAttribute(archive, "Controller", source, 1);
  // Setting the value unchecked keeps a number such as 200 as it is, where clamping would turn it
  // into a different, valid source.
  Controller.value.SetUnchecked(source);
  // The mode is not compared with the known ones here; MapRange answers an unknown mode with Value
  // alone.
  StoreIntAttribute(archive, "FullRange", FullRange, kValueToMax);
  StoreBoolAttribute(archive, "Interpolated", Interpolated, true);
  StoreBoolAttribute(archive, "Trigger", Trigger, false);
  StoreBoolAttribute(archive, "Toggle", Toggle, false);
}

int32_t YMIDIController::GetSource(const int32_t* mainTable) const {
  const int32_t item = Controller.value.Get();
  if (item < 0 || item >= kItemCount) return -1;
  if (item < kMain1) return item;
  // Main slots are items 135 to 150, so the index runs from 0 to 15 and a table must hold
  // kMainCount numbers. Item 137 reads mainTable[2].
  return mainTable != nullptr ? mainTable[item - kMain1] : -1;
}

// The first two modes use the signed position s, the others the unsigned u. MaxValue counts only
// in kValueToMax, which in turn ignores Range.
double YMIDIController::MapRange(double s, double u) const {
  const double v = Value.value.Get();
  const double m = MaxValue.value.Get();
  const double r = Range.value.Get();
  double out = v;
  switch (FullRange) {
    case kAroundValue:
      // The swing is cut to the nearer end of 0..1 so that it stays symmetric: Value 0.3 with
      // Range 1 swings by 0.3, from 0 to 0.6.
      out = v + s * Min3(v, 1 - v, r / 2);
      break;
    case kBandOnValue: {
      const double upper = 1 - r / 2;
      // Moves the centre just far enough for the whole band to fit, keeping its width: Value 0.9
      // with Range 0.5 gives centre 0.75 and a band from 0.5 to 1.
      const double centre = r / 2 > (v < upper ? v : upper) ? r / 2 : (v < upper ? v : upper);
      out = centre + s * r / 2;
      break;
    }
    case kUpFromValue:
      // The span ends at 1: Value 0.8 with Range 0.5 leaves 0.2 to travel. The next mode mirrors
      // this towards 0.
      out = v + u * (r < 1 - v ? r : 1 - v);
      break;
    case kDownFromValue:
      out = v - u * (r < v ? r : v);
      break;
    case kValueToMax:
      // A MaxValue below Value reverses the direction: from 0.75 to 0.25, u = 0.5 gives 0.5 and
      // larger u gives less.
      out = v + u * (m - v);
      break;
    default:
      break;
  }
  return Clamp01(out);
}
