#pragma once
// The plug-in view a VST 3 host gets from createView("editor"): the plug-in's editor embedded
// in the host's X window, its sizes, keys, the parameter under the mouse and the content
// scale. Inside the host nothing runs our message loop: from attached to removed the view
// has the host's run loop watch the X connection and drive the GUI timer.
#include <atomic>

#include "hosts/vst3/yaudiopluginvst3adapter.h"

class YAudioPluginEditor;

namespace yvst3 {

class YAudioPluginVST3Adapter::YEditor final : public IPlugView,
                                               public IParameterFinder,
                                               public IPlugViewContentScaleSupport {
 public:
  static constexpr const char* kClassName = "YEditor";

  // Starts with one reference, which the host takes over.
  explicit YEditor(YAudioPluginVST3Adapter* owner);

  tresult queryInterface(const TUID interfaceId, void** obj) override;
  uint32 addRef() override;
  uint32 release() override;
  // The class-name identity: "YEditor", and with base classes "CPluginView" and "FObject".
  static bool IsTypeOf(const char* name, bool baseClasses);

  // ---- IPlugView ----
  tresult isPlatformTypeSupported(FIDString type) override;
  tresult attached(void* parent, FIDString type) override;
  tresult removed() override;
  tresult onWheel(float distance) override;
  tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) override;
  tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) override;
  tresult getSize(ViewRect* size) override;
  tresult onSize(ViewRect* newSize) override;
  tresult onFocus(TBool state) override;
  tresult setFrame(IPlugFrame* frame) override;
  tresult canResize() override;
  tresult checkSizeConstraint(ViewRect* rect) override;

  // ---- IParameterFinder, IPlugViewContentScaleSupport ----
  tresult findParameter(int32 xPos, int32 yPos, ParamID& resultTag) override;
  tresult setContentScaleFactor(float factor) override;

  // The adapter goes before the view: the view answers as one without an editor from here.
  void DetachAdapter();
  // What tests look at: whether the view's handlers are registered with a run loop.
  bool IsWatchingConnection() const { return watchedFd >= 0; }
  bool IsDrivingTimer() const { return timerRegistered; }

 private:
  ~YEditor();
  YAudioPlugin* Plugin() const;
  YAudioPluginEditor* Root() const;
  // The run loop from the frame, else the factory's; registers the connection's descriptor
  // and the GUI timer. Nothing happens before attached or when already registered.
  void ConnectRunLoop();
  void DisconnectRunLoop();
  tresult KeyCall(char16 key, int16 keyCode, bool down, const char* operation);

  class ConnectionHandler final : public Linux::IEventHandler {
   public:
    explicit ConnectionHandler(YEditor* owner) : view(owner) {}
    tresult queryInterface(const TUID interfaceId, void** obj) override;
    uint32 addRef() override { return view->addRef(); }
    uint32 release() override { return view->release(); }
    void onFDIsSet(int fd) override;

   private:
    YEditor* view;
  };
  class TimerHandler final : public Linux::ITimerHandler {
   public:
    explicit TimerHandler(YEditor* owner) : view(owner) {}
    tresult queryInterface(const TUID interfaceId, void** obj) override;
    uint32 addRef() override { return view->addRef(); }
    uint32 release() override { return view->release(); }
    void onTimer() override;

   private:
    YEditor* view;
  };

  std::atomic<int32> references{1};
  YAudioPluginVST3Adapter* adapter;
  bool isAttached = false;
  Linux::IRunLoop* runLoop = nullptr;
  int watchedFd = -1;
  bool timerRegistered = false;
  bool driving = false;
  ConnectionHandler connectionHandler{this};
  TimerHandler timerHandler{this};
};

}  // namespace yvst3
