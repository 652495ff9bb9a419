#pragma once
// A parameter's modulation record: up to four source slots, each a chain of up to four
// entries (a source, optionally inverted and shaped by a curve, combined with the slot's
// running value), summed, optionally shaped by an output curve, scaled by "Depth", plus an
// optional slowly wandering "Analog drift". Offsets are in control-position units (the
// parameter's value as a fraction of its range, through its value curve). The sources come
// from the plug-in's modulation environment; the default environment has none and leaves
// drift off, so a record then moves nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ylock.h"
#include "dsp/envelope/yenvelope.h"
#include "dsp/envelope/yenvelopeevaluator.h"
#include "io/yarchive.h"
#include "plugin/ypresetable.h"

class YAudioPlugin;
class YAudioPluginBase;
class YBinaryParameter;
class YEnvelope;
class YParameter;
class YParameterModulation;
struct YModulationContext;

// ---- the environment ----

class YModulationSource {
 public:
  virtual ~YModulationSource() = default;
  virtual bool IsConstantOverBlock(YModulationContext* context, void* state, int32_t n) = 0;
  // A different block for each target: a block made for one target is not shared.
  virtual bool IsTargetSpecific() const { return false; }
  virtual double GetBlockValue(YModulationContext* context, void* state, YParameter* target,
                               int32_t n, bool final) = 0;
  virtual void FillBlock(YModulationContext* context, void* state, YParameter* target,
                         float* buffer, int32_t n) = 0;

  bool IsEnabled() const;

  // Optional; a source whose switch exists and is off is disabled.
  YBinaryParameter* enable = nullptr;
  // Set when the output never moves.
  bool idle = false;
  YString name;
};

struct YModulationSourceList {
  // The index of the source of that name (case and accents folded), also the name without a
  // leading "Note " with its first letter raised; -1 when none.
  int32_t FindSource(const YString& text) const;
  // The context's block of a source for this processing block, made on first request.
  float* GetSourceBlock(YModulationContext* context, YParameter* target, int32_t index, int32_t n);
  int32_t Count() const { return static_cast<int32_t>(sources.size()); }

  // Not owned.
  std::vector<YModulationSource*> sources;
  YAudioPlugin* plugin = nullptr;
};

// The process-wide modulation settings every record reads. Nothing in the plug-in changes
// them; tests and future sources do.
struct YModulationEnvironment {
  static YModulationEnvironment& Global();

  YModulationSourceList* sources = nullptr;
  bool driftOn = false;
  double driftAmount = 0.5;
  double driftRate = 0;
  // The processing state's drift suppression.
  bool suppressDrift = false;
};

// One source's cached block in a context.
struct YSourceBlock {
  YSourceBlock() = default;
  ~YSourceBlock();
  YSourceBlock(const YSourceBlock&) = delete;
  YSourceBlock& operator=(const YSourceBlock&) = delete;
  YSourceBlock(YSourceBlock&& other) noexcept;

  // Room for n values, 32-byte aligned: n itself below 3, else the next power of two.
  float* Reserve(int32_t n);

  float* buffer = nullptr;
  int32_t capacity = 0;
  int32_t size = 0;
  // Samples computed in the current processing block; 0 = not yet.
  uint16_t filled = 0;
  bool hasState = false;
  void* state = nullptr;
};

struct YDriftState {
  float p0 = 0, p1 = 0, p2 = 0, p3 = 0;
  double phase = 0;
};

// The per-voice processing context. Its owner calls BeginBlock at the start of every
// processing block.
struct YModulationContext {
  YModulationContext() = default;
  YModulationContext(const YModulationContext&) = delete;
  YModulationContext& operator=(const YModulationContext&) = delete;

  void BeginBlock();
  // Sizes the source blocks and the drift states outside the audio thread.
  void Prepare(int32_t sourceCount, int32_t driftStates);
  YDriftState* AcquireDriftState();
  // A draw of the context's 48-bit generator as a fraction in [0, 1).
  double NextFraction();

  std::vector<YSourceBlock> blocks;
  // Bit i: source i is active.
  uint64_t activeSources = ~uint64_t{0};
  std::vector<YDriftState> drift;
  int32_t driftCounter = 0;
  uint64_t random = 0x5DEECE66DULL;
  double sampleRate = 44100;
};

// ---- the record ----

struct YModulationEntries;

class YParameterModulation : public YPresetable {
 public:
  static constexpr int32_t kDomainOff = 0;
  static constexpr int32_t kDomainLinearFrequency = 1;

  // target: the owning parameter (not owned). Every sub-parameter is named after it, and the
  // record reads the global environment.
  explicit YParameterModulation(YParameter* owner = nullptr);
  ~YParameterModulation() override;
  YParameterModulation(const YParameterModulation&) = delete;
  YParameterModulation& operator=(const YParameterModulation&) = delete;

  // Moves the record's settings through the archive's item ("MOD" + the store key).
  void Store(YArchive& archive) override;

  bool IsDriftActive() const;
  bool IsIdle() const;
  double GetOffset(YModulationContext* context, int32_t n);
  void ProcessBlock(YModulationContext* context, float* offsets, int32_t n);
  // The domain and range rule: position plus offset, wrapped or held in [0, 1].
  double GetModulatedValue(double position, YModulationContext* context, int32_t n);
  // The same on a block of positions in place.
  void ApplyBlock(YModulationContext* context, float* positions, int32_t n);
  void SetDriftAmount(double x);
  // Adds "Depth", "Analog drift" and the sixteen entry amounts (A1 .. D4) to the table under
  // the prefix, in that order.
  void RegisterParameters(YAudioPluginBase* table, const YString& prefix);

  // The per-block flags (the owner of the parameter sets them before it processes).
  void UpdateBlockFlags(double previousValue, double targetValue);
  // Whether one value serves the whole block.
  virtual bool IsConstantForBlock() const { return constantOverBlock; }

  YModulationSourceList* Sources() const { return environment != nullptr ? environment->sources : nullptr; }

  // Not owned.
  YModulationEnvironment* environment;
  YParameter* target;
  std::unique_ptr<YModulationEntries> entries;
  bool enabled = true;
  bool circular = false;
  int32_t count = 0;
  int32_t chainCounts[4] = {0, 0, 0, 0};
  bool transformationEnabled = false;
  YCriticalSection transformationLock;
  YEnvelope transformation;
  YEnvelopeEvaluator transformationEvaluator;
  int32_t domain = kDomainOff;

  bool valueChanged = false;
  bool modulationActive = false;
  bool modulationIdle = true;
  bool constantOverBlock = true;

 private:
  double EvaluateOutputCurve(double s);
  void AddDrift(YModulationContext* context, float* out, int32_t n);
  void StoreSlot(YArchive& archive, int32_t slot);
  void DropUnresolvedEntries();
};

// The parameter's row and, when it has a modulation record, the rows of the record's
// sub-parameters under the same prefix.
void AddParameterWithModulation(YAudioPluginBase* table, YParameter* parameter, const YString& prefix);
// The parameter's record, made on first use (formatted parameters only; null otherwise).
YParameterModulation* EnsureModulation(YParameter* parameter);
