/*
 * Checks single operations of the plug-in core directly on plug-in objects, with no host attached
 * and no audio run. Each test sets the few fields or flags its operation reads, calls it and looks
 * at the state left behind. The last test covers a parameter's text alone.
 */
#include <gtest/gtest.h>

#include "plugin/yzerotextparameter.h"
#include "test_host.h"
#include "text_util.h"
#include "audio_plugin_probe.h"

namespace {

using testhost::GainPlugin;

using testutil::T;

// Does not call the base, so it counts the requests and updates nothing.
class CountingPlugin : public GainPlugin {
 public:
  void UpdateParameters() override { ++updates; }
  int updates = 0;
};

TEST(PluginChainOperations, SetNamesFillsEveryNameText) {
  GainPlugin plugin;
  plugin.SetNames(T("Chain"), T("Second"));
  for (const YString& name : plugin.nameTexts) EXPECT_TRUE(name == T("Chain"));
  EXPECT_TRUE(plugin.GetCategoryText() == T("Chain"));
  EXPECT_TRUE(YAudioPluginProbe::secondaryName(plugin) == T("Second"));
}

TEST(PluginChainOperations, ParametersAreUpdatedOncePerChange) {
  CountingPlugin plugin;
  plugin.flagsB |= YAudioPluginBase::kParametersChanged;
  plugin.UpdateIfParametersChanged();
  // The second call must find the flag already cleared, or the count would be 2.
  plugin.UpdateIfParametersChanged();
  EXPECT_EQ(plugin.updates, 1);
}

TEST(PluginChainOperations, AFiredLatencyChangeIsCheckedAtTheNextBlock) {
  GainPlugin plugin;
  plugin.SampleRate = 48000;
  // Minus one means no check is pending; zero makes it due.
  plugin.ChannelCheckCountdown = -1;
  plugin.FireLatencyChanged(nullptr);
  EXPECT_EQ(plugin.ChannelCheckCountdown, 0);
}

TEST(PluginChainOperations, ChildRowsTakeThePrefixAndCanBeHidden) {
  GainPlugin parent;
  GainPlugin child;
  child.withBuiltIns = true;
  YValueParameter gain;
  gain.InitializeFormatted(&child, T("Gain"), T("Gain"), YString());
  parent.AddChildParameters(&child, T("Child 1"), true);
  // The child's table holds its own row first, then its built-in parameters.
  ASSERT_EQ(parent.GetTable().GetCount(), child.GetTable().GetCount());
  EXPECT_EQ(std::string(parent.GetTable()[0].name), "Child 1 - Gain");
  for (int32_t i = 0; i < parent.GetTable().GetCount(); ++i) {
    EXPECT_TRUE(parent.GetTable()[i].isChildRow);
    EXPECT_EQ(parent.GetTable()[i].parameter->optionsA & YValueEvent::kHostVisible, 0);
  }
  // Both tables refer to gain, which is declared last and so destroyed first; they are emptied
  // while it still exists.
  parent.ClearParameters();
  child.ClearParameters();
}

TEST(ZeroTextParameter, ValuesTooSmallToShowReadZero) {
  YZeroTextParameter parameter;
  parameter.value.min = -1;
  parameter.value.max = 1;
  // The argument is normalized: over -1 to 1, 0.5 stands for 0, 0.5 + 1e-12 for about 2e-12, and
  // 0.75 for 0.5.
  EXPECT_TRUE(parameter.FormatValue(0.5) == T("0"));
  EXPECT_TRUE(parameter.FormatValue(0.5 + 1e-12) == T("0"));
  EXPECT_FALSE(parameter.FormatValue(0.75) == T("0"));
}

}  // namespace
