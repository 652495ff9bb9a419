#pragma once
// The check that a primitive drawn in some mode changed no pixel but the sites its walk
// names: every mode shares the walk, so none may reach further.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>

#include "gui/image/ybitmap.h"

namespace testutil {

using SiteSet = std::set<std::pair<int32_t, int32_t>>;

// Counts the changed pixels of a bitmap that was all `ground`, failing for each one that is
// not a site; modes outside 1 to 26 must change none.
inline void ExpectChangesOnlyAtSites(const YBitmap& bitmap, uint32_t ground, const SiteSet& sites,
                                     int32_t mode) {
  size_t changed = 0;
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
      if (bitmap.PixelAt(x, y) != ground) {
        ++changed;
        EXPECT_TRUE(sites.count({x, y})) << "mode " << mode << " at " << x << "," << y;
      }
  if (mode < 1 || mode > 26) {
    EXPECT_EQ(changed, 0u) << "mode " << mode;
  }
}

}  // namespace testutil
