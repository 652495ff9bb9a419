/*
 * Works out how far modulation moves a parameter's control position, either as one value for a
 * block (GetOffset) or sample by sample (ProcessBlock). A source's output passes through its
 * entry's inversion and curve, joins the slot's running value, and the slot sum is shaped and
 * scaled before drift is added. GetModulatedValue and ApplyBlock put that offset on a position and
 * bring the result back into range. Source buffers, drift states and the random generator live in
 * the YModulationContext, so BeginBlock must run before a block's first request, or old buffers
 * are served again.
 */
#include "control/yparametermodulation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "control/ymodulationentries.h"
#include "core/yfold.h"
#include "core/yformatter.h"
#include "dsp/kernels/ykernels.h"
#include "plugin/yaudiopluginbase.h"
#include "plugin/yparameterclasses.h"

namespace {

// 20 Hz * 1000^p and back: ln 1000, ln 20, 1 / ln 1000 and ln 20 / ln 1000.
constexpr double kLnRange = 6.907755278982137;
constexpr double kLnLow = 2.995732273553991;
constexpr double kInvLnRange = 0.14476482730108395;
constexpr double kLowOverRange = 0.4336766652213271;

// Offsets are made this many samples at a time in scratch blocks on the stack.
constexpr int32_t kChunk = 256;
// Stretch length of ApplyBlock, whose stack array of this many floats takes 16 KB.
constexpr int32_t kMaxOffsets = 4096;

// The negated comparison also catches NaN, which becomes 0 instead of passing through both tests.
double ClampUnit(double x) {
  if (!(x >= 0)) return 0;
  return x > 1 ? 1 : x;
}

// In the linear-frequency domain an offset of 1 means 10000 Hz, so the position is turned into Hz,
// moved, held in 20 to 20000 and turned back. Position 0.5 is about 632 Hz; an offset of 0.1 makes
// it 1632 Hz, which is position 0.637. In the other domains the offset is simply added, and the
// caller bounds the result.
double ApplyDomain(int32_t domain, double position, double offset) {
  if (domain != YParameterModulation::kDomainLinearFrequency) return position + offset;
  double f = std::exp(position * kLnRange + kLnLow) + offset * 10000.0;
  f = std::min(f, 20000.0);
  f = std::max(f, 20.0);
  return std::log(f) * kInvLnRange - kLowOverRange;
}

// A circular position keeps its fractional part, so -0.25 becomes 0.75 and exactly 1 becomes 0; a
// non-finite one becomes 0. Otherwise 1.2 is held at 1.
double WrapOrClamp(bool circular, double q) {
  if (circular) {
    const double w = q + 10.0;
    const double r = w - std::floor(w);
    return std::isfinite(r) ? r : 0.0;
  }
  return ClampUnit(q);
}

// The chained operations on one running value.
double Combine(int32_t operation, double o, double b, double d) {
  switch (operation) {
    // The depth d fades between the untouched running value o and the full result, so d = 0 leaves
    // o alone. With o = 0.8, b = 0.5 and d = 0.5, multiplying gives 0.8 + 0.5 * (0.4 - 0.8) = 0.6,
    // while adding gives 1.05.
    case YModulationEntry::kMul: return o + d * (b * o - o);
    case YModulationEntry::kAdd: return o + d * b;
    case YModulationEntry::kSub: return o - d * b;
    case YModulationEntry::kMax: return o + d * (std::max(b, o) - o);
    case YModulationEntry::kMin: return o + d * (std::min(b, o) - o);
    default: return o;
  }
}

const char* const kSlotLetters = "ABCD";

}  // namespace

// ---- environment ----

bool YModulationSource::IsEnabled() const { return enable == nullptr || enable->IsOn(); }

// Built on the first call and shared by the records, whose constructor takes its address; a change
// to it therefore reaches all records that still point here.
YModulationEnvironment& YModulationEnvironment::Global() {
  static YModulationEnvironment environment;
  return environment;
}

// The full text is tried first, so a source whose own name begins with "Note " wins over the
// shortened form. Null list entries are passed over, and of two equal names the lower index is
// returned.
int32_t YModulationSourceList::FindSource(const YString& text) const {
  auto find = [&](const YString& name) -> int32_t {
    for (size_t i = 0; i < sources.size(); ++i) {
      if (sources[i] != nullptr && CompareFoldedTexts(sources[i]->name, name) == 0) return static_cast<int32_t>(i);
    }
    return -1;
  };
  const int32_t found = find(text);
  if (found >= 0) return found;
  const int32_t length = text.GetLength();
  // At least six characters are needed so that something is left after the five of the prefix,
  // which makes GetAt(0) below valid.
  if (length >= 6 && text.CompareNoCase(0, YString("Note "), 0, 5) == 0) {
    YString rest = text.Mid(5, length - 5);
    const char16_t first = rest.GetAt(0);
    if (first >= u'a' && first <= u'z') {
      const char16_t upper = static_cast<char16_t>(first - u'a' + u'A');
      YString raised(&upper, 1);
      raised.Append(rest.Mid(1, rest.GetLength() - 1));
      rest = raised;
    }
    return find(rest);
  }
  return -1;
}

// Returns null for a missing context, an index outside the list or the context's blocks, or a
// failed allocation; ProcessBlock then takes the source as a constant 0. Prepare must have made
// enough blocks beforehand, since none are added here.
float* YModulationSourceList::GetSourceBlock(YModulationContext* context, YParameter* target,
                                             int32_t index, int32_t n) {
  if (context == nullptr || index < 0 || index >= Count() ||
      index >= static_cast<int32_t>(context->blocks.size())) {
    return nullptr;
  }
  YSourceBlock& b = context->blocks[static_cast<size_t>(index)];
  YModulationSource* source = sources[static_cast<size_t>(index)];
  // The activity mask has 64 bits, so the index is tested before the shift; sources from index 64
  // on count as inactive and give zeros.
  const bool active = index < 64 && ((context->activeSources >> index) & 1) != 0 && source != nullptr;
  // A filled block is shared by the later requests of the same processing block. A target-specific
  // source is computed again for each request, since the buffer may hold another target's values.
  if (active && b.filled != 0 && !source->IsTargetSpecific()) return b.buffer;
  float* buffer = b.Reserve(n);
  if (buffer == nullptr) return nullptr;
  // Held at 65535 because the field has 16 bits; a plain cast of 65536 would give 0, which reads
  // as not computed yet.
  b.filled = static_cast<uint16_t>(std::min(n, 65535));
  if (active) {
    source->FillBlock(context, b.hasState ? b.state : nullptr, target, buffer, n);
  } else {
    std::memset(buffer, 0, sizeof(float) * static_cast<size_t>(n));
  }
  return buffer;
}

YSourceBlock::~YSourceBlock() { std::free(buffer); }

// The buffer changes hands, and the old block must forget it or both destructors would free it.
// Growing the context's vector of blocks relies on this, as copying is deleted. The state pointer
// is merely copied, since a block does not own it.
YSourceBlock::YSourceBlock(YSourceBlock&& other) noexcept
    : buffer(other.buffer),
      capacity(other.capacity),
      size(other.size),
      filled(other.filled),
      hasState(other.hasState),
      state(other.state) {
  other.buffer = nullptr;
  other.capacity = 0;
}

// Growing throws the old samples away, so callers must refill the buffer. A request for 300 gives
// a capacity of 512, and later requests up to 512 reuse it. A count of zero or less returns the
// present buffer, which may be null; when allocation fails, the old buffer and capacity stay as
// they were.
float* YSourceBlock::Reserve(int32_t n) {
  if (n <= 0) return buffer;
  if (n > capacity) {
    int32_t want = n;
    if (n >= 3) {
      want = 1;
      while (want < n) want <<= 1;
    }
    // The size passed to aligned_alloc is kept a multiple of the alignment: a capacity of 4 floats
    // is 16 bytes and is rounded up to 32.
    const size_t bytes = (sizeof(float) * static_cast<size_t>(want) + 31) & ~size_t{31};
    float* grown = static_cast<float*>(std::aligned_alloc(32, bytes));
    if (grown == nullptr) return nullptr;
    std::free(buffer);
    buffer = grown;
    capacity = want;
  }
  size = n;
  return buffer;
}

// Clearing the fill marks makes the sources compute again, while the buffers stay allocated.
// Resetting the counter hands the drift states out from the first one again, so records must ask
// in the same order in each block to get back the state they used before.
void YModulationContext::BeginBlock() {
  for (YSourceBlock& b : blocks) b.filled = 0;
  driftCounter = 0;
}

// Blocks are added but never removed here. The drift states only get room, not values;
// AcquireDriftState creates them on demand and allocates nothing while their number stays within
// this reserve.
void YModulationContext::Prepare(int32_t sourceCount, int32_t driftStates) {
  while (static_cast<int32_t>(blocks.size()) < sourceCount) blocks.emplace_back();
  drift.reserve(static_cast<size_t>(std::max(driftStates, 0)));
}

// Steps the 48-bit generator and takes the upper 32 bits of its state. The scale is 1 / (2^32 -
// 1), so the largest draw would give 1; turning it into 0 keeps the result below 1.
double YModulationContext::NextFraction() {
  random = (random * 25214903917ULL + 11ULL) & ((uint64_t{1} << 48) - 1);
  uint32_t k = static_cast<uint32_t>(random >> 16);
  if (k == 4294967295u) k = 0;
  return k * 2.3283064370807974e-10;
}

// Hands out the next state of this block, making it with four random points when none exists yet.
// The pointer leads into a vector, so it must not be kept across a later call, which may move the
// elements.
YDriftState* YModulationContext::AcquireDriftState() {
  if (driftCounter >= static_cast<int32_t>(drift.size())) {
    YDriftState state;
    state.p0 = static_cast<float>(NextFraction());
    state.p1 = static_cast<float>(NextFraction());
    state.p2 = static_cast<float>(NextFraction());
    state.p3 = static_cast<float>(NextFraction());
    drift.push_back(state);
  }
  return &drift[static_cast<size_t>(driftCounter++)];
}

// ---- depth ----

YString YModulationDepthValue::FormatValue(double x) {
  // The normalized depth 0 to 1 stands for -1 to 1, so 0.75 is shown as 50%. The second part of
  // the text is the value the modulated parameter has when its normalized position is moved by
  // that full depth.
  const double d = 2 * x - 1;
  YString reach;
  if (modulated != nullptr) {
    double m = modulated->GetNormalized() + d;
    // A circular parameter wraps, so position 0.9 with a depth of 0.3 shows the value at 0.2;
    // others are held at the end of the range by ClampUnit.
    if (modulation != nullptr && modulation->circular) m -= std::floor(m);
    reach = modulated->FormatValue(ClampUnit(m));
  }
  YFormatter formatter{YString("{0.2}% , max {1}")};
  formatter.ArgDouble(d * 100);
  formatter.Arg(reach);
  return formatter.GetText();
}

void YModulationDepthParameter::InitializeModulationDouble(YAudioPlugin* newOwner,
                                                           const YString& newName,
                                                           const YString& newShortName,
                                                           const YString& newHelpText) {
  SetNames(newOwner, newName, newShortName, newHelpText);
  optionsA &= static_cast<uint8_t>(~kImmediate);
  // The previous and the processing value both start from the default, so value.def must be set
  // before this call.
  previous = value.def;
  SetProcessing(value.def);
}

// ---- entries ----

YModulationEntry::YModulationEntry() {
  // A depth of 1 lies in both ranges SetChainPosition can set, so a new entry needs no clamping
  // when it is given another place in its chain.
  depth.value.Set(1.0);
  depth.value.def = 1.0;
  SetChainPosition(0);
}

YModulationEntry::~YModulationEntry() = default;

// The first entry of a chain may be turned negative, so its depth runs from -1 to 1 with the
// origin in the middle. Later entries use depth as a blend amount for Combine, which runs from 0
// to 1. The present value is not clamped here.
void YModulationEntry::SetChainPosition(int32_t position) {
  depth.value.min = position == 0 ? -1.0 : 0.0;
  depth.value.max = 1.0;
  depth.value.SetOrigin(position == 0 ? 0.5 : 0.0);
  depth.value.UpdateIncrements();
  depth.SnapToTarget();
}

// Inversion comes before the curve, so with invert set an input of 0.2 looks the curve up at 0.8.
double YModulationEntry::Transform(double x) {
  if (invert) x = 1 - x;
  if (!transformationEnabled) return x;
  YLock guard(&lock, true, true);
  // The test above saves taking the lock when the curve is off; this one decides with the lock
  // held. An enabled entry without a curve passes its value on unchanged.
  if (transformationEnabled && transformation != nullptr) {
    if (evaluator == nullptr) evaluator = std::make_unique<YEnvelopeEvaluator>();
    evaluator->Update(*transformation, false, false);
    x = evaluator->GetValue(x);
  }
  return x;
}

// The block form of Transform, with the same order of inversion and curve. It may work in place,
// which is why the copy is left out when both pointers are equal: memcpy must not be given
// overlapping ranges.
void YModulationEntry::TransformBlock(float* destination, const float* input, int32_t n) {
  if (invert) {
    YVectorKernels::SubtractFromConstant(destination, input, n, 1.0f);
  } else if (destination != input) {
    std::memcpy(destination, input, sizeof(float) * static_cast<size_t>(n));
  }
  if (!transformationEnabled) return;
  YLock guard(&lock, true, true);
  if (transformationEnabled && transformation != nullptr) {
    if (evaluator == nullptr) evaluator = std::make_unique<YEnvelopeEvaluator>();
    evaluator->Update(*transformation, false, false);
    evaluator->ProcessBlock(destination, destination, n);
  }
}

// Makes the curve on first use and leaves an existing one alone. It does not switch the curve on:
// transformationEnabled keeps its value. The curve is published to the entry after its bounds and
// line are set.
void YModulationEntry::EnsureTransformation() {
  if (transformation != nullptr) return;
  auto curve = std::make_unique<YEnvelope>();
  YLock guard(&lock, true, true);
  curve->Lock = &lock;
  curve->MinY = -1;
  curve->MaxY = 1;
  curve->MinX = 0;
  curve->MaxX = 1;
  curve->SetLine(0, 1);
  transformation = std::move(curve);
}

// Leaves the entry without a source. If it still lies within the record's counts, the unresolved
// index stops all source modulation of that record.
void YModulationEntry::Reset() {
  source = -1;
  invert = false;
  operation = kMul;
  depth.value.Set(1.0);
  depth.value.Clamp();
  depth.SnapToTarget();
  transformationEnabled = false;
  evaluator.reset();
  transformation.reset();
}

void YModulationEntry::SwapContents(YModulationEntry& other) {
  std::swap(source, other.source);
  std::swap(invert, other.invert);
  std::swap(operation, other.operation);
  // The depths trade values, not ranges, because each entry's range depends on its place in the
  // chain. Swapping -0.5 from a first entry with 0.7 from a later one leaves 0.7 in the first and
  // 0 in the later, as its range starts at 0.
  const double mine = depth.value.Get();
  depth.value.Set(other.depth.value.Get());
  depth.value.Clamp();
  depth.SnapToTarget();
  other.depth.value.Set(mine);
  other.depth.value.Clamp();
  other.depth.SnapToTarget();
  std::swap(transformationEnabled, other.transformationEnabled);
  std::swap(transformation, other.transformation);
  std::swap(evaluator, other.evaluator);
  // A curve points to the lock of the entry holding it, so a swapped curve must be tied to its new
  // entry; otherwise it would use the lock of an entry that no longer reads it.
  if (transformation != nullptr) transformation->Lock = &lock;
  if (other.transformation != nullptr) other.transformation->Lock = &other.lock;
}

YModulationEntries::YModulationEntries() {
  for (auto& slot : entry) {
    for (int32_t j = 0; j < kChain; ++j) slot[j].SetChainPosition(j);
  }
  // The overall depth is signed and starts at 0, so sources move nothing in a new record until it
  // is raised or lowered.
  depth.value.min = -1;
  depth.value.max = 1;
  depth.value.def = 0;
  depth.value.Set(0);
  depth.value.UpdateIncrements();
  depth.value.inc = 0.0005;
  depth.value.maxinc = 0.005;
  depth.value.SetOrigin(0.5);
  depth.SnapToTarget();
  drift.value.UpdateIncrements();
  drift.SnapToTarget();
}

// ---- the record ----

YParameterModulation::YParameterModulation(YParameter* owner)
    : environment(&YModulationEnvironment::Global()),
      target(owner),
      entries(std::make_unique<YModulationEntries>()) {
  transformation.Lock = &transformationLock;
  transformation.MinY = -1;
  transformation.MaxY = 1;
  transformation.SetLine(0, 1);
  // The depth's FormatValue reads both pointers to show how far the modulation reaches. The
  // entries belong to this record, whose copying is deleted, so the pointer back to it stays
  // right.
  entries->depth.value.modulated = owner;
  entries->depth.value.modulation = this;
  // Every sub-parameter is named under the modulated parameter: "Cutoff mod  - Depth" and so
  // on. The prefix ends in a dash and a blank, so joining adds no second dash.
  YString prefix = owner != nullptr ? owner->GetName(false) : YString();
  prefix.Append(YString(" mod  - "));
  // The record's own Store writes all eighteen; the parameter storage must not store them
  // again under the short names that every record shares.
  const auto unstore = [](YParameter& p) { p.optionsB &= static_cast<uint8_t>(~YParameter::kStorable); };
  YModulationDepthParameter& depth = entries->depth;
  depth.InitializeModulationDouble(
      nullptr, YString("Depth"), YString(),
      YString("<name>Depth</name> controls the overall modulation depth. You may think of it as the output "
              "volume for the modulator. It is processing the overall output after all sources and output "
              "transformation."));
  depth.PrefixName(prefix);
  unstore(depth);
  YSquareLawPercentParameter& drift = entries->drift;
  // Zero keeps IsDriftActive false for this parameter even while the environment has drift on.
  drift.value.def = 0;
  drift.value.Set(0);
  drift.InitializeFormatted(
      nullptr, YString("Analog drift"), YString("Analog"),
      YString("<name>Analog drift</name> controls the analog drift amount applied to this parameter. This "
              "feature randomly modulates the target parameter, each voice differently, making things "
              "unpredictable and moving, the same way the analog devices work. It's controlled mainly by "
              "the global amount available directly from the main plugin, but each parameter has it's own "
              "depth as well. Note that this feature will require additional CPU power."));
  drift.PrefixName(prefix);
  unstore(drift);
  for (int32_t i = 0; i < YModulationEntries::kSlots; ++i) {
    for (int32_t j = 0; j < YModulationEntries::kChain; ++j) {
      // The slot gives the letter and the place in the chain a number from 1, so i = 1 and j = 2
      // end in "B3".
      YString entryName = prefix;
      const char16_t letter = static_cast<char16_t>(kSlotLetters[i]);
      entryName.Append(YString(&letter, 1));
      entryName.Append(YString::FromInteger(j + 1));
      YPercentParameter& amount = entries->entry[i][j].depth;
      amount.value.def = 1;
      amount.value.Set(1);
      // "~" keeps the amount out of the parameter storage.
      amount.InitializeFormatted(nullptr, entryName, YString("~"), YString());
    }
  }
}

// Defined here because the header only declares YModulationEntries, and deleting it through the
// unique_ptr needs the complete type.
YParameterModulation::~YParameterModulation() = default;

// Needs the environment's switch, no suppression and an amount above a tiny threshold, so a
// setting of practically zero costs no drift work.
bool YParameterModulation::IsDriftActive() const {
  if (environment == nullptr || !environment->driftOn || environment->suppressDrift) return false;
  return entries->drift.value.Get() > 1e-8;
}

// True when nothing can move the offset within a block. Disabled sources and null list entries do
// not count as moving.
bool YParameterModulation::IsIdle() const {
  if (IsDriftActive()) return false;
  const YModulationSourceList* list = Sources();
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = 0; j < chainCounts[i]; ++j) {
      const int32_t s = entries->entry[i][j].source;
      // An index that cannot be resolved is reported as not idle, so UpdateBlockFlags does not
      // mark the block constant on its account.
      if (s < 0 || list == nullptr || s >= list->Count()) return false;
      const YModulationSource* source = list->sources[static_cast<size_t>(s)];
      if (source != nullptr && !source->idle && source->IsEnabled()) return false;
    }
  }
  return true;
}

// Derives the flags from one another, with constantOverBlock last because it needs the two before
// it. A disabled record counts as idle even with drift on. A block is constant when the parameter
// moved by less than 1e-10 and the modulation is idle.
void YParameterModulation::UpdateBlockFlags(double previousValue, double targetValue) {
  valueChanged = std::fabs(previousValue - targetValue) >= 1e-10;
  if (!enabled) {
    modulationActive = false;
    modulationIdle = true;
  } else if (count == 0) {
    modulationActive = IsDriftActive();
    modulationIdle = modulationActive ? IsIdle() : true;
  } else {
    modulationActive = true;
    modulationIdle = IsIdle();
  }
  constantOverBlock = !valueChanged && modulationIdle;
}

// The evaluator is brought up to date and read under one lock, so the curve cannot be changed
// between the two steps by code that takes the same lock.
double YParameterModulation::EvaluateOutputCurve(double s) {
  YLock guard(&transformationLock, true, true);
  transformationEvaluator.Update(transformation, false, false);
  return transformationEvaluator.GetValue(s);
}

// One offset for the whole block. Take a bipolar first source at 0.75: it becomes 0.5, a depth of
// 0.5 makes it 0.25, a chained multiply by 0.5 at full depth gives 0.125, and an overall depth of
// 0.5 leaves 0.0625 when no output curve is on.
double YParameterModulation::GetOffset(YModulationContext* context, int32_t n) {
  const bool drift = IsDriftActive() && context != nullptr;
  YModulationSourceList* list = Sources();
  double s = 0;
  if (enabled && count > 0 && list != nullptr) {
    auto sourceOf = [&](int32_t index) -> YModulationSource* {
      if (index < 0 || index >= list->Count()) return nullptr;
      return list->sources[static_cast<size_t>(index)];
    };
    auto valueOf = [&](YModulationSource* source, int32_t index) {
      void* state = nullptr;
      if (context != nullptr && index < static_cast<int32_t>(context->blocks.size())) {
        YSourceBlock& b = context->blocks[static_cast<size_t>(index)];
        if (b.hasState) state = b.state;
      }
      return source->GetBlockValue(context, state, target, n, true);
    };
    for (int32_t i = 0; i < count; ++i) {
      YModulationEntry& e = entries->entry[i][0];
      YModulationSource* source = sourceOf(e.source);
      // An unresolved source ends the whole calculation with 0, while a disabled one merely drops
      // its slot.
      if (source == nullptr) return 0;
      if (!source->IsEnabled()) continue;
      double x = e.Transform(valueOf(source, e.source));
      // Bipolar mapping belongs to the first entry of a slot; chained sources keep their own
      // range.
      if (entries->bipolar[i]) x = 2 * x - 1;
      double o = x * e.depth.GetProcessing();
      for (int32_t j = 1; j < chainCounts[i]; ++j) {
        YModulationEntry& c = entries->entry[i][j];
        YModulationSource* chained = sourceOf(c.source);
        if (chained == nullptr) return 0;
        // A disabled chained source leaves the running value as it is, and the chain goes on with
        // the next entry.
        if (!chained->IsEnabled()) continue;
        const double b = c.Transform(valueOf(chained, c.source));
        o = Combine(c.operation, o, b, c.depth.GetProcessing());
      }
      s += o;
    }
    if (transformationEnabled) s = EvaluateOutputCurve(s);
    s *= entries->depth.GetProcessing();
  } else if (!drift) {
    return 0;
  }
  if (drift) {
    // One fresh draw stands for the block, centred on zero. With a drift setting of 0.5 and a
    // global amount of 0.5 it lies between -0.25 and 0.25. The drift states are not touched, but
    // the context's generator moves on.
    const double r = context->NextFraction();
    s += 2 * entries->drift.GetProcessing() * environment->driftAmount * (r - 0.5);
  }
  return s;
}

void YParameterModulation::ProcessBlock(YModulationContext* context, float* out, int32_t n) {
  if (out == nullptr || n <= 0) return;
  // The zeros are needed when the first slot is skipped: it writes straight into out, and later
  // slots add to what is there.
  std::memset(out, 0, sizeof(float) * static_cast<size_t>(n));
  const bool drift = IsDriftActive() && context != nullptr;
  YModulationSourceList* list = Sources();
  const bool sources = enabled && count > 0 && list != nullptr;
  if (sources) {
    // What every entry gives for the block: a constant, a block, or nothing (disabled).
    struct Input {
      YModulationSource* source = nullptr;
      bool constant = true;
      bool skip = false;
      float value = 0;
      const float* block = nullptr;
    } inputs[YModulationEntries::kSlots][YModulationEntries::kChain];
    // Sources are resolved for the full block before the work is cut into chunks, so each chunk
    // reads its own stretch of one source buffer.
    for (int32_t i = 0; i < count; ++i) {
      for (int32_t j = 0; j < std::max(chainCounts[i], 1); ++j) {
        YModulationEntry& e = entries->entry[i][j];
        Input& in = inputs[i][j];
        if (e.source < 0 || e.source >= list->Count() || list->sources[static_cast<size_t>(e.source)] == nullptr) {
          std::memset(out, 0, sizeof(float) * static_cast<size_t>(n));
          if (drift) AddDrift(context, out, n);
          return;
        }
        in.source = list->sources[static_cast<size_t>(e.source)];
        if (!in.source->IsEnabled()) {
          in.skip = true;
          // Without its first entry a slot has no running value, so the rest of its chain need not
          // be resolved.
          if (j == 0) break;
          continue;
        }
        void* state = nullptr;
        if (context != nullptr && e.source < static_cast<int32_t>(context->blocks.size())) {
          YSourceBlock& b = context->blocks[static_cast<size_t>(e.source)];
          if (b.hasState) state = b.state;
        }
        in.constant = in.source->IsConstantOverBlock(context, state, n);
        if (in.constant) {
          // A constant gets its inversion, curve and bipolar mapping here, once; the chunk loop
          // must not apply them again. Moving sources are transformed chunk by chunk below.
          double x = e.Transform(in.source->GetBlockValue(context, state, target, n, true));
          if (j == 0 && entries->bipolar[i]) x = 2 * x - 1;
          in.value = static_cast<float>(x);
        } else {
          in.block = list->GetSourceBlock(context, target, e.source, n);
          if (in.block == nullptr) {
            in.constant = true;
            in.value = 0;
          }
        }
      }
    }
    alignas(16) float acc[kChunk];
    alignas(16) float scratch[kChunk];
    for (int32_t start = 0; start < n; start += kChunk) {
      const int32_t m = std::min(kChunk, n - start);
      float* sum = out + start;
      for (int32_t i = 0; i < count; ++i) {
        // The first slot builds its running value directly in the output; the others use acc and
        // are added once their chain is complete.
        float* a = i == 0 ? sum : acc;
        const Input& first = inputs[i][0];
        if (first.skip) continue;
        YModulationEntry& e = entries->entry[i][0];
        const float d = static_cast<float>(e.depth.GetProcessing());
        if (first.constant) {
          std::fill(a, a + m, static_cast<float>(first.value * e.depth.GetProcessing()));
        } else {
          e.TransformBlock(a, first.block + start, m);
          if (entries->bipolar[i]) {
            // Joins the bipolar mapping and the depth in one step, as d * (2x - 1) = 2d * x - d.
            // With d = 0.5 and x = 0.75 this is 0.75 - 0.5 = 0.25.
            YVectorKernels::ScaleOffset(a, a, m, 2 * d, -d);
          } else if (std::fabs(e.depth.GetProcessing() - 1) >= 1e-10) {
            YVectorKernels::ScaleOffset(a, a, m, d, 0.0f);
          }
        }
        for (int32_t j = 1; j < chainCounts[i]; ++j) {
          const Input& in = inputs[i][j];
          if (in.skip) continue;
          YModulationEntry& c = entries->entry[i][j];
          const float cd = static_cast<float>(c.depth.GetProcessing());
          if (in.constant) {
            const float b = in.value;
            switch (c.operation) {
              case YModulationEntry::kMul: {
                // The blend of Combine reduced to one factor: for b = 0.5 and a depth of 0.5 it is
                // 0.25 + 1 - 0.5 = 0.75, so 0.8 becomes 0.6.
                const float f = b * cd + 1 - std::fabs(cd);
                for (int32_t k = 0; k < m; ++k) a[k] *= f;
                break;
              }
              case YModulationEntry::kAdd: YVectorKernels::ModulateAddConstant(a, m, b, cd); break;
              case YModulationEntry::kSub: YVectorKernels::ModulateSubtractConstant(a, m, b, cd); break;
              case YModulationEntry::kMax: YVectorKernels::ModulateMaxConstant(a, m, b, cd); break;
              case YModulationEntry::kMin: YVectorKernels::ModulateMinConstant(a, m, b, cd); break;
              default: break;
            }
          } else {
            const float* s = in.block + start;
            // The source's buffer is cached for other entries and records, so the transformed
            // samples go to scratch and the buffer stays unchanged. An entry without inversion or
            // curve reads it directly.
            if (c.invert || c.transformationEnabled) {
              c.TransformBlock(scratch, s, m);
              s = scratch;
            }
            switch (c.operation) {
              case YModulationEntry::kMul: YVectorKernels::ModulateMultiply(a, s, m, cd); break;
              case YModulationEntry::kAdd: YVectorKernels::ModulateAdd(a, s, m, cd); break;
              case YModulationEntry::kSub: YVectorKernels::ModulateSubtract(a, s, m, cd); break;
              case YModulationEntry::kMax: YVectorKernels::ModulateMax(a, s, m, cd); break;
              case YModulationEntry::kMin: YVectorKernels::ModulateMin(a, s, m, cd); break;
              default: break;
            }
          }
        }
        if (i > 0) YVectorKernels::ModulateAdd(sum, acc, m, 1.0f);
      }
    }
    if (transformationEnabled) {
      YLock guard(&transformationLock, true, true);
      transformationEvaluator.Update(transformation, false, false);
      transformationEvaluator.ProcessBlock(out, out, n);
    }
    // Depth comes after the output curve, and drift after depth, so turning the depth to 0
    // silences the sources but not the drift.
    YVectorKernels::ScaleOffset(out, out, n, static_cast<float>(entries->depth.GetProcessing()), 0.0f);
  }
  if (drift) AddDrift(context, out, n);
}

// Adds a smooth random curve: a Catmull-Rom segment that runs from p1 at phase 0 to p2 at phase 1,
// with p0 and p3 setting the slopes. The context must not be null; ProcessBlock tests it before
// calling.
void YParameterModulation::AddDrift(YModulationContext* context, float* out, int32_t n) {
  YDriftState* st = context->AcquireDriftState();
  const float a = static_cast<float>(2 * entries->drift.GetProcessing() * environment->driftAmount);
  const double rate = context->sampleRate > 0 ? context->sampleRate : 44100;
  // The phase step per sample. A driftRate of 0 gives one segment per second and a rate of 1 gives
  // 2^4 = 16.
  const double inc = std::exp2(4 * environment->driftRate) / rate;
  double t = std::min(std::max(st->phase, 0.0), 1.0);
  for (int32_t k = 0; k < n; ++k) {
    // Moving the points down by one starts the new segment at the old p2, so the curve has no
    // jump; a single new random point is drawn for its far end.
    if (t >= 1) {
      t -= std::floor(t);
      st->p0 = st->p1;
      st->p1 = st->p2;
      st->p2 = st->p3;
      st->p3 = static_cast<float>(context->NextFraction());
    }
    const float tf = static_cast<float>(t);
    const float p0 = st->p0, p1 = st->p1, p2 = st->p2, p3 = st->p3;
    const float aa = ((p3 - p0) + 3 * (p1 - p2)) * tf;
    const float c = (-5 * p1 - p3 + aa) * 0.5f;
    float y = ((2 * p2 + p0 + c) * tf + 0.5f * (p2 - p0)) * tf + p1;
    // The curve can overshoot its points, so it is held in 0 to 1. After centring, the drift stays
    // within half of a on either side.
    y = std::min(std::max(y, 0.0f), 1.0f);
    out[k] += (y - 0.5f) * a;
    t += inc;
  }
  // Keeping the phase lets the next block go on where this one stopped.
  st->phase = t;
}

double YParameterModulation::GetModulatedValue(double position, YModulationContext* context,
                                               int32_t n) {
  const double offset = GetOffset(context, n);
  return WrapOrClamp(circular, ApplyDomain(domain, position, offset));
}

// Changes the positions in place by the rule of GetModulatedValue. With the record disabled, or
// with no slots and no drift, they are left exactly as they came, without wrapping or clamping.
void YParameterModulation::ApplyBlock(YModulationContext* context, float* positions, int32_t n) {
  if (!enabled || positions == nullptr || n <= 0) return;
  if (count == 0 && !IsDriftActive()) return;
  // Sub-blocks are at most 1024 samples long; a longer block is evaluated a stretch at a time.
  alignas(16) float offsets[kMaxOffsets];
  for (int32_t start = 0; start < n; start += kMaxOffsets) {
    const int32_t m = std::min(kMaxOffsets, n - start);
    ProcessBlock(context, offsets, m);
    float* p = positions + start;
    if (domain == kDomainOff) {
      YVectorKernels::ModulateAdd(p, offsets, m, 1.0f);
      if (circular) {
        // The shift by 10 makes moderately negative positions positive before the fraction is
        // taken, as in WrapOrClamp: -0.25 becomes 9.75 and then 0.75.
        for (int32_t k = 0; k < m; ++k) p[k] += 10.0f;
        YVectorKernels::FractionalPart(p, p, m);
      } else {
        YVectorKernels::Clamp(p, p, m, 0.0f, 1.0f);
      }
    } else {
      // The frequency domain needs an exponential and a logarithm for each sample, so it goes
      // through the scalar helpers.
      for (int32_t k = 0; k < m; ++k) {
        p[k] = static_cast<float>(WrapOrClamp(circular, ApplyDomain(domain, p[k], offsets[k])));
      }
    }
  }
}

void YParameterModulation::SetDriftAmount(double x) {
  YSquareLawPercentParameter& drift = entries->drift;
  double v = x;
  if (std::isnan(v)) v = drift.value.min;
  v = std::min(std::max(v, drift.value.min), drift.value.max);
  // Both copies of the amount are set: the processing value scales the drift, while IsDriftActive
  // reads the stored one. NaN has been replaced by the minimum before the clamp, as comparisons
  // with it would let it through.
  drift.SetProcessing(v);
  drift.value.changed = 1;
  if (drift.value.Get() != v) drift.value.Set(v);
  drift.value.def = x;
}

// ---- parameter helpers ----

YParameterModulation* EnsureModulation(YParameter* parameter) {
  // The cast gives null for a null parameter as well as for one of another type, so both end in a
  // null result.
  auto* formatted = dynamic_cast<YFormattedParameter*>(parameter);
  if (formatted == nullptr) return nullptr;
  if (formatted->GetModulation() == nullptr) {
    formatted->SetModulation(std::make_unique<YParameterModulation>(parameter));
  }
  return formatted->GetModulation();
}

// All sixteen entry amounts are added whatever count and chainCounts say, so the rows after them
// do not shift when slots come into use.
void YParameterModulation::RegisterParameters(YAudioPluginBase* table, const YString& prefix) {
  if (table == nullptr || entries == nullptr) return;
  table->AddParameter(&entries->depth, prefix);
  table->AddParameter(&entries->drift, prefix);
  for (auto& slot : entries->entry) {
    for (YModulationEntry& e : slot) table->AddParameter(&e.depth, prefix);
  }
}

void AddParameterWithModulation(YAudioPluginBase* table, YParameter* parameter, const YString& prefix) {
  if (table == nullptr || parameter == nullptr) return;
  table->AddParameter(parameter, prefix);
  // The record must exist by now: a parameter whose record is made later by EnsureModulation gets
  // just its own row from this call.
  if (YParameterModulation* modulation = parameter->GetModulation()) modulation->RegisterParameters(table, prefix);
}
