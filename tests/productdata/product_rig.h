#pragma once
// The product made as a host's entry point makes it, and its multiparameters set as a host
// sets them, for the tests that render the modes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "control/ymultiparameter.h"
#include "core/yevent.h"
#include "modules/yeffectmodules.h"
#include "multiband/ymultibandmodules.h"
#include "product/ycustomplugin.h"

namespace productrig {

// The modes in the order of the "Mode" banks.
inline const char* const kModeNames[16] = {"Filter",   "Spectrum", "Morph",  "Stereo", "Pan",      "Transients",
                                           "Dynamics", "Follower", "Liquid", "Multi",  "Diffuser", "Wash",
                                           "Blur",     "Pitch",    "Shift",  "Redux"};

inline std::unique_ptr<CustomPlugin> MakeProduct(double rate, int32_t block) {
  RegisterEffectModules();
  RegisterMultibandModules();
  auto plugin = std::make_unique<CustomPlugin>(YPluginCreationContext(nullptr, YString("Ombrivox"), YString()));
  plugin->Initialize();
  plugin->SampleRate = rate;
  plugin->RequestedBlockSize = block;
  plugin->Setup();
  plugin->BuildParameterTable(true);
  return plugin;
}

// The posted changes (a mode chain switched on or off), as the event drive runs them.
inline void DrainEvents() {
  for (int32_t pass = 0; pass < 16 && GlobalEventQueue.GetCount() > 0; ++pass) GlobalEventQueue.ExecutePendingEvents();
}

// Multiparameter `multi` through its row of the parameter table, as a host's change.
inline void SetFromHost(CustomPlugin& plugin, int32_t multi, double value) {
  YParameterTable& table = plugin.GetTable();
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    if (table[i].parameter == &plugin.MultiParameters[multi]->GetValueParameter()) {
      plugin.SetParameterFromHost(0, i, value);
    }
  }
}

// The steady pair the switch tests play: a chord for A at second t, and the next sample of a
// noise for B from its generator state.
inline double SteadyChord(double t) {
  double a = 0;
  for (double f : {220.0, 277.18, 329.63}) a += 0.1 * std::sin(2 * M_PI * f * t);
  return a;
}
inline float SteadyNoise(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return 0.2f * (static_cast<float>(state >> 8) / 16777216.0f - 0.5f);
}

// What the switch tests measure of a rendered channel: the RMS of a window, and the largest
// step between neighbouring samples in [from, to).
inline double WindowRms(const std::vector<float>& x, std::size_t from, std::size_t window) {
  double sum = 0;
  for (std::size_t i = from; i < from + window; ++i) sum += static_cast<double>(x[i]) * x[i];
  return std::sqrt(sum / static_cast<double>(window));
}
inline double LargestStep(const std::vector<float>& x, std::size_t from, std::size_t to) {
  double step = 0;
  for (std::size_t i = from + 1; i < to; ++i) step = std::max(step, std::fabs(static_cast<double>(x[i]) - x[i - 1]));
  return step;
}

}  // namespace productrig
