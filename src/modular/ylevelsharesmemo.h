#pragma once
// The last glide gains a level crossover worked out, kept by the host that runs its modules
// one after another: the chains that split two inputs by one modulated level ask for the same
// gains twice a cell, and the second asks only to compare and copy. Audio thread only.
#include <cstdint>
#include <cstring>

struct YLevelSharesMemo {
  // Every input of the gains: the glide's ends, the slope and the split levels as their bits
  // (a -0 or NaN then only misses), its position, length, sample count and band count.
  struct Key {
    static constexpr int32_t kMaximumThresholds = 5;
    double from = 0, to = 0, slope = 0;
    double thresholds[kMaximumThresholds] = {};
    int32_t position = 0, length = 0, count = 0, bands = 0;
    bool operator==(const Key& other) const { return std::memcmp(this, &other, sizeof(Key)) == 0; }
  };
  // Gains of 2 bands over a 32-sample cell, what a modulated chain's level split asks for;
  // larger sets are not kept (every host of modules holds one, and each instance many hosts).
  static constexpr int32_t kCapacity = 64;
  bool valid = false;
  Key key;
  float gains[kCapacity];
};
