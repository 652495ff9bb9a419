#pragma once
// How a plug-in shows itself as a row of a list, menu or tree: its fifth name as the caption
// (in the style's colour 2 while bypassed), no tooltip, and choosing the row toggles the
// plug-in's bypass. The row does not own the plug-in.
#include "gui/controls/ylistitem.h"

class YAudioPlugin;

class YAudioPluginItem : public YBasicListItem {
 public:
  explicit YAudioPluginItem(YAudioPlugin* plugin) : owner(plugin) {}

  YCaptionHandle GetCaption(YControl* list, uint8_t state) override;
  YString GetText() override;
  // The tooltip: the plug-in's empty text.
  YString GetTooltip();
  // Toggles the bypass; true.
  bool ExecuteItem();

  YAudioPlugin* owner;
};
