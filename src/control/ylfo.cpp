/*
 * Prepares a modulator's parameters in separate passes. The constructor subscribes the change
 * handlers and runs CreateParameters, which gives names, ranges and defaults and also serves later
 * resets. SetupShapeParameters then binds the shape and envelope sets to their generators' edited
 * settings, and RegisterParameters adds the rows to the plug-in's table, for which the index and
 * order base must already be set. Parameters that need an audio input are configured and
 * registered under the same HasAudioInputs test, so a parameter added to one pass belongs under
 * the same condition in the other.
 */
#include "control/ylfo.h"

#include <algorithm>
#include <cmath>

#include "control/ylfo_help.h"
#include "control/ymodulatoranalyzer.h"
#include "core/yglobals.h"
#include "dsp/ypitchtracker.h"

namespace {

// Base-10 logarithms of 20 and 20000. The pitch frequencies and the tremolo rate have their ranges
// in this logarithmic form, while the band-pass limits use plain 20 and 20000.
constexpr double kLog20 = 1.3010299956639813;
constexpr double kLog20000 = 4.301029995663981;

// The help texts and names are the program's own texts: every modulator of every instance
// borrows them instead of holding a copy of each.
YString Literal(const char* text) {
  // The text has to outlive every string made from it, so pass only string literals or entries of
  // static tables.
  YString borrowed;
  borrowed.SetLiteral(text);
  return borrowed;
}

YString Help(int32_t n) { return Literal(kModulatorHelp[n]); }

// A text of the framework's named-text registry; empty when the registry has none.
YString NamedText(const char* name) {
  const YString* text = GetGlobals().namedTexts.Find(YString::ConstructFromAscii(name));
  return text != nullptr ? *text : YString();
}

// The four moves of a numeric parameter: range, default, names; no owner, short name "~".
template <class P>
void Configure(P& p, double lo, double hi, double def, const char* name, const YString& help) {
  p.value.min = lo;
  p.value.max = hi;
  p.value.UpdateIncrements();
  p.value.def = def;
  // Raised even when the value already equals the default, because the Set below is skipped in
  // that case.
  p.value.changed = 1;
  if (p.value.Get() != def) p.value.Set(def);
  p.InitializeFormatted(nullptr, Literal(name), YString("~"), help);
}

void ConfigureSwitch(YSwitchParameter& s, const char* name, const YString& help, int32_t option = 0) {
  s.InitializeSwitch(nullptr, Literal(name), YString("~"), help, false, option);
}

// Unlike in Configure, the default is not written to the value here but handed to InitializeInt,
// and the increments are updated after each bound.
void ConfigureInt(YIntParameter& p, int32_t lo, int32_t hi, int32_t def, const char* name, const YString& help) {
  p.value.min = lo;
  p.value.UpdateIncrements();
  p.value.max = hi;
  p.value.UpdateIncrements();
  p.InitializeInt(nullptr, Literal(name), YString("~"), help, def);
}

// The origin is a position in the normalized range, not a value: a range of -10 to 10 gets 0.5,
// which is where its 0 lies, and the level maximum of -120 to 0 gets 1.0, its upper end.
template <class V>
void SetOrigin(V& value, double origin) {
  value.SetOrigin(origin);
}

// The follower, envelope and random settings each hold such a pair, so a changed range or default
// here reaches all three.
void ConfigurePhasePair(YPhaseParameter& phaseShift, YPhaseParameter& intervalSize) {
  Configure(phaseShift, 0, 1, 0.75, "Phase", Help(7));
  SetOrigin(phaseShift.value, -0.0);
  Configure(intervalSize, 0, 2, 0.5, "Interval size", Help(8));
  SetOrigin(intervalSize.value, -0.0);
}

template <class P>
void ConfigureBandPass(P& p, bool upper, const YString& help) {
  // The default is the outer end of the range, 20 for the lower limit and 20000 for the upper, so
  // a freshly reset pair spans the whole range.
  p.value.fixedText = YString("Off");
  Configure(p, 20, 20000, upper ? 20000 : 20, upper ? "Bandpass max" : "Bandpass min", help);
  if (upper) SetOrigin(p.value, 1.0);
}

void ConfigureDecibels(YValueParameter& p, double lo, double hi, double def, const char* name, const YString& help) {
  // The format goes in ahead of Configure, which ends with InitializeFormatted; the cents shift
  // below keeps the same order.
  p.value.SetFormat(YShortString("{+0.2} dB"));
  Configure(p, lo, hi, def, name, help);
}

}  // namespace

// ---- construction ----

YAudioPlugin::YLFO::YLFO(YAudioPlugin* owner) : YParameterController(owner) {
  sync.options |= YTempoSync::kCount;
  // Subscribed once here: the resets that CreateParameters also serves must not add the
  // handlers again.
  enabled.ChangedNow.AddHandler(this, &YLFO::OnEnabledChanged);
  // The follower's timings and the envelope's detector timings go to separate handlers, since an
  // envelope change can also call for rebuilding the envelope generator.
  for (YTimeParameter* p : {&follower.attack, &follower.release, &follower.hold, &follower.rmsLength,
                            &follower.delay}) {
    p->ChangedNow.AddHandler(this, &YLFO::OnDetectorTimingChanged);
  }
  for (YTimeParameter* p : {&envelope.detectorAttack, &envelope.detectorRelease, &envelope.detectorHold,
                            &envelope.rmsLength}) {
    p->ChangedNow.AddHandler(this, &YLFO::OnEnvelopeTimingChanged);
  }
  CreateParameters();
  // CreateParameters does not touch the tempo sync, so a later reset through it leaves these
  // settings alone.
  sync.CreateParameters(nullptr);
  sync.UpdateRate();
}

// Defined here and not in the header, where the analyzer and the pitch tracker are only forward
// declared: the unique_ptr members need the complete types to delete them.
YAudioPlugin::YLFO::~YLFO() = default;

// Without an owner the answer is false. It has to be the same in CreateParameters and
// RegisterParameters, otherwise rows would be added for parameters that have no name or range yet.
bool YAudioPlugin::YLFO::HasAudioInputs() const { return Owner != nullptr && Owner->InputBusCount != 0; }

YString YAudioPlugin::YLFO::GetGroupName() const {
  YString mod("Mod ");
  // The index counts from 0, so index 0 is shown as Mod 1.
  mod.Append(YString::FromInteger(index + 1));
  return JoinWithDash(YString("Modulators"), mod);
}

// ---- parameters ----

void YAudioPlugin::YLFO::CreateParameters() {
  {
    // The saved target values belong to the links one for one, so both lists are emptied under the
    // same lock.
    YLock guard(&ListLock, true, true);
    ClearLinks(Links);
    savedTargetValues.Clear();
  }
  ConfigureSwitch(enabled, "Enabled", YString());
  // OnEnabledChanged is already subscribed at this point; a change reported from here finds the
  // link list empty.
  enabled.SetOn(false);
  previousEnabled = false;
  restoreWhenDisabled = false;
  phaseSyncGroup = 0;
  Configure(frequency, 0.001, 100, 1, "Frequency", Help(1));
  phase = 1.0;
  // The carry is the rounding remainder of the old phase and is dropped with it, or it would leak
  // into the new cycle.
  phaseCarry = 0;
  followerValue = 0;
  envelopeValue = 0;
  ConfigureSwitch(sideChain, "Side-chain", Help(2), 1);
  feedbackChannel = 0;
  ConfigureSwitch(midiResetParameter, "MIDI reset parameter", YString());
  // Cleared after ConfigureSwitch, so the initialization cannot bring the bit back.
  // RegisterParameters still adds a row for this switch.
  midiResetParameter.optionsA &= static_cast<uint8_t>(~YParameter::kHostVisible);
  previousResetParameter = false;
  arpReset = false;
  mode = kModulatorNormal;
  transientMode = 0;
  const YString attackHelp = NamedText("D_Attack");
  const YString releaseHelp = NamedText("D_Release");
  const YString holdHelp = NamedText("D_PeakHold");
  const bool inputs = HasAudioInputs();
  if (inputs) {
    // The analyzer is made only for the kinds that need it and is still null when the constructor
    // gets here.
    if (analyzer != nullptr) analyzer->ResetSettings();
    YLFOFollower& f = follower;
    Configure(f.lfoModulation, 0, 1, 0, "LFO modulation", Help(3));
    f.maximize = false;
    f.followerMode = kFollowerLogarithmic;
    ConfigureDecibels(f.levelMin, -120, 0, -50, "Level min", Help(4));
    ConfigureDecibels(f.levelMax, -120, 0, 0, "Level max", Help(5));
    SetOrigin(f.levelMax.value, 1.0);
    Configure(f.attack, 0, 1, 0.01, "Attack", attackHelp);
    Configure(f.release, 0, 10, 0.1, "Release", releaseHelp);
    f.releaseTimeMode = 0;
    Configure(f.hold, 0, 10, 0, "Hold", holdHelp);
    Configure(f.rmsLength, 0, 1, 0.01, "RMS length", NamedText("D_RMSLength"));
    Configure(f.delay, 0, 10, 0, "Delay", Help(6));
    f.delay.optionsA |= YParameter::kImmediate;
    f.projectOnInterval = false;
    ConfigurePhasePair(f.phaseShift, f.intervalSize);
    Configure(f.threshold, 0, 1, 0.025, "Threshold", Help(9));
    ConfigureBandPass(f.bandPassMin, false, Help(10));
    ConfigureBandPass(f.bandPassMax, true, Help(11));
    Configure(f.bandPassQ, 0.05, 10, 0.7071067811865476, "Bandpass Q", Help(12));
    Configure(pitchModulation, 0, 1, 0, "Pitch modulation", Help(13));
    Configure(transientModulation, 0, 1, 0, "Transient modulation", Help(14));
  }
  YLFOEnvelope& e = envelope;
  Configure(e.lfoModulation, 0, 1, 0, "LFO modulation", Help(15));
  // Starts as MIDI; with audio inputs the block below changes it to 1, audio.
  e.triggerSource = 0;
  e.actionOn = kActionStartSingle;
  e.actionOff = kActionStopSingle;
  ConfigureSwitch(e.trigger, "Trigger", Help(16));
  // SetupShapeParameters takes the parameter defaults from the edited settings it finds, so these
  // values become the defaults for attack, release and sustain unless something changes them in
  // between. The remaining envelope settings keep what the generator holds.
  e.adsr.EditedSettings[YADSR::kAttack] = 0.02;
  e.adsr.EditedSettings[YADSR::kRelease] = 0.2;
  e.adsr.EditedSettings[YADSR::kSustain] = 1.0;
  e.adsr.CommitSettings();
  if (inputs) {
    e.triggerSource = 1;
    // The defaults leave 20 dB between switching on at -40 and off at -60, so a level wavering
    // around one threshold does not also cross the other.
    ConfigureDecibels(e.thresholdOn, -80, 0, -40, "Threshold on", Help(17));
    ConfigureDecibels(e.thresholdOff, -80, 0, -60, "Threshold off", Help(18));
    Configure(e.detectorAttack, 0, 1, 0.01, "Detector Attack", attackHelp);
    Configure(e.detectorRelease, 0, 10, 0.01, "Detector Release", releaseHelp);
    e.releaseTimeMode = 0;
    Configure(e.detectorHold, 0, 10, 0.02, "Detector Hold", holdHelp);
    Configure(e.rmsLength, 0, 1, 0.02, "RMS length", Help(19));
    ConfigureBandPass(e.bandPassMin, false, Help(20));
    ConfigureBandPass(e.bandPassMax, true, Help(21));
    Configure(e.bandPassQ, 0.05, 10, 0.7071067811865476, "Bandpass Q", Help(12));
  }
  e.projectOnInterval = false;
  ConfigurePhasePair(e.phaseShift, e.intervalSize);
  YLFORandom& r = random;
  Configure(r.lfoModulation, 0, 1, 0, "LFO modulation", Help(22));
  Configure(r.speed, -10, 10, 0, "Speed", Help(23));
  SetOrigin(r.speed.value, 0.5);
  Configure(r.smoothness, 0, 1, 1, "Smoothness", Help(24));
  r.randomMode = kRandomSmooth;
  r.eachTargetDifferent = false;
  r.syncToLFO = false;
  r.projectOnInterval = false;
  ConfigurePhasePair(r.phaseShift, r.intervalSize);
  r.trueRandom = false;
  r.randomStep = 0;
  if (inputs) {
    YLFOPitch& p = pitch;
    Configure(p.lfoModulation, 0, 1, 0, "LFO modulation", Help(25));
    ConfigureInt(p.shift.octaves, -10, 10, 0, "Shift octaves", Help(26));
    p.shift.octaves.options &= static_cast<uint8_t>(~0x07);
    SetOrigin(p.shift.octaves.value, 0.5);
    ConfigureInt(p.shift.semitones, -24, 24, 0, "Shift semitones", Help(27));
    p.shift.semitones.options &= static_cast<uint8_t>(~0x07);
    SetOrigin(p.shift.semitones.value, 0.5);
    p.shift.cents.value.SetFormat(YShortString("{+0.1}"));
    Configure(p.shift.cents, -100, 100, 0, "Shift cents", Help(28));
    Configure(p.minFrequency, kLog20, kLog20000, kLog20, "Min frequency", Help(29));
    Configure(p.maxFrequency, kLog20, kLog20000, kLog20000, "Max frequency", Help(30));
    SetOrigin(p.maxFrequency.value, 1.0);
    // Logarithms again: 1.699 stands for about 50 and 3 for 1000, so the recognized range starts
    // out narrower than the full 20 to 20000 above.
    Configure(p.minRecognizedFrequency, kLog20, kLog20000, 1.6989700043360187, "Min recognized frequency",
              Help(31));
    Configure(p.maxRecognizedFrequency, kLog20, kLog20000, 3, "Max recognized frequency", Help(32));
    SetOrigin(p.maxRecognizedFrequency.value, 1.0);
    // Static, so the array remains valid for as long as the choice refers to it.
    static const char* const kModes[3] = {"Robust", "Spectrum", "Loudest frequency"};
    p.pitchDetectionMode.SetItems(kModes, 3);
    p.pitchDetectionMode.InitializeChoice(nullptr, YString("Pitch detection mode"), YString("PitchDetectionMode"),
                                          Help(33), 0);
    // RegisterParameters passes the same number for this row; change both together.
    p.pitchDetectionMode.order = 160500;
    Configure(p.stabilization, 0, 1, 0.01, "Stabilization", Help(34));
    Configure(p.speed, 0, 1, 0.75, "Speed", Help(35));
    Configure(p.threshold, 0, 1, 0.1, "Threshold", Help(36));
    Configure(p.accuracy, 0, 1, 0.8, "Detection accuracy", Help(37));
    ConfigureInt(p.fftSize, 8, 14, 12, "FFT size", Help(38));
    // Replaces the low three bits as a group and keeps the upper five: 0x0D becomes 0x08 after the
    // mask and 0x0A after the 2 is set. The octave and semitone shifts above leave the group at 0.
    p.fftSize.options = static_cast<uint8_t>((p.fftSize.options & ~0x07) | 2);
    p.fftSize.optionsA |= YParameter::kImmediate;
    p.autoTuneEnable = false;
    Configure(p.autoTuneSpeed, 0, 1, 0.5, "Auto-tune speed", Help(39));
    Configure(p.autoTuneDepth, 0, 1, 0.5, "Auto-tune depth", Help(40));
  }
  // The timing parameters configured above have handlers that may raise these flags, so both are
  // cleared last and a reset leaves no detector work pending.
  detectorDirty = false;
  envelopeDirty = false;
}

void YAudioPlugin::YLFO::SetupShapeParameters() {
  // Amounts to the larger of orderBase and 5: a base of 0 gives 5, a base of 8 gives 8.
  shape.order = orderBase >= 6 ? orderBase : 5;
  // Clears bits 0, 2 and 3, turning the initial 0x0F into 0x02. The remaining bit, kPointGroups,
  // is decided anew in RegisterParameters.
  shape.groupFlags &= static_cast<uint8_t>(~0x0D);
  shape.Attach(Owner, &signal, YString(), false);
  YADSRParameters& set = envelope.adsrParameters;
  YADSR& adsr = envelope.adsr;
  set.hostVisible = 1;
  set.flags = YADSRParameters::kFullSet;
  set.registered = nullptr;
  auto bind = [&](auto& p, int32_t setting, const char* label, const char* shortName, double lo, double hi) {
    // The parameter works directly on the generator's edited setting, so the two cannot drift
    // apart. It keeps a pointer into envelope.adsr, which must therefore stay at its address as
    // long as the set is in use.
    p.value.BindVariable(&adsr.EditedSettings[setting]);
    p.value.min = lo;
    p.value.max = hi;
    p.value.UpdateIncrements();
    // Read from the setting at bind time, so the generator's initial values have to be in place
    // before this runs.
    p.value.def = adsr.EditedSettings[setting];
    p.SetNames(nullptr, Literal(label), Literal(shortName), YString());
    p.optionsA &= static_cast<uint8_t>(~YParameter::kHostVisible);
    p.SnapToTarget();
  };
  bind(set.delay, YADSR::kDelay, "Delay", "Delay", 0, 10);
  bind(set.attack, YADSR::kAttack, "Attack", "Attack", 0, 10);
  bind(set.hold, YADSR::kHold, "Hold", "Hold", 0, 10);
  bind(set.decay, YADSR::kDecay, "Decay", "Decay", 0, 10);
  bind(set.release, YADSR::kRelease, "Release", "Release", 0, 10);
  bind(set.tremoloFadeIn, YADSR::kTremoloFadeIn, "Tremolo fade-in", "TremoloFadeIn", 0, 10);
  bind(set.sustain, YADSR::kSustain, "Sustain", "Sustain", 0, 1);
  bind(set.smoothing, YADSR::kSmoothing, "Smoothing", "Smoothing", 0, 1);
  bind(set.holdLevel, YADSR::kHoldLevel, "Hold level", "HoldLevel", 0, 1);
  bind(set.tremolo, YADSR::kTremolo, "Tremolo", "Tremolo", 0, 1);
  bind(set.attackShape, YADSR::kAttackShape, "Attack shape", "AttackShape", -1, 1);
  bind(set.decayShape, YADSR::kDecayShape, "Decay shape", "DecayShape", -1, 1);
  bind(set.releaseShape, YADSR::kReleaseShape, "Release shape", "ReleaseShape", -1, 1);
  // The one setting bound here with a logarithmic range, hence bounds of about 1.3 and 4.3.
  bind(set.tremoloRate, YADSR::kTremoloRate, "Tremolo rate", "TremoloRate", kLog20, kLog20000);
  // Handed over once every parameter above is bound, so the generator is not given a half-bound
  // set.
  adsr.Parameters = &set;
}

void YAudioPlugin::YLFO::RegisterParameters() {
  YAudioPlugin* plugin = Owner;
  if (plugin == nullptr) return;
  // Most orders below use a floor: max(v, 75) is 75 for a base of 10 and 80 for a base of 80. A
  // large base thus pulls rows with different floors onto one order, while a few rows take the
  // base itself or a fixed number.
  const int32_t v = orderBase;
  const YString P = GetGroupName();
  auto add = [&](YParameter& p, const YString& group, int32_t order) {
    plugin->AddParameterWithOrder(&p, group, order, 0, true);
  };
  // AddParameter takes no order argument, so the order is stored in the parameter beforehand.
  enabled.order = v;
  plugin->AddParameter(&enabled, P);
  if (RangeParameters != nullptr) {
    for (int32_t k = 0; k < LinkRangeBlock::kCount; ++k) {
      YLinkRangeParameter& r = RangeParameters->parameters[k];
      // With a base of 0 the first three rows get 0, 3 and 0, and the rest get 71.
      r.order = k < 3 ? (k == 1 ? std::max(v, 3) : v) : std::max(v, 71);
      plugin->AddParameter(&r, P);
    }
  }
  add(frequency, P, v);
  add(sync.Switch, P, std::max(v, 110000));
  add(sync.syncLength, P, std::max(v, 75));
  add(sync.syncType, P, std::max(v, 75));
  add(sync.syncPhase, P, std::max(v, 75));
  // Added without the add helper because its last argument is false where the helper passes true;
  // the order is also stored in the parameter itself.
  sync.syncCount.order = std::max(v, 100200);
  sync.syncCount.optionsA |= YParameter::kHostVisible;
  plugin->AddParameterWithOrder(&sync.syncCount, P, std::max(v, 100200), 0, false);
  add(midiResetParameter, P, 120000);
  // Set before shape.Register, which places its rows under this prefix.
  shape.prefix = JoinWithDash(P, YString("Shape"));
  // The bit is written both ways at each registration, so switching the option off withdraws the
  // curve points again. Missing settings count as off.
  if (plugin->settings != nullptr && plugin->settings->automation.ModulatorAutomateShape != 0) {
    shape.groupFlags |= YModulatorShape::kPointGroups;
  } else {
    shape.groupFlags &= static_cast<uint8_t>(~YModulatorShape::kPointGroups);
  }
  shape.Register(plugin);
  const bool inputs = HasAudioInputs();
  const YString F = JoinWithDash(P, YString("Follower"));
  const YString E = JoinWithDash(P, YString("Envelope"));
  const YString R = JoinWithDash(P, YString("Randomizer"));
  const YString H = JoinWithDash(P, YString("Pitch"));
  if (inputs) {
    add(sideChain, P, std::max(v, 120000));
    YLFOFollower& f = follower;
    add(f.lfoModulation, F, std::max(v, 10));
    add(f.attack, F, std::max(v, 5));
    add(f.release, F, std::max(v, 5));
    add(f.hold, F, std::max(v, 62));
    add(f.rmsLength, F, std::max(v, 62));
    add(f.delay, F, std::max(v, 100300));
    add(f.phaseShift, F, std::max(v, 5));
    add(f.intervalSize, F, std::max(v, 5));
    add(f.threshold, F, std::max(v, 5));
    add(f.levelMin, F, std::max(v, 9));
    add(f.levelMax, F, std::max(v, 9));
    add(f.bandPassMin, F, std::max(v, 6));
    add(f.bandPassMax, F, std::max(v, 6));
    add(f.bandPassQ, F, std::max(v, 6));
    // These two go into the modulator's own group, not the follower's, though they too exist only
    // with audio inputs.
    add(pitchModulation, P, std::max(v, 90000));
    add(transientModulation, P, std::max(v, 90000));
  }
  YLFOEnvelope& e = envelope;
  add(e.lfoModulation, E, std::max(v, 10));
  add(e.trigger, E, std::max(v, 140000));
  if (inputs) {
    add(e.thresholdOn, E, std::max(v, 5));
    add(e.thresholdOff, E, std::max(v, 5));
    add(e.detectorAttack, E, std::max(v, 90000));
    add(e.detectorRelease, E, std::max(v, 90000));
    add(e.detectorHold, E, std::max(v, 90000));
    add(e.rmsLength, E, std::max(v, 5));
    add(e.bandPassMin, E, std::max(v, 90000));
    add(e.bandPassMax, E, std::max(v, 90000));
    add(e.bandPassQ, E, std::max(v, 90000));
  }
  add(e.phaseShift, E, std::max(v, 5));
  add(e.intervalSize, E, std::max(v, 5));
  // As with the shape, the prefix has to be in place before the set registers its rows.
  e.adsrParameters.prefix = E;
  e.adsrParameters.Register(plugin);
  YLFORandom& r = random;
  // The members have different parameter classes, so the casts give the list the one element type
  // it needs.
  for (YParameter* p : {static_cast<YParameter*>(&r.lfoModulation), static_cast<YParameter*>(&r.speed),
                        static_cast<YParameter*>(&r.smoothness), static_cast<YParameter*>(&r.phaseShift),
                        static_cast<YParameter*>(&r.intervalSize)}) {
    add(*p, R, std::max(v, 10));
  }
  if (inputs) {
    YLFOPitch& p = pitch;
    add(p.lfoModulation, H, std::max(v, 50));
    add(p.shift.octaves, H, std::max(v, 50));
    add(p.shift.semitones, H, std::max(v, 50));
    add(p.shift.cents, H, std::max(v, 50));
    add(p.minFrequency, H, std::max(v, 50));
    add(p.maxFrequency, H, std::max(v, 50));
    add(p.minRecognizedFrequency, H, std::max(v, 54));
    add(p.maxRecognizedFrequency, H, std::max(v, 54));
    add(p.pitchDetectionMode, H, 160500);
    add(p.stabilization, H, std::max(v, 55));
    add(p.speed, H, std::max(v, 74));
    add(p.threshold, H, std::max(v, 51));
    add(p.accuracy, H, std::max(v, 51));
    add(p.fftSize, H, std::max(v, 150000));
    add(p.autoTuneSpeed, H, std::max(v, 50));
    add(p.autoTuneDepth, H, std::max(v, 50));
  }
}
