// The product's VST 3 view on a display of scale 2 as a host drives it: once the host window
// sits on that display and the host says so with setContentScaleFactor, the view reports the
// size of the editor drawn in the style's scaled variant, and the host's onSize and
// checkSizeConstraint agree with that size; back at scale 1 the base size returns.
#include "hosts/vst3/yvst3editor.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/yevent.h"
#include "core/ymoduleregistry.h"
#include "gui/style/ytexturedstyle.h"
#include "gui/window/window_test_util.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "gui/window/ywindows.h"
#include "hosts/yentrypoint.h"
#include "gui/plugineditor/yaudioplugineditor.h"
#include "vst3_test_host.h"

using namespace vst3test;
using yvst3::YAudioPluginVST3Adapter;

namespace {

// A host frame that records the sizes the view asks it for.
class Frame final : public Counted<IPlugFrame> {
 public:
  tresult resizeView(IPlugView*, ViewRect* rect) override {
    resizes.push_back({rect->right - rect->left, rect->bottom - rect->top});
    return kResultOk;
  }
  std::vector<std::pair<int32, int32>> resizes;
};

void Drain() {
  for (int32_t pass = 0; pass < 16 && GlobalEventQueue.GetCount() > 0; ++pass) GlobalEventQueue.ExecutePendingEvents();
}

std::pair<int32, int32> SizeOf(const ViewRect& rect) { return {rect.right - rect.left, rect.bottom - rect.top}; }

// The product behind the adapter on a headless screen of two monitors side by side: the
// primary one at scale 1, the second at scale 2.
class ScaledView : public ::testing::Test {
 protected:
  void SetUp() override {
    ygpu::Settings().Enable = 0;
    windows = new YHeadlessWindowSystem();
    windows->monitors = {{YRect{0, 0, 1919, 1079}, YRect{0, 0, 1919, 1079}, 1.0},
                         {YRect{1920, 0, 3839, 2159}, YRect{1920, 0, 3839, 2159}, 2.0}};
    GetModuleByName(YString("Ombrivox"));
    plugin = CreatePluginForEntryPoint();
    ASSERT_NE(plugin, nullptr);
    adapter = new YAudioPluginVST3Adapter(plugin);
    adapter->initialize(nullptr);
    view = static_cast<YAudioPluginVST3Adapter::YEditor*>(adapter->createView("editor"));
    ASSERT_NE(view, nullptr);
    view->setFrame(&frame);
  }
  void TearDown() override {
    if (view != nullptr) {
      view->removed();
      view->setFrame(nullptr);
      view->release();
    }
    if (plugin != nullptr) plugin->DestroyPluginWindow();
    Drain();
    YWindows* manager = YWindows::Get();
    const bool managed = manager != nullptr && manager->GetWindowSystem() == windows;
    if (adapter != nullptr) {
      adapter->terminate();
      adapter->release();
    }
    if (!managed) delete windows;
  }

  // The host's window moves to the monitor whose left edge is at x; the host learns the
  // display's scale and passes it on.
  void MoveHostWindowTo(int32_t x, float hostScale) {
    YAudioPluginEditor* root = plugin->EditorRoot.get();
    YHeadlessWindowData* data = YHeadlessWindowSystem::GetWindowData(root);
    ASSERT_NE(data, nullptr);
    const int32_t width = data->rect.right - data->rect.left + 1;
    const int32_t height = data->rect.bottom - data->rect.top + 1;
    // An embedded window goes with its parent without being told.
    data->rect = YRect{x + 100, 100, x + 100 + width - 1, 100 + height - 1};
    frame.resizes.clear();
    ASSERT_EQ(view->setContentScaleFactor(hostScale), kResultOk);
    Drain();
  }

  windowtest::Environment env;
  YHeadlessWindowSystem* windows = nullptr;
  YAudioPlugin* plugin = nullptr;
  YAudioPluginVST3Adapter* adapter = nullptr;
  YAudioPluginVST3Adapter::YEditor* view = nullptr;
  Frame frame;
};

TEST_F(ScaledView, TheReportedSizeFollowsTheDisplayScaleAndTheHostsSizingAgrees) {
  ViewRect size{};
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(SizeOf(size), (std::pair<int32, int32>{600, 600}));
  int hostWindow = 0;
  ASSERT_EQ(view->attached(&hostWindow, kPlatformTypeX11EmbedWindowID), kResultOk);
  YAudioPluginEditor* root = plugin->EditorRoot.get();
  ASSERT_NE(root, nullptr);
  auto* baseStyle = dynamic_cast<YTexturedStyle*>(root->GetStyle());
  ASSERT_NE(baseStyle, nullptr);

  // The display's scale decides; the host's factor alone, on a display of scale 1, is kept
  // but sizes nothing.
  const struct {
    int32_t monitorLeft;
    float hostScale;
    double displayScale;
    int32 side;  // the editor's side at that scale
  } cases[] = {
      {1920, 2.0f, 2.0, 1200},
      {0, 1.0f, 1.0, 600},
      {1920, 2.0f, 2.0, 1200},
      {0, 2.0f, 1.0, 600},
  };
  bool scaledBefore = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.monitorLeft << " " << c.hostScale);
    MoveHostWindowTo(c.monitorLeft, c.hostScale);
    EXPECT_DOUBLE_EQ(windows->GetScale(root), c.displayScale);
    EXPECT_DOUBLE_EQ(adapter->contentScale, c.hostScale);
    const std::pair<int32, int32> expected{c.side, c.side};
    EXPECT_EQ(frame.resizes, (std::vector<std::pair<int32, int32>>{expected}));

    // Nothing but the view's size asks for a new scale's variant.
    if (c.displayScale != 1.0 && !scaledBefore) {
      EXPECT_EQ(baseStyle->FindStyleForScale(c.displayScale), nullptr);
    }
    scaledBefore = scaledBefore || c.displayScale != 1.0;
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.left, 0);
    EXPECT_EQ(size.top, 0);
    EXPECT_EQ(SizeOf(size), expected);
    // The style's variant for this scale was made before the size was told.
    const YTexturedStyle* made = baseStyle->FindStyleForScale(c.displayScale);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->creationScale, c.displayScale);

    // The host checks the size it was told and gets it back unchanged, and setting it
    // leaves the editor at it.
    ViewRect asked = size;
    ASSERT_EQ(view->checkSizeConstraint(&asked), kResultOk);
    EXPECT_EQ(SizeOf(asked), expected);
    EXPECT_EQ(view->onSize(&asked), kResultFalse);
    Drain();
    EXPECT_EQ(root->size, (YExtent{c.side, c.side}));
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(SizeOf(size), expected);
    // A proposal off the editor's square comes back square, at least half the side.
    ViewRect wide{10, 20, 10 + c.side * 3 / 2, 20 + c.side};
    ASSERT_EQ(view->checkSizeConstraint(&wide), kResultOk);
    EXPECT_EQ(wide.left, 10);
    EXPECT_EQ(wide.top, 20);
    EXPECT_EQ(wide.right - wide.left, wide.bottom - wide.top);
    ViewRect tiny{0, 0, 10, 10};
    ASSERT_EQ(view->checkSizeConstraint(&tiny), kResultOk);
    EXPECT_EQ(SizeOf(tiny), (std::pair<int32, int32>{c.side / 2, c.side / 2}));
    EXPECT_TRUE(frame.resizes.size() == 1u) << "the host's own sizes are not sent back";
  }
}

}  // namespace
