#pragma once
// The root control of a plug-in's editor: it forwards its size changes to the host and,
// while it exists, runs the plug-in's editor update on every tick of the GUI timer.
#include <cstdint>

#include "core/yevent.h"
#include "core/ystring.h"
#include "gui/window/ywindowsystem.h"

class YAudioPlugin;

class YAudioPluginEditor : public YWindowControl {
 public:
  // Throws when no window system is installed.
  YAudioPluginEditor(YWindowControl* parent, const YString& name, YAudioPlugin* owner);
  // The timer handlers go first, so no tick reaches a half-destroyed editor.
  ~YAudioPluginEditor() override;

  void OnSizeChanged(int32_t width, int32_t height) override;
  // Called by ShowEditor once the root's native window exists, before the host embeds it;
  // nothing here.
  virtual void OnNativeWindowOpened() {}

  // Not owned.
  YAudioPlugin* plugin;
  int32_t lastSize[2] = {0, 0};

 private:
  void OnTimer(YEventArgs* args);

  YEvent<YEventArgs>* timerEvent = nullptr;
};

// Whether the keyboard input of plug-in windows must be turned off for a host: the host's
// name begins with the six units of the one host that takes the keys itself.
bool IsKeyboardGrabbingHost(const YString& hostName);
