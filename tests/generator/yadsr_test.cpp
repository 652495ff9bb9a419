/*
 * Tests YADSR, the envelope generator, from its settings to the levels that its voices return.
 * Settings become a curve of positions in samples through Rebuild, UpdateTempo adds what depends
 * on the tempo, and a YADSRVoice then goes through Trigger, AdvanceVoice and Release on that curve
 * or on one of its own. Further tests cover saving and loading, the sharing of the tremolo shape,
 * and the events sent on changes. Random draws come from a state the process shares, so tests that
 * count draws set it or read it first.
 */
#include "generator/yadsr.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/yrandom.h"
#include "core/yvariant.h"
#include "heap_watch.h"
#include "io/yarchive.h"
#include "io/yxmlitem.h"
#include "text_util.h"

using testutil::S;

namespace {

struct Built {
  explicit Built(double rate = 48000) {
    adsr.SampleRate = rate;
    // Writing to the settings or the rate does not move the curve; it follows only when Rebuild
    // runs.
    adsr.Rebuild();
  }
  YADSR adsr;
};

std::vector<double> Positions(const YADSRCurve& c) {
  return {c.DelayEnd, c.AttackEnd, c.HoldEnd, c.DecayEnd, c.ReleaseStart, c.ReleaseEnd};
}

}  // namespace

TEST(YADSR, TheDefaultCurve) {
  // At 48000 Hz the attack of 0.01 s ends at 480 and the decay of 0.01 s at 960. The sustain takes
  // a stretch of 2400 samples on the curve, up to 3360, and the release of 0.05 s another 2400, up
  // to 5760.
  Built b;
  EXPECT_EQ(Positions(b.adsr.Curve), (std::vector<double>{0, 480, 480, 960, 3360, 5760}));
  // The build gives the release's fade-out; without a tremolo the tempo update sets it to 1.
  YADSRCurve built;
  YEnvelope envelope;
  b.adsr.BuildCurve(built, envelope, b.adsr.Settings);
  EXPECT_DOUBLE_EQ(built.FadeOutRate, 1.0 / 2400);
  const YEnvelope& e = b.adsr.CurveEnvelope;
  ASSERT_EQ(e.GetPointCount(), 5);
  // The sustain's last point lies a hair before the release start, so it stays distinct from a
  // point at 3360 itself.
  const double xs[] = {0, 480, 960, 3360 - 1e-10, 5760};
  const double ys[] = {0, 1, 0.5, 0.5, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_DOUBLE_EQ(e.GetPoint(i).x, xs[i]) << i;
    EXPECT_DOUBLE_EQ(e.GetPoint(i).y, ys[i]) << i;
  }
  EXPECT_NEAR(b.adsr.Evaluate(240), 0.5, 1e-9);
  EXPECT_NEAR(b.adsr.Evaluate(2000), 0.5, 1e-9);
}

TEST(YADSR, StagesThatArePresentMakePoints) {
  struct Case {
    const char* what;
    int setting;
    double value;
    int points;
  };
  // The default curve has five points. A full sustain saves the decay's point, while a sustain of
  // 0, a delay or a hold each add one.
  for (const Case& c : {Case{"sustain 1 without decay point", YADSR::kSustain, 1, 4},
                        Case{"sustain 0 adds the release start", YADSR::kSustain, 0, 6},
                        Case{"a delay", YADSR::kDelay, 0.1, 6}, Case{"a hold", YADSR::kHold, 0.1, 6}}) {
    YADSR adsr;
    adsr.SampleRate = 48000;
    adsr.Settings[c.setting] = c.value;
    adsr.Rebuild();
    EXPECT_EQ(adsr.CurveEnvelope.GetPointCount(), c.points) << c.what;
  }
  YADSR tiny;
  tiny.SampleRate = 48000;
  tiny.Settings[YADSR::kAttack] = 1;
  // A hold of 1e-6 s would be 0.048 samples. It is raised to a thousandth of the attack's 48000
  // samples, which is 48.
  tiny.Settings[YADSR::kHold] = 1e-6;
  tiny.Rebuild();
  EXPECT_DOUBLE_EQ(tiny.Curve.HoldEnd - tiny.Curve.AttackEnd, 48) << "0.001 of the attack";
}

TEST(YADSR, TempoQuantisationAt120Bpm) {
  struct Case {
    int mode;
    double seconds;
    double quantised;
  };
  YADSR adsr;
  adsr.Tempo = 120;
  // At 120 beats a minute a beat lasts 0.5 s, and times are rounded up to the grid, never down.
  // The straight grid halves or doubles the beat, so 0.3 goes past 0.25 to 0.5 and 0.01 goes to
  // 0.5 / 32. Eighth triplets are multiples of 1/6 s, sixteenths of 0.125 s, and a time of 0 stays
  // 0.
  for (const Case& c : {Case{YADSR::kStraight, 0.01, 0.015625}, Case{YADSR::kStraight, 0.3, 0.5},
                        Case{YADSR::kStraight, 0.5, 0.5}, Case{YADSR::kStraight, 0.7, 1},
                        Case{YADSR::kTriplets8, 0.3, 1.0 / 3}, Case{YADSR::kTriplets8, 0.1, 1.0 / 6},
                        Case{YADSR::kTriplets8, 0.4, 0.5}, Case{YADSR::kSixteenths, 0.2, 0.25},
                        Case{YADSR::kSixteenths, 0, 0}, Case{YADSR::kQuarters, 0.6, 1},
                        Case{YADSR::kTempoOff, 0.3, 0.3}}) {
    adsr.ADSRTempoSync = c.mode;
    EXPECT_NEAR(adsr.QuantizeTime(c.seconds), c.quantised, 1e-12) << c.mode << " " << c.seconds;
  }
  // Through the curve: the attack of 0.3 s lasts half a second.
  Built b;
  b.adsr.ADSRTempoSync = YADSR::kStraight;
  b.adsr.Settings[YADSR::kAttack] = 0.3;
  b.adsr.UpdateTempo(b.adsr.Curve, 120);
  b.adsr.Rebuild();
  EXPECT_DOUBLE_EQ(b.adsr.Curve.AttackEnd, 24000);
  b.adsr.ADSRTempoSync = YADSR::kSixteenths;
  b.adsr.Settings[YADSR::kAttack] = 0.2;
  // At 100 beats a minute a sixteenth lasts 0.15 s, so 0.2 s becomes 0.3 s. No Rebuild follows
  // here: the changed tempo has to bring the new curve by itself.
  b.adsr.UpdateTempo(b.adsr.Curve, 100);
  EXPECT_DOUBLE_EQ(b.adsr.Curve.AttackEnd, 0.3 * 48000) << "a new tempo rebuilds";
}

// A tempo of 0, negative or not finite, and stage times a preset made negative or huge, give
// finite levels and finish (the child is stopped by an alarm if it hangs).
TEST(YADSR, BadTemposAndStageTimesNeitherHangNorGiveNaN) {
  // The work runs in a child process, because an endless loop here would otherwise stall the whole
  // test run. The child reports through its exit code, as a failed expectation inside it would not
  // reach the parent.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // If the time runs out, the signal kills the child, so WIFEXITED is false and the parent fails
    // with its message.
    alarm(60);
    const double inf = std::numeric_limits<double>::infinity();
    for (double tempo : {0.0, -120.0, inf, std::nan("")}) {
      for (int mode = 0; mode < YADSR::kTempoModeCount; ++mode) {
        YADSR adsr;
        YXmlItem preset;
        YVariant v;
        v.SetDouble(-3);
        // The values come in through a preset, so that whatever limits loading applies are part of
        // the test. Setting the fields directly would pass them by.
        preset.SetAttribute(YHashedName("Attack"), v);
        v.SetDouble(1e300);
        preset.SetAttribute(YHashedName("Release"), v);
        v.SetText(YString::ConstructFromAscii(YADSR::kTempoModeNames[mode]));
        preset.SetAttribute(YHashedName("ADSRTempoSync"), v);
        v.SetDouble(0.5);
        preset.SetAttribute(YHashedName("Tremolo"), v);
        adsr.SampleRate = 48000;
        YArchive load{0, &preset};
        adsr.Store(load);
        adsr.UpdateTempo(adsr.Curve, tempo);
        adsr.Rebuild();
        YADSRVoice voice;
        adsr.Trigger(voice, 0);
        for (int block = 0; block < 200; ++block) {
          // Release comes after 100 blocks of 4096 samples, so both the held and the released part
          // of the curve are walked with the extreme times.
          if (block == 100) adsr.Release(voice, 0);
          const double level = adsr.AdvanceVoice(voice, 4096);
          if (!std::isfinite(level)) _exit(2);
        }
        for (double p : Positions(adsr.Curve)) {
          if (!std::isfinite(p)) _exit(3);
        }
      }
    }
    // _exit ends the child without running the exit handlers or flushing output buffers it copied
    // from the parent, which could otherwise appear twice.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "the child hung or crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(YADSR, TremoloRates) {
  Built b;
  YADSR& a = b.adsr;
  a.Settings[YADSR::kTremolo] = 0.4;
  a.Rebuild();
  struct Case {
    const char* sync;
    double hertz;
  };
  // At 120 beats a minute a quarter note is 0.5 s, hence 2 Hz, and its triplet is 1.5 times as
  // fast. With the sync off the tremolo takes its rate from its own setting, 6 Hz by default.
  for (const Case& c : {Case{"1/4", 2}, Case{"1/4 T", 3}, Case{"Off", 6}}) {
    a.TempoSync = 0;
    for (int i = 0; i < YADSR::kTempoSyncCount; ++i) {
      // The index is looked up by name, so the test does not depend on the order of the table. A
      // name that is not found would leave 0.
      if (std::string(YADSR::kTempoSyncNames[i]) == c.sync) a.TempoSync = i;
    }
    // The tempo is 120 in all three cases, yet the increment changes: UpdateTempo works out the
    // tremolo anew even when the tempo is the same.
    a.UpdateTempo(a.Curve, 120);
    EXPECT_NEAR(a.Curve.TremoloIncrement * 48000, c.hertz, 1e-9) << c.sync;
  }
  EXPECT_DOUBLE_EQ(a.Curve.FadeInRate, 1);
  a.TremoloRandomPhase = true;
  a.UpdateTempo(a.Curve, 120);
  // A random start phase may begin in the middle of a dip, so the tremolo fades in over 0.02 s, or
  // 960 samples, instead of at once.
  EXPECT_DOUBLE_EQ(a.Curve.FadeInRate, 1.0 / (0.02 * 48000));
  a.TremoloBySustain = true;
  a.Settings[YADSR::kSustain] = 0.25;
  a.UpdateTempo(a.Curve, 120);
  // Scaled by the sustain, the depth is 0.4 * 0.25 = 0.1.
  EXPECT_DOUBLE_EQ(a.Curve.TremoloDepth, 0.1);
  // So small a depth counts as no tremolo, and both the increment and the depth must be exactly 0.
  a.Settings[YADSR::kTremolo] = 1e-5;
  a.Rebuild();
  EXPECT_EQ(a.Curve.TremoloIncrement, 0);
  EXPECT_EQ(a.Curve.TremoloDepth, 0);
}

TEST(YADSR, TremoloDipsTheSustainAndItsPhaseStaysInOneCycle) {
  Built b;
  YADSR& a = b.adsr;
  a.Settings[YADSR::kTremolo] = 0.3;
  // The setting is a base-10 logarithm: 10^1.9 is about 79.4.
  a.Settings[YADSR::kTremoloRate] = 1.9;  // about 79 Hz
  a.Rebuild();
  YADSRVoice voice;
  a.Trigger(voice, 0);
  double lowest = 1;
  for (int block = 0; block < 100000; ++block) {
    // A block of 61 samples moves the phase by about a tenth of a cycle, so 100000 blocks wrap it
    // some 10000 times. The voice is never released and therefore has to hold its sustain all that
    // time, far beyond the 3360 at which the curve's release starts.
    const double level = a.AdvanceVoice(voice, 61);
    // The first eleven blocks are left out because the attack starts from 0 and would otherwise
    // give the lowest level. By then the voice is past sample 480.
    if (block > 10) lowest = std::min(lowest, level);
    ASSERT_GE(voice.TremoloPhase, 0);
    ASSERT_LT(voice.TremoloPhase, 1);
  }
  EXPECT_LT(lowest, 0.5 - 0.1);
}

TEST(YADSR, TriggerAndReleaseOfAVoice) {
  Built b;
  YADSR& a = b.adsr;
  YADSRVoice voice;
  a.Trigger(voice, 32);
  // The start offset is kept as a negative position: the voice waits 32 samples into the block and
  // then starts at 0.
  EXPECT_EQ(voice.Position, -32);
  // The level returned belongs to the position before the step, which is why it is 0 although the
  // voice ends up at 32.
  EXPECT_EQ(a.AdvanceVoice(voice, 64), 0);
  EXPECT_EQ(voice.Position, 32);
  // Retriggered in the decay at level 0.75, the voice goes on from that level in the attack.
  a.AdvanceVoice(voice, 448 + 240);
  // A step of 0 samples reads the level without moving the voice.
  ASSERT_NEAR(a.Advance(voice, 0), 0.75, 1e-9);
  a.Trigger(voice, 0);
  // The attack reaches 0.75 at 360 of its 480 samples, so the voice starts there and not at 0,
  // which would click.
  EXPECT_NEAR(voice.Position, 0.75 * 480, 1e-9);
  EXPECT_NEAR(a.Advance(voice, 0), 0.75, 1e-9);
  a.AdvanceVoice(voice, 10);
  a.ImmediateRelease = false;
  a.Release(voice, 5, true, nullptr);
  // Without immediate release the voice first finishes its decay. It stands at 370, so the
  // countdown is 5 + 960 - 370 = 595.
  EXPECT_DOUBLE_EQ(voice.ReleaseCountdown, 5 + 960 - voice.Position);
  const double countdown = voice.ReleaseCountdown;
  a.Release(voice, 0, true, nullptr);
  EXPECT_EQ(voice.ReleaseCountdown, countdown) << "a second release changes nothing";
  YADSRVoice idle;
  // A voice that was never triggered has nothing to release and is finished at once. Trigger must
  // clear that again.
  a.Release(idle, 0);
  EXPECT_TRUE(idle.Finished);
  a.Trigger(idle, 0);
  EXPECT_FALSE(idle.Finished);
  // The release continues from the level the voice had.
  YADSRVoice held;
  a.Trigger(held, 0);
  a.AdvanceVoice(held, 300);
  const double before = a.Advance(held, 0);
  a.ImmediateRelease = true;
  a.Release(held, 0);
  a.AdvanceVoice(held, 1);
  // The voice is released in its attack, at 300 / 480 = 0.625. A release that began from the
  // sustain level of 0.5 instead would jump and fail here.
  EXPECT_NEAR(a.Advance(held, 0), before, 1e-3);
}

TEST(YADSR, TheSettingsArchive) {
  YADSR fresh;
  YXmlItem saved;
  YArchive save{YArchive::Storing, &saved};
  fresh.Store(save);
  // Only values that differ from their defaults are written as attributes. The loop names each one
  // that slips through, which tells more than a count would.
  for (const YXmlAttribute* at = saved.attributes.first; at != nullptr; at = at->next) {
    ADD_FAILURE() << "a fresh ADSR writes " << S(YString(at->key.name));
  }
  EXPECT_FALSE(saved.HasSubItem(YString("EnvelopeAttack")));

  YADSR custom;
  custom.CustomShape = true;
  custom.EditedSettings[YADSR::kDecay] = 0.3;
  YXmlItem shaped;
  YArchive saveShaped{YArchive::Storing, &shaped};
  custom.Store(saveShaped);
  EXPECT_TRUE(shaped.HasSubItem(YString("EnvelopeAttack")));
  EXPECT_TRUE(shaped.HasSubItem(YString("EnvelopeRelease")));
  // With a custom shape the envelopes describe the curve, so the decay is not written even though
  // it was changed.
  EXPECT_FALSE(shaped.HasAttribute(YHashedName("Decay")));

  struct Case {
    const char* key;
    const char* text;
    int tempoSync;
    int mode;
  };
  // Names are matched without regard to case. A name that is not in the table gives 0.
  for (const Case& c : {Case{"TempoSync", "1/8 t", 18, 0}, Case{"TempoSync", "1/128", 0, 0},
                        Case{"ADSRTempoSync", "Straight & Triplets (16)", 0, 4}}) {
    YXmlItem item;
    YVariant v;
    v.SetText(YString::ConstructFromAscii(c.text));
    item.SetAttribute(YHashedName(YString::ConstructFromAscii(c.key)), v);
    v.SetInt32(0);
    item.SetAttribute(YHashedName("ImmediateRelease"), v);
    YADSR loaded;
    // Starting from 5 shows that loading sets the value: an unknown name or a missing attribute
    // must end at 0, not keep what was there.
    loaded.TempoSync = 5;
    YArchive load{0, &item};
    loaded.Store(load);
    EXPECT_EQ(loaded.TempoSync, c.tempoSync) << c.text;
    EXPECT_EQ(loaded.ADSRTempoSync, c.mode) << c.text;
    EXPECT_FALSE(loaded.ImmediateRelease);
  }
  YXmlItem empty;
  YADSR reset;
  reset.ImmediateRelease = false;
  YCurrentPreset slow;
  slow.id = YString("Pads~Slow");
  reset.SetCurrentPreset(slow);
  YXmlItem withId;
  YArchive saveId{YArchive::Storing, &withId};
  reset.Store(saveId);
  EXPECT_EQ(S(withId.GetAttributeText(YHashedName("CurrentPresetID"), YString())), "Pads~Slow");
  YArchive loadEmpty{0, &empty};
  // Loading from an item without attributes has to put the defaults back, including the empty
  // preset id, or settings of the previous preset would linger.
  reset.Store(loadEmpty);
  EXPECT_TRUE(reset.ImmediateRelease);
  EXPECT_TRUE(reset.GetCurrentPreset().id.IsEmpty());
}

TEST(YADSR, RandomizeKeepsTheTremoloInOneDrawOfThree) {
  for (int i = 0; i < 30; ++i) {
    YADSR a;
    a.EditedSettings[YADSR::kTremolo] = 0.5;
    a.CommitSettings();
    uint64_t state = 4242 + i;
    // The shared state is set before Next advances the local copy. Randomize therefore starts from
    // the same state and its first draw is the one predicted here.
    YRandom::SetSharedState(state);
    const bool keeps = YRandom::Next(state) % 3 == 0;
    a.Randomize();
    EXPECT_EQ(a.Settings[YADSR::kTremolo], keeps ? 0.5 : 0) << i;
    // The edited and the active settings are separate arrays, and Randomize must leave both with
    // the same value.
    EXPECT_EQ(a.EditedSettings[YADSR::kTremolo], keeps ? 0.5 : 0) << i;
  }
}

// Runs only where the allocation hooks are built in. Reserve on the ADSR and on the voice has to
// come before the watch starts, since the points added later must find their storage ready. The
// loop holds no expectations, which could allocate themselves.
TEST(YADSR, TheAudioPathNeverAllocates) {
#ifndef OMBRIVOX_ALLOCATION_HOOKS
  GTEST_SKIP() << "allocations are watched in the sanitizer build";
#else
  ASSERT_TRUE(HeapWatch::Install());
  Built b;
  YADSR& a = b.adsr;
  a.ADSRTempoSync = YADSR::kTriplets8;
  a.Settings[YADSR::kTremolo] = 0.3;
  YADSRVoice voice;
  a.Reserve();
  voice.Reserve();
  a.Rebuild();
  HeapWatch::allocations = 0;
  HeapWatch::watching = true;
  for (int block = 0; block < 64; ++block) {
    // Settings that change the number of points and the corner rounding.
    a.Settings[YADSR::kSustain] = block % 3 == 0 ? 1.0 : (block % 3 == 1 ? 0.0 : 0.4);
    a.Settings[YADSR::kDelay] = block % 2 == 0 ? 0.0 : 0.01;
    a.Settings[YADSR::kHold] = block % 4 < 2 ? 0.0 : 0.02;
    a.Settings[YADSR::kSmoothing] = block % 5 == 0 ? 0.0 : 50;
    a.Rebuild();
    // The tempo differs in each block, so every call takes the path that rebuilds the curve as
    // well.
    a.UpdateTempo(a.Curve, 100 + block);
    if (block % 8 == 0) a.Trigger(voice, block);
    if (block % 8 == 5) a.Release(voice, 3);
    a.AdvanceVoice(voice, 256);
  }
  // The watch ends before the check, so what the expectation itself allocates is not counted.
  HeapWatch::watching = false;
  EXPECT_EQ(HeapWatch::allocations.load(), 0);
#endif
}

// Every ADSR whose tremolo shape is the default reads one generator the process shares; a
// load that brings another shape gives that ADSR its own, which changes no other, and a load
// of the default form shares on. Either way the shared random state takes the draws it took
// when each ADSR made its own.
TEST(YADSR, TheDefaultTremoloShapeIsSharedAndAnotherOneIsOwn) {
  // Changes the settings of the ADSR it is given and runs a new voice through 2000 blocks. The
  // tremolo settings are the same for each, so a difference in the levels can only come from the
  // shape.
  auto levels = [](YADSR& adsr) {
    adsr.SampleRate = 48000;
    adsr.Settings[YADSR::kTremolo] = 0.3;
    adsr.Settings[YADSR::kTremoloRate] = 1.9;
    adsr.Rebuild();
    YADSRVoice voice;
    adsr.Trigger(voice, 0);
    std::vector<double> out;
    for (int block = 0; block < 2000; ++block) out.push_back(adsr.AdvanceVoice(voice, 61));
    return out;
  };
  const uint64_t start = YRandom::GetSharedState();
  { YSignalGenerator own; }
  // Making one generator shows how far its draws move the shared state. This is the state that a
  // new ADSR has to leave behind too, though it builds no generator of its own.
  const uint64_t afterGenerator = YRandom::GetSharedState();
  YRandom::SetSharedState(start);
  YADSR first, second;
  EXPECT_EQ(&first.GetTremoloShape(), &second.GetTremoloShape());
  EXPECT_FALSE(first.OwnsTremoloShape());
  // The state is put back once more so that counted is measured while the shared generator already
  // exists.
  YRandom::SetSharedState(start);
  YADSR counted;
  EXPECT_EQ(YRandom::GetSharedState(), afterGenerator);

  // The default form stored and loaded back: still shared.
  YXmlItem plain;
  YArchive savePlain{YArchive::Storing, &plain};
  first.Store(savePlain);
  ASSERT_TRUE(plain.HasSubItem(YString("TremoloShape")));
  YArchive loadPlain{0, &plain};
  second.Store(loadPlain);
  EXPECT_FALSE(second.OwnsTremoloShape());
  EXPECT_EQ(&first.GetTremoloShape(), &second.GetTremoloShape());

  // Another shape: its own generator, stored as it was loaded.
  YXmlItem shaped;
  {
    YSignalGenerator square;
    square.EditedSettings.Shape = 9;
    YArchive saveSquare{YArchive::Storing, shaped.GetOrAddSubItem(YString("TremoloShape"))};
    square.Store(saveSquare);
  }
  // The copy starts at entry -1 and runs past the end, so the guard entries around the table are
  // compared as well.
  const std::vector<float> defaultTable(second.GetTremoloShape().Table - 1,
                                        second.GetTremoloShape().Table + YSignalGenerator::kTableSize + 2);
  YArchive loadShaped{0, &shaped};
  first.Store(loadShaped);
  EXPECT_TRUE(first.OwnsTremoloShape());
  EXPECT_NE(&first.GetTremoloShape(), &second.GetTremoloShape());
  EXPECT_DOUBLE_EQ(first.GetTremoloShape().EditedSettings.Shape, 9.0);
  const std::vector<float> after(second.GetTremoloShape().Table - 1,
                                 second.GetTremoloShape().Table + YSignalGenerator::kTableSize + 2);
  // Loading a shape into the first ADSR must not write into the generator that the others read.
  EXPECT_EQ(after, defaultTable);
  YXmlItem again;
  YArchive saveAgain{YArchive::Storing, &again};
  first.Store(saveAgain);
  YADSR third;
  YArchive loadAgain{0, &again};
  third.Store(loadAgain);
  EXPECT_TRUE(third.OwnsTremoloShape());
  EXPECT_DOUBLE_EQ(third.GetTremoloShape().EditedSettings.Shape, 9.0);

  // The dip follows the shape each reads.
  YADSR fresh;
  EXPECT_EQ(levels(second), levels(fresh));
  EXPECT_NE(levels(first), levels(second));
  EXPECT_EQ(levels(first), levels(third));
}

namespace {

// A parameter set whose values for a voice are fixed per setting; the Release and the
// ReleaseShape parameters can be marked as modulated.
struct VoiceParameters : YADSRParameterSource {
  double GetVoiceValue(int32_t setting, YVoiceContext* context) override {
    // The last context and the number of calls for each setting are recorded, so tests can tell
    // which settings were asked for and on whose behalf.
    seen = context;
    ++calls[setting];
    return values[setting];
  }
  bool IsVoiceModulated(int32_t setting) override { return modulated[setting]; }

  // These are the values of the default curve, so a test changes only the settings it is about.
  double values[YADSR::kSettingCount] = {0, 0.01, 0, 0.01, 0.05, 0, 0.5, 0, 1, 0, 0, 0, 0, 0.7781512503836436};
  bool modulated[YADSR::kSettingCount] = {};
  int calls[YADSR::kSettingCount] = {};
  YVoiceContext* seen = nullptr;
};

// Runs the voice through its sustain, releases it and returns the samples until its level
// first reaches 0 after the release start.
double ReleaseLength(YADSR& adsr, YADSRVoice& voice, YVoiceContext* context) {
  while (voice.Position < voice.Curve.DecayEnd) adsr.Advance(voice, 16);
  // The voice is in its sustain by now, whichever curve it uses, so the release starts from a
  // steady level.
  adsr.Release(voice, 0, true, context);
  adsr.Advance(voice, 1);
  const double start = voice.Position;
  double level = 1;
  while (level > 0 && voice.Position < start + 1e6) level = adsr.Advance(voice, 1);
  // Advance returns the level before its step, so the voice is already one sample beyond the
  // position where the level was 0. The limit of 1e6 samples in the loop ends it if the level
  // never gets there.
  return voice.Position - 1 - start;
}

}  // namespace

TEST(YADSR, AVoiceWithItsOwnSettingsIsReleasedOnItsOwnCurve) {
  Built b;
  VoiceParameters parameters;
  parameters.values[YADSR::kRelease] = 0.1;
  parameters.values[YADSR::kSustain] = 0.25;
  b.adsr.Parameters = &parameters;
  YVoiceContext context;
  YADSRVoice own;
  b.adsr.Trigger(own, 0, &context);
  EXPECT_EQ(parameters.seen, &context);
  // A trigger asks for each setting exactly once. Asking twice could give two different values
  // within one curve if the parameter moves in between.
  for (int i = 0; i < YADSR::kSettingCount; ++i) EXPECT_EQ(parameters.calls[i], 1) << i;
  EXPECT_TRUE(own.Curve.HasOwnSettings);
  EXPECT_EQ(own.OwnSettings[YADSR::kRelease], 0.1);
  EXPECT_EQ(own.Curve.OwnSustain, 0.25);
  // The ADSR's own curve and a voice without a context keep the ADSR's settings.
  EXPECT_EQ(Positions(b.adsr.Curve), (std::vector<double>{0, 480, 480, 960, 3360, 5760}));
  EXPECT_EQ(Positions(own.Curve), (std::vector<double>{0, 480, 480, 960, 3360, 3360 + 4800}));
  YADSRVoice shared;
  b.adsr.Trigger(shared, 0, nullptr);
  EXPECT_FALSE(shared.Curve.HasOwnSettings);

  // The sustain is the voice's, and the release runs over the voice's 0.1 s.
  while (own.Position < own.Curve.DecayEnd) b.adsr.Advance(own, 16);
  EXPECT_NEAR(b.adsr.Advance(own, 0), 0.25, 1e-9);
  // 0.1 s of the voice's own release is 4800 samples; the voice without a context keeps the ADSR's
  // 0.05 s, which is 2400.
  EXPECT_NEAR(ReleaseLength(b.adsr, own, &context), 4800, 1);
  EXPECT_NEAR(ReleaseLength(b.adsr, shared, nullptr), 2400, 1);

  // A release whose parameters are not modulated asks for nothing again; a modulated one
  // takes the voice's Release and ReleaseShape anew and rebuilds the voice's curve.
  for (const bool modulated : {false, true}) {
    parameters.modulated[YADSR::kRelease] = modulated;
    parameters.values[YADSR::kSustain] = 0.75;
    parameters.values[YADSR::kRelease] = 0.1;
    YADSRVoice voice;
    b.adsr.Trigger(voice, 0, &context);
    // Changed after the trigger: only a modulated release may see it, giving 0.2 * 48000 = 9600
    // samples instead of 4800.
    parameters.values[YADSR::kRelease] = 0.2;
    const int before = parameters.calls[YADSR::kReleaseShape];
    EXPECT_NEAR(ReleaseLength(b.adsr, voice, &context), modulated ? 9600 : 4800, 1) << modulated;
    EXPECT_EQ(parameters.calls[YADSR::kReleaseShape], before + (modulated ? 1 : 0));
    // The other settings stay those of the trigger.
    EXPECT_EQ(voice.OwnSettings[YADSR::kSustain], 0.75);
  }
}

TEST(YADSR, AVoiceContextGivesTheRandomTremoloPhaseFromItsOwnState) {
  Built b;
  VoiceParameters parameters;
  b.adsr.Parameters = &parameters;
  b.adsr.TremoloRandomPhase = true;
  const uint64_t shared = YRandom::GetSharedState();
  YVoiceContext context;
  context.RandomState = 12345;
  YADSRVoice voice;
  b.adsr.Trigger(voice, 0, &context);
  // The expected draw is worked out here, not taken from YRandom: one step of a 48-bit linear
  // congruential generator. The product is larger than 2^48, so the mask matters even for this
  // small state.
  const uint64_t next = (12345ULL * 25214903917ULL + 11) & ((1ULL << 48) - 1);
  EXPECT_EQ(context.RandomState, next);
  // The upper 32 of the 48 bits are divided by 2^32 - 1, which gives a phase of about 0.106.
  EXPECT_DOUBLE_EQ(voice.TremoloPhase, static_cast<double>(next >> 16) / 4294967295.0);
  EXPECT_EQ(YRandom::GetSharedState(), shared) << "the framework's generator is left alone";
}

namespace {

struct EventLog : YEventReceiver {
  void On(YEventArgs* args) {
    ++calls;
    sender = args->sender;
  }
  int calls = 0;
  void* sender = nullptr;
};

}  // namespace

TEST(YADSR, AnEditorsChangeOfASettingFiresThatSettingsEventOnly) {
  YADSR adsr;
  EventLog logs[YADSR::kSettingCount];
  for (int32_t i = 0; i < YADSR::kSettingCount; ++i) adsr.SettingChanged[i].AddHandler(&logs[i], &EventLog::On);
  for (int32_t changed = 0; changed < YADSR::kSettingCount; ++changed) {
    const double value = adsr.EditedSettings[changed] + 0.25;
    adsr.SetSetting(changed, value);
    EXPECT_EQ(adsr.EditedSettings[changed], value);
    for (int32_t i = 0; i < YADSR::kSettingCount; ++i) {
      // The settings are changed in ascending order, so after each step the logs up to that one
      // stand at one call and the later ones at none. An event fired for a wrong setting breaks
      // the pattern at once.
      EXPECT_EQ(logs[i].calls, i <= changed ? 1 : 0) << "changed " << changed << ", event " << i;
    }
    EXPECT_EQ(logs[changed].sender, &adsr);
  }
  // The same value again is no change; a setting outside the record is refused.
  adsr.SetSetting(YADSR::kSustain, adsr.EditedSettings[YADSR::kSustain]);
  adsr.SetSetting(YADSR::kSettingCount, 1);
  adsr.SetSetting(-1, 1);
  for (const EventLog& log : logs) EXPECT_EQ(log.calls, 1);
}

TEST(YADSR, ATempoChangePostsTempoChangedOncePerDrain) {
  Built b;
  EventLog log;
  // The tempo does change here, but with nobody listening nothing may be queued.
  b.adsr.UpdateTempo(b.adsr.Curve, 130);
  EXPECT_EQ(b.adsr.TempoChanged.GetPendingCount(), 0) << "no handler, no post";
  b.adsr.TempoChanged.AddHandler(&log, &EventLog::On);
  b.adsr.UpdateTempo(b.adsr.Curve, 130);
  EXPECT_EQ(b.adsr.TempoChanged.GetPendingCount(), 0) << "the same tempo is no change";
  b.adsr.UpdateTempo(b.adsr.Curve, 140);
  b.adsr.UpdateTempo(b.adsr.Curve, 150);
  EXPECT_EQ(b.adsr.TempoChanged.GetPendingCount(), 1) << "one post pending at most";
  GlobalEventQueue.ExecutePendingEvents();
  // The changes to 140 and 150 reach the handler as one call.
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.sender, &b.adsr);
  // Once the queue has been drained a new change must be able to post again; the mark of a pending
  // post may not stay set.
  b.adsr.UpdateTempo(b.adsr.Curve, 160);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(log.calls, 2);
}
