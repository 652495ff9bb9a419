#include "control/yarp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "io/yxmlitem.h"
#include "midi_fixture.h"
#include "reference_script.h"
#include "audio_plugin_probe.h"

using miditest::MIDIPlugin;
using miditest::NoteRecord;
using miditest::RecordingChild;
using miditest::Sent;
using miditest::T;

namespace {

// A plug-in with an enabled arpeggiator at 48 kHz, 1/16 steps, a recording child.
struct Rig {
  Rig() : p(true, 0) {
    p.Start();
    p.AddChild(&child);
    arp = YAudioPluginProbe::Arp(p).get();
    arp->Enabled.SetOn(true);
    arp->Enabled.NotifyChange();
    arp->Rate.value.SetStep(4);
  }
  void Chord(std::initializer_list<int> notes, uint8_t velocity = 100) {
    for (int n : notes) p.Queue(0, 0x90, static_cast<uint8_t>(n), velocity);
  }
  // Only the bank's rows that are asked for, in every step.
  void Rows(std::initializer_list<int> rows) {
    YArpBank& bank = *arp->GetBank(1);
    std::memset(bank.Matrix, 0, sizeof(bank.Matrix));
    for (int r : rows) std::memset(bank.Matrix + r * YArpBank::kSteps, 1, YArpBank::kSteps);
  }
  std::vector<int> NotesOn() const {
    std::vector<int> notes;
    for (const Sent& s : p.host.sent) {
      if ((s.status & 0xF0) == 0x90) notes.push_back(s.data1);
    }
    return notes;
  }
  MIDIPlugin p;
  RecordingChild child;
  YArp* arp = nullptr;
};

// Note-ons minus note-offs of every note, over what the host was sent; each note that is not
// back at 0 still has its note-off waiting.
int OpenNotes(const std::vector<Sent>& sent) {
  std::map<int, int> open;
  for (const Sent& s : sent) {
    const int kind = s.status & 0xF0;
    if (kind == 0x90) ++open[s.data1];
    if (kind == 0x80 && --open[s.data1] < 0) return -1000;
  }
  int total = 0;
  for (const auto& [note, count] : open) total += count;
  return total;
}

int OpenNotes(const std::vector<NoteRecord>& notes) {
  std::map<int, int> open;
  for (const NoteRecord& n : notes) open[n.note] += n.kind != 0 ? 1 : -1;
  int total = 0;
  for (const auto& [note, count] : open) total += count;
  return total;
}

// The C library's jrand48 from the arpeggiator's seed.
std::vector<uint32_t> ReferenceDraws(int count) {
  std::vector<uint32_t> draws;
  const std::string text = testutil::RunReference("arp_random_draws.py", {std::to_string(count), "235342"});
  for (const auto& line : testutil::ParseLines(text)) {
    if (!line.empty()) draws.push_back(static_cast<uint32_t>(line[0]));
  }
  return draws;
}

}  // namespace

// Two bars of 4/4 at 120 bpm and 48 kHz are 192000 samples: 32 steps of 1/16 (6000 samples),
// each sounding 4 samples after its grid point (the arpeggiator reads the host position four
// samples early). With shuffle c (in steps) the odd steps come 6000 c later and the even
// ones are back on the grid; a note lasts to the next step less 2 samples. The up generator
// runs through the held chord C4 E4 G4 in Octaves octaves.
TEST(YArp, HeldChordOverTwoBarsIsTheSameAtEveryBlockSize) {
  struct Case {
    double shuffle;
    int octaves;
    int64_t delay;  // 6000 c
  } cases[] = {{0, 1, 0}, {1.0, 2, 2000}, {2.0, 2, 3000}};
  const int kChord[] = {60, 64, 67};
  for (const Case& k : cases) {
    std::vector<Sent> expected;
    for (int64_t j = 0; j < 32; ++j) {
      const int64_t on = 4 + 6000 * j + ((j & 1) != 0 ? k.delay : 0);
      const int64_t next = 4 + 6000 * (j + 1) + (((j + 1) & 1) != 0 ? k.delay : 0);
      const int pool = static_cast<int>(j % (3 * k.octaves));
      const uint8_t note = static_cast<uint8_t>(kChord[pool % 3] + 12 * (pool / 3));
      expected.push_back({on, 0x90, note, 127});
      expected.push_back({next - 2, 0x80, note, 127});
    }
    for (int32_t blockSize : {1, 64, 1000}) {
      Rig rig;
      rig.arp->Shuffle.value.Set(k.shuffle);
      rig.arp->Octaves.value.Set(k.octaves);
      rig.Chord({60, 64, 67});
      // Up to the sample after the last note-off.
      rig.p.Run(expected.back().sample + 1, blockSize, true);
      EXPECT_EQ(rig.p.host.sent, expected) << "shuffle " << k.shuffle << ", blocks of " << blockSize;
      // The children heard the same notes, and none is left sounding anywhere.
      EXPECT_EQ(rig.child.notes.size(), expected.size());
      EXPECT_EQ(OpenNotes(rig.child.notes), 0);
      EXPECT_EQ(rig.p.channelCounts[0], 0);
    }
  }
  // The same list by hand for the first steps with 100 % shuffle and two octaves.
  Rig rig;
  rig.arp->Shuffle.value.Set(1.0);
  rig.arp->Octaves.value.Set(2);
  rig.Chord({60, 64, 67});
  rig.p.Run(36010, 64, true);
  const std::vector<Sent> first = {
      {4, 0x90, 60, 127},     {8002, 0x80, 60, 127},  {8004, 0x90, 64, 127},  {12002, 0x80, 64, 127},
      {12004, 0x90, 67, 127}, {20002, 0x80, 67, 127}, {20004, 0x90, 72, 127}, {24002, 0x80, 72, 127},
      {24004, 0x90, 76, 127}, {32002, 0x80, 76, 127}, {32004, 0x90, 79, 127}, {36002, 0x80, 79, 127},
      {36004, 0x90, 60, 127}};
  EXPECT_EQ(rig.p.host.sent, first);
}

TEST(YArp, GeneratorsAndChordRows) {
  struct Case {
    std::vector<int> rows;
    int octaves;
    int sequenceLength;
    std::vector<int> octaveRows;
    std::vector<int> notes;
  } cases[] = {
      {{18}, 2, 32, {2}, {60, 64, 67, 72, 76, 79, 60, 64}},
      {{18}, 2, 4, {2}, {60, 64, 67, 72, 60, 64, 67, 72}},
      {{19}, 2, 32, {2}, {60, 67, 76, 64, 72, 79, 60, 67}},
      {{20}, 2, 32, {2}, {79, 76, 72, 67, 64, 60, 79, 76}},
      {{22}, 2, 32, {2}, {60, 64, 67, 72, 76, 79, 76, 72, 67, 64, 60, 64}},
      {{23}, 2, 32, {2}, {60, 64, 67, 72, 76, 79, 79, 76, 72, 67, 64, 60}},
      {{0, 12, 14}, 1, 32, {2}, {72, 60, 67, 72, 60, 67}},
      // The chord with octave rows +1 and 0: each note's upper copy first.
      {{24}, 1, 32, {1, 2}, {72, 60, 76, 64, 79, 67}},
  };
  for (const Case& k : cases) {
    Rig rig;
    rig.Rows(std::initializer_list<int>());
    YArpBank& bank = *rig.arp->GetBank(1);
    for (int r : k.rows) std::memset(bank.Matrix + r * YArpBank::kSteps, 1, YArpBank::kSteps);
    std::memset(bank.OctaveMatrix, 0, sizeof(bank.OctaveMatrix));
    for (int r : k.octaveRows) std::memset(bank.OctaveMatrix + r * YArpBank::kSteps, 1, YArpBank::kSteps);
    rig.arp->Octaves.value.Set(k.octaves);
    rig.arp->SequenceLength.value.Set(k.sequenceLength);
    rig.Chord({60, 64, 67});
    // Free running (the host stops): step 0 at once, then every 6000 samples.
    rig.p.Run(6000 * 12, 512, false);
    std::vector<int> notes = rig.NotesOn();
    notes.resize(std::min(notes.size(), k.notes.size()));
    EXPECT_EQ(notes, k.notes) << "row " << k.rows.front();
  }
}

TEST(YArp, RandomDrawsAreTheCLibrarysAndRepeatAfterReset) {
  const std::vector<uint32_t> reference = ReferenceDraws(6);
  ASSERT_EQ(reference.size(), 6u);
  Rig rig;
  for (int round = 0; round < 2; ++round) {
    std::vector<uint32_t> draws;
    for (int i = 0; i < 6; ++i) draws.push_back(rig.arp->Draw());
    EXPECT_EQ(draws, reference);
    rig.arp->Reset();
  }
  // The random row plays the same notes again after a reset.
  rig.Rows({17});
  rig.arp->Octaves.value.Set(3);
  rig.Chord({60, 64, 67});
  rig.p.Run(6000 * 8, 256, false);
  const std::vector<int> first = rig.NotesOn();
  rig.arp->Reset();
  rig.p.host.sent.clear();
  rig.Chord({60, 64, 67});
  rig.p.Run(6000 * 8, 100, false);
  EXPECT_EQ(rig.NotesOn(), first);
  EXPECT_EQ(first.size(), 8u);
}

TEST(YArp, ProbabilityDrawsOncePerPickedNote) {
  const std::vector<uint32_t> draws = ReferenceDraws(24);
  ASSERT_EQ(draws.size(), 24u);
  // The chord row on every step at a chance of 2 in 5: a note sounds when its draw mod 5 is
  // at most 1.
  Rig rig;
  rig.Rows({24});
  YArpBank& bank = *rig.arp->GetBank(1);
  std::memset(bank.ProbabilityMatrix, 0, sizeof(bank.ProbabilityMatrix));
  std::memset(bank.ProbabilityMatrix + 3 * YArpBank::kSteps, 1, YArpBank::kSteps);
  rig.Chord({60, 64, 67});
  rig.p.Run(6000 * 8, 500, false);
  std::vector<int> expected;
  const int chord[] = {60, 64, 67};
  for (int i = 0; i < 24; ++i) {
    if (draws[i] % 5 <= 1) expected.push_back(chord[i % 3]);
  }
  EXPECT_EQ(rig.NotesOn(), expected);
  EXPECT_LT(expected.size(), 24u);
  EXPECT_GT(expected.size(), 0u);
}

TEST(YArp, VelocityAndLength) {
  Rig rig;
  rig.arp->IgnoreVelocity = false;
  YArpBank& bank = *rig.arp->GetBank(1);
  // Step 0 at 0.75 velocity (100 x 0.75 = 75) and 0.5 length; step 1 without a velocity row is not played (a
  // note-on of velocity 0 would be a note-off); step 2 without a length row lasts 1 sample.
  std::memset(bank.VelocityMatrix, 0, sizeof(bank.VelocityMatrix));
  bank.VelocityMatrix[1 * YArpBank::kSteps + 0] = 1;
  for (int s = 2; s < YArpBank::kSteps; ++s) bank.VelocityMatrix[s] = 1;
  std::memset(bank.LengthMatrix, 0, sizeof(bank.LengthMatrix));
  bank.LengthMatrix[2 * YArpBank::kSteps + 0] = 1;
  bank.LengthMatrix[1] = 1;
  rig.Chord({60}, 100);
  rig.p.Run(6000 * 3, 300, false);
  ASSERT_EQ(rig.p.host.sent.size(), 4u);
  EXPECT_EQ(rig.p.host.sent[0], (Sent{0, 0x90, 60, 75}));
  EXPECT_EQ(rig.p.host.sent[1], (Sent{2998, 0x80, 60, 75}));
  EXPECT_EQ(rig.p.host.sent[2], (Sent{12000, 0x90, 60, 100}));
  EXPECT_EQ(rig.p.host.sent[3], (Sent{12001, 0x80, 60, 100}));
}

TEST(YArp, HoldLatchesKeysAndChannelLetsTheKeysThrough) {
  Rig rig;
  rig.arp->Hold.SetOn(true);
  rig.p.Queue(0, 0x90, 60, 100);
  rig.p.Queue(0, 0x80, 60, 0);
  rig.p.Run(10, 10, false);
  EXPECT_EQ(rig.arp->HeldNoteCounts[60], 1);
  rig.p.Queue(0, 0x90, 60, 100);
  rig.p.Run(10, 10, false);
  EXPECT_EQ(rig.arp->HeldNoteCounts[60], 0);
  // Channel Off: the keys reach neither the children nor the plug-in's notes; a channel of
  // its own lets them through, and the arpeggiator plays on that channel.
  rig.arp->Hold.SetOn(false);
  rig.child.notes.clear();
  rig.p.host.sent.clear();
  rig.arp->Channel.value.Set(3);
  rig.p.Queue(0, 0x90, 62, 100);
  rig.p.Run(1, 1, false);
  ASSERT_FALSE(rig.child.notes.empty());
  EXPECT_EQ(rig.child.notes.front(), (NoteRecord{62, 1, false, 100.0 / 127}));
  ASSERT_FALSE(rig.p.host.sent.empty());
  EXPECT_EQ(rig.p.host.sent.front().status, 0x92);
}

// Every note-on that reached the host or a child gets its note-off: when the transport
// stops, when the plug-in is bypassed, reset, set up again, loads a state, or the
// arpeggiator is switched off, all in the middle of a sounding note.
TEST(YArp, NoNoteHangs) {
  struct Case {
    std::string what;
    std::function<void(Rig&)> event;
    bool keepsPlaying;
  };
  const std::vector<Case> cases = {
      {"transport stops", [](Rig&) {}, true},
      {"bypass", [](Rig& r) { r.p.Bypass.SetOn(true); }, false},
      {"reset", [](Rig& r) { r.p.ResetArp(); }, false},
      {"set-up", [](Rig& r) { r.p.Setup(); }, false},
      {"state load",
       [](Rig& r) {
         YXmlItem state;
         YArchive load{0, &state};
         YAudioPlugin::StoreLock(&r.p, load);
       },
       false},
      {"switched off",
       [](Rig& r) {
         r.arp->Enabled.SetOn(false);
         r.arp->Enabled.NotifyChange();
       },
       false},
  };
  for (const Case& k : cases) {
    Rig rig;
    rig.Chord({60, 64});
    rig.p.Run(3000, 128, true);
    ASSERT_EQ(OpenNotes(rig.p.host.sent), 1) << k.what;
    k.event(rig);
    rig.p.Run(20000, 128, false);
    const int pending = rig.arp->PendingNoteOffs.count;
    EXPECT_EQ(OpenNotes(rig.p.host.sent), pending) << k.what;
    EXPECT_EQ(OpenNotes(rig.child.notes), pending) << k.what;
    if (!k.keepsPlaying) {
      EXPECT_EQ(pending, 0) << k.what;
    }
    EXPECT_GT(rig.NotesOn().size(), k.keepsPlaying ? 3u : 0u) << k.what;
  }
}

TEST(YArp, StoredFormAndBanks) {
  Rig rig;
  YXmlItem item;
  YArchive store{YArchive::Storing, &item};
  YArp fresh(&rig.p);
  fresh.Store(store, true);
  // Only the Rate differs from its stored default (item 4); no matrix, no bank.
  EXPECT_EQ(item.attributes.count, 1);
  ASSERT_TRUE(item.HasAttribute("Rate"));
  EXPECT_EQ(item.GetAttribute().ToInt(), 2);
  EXPECT_EQ(item.subItems.count, 0);
  // An octave column without a row is stored with no shift; bank 5 alone comes back alone.
  YArpBank& bank5 = *fresh.GetBank(5);
  std::memset(bank5.OctaveMatrix + 2 * YArpBank::kSteps + 7, 0, 1);
  bank5.Matrix[3] = 1;
  fresh.Steps.value.Set(40);
  YXmlItem full;
  YArchive storeFull{YArchive::Storing, &full};
  fresh.Store(storeFull, true);
  EXPECT_TRUE(bank5.IsOctaveMatrixDefault());
  ASSERT_NE(full.FindSubItem(T("Bank5")), nullptr);
  EXPECT_NE(full.FindSubItem(T("Bank5"))->FindSubItem(T("Matrix")), nullptr);
  EXPECT_EQ(full.FindSubItem(T("Bank5"))->FindSubItem(T("OctaveMatrix")), nullptr);
  YArp loaded(&rig.p);
  YArchive load{0, &full};
  loaded.Store(load, true);
  EXPECT_EQ(loaded.Rate.value.Get(), 2);
  // A Steps outside the table's range is brought into it.
  EXPECT_EQ(loaded.Steps.value.Get(), 32);
  for (int k = 2; k <= YArp::kBankCount; ++k) EXPECT_EQ(loaded.Banks[k - 1] != nullptr, k == 5) << k;
  EXPECT_EQ(loaded.Banks[4]->Matrix[3], 1);
  // Without "Rate" the item is 4; a 1-byte Matrix is that byte and zeros; a short
  // OctaveMatrix is the default.
  YXmlItem odd;
  const uint8_t one = 1;
  odd.GetOrAddSubItem(T("Matrix"))->SetBinaryValue(&one, 1, true);
  uint8_t octaves[159] = {};
  odd.GetOrAddSubItem(T("OctaveMatrix"))->SetBinaryValue(octaves, sizeof(octaves), true);
  YArchive loadOdd{0, &odd};
  loaded.Store(loadOdd, true);
  EXPECT_EQ(loaded.Rate.value.Get(), 4);
  const YArpBank& bank1 = *loaded.GetBank(1);
  EXPECT_EQ(bank1.Matrix[0], 1);
  for (int i = 1; i < 800; ++i) ASSERT_EQ(bank1.Matrix[i], 0) << i;
  EXPECT_TRUE(bank1.IsOctaveMatrixDefault());
}

TEST(YArp, ParametersAndRows) {
  Rig rig;
  YArp& a = *rig.arp;
  EXPECT_EQ(rig.p.GetParameterIndex(T("Arpeggiator - Sequence length")) >= 0, true);
  EXPECT_EQ(a.Channel.order, 140000);
  EXPECT_EQ(a.Bank.order, 140300);
  EXPECT_EQ(a.Tempo.optionsA & YValueEvent::kHostVisible, 0);
  EXPECT_NE(a.Steps.optionsA & YValueEvent::kHostVisible, 0);
  EXPECT_EQ(miditest::Text(a.Tempo.GetValueText()), "Off");
  EXPECT_EQ(miditest::Text(a.Channel.GetValueText()), "Off");
  a.Tempo.value.Set(120);
  // "{0} bpm" through the formatter, whose doubles have four decimals.
  EXPECT_EQ(miditest::Text(a.Tempo.GetValueText()), "120.0000 bpm");
  a.Tempo.value.SetFromPeriod(0.25);
  EXPECT_DOUBLE_EQ(a.Tempo.value.Get(), 60);
  EXPECT_EQ(miditest::Text(a.Tempo.FormatValue(0)), "Off");
  // The tempo's quartic taper: half way is 10 + (3200 - 10) / 16.
  EXPECT_NEAR(a.Tempo.value.FromNormalized(0.5), 10 + 3190.0 / 16, 1e-9);
  EXPECT_NEAR(a.Tempo.value.ToNormalized(10 + 3190.0 / 16), 0.5, 1e-12);
  const double steps[] = {1, 1.5, 2, 3, 4, 6, 8, 12, 16, 24};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(YArp::StepsPerQuarter(i), steps[i]);
  EXPECT_DOUBLE_EQ(YArp::ShuffleOffset(1), 1.0 / 3);
  EXPECT_DOUBLE_EQ(YArp::ShuffleOffset(2), 0.5);
}

// With its Channel "Off" the arpeggiator takes the played notes and the pedal: the children
// and the note controllers hear only what it plays. On a channel of its own it lets both
// through as well.
TEST(YArp, TakesThePlayedNotesUnlessOnAChannelOfItsOwn) {
  for (int channel : {0, 1}) {
    Rig rig;
    rig.arp->Channel.value.Set(channel);
    miditest::TestLFO lfo;
    lfo.enabled.SetOn(true);
    lfo.enabled.NotifyChange();
    rig.p.AddChild(&lfo);
    rig.p.Queue(0, 0xB0, 64, 127);
    rig.p.Queue(0, 0x90, 50, 100);
    rig.p.Run(1, 1, false);
    const bool through = channel > 0;
    // The played note 50, then the arpeggiator's first note (also 50) at once.
    ASSERT_FALSE(rig.child.notes.empty());
    EXPECT_EQ(rig.child.notes.size(), through ? 2u : 1u) << channel;
    EXPECT_EQ(lfo.handled.size(), through ? 2u : 1u) << channel;
    EXPECT_EQ(rig.child.sustainActive, through) << channel;
    EXPECT_TRUE(rig.arp->sustainActive);
    EXPECT_EQ(rig.arp->HeldNoteCounts[50], 1);
  }
}

TEST(YArp, ASequenceStartRestartsTheModulatorsThatAskForIt) {
  Rig rig;
  miditest::TestLFO asks, ignores;
  for (miditest::TestLFO* lfo : {&asks, &ignores}) {
    lfo->Phase = 0.25;
    lfo->phase = 0.9;
    rig.p.Modulators.Add(lfo);
  }
  asks.arpReset = true;
  rig.arp->Steps.value.Set(2);
  rig.Chord({60});
  rig.p.Run(100, 100, false);
  EXPECT_DOUBLE_EQ(asks.phase, 0.25);
  EXPECT_DOUBLE_EQ(ignores.phase, 0.9);
  // Step 1 is no sequence start; step 2 (column 0 again) is.
  asks.phase = 0.5;
  rig.p.Run(6000, 100, false);
  EXPECT_DOUBLE_EQ(asks.phase, 0.5);
  rig.p.Run(6000, 100, false);
  EXPECT_DOUBLE_EQ(asks.phase, 0.25);
}

TEST(YArp, TheSustainPedalKeepsReleasedKeysInTheArpeggio) {
  Rig rig;
  rig.p.Queue(0, 0xB0, 64, 127);
  rig.p.Queue(0, 0x90, 60, 100);
  rig.p.Queue(10, 0x80, 60, 0);
  rig.p.Run(6000 * 3, 256, false);
  EXPECT_EQ(rig.NotesOn(), (std::vector<int>{60, 60, 60}));
  rig.p.Queue(0, 0xB0, 64, 0);
  rig.p.Run(6000 * 3, 256, false);
  EXPECT_EQ(rig.arp->HeldNoteCounts[60], 0);
  EXPECT_EQ(rig.NotesOn().size(), 3u);
  EXPECT_EQ(OpenNotes(rig.p.host.sent), 0);
}

TEST(YArp, PlaysOnWhileThePlugInSleepsOnSilence) {
  Rig rig;
  rig.Chord({60});
  rig.p.Run(48000 * 3, 512, false);
  ASSERT_TRUE(rig.p.asleep.load());
  const size_t before = rig.p.host.sent.size();
  rig.p.Run(48000, 512, false);
  // Eight steps a second at 1/16 and 120 bpm, each a note-on and its note-off.
  EXPECT_EQ(rig.p.host.sent.size() - before, 16u);
  EXPECT_EQ(OpenNotes(rig.p.host.sent), rig.arp->PendingNoteOffs.count);
}
