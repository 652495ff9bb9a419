// The block and frame room the modules size at set-up: a chain made ready ahead may never
// run, so the room stays out of the resident memory until a block writes it, and a module
// that played and restarts from silence plays on as one set up fresh.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/yevent.h"
#include "module_rig.h"
#include "modules/ybrumolt.h"
#include "modules/ydistortion.h"
#include "modules/yglimmerhall.h"
#include "modules/ymorph.h"
#include "noise.h"
#include "resident_pages.h"

using moduletest::ModuleRig;

namespace {

using Blocks = std::vector<std::pair<const void*, std::size_t>>;

template <typename Array>
void AddRows(Blocks& blocks, const YZeroedRows<Array>& rows) {
  for (const auto& row : rows) blocks.emplace_back(row->data, static_cast<std::size_t>(row->count) * sizeof(*row->data));
}

template <typename Array>
void AddArray(Blocks& blocks, const Array& array) {
  blocks.emplace_back(array.data, static_cast<std::size_t>(array.count) * sizeof(*array.data));
}

// Two input buses (a side chain or side B where the module has one) and one output bus.
std::vector<std::vector<float>> Play(ModuleRig& rig, const std::vector<float>& x, int32_t block) {
  std::vector<std::vector<float>> y(2, std::vector<float>(x.size()));
  for (size_t at = 0; at < x.size(); at += static_cast<size_t>(block)) {
    const int32_t n = static_cast<int32_t>(std::min(x.size() - at, static_cast<size_t>(block)));
    ModuleRig::Buses in(2, n), out(2, n);
    for (int32_t i = 0; i < n; ++i) {
      const size_t k = at + static_cast<size_t>(i);
      for (int32_t c = 0; c < 4; ++c) in[static_cast<size_t>(c)][static_cast<size_t>(i)] = x[(k + static_cast<size_t>(c) * 7) % x.size()] * (c < 2 ? 1.0f : 0.5f);
    }
    rig.Process(in.Get(), out.Get(), n);
    for (size_t c = 0; c < 2; ++c) std::copy(out[c].begin(), out[c].end(), y[c].begin() + static_cast<std::ptrdiff_t>(at));
  }
  return y;
}

TEST(ModuleBlockRoom, MadeReadyItTakesNoMemoryAndARestartPlaysAsAFreshModule) {
  const struct {
    const char* row;
    std::function<Blocks(YAudioPlugin&)> room;
  } cases[] = {
      {"Distortion",
       [](YAudioPlugin& p) {
         Blocks b;
         AddRows(b, dynamic_cast<YDistortion&>(p).ownState.dry);
         return b;
       }},
      {"Glimmerhall",
       [](YAudioPlugin& p) {
         const YGlimmerhallState& s = dynamic_cast<YGlimmerhall&>(p).ownState;
         Blocks b;
         AddRows(b, s.scratch);
         AddRows(b, s.dry);
         AddArray(b, s.sine);
         return b;
       }},
      {"Brumolt",
       [](YAudioPlugin& p) {
         const YBrumoltState& s = dynamic_cast<YBrumolt&>(p).ownState;
         Blocks b;
         for (const YFloatArray* a : {&s.referenceLevel, &s.processedLevel, &s.filtered}) AddArray(b, *a);
         AddRows(b, s.dry);
         AddRows(b, s.moduleInput);
         return b;
       }},
      {"Morph",
       [](YAudioPlugin& p) {
         YMorph& m = dynamic_cast<YMorph&>(p);
         Blocks b;
         for (const YMorphFollowerState* f : {&m.FollowerA, &m.FollowerB, &m.FollowerOut}) AddRows(b, f->smoothed);
         AddRows(b, m.Whitening.averages);
         return b;
       }},
  };
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::vector<float> noise = testutil::Noise<float>(9600, 31u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    ModuleRig played(c.row);
    GlobalEventQueue.ExecutePendingEvents();
    const Blocks room = c.room(*played.plugin);
    ASSERT_FALSE(room.empty());
    int32_t paged = 0;
    for (const auto& [block, bytes] : room) {
      if (bytes < page) continue;
      ++paged;
      EXPECT_EQ(ResidentPages(block, bytes), 0);
    }
    EXPECT_GT(paged, 0);

    Play(played, noise, 480);
    played.plugin->RestartFromSilence();
    ModuleRig fresh(c.row);
    GlobalEventQueue.ExecutePendingEvents();
    // The stages' ramps from their defaults run in one silent block in either.
    const std::vector<float> silence(480, 0.0f);
    Play(fresh, silence, 480);
    Play(played, silence, 480);
    EXPECT_EQ(Play(played, noise, 480), Play(fresh, noise, 480));
  }
}

}  // namespace
