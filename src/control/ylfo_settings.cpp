// A modulator's settings element and its link pass: the kind and its settings, the retrigger
// options, the shape generator and the tempo synchronisation, then "Enabled" and the links
// with their saved target values; and the exposed range parameters.
#include <algorithm>
#include <cmath>

#include "control/ylfo.h"
#include "control/ymodulatoranalyzer.h"
#include "core/ykeywordtable.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"

namespace {

// A setting held as a number is its index in one of these arrays, and the archive carries the text
// at that index. Reordering entries changes what a stored name loads as, and changing a text makes
// archives with the old one load as index 0.
const char* const kKinds[5] = {"Normal", "Envelope", "MIDI Envelope", "Random", "Pitch"};
const char* const kReleaseModes[6] = {"Manual", "Automatic", "Automatic fast", "Linear 1", "Linear 2", "Opto"};
const char* const kCurves[4] = {"Linear", "Squared", "Logarithmic", "Direct"};
const char* const kTransientModes[4] = {"Enhanced", "Basic", "Enhanced (attack only)", "Basic (attack only)"};
const char* const kActions[7] = {"Start single", "Start", "Start forced", "Start legato",
                                 "Stop single", "Stop", "Ignore"};
const char* const kTriggerSources[2] = {"MIDI", "Audio"};
const char* const kRandomKinds[3] = {"Smooth", "Steps", "Change on MIDI note"};

// The tables serve loading and the arrays above serve storing, so TransferName must be given a
// pair built from the same array, or a stored name would come back as another index.
YKeywordTable<5> kindTable(kKinds);
YKeywordTable<6> releaseTable(kReleaseModes);
YKeywordTable<4> curveTable(kCurves);
YKeywordTable<4> transientTable(kTransientModes);
YKeywordTable<7> actionTable(kActions);
YKeywordTable<2> sourceTable(kTriggerSources);
YKeywordTable<3> randomTable(kRandomKinds);

YHashedName Key(const char* key) { return YHashedName(YString::ConstructFromAscii(key)); }

// A name from a fixed table: written on every store; a load of an empty or unknown name
// gives 0, an absent key the absent value.
template <int32_t N>
void TransferName(YArchive& archive, const char* key, int32_t& member, YKeywordTable<N>& table,
                  const char* const (&names)[N], int32_t absent) {
  YXmlItem& item = *archive.item;
  // The clamp keeps the array read in bounds: with the four curve names a member of 9 is written
  // as names[3], "Direct", and -1 as names[0], "Linear". The member itself is left as it is.
  if (archive.IsStoring()) {
    SetTextAttribute(item, Key(key), names[std::clamp(member, 0, N - 1)]);
    return;
  }
  // Absent and unknown are separate cases. For "Threshold" in the audio envelope the absent value
  // is 1, so a missing attribute selects "Audio", while a misspelt one gives 0, "MIDI".
  if (!item.HasAttribute(Key(key))) {
    member = absent;
    return;
  }
  const int32_t found = table.Find(item.GetAttributeText(Key(key), YString()));
  member = found > 0 ? found : 0;
}

template <class P>
void Real(YArchive& archive, P& p, const char* key, double def) {
  p.TransferDouble(archive, YString::ConstructFromAscii(key), def);
}

template <class P>
void Real(YArchive& archive, P& p, const char* key) {
  Real(archive, p, key, p.value.def);
}

// A load in another kind: the parameter back to its own default, value and processing
// value together.
template <class P>
void ResetReal(P& p) {
  // The default is brought into the range first. std::clamp needs a low bound that is not above
  // the high one, so min and max are ordered here: min 1, max 0 and a default of 1.5 give 1.
  double d = p.value.def;
  d = std::clamp(d, std::min(p.value.min, p.value.max), std::max(p.value.min, p.value.max));
  p.SetProcessing(d);
  p.previous = d;
  p.value.changed = 1;
  if (p.value.Get() != d) p.value.Set(d);
}

// A choice by its item text: written when not the default item; an unknown text loads the
// first item, an absent one the default.
void TransferChoice(YArchive& archive, YChoiceParameter& choice, const char* key) {
  YChoiceValue& v = choice.value;
  const int32_t def = static_cast<int32_t>(v.def);
  if (archive.IsStoring()) {
    if (v.Get() != def) SetTextAttribute(*archive.item, Key(key), v.GetText());
    return;
  }
  int32_t index = def;
  if (archive.item->HasAttribute(Key(key))) {
    const YString text = archive.item->GetAttributeText(Key(key), YString());
    // -1 means no match so far, and SetUnchecked() takes it as it stands; Clamp() then brings it
    // into the item range, which is how an unknown text ends on the first item.
    index = -1;
    for (int32_t i = 0; i < v.count; ++i) {
      if (SameTextNoCase(text, v.GetItemText(i))) {
        index = i;
        break;
      }
    }
  }
  v.SetUnchecked(index);
  v.changed = 1;
  v.Clamp();
}

// "Project" is written when false and loads true when absent.
void Project(YArchive& archive, bool& member) { StoreBoolAttribute(archive, "Project", member, true); }

bool IsEmpty(const YXmlItem* item) { return item->attributes.count == 0 && item->subItems.count == 0; }

}  // namespace

// One pass serves both directions, as the transfer calls write or read according to the archive.
// The order matters: the kind read from "Mode" decides which sections below are transferred.
// Storing leaves out the sections of other kinds, and loading runs their else branches, which put
// settings back to defaults instead of keeping those of an earlier state.
void YAudioPlugin::YLFO::StoreSettings(YArchive& archive) {
  if (archive.item == nullptr) return;
  YXmlItem& item = *archive.item;
  const bool storing = archive.IsStoring();
  const bool inputs = HasAudioInputs();
  // 1: "Frequency", its processing value aligned with it in both directions.
  {
    double hz = frequency.value.Get();
    StoreDoubleAttribute(archive, "Frequency", hz, 0.1);
    // The finite test has to come before the clamp: NaN compares false with both bounds, so
    // std::clamp would return it unchanged. NaN and the infinities become 0.1, while a finite rate
    // above the maximum becomes the maximum.
    if (!storing) {
      // A stored rate that is no number, or lies outside the range, is held to it.
      frequency.value.Set(std::isfinite(hz) ? std::clamp(hz, frequency.value.min, frequency.value.max) : 0.1);
    }
    frequency.SetProcessing(frequency.value.Get());
    frequency.previous = frequency.value.Get();
  }
  // 2-3.
  StoreBoolAttribute(archive, "RestoreWhenDisabled", restoreWhenDisabled, false);
  StoreIntAttribute(archive, "PhaseSyncGroup", phaseSyncGroup, 0);
  TransferName(archive, "Mode", mode, kindTable, kKinds, 0);
  // A load into the envelope gives it its room before the settings rebuild it and before the
  // next block runs it.
  if (!storing && mode == kModulatorEnvelope) ReserveEnvelope();
  if (Owner != nullptr && Owner->InputBusCount == 2) {
    bool on = sideChain.IsOn();
    StoreBoolAttribute(archive, "SideChain", on, false);
    if (!storing) sideChain.SetOn(on);
  }
  // 4: the retrigger settings.
  {
    YArchive reset = archive.ForSubItem("MIDIReset");
    Transfer(reset);
    if (Owner != nullptr && Owner->arp_ != nullptr) StoreBoolAttribute(reset, "ArpReset", arpReset, false);
    // An element left with no attribute and no sub-item is removed again. "ArpReset" has to be
    // transferred before this test, as it may be the only thing in the element.
    if (IsEmpty(reset.item)) reset.item->Delete();
  }
  // 5: the follower.
  if (inputs) {
    YArchive env = archive.ForSubItem("Envelope");
    // An "Enabled" attribute on this element overrules the kind read from "Mode": true selects the
    // follower, false the normal kind. It must be settled before PrepareAnalysis() and the
    // branches below, which go by the final kind.
    if (!storing && env.item->HasAttribute(YHashedName("Enabled"))) {
      mode = yxml::ReadBool(*env.item, "Enabled", false) ? kModulatorFollower : kModulatorNormal;
    }
    if (!storing) {
      // A kind that analyses gets its analyzer and tracker before its settings load into
      // them and before the next block reads them.
      const YLock analysis(&analyzerLock, true, true);
      PrepareAnalysis();
    }
    YLFOFollower& f = follower;
    // A setting added here also needs a line in the reset branch below. A missing attribute falls
    // back to the literal given here, the reset to the parameter's own default, so the two agree
    // only where those are equal.
    if (mode == kModulatorFollower) {
      Real(env, f.lfoModulation, "LFOModulation", 0);
      Real(env, f.attack, "Attack", 0.01);
      Real(env, f.release, "Release", 0.1);
      TransferName(env, "ReleaseTimeMode", f.releaseTimeMode, releaseTable, kReleaseModes, 0);
      Real(env, f.hold, "Hold", 0);
      Real(env, f.rmsLength, "RMSLength", 0.01);
      Real(env, f.delay, "Delay", 0);
      Project(env, f.projectOnInterval);
      Real(env, f.phaseShift, "PhaseShift", 0.75);
      Real(env, f.intervalSize, "IntervalSize", 0.5);
      StoreBoolAttribute(env, "Maximize", f.maximize, false);
      TransferName(env, "FollowerMode", f.followerMode, curveTable, kCurves, 0);
      Real(env, f.levelMin, "LevelMin", -50);
      Real(env, f.levelMax, "LevelMax", 0);
      Real(env, f.threshold, "Threshold", 0.025);
      followerDisplays.Store(env);
      Real(env, f.bandPassMin, "BandPassMin");
      Real(env, f.bandPassMax, "BandPassMax");
      Real(env, f.bandPassQ, "BandPassQ", 0.7071067811865476);
    } else if (!storing) {
      for (YTimeParameter* p : {&f.attack, &f.release, &f.hold, &f.rmsLength, &f.delay}) ResetReal(*p);
      ResetReal(f.lfoModulation);
      ResetReal(f.phaseShift);
      ResetReal(f.intervalSize);
      ResetReal(f.levelMin);
      ResetReal(f.levelMax);
      ResetReal(f.threshold);
      ResetReal(f.bandPassMin);
      ResetReal(f.bandPassMax);
      ResetReal(f.bandPassQ);
      f.releaseTimeMode = 0;
      f.projectOnInterval = true;
      f.maximize = false;
      f.followerMode = kFollowerLinear;
    }
    if (mode == kModulatorFollower || mode == kModulatorEnvelope) {
      // A block that finds the analyzer taken skips its analysis rather than read settings
      // half loaded.
      const YLock analysis(&analyzerLock, true, true);
      // This runs when storing too, because the analyzer is dereferenced below in both directions.
      EnsureAnalyzer();
      Real(archive, pitchModulation, "PitchModulation", 0);
      Real(archive, transientModulation, "TransientModulation", 0);
      TransferName(archive, "TransientMode", transientMode, transientTable, kTransientModes, 0);
      YModulatorAnalyzer& a = *analyzer;
      if (storing) {
        // Storing asks for the element with ForSubItem(), but loading looks it up with
        // FindSubItem(), so that a missing "Advanced" can be told apart and resets the analyzer
        // instead of leaving the settings of an earlier load.
        YArchive advanced = env.ForSubItem("Advanced");
        a.detectorSettings.Store(advanced);
        a.Store(advanced, true);
      } else if (YXmlItem* found = env.item->FindSubItem(YString("Advanced"))) {
        YArchive advanced = env.ForChild(found);
        a.detectorSettings.Store(advanced);
        a.Store(advanced, true);
      } else {
        a.ResetSettings();
      }
      if (!storing) a.UpdateEqFilters();
    } else if (!storing) {
      ResetReal(pitchModulation);
      ResetReal(transientModulation);
      transientMode = 0;
      // The channel is cleared before the transfer at the end of this section, so a stored
      // "FeedbackChannel" still wins over this 0 where the plug-in offers channels.
      if (mode == kModulatorPitch) feedbackChannel = 0;
      if (analyzer != nullptr) analyzer->ResetSettings();
    }
    // Taken as stored: a channel that does not exist collects nothing.
    if (Owner != nullptr && Owner->FeedbackChannelsOffered()) StoreIntAttribute(env, "FeedbackChannel", feedbackChannel, 0);
  }
  // 6: the envelope.
  YLFOEnvelope& e = envelope;
  // This kind also works without audio inputs: the MIDI part, the trigger switch and the interval
  // settings are transferred regardless, and only the detector settings depend on inputs.
  if (mode == kModulatorEnvelope) {
    YArchive midi = archive.ForSubItem("MIDIEnvelope");
    e.adsr.Store(midi);
    TransferName(midi, "ActionOn", e.actionOn, actionTable, kActions, kActionStartSingle);
    TransferName(midi, "ActionOff", e.actionOff, actionTable, kActions, kActionStopSingle);
    StoreIntAttribute(midi, "MIDIChannel", e.midiChannel, 0);
    StoreIntAttribute(midi, "MIDINoteMin", e.midiNoteMin, 0);
    StoreIntAttribute(midi, "MIDINoteMax", e.midiNoteMax, 127);
    YArchive audio = archive.ForSubItem("AudioEnvelope");
    Real(audio, e.lfoModulation, "LFOModulation", 0);
    e.trigger.TransferBool(audio, YString("Trigger"), false);
    if (inputs) {
      TransferName(audio, "Threshold", e.triggerSource, sourceTable, kTriggerSources, 1);
      Real(audio, e.thresholdOn, "ThresholdOn");
      Real(audio, e.thresholdOff, "ThresholdOff");
      Real(audio, e.detectorAttack, "Attack");
      Real(audio, e.detectorRelease, "Release");
      TransferName(audio, "ReleaseTimeMode", e.releaseTimeMode, releaseTable, kReleaseModes, 0);
      Real(audio, e.detectorHold, "Hold");
      Real(audio, e.rmsLength, "RMSLength");
      Real(audio, e.bandPassMin, "BandPassMin");
      Real(audio, e.bandPassMax, "BandPassMax");
      Real(audio, e.bandPassQ, "BandPassQ", 0.7071067811865476);
    }
    Project(audio, e.projectOnInterval);
    Real(audio, e.phaseShift, "PhaseShift", 0.75);
    Real(audio, e.intervalSize, "IntervalSize", 0.5);
    envelopeDisplays.Store(audio);
  } else if (!storing) {
    ResetReal(e.lfoModulation);
    e.trigger.SetOn(e.trigger.defaultOn != 0);
    if (inputs) {
      // Index 1 is "Audio" in kTriggerSources, the same value that a missing "Threshold" attribute
      // gives in the branch above.
      e.triggerSource = 1;
      for (YValueParameter* p : {&e.thresholdOn, &e.thresholdOff}) ResetReal(*p);
      for (YTimeParameter* p : {&e.detectorAttack, &e.detectorRelease, &e.detectorHold, &e.rmsLength}) ResetReal(*p);
      e.releaseTimeMode = 0;
      ResetReal(e.bandPassMin);
      ResetReal(e.bandPassMax);
      ResetReal(e.bandPassQ);
    }
    e.projectOnInterval = true;
    ResetReal(e.phaseShift);
    ResetReal(e.intervalSize);
    e.actionOn = kActionStartSingle;
    e.actionOff = kActionStopSingle;
  }
  // 7: the random kind.
  YLFORandom& r = random;
  if (mode == kModulatorRandom) {
    YArchive rnd = archive.ForSubItem("Random");
    Real(rnd, r.lfoModulation, "LFOModulation", 0);
    Real(rnd, r.speed, "Speed", 0);
    Real(rnd, r.smoothness, "Smoothness", 1);
    TransferName(rnd, "Mode", r.randomMode, randomTable, kRandomKinds, 0);
    StoreBoolAttribute(rnd, "SyncToLFO", r.syncToLFO, false);
    StoreBoolAttribute(rnd, "EachTargetDifferent", r.eachTargetDifferent, false);
    Project(rnd, r.projectOnInterval);
    Real(rnd, r.phaseShift, "PhaseShift", 0.75);
    Real(rnd, r.intervalSize, "IntervalSize", 0.5);
    StoreBoolAttribute(rnd, "TrueRandom", r.trueRandom, false);
  } else if (!storing) {
    for (YPercentParameter* p : {&r.lfoModulation, &r.speed, &r.smoothness}) ResetReal(*p);
    r.randomMode = kRandomSmooth;
    r.syncToLFO = false;
    r.eachTargetDifferent = false;
    r.projectOnInterval = true;
    ResetReal(r.phaseShift);
    ResetReal(r.intervalSize);
    r.trueRandom = false;
  }
  // 8: the pitch kind.
  if (inputs) {
    YLFOPitch& p = pitch;
    if (mode == kModulatorPitch) {
      YArchive ph = archive.ForSubItem("Pitch");
      Real(ph, p.lfoModulation, "LFOModulation", 0);
      p.shift.octaves.TransferInt(ph, YString("ShiftOctaves"), 0);
      p.shift.semitones.TransferInt(ph, YString("ShiftSemitones"), 0);
      Real(ph, p.shift.cents, "ShiftCents", 0);
      // The frequency limits are log parameters and their fallbacks are base-10 logarithms: 10 to
      // the power 1.30103 is 20, 1.69897 gives 50 and 4.30103 gives 20000. A plain frequency
      // written here would be far out of scale.
      Real(ph, p.minFrequency, "MinFrequency", 1.3010299956639813);
      Real(ph, p.maxFrequency, "MaxFrequency", 4.301029995663981);
      Real(ph, p.minRecognizedFrequency, "MinFrequencyRec", 1.6989700043360187);
      Real(ph, p.maxRecognizedFrequency, "MaxFrequencyRec", 4.301029995663981);
      TransferChoice(ph, p.pitchDetectionMode, "PitchDetectionMode");
      Real(ph, p.stabilization, "Stabilization", 0);
      Real(ph, p.speed, "Speed", 1);
      Real(ph, p.threshold, "Threshold", 0);
      Real(ph, p.accuracy, "Accuracy", 0.8);
      p.fftSize.TransferInt(ph, YString("FFTSize"), 12);
      StoreBoolAttribute(ph, "AutoTuneEnable", p.autoTuneEnable, false);
      Real(ph, p.autoTuneSpeed, "AutoTuneSpeed", 0.5);
      Real(ph, p.autoTuneDepth, "AutoTuneDepth", 0.5);
    } else if (!storing) {
      ResetReal(p.lfoModulation);
      ResetReal(p.shift.cents);
      for (YIntParameter* q : {&p.shift.octaves, &p.shift.semitones}) q->value.Set(q->value.def);
      for (YLogParameter* q : {&p.minFrequency, &p.maxFrequency, &p.minRecognizedFrequency, &p.maxRecognizedFrequency}) {
        ResetReal(*q);
      }
      p.pitchDetectionMode.value.SetUnchecked(0);
      p.pitchDetectionMode.value.Clamp();
      ResetReal(p.stabilization);
      ResetReal(p.speed);
      ResetReal(p.threshold);
      ResetReal(p.accuracy);
      p.autoTuneEnable = false;
      ResetReal(p.autoTuneSpeed);
      ResetReal(p.autoTuneDepth);
    }
  }
  // 9-10.
  {
    YArchive sig = archive.ForSubItem("Signal");
    // The generator's settings are transferred in every kind. The shape parameters are bound to
    // them, so after a load SnapParameters() brings the base four, and the assignable block if it
    // exists, to the values just read.
    signal.Store(sig);
    if (!storing) shape.SnapParameters();
  }
  {
    YArchive syn = archive.ForSubItem("Sync");
    sync.Transfer(syn);
  }
  // 12.
  StoreBoolAttribute(archive, "ParameterRangesEnabled", ParameterRangesEnabled, true);
  // A missing attribute first gives true. The flag is then turned off when the loaded element
  // holds no "Parameter" sub-item, even if the attribute itself said true.
  if (!storing && ParameterRangesEnabled && !item.HasSubItem(YString("Parameter"))) ParameterRangesEnabled = false;
  if (!storing) {
    // Both flags are raised so that the call below treats the detector and the envelope as
    // changed. It has to follow the transfers above, or it would work from values of the earlier
    // state.
    detectorDirty = envelopeDirty = true;
    ApplyPendingDetectorSettings();
  }
}

void YAudioPlugin::YLFO::StoreParameters(YArchive& archive) {
  if (archive.item == nullptr) return;
  YXmlItem& item = *archive.item;
  // The element is fetched before the links are transferred and deleted near the end if nothing
  // was put into it, so an empty one does not stay in the archive.
  YXmlItem* listPreset = item.GetOrAddSubItem(YString("ParameterListPreset"));
  bool on = enabled.IsOn();
  if (archive.IsStoring()) {
    if (on) SetBoolAttribute(item, "Enabled", true);
  } else {
    enabled.SetOn(yxml::ReadBool(item, "Enabled", false));
  }
  if (archive.IsStoring()) {
    YLock guard(&ListLock, true, true);
    // Remembering the last sub-item marks where the elements of TransferLinks() begin. With three
    // sub-items before and two links, the loop starts at the fourth; with none before, it starts
    // at the first. "Parameter" elements that were already there are not touched.
    const YXmlItem* last = item.subItems.last;
    TransferLinks(archive);
    // The saved target values go with the links, on the elements just written.
    YXmlItem* child = last != nullptr ? last->next : item.subItems.first;
    int32_t i = 0;
    for (; child != nullptr; child = child->next) {
      if (!SameTextNoCase(child->name, YString("Parameter"))) continue;
      // A link without a saved value gets -1, the number the load also uses for a missing
      // attribute, so both cases read back alike. Other sub-items are skipped without raising i,
      // which keeps it equal to the link's position.
      double backup = i < savedTargetValues.count ? savedTargetValues[i] : -1.0;
      YArchive c = archive.ForChild(child);
      StoreDoubleAttribute(c, "ValueBackup", backup, -1.0);
      ++i;
    }
  } else {
    TransferLinks(archive);
    YLock guard(&ListLock, true, true);
    // The list is rebuilt, not extended, because entry n belongs to link n. If the links outnumber
    // the values read, the loop below fills up with -1: three links and one value give two added
    // entries.
    savedTargetValues.Clear();
    for (YXmlItem* child = item.subItems.first; child != nullptr; child = child->next) {
      if (!SameTextNoCase(child->name, YString("Parameter"))) continue;
      savedTargetValues.Add(yxml::ReadDouble(*child, "ValueBackup", -1.0));
    }
    while (savedTargetValues.count < Links.count) savedTargetValues.Add(-1.0);
    RefreshLinkOwners();
  }
  if (listPreset != nullptr && IsEmpty(listPreset)) listPreset->Delete();
  // Loading writes "Enabled" without its handlers; the plug-in's activity must follow all
  // the same, or a restored modulator would not run until it was switched again.
  if (!archive.IsStoring()) {
    previousEnabled = enabled.IsOn();
    UpdateModulatorsActive(Owner);
  }
}

bool YAudioPlugin::YLFO::ExposedParametersOutdated() const {
  return RangeParametersOutdated() || shape.ExposedParametersOutdated();
}

bool YAudioPlugin::YLFO::UpdateExposedParameters() {
  // Both calls are made before their results are joined. Written as one expression with ||, a
  // change in the ranges would skip the shape's update and leave it outdated.
  const bool ranges = UpdateRangeParameters();
  const bool shapes = shape.UpdateExposedParameters();
  return ranges || shapes;
}

void YAudioPlugin::YLFO::ReleaseUnusedExposedParameters() {
  // Without an owner the root is null, and the shape's test through IsParameterModulated() then
  // counts no parameter as modulated.
  ReleaseRangeParameters();
  shape.ReleaseUnusedExposedParameters(Owner != nullptr ? Owner->GetRoot() : nullptr);
}
