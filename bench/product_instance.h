#pragma once
// The product as the benchmarks run it: one CustomPlugin set up at 48 kHz, its stereo A and B
// inputs fed noise that goes on from block to block (NoiseStretch), in blocks of 256 through
// the plug-in core, switched to a mode the way a host does it (through the "Mode" row of the
// parameter table).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench_util.h"
#include "core/yevent.h"
#include "modules/yeffectmodules.h"
#include "multiband/ymultibandmodules.h"
#include "plugin/ytransportinfo.h"
#include "product/ycustomplugin.h"

namespace benchutil {

// Noise that does not repeat within any frame the modes analyse: one block of 256 played again
// and again is a tone of 187.5 Hz and its harmonics, a line spectrum in every eighth bin of a
// 2048-point frame, where the spectral modes find far fewer peaks and distinct levels than in
// any recording. Channel c of block b is the b-th stretch of 256 from its own place in about
// 1.4 s of noise; one copy serves every instance, so the memory benches do not count it.
class NoiseStretch {
 public:
  static constexpr int32_t kLength = 1 << 16;  // a whole number of blocks
  static constexpr int32_t kBlock = 256;
  static const float* Get(int32_t channel, int64_t block) {
    static const std::vector<float> noise = [] {
      std::vector<float> v(static_cast<std::size_t>(kLength + kBlock));
      Lcg random(11);
      for (int32_t i = 0; i < kLength; ++i) v[static_cast<std::size_t>(i)] = static_cast<float>(0.3 * random.Signed());
      // The head again past the end, so that a stretch that wraps reads on without a break.
      for (int32_t i = 0; i < kBlock; ++i) v[static_cast<std::size_t>(kLength + i)] = v[static_cast<std::size_t>(i)];
      return v;
    }();
    const int64_t start = (block * kBlock + static_cast<int64_t>(channel) * 20011) % kLength;
    return noise.data() + start;
  }
  // Channel k of `channels` gets block `block`'s stretch.
  static void Fill(const std::vector<float*>& channels, int64_t block, int32_t length = kBlock) {
    for (std::size_t k = 0; k < channels.size(); ++k) {
      const float* from = Get(static_cast<int32_t>(k), block);
      std::copy(from, from + length, channels[k]);
    }
  }
};

// Modes in the order of the "Mode" banks.
inline constexpr const char* kModeNames[16] = {"Filter",   "Spectrum", "Morph",    "Stereo",
                                               "Pan",      "Transients", "Dynamics", "Follower",
                                               "Liquid",   "Multi",    "Diffuser", "Wash",
                                               "Blur",     "Pitch",    "Shift",    "Redux"};

class ProductInstance {
 public:
  static constexpr int32_t kBlock = 256;
  static constexpr double kRate = 48000;

  // Made and set up; modules register once per process.
  ProductInstance() {
    RegisterEffectModules();
    RegisterMultibandModules();
    plugin_ = std::make_unique<CustomPlugin>(YPluginCreationContext(nullptr, YString("Ombrivox"), YString()));
    plugin_->Initialize();
    plugin_->SleepOnSilence = false;
    plugin_->SampleRate = kRate;
    plugin_->Setup();
    plugin_->BuildParameterTable(true);
    modeRow_ = MultiParameterRow(1);
    const int32_t S = plugin_->ChannelStride;
    in_.assign(static_cast<std::size_t>(2 * S), std::vector<float>(kBlock));
    out_.assign(static_cast<std::size_t>(S), std::vector<float>(kBlock));
    for (auto& v : in_) inPointers_.push_back(v.data());
    NoiseStretch::Fill(inPointers_, 0);
    for (auto& v : out_) outPointers_.push_back(v.data());
    partIn_ = inPointers_;
    partOut_ = outPointers_;
  }

  CustomPlugin& Plugin() { return *plugin_; }
  int32_t ModeRow() const { return modeRow_; }
  // The table row of multiparameter index ("A/B", "Mode", "Dry/Wet", ...), -1 if none.
  int32_t MultiParameterRow(int32_t index) {
    YParameterTable& table = plugin_->GetTable();
    for (int32_t i = 0; i < table.GetCount(); ++i) {
      if (table[i].parameter == &plugin_->MultiParameters[index]->GetValueParameter()) return i;
    }
    return -1;
  }
  float* const* Outputs() { return outPointers_.data(); }

  void Block() {
    NoiseStretch::Fill(inPointers_, ++block_);
    YAudioPluginBase::ProcessCore(plugin_.get(), inPointers_.data(), outPointers_.data(), kBlock, YTransportInfo());
  }

  // The same 256 samples as Block() in host blocks of length samples each (a divisor of
  // kBlock), the small blocks where the fixed cost of a block shows.
  void Blocks(int32_t length) {
    NoiseStretch::Fill(inPointers_, ++block_);
    for (int32_t offset = 0; offset + length <= kBlock; offset += length) {
      for (std::size_t k = 0; k < inPointers_.size(); ++k) partIn_[k] = inPointers_[k] + offset;
      for (std::size_t k = 0; k < outPointers_.size(); ++k) partOut_[k] = outPointers_[k] + offset;
      YAudioPluginBase::ProcessCore(plugin_.get(), partIn_.data(), partOut_.data(), length, YTransportInfo());
    }
  }

  // Every other mode's chain made ready ahead, as the library's event drive makes it after a
  // set-up and after a switch (the benchmarks run without the drive).
  void PrepareAll() {
    plugin_->SettleLandedSwitches();
    while (plugin_->PrepareNextMode()) {
    }
  }

  // Selects the mode (0 to 15) and runs it in: the posted changes handled, the latency
  // reported, and enough blocks that its delays and smoothing have settled.
  void SelectMode(int32_t mode, int32_t settleBlocks = 200) {
    plugin_->SetParameterFromHost(0, modeRow_, static_cast<double>(mode) / 15.0);
    for (int32_t i = 0; i < 8; ++i) {
      Block();
      while (GlobalEventQueue.GetCount() > 0) GlobalEventQueue.ExecutePendingEvents();
    }
    plugin_->RecheckLatency(true, false);
    for (int32_t i = 0; i < settleBlocks; ++i) Block();
  }

 private:
  std::unique_ptr<CustomPlugin> plugin_;
  int32_t modeRow_ = -1;
  int64_t block_ = 0;
  std::vector<std::vector<float>> in_;
  std::vector<std::vector<float>> out_;
  std::vector<float*> inPointers_;
  std::vector<float*> outPointers_;
  std::vector<float*> partIn_;
  std::vector<float*> partOut_;
};

}  // namespace benchutil
