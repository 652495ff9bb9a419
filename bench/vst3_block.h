#pragma once
// The channels of one VST3 process call as the product's benches play it: the main input and
// the side-chain, stereo each, filled with the same noise, and one stereo output.
#include <cstdint>
#include <vector>

#include "bench_util.h"
#include "vst3/audio.h"

namespace benchutil {

struct Vst3Block {
  Vst3Block(int32_t n, double amplitude, int32_t processMode) {
    Lcg random(7);
    for (int k = 0; k < 6; ++k) {
      channels[k].resize(static_cast<std::size_t>(n));
      for (float& v : channels[k]) v = k < 4 ? static_cast<float>(amplitude * random.Signed()) : 0.0f;
      pointers[k] = channels[k].data();
    }
    buses[0] = platform::vst3::AudioBusBuffers{2, 0, {pointers}};
    buses[1] = platform::vst3::AudioBusBuffers{2, 0, {pointers + 2}};
    buses[2] = platform::vst3::AudioBusBuffers{2, 0, {pointers + 4}};
    data.processMode = processMode;
    data.numSamples = n;
    data.numInputs = 2;
    data.numOutputs = 1;
    data.inputs = buses;
    data.outputs = buses + 2;
  }
  Vst3Block(const Vst3Block&) = delete;
  Vst3Block& operator=(const Vst3Block&) = delete;

  std::vector<float> channels[6];
  float* pointers[6];
  platform::vst3::AudioBusBuffers buses[3];
  platform::vst3::ProcessData data{};
};

}  // namespace benchutil
