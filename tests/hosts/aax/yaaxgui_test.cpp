// The AAX GUI object in our own AAX host: binding to the instance, the editor made once, the
// view container's window receiving the editor at the described size, and the unbinding.
#include "hosts/aax/yaaxgui.h"

#include <gtest/gtest.h>

#include "aax_test_host.h"
#include "hosts/editor_test_plugin.h"

using namespace aaxtest;
using namespace platform::aax;
using editortest::EditorPlugin;

namespace {

struct GuiInstance {
  GuiInstance() : plugin(editortest::MakeEditorPlugin()), adapter(new YAudioPluginAAXAdapter(plugin)) {
    EXPECT_EQ(adapter->Initialize(&controller), AAX_SUCCESS);
  }
  ~GuiInstance() { adapter->Release(); }
  EditorPlugin* plugin;
  TestController controller;
  YAudioPluginAAXAdapter* adapter;
};

TEST(YAAXGUI, OnlyTheProductsNameMakesOneAndAnUnboundOneTouchesNothing) {
  EXPECT_EQ(YAAXGUI::Create("Other"), nullptr);
  EXPECT_EQ(YAAXGUI::Create(nullptr), nullptr);
  YAAXGUI* gui = YAAXGUI::Create("ombrivox");
  ASSERT_NE(gui, nullptr);
  AAX_Point size{};
  EXPECT_EQ(gui->GetViewSize(&size), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(gui->GetBoundAdapter(), nullptr);
  gui->Release();
}

TEST(YAAXGUI, TheContainersWindowReceivesTheEditorAtItsSize) {
  editortest::HostGui host;
  GuiInstance instance;
  YAAXGUI* gui = YAAXGUI::Create("Ombrivox");
  ASSERT_NE(gui, nullptr);
  ASSERT_EQ(gui->Initialize(&instance.controller, instance.adapter), AAX_SUCCESS);
  EXPECT_EQ(gui->GetBoundAdapter(), instance.adapter);
  EXPECT_EQ(instance.adapter->GetBoundEditor(), gui);
  YAudioPluginEditor* root = instance.plugin->EditorRoot.get();
  ASSERT_NE(root, nullptr);
  // A second initialisation makes nothing new.
  ASSERT_EQ(gui->Initialize(&instance.controller, instance.adapter), AAX_SUCCESS);
  EXPECT_EQ(instance.plugin->EditorRoot.get(), root);
  AAX_Point size{};
  ASSERT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
  EXPECT_EQ(size.horz, static_cast<float>(EditorPlugin::kWidth));
  EXPECT_EQ(size.vert, static_cast<float>(EditorPlugin::kHeight));

  // A container of another kind embeds nothing.
  int hostWindow = 0;
  TestViewContainer other;
  other.type = AAX_eViewContainer_Type_NULL;
  other.window = &hostWindow;
  gui->SetViewContainer(&other);
  EXPECT_FALSE(instance.plugin->IsEditorVisible());

  TestViewContainer container;
  container.window = &hostWindow;
  gui->SetViewContainer(&container);
  EXPECT_TRUE(instance.plugin->IsEditorVisible());
  const YHeadlessWindowData* data = YHeadlessWindowSystem::GetWindowData(root);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->foreignParent, &hostWindow);
  EXPECT_EQ(host.windows->GetRect(root), (YRect{0, 0, EditorPlugin::kWidth - 1, EditorPlugin::kHeight - 1}));
  // Embedding asked the container for no size; the editor's own resize does.
  EXPECT_TRUE(container.sizes.empty());
  root->SetSize(400, 300);
  ASSERT_EQ(container.sizes.size(), 1u);
  EXPECT_EQ(container.sizes[0].horz, 400.0f);
  EXPECT_EQ(container.sizes[0].vert, 300.0f);

  // Withdrawn, the editor is hidden; destroyed, the GUI unbinds and takes the window along.
  gui->SetViewContainer(nullptr);
  EXPECT_FALSE(instance.plugin->IsEditorVisible());
  gui->Uninitialize();
  gui->Release();
  EXPECT_EQ(instance.adapter->GetBoundEditor(), nullptr);
  EXPECT_EQ(instance.plugin->EditorRoot, nullptr);
  EXPECT_FALSE(instance.adapter->ChangeEditorSize(500, 300));
}

}  // namespace
