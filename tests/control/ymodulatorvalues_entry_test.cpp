// The log-frequency value offers the note-to-frequency panel of the value-entry dialog only
// over ranges that reach into the audible band.
#include <gtest/gtest.h>

#include <cmath>

#include "control/ymodulatorvalues.h"

namespace {

int panels = 0;
void CountPanel(YEditDialogWindow*) { ++panels; }

TEST(YLogFrequencyValue, TheEntryDialogGetsTheNotePanelOnlyForAnAudibleRange) {
  YEntryPanelMakers& makers = GetEntryPanelMakers();
  const YEntryPanelMakers saved = makers;
  makers.noteToFrequency = &CountPanel;
  struct Case {
    double min, max;
    int expected;
  };
  const Case cases[] = {{1, 4, 1}, {0, 1, 0}, {std::log10(20000.0), 5, 0}, {1.2, 1.4, 1}};
  for (const Case& c : cases) {
    panels = 0;
    YLogFrequencyValue value(nullptr, c.min, c.min, c.max);
    value.AddEntryPanels(nullptr);
    EXPECT_EQ(panels, c.expected) << c.min << ".." << c.max;
  }
  makers = saved;
}

}  // namespace
