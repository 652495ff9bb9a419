/*
 * Turns a note length, a note type and optional count and modification into one rate, and saves
 * and loads these settings. The options decide which parameters are set up, which ones enter the
 * rate and which keys are transferred, so they must be the same for all three steps. The rate is a
 * stored result: a changed parameter shows in it only after UpdateRate, which setup, loading and
 * ComputeSyncDuration call themselves.
 */
#include "control/ytemposync.h"

#include <algorithm>
#include <cmath>

#include "io/yarchivefields.h"
#include "io/yxmlitem.h"

namespace {

// The rate comes from the position and not from the text: "1 / 4" is item 9 and gives 2^(9 - 7) =
// 4 cycles per whole note. Each step must therefore stay a halving of the length.
const char* const kLengths[YTempoSync::kLengthCount] = {
    "128", "64", "32", "16", "8", "4", "2", "1", "1 / 2", "1 / 4", "1 / 8", "1 / 16", "1 / 32", "1 / 64", "1 / 128"};
// The labels are shifted by one place, so item 7 reads "1 / 2" here. The rate and the stored
// length still follow the position.
const char* const kAlternativeLengthItems[YTempoSync::kLengthCount] = {
    "64", "32", "16", "8", "4", "2", "1", "1 / 2", "1 / 4", "1 / 8", "1 / 16", "1 / 32", "1 / 64", "1 / 128", "1 / 256"};
// In the order of the factors below, which are looked up with the same index.
const char* const kTypes[4] = {"Straight", "Triplets", "Dotted", "Tuplets"};

// Rate factors of the note types. Three triplets fill the time of two straight notes, and a
// dotted note lasts one and a half straight notes, so its rate is two thirds.
constexpr double kTypeFactors[4] = {1.0, 1.5, 2.0 / 3.0, 1.25};

YString Suffixed(const char* base, const YString& suffix) {
  YString text = YString::ConstructFromAscii(base);
  text.Append(suffix);
  return text;
}

void SetChoice(YChoiceParameter& choice, int32_t index) {
  choice.value.SetUnchecked(index);
  choice.value.Clamp();
}

// A double parameter's value as one attribute written when it differs from def; its
// processing and previous value follow the value in both directions.
template <class P>
void TransferSettled(YArchive& archive, P& parameter, const char* key, double def) {
  parameter.TransferDouble(archive, YString::ConstructFromAscii(key), def);
  parameter.SnapToTarget();
}

}  // namespace

// Fills the choices and computes a first rate, so the object has usable values before
// CreateParameters is called.
YTempoSync::YTempoSync() {
  syncLength.SetItems(kLengths, kLengthCount);
  syncType.SetItems(kTypes, 4);
  UpdateRate();
}

// The options and the name must be set before this call: the options select the parameters and the
// name becomes the suffix of their identifiers.
void YTempoSync::CreateParameters(YAudioPlugin* owner) {
  InitializeSwitch(owner);
  // The two count options stand for one parameter and add 1 together. The default options give two
  // parameters and layout 2; adding kModify makes three and layout 3.
  const int32_t optional = ((options & kPhase) != 0 ? 1 : 0) + (HasCount() ? 1 : 0) +
                           ((options & kModify) != 0 ? 1 : 0);
  switchLayout = (optional == 1 || optional == 3) ? 3 : 2;
  const YString& suffix = name;

  syncLength.SetItems((options & kAlternativeLengths) != 0 ? kAlternativeLengthItems : kLengths,
                      kLengthCount);
  // The default item 9 reads "1 / 4" in the usual list and "1 / 8" in the alternative one.
  syncLength.InitializeChoice(owner, YString("Length"), Suffixed("synclength__", suffix),
                              YString("<name>Length</name> defines the note length to be used."), 9);
  syncType.SetItems(kTypes, 4);
  syncType.InitializeChoice(
      owner, YString("Type"), Suffixed("synctype", suffix),
      YString("<name>Type</name> defines the note type, such as straight notes or triplets, to be "
              "used. Together the <reference>Length</reference> and <reference>Type</reference> "
              "determine the actual time/delay. <p><example>Example: '1/4 Straight' at 120 bpm = "
              "a delay of 500 ms, '1/4 Triplet' at 160 bpm = a delay of 250 ms.</example>"),
      0);
  if ((options & kPhase) != 0) {
    syncPhase.value.min = 0;
    syncPhase.value.max = 1;
    syncPhase.value.UpdateIncrements();
    syncPhase.value.SetOrigin(-0.0);
    syncPhase.value.def = 0.25;
    if (syncPhase.value.Get() != 0.25) syncPhase.value.Set(0.25);
    syncPhase.InitializeFormatted(owner, YString("Phase"), Suffixed("syncphase", suffix),
                                  YString("<name>Phase</name> defines the phase offset of the "
                                          "to-host synchronization."));
  }
  if ((options & kModify) != 0) {
    syncModify.value.min = 0.5;
    syncModify.value.max = 1.5;
    syncModify.value.UpdateIncrements();
    syncModify.value.def = 1;
    if (syncModify.value.Get() != 1) syncModify.value.Set(1);
    syncModify.InitializeFormatted(
        owner, YString("Modify"), Suffixed("syncmodify", suffix),
        YString("<name>Modify</name> lets you change the sync time, so that it may not be "
                "accurate anymore. This can be very musical, since a little inaccuracy is "
                "generally quite natural."));
    syncModify.value.SetOrigin(0.5);
    syncModify.order = 110300;
  }
  if (HasCount()) {
    syncCount.value.min = 1;
    syncCount.value.UpdateIncrements();
    syncCount.value.max = 64;
    syncCount.value.UpdateIncrements();
    syncCount.InitializeInt(owner, YString("Count"), Suffixed("synccount", suffix),
                            YString("<name>Count</name> defines the number of the units, hence "
                                    "multiplies of the sync length."),
                            1);
    syncCount.options = static_cast<uint8_t>((syncCount.options & 0xF0) | 0x0F);
    // When both count options are set, kCount decides the place.
    syncCount.order = (options & kCount) != 0 ? 110300 : 160900;
  }
  UpdateRate();
}

void YTempoSync::UpdateRate() {
  // Example: item 9 gives 4, triplets raise it to 6, and a count of 3 lowers it to 2 cycles per
  // whole note.
  double r = std::ldexp(1.0, syncLength.value.Get() - kWholeNote);
  const int32_t type = syncType.value.Get();
  if (type >= 1 && type <= 3) r *= kTypeFactors[type];
  // The lower bounds here and on the next line keep a zero or negative value from being a divisor.
  if (HasCount() && syncCount.value.Get() >= 1) r /= syncCount.value.Get();
  if ((options & kModify) != 0 && syncModify.value.Get() > 0) r /= syncModify.value.Get();
  rate = r;
}

// Writes only what differs from the value a missing key loads as. Settings whose option is off are
// neither written nor read and keep their current values.
void YTempoSync::Transfer(YArchive& archive) {
  if (archive.item == nullptr) return;
  YXmlItem& item = *archive.item;
  const bool storing = archive.IsStoring();
  if (storing) {
    if (Switch.IsOn()) SetBoolAttribute(item, "Enabled", true);
    // Stored relative to the whole note: item 9 is written as 2 and item 7 is left out. A missing
    // key therefore loads the whole note and not the choice's default item.
    const int32_t length = syncLength.value.Get() - kWholeNote;
    if (length != 0) SetIntAttribute(item, "Length", length);
    if (syncType.value.Get() != 0) SetIntAttribute(item, "Type", syncType.value.Get());
  } else {
    Switch.SetOn(yxml::ReadBool(item, "Enabled", false));
    // The loaded index goes through 64-bit arithmetic so that no stored number overflows.
    const int64_t length = static_cast<int64_t>(yxml::ReadInt(item, "Length", 0)) + kWholeNote;
    // A stored length of 20 would be item 27 and is held to the last item, 14.
    SetChoice(syncLength, static_cast<int32_t>(std::clamp<int64_t>(length, 0, kLengthCount - 1)));
    SetChoice(syncType, std::clamp(yxml::ReadInt(item, "Type", 0), 0, 3));
  }
  if ((options & kPhase) != 0) TransferSettled(archive, syncPhase, "Phase", 0.25);
  if (HasCount()) {
    if (storing) {
      if (syncCount.value.Get() != 1) SetIntAttribute(item, "Count", syncCount.value.Get());
    } else {
      syncCount.value.Set(std::clamp(yxml::ReadInt(item, "Count", 1), 1, 64));
    }
  }
  if ((options & kModify) != 0) TransferSettled(archive, syncModify, "Modify", 1.0);
  // Comes after all values are loaded, so that the rate is built from the new settings; storing
  // changes none of them.
  if (!storing) UpdateRate();
}
