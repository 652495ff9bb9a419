// A VST2 host that suspends and resumes the plug-in between two renders (Ardour does after
// every export, to flush its inserts) gets the second render as it got the first: resume
// starts the processing over, as VST3's setActive does. The real library through its entry
// point, rendering offline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hosts/vst2/vst2_product_rig.h"
#include "product/yeventpump.h"

namespace {

namespace vst2 = platform::vst2;

constexpr double kRate = 48000;
constexpr int32_t kBlock = 512;
// Long enough for the modes' delays, reverbs and envelopes to hold something at the end.
constexpr int32_t kBlocks = 48;

int32_t RowNamed(vst2::AEffect* effect, const char* name) {
  for (int32_t i = 0; i < effect->numParams; ++i) {
    char text[64] = {};
    effect->dispatcher(effect, vst2::effGetParamName, i, 0, text, 0.0f);
    if (std::strcmp(text, name) == 0) return i;
  }
  return -1;
}

// A chord on the main input and a noise burst on the side-chain that stops halfway, so that
// what the modes hold from it (tails, envelopes, held samples) shows in the rest.
void FillBlock(int32_t block, float* const* inputs) {
  uint32_t state = 2463534242u + static_cast<uint32_t>(block) * 2654435761u;
  for (int32_t i = 0; i < kBlock; ++i) {
    const double t = (static_cast<double>(block) * kBlock + i) / kRate;
    const auto main = static_cast<float>(0.3 * (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 331 * t)));
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const float side = block < kBlocks / 2 ? 0.4f * (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) : 0.0f;
    inputs[0][i] = main;
    inputs[1][i] = main;
    inputs[2][i] = side;
    inputs[3][i] = side;
  }
}

std::vector<float> RenderOnce(vst2::AEffect* effect) {
  std::vector<std::vector<float>> in(4, std::vector<float>(kBlock)), out(2, std::vector<float>(kBlock));
  float* inputs[4];
  float* outputs[2];
  for (int k = 0; k < 4; ++k) inputs[k] = in[static_cast<size_t>(k)].data();
  for (int k = 0; k < 2; ++k) outputs[k] = out[static_cast<size_t>(k)].data();
  std::vector<float> rendered;
  for (int32_t block = 0; block < kBlocks; ++block) {
    FillBlock(block, inputs);
    effect->processReplacing(effect, inputs, outputs, kBlock);
    rendered.insert(rendered.end(), out[0].begin(), out[0].end());
    rendered.insert(rendered.end(), out[1].begin(), out[1].end());
  }
  return rendered;
}

struct ModeCase {
  const char* name;
  double mode;
  double ab;
};

// Modes with delay lines, filters, envelopes and held samples, with and without latency.
const ModeCase kModes[] = {{"Filter", 0.0, 0.5},        {"Stereo", 3 / 15.0, 0.5},
                           {"Follower", 7 / 15.0, 0.5}, {"Wash", 11 / 15.0, 0.6},
                           {"Pitch", 13 / 15.0, 0.5},   {"Shift", 14 / 15.0, 0.5},
                           {"Redux", 1.0, 0.7}};

TEST(VST2Resume, TwoRendersSeparatedBySuspendAndResumeAreEqual) {
  for (const ModeCase& c : kModes) {
    vst2test::OfflineProduct product(kRate, kBlock);
    ASSERT_NE(product.effect, nullptr);
    vst2::AEffect* effect = product.effect;
    const int32_t modeRow = RowNamed(effect, "Mode");
    const int32_t abRow = RowNamed(effect, "A/B");
    ASSERT_GE(modeRow, 0);
    ASSERT_GE(abRow, 0);
    effect->setParameter(effect, modeRow, static_cast<float>(c.mode));
    effect->setParameter(effect, abRow, static_cast<float>(c.ab));
    yeventpump::SettleAfterHostChange(product.plugin);
    // The session played once before its first export.
    RenderOnce(effect);
    product.Restart();
    const std::vector<float> first = RenderOnce(effect);
    // Ardour's flush after the export, then the next export from the start.
    product.Restart();
    const std::vector<float> second = RenderOnce(effect);
    ASSERT_EQ(first.size(), second.size());
    size_t differ = 0;
    size_t at = first.size();
    double peak = 0;
    double largest = 0;
    for (size_t i = 0; i < first.size(); ++i) {
      peak = std::max(peak, std::fabs(static_cast<double>(first[i])));
      largest = std::max(largest, std::fabs(static_cast<double>(first[i]) - second[i]));
      if (first[i] != second[i]) {
        if (differ == 0) at = i / 2;
        ++differ;
      }
    }
    EXPECT_GT(peak, 1e-3) << c.name << ": the render is silent";
    EXPECT_EQ(differ, 0u) << c.name << ": the second render differs from frame " << at << " by up to " << largest;
  }
}

}  // namespace
