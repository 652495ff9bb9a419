#pragma once
// The host's input of the last blocks, as long as the latency the host was told. A block that
// meets a set-up or a load (which hold the plug-in's processing lock) cannot be processed; it
// passes the input on through this line instead, so that it stays in time with the processed
// blocks around it, which the host shifts back by that latency. Passed on undelayed, such a
// block would be a jump in time of the whole latency, there and back.
//
// The audio thread owns the line it uses. A new length is made on another thread (Resize) and
// taken up by the audio thread at its next block, which keeps the newest of what it held; the
// line it gave up is freed by the next Resize or with the object.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class YAlignedDry {
 public:
  static constexpr int32_t kChannels = 8;

  YAlignedDry() = default;
  ~YAlignedDry();
  YAlignedDry(const YAlignedDry&) = delete;
  YAlignedDry& operator=(const YAlignedDry&) = delete;

  // Off the audio thread, from any number of threads: the line becomes length samples long
  // (0 or less: no delay). Nothing is made when the length stays.
  void Resize(int32_t length);
  // Audio thread, a processed block: keeps its input (null channels as silence).
  void Keep(const float* const* inputs, int32_t inputCount, int32_t sampleCount);
  // Audio thread, a block that is not processed: each output becomes its input as it came in
  // the line's length ago, and the input goes into the line; outputs without an input are
  // cleared. Outputs beyond kChannels get their input undelayed. Inputs and outputs may be
  // the same buffers.
  void Pass(const float* const* inputs, int32_t inputCount, float* const* outputs, int32_t outputCount,
            int32_t sampleCount);
  // Any thread: the line forgets what it kept, as a set-up forgets the plug-in's own delays
  // (a host's deactivate and activate between two renders); the audio thread empties it at its
  // next block. Kept, a block that met the next render's set-up would replay the end of the
  // last render's input there.
  void Clear() { clearing.store(true, std::memory_order_release); }

 private:
  struct Line {
    explicit Line(int32_t n) : length(n), samples(new float[static_cast<std::size_t>(n) * kChannels]()) {}
    int32_t length;
    int32_t position = 0;
    std::unique_ptr<float[]> samples;
    float* Channel(int32_t k) { return samples.get() + static_cast<std::ptrdiff_t>(k) * length; }
  };

  // Takes up a line made by Resize, carrying over the newest samples, and empties the line
  // when Clear asked for it.
  void Adopt();
  void TakeUpResized();

  std::mutex resizing;
  int32_t madeLength = 0;
  Line* line = nullptr;
  std::atomic<Line*> pending{nullptr};
  std::atomic<Line*> retired{nullptr};
  std::atomic<bool> clearing{false};
};
