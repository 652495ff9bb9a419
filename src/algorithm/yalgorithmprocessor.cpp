/*
 * Holds the text and size helpers the processors share, the pass-through defaults of the base
 * class, and two containers that run their children in series. Each child works on the output of
 * the one before it, either channel by channel or, when a child asks for it through AllChannels,
 * on all channels at once. The bypass container makes a random choice on channel 0's Update that
 * then holds for all channels.
 */
#include "algorithm/yalgorithmprocessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "algorithm/yalgorithmsettings.h"

double ReadNumber(const YString& text) {
  const double value = text.ToDouble();
  // NaN is the one value that differs from itself, and it becomes 0; infinities pass through.
  return value == value ? value : 0.0;
}

void CopyBlock(const float* in, float* out, int32_t samples) {
  if (in != out && samples > 0) std::memcpy(out, in, static_cast<size_t>(samples) * sizeof(float));
}

int32_t ChannelCapacity(int32_t channel) {
  // Channels 0 and 1 get exactly 1 and 2 slots. From there it is the next power of two above the
  // index: 2 and 3 give 4, and 4 gives 8.
  if (channel < 2) return channel + 1;
  int32_t capacity = 1;
  while (capacity <= channel) capacity <<= 1;
  return capacity;
}

void EnsureScratch(YFloatArray& room, int32_t floats) {
  // Grows with zeros but never shrinks or clears, so existing contents stay.
  if (room.count < floats) room.AppendFill(floats - room.count, 0.0f);
}

int32_t ReadNumberList(const YString& text, double* values, int32_t limit) {
  if (text.IsEmpty()) return 0;
  int32_t n = 0;
  int32_t start = 0;
  const int32_t length = text.GetLength();
  while (n < limit && start <= length) {
    int32_t end = start;
    while (end < length && text.GetAt(end) != u';') ++end;
    // An empty last field is dropped unless it is the first: "1;2;" gives two values, while "1;;2"
    // gives three.
    if (end == start && end == length && n > 0) break;
    values[n++] = ReadNumber(text.Mid(start, end - start));
    start = end + 1;
  }
  return n;
}

int32_t ReadInteger(const YString& text, int32_t limit) {
  int32_t i = 0;
  const bool negative = i < text.GetLength() && text.GetAt(i) == u'-';
  if (negative) ++i;
  int32_t value = 0;
  for (; i < text.GetLength() && text.GetAt(i) >= u'0' && text.GetAt(i) <= u'9'; ++i) {
    // Once past the limit further digits are skipped, which prevents overflow as long as limit *
    // 10 + 9 fits an int32_t. With limit 16384, "99999" returns 16385, so the caller can tell it
    // was too large. Reading stops at the first other character, and text without leading digits
    // gives 0.
    if (value <= limit) value = value * 10 + (text.GetAt(i) - u'0');
  }
  value = value > limit ? limit + 1 : value;
  return negative ? -value : value;
}

int32_t SplitFields(const YString& text, YString* fields, int32_t limit) {
  int32_t count = 0;
  int32_t start = 0;
  for (int32_t i = 0; i <= text.GetLength() && count < limit; ++i) {
    // The end of the text closes a field as well, so empty text gives one empty field and "a;"
    // gives two, unlike ReadNumberList. Fields past the limit are ignored.
    if (i == text.GetLength() || text.GetAt(i) == u';') {
      fields[count++] = text.Mid(start, i - start);
      start = i + 1;
    }
  }
  return count;
}

int32_t PowerOfTwoAtOrAbove(int32_t n) {
  int32_t p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

int32_t NearestPowerOfTwo(double b) {
  // Below 3 the value is truncated, so 2.9 gives 2. The negated test also catches NaN, which gives
  // 1.
  if (!(b >= 3)) return b >= 1 ? static_cast<int32_t>(b) : 1;
  const int32_t p = PowerOfTwoAtOrAbove(static_cast<int32_t>(std::min(std::ceil(b), 1073741824.0)));
  // A tie goes to the lower power: 768 is 256 away from both 1024 and 512 and gives 512.
  return std::fabs(p - b) < std::fabs(p / 2 - b) ? p : p / 2;
}

// ---- YAlgorithmProcessor ----

YAlgorithmProcessor::~YAlgorithmProcessor() = default;
// By default a child is refused and not kept. YAlgorithmSerial returns true and from then on owns
// the child, deleting it in its destructor.
bool YAlgorithmProcessor::AddSubprocessor(YAlgorithmProcessor*) { return false; }
void YAlgorithmProcessor::SetParameters(YString) {}
void YAlgorithmProcessor::Prepare(const YAlgorithmSettings&, YAlgorithmCounts&) {}
void YAlgorithmProcessor::Reset() {}
double YAlgorithmProcessor::GetPowerGain() { return 1.0; }
int32_t YAlgorithmProcessor::GetLatency(int32_t) { return 0; }
void YAlgorithmProcessor::Update(int32_t, YAlgorithmChannelState&) {}

void YAlgorithmProcessor::ProcessChannel(int32_t, const float* in, float* out, int32_t samples) {
  CopyBlock(in, out, samples);
}

void YAlgorithmProcessor::ProcessChannels(const float* const* ins, float* const* outs,
                                          int32_t samples, int32_t channels) {
  ProcessChannelsPerChannel(ins, outs, samples, channels);
}

void YAlgorithmProcessor::ProcessChannelsPerChannel(const float* const* ins, float* const* outs,
                                                    int32_t samples, int32_t channels) {
  for (int32_t i = 0; i < channels; ++i) ProcessChannel(i, ins[i], outs[i], samples);
}

// ---- YAlgorithmSerial ----

YAlgorithmSerial::~YAlgorithmSerial() {
  for (YAlgorithmProcessor* child : children) delete child;
}

bool YAlgorithmSerial::AddSubprocessor(YAlgorithmProcessor* child) {
  // The list grows one slot at a time: definitions are short and built once.
  if (children.count == children.capacity) children.SetCapacity(children.count + 1);
  children.Add(child);
  return true;
}

void YAlgorithmSerial::Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) {
  for (YAlgorithmProcessor* child : children) {
    child->Prepare(settings, counts);
    // Read after the child's own Prepare, so that a nested chain has already collected the flag
    // from its children.
    if (child->AllChannels) AllChannels = true;
  }
}

void YAlgorithmSerial::ResetChildren() {
  for (YAlgorithmProcessor* child : children) child->Reset();
}

void YAlgorithmSerial::Reset() { ResetChildren(); }

int32_t YAlgorithmSerial::GetLatency(int32_t channel) {
  int32_t sum = 0;
  for (YAlgorithmProcessor* child : children) sum += child->GetLatency(channel);
  return sum;
}

void YAlgorithmSerial::Update(int32_t channel, YAlgorithmChannelState& state) {
  for (YAlgorithmProcessor* child : children) child->Update(channel, state);
}

void YAlgorithmSerial::RunChain(int32_t channel, const float* in, float* out, int32_t samples) {
  if (children.count == 0) {
    CopyBlock(in, out, samples);
    return;
  }
  children[0]->ProcessChannel(channel, in, out, samples);
  // Later children run in place on out, so a processor must cope with in and out being the same
  // buffer.
  for (int32_t i = 1; i < children.count; ++i) {
    children[i]->ProcessChannel(channel, out, out, samples);
  }
}

void YAlgorithmSerial::RunChainChannels(const float* const* ins, float* const* outs,
                                        int32_t samples, int32_t channels) {
  if (children.count == 0) {
    // With the same pointer array on both sides the data is already where it belongs.
    if (static_cast<const void*>(ins) == static_cast<const void*>(outs)) return;
    for (int32_t i = 0; i < channels; ++i) CopyBlock(ins[i], outs[i], samples);
    return;
  }
  children[0]->ProcessChannels(ins, outs, samples, channels);
  for (int32_t i = 1; i < children.count; ++i) {
    children[i]->ProcessChannels(outs, outs, samples, channels);
  }
}

void YAlgorithmSerial::ProcessChannel(int32_t channel, const float* in, float* out,
                                      int32_t samples) {
  RunChain(channel, in, out, samples);
}

void YAlgorithmSerial::ProcessChannels(const float* const* ins, float* const* outs,
                                       int32_t samples, int32_t channels) {
  // Without the flag the whole chain runs for one channel before the next begins. With it, each
  // child finishes all channels before the next child starts, so it can see them together.
  if (!AllChannels) {
    ProcessChannelsPerChannel(ins, outs, samples, channels);
    return;
  }
  RunChainChannels(ins, outs, samples, channels);
}

// ---- YAlgorithmBypass ----

void YAlgorithmBypass::SetParameters(YString text) {
  float p = static_cast<float>(ReadNumber(text));
  p = p < 1.0f ? p : 1.0f;
  Probability = p > 0.0f ? p : 0.0f;
}

void YAlgorithmBypass::Update(int32_t channel, YAlgorithmChannelState& state) {
  // The children are updated even if the chain is then bypassed, and they may draw from the random
  // state before the number below is taken.
  YAlgorithmSerial::Update(channel, state);
  if (channel != 0) return;
  const double r = state.RandomUniform();
  // Bypassed when r is at or below the probability: with 0.3, a draw of 0.2 bypasses and 0.5 does
  // not. Resetting the children here means no old sound is left in them when the chain comes back.
  Bypassed = !(Probability < r);
  if (Bypassed) ResetChildren();
}

void YAlgorithmBypass::ProcessChannel(int32_t channel, const float* in, float* out,
                                      int32_t samples) {
  if (Bypassed) {
    CopyBlock(in, out, samples);
    return;
  }
  RunChain(channel, in, out, samples);
}

void YAlgorithmBypass::ProcessChannels(const float* const* ins, float* const* outs,
                                       int32_t samples, int32_t channels) {
  if (Bypassed) {
    for (int32_t i = 0; i < channels; ++i) CopyBlock(ins[i], outs[i], samples);
    return;
  }
  YAlgorithmSerial::ProcessChannels(ins, outs, samples, channels);
}
