#pragma once
// The product as the benchmarks run it: one CustomPlugin set up at 48 kHz, its stereo A and B
// inputs filled with noise, in blocks of 256 through the plug-in core, switched to a mode the
// way a host does it (through the "Mode" row of the parameter table).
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
    Lcg random(11);
    for (auto& channel : in_) {
      for (float& v : channel) v = static_cast<float>(0.3 * random.Signed());
    }
    for (auto& v : in_) inPointers_.push_back(v.data());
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
    YAudioPluginBase::ProcessCore(plugin_.get(), inPointers_.data(), outPointers_.data(), kBlock, YTransportInfo());
  }

  // The same 256 samples as Block() in host blocks of length samples each (a divisor of
  // kBlock), the small blocks where the fixed cost of a block shows.
  void Blocks(int32_t length) {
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
  std::vector<std::vector<float>> in_;
  std::vector<std::vector<float>> out_;
  std::vector<float*> inPointers_;
  std::vector<float*> outPointers_;
  std::vector<float*> partIn_;
  std::vector<float*> partOut_;
};

}  // namespace benchutil
