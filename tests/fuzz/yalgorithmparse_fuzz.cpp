// libFuzzer target for the algorithm definition parser. Whatever the bytes (read as 8-bit
// text units), YAlgorithm::Parse either returns a tree (or null) or throws a YException; a
// crash, a sanitizer report, a leak, a hang or any other exception is a fault. A small tree
// is also configured and run for a few blocks, so that every parameter text a definition
// can hold reaches its processor's clamps.
//
// The target exists only in a clang build (see tests/fuzz/CMakeLists.txt); scripts/fuzz
// configures one in build/fuzz and runs the short CTest pass. For a longer run by hand:
//
//   scripts/fuzz --build-only
//   mkdir -p /tmp/yalgorithmparse && cp tests/fuzz/corpus/yalgorithmparse/* /tmp/yalgorithmparse/
//   build/fuzz/tests/fuzz/yalgorithmparse_fuzz -max_total_time=600 -timeout=10 \
//       -rss_limit_mb=4096 /tmp/yalgorithmparse
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "algorithm/yalgorithm.h"
#include "algorithm/yalgorithmfdn.h"
#include "algorithm/yalgorithmprocessor.h"
#include "algorithm/yalgorithmreverbp.h"
#include "algorithm/yalgorithmsettings.h"
#include "core/yexception.h"

namespace {

// Trees up to this size are also run. A feedback network's mix costs its line count squared
// per sample, so a wide one counts as many processors: under the sanitizers one of 256 lines
// takes seconds a run, and the short pass would spend its time there instead of parsing.
constexpr int32_t kRunLimit = 32;

int32_t CountProcessors(YAlgorithmProcessor* p) {
  int32_t n = 1;
  if (auto* fdn = dynamic_cast<YAlgorithmFDN*>(p)) n += fdn->LineCount * fdn->LineCount / 64;
  if (auto* container = dynamic_cast<YAlgorithmSerial*>(p)) {
    for (int32_t i = 0; i < container->GetChildCount(); ++i) {
      n += CountProcessors(container->GetChild(i));
      if (n > kRunLimit) break;
    }
  }
  // A reverb's line processors run once per line and channel, and each convolution-noise
  // leaf among them builds an impulse of up to a minute: they count like a container's.
  if (auto* reverb = dynamic_cast<YAlgorithmReverbP*>(p)) {
    for (int32_t i = 0; i < reverb->GetLineProcessorCount(); ++i) {
      n += CountProcessors(reverb->GetLineProcessor(i));
      if (n > kRunLimit) break;
    }
  }
  return n;
}

void Run(YAlgorithmProcessor* root, uint8_t variant) {
  YAlgorithmSettings settings;
  settings.SampleRate = 8000;
  settings.ChannelCount = 2;
  settings.Complexity = 1 + variant % 3;
  settings.Length = 0.05 * (variant % 5);
  settings.DelayWidth = (variant & 8) ? 0.7 : 0.0;
  settings.DampHigh = (variant & 16) != 0;
  settings.DampHighFrequency = 3000;
  settings.DampHighQ = 0.7;
  settings.DampHighGain = -3;
  YAlgorithmChannelState states[2];
  root->Reset();
  for (int32_t c = 0; c < 2; ++c) {
    states[c].Update(root, settings, 1024u * c, c == 0 ? nullptr : &states[0]);
    root->Update(c, states[c]);
  }
  std::vector<float> left(61, 0.0f), right(61, 0.0f);
  left[0] = 1.0f;
  right[3] = -1.0f;
  float* outs[2] = {left.data(), right.data()};
  for (int32_t block = 0; block < 3; ++block) {
    if (root->AllChannels) {
      root->ProcessChannels(outs, outs, 61, 2);
    } else {
      for (int32_t c = 0; c < 2; ++c) root->ProcessChannel(c, outs[c], outs[c], 61);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<char16_t> units(data, data + size);
  const YString text(units.data(), static_cast<int32_t>(units.size()));
  std::unique_ptr<YAlgorithmProcessor> root;
  try {
    root.reset(YAlgorithm::Parse(text, size > 0 ? data[0] % 8 : 1));
  } catch (const YException&) {
    // Refusing bad input is the expected answer.
    return 0;
  }
  if (root && CountProcessors(root.get()) <= kRunLimit) {
    try {
      Run(root.get(), size > 1 ? data[1] : 0);
    } catch (const YException&) {
      // A tree that parses can still ask for more delay lines than a channel accepts; the
      // channel's set-up refuses it with a message, as the module reports to the user.
      return 0;
    }
  }
  return 0;
}
