#pragma once
// The transformer: a spectral module that moves the partials of its input in frequency (pitch
// shift, frequency shift and a drawn frequency map), reshapes their levels (a level graph),
// moves the spectral envelope (formant preservation, formant shift and an envelope graph), and
// adds random variation, time smearing and spectral feedback. Every frame is analysed into
// partials (spectral peaks, each owning the bins down to the valleys beside it), each partial's
// region is moved to its target with phases locked to the peak, and the wet signal is added to
// the dry one: a peak-locked phase vocoder.
//
// YTransformer is the core (parameters, graphs, state and the frame routine); the catalogue
// builds YTransformerSTFT, which adds the framing of YSpectralFrame.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "control/ymodulatorvalues.h"
#include "core/yarray.h"
#include "dsp/analysis/yanalyzer.h"
#include "dsp/analysis/yscale.h"
#include "dsp/envelope/yenvelope.h"
#include "dsp/envelope/yenvelopeevaluator.h"
#include "dsp/ypitchdetector.h"
#include "io/yxmlitem.h"
#include "modules/ystftframe.h"
#include "plugin/yzerotextparameter.h"

// One channel's output phases with the two flags of the resynthesis.
// n values that read zero as they come: a chain made ready keeps their pages untouched
// until its frames run.
template <typename T>
class YZeroedValues {
 public:
  YZeroedValues() = default;
  ~YZeroedValues() { yarray::HeapFree(values, true); }
  YZeroedValues(const YZeroedValues&) = delete;
  YZeroedValues& operator=(const YZeroedValues&) = delete;
  // n zeros in place of what there was.
  void Zero(size_t n) {
    T* fresh = n > 0 ? static_cast<T*>(yarray::HeapAllocateZeroed(n * sizeof(T), true)) : nullptr;
    yarray::HeapFree(values, true);
    values = fresh;
    count = n;
  }
  // The same, written over the storage when it already holds n values, and left alone then
  // when nothing has written them since they were last zeroed (their pages stay untouched):
  // a restart from silence at unchanged sizes takes no memory.
  void Rezero(size_t n, bool written) {
    if (n != count || values == nullptr) {
      Zero(n);
    } else if (written) {
      std::memset(static_cast<void*>(values), 0, n * sizeof(T));
    }
  }
  void Swap(YZeroedValues& other) noexcept {
    std::swap(values, other.values);
    std::swap(count, other.count);
  }
  T* data() { return values; }
  const T* data() const { return values; }
  size_t size() const { return count; }

 private:
  T* values = nullptr;
  size_t count = 0;
};

struct YPhaseArray {
  // N/2 phases of 0 and both flags cleared, in fresh storage (off the audio thread).
  void Reset(int32_t n);
  // The same written over the storage when it already holds N/2 phases, as the audio thread
  // does.
  void Silence(int32_t n);
  YZeroedValues<double> phases;
  bool silent = false;
  bool doubleBuffered = false;
};

// The frequency shift x in [-1, 1], 1000 x^3 Hz, shown and typed in Hz.
class YFrequencyShiftValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;
  static double ToHertz(double x) { return 1000.0 * x * x * x; }
  // The cube root of a shift in Hz over 1000, keeping the sign.
  static double FromHertz(double hz);
  bool ParseText(const YString& text) override;
  double ParseNormalized(const YString& text) override;

 protected:
  YString FormatNumber(double value) const override;
};

class YFrequencyShiftParameter : public YValueParameterOf<YFrequencyShiftValue> {
 public:
  YString FormatValue(double x) override { return value.FormatValue(x); }
  double ParseValue(const YString& text) override { return value.ParseNormalized(text); }
};

// The history slots of the smearing picks, rint(u^exponent x (frames - 1)) for the unit draws
// u of the generator's values, the powers formed over each stretch of draws by LogDoubles and
// ExpDoubles. With few slots the picks compare each value with the slot edges instead, which
// gives the same slots.
class YSmearSlots {
 public:
  static constexpr int32_t kMostEdges = 32;
  // The unit draw of a generator value r: r x 2^-32, and 0 for the largest r.
  static double Unit(uint32_t r) { return r == 4294967295u ? 0.0 : r * (1.0 / 4294967296.0); }
  // Nothing to do for the exponent and frames of the last call.
  void Prepare(double blurExponent, int32_t historyFrames);
  // The slots of a stretch of m generator values.
  void Pick(const uint32_t* raw, int32_t m, int32_t* slots) const;
  // Whether Pick gives each draw its whole slot at Top() (at a blur of 100 %), which the
  // generator's own lanes can make without the draws: no other use of them then needs them.
  bool Whole() const { return !cells && exponent == 1.0 && frames <= (1 << 21); }
  int32_t Top() const { return frames - 1; }
  // The cells Pick reads the slots from (DrawCells at CellShift()), none where it forms them
  // otherwise.
  const int32_t* Cells() const { return cells ? cellSlot : nullptr; }
  // Where there are cells and at most kFewEdges edges, the edges' sure bounds and then their
  // possible ones, for MixGeneratedRows to count in lanes instead of reading the cells: past
  // the six its AVX2 build holds in registers, the cells' gather costs less than the counts.
  static constexpr int32_t kFewEdges = 6;
  const int32_t* Bounds() const { return cells && edgeCount <= kFewEdges ? bounds : nullptr; }
  int32_t BoundCount() const { return edgeCount; }
  static constexpr int32_t CellShift() { return 32 - kCellBits; }
  // MixGeneratedRows' edge, with the picks as its context: the slot Pick gives a draw whose
  // cell an edge passes through.
  static int32_t EdgeSlot(void* context, const uint32_t* draws, int32_t j, int32_t m, int32_t cell);

 private:
  double exponent = 1.0;
  int32_t frames = 1;
  bool prepared = false;
  // Around the start of slot j + 1: the generator values below which a draw lies surely
  // below the edge, and above which surely above it, ordered as signed numbers; none when
  // the powers are formed.
  int32_t below[kMostEdges] = {};
  int32_t above[kMostEdges] = {};
  int32_t edgeCount = 0;
  // above's edgeCount values, then below's.
  int32_t bounds[2 * kFewEdges] = {};
  // With edges, the slot of every generator value whose top kCellBits bits are c, or where an
  // edge lies among them -1 - e, e the edges that lie surely below all of them (the edges
  // rise, so a draw's counts start there): nearly every draw takes its slot from here. In 32
  // bits, which the wide builds read eight draws' cells at a time in one gather.
  static constexpr int32_t kCellBits = 10;
  int32_t cellSlot[1 << kCellBits] = {};
  bool cells = false;
  // The slot of one value u (the largest already made 0) of draw j of a stretch by the edges,
  // the first `from` of which lie surely below it.
  int32_t SlotByEdges(const uint32_t* raw, int32_t j, int32_t m, uint32_t u, int32_t from) const;
};

// A curve of one straight segment between two flat ones (a graph of two points, as the
// transformer's defaults are), evaluated as YEnvelopeEvaluator::GetValue evaluates it: the
// first flat segment below its end (and for a NaN, which the search walks back to the start),
// the line below its end, the last flat one from there. A frame forms its values so without
// a call per partial and gets the same bits.
struct YStraightCurve {
  // straight stays false for any other curve.
  explicit YStraightCurve(const YEnvelopeEvaluator& curve);
  double At(double x) const {
    if (!(x >= lineFrom)) return below;
    return x < lineTo ? slope * x + offset : above;
  }
  bool straight = false;
  double lineFrom = 0.0;
  double lineTo = 0.0;
  double below = 0.0;
  double above = 0.0;
  double slope = 0.0;
  double offset = 0.0;
};

class YTransformer : public YSpectralModule {
 public:
  static constexpr double kLogMin = 1.3010299956639813;
  static constexpr double kLogMax = 4.301029995663981;
  // The smearing history's frame sets never hold more than this many bytes (their pads of a
  // cache line each aside), whatever the length, rate and hop ask for: it is sized once at
  // set-up, never on the audio thread.
  static constexpr int64_t kHistoryBytes = int64_t{64} << 20;

  explicit YTransformer(const YPluginCreationContext& context);
  ~YTransformer() override;

  void CreateParameters() override;
  void Store(YArchive& archive) override;
  void ResetProcessing() override;
  // The frames and the history start over in the arrays the set-up sized.
  bool RestartIsRealTimeSafe() const override { return true; }
  void ProcessSpectrum(float* const* inputSpectra, float* const* outputSpectra, int32_t n) override;
  // With the analyzer shown, its displays follow the new frames.
  void ProcessUpdate() override;

  // The peaks of a frame's magnitudes m (N/2 bins), as FindSpectralPeaks(m, half, peaks,
  // bounds, half) finds them, that its partials read: all those below bin top and the first
  // four from top on (the first bounds the last partial below top, the others may share the
  // group of four whose frequencies are formed with it), or all of them; bounds the valleys
  // up to that first one's (bounds[found] = half where no peak lies from top on). Returns how
  // many peaks it gives, each equal to the whole search's at its place.
  static int32_t PartialPeaks(const float* m, int32_t half, int32_t* peaks, int32_t* bounds, int32_t top);

  // Every frame forms the angles of all its bins, as one with "Keep above 20kHz" does: the
  // frames that form them only as far as they read them (the default) give the same bits.
  bool formEveryAngle = false;

  // Switching one of the two below-pitch switches leaves the other off.
  void OnKeepBelowPitchChanged(YEventArgs* args);
  void OnKillBelowPitchChanged(YEventArgs* args);

  // The default shapes: the identity map, the identity level curve, the flat envelope at 0.
  void ResetTransformGraph();
  void ResetLevelGraph();
  void ResetEnvelopeGraph();

  // One step of the 48-bit generator and its two draws.
  uint32_t NextRandom();
  double UnitDraw();
  double SignedDraw();
  // n generator values into r, as n calls of NextRandom give them.
  void NextRandoms(uint32_t* r, int32_t n);
  // The generator's state as n calls of NextRandom from state leave it, in a step per bit of n.
  static uint64_t RandomStateAfter(uint64_t state, int32_t n);

  // The history frames for a "Length" at the current rate and hop (1 below two hops), and
  // the most the set-up made room for.
  int32_t HistoryFramesFor(double length) const;
  // The same within the history's memory budget, for frame sets of frame floats.
  int32_t HistoryFramesWithin(double length, size_t frame) const;
  // Grows the history to what a longer "Length" asks for.
  void OnLengthChanged(YEventArgs* args);
  int32_t HistoryCapacity() const { return historySets; }

  YPercentParameter DryWet;
  YDecibelParameter Gain;
  YOnOffParameter Globals;
  YSwitchParameter KeepBelowPitch;
  YSwitchParameter KillBelowPitch;
  YSwitchParameter KeepAbove20k;
  YPercentParameter Transform;
  YPercentParameter TransformLevel;
  YPercentParameter Variate;
  YPercentParameter Smearing;
  YPercentParameter Feedback;
  YZeroTextParameter PitchShift;
  YFrequencyShiftParameter FrequencyShift;
  YPercentParameter KeepFormants;
  YZeroTextParameter FormantShift;
  YPercentParameter SpectralEnvelope;
  YOnOffParameter SmearingSettings;
  YTimeParameter Length;
  YPercentParameter Blur;
  YSwitchParameter KeepPhase;

  int32_t SelectedTab = 0;
  // The axes of the three graphs' editors: frequency, level and percent. Every transformer
  // shows the same ones, which the process makes once.
  const YFrequencyScale& FrequencyScale;
  const YDecibelScale& DecibelScale;
  const YScale& PercentScale;
  YEnvelope TransformGraph;
  YEnvelope LevelGraph;
  YEnvelope EnvelopeGraph;
  bool SpectralEnvelopeEnabled = false;

  // Smearing state: frames used by the last frame, the write index, the generator.
  int32_t HistoryFrames = 0;
  int32_t HistoryIndex = 0;
  uint64_t RandomState = 0;

 private:
  template <typename T>
  using ZeroedValues = YZeroedValues<T>;

  struct Channel {
    YPitchDetector detector;
    YPhaseArray phases;
    // How many frames in a row, at the present history length, wrote this channel's history
    // row as +0 throughout: from the length on, every row of the ring holds +0.
    int32_t zeroRows = 0;
    // The phases a frame writes, starting as a copy of the previous ones; the two swap places
    // at the end of the frame. A frame whose moves come after its partial loop writes its
    // phases over the previous ones instead (every read of those comes first).
    YZeroedValues<double> nextPhases;
    ZeroedValues<int32_t> peaks;
    ZeroedValues<int32_t> bounds;
    // A frame's moves when its bins are resynthesised by rotation: each partial's first target
    // bin, first source bin and bin count, and (in four rows of the same length) its level, its
    // turn and the turn's sine and cosine. Peaks lie at least three bins apart, so a row
    // holds every partial of a frame. Until the moves are made, the sines' row holds the
    // peaks' frequencies in their order and the cosines' row, after the draws, their phases
    // (see ListedPeaks).
    ZeroedValues<int32_t> moveBins;
    ZeroedValues<double> moveValues;
    // The detector's previous phases are its last frame's angles below anglesTo; from there
    // on that frame formed no angle (it read none there), and its pairs from there lie in
    // pastPairs at their bins' places (N floats), where the angles a frame reads are formed
    // into the N/2 floats after them.
    int32_t anglesTo = 0;
    ZeroedValues<float> pastPairs;
  };
  struct FrameValues;

  void ProcessChannel(int32_t c, const float* input, float* output, int32_t n, const FrameValues& v);
  void PassClick(Channel& channel, const float* w, float* output, int32_t n, const FrameValues& v);
  // Whether a frame's moves are listed in its partial loop and made after it, as rotations of
  // the working spectrum's pairs.
  static bool RotatesMoves(const Channel& channel, bool unitRatios, int32_t peakCount);
  // Where the frame's first count peaks' frequencies and phases lie in their order, from where
  // the frequencies are formed to where the moves are made: in the moves' rows, which have
  // room for every peak; otherwise in the detector's row that the targets are then formed in
  // (the phases after the frequencies, as peaks lie at least three bins apart), where the
  // moves do not read them.
  struct PeakList {
    double* frequencies;
    float* phases;
  };
  static PeakList ListedPeaks(Channel& channel, int32_t count);
  // The previous phases of the first count peaks, formed from the last frame's pairs where it
  // formed no angle.
  static void PastAngles(Channel& channel, const int32_t* peaks, int32_t count);
  // The first peakCount partials; the targets of the first targetCount (at least as many) are
  // formed together. With phasesInPlace (only where RotatesMoves holds) the new phases are
  // written over the previous ones, else into nextPhases. The output is the input's dry share
  // and the moves (input may be output), and back gets a copy of it.
  void MapPartials(Channel& channel, const float* w, const float* input, float* output, float* back, int32_t n,
                   int32_t peakCount, int32_t targetCount, float largest, bool unitRatios, bool phasesInPlace,
                   const FrameValues& v);
  void ResetSwitchPartner(YSwitchParameter& other);

  // The smearing picks of the current exponent and history, kept from frame to frame.
  YSmearSlots smearSlots;
  YEnvelopeEvaluator transformEvaluator;
  YEnvelopeEvaluator levelEvaluator;
  YEnvelopeEvaluator envelopeEvaluator;
  std::vector<std::unique_ptr<Channel>> channels;
  // Channel c's N floats at c x N.
  ZeroedValues<float> feedback;
  // The same for W, which every frame writes in full before it reads it: fresh zeroed pages
  // (never a heap block that others wrote), so that its pages cost nothing while nothing
  // smears or feeds back (W is then read in the history).
  YZeroedValues<float> working;
  size_t workingSize = 0;
  // The smearing history: historySets frame sets of workingSize floats each, one after the
  // other in one block, so that a draw's element lies at its slot times the set's stride
  // from the first set's and no set's address is loaded. A large block has pages of its
  // own, returned whole when a longer "Length" moves the sets to a new one.
  struct FreeFloats {
    void operator()(float* p) const { yarray::HeapFree(p, true); }
  };
  std::unique_ptr<float, FreeFloats> history;
  int32_t historySets = 0;
  // The sets lie a cache line further apart than their length: a whole number of pages apart,
  // as the frame sizes make them, every row's element of one bin fell in the same set of each
  // cache, whose ways a longer history's rows overflowed (Blur's 28 at every frame).
  static constexpr size_t kHistoryPad = 16;
  size_t historyStride = 0;
  float* HistorySet(int32_t i) { return history.get() + static_cast<size_t>(i) * historyStride; }
  // historySets = sets, the sets below both counts kept and the others undefined.
  void ResizeHistory(int32_t sets);
  // How many frame sets, from the first, a frame may have written since the set-up cleared
  // them all (a frame writes only those below its "Length"'s count); the rest hold silence.
  int32_t historyWrittenFrames = 0;
  // Whether a frame has run since the set-up or a restart zeroed the frame arrays: until
  // one does they hold zeros still, and a restart leaves them (and their pages) alone.
  bool framesWritten = false;
  int32_t channelCount = 0;
  std::atomic<int32_t> switchGuard{0};
  AnalyzerElement analyzerElement;

 public:
  // The spectrum of the input (and side-chain) and of the output, stored as "Analyzer".
  Analyzer SpectrumAnalyzer;
};

class YTransformerSTFT : public YSpectralWrapper<YTransformer> {
 public:
  explicit YTransformerSTFT(const YPluginCreationContext& context) : YSpectralWrapper<YTransformer>(context, true) {}
  // The frames, with the analyzer fed the inputs before them (the output may be an input's
  // own buffer) and the output after them.
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t sampleCount) override;
};

YAudioPlugin* CreateTransformer(const YPluginCreationContext& context);
YAudioPlugin* CreateTransformerSideChain(const YPluginCreationContext& context);
