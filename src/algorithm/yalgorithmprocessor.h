#pragma once
// The processor interface of the algorithm engine and its two plain containers.
//
// A tree of processors is built by YAlgorithm::Parse, configured through the channel
// states of yalgorithmsettings.h and run by one owner, always in this order: build; Reset;
// for every settings change the channel states' Update (channel 0 first) and the tree's
// Update per changed channel; then blocks. Prepare has always run with the current settings
// before any Update, every processed channel has had an Update, and Reset is followed by a
// forced Update of every channel before the next block. The tree holds no locks: the owner
// calls it from one thread at a time.
//
// Per-channel data lives in arrays indexed by channel that grow in Update only (capacity
// c + 1 below 2, else the next power of two above c), so block processing never allocates.
#include <cstdint>
#include <memory>
#include <type_traits>

#include "core/yarray.h"
#include "core/ystring.h"

struct YAlgorithmSettings;
class YAlgorithmChannelState;

// Values a processor takes per Update from the channel state's three lists.
struct YAlgorithmCounts {
  int32_t inputGains = 0;
  int32_t outputGains = 0;
  int32_t delays = 0;
};

class YAlgorithmProcessor {
 public:
  YAlgorithmProcessor() = default;
  YAlgorithmProcessor(const YAlgorithmProcessor&) = delete;
  YAlgorithmProcessor& operator=(const YAlgorithmProcessor&) = delete;

  virtual ~YAlgorithmProcessor();
  // Takes ownership of child and returns true for containers; other kinds refuse.
  virtual bool AddSubprocessor(YAlgorithmProcessor* child);
  // The item's parameter text; called at most once, right after creation, never empty.
  virtual void SetParameters(YString text);
  // Structural set-up for the settings, and what Update will take from the lists.
  virtual void Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts);
  // Clears the signal memory, not the parameters.
  virtual void Reset();
  virtual double GetPowerGain();
  virtual int32_t GetLatency(int32_t channel);
  virtual void Update(int32_t channel, YAlgorithmChannelState& state);
  // in may equal out.
  virtual void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples);
  virtual void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                               int32_t channels);

  // Set when the processor mixes channels and must see all of them at once; containers copy
  // it from their children. Never cleared.
  bool AllChannels = false;

 protected:
  // ProcessChannel for every channel, whatever AllChannels says.
  void ProcessChannelsPerChannel(const float* const* ins, float* const* outs, int32_t samples,
                                 int32_t channels);
};

// The number at the start of a parameter text ("," read as the decimal point, 0 without a
// number). A "nan" reads as 0 too, so that every kind's clamps hold.
double ReadNumber(const YString& text);

// Copies samples values unless the blocks are the same or there is nothing to copy.
void CopyBlock(const float* in, float* out, int32_t samples);

// Capacity of a per-channel array that must hold channel c.
int32_t ChannelCapacity(int32_t channel);

// Kinds that need scratch room cut their blocks into pieces of at most this many samples, so
// the room is sized once in Update and no host block length ever reaches the stack.
inline constexpr int32_t kAlgorithmChunk = 1024;

// Grows room to hold at least floats values (new ones 0); set-up code only.
void EnsureScratch(YFloatArray& room, int32_t floats);

// An optional "-" and the decimal digits that follow, up to the first other character (0
// without digits), saturated at +-(limit + 1) so that no run of digits overflows.
int32_t ReadInteger(const YString& text, int32_t limit);
// The fields of a ";"-separated text, at most limit of them; returns their count.
int32_t SplitFields(const YString& text, YString* fields, int32_t limit);
// The smallest power of two at or above n (1 for n below 2), at most 2^30.
int32_t PowerOfTwoAtOrAbove(int32_t n);
// The power of two nearest to b (a tie takes the smaller); b itself below 3.
int32_t NearestPowerOfTwo(double b);

// The values of a ";"-separated parameter text in order, each read as by ReadNumber; at
// most limit of them.
int32_t ReadNumberList(const YString& text, double* values, int32_t limit);

// A per-channel array of plain values; new entries are value-initialised.
template <typename T>
class YChannelArray {
  static_assert(std::is_trivially_copyable_v<T>, "entries are moved as bytes");

 public:
  // Makes entry channel exist.
  void Ensure(int32_t channel) {
    if (channel < values.count) return;
    const int32_t wanted = ChannelCapacity(channel);
    if (values.capacity < channel + 1) values.SetCapacity(wanted);
    for (int32_t i = values.count; i <= channel; ++i) values.data[i] = T{};
    values.count = channel + 1;
  }
  T& operator[](int32_t i) {
    YASSERT(i >= 0 && i < values.count);
    return values.data[i];
  }
  const T& operator[](int32_t i) const {
    YASSERT(i >= 0 && i < values.count);
    return values.data[i];
  }
  int32_t GetCount() const { return values.count; }
  int32_t GetCapacity() const { return values.capacity; }

 private:
  YArray<T, 0, YArrayHeap::kAligned32> values;
};

// A per-channel array of owned objects, each made on first need.
template <typename T>
class YChannelObjects {
 public:
  YChannelObjects() = default;
  YChannelObjects(const YChannelObjects&) = delete;
  YChannelObjects& operator=(const YChannelObjects&) = delete;
  ~YChannelObjects() {
    for (int32_t i = 0; i < objects.GetCount(); ++i) delete objects[i];
  }
  T& Ensure(int32_t channel) {
    objects.Ensure(channel);
    if (objects[channel] == nullptr) objects[channel] = new T();
    return *objects[channel];
  }
  // Entries below the count may still be missing.
  T* Get(int32_t channel) const {
    return channel >= 0 && channel < objects.GetCount() ? objects[channel] : nullptr;
  }
  int32_t GetCount() const { return objects.GetCount(); }
  int32_t GetCapacity() const { return objects.GetCapacity(); }

 private:
  YChannelArray<T*> objects;
};

// Kind "serial": runs its children one after another in the caller's buffers.
class YAlgorithmSerial : public YAlgorithmProcessor {
 public:
  ~YAlgorithmSerial() override;
  bool AddSubprocessor(YAlgorithmProcessor* child) override;
  void Prepare(const YAlgorithmSettings& settings, YAlgorithmCounts& counts) override;
  void Reset() override;
  int32_t GetLatency(int32_t channel) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  int32_t GetChildCount() const { return children.GetCount(); }
  YAlgorithmProcessor* GetChild(int32_t i) const { return children[i]; }

 protected:
  void ResetChildren();
  // The chain itself, without the bypass decision.
  void RunChain(int32_t channel, const float* in, float* out, int32_t samples);
  void RunChainChannels(const float* const* ins, float* const* outs, int32_t samples,
                        int32_t channels);

  // Owned, in definition order.
  YArray<YAlgorithmProcessor*> children;
};

// Kind "bypass": the serial chain, skipped at random at every channel-0 update.
class YAlgorithmBypass : public YAlgorithmSerial {
 public:
  void SetParameters(YString text) override;
  void Update(int32_t channel, YAlgorithmChannelState& state) override;
  void ProcessChannel(int32_t channel, const float* in, float* out, int32_t samples) override;
  void ProcessChannels(const float* const* ins, float* const* outs, int32_t samples,
                       int32_t channels) override;

  bool Bypassed = false;
  float Probability = 0.5f;
};
