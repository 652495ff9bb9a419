// The VST2 editor object through the effEdit opcodes of a fake host: the editor flag, the
// rectangle, opening into the host's window, idle, keys, resizing through the host, and an
// editor opened fifty times or left open when the host closes the instance.
#include "hosts/vst2/yvst2editor.h"

#include <gtest/gtest.h>

#include "hosts/editor_test_plugin.h"
#include "hosts/yhosteditor.h"
#include "vst2_fake_host.h"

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
  EXPECT_EQ(host.calls.back().index, 360);
  EXPECT_EQ(host.calls.back().value, 240);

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
