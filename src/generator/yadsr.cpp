/*
 * Turns a set of ADSR settings into one piecewise curve over sample positions and runs voices
 * along it. A build lays the stage ends and envelope points out, an evaluator is updated from
 * those points, and the tremolo rates are then worked out for the sample rate and tempo. Trigger
 * gives a voice either the shared curve or one built from its own modulated settings, Release
 * starts a countdown, and Advance reads the level, moves the position and switches to the release
 * when that countdown runs out. Edits and loads go to the edited settings, which must be committed
 * before a rebuild can see them. Point objects circulate through a small pool shared by the curve
 * builds, so builds must not overlap.
 */
#include "generator/yadsr.h"

#include <algorithm>
#include <cmath>

#include "core/yfold.h"
#include "core/ylock.h"
#include "core/yrandom.h"
#include "core/yvariant.h"
#include "io/yarchive.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"

namespace {

// Indexed by YADSR::Setting, so the order must follow that enum. The last value is the base-10
// logarithm of the tremolo rate: 10^0.778 is 6 cycles per second.
constexpr double kDefaults[YADSR::kSettingCount] = {
    0, 0.01, 0, 0.01, 0.05, 0, 0.5, 0, 1, 0, 0, 0, 0, 0.7781512503836436};
// The keys of the settings that every curve stores (the stage-only ones follow apart).
constexpr double kMaxStageSeconds = 10;

// Cycles per whole note of the tempo-synchronised tremolo rates.
constexpr double kWholeNoteRates[12] = {1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4, 0.5, 1,
                                        2,        4,        8,       16,      32,  64};

// A time in samples: never negative, no NaN.
double Samples(double seconds, double rate) {
  // Written as negated comparisons so that a NaN takes this exit too. The next line caps the time
  // at one day, which keeps an infinite time out of the curve.
  if (!(seconds > 0) || !(rate > 0)) return 0;
  return std::min(seconds, 86400.0) * rate;
}

// The smallest u * 2^k not below t - 1e-10. Callers pass a finite, positive unit.
double RoundUp(double t, double u) {
  // Halves the unit until it is no larger than t, then doubles it back up to cover t. With u =
  // 0.5, t = 0.3 goes 0.25, then 0.5, and t = 0.7 gives 1. A unit of 0 would never grow and the
  // second loop would not end.
  if (!(t > 1e-10)) return 0;
  while (t < u) u *= 0.5;
  while (t - 1e-10 > u) u *= 2;
  return u;
}

// Picks straight lengths above the triplet unit and triplet lengths up to it. At 120 BPM with an
// eighth triplet unit of 0.333 s and a beat of 0.5 s, 0.4 s becomes 0.5, 0.2 s becomes 0.333 and
// 0.1 s becomes 0.167.
double Triplet(double t, double unit, double beat) {
  if (t > unit + 1e-10) return RoundUp(t, beat);
  if (t - 1e-10 > unit * 0.5) return unit;
  return RoundUp(t, unit * 0.5);
}

// Compares with case folding and returns the first matching index, or -1, which callers must
// handle before indexing with it.
int32_t FindName(const char* const* names, int32_t n, const YString& text) {
  for (int32_t i = 0; i < n; ++i) {
    if (CompareFoldedTexts(text, YString::ConstructFromAscii(names[i])) == 0) return i;
  }
  return -1;
}

// One point of a stage curve before it is written to an envelope. The curvature c shapes the
// segment that starts at the point, which is why the last point has 0.
struct PointSpec {
  double x, y, c, smooth1, smooth2;
};

// Cumulative stage ends in samples, in ascending order: delay, attack, hold, decay, release start,
// release end.
struct StagePositions {
  double p0, p1, p2, p3, p4, p5;
};

// The stage ends into the curve, and the curve's length into the envelope's X range.
void SetPositions(YADSRCurve& curve, YEnvelope& envelope, const StagePositions& p) {
  envelope.MinX = 0;
  envelope.MaxX = p.p5;
  curve.DelayEnd = p.p0;
  curve.AttackEnd = p.p1;
  curve.HoldEnd = p.p2;
  curve.DecayEnd = p.p3;
  curve.ReleaseStart = p.p4;
  curve.ReleaseEnd = p.p5;
}

// The lock a rebuild takes without waiting.
class TryLock {
 public:
  // A null lock counts as held, so an ADSR without a lock builds unconditionally.
  explicit TryLock(YLockable* lock) : lock_(lock) { held_ = lock_ == nullptr || lock_->Lock(false, true, false); }
  ~TryLock() {
    // Unlocks only what the constructor really took; after a failed attempt the lock belongs to
    // someone else.
    if (lock_ != nullptr && held_) lock_->Unlock(true);
  }
  bool Held() const { return held_; }

 private:
  YLockable* lock_;
  bool held_;
};

}  // namespace

// Odd indices are straight lengths and even ones their triplets, in pairs that match
// kWholeNoteRates: "1/4" is 15 and reads rate (15 - 1) / 2 = 7. Store writes these texts into
// archives, so a changed text no longer matches the settings already saved.
const char* const YADSR::kTempoSyncNames[kTempoSyncCount] = {
    "Off", "32",  "32 T",  "16",  "16 T",  "8",    "8 T",    "4",    "4 T",
    "2",   "2 T", "1",     "1 T", "1/2",   "1/2 T", "1/4",   "1/4 T", "1/8",
    "1/8 T", "1/16", "1/16 T", "1/32", "1/32 T", "1/64", "1/64 T"};
// Follows the order of TempoMode. The texts are also what the archive holds, so both order and
// spelling have to stay.
const char* const YADSR::kTempoModeNames[kTempoModeCount] = {
    "Off", "Straight", "Straight & Triplets (4)", "Straight & Triplets (8)",
    "Straight & Triplets (16)", "1/16", "1/8", "1/4"};

// Leaves MinX and MaxX to the caller, unlike the release counterpart. The added point lies between
// the ends of the line, so the sort is needed to keep the points in X order.
void SetDefaultADSRAttack(YEnvelope& envelope) {
  envelope.SetLine(0, 0.5);
  envelope.AddPoint(YEnvelopePoint(0.5, 1, 0));
  envelope.Sort();
  envelope.BumpChangeCounter();
}

void SetDefaultADSRRelease(YEnvelope& envelope) {
  envelope.MinX = 0;
  envelope.MaxX = 1;
  envelope.SetLine(1, 0);
}

YADSRVoice::YADSRVoice() { Reset(); }

// The same minimum of 64 segments that YADSR::Reserve gives its own evaluator. A larger capacity
// is left alone.
void YADSRVoice::Reserve() {
  YArray<YEnvelopeSegment, 8, YArrayHeap::kAligned32>& segments = Curve.Evaluator.Segments;
  if (segments.capacity < 64) segments.SetCapacity(64);
}

void YADSRVoice::Reset() {
  Released = false;
  ReleasePending = false;
  Finished = false;
  // Must be read before TremoloFade is cleared below, since it keeps whether the previous fade had
  // got half way.
  FadeInRunning = TremoloFade < 0.5;
  // Far below the -1e10 limit that Trigger and Release test, so the voice counts as idle rather
  // than as waiting for a start offset.
  Position = -1e50;
  ReleaseCountdown = 1e50;
  ReleaseScale = 1;
  TremoloPhase = 0;
  TremoloFade = 0;
}

namespace {

// The tremolo shape of every ADSR that owns none. Made without a draw from the shared random
// state, so that the draws stay those of a process where each ADSR made its own. It goes with
// the library, which a host may load and unload many times.
YSignalGenerator& DefaultTremoloShape() {
  struct Made {
    // Declared before the shape on purpose: members initialise in declaration order, so the random
    // state is saved before the generator's construction can draw from it, and the constructor
    // body puts it back.
    uint64_t state = YRandom::GetSharedState();
    YSignalGenerator shape;
    Made() { YRandom::SetSharedState(state); }
  };
  static Made made;
  return made.shape;
}

// The stores that read the default generator go one at a time.
YCriticalSection& DefaultTremoloStoreLock() {
  static YCriticalSection lock;
  return lock;
}

// Whether a stored shape element is what the default generator stores: loading it would give
// a generator equal to the default one. The default never changes, so what it stores is made
// once, not at every ADSR's load.
bool IsDefaultTremoloElement(const YXmlItem& element) {
  struct Stored {
    YXmlItem root;
    YXmlItem* item = nullptr;
    Stored() {
      // The item points into root, so the two have to live together. Both stay in the static
      // object for as long as comparisons are made.
      item = root.GetOrAddSubItem(YString("TremoloShape"));
      YArchive archive{YArchive::Storing, item};
      const YLock guard(&DefaultTremoloStoreLock(), true, true);
      DefaultTremoloShape().Store(archive);
    }
  };
  static const Stored stored;
  return stored.item->Compare(element) == 0;
}

}  // namespace

YADSR::YADSR() : tremoloShape_(&DefaultTremoloShape()) {
  // The draw of the seed an own shape generator would have taken here.
  YRandom::Seed();
  // The settings arrays have no initialisers, so this copy and the commit after it give both sets
  // their first values.
  std::copy(kDefaults, kDefaults + kSettingCount, EditedSettings);
  CommitSettings();
  EnvelopeAttack.MinX = 0;
  EnvelopeAttack.MaxX = 1;
  SetDefaultADSRAttack(EnvelopeAttack);
  SetDefaultADSRRelease(EnvelopeRelease);
}

// Fills the pool and grows the evaluator once; later calls return at once. The pool of 16 covers
// two stage curves of at most 8 points each, the one CurveEnvelope keeps and the one a voice
// borrows while its curve is built.
void YADSR::Reserve() {
  if (reserved_) return;
  while (poolCount_ < kPoolSize) pool_[poolCount_++] = new YEnvelopePoint();
  // One build of the largest curve with rounded corners, aside so that the ADSR's own curve
  // stays as it is, shows what any later build needs; the own evaluator grows to that, so
  // that rebuilds on the audio thread take nothing from the heap. The build reads these three
  // besides the settings it is given.
  const double rate = SampleRate;
  const int32_t tempoSync = ADSRTempoSync;
  const bool custom = CustomShape;
  // These members are changed for the length of the trial build, so no block may run the ADSR
  // meanwhile. At 1000 samples per second the delay and hold of 1 s set below become 1000 samples
  // each.
  SampleRate = 1000;
  ADSRTempoSync = kTempoOff;
  CustomShape = false;
  double widest[kSettingCount];
  std::copy(kDefaults, kDefaults + kSettingCount, widest);
  widest[kDelay] = 1;
  widest[kHold] = 1;
  widest[kSustain] = 0;
  widest[kSmoothing] = 0.1;
  YADSRCurve room;
  YEnvelope roomEnvelope;
  // The settings above meet every condition in BuildStages: a delay point, a hold point, a decay
  // point because sustain is not 1, and the extra release point because sustain is 0. That makes
  // the full 8 points.
  BuildCurve(room, roomEnvelope, widest);
  room.Evaluator.Update(roomEnvelope, true, true);
  // Gives the borrowed points back before the local envelope goes out of scope; otherwise the pool
  // would be 8 points short from here on.
  SizeEnvelope(roomEnvelope, 0);
  SampleRate = rate;
  ADSRTempoSync = tempoSync;
  CustomShape = custom;
  YEnvelopeEvaluator& own = Curve.Evaluator;
  const YEnvelopeEvaluator& largest = room.Evaluator;
  // Taking the larger of both capacities means that a reservation never shrinks what the evaluator
  // already has.
  own.PointCopies.SetCapacity(std::max(own.PointCopies.capacity, largest.PointCopies.capacity));
  own.PendingSmooth.SetCapacity(std::max(own.PendingSmooth.capacity, largest.PendingSmooth.capacity));
  own.Segments.SetCapacity(std::max({own.Segments.capacity, largest.Segments.capacity, 64}));
  reserved_ = true;
}

// Relies on state being declared before envelope: the random state is read first, the envelope is
// then constructed, and this body undoes what the construction drew.
YADSR::QuietEnvelope::QuietEnvelope() : state(YRandom::GetSharedState()) { YRandom::SetSharedState(state); }

// Returns a reference so that the preset library can assign its maker through it. The
// function-local static exists at the first use, whatever the order in which static objects are
// initialised.
YADSRPresetSectionMaker& ADSRPresetSectionMaker() {
  static YADSRPresetSectionMaker maker = nullptr;
  return maker;
}

// Returns null while no maker is installed or when the maker gives none, and tries again at the
// next call. New presets are handed the record kept here, so a preset loaded earlier is still
// shown.
YADSRPresetSection* YADSR::GetPresets() {
  if (presets_ == nullptr) {
    if (YADSRPresetSectionMaker make = ADSRPresetSectionMaker()) {
      presets_ = make(*this);
      if (presets_ != nullptr) presets_->SetCurrentPreset(CurrentPreset);
    }
  }
  return presets_.get();
}

void YADSR::SetCurrentPreset(const YCurrentPreset& preset) {
  CurrentPreset = preset;
  if (presets_ != nullptr) presets_->SetCurrentPreset(preset);
}

YADSR::~YADSR() {
  // The presets go first: their manager still names the ADSR as its target.
  presets_.reset();
  // Brings points that are still borrowed back to the pool, so that the loop below deletes them
  // with the rest.
  SizeEnvelope(voiceEnvelope_.envelope, 0);
  for (int32_t i = 0; i < poolCount_; ++i) delete pool_[i];
}

void YADSR::SetLock(YLockable* lock) {
  Lock = lock;
  // An own shape generator shares the ADSR's lock and falls back to its own when that is null. The
  // default generator is left out because other ADSRs read it too.
  if (ownTremoloShape_ != nullptr) ownTremoloShape_->Lock = lock != nullptr ? lock : &ownTremoloShape_->OwnLock;
}

YSignalGenerator& YADSR::OwnTremoloShape() {
  if (ownTremoloShape_ == nullptr) {
    // Its seed is drawn again by the load it is made for, as a kept generator's would be.
    const uint64_t state = YRandom::GetSharedState();
    ownTremoloShape_ = std::make_unique<YSignalGenerator>();
    YRandom::SetSharedState(state);
    ownTremoloShape_->Lock = Lock != nullptr ? Lock : &ownTremoloShape_->OwnLock;
    // Published last, with release order that pairs with the acquire in GetTremoloShape: a reader
    // on another thread sees either the default generator or a complete own one with its lock set.
    // The pointer is not changed again, so a reader may go on using it while the ADSR lives.
    tremoloShape_.store(ownTremoloShape_.get(), std::memory_order_release);
  }
  return *ownTremoloShape_;
}

void YADSR::CommitSettings() { std::copy(EditedSettings, EditedSettings + kSettingCount, Settings); }

// Takes and returns seconds, and rounds up to the grid. At 120 BPM, 0.3 s becomes 0.5 s with
// kStraight, 0.375 s with kSixteenths and 0.5 s with kEighths.
double YADSR::QuantizeTime(double t) const {
  if (!(t > 0) || !std::isfinite(t)) return 0;
  // A tempo of 0, a negative or a non-finite one gives no beat to quantise to.
  if (ADSRTempoSync == kTempoOff || !(Tempo > 0) || !std::isfinite(Tempo)) return t;
  // The length of a quarter note in seconds, 0.5 at 120 BPM.
  const double beat = 60.0 / Tempo;
  switch (ADSRTempoSync) {
    case kStraight:
      return RoundUp(t, beat);
    case kTriplets4:
      return Triplet(t, 4.0 / 3.0 * beat, beat);
    case kTriplets8:
      return Triplet(t, 2.0 / 3.0 * beat, beat);
    case kTriplets16:
      return Triplet(t, 1.0 / 3.0 * beat, beat);
    case kSixteenths:
      // Takes any multiple of a sixteenth, where kStraight only takes the beat times a power of
      // two: at 120 BPM, 0.6 s gives 0.625 s here and 1 s there.
      return std::ceil(t / (beat / 4)) * (beat / 4);
    case kEighths:
      return std::ceil(t / (beat / 2)) * (beat / 2);
    case kQuarters:
      return std::ceil(t / beat) * beat;
    default:
      return t;
  }
}

void YADSR::SizeEnvelope(YEnvelope& envelope, int32_t n) {
  while (envelope.GetPointCount() > n) {
    YEnvelopePoint* point = envelope.RemovePoint(envelope.GetPointCount() - 1, true, false);
    // A full pool takes no more, so points that came from the heap for a large custom curve are
    // deleted here.
    if (poolCount_ < kPoolSize) {
      pool_[poolCount_++] = point;
    } else {
      delete point;
    }
  }
  while (envelope.GetPointCount() < n) {
    if (poolCount_ > 0) {
      // A pooled point still holds the values of its last use, so a builder must assign each point
      // after sizing the envelope.
      envelope.Points.Add(pool_[--poolCount_]);
    } else {
      // Reached with an empty pool, as before Reserve or with a large custom curve; this takes
      // memory from the heap.
      envelope.AddPoint(YEnvelopePoint());
    }
  }
}

// Fills the envelope, the stage positions and the tremolo fields that depend on the settings
// alone. The evaluator is not touched, so the caller has to run its Update afterwards, and
// UpdateTempo for the remaining tremolo rates. Settings come in through s, which lets voices and
// the trial build use their own.
void YADSR::BuildCurve(YADSRCurve& curve, YEnvelope& envelope, const double* s) {
  const double r = SampleRate > 0 ? SampleRate : 0;
  const double attack = QuantizeTime(s[kAttack]) * r;
  const double release = QuantizeTime(s[kRelease]) * r;
  if (CustomShape) {
    BuildCustom(curve, envelope, attack, release);
  } else {
    BuildStages(curve, envelope, s, attack, release);
  }
  curve.TremoloActive = s[kTremolo] > 1e-5;
  // Fades the tremolo out over the release: 2400 samples give 1/2400 per sample. The floor of one
  // sample avoids a division by zero.
  curve.FadeOutRate = 1.0 / std::max(release, 1.0);
  envelope.BumpChangeCounter();
}

// Sums the stage times into positions, then lists only the points the settings need. With the
// defaults at 1000 samples per second and no tempo sync, p0 to p5 are 0, 10, 10, 20, 70 and 120,
// and 5 points result.
void YADSR::BuildStages(YADSRCurve& curve, YEnvelope& envelope, const double* s, double attack,
                        double release) {
  const double r = SampleRate > 0 ? SampleRate : 0;
  const double p0 = Samples(QuantizeTime(s[kDelay]), r);
  const double p1 = p0 + attack;
  // A hold that is set lasts at least a thousandth of the attack, so after 10000 samples of attack
  // it takes 10 or more.
  const double hold = s[kHold] - 1e-10 > 0 ? std::max(Samples(QuantizeTime(s[kHold]), r), 0.001 * attack) : 0;
  const double p2 = p1 + hold;
  // At least one sample, even with delay, attack, hold and decay all at 0.
  const double p3 = std::max(p2 + Samples(QuantizeTime(s[kDecay]), r), 1.0);
  // A plateau between the end of the decay and the start of the release, in which Advance parks a
  // sustaining voice. It is quantised like a stage time, so with kStraight at 120 BPM it lasts
  // 0.0625 s.
  const double p4 = p3 + Samples(QuantizeTime(0.05), r);
  const double p5 = p4 + release;
  const double sm = s[kSmoothing];
  PointSpec points[8];
  int32_t n = 0;
  points[n++] = {0, 0, -s[kAttackShape], 0, 0};
  // Holds the level at 0 through the delay. Without a delay it would fall on the first point.
  if (p0 > 0) points[n++] = {p0, 0, -s[kAttackShape], sm, sm};
  points[n++] = {p1, 1, s[kDecayShape], sm, sm};
  if (p1 < p2 - 1e-10) points[n++] = {p2, s[kHoldLevel], s[kDecayShape], sm, sm};
  // Left out only when hold level and sustain are both 1, because the curve then stays flat from
  // the attack to the release.
  if (std::fabs(s[kSustain] - 1) >= 1e-10 || std::fabs(s[kHoldLevel] - 1) >= 1e-10) {
    points[n++] = {p3, s[kSustain], 0, sm, 0};
  }
  // Placed just before p4 so that the optional point at p4 can jump to another level with the X
  // order intact.
  points[n++] = {p4 - 1e-10, s[kSustain], s[kReleaseShape], 0, 0};
  // With a sustain of 0 the release would have no height to scale. Starting it at 0.5 lets Advance
  // fit it to the level at note off: a voice released at 0.2 during the decay gets a scale of 0.4.
  if (s[kSustain] < 1e-5) points[n++] = {p4, 0.5, s[kReleaseShape], 0, 0};
  points[n++] = {p5, 0, 0, 0, 0};
  envelope.BumpChangeCounter();
  SizeEnvelope(envelope, n);
  for (int32_t i = 0; i < n; ++i) {
    YEnvelopePoint& p = envelope.GetPoint(i);
    p = YEnvelopePoint(points[i].x, points[i].y, points[i].c);
    p.Flags = YEnvelopePoint::IntegralCurvature;
    p.SmoothX1 = points[i].smooth1;
    p.SmoothX2 = points[i].smooth2;
  }
  SetPositions(curve, envelope, {p0, p1, p2, p3, p4, p5});
}

// Joins the two drawn curves with a plateau of 0.05 s between them. There is no delay, hold or
// decay here, so those ends fall on 0 or on the attack's end. With 10 samples of attack and 50 of
// release at 1000 samples per second, p1, p4 and p5 are 10, 60 and 110.
void YADSR::BuildCustom(YADSRCurve& curve, YEnvelope& envelope, double attack, double release) {
  const double r = SampleRate > 0 ? SampleRate : 0;
  const double p1 = std::max(attack, 1.0);
  const double p4 = p1 + 0.05 * r;
  const double p5 = p4 + release;
  EnvelopeAttack.BumpChangeCounter();
  EnvelopeRelease.BumpChangeCounter();
  const int32_t na = EnvelopeAttack.GetPointCount();
  const int32_t nr = EnvelopeRelease.GetPointCount();
  envelope.BumpChangeCounter();
  SizeEnvelope(envelope, na + nr);
  const double attackSpan = EnvelopeAttack.MaxX - EnvelopeAttack.MinX;
  const double releaseSpan = EnvelopeRelease.MaxX - EnvelopeRelease.MinX;
  auto along = [](double x, double min, double span, double length) {
    // Maps a drawn X onto a stage length: 0.5 in a range of 0 to 1 over 10 samples gives 5. An
    // empty range collapses to 0 instead of dividing by zero.
    return span > 0 ? (x - min) / span * length : 0.0;
  };
  for (int32_t i = 0; i < na; ++i) {
    YEnvelopePoint& p = envelope.GetPoint(i);
    p = EnvelopeAttack.GetPoint(i);
    p.x = along(p.x, EnvelopeAttack.MinX, attackSpan, p1);
  }
  // The release starts at the level where the custom attack ends.
  double scale = 1;
  if (na > 0 && nr > 0) {
    const double first = EnvelopeRelease.GetPoint(0).y;
    const double last = EnvelopeAttack.GetPoint(na - 1).y;
    // The default curves end at 0.5 and start at 1, which gives a scale of 0.5. With either level
    // near 0 the release keeps its own height.
    if (first >= 1e-5 && last >= 1e-5) scale = last / first;
  }
  const double minY = EnvelopeRelease.MinY * scale;
  const double maxY = EnvelopeRelease.MaxY * scale;
  double previous = na > 0 ? envelope.GetPoint(na - 1).x : 0;
  for (int32_t i = 0; i < nr; ++i) {
    YEnvelopePoint& p = envelope.GetPoint(na + i);
    p = EnvelopeRelease.GetPoint(i);
    p.x = p4 + along(p.x, EnvelopeRelease.MinX, releaseSpan, release);
    p.y *= scale;
    // The first point is exempt so that it keeps the attack's last level. The minimum and maximum
    // are sorted because std::clamp requires its lower bound not to exceed the upper one.
    if (i > 0) p.y = std::clamp(p.y, std::min(minY, maxY), std::max(minY, maxY));
    // Validation: inside the range and in order.
    p.x = std::clamp(std::max(p.x, previous), 0.0, p5);
    // A running maximum that starts at the last attack point, so a release point out of order is
    // pulled up to the one before it.
    previous = p.x;
  }
  SetPositions(curve, envelope, {0, p1, p1, p1, p4, p5});
}

void YADSR::Rebuild() {
  // Held to the end of the function, so build, evaluator update and tremolo rates change under one
  // lock.
  const TryLock lock(Lock);
  if (!lock.Held()) {
    NeedsRebuild = 1;
    return;
  }
  BuildCurve(Curve, CurveEnvelope, Settings);
  Curve.Evaluator.Update(CurveEnvelope, true, false);
  // Passes the tempo already recorded, so UpdateTempo sees no change and does not call back into
  // Rebuild.
  UpdateTempo(Curve, Tempo);
}

// Changes the edited copy only; Settings follows at a commit. An unknown index or an equal value
// does nothing, and since the value is written before the event runs, a handler that sets the same
// value again starts no loop.
void YADSR::SetSetting(int32_t setting, double value) {
  if (setting < 0 || setting >= kSettingCount) return;
  if (EditedSettings[setting] == value) return;
  EditedSettings[setting] = value;
  YEventArgs args;
  args.sender = this;
  SettingChanged[setting].ExecuteImmediately(&args);
}

// Switches the tremolo off in two draws of three. It writes both copies of the setting and the
// curve's flag, so the change works without a rebuild.
void YADSR::Randomize() {
  if (YRandom::Next() % 3 != 0) {
    Settings[kTremolo] = 0;
    EditedSettings[kTremolo] = 0;
    Curve.TremoloActive = false;
  }
}

void YADSR::UpdateTempo(YADSRCurve& curve, double tempo) {
  const double previous = Tempo;
  // Recorded before Rebuild, which quantises with Tempo and calls this method again. The nested
  // call then finds the tempo unchanged, which ends the recursion.
  Tempo = tempo;
  if (std::fabs(tempo - previous) >= 1e-10) {
    // Rebuilds the ADSR's own curve, even when the curve passed in belongs to a voice; that one
    // gets only its tremolo fields updated below.
    if (ADSRTempoSync != kTempoOff) Rebuild();
    // Without a handler the event lock is not even taken, so an ADSR nobody watches never
    // locks on the audio thread.
    if (TempoChanged.GetHandlerCount() != 0) {
      YEventArgs args;
      args.sender = this;
      TempoChanged.PostIfNonePending(&GlobalEventQueue, &args);
    }
  }
  if (!curve.TremoloActive) {
    curve.TremoloIncrement = 0;
    curve.TremoloDepth = 0;
    curve.FadeInRate = 1;
    curve.FadeOutRate = 1;
    return;
  }
  const bool own = curve.HasOwnSettings;
  const double rateSetting = own ? curve.OwnTremoloRate : Settings[kTremoloRate];
  const double depth = own ? curve.OwnTremoloDepth : Settings[kTremolo];
  const double sustain = own ? curve.OwnSustain : Settings[kSustain];
  double fadeIn = own ? curve.OwnTremoloFadeIn : Settings[kTremoloFadeIn];
  const double r = SampleRate;
  double increment = 0;
  if (r > 0) {
    // Without a usable tempo or a valid index the free rate below applies.
    if (tempo >= 0 && std::isfinite(tempo) && TempoSync > 0 && TempoSync < kTempoSyncCount) {
      double rate = kWholeNoteRates[(TempoSync - 1) / 2];
      if (TempoSync % 2 == 0) rate *= 1.5;
      // A whole note lasts 240 / tempo seconds. For "1/4" at 120 BPM that is 4 cycles in 2 s, or
      // 1/24000 cycle per sample at 48000 samples per second; its triplet runs at 3 cycles per
      // second.
      increment = rate * tempo / (240.0 * r);
    } else {
      increment = std::pow(10.0, rateSetting) / r;
    }
  }
  curve.TremoloIncrement = std::isfinite(increment) ? increment : 0;
  curve.TremoloDepth = TremoloBySustain ? depth * sustain : depth;
  // A random start phase can begin in the middle of a dip. At least 20 ms of fade-in lets the
  // level ease into it instead of jumping.
  if (TremoloRandomPhase) fadeIn = std::max(fadeIn, 0.02);
  curve.FadeInRate = 1.0 / std::max(fadeIn * r, 1.0);
}

double YADSR::TremoloShapeAt(double phase) const { return GetTremoloShape().Read(phase); }

// The ADSR's curve record into the voice, for a voice without settings of its own.
void YADSR::CopyCurve(YADSRVoice& voice) {
  YADSRCurve& c = voice.Curve;
  c.DelayEnd = Curve.DelayEnd;
  c.AttackEnd = Curve.AttackEnd;
  c.HoldEnd = Curve.HoldEnd;
  c.DecayEnd = Curve.DecayEnd;
  c.ReleaseStart = Curve.ReleaseStart;
  c.ReleaseEnd = Curve.ReleaseEnd;
  c.FadeInRate = Curve.FadeInRate;
  c.FadeOutRate = Curve.FadeOutRate;
  c.TremoloIncrement = Curve.TremoloIncrement;
  c.TremoloDepth = Curve.TremoloDepth;
  c.Evaluator = Curve.Evaluator;
  c.TremoloActive = Curve.TremoloActive;
  // Only voice curves get this flag set in this code, so copying the ADSR's value ends a voice's
  // earlier use of its own settings.
  c.HasOwnSettings = Curve.HasOwnSettings;
  c.OwnTremoloRate = Curve.OwnTremoloRate;
  c.OwnTremoloDepth = Curve.OwnTremoloDepth;
  c.OwnSustain = Curve.OwnSustain;
  c.OwnTremoloFadeIn = Curve.OwnTremoloFadeIn;
}

// The scratch envelope is shared by the ADSR's voices, so two voice curves must not be built at
// the same time.
void YADSR::BuildVoiceCurve(YADSRVoice& voice) {
  BuildCurve(voice.Curve, voiceEnvelope_.envelope, voice.OwnSettings);
  voice.Curve.Evaluator.Update(voiceEnvelope_.envelope, true, true);
  // The evaluator keeps copies of the points; the points go back to the pool.
  SizeEnvelope(voiceEnvelope_.envelope, 0);
}

// Refreshes the voice's curve first, then finds where to start on it, and resets the running state
// last. The order matters because the start can depend on the level the voice has at this moment.
void YADSR::Trigger(YADSRVoice& voice, double offset, YVoiceContext* context) {
  if (!(offset >= 0)) offset = 0;
  YADSRCurve& c = voice.Curve;
  const bool own = context != nullptr && Parameters != nullptr;
  if (own) {
    for (int32_t i = 0; i < kSettingCount; ++i) {
      const double v = Parameters->GetVoiceValue(i, context);
      // A non-finite value from the modulation falls back to the ADSR's active setting, which
      // keeps it out of the curve build.
      voice.OwnSettings[i] = std::isfinite(v) ? v : Settings[i];
    }
    c.HasOwnSettings = true;
    c.OwnTremoloRate = voice.OwnSettings[kTremoloRate];
    c.OwnTremoloDepth = voice.OwnSettings[kTremolo];
    c.OwnSustain = voice.OwnSettings[kSustain];
    c.OwnTremoloFadeIn = voice.OwnSettings[kTremoloFadeIn];
    // The tremolo's rates stay as they were: the caller brings them up to date with
    // UpdateTempo on the voice's curve.
    BuildVoiceCurve(voice);
  } else {
    CopyCurve(voice);
  }
  const double* settings = own ? voice.OwnSettings : Settings;

  const double p = voice.Position;
  double position = 0;
  // Starts from the beginning for a voice that is idle, finished or past its end, and for a curve
  // with a delay, which has to be waited out anew. An offset of 12 gives position -12, which
  // Advance counts up to 0 in silence.
  if (c.DelayEnd >= 1 || voice.Finished || p >= c.ReleaseEnd || p <= -1e10) {
    position = -offset;
  } else if (p < c.HoldEnd) {
    // A voice still waiting or in its attack or hold goes on from where it is. One waiting at -30
    // with an offset of 12 moves up to -12.
    position = std::max(p, -offset);
  } else {
    // A step of 0 reads the current level, tremolo included, without moving the voice. The code
    // below looks for the place in the attack with that level, so that the retriggered note joins
    // on without a jump.
    const double d = Advance(voice, 0);
    auto level = [&c](double x) { return c.Evaluator.GetValue(x); };
    auto bisect = [&](int32_t steps) {
      // Halves the attack range until the level matches, which takes the attack to be rising.
      // Twenty steps narrow 480 samples to less than a thousandth of a sample.
      double lo = c.DelayEnd;
      double hi = c.AttackEnd;
      for (int32_t i = 0; i < steps; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (level(mid) < d) {
          lo = mid;
        } else {
          hi = mid;
        }
      }
      return 0.5 * (lo + hi);
    };
    if (CustomShape) {
      // A drawn attack that starts at or above its end level gives the bisection nothing to climb,
      // so it plays from the start.
      position = level(0) >= level(c.AttackEnd) ? 0 : bisect(40);
    } else if (std::fabs(settings[kAttackShape]) >= 1e-10) {
      position = bisect(20);
    } else {
      // A straight attack is solved directly: level 0.5 in an attack of 480 samples without a
      // delay gives position 240.
      position = c.DelayEnd + d * (c.AttackEnd - c.DelayEnd);
    }
  }
  // These resets have to follow the Advance call above, which still needs the old release state,
  // scale, phase and fade.
  voice.Released = false;
  voice.ReleasePending = false;
  voice.Finished = false;
  voice.FadeInRunning = voice.TremoloFade < 0.5;
  voice.ReleaseCountdown = 1e50;
  voice.ReleaseScale = 1;
  voice.TremoloPhase = 0;
  voice.TremoloFade = 0;
  voice.Position = position;
  if (TremoloRandomPhase) {
    uint32_t r = 0;
    if (context != nullptr) {
      // The voice's own generator, stepped as the framework's is.
      context->RandomState = (context->RandomState * 25214903917ULL + 11) & ((uint64_t{1} << 48) - 1);
      // The upper 32 bits of the 48-bit state.
      r = static_cast<uint32_t>(context->RandomState >> 16);
    } else {
      r = YRandom::Next();
    }
    // The largest draw would divide to exactly 1, outside the phase range of [0, 1), so it wraps
    // to 0.
    voice.TremoloPhase = r == YRandom::kLargestDraw ? 0 : r / 4294967295.0;
  }
  // A rate above 0.5 means a fade-in shorter than two samples; the tremolo then starts at full
  // depth.
  voice.TremoloFade = c.FadeInRate > 0.5 ? 1 : 0;
}

// Only arms the release; the switch happens in Advance when the countdown falls below 0. Repeated
// calls change nothing, and a voice that is idle or past its end is marked finished at once.
void YADSR::Release(YADSRVoice& voice, double offset, bool immediate, YVoiceContext* context) {
  if (voice.Released || voice.ReleasePending || voice.Finished) return;
  if (voice.Position >= voice.Curve.ReleaseEnd || voice.Position <= -1e10) {
    voice.Finished = true;
    return;
  }
  if (!(offset >= 0)) offset = 0;
  voice.ReleasePending = true;
  // Unless both flags ask for an immediate release, attack and decay play to their end first. With
  // DecayEnd at 20, position 5 and offset 3 the countdown is 18 samples.
  const double wait = immediate && ImmediateRelease ? 0 : std::max(0.0, voice.Curve.DecayEnd - voice.Position);
  voice.ReleaseCountdown = offset + wait;
  if (context == nullptr || Parameters == nullptr) return;
  if (!Parameters->IsVoiceModulated(kRelease) && !Parameters->IsVoiceModulated(kReleaseShape)) return;
  if (!voice.Curve.HasOwnSettings) {
    // A voice that played the ADSR's curve starts its own settings from the ADSR's.
    std::copy(Settings, Settings + kSettingCount, voice.OwnSettings);
    YADSRCurve& c = voice.Curve;
    c.HasOwnSettings = true;
    c.OwnTremoloRate = Settings[kTremoloRate];
    c.OwnTremoloDepth = Settings[kTremolo];
    c.OwnSustain = Settings[kSustain];
    c.OwnTremoloFadeIn = Settings[kTremoloFadeIn];
  }
  for (const int32_t setting : {static_cast<int32_t>(kRelease), static_cast<int32_t>(kReleaseShape)}) {
    const double v = Parameters->GetVoiceValue(setting, context);
    // A non-finite value leaves the setting the voice had.
    if (std::isfinite(v)) voice.OwnSettings[setting] = v;
  }
  BuildVoiceCurve(voice);
}

// Returns the level before the move, so a step covers the samples that follow the value. A
// negative or NaN step counts as 0.
double YADSR::Advance(YADSRVoice& voice, double step) {
  YADSRCurve& c = voice.Curve;
  const double s = step > 0 ? step : 0;
  double level = 0;
  double dip = 0;
  auto tremolo = [&]() {
    // The dip is kept outside the lambda because the start of a release may have to add it back.
    dip = c.TremoloDepth * voice.TremoloFade * TremoloShapeAt(voice.TremoloPhase);
    level -= dip;
    voice.TremoloPhase += c.TremoloIncrement * s;
    // Kept in [0, 1): the table index never grows past what an integer holds.
    voice.TremoloPhase -= std::floor(voice.TremoloPhase);
    if (!std::isfinite(voice.TremoloPhase)) voice.TremoloPhase = 0;
  };
  if (voice.Position < 0) {
    voice.Position += s;
  } else if (voice.Released) {
    level = voice.ReleaseScale * c.Evaluator.GetValue(voice.Position);
    voice.Position += s;
    if (c.TremoloActive && TremoloInReleaseStage) {
      tremolo();
      // Set at Trigger when the previous fade was below a half. The tremolo then first fades in to
      // full during the release, and fades out from there.
      if (voice.FadeInRunning) {
        voice.TremoloFade += c.FadeInRate * s;
        if (voice.TremoloFade >= 1) {
          voice.TremoloFade = 1;
          voice.FadeInRunning = false;
        }
      } else {
        voice.TremoloFade = std::max(0.0, voice.TremoloFade - c.FadeOutRate * s);
      }
      level = std::max(level, 0.0);
    }
  } else {
    const bool sustaining = voice.Position >= c.DecayEnd;
    level = c.Evaluator.GetValue(voice.Position);
    // Stops at ReleaseStart, so a long step cannot run into the release: from 15, with a decay end
    // of 20 and a release start of 70, a step of 64 lands on 70. Once past the decay end the voice
    // stays where it is.
    if (!sustaining) voice.Position = std::min(voice.Position + s, c.ReleaseStart);
    if (c.TremoloActive && (sustaining || (TremoloInDecayStage && voice.Position >= c.HoldEnd))) {
      tremolo();
      voice.TremoloFade = std::min(1.0, voice.TremoloFade + c.FadeInRate * s);
      level = std::max(level, 0.0);
    }
  }
  if (voice.ReleasePending) {
    voice.ReleaseCountdown -= s;
    // The level returned by this call still belongs to the stage before; the release curve is read
    // from the next call on.
    if (voice.ReleaseCountdown < 0) {
      voice.ReleasePending = false;
      voice.Released = true;
      voice.Position = c.ReleaseStart;
      const double at = c.Evaluator.GetValue(c.ReleaseStart);
      // If the tremolo goes on in the release, its dip is subtracted again there, so the scale is
      // taken from the level without it. Otherwise the release starts at the dipped level.
      const double from = TremoloInReleaseStage ? level + dip : level;
      // Fits the release curve to the current level: 0.2 over a curve value of 0.5 gives 0.4. A
      // curve value near 0 cannot be scaled and keeps 1.
      voice.ReleaseScale = at > 1e-5 ? from / at : 1;
    }
  }
  return level;
}

// ---- the settings archive ----

void YADSR::Store(YArchive& archive) {
  if (archive.item == nullptr) return;
  const bool storing = archive.IsStoring();
  double* e = EditedSettings;
  auto number = [&](const char* key, int32_t setting) {
    StoreDoubleAttribute(archive, YHashedName(YString::ConstructFromAscii(key)), e[setting],
                         kDefaults[setting]);
    if (!storing) {
      // A preset or a state can carry anything; the curve build takes only finite values,
      // and the stage times as their parameters bound them.
      if (!std::isfinite(e[setting])) e[setting] = kDefaults[setting];
      // Relies on the enum order, in which the stage times and the tremolo fade-in come first.
      if (setting <= kTremoloFadeIn) e[setting] = std::clamp(e[setting], 0.0, kMaxStageSeconds);
    }
  };
  number("Attack", kAttack);
  number("Release", kRelease);
  StoreBoolAttribute(archive, "CustomShape", CustomShape, false);
  StoreBoolAttribute(archive, "ImmediateRelease", ImmediateRelease, true);
  // CustomShape has been transferred just above, so on a load this already follows the archive's
  // value. The stage settings are then neither written nor read.
  if (CustomShape) {
    YArchive attack = archive.ForSubItem("EnvelopeAttack");
    EnvelopeAttack.Store(attack, true);
    YArchive release = archive.ForSubItem("EnvelopeRelease");
    EnvelopeRelease.Store(release, true);
    // An empty curve would leave the build without segments.
    if (!storing && EnvelopeAttack.GetPointCount() == 0) SetDefaultADSRAttack(EnvelopeAttack);
    if (!storing && EnvelopeRelease.GetPointCount() == 0) SetDefaultADSRRelease(EnvelopeRelease);
  } else {
    number("Delay", kDelay);
    number("Hold", kHold);
    number("HoldLevel", kHoldLevel);
    number("Decay", kDecay);
    number("AttackShape", kAttackShape);
    number("DecayShape", kDecayShape);
    number("ReleaseShape", kReleaseShape);
    number("Sustain", kSustain);
    number("Smoothing", kSmoothing);
    if (!storing) {
      // A load without custom curves puts both back to their defaults, so no curve of an earlier
      // preset lingers.
      SetDefaultADSRAttack(EnvelopeAttack);
      SetDefaultADSRRelease(EnvelopeRelease);
    }
  }
  number("Tremolo", kTremolo);
  number("TremoloRate", kTremoloRate);
  number("TremoloFadeIn", kTremoloFadeIn);
  StoreBoolAttribute(archive, "TremoloInDecayStage", TremoloInDecayStage, false);
  StoreBoolAttribute(archive, "TremoloInReleaseStage", TremoloInReleaseStage, false);
  StoreBoolAttribute(archive, "TremoloRandomPhase", TremoloRandomPhase, false);
  StoreBoolAttribute(archive, "TremoloBySustain", TremoloBySustain, false);
  auto keyword = [&](const char* key, int32_t& index, const char* const* names, int32_t n) {
    const YHashedName hashed(YString::ConstructFromAscii(key));
    if (storing) {
      // "Off" is not written; on a load a missing attribute and an unknown text both lead back to
      // 0.
      if (index > 0 && index < n) {
        YVariant text;
        text.SetText(YString::ConstructFromAscii(names[index]));
        archive.item->SetAttribute(hashed, text);
      }
      return;
    }
    const int32_t found =
        archive.item->HasAttribute(hashed) ? FindName(names, n, archive.item->GetAttribute().ToString()) : -1;
    index = found >= 1 ? found : 0;
  };
  keyword("TempoSync", TempoSync, kTempoSyncNames, kTempoSyncCount);
  keyword("ADSRTempoSync", ADSRTempoSync, kTempoModeNames, kTempoModeCount);
  {
    YXmlItem* child = archive.item->GetOrAddSubItem(YString("TremoloShape"));
    YArchive shape = archive.ForChild(child);
    // Once an own generator exists it takes part in each transfer, even when the element holds the
    // default shape. Without one, only a load of a different shape creates it.
    if (ownTremoloShape_ != nullptr || (!storing && !IsDefaultTremoloElement(*child))) {
      OwnTremoloShape().Store(shape);
    } else if (storing) {
      const YLock guard(&DefaultTremoloStoreLock(), true, true);
      DefaultTremoloShape().Store(shape);
    } else {
      // The draw of the seed the load's reset of an own generator would have taken.
      YRandom::Seed();
    }
    // Removes an element that holds nothing, such as the one GetOrAddSubItem adds when a loaded
    // archive had none.
    if (child->attributes.count == 0 && child->subItems.count == 0) child->Delete();
  }
  // Has to come before the Rebuild below, which reads the active settings.
  CommitSettings();
  if (presets_ != nullptr) {
    // The manager's record is the newer one once presets exist, so it is fetched first; a loaded
    // record is then handed back to the manager.
    CurrentPreset = presets_->GetCurrentPreset();
    CurrentPreset.Store(archive);
    if (!storing) presets_->SetCurrentPreset(CurrentPreset);
  } else {
    CurrentPreset.Store(archive);
  }
  if (!storing) {
    // Rebuild does not clear this flag, so the owner's next block builds again, whether or not the
    // lock was free here.
    NeedsRebuild = 1;
    Rebuild();
  }
}
