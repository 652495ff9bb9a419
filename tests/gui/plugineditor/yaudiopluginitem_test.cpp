/*
 * Takes one plugin row through a full cycle: state, caption and tooltip are read, then the row is
 * executed twice so the bypass goes on and off again. The caption is fetched anew after the first
 * execution, since its colour index becomes 2 while the plugin is bypassed.
 */
#include "gui/plugineditor/yaudiopluginitem.h"

#include <gtest/gtest.h>

#include "../../plugin/test_host.h"

namespace {

TEST(AudioPluginItem, TheRowNamesThePluginAndTogglesItsBypass) {
  testhost::GainPlugin plugin;
  plugin.SetNames(YString::ConstructFromAscii("Gain"), YString());
  YAudioPluginItem item(&plugin);
  uint8_t state = 0;
  item.GetState(state);
  EXPECT_EQ(state, 0x24);
  YCaptionHandle caption = item.GetCaption(nullptr, state);
  ASSERT_NE(caption.Get(), nullptr);
  EXPECT_EQ(item.GetText(), YString::ConstructFromAscii("Gain"));
  EXPECT_NE(caption.Get()->colorIndex, 2);
  EXPECT_TRUE(item.GetTooltip().IsEmpty());
  EXPECT_TRUE(item.ExecuteItem());
  EXPECT_TRUE(plugin.Bypass.IsOn());
  EXPECT_EQ(item.GetCaption(nullptr, state).Get()->colorIndex, 2);
  EXPECT_TRUE(item.ExecuteItem());
  EXPECT_FALSE(plugin.Bypass.IsOn());
}

}  // namespace
