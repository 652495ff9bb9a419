// Every kind runs its blocks without a heap allocation once it has been set up. The
// sanitizer build reports each allocation of the watched thread through its malloc hook
// (operator new included); other builds skip the check.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "algorithm/algorithm_test_util.h"
#include "heap_watch.h"
#include "noise.h"

namespace {

TEST(AlgorithmRealTime, NoKindAllocatesWhileProcessing) {
#ifndef OMBRIVOX_ALLOCATION_HOOKS
  GTEST_SKIP() << "allocations are watched in the sanitizer build";
#else
  ASSERT_TRUE(HeapWatch::Install());
  // The hook sees this thread's allocations, and only while it watches.
  HeapWatch::watching = true;
  std::make_unique<std::string>(100, 'x').reset();
  HeapWatch::watching = false;
  std::make_unique<int>(1).reset();
  ASSERT_EQ(HeapWatch::allocations.exchange(0), 2);
  const char* definitions[] = {
      "p[c;2d]",           "pw(1;-1)[d;d]",       "st[c;c;c]",          "stfb(0,5;30)[x;d]",
      "cn[swap;d(2);swap]", "cnb[d(1)]",          "cni[d;d]",           "an[f(500)]",
      "mul(0,5)[noise]",    "swap",                "mono",               "s[lrtoms;mstolr]",
      "widening",           "sat",                 "tremolo",            "autopan",
      "f(1000;LowPass)",    "fl(1;1)",             "fh",                 "fa",
      "fam",                "freqshift(1000;300)", "pitch(1024;7)",      "fdn(16)[f;f]",
      "xfdn(5)[swap]",      "cc[s;s;d(1);s]",      "xc[s;s]",            "ca[s;s]",
      "r",                  "rp[swap;f]",          "rpd",                "cross(48)[s;s;s]",
      "crosslp(24)[s;swap;s]", "convonoise(0;0,1)", "spectral",          "transient",
      "transient(0,3;0;0,01;0)"};
  YAlgorithmSettings s;
  s.Complexity = 2;
  s.DampHigh = s.DampLow = true;
  s.DampHighFrequency = 6000;
  s.DampLowFrequency = 200;
  s.DampHighQ = s.DampLowQ = 0.7;
  s.DampHighGain = s.DampLowGain = -3;
  const int32_t kLongest = 5000;
  std::vector<std::vector<float>> buffers = {testutil::Noise<float>(kLongest, 1),
                                             testutil::Noise<float>(kLongest, 2)};
  std::vector<std::vector<float>> outputs(2, std::vector<float>(kLongest));
  for (const char* definition : definitions) {
    testutil::Owner owner(definition, s, 2);
    const float* ins[2] = {buffers[0].data(), buffers[1].data()};
    float* outs[2] = {outputs[0].data(), outputs[1].data()};
    float* inPlace[2] = {buffers[0].data(), buffers[1].data()};
    // One short block first: the worker pool and the kernel table settle on first use.
    owner.root->ProcessChannels(ins, outs, 64, 2);
    HeapWatch::allocations = 0;
    HeapWatch::watching = true;
    for (int32_t block : {1, 7, 480, 1024, 4096, kLongest}) {
      owner.root->ProcessChannels(ins, outs, block, 2);
      owner.root->ProcessChannels(inPlace, inPlace, block, 2);
      owner.root->ProcessChannel(0, ins[0], outs[0], block);
    }
    HeapWatch::watching = false;
    EXPECT_EQ(HeapWatch::allocations.load(), 0) << definition;
  }
#endif
}

}  // namespace
