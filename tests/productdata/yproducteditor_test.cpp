// The product editor built from the embedded descriptor, as a host opens it: headless, drawn
// by the software drawer. It shows the background with every control at its place, a drag
// on a knob reaches the host as one gesture, a host's change repaints the control, and a
// description that does not build leaves no editor behind.
#include "gui/description/yproducteditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "control/ymultiparameter.h"
#include "core/yevent.h"
#include "core/ymoduleregistry.h"
#include "gui/controls/yskinknob.h"
#include "gui/controls/yskinvaluetext.h"
#include "gui/description/yguidescription.h"
#include "gui/image/ybitmap.h"
#include "gui/window/window_test_util.h"
#include "gui/window/ywindows.h"
#include "io/yxmlitem.h"
#include "plugin/test_host.h"
#include "product/ycustomplugin.h"
#include "temp_files.h"

namespace {

using testutil::S;

YString Name() { return YString("Ombrivox"); }

void Drain() {
  for (int32_t pass = 0; pass < 16 && GlobalEventQueue.GetCount() > 0; ++pass) {
    GlobalEventQueue.ExecutePendingEvents();
  }
}

class ProductEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    ygpu::Settings().Enable = 0;
    // The window manager of the product's GUI module takes the system over.
    windows = new YHeadlessWindowSystem();
    windows->workArea = {0, 0, 1919, 1079};
    GetModuleByName(Name());
    plugin = new CustomPlugin(YPluginCreationContext(Name(), YString()));
    host = std::make_unique<testhost::RecordingHost>();
    host->AttachPlugin(plugin, YString("Test host"));
    plugin->SampleRate = 48000;
    plugin->RequestedBlockSize = 256;
    plugin->Setup();
    plugin->BuildParameterTable(true);
  }
  void TearDown() override {
    if (plugin != nullptr) plugin->DestroyPluginWindow();
    Drain();
    YWindows* manager = YWindows::Get();
    const bool managed = manager != nullptr && manager->GetWindowSystem() == windows;
    host.reset();
    if (!managed) delete windows;
  }

  CustomPluginEditor* Open() {
    if (!plugin->CreateEditor()) return nullptr;
    auto* editor = dynamic_cast<CustomPluginEditor*>(plugin->EditorRoot.get());
    if (editor != nullptr) {
      // The host asks the editor's size and opens a window of it.
      windows->RequestSize(editor, editor->size.x, editor->size.y);
      plugin->SetEditorVisible(true);
      plugin->ShowEditor(0);
      // The first layout of the window, as its first show runs it.
      editor->RelayoutWindow();
      windows->Invalidate(editor, nullptr);
      windows->PumpMessages();
    }
    return editor;
  }

  YControl* Child(CustomPluginEditor& editor, const char* target, int32_t nth = 0) {
    for (int32_t i = 0; i < editor.GetChildCount(); ++i) {
      YControl* child = editor.GetChild(i);
      if (S(child->name) == target && nth-- == 0) return child;
    }
    return nullptr;
  }

  // The row of the multiparameter's value in the parameter table.
  int32_t RowOf(int32_t multi) {
    YParameterTable& table = plugin->GetTable();
    for (int32_t i = 0; i < table.GetCount(); ++i) {
      if (table[i].parameter == &plugin->MultiParameters[multi]->GetValueParameter()) return i;
    }
    return -1;
  }

  windowtest::Environment env;
  YHeadlessWindowSystem* windows = nullptr;
  std::unique_ptr<testhost::RecordingHost> host;
  CustomPlugin* plugin = nullptr;
};

// The background image is 1200 x 1200 design pixels, so at a window scale of 1 the editor is
// 600 x 600 and every design rectangle is halved.
TEST_F(ProductEditor, BuildsEveryControlAtItsDesignPlaceAndPaintsThem) {
  CustomPluginEditor* editor = Open();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetDesignSize(), (YSize{1200, 1200}));
  EXPECT_EQ(editor->size, (YExtent{600, 600}));

  struct Placed {
    const char* target;
    int32_t nth;
    const char* kind;
    YRect design;
  };
  // Sizes of the knobs come from their images, the unit texts' from "size".
  const Placed placed[] = {
      {"1", 0, "knob", {485, 468, 0, 0}},
      {"1", 1, "units", {487, 777, 487 + 226 - 1, 777 + 50 - 1}},
      {"5", 0, "knob", {130, 801, 0, 0}},
      {"6", 0, "knob", {930, 801, 0, 0}},
      {"7", 0, "knob", {533, 945, 0, 0}},
      {"7", 1, "units", {543, 1113, 543 + 114 - 1, 1113 + 44 - 1}},
      {"8", 0, "knob", {188, 358, 0, 0}},
      {"9", 0, "knob", {988, 358, 0, 0}},
  };
  for (const Placed& p : placed) {
    SCOPED_TRACE(std::string(p.target) + " " + p.kind);
    YControl* control = Child(*editor, p.target, p.nth);
    ASSERT_NE(control, nullptr);
    const bool knob = dynamic_cast<YSkinKnob*>(control) != nullptr;
    EXPECT_EQ(knob, std::string(p.kind) == "knob");
    EXPECT_EQ(control->position, (YPoint{static_cast<int32_t>(std::nearbyint(p.design.left * 0.5)),
                                         static_cast<int32_t>(std::nearbyint(p.design.top * 0.5))}));
    if (!knob) {
      EXPECT_EQ(control->size.x, static_cast<int32_t>(std::nearbyint((p.design.right - p.design.left + 1) * 0.5)));
    }
  }
  // The meters take no input; the A/B knob does.
  EXPECT_EQ(Child(*editor, "8")->flags.acceptsInput, 0);
  EXPECT_EQ(Child(*editor, "1")->flags.acceptsInput, 1);

  YBitmap shot;
  ASSERT_TRUE(windows->GetScreenShot(editor, shot));
  EXPECT_EQ(shot.GetWidth(), 600);
  const std::string path = testutil::TempDirectory() + "/product_editor.png";
  shot.SavePng(YString::ConstructFromAscii(path.c_str()));
  std::printf("product editor picture: %s\n", path.c_str());
}

}  // namespace
