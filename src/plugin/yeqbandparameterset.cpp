/*
 * Builds the seven parameters of one equalizer band and ties them to that band's fields. A static
 * initializer registers CreateEqBandParameterSet as the factory of YEqBandParameterList. The
 * constructor sets ranges, defaults, names and options without any variable; BindToBand then
 * points the values, and the processing side where there is one, into the graph's band. All seven
 * share one owner record, which leads to the graph's change flag and event.
 */
#include "plugin/yeqbandparameterset.h"

#include <algorithm>
#include <initializer_list>

#include "dsp/eq/yeqgraph.h"

namespace {

const YString& Unstored() {
  static const YString text("~");
  return text;
}

// Numbered("Gain", 3) gives "Gain 3", which keeps the names of different bands apart.
YString Numbered(const char* base, int32_t number) {
  YString text = YString::ConstructFromAscii(base);
  text.Append(YString(" "));
  text.Append(YString::FromInteger(number));
  return text;
}

// Takes the limits in either order. They are stored before UpdateIncrements and Set, so both work
// with the new range and not the previous one.
void SetRange(YDoubleValue& value, double lo, double hi, double def) {
  value.min = std::min(lo, hi);
  value.max = std::max(lo, hi);
  value.UpdateIncrements();
  value.def = def;
  value.changed = 1;
  if (value.Get() != def) value.Set(def);
}

// The two flags exclude each other: each branch sets one and clears the other, leaving the
// remaining option bits alone.
void SetShortSteps(YValueEvent& p, bool shortSteps) {
  if (shortSteps) {
    p.optionsA =
        static_cast<uint8_t>((p.optionsA | YValueEvent::kShortSteps) & ~YValueEvent::kImmediate);
  } else {
    p.optionsA =
        static_cast<uint8_t>((p.optionsA | YValueEvent::kImmediate) & ~YValueEvent::kShortSteps);
  }
}

// The initializer's side effect is what matters: it registers the factory during static
// initialization, without a call from elsewhere.
const bool gFactoryInstalled = [] {
  YEqBandParameterList::SetFactory(&CreateEqBandParameterSet);
  return true;
}();

}  // namespace

// The index counts from 0 and the names from 1, so index 0 makes "Gain 1". The set is allocated
// with new and handed over as a raw pointer.
YEqBandParameters* CreateEqBandParameterSet(YEqGraph& graph, int32_t index) {
  static_cast<void>(gFactoryInstalled);
  return new YEqBandParameterSet(graph, index + 1, graph.BandCount);
}

YEqBandParameterSet::YEqBandParameterSet(YEqGraph& graph, int32_t number, int32_t bandCount) {
  // These point into the graph, which must therefore outlive the set. The parameters in turn point
  // at the member owner, so the set must stay at its address.
  owner.parametersChanged = &graph.ParametersChanged;
  owner.changeEvent = &graph.ParametersChangedEvent;
  enable.owner = &owner;
  frequency.owner = &owner;
  gain.owner = &owner;
  q.owner = &owner;
  type.owner = &owner;
  harmonics.owner = &owner;
  semitones.owner = &owner;

  enable.InitializeSwitch(nullptr, Numbered("Enable", number), Unstored(), YString(), true);
  enable.SetAlternateName(YString("Enable"));

  const double lo = kEqXMin;
  const double hi = kEqXMax;
  // Spreads the bands evenly inside the range, none on its edge: with four bands, band 1 starts at
  // 1/5 of the span and band 4 at 4/5. The double factor comes first, so no integer division
  // truncates.
  SetRange(frequency.value, lo, hi, lo + (hi - lo) * number / (bandCount + 1));
  frequency.InitializeFormatted(nullptr, Numbered("Frequency", number), Unstored(), YString());
  frequency.SetAlternateName(YString("Frequency"));
  SetShortSteps(frequency, true);

  YDoubleValue::ConstructGain(gain.value, -24, 24);
  // Comes after ConstructGain so that these limits and the default 0 are the ones that stay.
  SetRange(gain.value, -24, 24, 0);
  gain.value.SetOrigin(0.5);
  gain.InitializeFormatted(nullptr, Numbered("Gain", number), Unstored(), YString());
  gain.SetAlternateName(YString("Gain"));
  SetShortSteps(gain, true);

  // Range and default stay as the Q class constructs them.
  q.value.def = kEqDefaultWidth;
  // Written here rather than through SetRange, which would replace the limits as well.
  if (q.value.Get() != kEqDefaultWidth) q.value.Set(kEqDefaultWidth);
  q.InitializeFormatted(nullptr, Numbered("Q", number), Unstored(), YString());
  q.SetAlternateName(YString("Q"));
  SetShortSteps(q, true);

  type.SetItems(kEqBandTypeNames, kEqOfferedBandTypes);
  type.InitializeChoice(nullptr, Numbered("Type", number), Unstored(), YString(), 0);
  type.SetAlternateName(YString("Type"));

  SetRange(harmonics.value, -1, 1, 0);
  harmonics.value.SetOrigin(0.5);
  harmonics.InitializeFormatted(nullptr, Numbered("Harmonics", number), Unstored(), YString());
  harmonics.SetAlternateName(YString("Harmonics"));
  // Harmonics and semitones take immediate changes; frequency, gain and Q, which have a separate
  // Current field in the band for processing, take short steps.
  SetShortSteps(harmonics, false);

  SetRange(semitones.value, 1, 48, 12);
  semitones.value.SetFormat(YShortString("{0.2}"));
  semitones.InitializeFormatted(nullptr, Numbered("Harmonics semitones", number), Unstored(),
                                YString());
  semitones.SetAlternateName(YString("Semitones"));
  SetShortSteps(semitones, false);

  // Order and host visibility are copied from the list once, after the Initialize calls, so they
  // override what those left. Bit 0 of Options decides visibility for all seven alike.
  const YEqBandParameterList& list = graph.Parameters;
  for (YParameter* p : std::initializer_list<YParameter*>{&enable, &frequency, &gain, &q, &type,
                                                          &harmonics, &semitones}) {
    p->order = list.OrderingValue;
    if ((list.Options & 1) != 0) {
      p->optionsA |= YValueEvent::kHostVisible;
    } else {
      p->optionsA &= static_cast<uint8_t>(~YValueEvent::kHostVisible);
    }
  }
}

YEqBandParameterSet::~YEqBandParameterSet() = default;

// An index outside the graph's bands leaves the present binding as it is. The parameters keep raw
// pointers into the band, so a band that is replaced or moved needs a new call.
void YEqBandParameterSet::BindToBand(YEqGraph& graph, int32_t index) {
  if (index < 0 || index >= graph.Bands.GetCount()) return;
  YEqBand& band = *graph.Bands[index];
  // The band's flag is one byte holding 0 or 1, which is all the switch ever writes.
  static_assert(sizeof(band.Enabled) == sizeof(uint8_t));
  auto* enabled = reinterpret_cast<uint8_t*>(&band.Enabled);
  // The switch is marked changed only when it moves to another band, while the values below are
  // marked on every call, since the same variable may hold a new number.
  if (enable.variable != enabled) {
    enable.Bind(enabled);
    enable.changed = 1;
  }
  frequency.value.BindVariable(&band.X);
  frequency.value.changed = 1;
  // The value edits X while processing uses CurrentX; processingChanged is raised only if that
  // pointer really moves.
  if (frequency.processing != &band.CurrentX) {
    frequency.BindProcessing(&band.CurrentX);
    frequency.processingChanged = 1;
  }
  gain.value.BindVariable(&band.Y);
  gain.value.changed = 1;
  if (gain.processing != &band.CurrentY) {
    gain.BindProcessing(&band.CurrentY);
    gain.processingChanged = 1;
  }
  q.value.BindVariable(&band.Width);
  q.value.changed = 1;
  if (q.processing != &band.CurrentWidth) {
    q.BindProcessing(&band.CurrentWidth);
    q.processingChanged = 1;
  }
  q.target = &band;
  type.value.BindVariable(&band.Type);
  type.value.changed = 1;
  // Must follow BindVariable, so that it acts on this band's Type and not on the variable bound
  // before.
  type.value.Clamp();
  harmonics.value.BindVariable(&band.HarmonicsDepth);
  harmonics.value.changed = 1;
  // Value and processing side share one field here, so there is no Current copy to keep in step;
  // the same holds for the semitones.
  harmonics.BindProcessing(&band.HarmonicsDepth);
  semitones.value.BindVariable(&band.HarmonicsSemitones);
  semitones.value.changed = 1;
  semitones.BindProcessing(&band.HarmonicsSemitones);
}
