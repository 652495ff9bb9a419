#pragma once
// The arpeggiator: a step sequencer that turns the notes a player holds into a rhythmic
// stream of notes, in time with the host or on a tempo of its own. Its notes go to the
// plug-in's MIDI children, to the plug-in's own note handling and to the host.
//
// Sixty-four banks of five step matrices (rows x 32 steps, one byte per cell) say what each
// step plays: which notes (25 rows: transposed lowest note, held notes by place, random and
// the up/down generators, the chord), in which octaves, with what velocity, length and
// probability.
#include <array>
#include <cstdint>
#include <memory>

#include "control/ymidiprocessor.h"
#include "control/ytempoparameter.h"
#include "core/yarray.h"
#include "core/yevent.h"
#include "io/yarchive.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameterclasses.h"
#include "plugin/ypresetable.h"

class YAudioPlugin;

struct YArpBank {
  static constexpr int32_t kSteps = 32;
  static constexpr int32_t kNoteRows = 25;
  static constexpr int32_t kOctaveRows = 5;
  static constexpr int32_t kLevelRows = 4;

  // Row 18 (up) on every step, no octave shift, full velocity, length and chance.
  void SetDefaults();
  bool IsMatrixDefault() const;
  bool IsOctaveMatrixDefault() const;
  static bool IsLevelMatrixDefault(const uint8_t* matrix);
  static bool On(const uint8_t* matrix, int32_t row, int32_t step) {
    return matrix[row * kSteps + step] != 0;
  }

  uint8_t Matrix[kNoteRows * kSteps];
  uint8_t OctaveMatrix[kOctaveRows * kSteps];
  uint8_t VelocityMatrix[kLevelRows * kSteps];
  uint8_t LengthMatrix[kLevelRows * kSteps];
  uint8_t ProbabilityMatrix[kLevelRows * kSteps];
};
static_assert(sizeof(YArpBank) == 1344, "a bank block is its five matrices");

class YArp : public YPresetable, public YMIDIProcessorBase, public YEventReceiver {
 public:
  static constexpr int32_t kBankCount = 64;
  static constexpr int32_t kRateCount = 10;
  static constexpr int32_t kGenerators = 6;
  static constexpr uint64_t kRandomSeed = 235342;
  // Steps played in one block at most; the rest wait for the next block.
  static constexpr int32_t kStepsPerBlock = 1000;
  static const char* const kRateTexts[kRateCount];

  explicit YArp(YAudioPlugin* plugin);
  ~YArp() override;
  YArp(const YArp&) = delete;
  YArp& operator=(const YArp&) = delete;

  // ---- model and settings ----

  void CreateParameters();
  // The eleven parameters in the order of creation and registration.
  std::array<YParameter*, 11> GetParameters();
  void RegisterParameters(int32_t order);
  using YPresetable::Store;
  void Store(YArchive& archive, bool withEnabled);
  static void TransferMatrices(YArpBank& bank, YArchive& archive);
  // The bank of a number 1 to 64 (others clamped), made with its defaults on first use.
  // Never on the audio thread for a bank that does not exist yet: see Process.
  YArpBank* GetBank(int32_t number);

  // ---- processing ----

  // Updates the held notes (all channels together).
  void ProcessNote(YMIDINoteEvent& event) override;
  void OnEnabledChanged(YEventArgs* args);
  // One block of sampleCount samples.
  void Process(int32_t sampleCount);
  // Clears the runtime state; the note-offs still pending are delivered first, so no
  // note that reached an output hangs.
  void Reset() override;
  // Delivers every pending note-off now, at offset 0, and empties the list.
  void FlushPendingNoteOffs();
  // The next draw of the generator (drand48's recurrence, bits 16 to 47 of the state).
  uint32_t Draw();

  // Steps per quarter note of a Rate item.
  static double StepsPerQuarter(int32_t item);
  // The shuffle delay in steps of a Shuffle value 0..2.
  static double ShuffleOffset(double s);

  // Not owned.
  YAudioPlugin* owner;
  YSwitchParameter Enabled;
  bool LastEnabled = false;
  YIntParameter Steps;
  YChoiceParameter Rate;
  YIntParameter Octaves;
  YPercentParameter NoteLength;
  YPercentParameter Shuffle;
  YIntParameter SequenceLength;
  YIntParameter Bank;
  YOffIntParameter Channel;
  YTempoParameter Tempo;
  YSwitchParameter Hold;
  bool Monophonic = false;
  bool IgnoreVelocity = true;
  bool NoteLength8 = false;
  bool AutoReset = true;
  double Position = -10;
  double NextStepPosition = -10;
  int32_t StepIndex = 0;
  int32_t GeneratorCounters[kGenerators] = {};
  bool NotesChanged = false;
  YArray<YMIDINoteEvent, 0, YArrayHeap::kAligned32> PendingNoteOffs;
  std::unique_ptr<YArpBank> Banks[kBankCount];
  int32_t HeldNoteCounts[kNotes] = {};
  double NoteVelocities[kNotes] = {};
  uint64_t RandomState = kRandomSeed;
  YEvent<YEventArgs> StepEvent;

 private:
  void ResetRuntime();
  void ProcessBlock(int32_t sampleCount);
  // The three deliveries of one generated note: the plug-in's children, the plug-in's own
  // counters and note handling, the host.
  void Deliver(YMIDINoteEvent& event);
  void SortPending();
  // Plays the notes of one step at offset; the note-offs that fall after the block wait.
  void PlayStep(const YArpBank& bank, int32_t column, const int32_t* held, int32_t heldCount,
                int32_t offset, double position, double end, double samplesPerQuarter,
                int32_t sampleCount);
  void PlayNote(int32_t note, double velocity, int32_t offset, double position, double end,
                int32_t length, int32_t sampleCount);
};
