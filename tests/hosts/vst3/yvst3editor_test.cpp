// The VST 3 editor view against a test host: its answers, the editor's embedding, sizes and
// keys, and its handlers in the host's run loop, which drive the GUI timer while the view is
// attached and leave the global queue to the library's event drive once it is removed.
#include "hosts/vst3/yvst3editor.h"

#include <gtest/gtest.h>

#include "hosts/editor_test_plugin.h"
#include "hosts/yhosteditor.h"
#include "product/yeventpump.h"
#include "vst3_test_host.h"

using namespace vst3test;
using editortest::EditorPlugin;
using editortest::MakeEditorPlugin;
using yvst3::YAudioPluginVST3Adapter;

namespace {

// A host frame with a run loop of its own, which records what is registered with it.
class Frame final : public IPlugFrame, public Linux::IRunLoop {
 public:
  tresult queryInterface(const TUID interfaceId, void** obj) override {
    if (IsUid(interfaceId, Linux::IRunLoop::iid) && offersRunLoop) {
      addRef();
      *obj = static_cast<Linux::IRunLoop*>(this);
      return kResultOk;
    }
    if (IsUid(interfaceId, IPlugFrame::iid) || IsUid(interfaceId, FUnknown::iid)) {
      addRef();
      *obj = static_cast<IPlugFrame*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 addRef() override { return ++references; }
  uint32 release() override { return --references; }
  tresult resizeView(IPlugView*, ViewRect* rect) override {
    resizes.push_back({rect->right - rect->left, rect->bottom - rect->top});
    return kResultOk;
  }
  tresult registerEventHandler(Linux::IEventHandler* handler, int) override {
    handlers.push_back(handler);
    return kResultOk;
  }
  tresult unregisterEventHandler(Linux::IEventHandler* handler) override {
    std::erase(handlers, handler);
    return kResultOk;
  }
  tresult registerTimer(Linux::ITimerHandler* handler, uint64) override {
    timers.push_back(handler);
    return kResultOk;
  }
  tresult unregisterTimer(Linux::ITimerHandler* handler) override {
    std::erase(timers, handler);
    return kResultOk;
  }
  bool offersRunLoop = true;
  int32_t references = 1;
  std::vector<std::pair<int32, int32>> resizes;
  std::vector<Linux::IEventHandler*> handlers;
  std::vector<Linux::ITimerHandler*> timers;
};

struct View {
  explicit View(YAudioPluginVST3Adapter* adapter)
      : view(static_cast<YAudioPluginVST3Adapter::YEditor*>(adapter->createView("editor"))) {}
  ~View() {
    if (view != nullptr) view->release();
  }
  YAudioPluginVST3Adapter::YEditor* operator->() const { return view; }
  YAudioPluginVST3Adapter::YEditor* view;
};

TEST(Vst3EditorView, AnswersWithoutAnOpenEditor) {
  AdapterHolder plain(new YAudioPluginVST3Adapter(new TestPlugin()));
  EXPECT_EQ(plain->createView("editor"), nullptr);  // a plug-in without an editor offers none
  auto* plugin = MakeEditorPlugin();
  AdapterHolder a(new YAudioPluginVST3Adapter(plugin));
  EXPECT_EQ(a->createView("Editor"), nullptr);
  EXPECT_EQ(a->createView(nullptr), nullptr);
  View v(a.adapter);
  ASSERT_NE(v.view, nullptr);
  for (const char* type : {"X11EmbedWindowID", "x11embedwindowid", "HWND", ""}) {
    EXPECT_EQ(v->isPlatformTypeSupported(type),
              std::string(type) == "X11EmbedWindowID" ? kResultTrue : kResultFalse)
        << type;
  }
  EXPECT_EQ(v->canResize(), kResultTrue);
  void* finder = nullptr;
  EXPECT_EQ(v->queryInterface(IParameterFinder::iid.data, &finder), kResultOk);
  EXPECT_NE(finder, nullptr);
  v->release();
  // Without an editor root nothing is sized, keyed or found.
  ViewRect rect{0, 0, 10, 10};
  EXPECT_EQ(v->checkSizeConstraint(&rect), kResultFalse);
  EXPECT_EQ(v->onKeyDown('a', 0, 0), kResultFalse);
  ParamID id = 99;
  EXPECT_EQ(v->findParameter(1, 1, id), kResultFalse);
  EXPECT_EQ(id, 99u);
  // No frame yet: the scale is not taken.
  EXPECT_EQ(v->setContentScaleFactor(2.0f), kResultFalse);
  EXPECT_DOUBLE_EQ(a->contentScale, 1.0);
}

TEST(Vst3EditorView, AttachedEmbedsTheEditorAndTheHostsRunLoopDrivesIt) {
  editortest::HostGui gui;
  auto* plugin = MakeEditorPlugin();
  AdapterHolder a(new YAudioPluginVST3Adapter(plugin));
  View v(a.adapter);
  yeventpump::Register(plugin);
  EXPECT_TRUE(yeventpump::IsRunning());

  Frame frame;
  EXPECT_EQ(v->setFrame(&frame), kResultFalse);
  EXPECT_TRUE(frame.timers.empty());  // nothing is driven before the view is attached
  ViewRect size{};
  ASSERT_EQ(v->getSize(&size), kResultOk);
  EXPECT_EQ(size.right, EditorPlugin::kWidth);
  EXPECT_EQ(size.bottom, EditorPlugin::kHeight);

  int hostWindow = 0;
  ASSERT_EQ(v->attached(&hostWindow, kPlatformTypeX11EmbedWindowID), kResultOk);
  YAudioPluginEditor* root = plugin->EditorRoot.get();
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(plugin->IsEditorVisible());
  EXPECT_EQ(YHeadlessWindowSystem::GetWindowData(root)->foreignParent, &hostWindow);
  ASSERT_EQ(frame.timers.size(), 1u);
  EXPECT_TRUE(frame.handlers.empty());  // the headless system has no connection to watch
  EXPECT_TRUE(v->IsDrivingTimer());
  // While the view is driven its GUI timer drains the queue: the event drive stands by.
  EXPECT_EQ(yhosteditor::DriveCount(), 1);
  EXPECT_FALSE(yeventpump::IsRunning());
  frame.timers[0]->onTimer();

  // The host's size is taken without being sent back.
  ViewRect host{0, 0, 400, 260};
  EXPECT_EQ(v->onSize(&host), kResultFalse);
  EXPECT_EQ(root->size, (YExtent{400, 260}));
  EXPECT_TRUE(frame.resizes.empty());
  ViewRect small{10, 20, 11, 21};
  root->minimalSize = YExtent{100, 50};
  ASSERT_EQ(v->checkSizeConstraint(&small), kResultOk);
  EXPECT_EQ(small.left, 10);
  EXPECT_EQ(small.top, 20);
  EXPECT_EQ(small.right - small.left, 100);
  EXPECT_EQ(small.bottom - small.top, 50);
  // The editor's own resize reaches the host's frame.
  root->SetSize(360, 240);
  EXPECT_EQ(frame.resizes, (std::vector<std::pair<int32, int32>>{{360, 240}}));
  EXPECT_EQ(v->setContentScaleFactor(1.5f), kResultOk);
  EXPECT_DOUBLE_EQ(a->contentScale, 1.5);
  EXPECT_EQ(v->onKeyDown('q', 0, 0), kResultTrue);
  EXPECT_EQ(plugin->Root()->log, (std::vector<std::string>{"char 113", "down 81"}));

  EXPECT_EQ(v->removed(), kResultFalse);
  EXPECT_TRUE(frame.timers.empty());
  EXPECT_FALSE(v->IsDrivingTimer());
  EXPECT_FALSE(plugin->IsEditorVisible());
  EXPECT_EQ(yhosteditor::DriveCount(), 0);
  EXPECT_TRUE(yeventpump::IsRunning());
  // Hidden, the host's size changes nothing.
  EXPECT_EQ(v->onSize(&host), kResultFalse);
  EXPECT_EQ(root->size, (YExtent{360, 240}));
  yeventpump::Withdraw(plugin);
  v->setFrame(nullptr);
}

TEST(Vst3EditorView, OpensAndClosesFiftyTimesAndTheHostMayGoFirst) {
  editortest::HostGui gui;
  auto* plugin = MakeEditorPlugin();
  auto* adapter = new YAudioPluginVST3Adapter(plugin);
  adapter->initialize(nullptr);
  Frame frame;
  int hostWindow = 0;
  for (int i = 0; i < 50; ++i) {
    View v(adapter);
    v->setFrame(&frame);
    ASSERT_EQ(v->attached(&hostWindow, kPlatformTypeX11EmbedWindowID), kResultOk);
    ASSERT_EQ(frame.timers.size(), 1u);
    frame.timers[0]->onTimer();
    v->removed();
    ASSERT_TRUE(frame.timers.empty());
    v->setFrame(nullptr);
  }
  EXPECT_EQ(yhosteditor::DriveCount(), 0);
  // The host releases the instance with a view still attached: the view outlives it and
  // answers as one without an editor.
  View last(adapter);
  last->setFrame(&frame);
  ASSERT_EQ(last->attached(&hostWindow, kPlatformTypeX11EmbedWindowID), kResultOk);
  adapter->terminate();
  adapter->release();
  EXPECT_TRUE(frame.timers.empty());
  EXPECT_EQ(yhosteditor::DriveCount(), 0);
  ViewRect rect{};
  EXPECT_EQ(last->getSize(&rect), kResultFalse);
  EXPECT_EQ(last->removed(), kResultFalse);
  EXPECT_EQ(frame.references, 1);
}

}  // namespace
