#pragma once
// The editor object a VST2 host reaches through the effEdit opcodes: it makes the plug-in's
// editor, embeds it in the host's X window, hands it the host's keys and, on every
// effEditIdle, drives its X events and GUI timer (nothing else runs our loop in a host).
#include "hosts/vst2/yaudiopluginvstadapter.h"

class YAudioPluginVSTAdapter::YEditor final : public platform::vst2::AEffEditor {
 public:
  explicit YEditor(YAudioPluginVSTAdapter* owner);
  ~YEditor() override;

  bool getRect(platform::vst2::ERect** rect) override;
  // parent is the host's X window; the Display* some hosts pass beside it is not used: the
  // editors have their own connection.
  bool open(void* parent) override;
  void close() override;
  void idle() override;
  bool onKeyDown(platform::vst2::VstKeyCode& key) override;
  bool onKeyUp(platform::vst2::VstKeyCode& key) override;

  // The adapter goes: an open editor is closed while the plug-in is still there.
  void Shutdown();
  // Between a successful open and close.
  bool IsShowing() const { return showing; }

 private:
  bool KeyCall(platform::vst2::VstKeyCode& key, bool down, const char* operation);

  YAudioPluginVSTAdapter* adapter;
  // Each editor its own: two editors open at once must not share their size.
  platform::vst2::ERect rect{0, 0, 0, 0};
  bool showing = false;
};
