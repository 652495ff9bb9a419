#include "x11/monitors.h"

#include <gtest/gtest.h>

namespace {

using platform::x11::ClipToWorkArea;
using platform::x11::MonitorArea;

// Two monitors side by side, 1920 x 1080 and 1280 x 1024, the second starting at x 1920.
std::vector<MonitorArea> TwoMonitors() {
  return {MonitorArea{0, 0, 1920, 1080}, MonitorArea{1920, 0, 1280, 1024}};
}

TEST(X11Monitors, EachMonitorKeepsThePartOfTheWorkAreaOnIt) {
  struct Case {
    const char* what;
    long work[4];
    int32_t first[4];
    int32_t second[4];
  };
  const Case cases[] = {
      {"a panel along the top of both", {0, 40, 3200, 1040}, {0, 40, 1920, 1040}, {1920, 40, 1280, 984}},
      {"a dock on the left of the first", {64, 0, 3136, 1080}, {64, 0, 1856, 1080}, {1920, 0, 1280, 1024}},
      {"no panels", {0, 0, 3200, 1080}, {0, 0, 1920, 1080}, {1920, 0, 1280, 1024}},
      // A work area that misses a monitor (a stale one from before it came) leaves it whole.
      {"only the first monitor", {0, 0, 1920, 1050}, {0, 0, 1920, 1050}, {1920, 0, 1280, 1024}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<MonitorArea> monitors = TwoMonitors();
    ClipToWorkArea(monitors, c.work);
    const MonitorArea& a = monitors[0];
    const MonitorArea& b = monitors[1];
    EXPECT_EQ((std::vector<int32_t>{a.workX, a.workY, a.workWidth, a.workHeight}),
              (std::vector<int32_t>(c.first, c.first + 4)));
    EXPECT_EQ((std::vector<int32_t>{b.workX, b.workY, b.workWidth, b.workHeight}),
              (std::vector<int32_t>(c.second, c.second + 4)));
    EXPECT_EQ(b.x, 1920);
    EXPECT_EQ(b.width, 1280);
  }
}

}  // namespace
