// The running arpeggiator: held notes, the step clock and the notes of each step.
#include <cmath>

#include "control/yarp.h"
#include "control/ylfo.h"
#include "core/yexception.h"
#include "plugin/yaudioplugin.h"

namespace {

constexpr double kTiny = 1e-10;
// Positions are sums and differences of quarter notes, so a step that falls on a whole
// sample may come out a hair below it; it still counts as that sample, whatever the block
// size that led there.
constexpr double kSampleSlack = 1e-4;

int32_t PositiveModulo(int64_t a, int32_t m) {
  const int64_t r = a % m;
  return static_cast<int32_t>(r < 0 ? r + m : r);
}

int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The first row that is on in a step of a level matrix, or -1.
int32_t FirstLevel(const uint8_t* matrix, int32_t step) {
  for (int32_t r = 0; r < YArpBank::kLevelRows; ++r) {
    if (YArpBank::On(matrix, r, step)) return r;
  }
  return -1;
}

const YArpBank& DefaultBank() {
  static const YArpBank bank = [] {
    YArpBank b;
    b.SetDefaults();
    return b;
  }();
  return bank;
}

}  // namespace

double YArp::StepsPerQuarter(int32_t item) {
  const int32_t i = ClampInt(item, 0, kRateCount - 1);
  return static_cast<double>(1 << (i / 2)) * ((i & 1) != 0 ? 1.5 : 1.0);
}

double YArp::ShuffleOffset(double s) {
  if (std::fabs(s) < kTiny) return s;
  return s <= 1 ? s / 3 : (s + 1) / 6;
}

uint32_t YArp::Draw() {
  RandomState = (RandomState * 0x5DEECE66Dull + 11) & ((1ull << 48) - 1);
  return static_cast<uint32_t>(RandomState >> 16);
}

void YArp::ProcessNote(YMIDINoteEvent& event) {
  GuardedRun("YArp::ProcessNote", [&] {
    { YLock pass(lock, true, true); }
    const int32_t n = event.Note;
    if (n < 0 || n >= kNotes) return;
    const bool on = event.Kind != YMIDINoteEvent::kNoteOff;
    if (Hold.IsOn()) {
      if (!on) return;
      HeldNoteCounts[n] = HeldNoteCounts[n] > 0 ? 0 : 1;
      if (HeldNoteCounts[n] == 1) {
        NoteVelocities[n] = event.Value;
        NotesChanged = true;
      }
    } else if (on) {
      NoteVelocities[n] = event.Value;
      ++HeldNoteCounts[n];
      NotesChanged = true;
    } else if (!event.Held && HeldNoteCounts[n] > 0) {
      // A release that a pedal holds back comes again, unheld, when the pedal lifts: the
      // pedals, which the plug-in routes here, keep the note in the arpeggio until then.
      --HeldNoteCounts[n];
    }
  });
}

void YArp::OnEnabledChanged(YEventArgs* args) {
  static_cast<void>(args);
  const bool on = Enabled.IsOn();
  if (on == LastEnabled) return;
  LastEnabled = on;
  // Switched off, the arpeggiator no longer runs: what it started ends now.
  if (!on) FlushPendingNoteOffs();
  if (owner != nullptr) owner->ResetAll();
}

void YArp::ResetRuntime() {
  Position = -10;
  NextStepPosition = -10;
  for (int32_t n = 0; n < kNotes; ++n) {
    HeldNoteCounts[n] = 0;
    NoteVelocities[n] = 1.0;
  }
  StepIndex = 0;
  for (int32_t& k : GeneratorCounters) k = 0;
  NotesChanged = false;
  PendingNoteOffs.count = 0;
  RandomState = kRandomSeed;
}

void YArp::Reset() {
  FlushPendingNoteOffs();
  ResetRuntime();
  YMIDIProcessorBase::Reset();
}

void YArp::FlushPendingNoteOffs() {
  GuardedRun("YArp::FlushPendingNoteOffs", [&] {
    // From the editor's thread (switching off) this waits for the block in progress: the
    // processing path holds the plug-in's data lock, the lock of its MIDI processor.
    YLock held(owner != nullptr ? owner->lock : nullptr, true, true);
    while (PendingNoteOffs.count > 0) {
      YMIDINoteEvent event = PendingNoteOffs[0];
      PendingNoteOffs.RemoveAt(0, true, false);
      event.SampleOffset = 0;
      Deliver(event);
    }
  });
}

void YArp::Deliver(YMIDINoteEvent& event) {
  if (owner == nullptr) return;
  // The plug-in's processor lock is its data lock, which the audio path already holds.
  owner->ForwardNote(event);
  owner->ProcessNotePerformCore(event, true);
  owner->GetOutput().SendNote(event.SampleOffset, event.Channel, event.Note, event.Value,
                              event.Kind != YMIDINoteEvent::kNoteOff);
}

void YArp::SortPending() {
  YMIDINoteEvent* e = PendingNoteOffs.GetData();
  for (int32_t i = 1; i < PendingNoteOffs.count; ++i) {
    const YMIDINoteEvent item = e[i];
    int32_t j = i;
    while (j > 0 && (e[j - 1].SampleOffset > item.SampleOffset ||
                     (e[j - 1].SampleOffset == item.SampleOffset && e[j - 1].Channel > item.Channel))) {
      e[j] = e[j - 1];
      --j;
    }
    e[j] = item;
  }
}

void YArp::Process(int32_t sampleCount) {
  GuardedRun("YArp::Process", [&] { ProcessBlock(sampleCount); });
}

void YArp::ProcessBlock(int32_t n) {
  if (!Enabled.IsOn() || owner == nullptr || n <= 0) return;
  const YTransportInfo& transport = owner->transport;
  const bool synced = Tempo.IsOff();
  double t = synced ? transport.tempo : Tempo.value.Get();
  if (!(t > 0)) t = 120;
  const double rate = owner->ProcessingRate > 0 ? owner->ProcessingRate : owner->sampleRate;
  const double v = rate * 60 / t;
  const double d = StepsPerQuarter(Rate.value.Get());
  const double s = Shuffle.value.Get();
  const double c = ShuffleOffset(s);
  const bool shuffled = std::fabs(s) >= kTiny;
  const bool playing = (transport.flags & YTransportInfo::kPlaying) != 0;
  const double h = transport.position - 4 / (v > 1 ? v : 1);
  const int32_t steps = ClampInt(Steps.value.Get(), 1, YArpBank::kSteps);

  // A bank never used yet plays its defaults; making it is left to the settings side, so the
  // audio thread allocates nothing.
  const int32_t bankIndex = ClampInt(Bank.value.Get(), 1, kBankCount) - 1;
  const YArpBank& bank = Banks[bankIndex] ? *Banks[bankIndex] : DefaultBank();

  SortPending();
  while (PendingNoteOffs.count > 0) {
    if (PendingNoteOffs[0].SampleOffset >= n) {
      for (YMIDINoteEvent& e : PendingNoteOffs) e.SampleOffset -= n;
      break;
    }
    YMIDINoteEvent event = PendingNoteOffs[0];
    PendingNoteOffs.RemoveAt(0, true, false);
    Deliver(event);
  }

  const double b = playing && synced ? h : Position;
  if (playing) {
    if (!AutoReset) {
      Position = b;
      NextStepPosition = std::ceil(b * d) / d;
      StepIndex = PositiveModulo(static_cast<int64_t>(std::trunc(b * d)) + 1, steps);
    } else if (std::fabs(Position - b) >= 1) {
      Position = b;
      NextStepPosition = std::ceil(b * d) / d;
    }
  }
  Position += n / v;
  StepIndex = PositiveModulo(StepIndex, steps);

  const double e = std::ceil(b * d);
  const double g = e - b * d > 0.9 ? e - 1 : e;
  const double gEven = std::trunc(g / 2) * 2;

  bool collected = false;
  int32_t held[kNotes];
  int32_t heldCount = 0;
  bool stepped = false;
  for (int32_t pass = 0; pass < kStepsPerBlock; ++pass) {
    bool restarted = false;
    if (AutoReset && NotesChanged && !(shuffled && (StepIndex & 1) != 0)) {
      NextStepPosition = (shuffled ? gEven : g) / d;
      StepIndex = 0;
      for (int32_t& k : GeneratorCounters) k = 0;
      NotesChanged = false;
      restarted = true;
    }
    const double N = NextStepPosition;
    const double ahead = std::trunc((N - b) * v + kSampleSlack);
    const int32_t offset = ahead > 0 ? (ahead < n ? static_cast<int32_t>(ahead) : n) : 0;
    if (offset >= n) break;
    // The sequence starts when its first column is reached, not while it is waited for:
    // the modulators would otherwise stand still at their phase for the whole wait.
    if (restarted || StepIndex == 0) {
      for (YAudioPlugin::YLFO* lfo : owner->Modulators) {
        if (lfo != nullptr && lfo->arpReset) lfo->phase = lfo->Phase;
      }
    }
    double Q = (StepIndex & 1) != 0 ? std::nearbyint(N * d - c) + 1 : std::nearbyint(N * d) + 1 + c;
    if (!collected) {
      collected = true;
      for (int32_t k = 0; k < kNotes; ++k) {
        if (HeldNoteCounts[k] > 0) held[heldCount++] = k;
      }
    }
    Q /= d;
    if (heldCount > 0) PlayStep(bank, StepIndex, held, heldCount, offset, N, Q, v, n);
    NextStepPosition = Q;
    StepIndex = (StepIndex + 1) % steps;
    stepped = true;
  }
  if (stepped && StepEvent.GetHandlerCount() > 0 && StepEvent.GetPendingCount() == 0) {
    YEventArgs args;
    StepEvent.Post(&GlobalEventQueue, &args);
  }
}

void YArp::PlayStep(const YArpBank& bank, int32_t column, const int32_t* held, int32_t H,
                    int32_t offset, double N, double Q, double v, int32_t n) {
  static constexpr int32_t kOctaveOf[YArpBank::kOctaveRows] = {2, 1, 0, -1, -2};
  static constexpr double kFactor[YArpBank::kLevelRows] = {1.0, 0.75, 0.5, 0.25};
  int32_t octaves[YArpBank::kOctaveRows];
  int32_t octaveCount = 0;
  for (int32_t r = 0; r < YArpBank::kOctaveRows; ++r) {
    if (YArpBank::On(bank.OctaveMatrix, r, column)) octaves[octaveCount++] = kOctaveOf[r];
  }
  if (octaveCount == 0) octaves[octaveCount++] = 0;
  const int32_t velocityRow = FirstLevel(bank.VelocityMatrix, column);
  const int32_t lengthRow = FirstLevel(bank.LengthMatrix, column);
  const int32_t chanceRow = FirstLevel(bank.ProbabilityMatrix, column);
  const double velocityFactor = velocityRow < 0 ? 0 : kFactor[velocityRow];
  const double lengthFactor = lengthRow < 0 ? 0 : kFactor[lengthRow];
  const uint32_t level = chanceRow < 0 ? 0 : static_cast<uint32_t>(4 - chanceRow);

  const int32_t O = ClampInt(Octaves.value.Get(), 1, 5);
  const int32_t U = H * O;
  const int32_t S = ClampInt(SequenceLength.value.Get(), 1, 32);
  const double lengthMultiplier = NoteLength.value.Get() * (NoteLength8 ? 8 : 1);
  const double X = (Q - N) * lengthMultiplier * lengthFactor;
  const double lengthSamples = std::trunc(X * v + kSampleSlack) - 2;
  const int32_t L = lengthSamples > 1 ? static_cast<int32_t>(lengthSamples) : 1;
  const auto limit = [](int32_t a, int32_t b) { return a < b ? a : b; };

  auto pick = [&](int32_t note, int32_t transposition) {
    const double velocity = (IgnoreVelocity ? 1.0 : NoteVelocities[note]) * velocityFactor;
    const uint32_t x = Draw();
    if (x % 5 > level) return;
    for (int32_t k = 0; k < octaveCount; ++k) {
      const int32_t played = note + transposition + 12 * octaves[k];
      if (played < 0 || played > 127) continue;
      PlayNote(played, velocity, offset, N, N + X, L, n);
    }
  };
  auto pickPool = [&](int32_t p) { pick(held[p % H], 12 * (p / H)); };

  for (int32_t r = 0; r < YArpBank::kNoteRows; ++r) {
    if (!YArpBank::On(bank.Matrix, r, column)) continue;
    if (r <= 12) {
      pick(held[0], 12 - r);
    } else if (r <= 16) {
      pick(held[(r - 12) % H], 0);
    } else if (r == 17) {
      const uint32_t x = Draw();
      pickPool(static_cast<int32_t>(x < static_cast<uint32_t>(U) ? x : x % static_cast<uint32_t>(U)));
    } else if (r == 18 || r == 20) {
      int32_t& k = GeneratorCounters[r == 18 ? 0 : 2];
      if (k >= limit(U, S)) k = 0;
      const int32_t p = r == 18 ? k : U - 1 - k;
      ++k;
      pickPool(p);
    } else if (r == 19 || r == 21) {
      int32_t& k = GeneratorCounters[r == 19 ? 1 : 3];
      if (k >= limit(U, S)) k = (k & 1) != 0 || U < 2 ? 0 : 1;
      const int32_t p = r == 19 ? k : U - 1 - k;
      k += 2;
      pickPool(p);
    } else if (r == 22) {
      int32_t& k = GeneratorCounters[4];
      if (k >= limit(2 * U - 2, S)) k = 0;
      const int32_t p = k < U ? k : 2 * U - 2 - k;
      ++k;
      pickPool(p);
    } else if (r == 23) {
      int32_t& k = GeneratorCounters[5];
      if (k >= limit(2 * U, S)) k = 0;
      const int32_t p = k < U ? k : 2 * U - 1 - k;
      ++k;
      pickPool(p);
    } else {
      for (int32_t i = 0; i < H; ++i) pick(held[i], 0);
    }
  }
}

void YArp::PlayNote(int32_t note, double velocity, int32_t offset, double position, double end,
                    int32_t length, int32_t n) {
  // A note-on of velocity 0 is a note-off to every MIDI receiver: such a note is not played.
  if (std::nearbyint(velocity * 127) < 1) return;
  // No room for its note-off: the note is not started, so that nothing can hang.
  const bool offInBlock = offset + length < n;
  if (!offInBlock && PendingNoteOffs.count >= PendingNoteOffs.GetCapacity()) return;
  YMIDINoteEvent event;
  event.SampleOffset = offset;
  event.Time = position;
  event.Channel = static_cast<int8_t>((Channel.value.Get() > 1 ? Channel.value.Get() : 1) - 1);
  event.Note = static_cast<int8_t>(note);
  event.Kind = YMIDINoteEvent::kNoteOn;
  event.Value = velocity;
  Deliver(event);
  YMIDINoteEvent off;
  off.SampleOffset = offset + length;
  off.Time = end;
  off.Channel = event.Channel;
  off.Note = event.Note;
  off.Kind = YMIDINoteEvent::kNoteOff;
  off.Value = velocity;
  if (offInBlock) {
    Deliver(off);
  } else {
    off.SampleOffset -= n;
    PendingNoteOffs.Add(off);
  }
}
