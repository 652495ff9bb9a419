// The VST2 editor object through the effEdit opcodes of a fake host: the editor flag, the
// rectangle, opening into the host's window, idle, keys, resizing through the host, and an
// editor opened fifty times or left open when the host closes the instance.
#include "hosts/vst2/yvst2editor.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "gui/controlbase/yflatteststyle.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/yx11windowsystem.h"
#include "gui/window/x11_loop_util.h"
#include "hosts/editor_test_plugin.h"
#include "hosts/yhosteditor.h"
#include "vst2_fake_host.h"
// Xlib last: its macros would rename names of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace vst2test;
using editortest::EditorPlugin;
using editortest::MakeEditorPlugin;

namespace {

TEST(Vst2Editor, TheFlagAndTheRectangle) {
  FakeHost host;
  auto plain = MakeAdapter(new SideChainPlugin);
  EXPECT_EQ(plain->getAeffect()->flags & effFlagsHasEditor, 0);
  ERect* rect = nullptr;
  EXPECT_EQ(Dispatch(*plain, effEditGetRect, 0, 0, &rect), 0);
  EXPECT_EQ(rect, nullptr);

  editortest::HostGui gui;
  auto* plugin = MakeEditorPlugin();
  auto adapter = MakeAdapter(plugin);
  EXPECT_NE(adapter->getAeffect()->flags & effFlagsHasEditor, 0);
  // The rectangle comes first and makes the editor.
  ASSERT_EQ(Dispatch(*adapter, effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_NE(plugin->EditorRoot, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->right, EditorPlugin::kWidth);
  EXPECT_EQ(rect->bottom, EditorPlugin::kHeight);
  // A second instance has its own rectangle.
  auto* otherPlugin = MakeEditorPlugin();
  auto other = MakeAdapter(otherPlugin);
  ASSERT_TRUE(otherPlugin->CreateEditor());
  otherPlugin->EditorRoot->size = YExtent{600, 3};
  ERect* otherRect = nullptr;
  ASSERT_EQ(Dispatch(*other, effEditGetRect, 0, 0, &otherRect), 1);
  EXPECT_NE(otherRect, rect);
  EXPECT_EQ(otherRect->right, 600);
  EXPECT_EQ(otherRect->bottom, 0);
  EXPECT_EQ(rect->right, EditorPlugin::kWidth);
}

TEST(Vst2Editor, OpenIdleKeysResizeAndClose) {
  editortest::HostGui gui;
  FakeHost host;
  auto* plugin = MakeEditorPlugin();
  auto adapter = MakeAdapter(plugin);
  int hostWindow = 0;
  // The Display* some hosts pass in value is not looked at.
  ASSERT_EQ(Dispatch(*adapter, effEditOpen, 0, 0x1234, &hostWindow), 1);
  YAudioPluginEditor* root = plugin->EditorRoot.get();
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(plugin->IsEditorVisible());
  EXPECT_EQ(YHeadlessWindowSystem::GetWindowData(root)->foreignParent, &hostWindow);
  EXPECT_EQ(yhosteditor::DriveCount(), 1);
  // Opening asked the host for no resize.
  EXPECT_EQ(host.Count(audioMasterSizeWindow), 0);
  Dispatch(*adapter, effEditIdle);

  EXPECT_EQ(Dispatch(*adapter, effEditKeyDown, 'a', 0, nullptr, 0.0f), 1);
  EXPECT_EQ(Dispatch(*adapter, effEditKeyUp, 0, VKEY_F1), 0);
  EXPECT_EQ(plugin->Root()->log, (std::vector<std::string>{"char 97", "down 65"}));

  // The editor's own resize goes to the host.
  root->SetSize(360, 240);
  ASSERT_EQ(host.Count(audioMasterSizeWindow), 1);
  EXPECT_EQ(host.Calls().back().index, 360);
  EXPECT_EQ(host.Calls().back().value, 240);

  EXPECT_EQ(Dispatch(*adapter, effEditClose), 1);
  EXPECT_FALSE(plugin->IsEditorVisible());
  EXPECT_EQ(yhosteditor::DriveCount(), 0);
  // Hidden, a resize asks the host nothing.
  EXPECT_FALSE(adapter->ChangeEditorSize(500, 300));
  EXPECT_EQ(host.Count(audioMasterSizeWindow), 1);
}

TEST(Vst2Editor, OpensAndClosesFiftyTimesAndTheHostMayCloseItOpen) {
  editortest::HostGui gui;
  FakeHost host;
  auto* plugin = MakeEditorPlugin();
  auto adapter = MakeAdapter(plugin);
  int hostWindow = 0;
  for (int i = 0; i < 50; ++i) {
    ERect* rect = nullptr;
    ASSERT_EQ(Dispatch(*adapter, effEditGetRect, 0, 0, &rect), 1);
    ASSERT_EQ(Dispatch(*adapter, effEditOpen, 0, 0, &hostWindow), 1);
    Dispatch(*adapter, effEditIdle);
    ASSERT_EQ(Dispatch(*adapter, effEditClose), 1);
  }
  EXPECT_EQ(yhosteditor::DriveCount(), 0);
  ASSERT_EQ(Dispatch(*adapter, effEditOpen, 0, 0, &hostWindow), 1);
  AEffect* effect = adapter.release()->getAeffect();
  EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
  EXPECT_EQ(yhosteditor::DriveCount(), 0);
}

}  // namespace

namespace {

// On a real display (ctest runs these under xvfb-run as HostEditorsUnderXvfb; elsewhere
// they skip): a host that does not resize its window for the editor has it resized, and the
// editor opens and closes fifty times in the host's X window with idle calls between.
TEST(Vst2EditorX11, AHostThatDoesNotResizeHasItsWindowResized) {
  if (std::getenv("OMBRIVOX_TEST_DISPLAY") == nullptr) GTEST_SKIP() << "no test display";
  windowtest::Environment env;
  ygpu::Settings().Enable = 0;
  ASSERT_TRUE(yhosteditor::EnsureWindowSystem());
  FakeHost host;
  editortest::HostWindow parent(EditorPlugin::kWidth, EditorPlugin::kHeight);
  auto* plugin = MakeEditorPlugin();
  auto adapter = MakeAdapter(plugin);
  for (int i = 0; i < 50; ++i) {
    ERect* rect = nullptr;
    ASSERT_EQ(Dispatch(*adapter, effEditGetRect, 0, 0, &rect), 1);
    ASSERT_EQ(Dispatch(*adapter, effEditOpen, 0, 0, parent.Handle()), 1);
    Dispatch(*adapter, effEditIdle);
    ASSERT_EQ(Dispatch(*adapter, effEditClose), 1);
  }
  ASSERT_EQ(Dispatch(*adapter, effEditOpen, 0, 0, parent.Handle()), 1);
  plugin->EditorRoot->SetSize(360, 240);
  EXPECT_EQ(host.Count(audioMasterSizeWindow), 1);  // asked, and refused
  int width = 0;
  int height = 0;
  parent.GetSize(width, height);
  EXPECT_EQ(width, 360);
  EXPECT_EQ(height, 240);
  // The host closes the instance with the editor open.
  AEffect* effect = adapter.release()->getAeffect();
  EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
  EXPECT_EQ(yhosteditor::DriveCount(), 0);
}

// A style that dims inactive windows with black at half alpha.
class DimmingStyle : public YFlatTestStyle {
 public:
  YColor GetOverlayColor() override { return 0x80000000u; }
};

// A GPU.xml without "EnablePluginKeyboardInput" turns it on: the editor then takes the
// host's keys and its OpenGL frames are dimmed while it is inactive. It opens active, so
// its first frame shows its colour as the software drawer does.
TEST(Vst2EditorX11, AnEditorThatTakesTheKeysOpensUndimmed) {
  if (std::getenv("OMBRIVOX_TEST_DISPLAY") == nullptr) GTEST_SKIP() << "no test display";
  windowtest::Environment env;
  ygpu::Settings().Enable = 1;
  ygpu::Settings().EnablePluginKeyboardInput = true;
  ASSERT_TRUE(yhosteditor::EnsureWindowSystem());
  // Before the plug-in, which outlives it otherwise.
  DimmingStyle style;
  FakeHost host;
  editortest::HostWindow parent(EditorPlugin::kWidth, EditorPlugin::kHeight);
  auto* plugin = MakeEditorPlugin();
  auto adapter = MakeAdapter(plugin);
  ASSERT_TRUE(plugin->CreateEditor());
  plugin->EditorRoot->style = &style;
  ASSERT_EQ(Dispatch(*adapter, effEditOpen, 0, 0, parent.Handle()), 1);
  YAudioPluginEditor* root = plugin->EditorRoot.get();
  auto* windows = dynamic_cast<YX11WindowSystem*>(root->GetSystem());
  ASSERT_NE(windows, nullptr);
  const YHeadlessWindowData* data = YHeadlessWindowSystem::GetWindowData(root);
  ASSERT_NE(data, nullptr);
  ASSERT_TRUE(x11test::PumpUntil(*windows, [&] { return data->paints > 0; }));
  EXPECT_NE(root->flags.windowActive, 0u);
  if (data->openGLDrawer == nullptr) {
    Dispatch(*adapter, effEditClose);
    GTEST_SKIP() << "No OpenGL on the display.";
  }
  windows->Sync();
  XImage* image = XGetImage(static_cast<Display*>(windows->GetDisplay()),
                            windows->GetXWindow(root), 100, 100, 1, 1, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(XGetPixel(image, 0, 0) & 0xFFFFFFu, 0x3070B0u);
  XDestroyImage(image);
  EXPECT_EQ(Dispatch(*adapter, effEditClose), 1);
}

}  // namespace
