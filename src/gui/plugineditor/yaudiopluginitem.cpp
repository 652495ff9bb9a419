/*
 * Reads the names and the bypass state from the plug-in at each call, so the row keeps no copy;
 * owner must be valid, since no method tests it.
 */
#include "gui/plugineditor/yaudiopluginitem.h"

#include "plugin/yaudioplugin.h"

YCaptionHandle YAudioPluginItem::GetCaption(YControl* list, uint8_t state) {
  static_cast<void>(list);
  static_cast<void>(state);
  YCaptionHandle handle(owner->nameTexts[4], YCaptionHandle::kValueFlags);
  if (owner->Bypass.IsOn()) handle.Edit().colorIndex = 2;
  return handle;
}

YString YAudioPluginItem::GetText() { return owner->nameTexts[4]; }

YString YAudioPluginItem::GetTooltip() { return owner->GetEmptyText(); }

bool YAudioPluginItem::ExecuteItem() {
  owner->SetBypass(!owner->Bypass.IsOn());
  return true;
}
