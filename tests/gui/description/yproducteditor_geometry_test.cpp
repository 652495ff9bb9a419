// The product editor's geometry: the window keeps the background's aspect ratio, placed
// controls follow the layout scale, and the band below a short image takes the bottom colour.
#include <gtest/gtest.h>

#include <memory>

#include "gui/description/yproducteditor.h"
#include "gui/image/ybitmap.h"
#include "gui/image/yimagecache.h"
#include "gui/raster/ydrawertoybitmap.h"
#include "gui/window/yheadlesswindowsystem.h"

namespace {

struct Editor {
  // An editor without a plug-in whose background is one image of the design size.
  Editor(int32_t designWidth, int32_t designHeight, YColor fill = 0xFFFF0000u)
      : editor(std::make_unique<CustomPluginEditor>(nullptr, YString("Editor"), nullptr)) {
    if (designWidth <= 0) return;
    auto* entry = new YImageEntry;
    entry->bitmap.SetSize({designWidth, designHeight});
    entry->bitmap.Fill(fill);
    entry->loaded = true;
    editor->background.owned.emplace_back(entry);
    editor->background.entries.push_back(entry);
  }
  YHeadlessWindowSystem windows;
  std::unique_ptr<CustomPluginEditor> editor;
};

YExtent Constrained(CustomPluginEditor& editor, int32_t width, int32_t height) {
  const YRect r = editor.ConstrainWindowSize(YRect{0, 0, width - 1, height - 1});
  return {r.right - r.left + 1, r.bottom - r.top + 1};
}

}  // namespace

TEST(ProductEditorGeometry, TheWindowKeepsTheBackgroundsAspect) {
  const struct {
    int32_t designWidth, designHeight;
    YExtent result;
  } cases[] = {
      {1600, 1000, {1000, 625}},  // landscape: the width stays
      {800, 1200, {600, 900}},    // portrait: the height stays
      {0, 0, {1000, 900}},        // no background after a failed rebuild: nothing to keep
  };
  for (const auto& c : cases) {
    Editor e(c.designWidth, c.designHeight);
    EXPECT_EQ(Constrained(*e.editor, 1000, 900), c.result) << c.designWidth;
  }
}

TEST(ProductEditorGeometry, PlacedControlsFollowTheLayoutScale) {
  Editor e(1600, 1000);
  auto* control = new YControl(e.editor.get(), YString("c"));
  double scale[2] = {1, 1};
  e.editor->placements.push_back(YEditorPlacement{control, &scale[0], &scale[1], 100, 40, 299, 139});
  e.editor->resizingBorder = 6;
  e.editor->size = {800, 500};
  e.editor->UpdateGeometry();
  EXPECT_EQ(control->position, (YPoint{50, 20}));
  EXPECT_EQ(control->size, (YExtent{100, 50}));
  EXPECT_EQ(scale[0], 0.5);
  EXPECT_EQ(scale[1], 0.5);
  EXPECT_EQ(e.editor->GetResizingBorderSize(), 3);
  // A border of 200 design units stays positive.
  e.editor->resizingBorder = 200;
  EXPECT_EQ(e.editor->GetResizingBorderSize(), 100);
}

// A window taller than the image's aspect: the image covers the top, the bottom colour the
// band below; with the colour's alpha 0 the band keeps what was there.
TEST(ProductEditorGeometry, TheBandBelowTheImageTakesTheBottomColour) {
  for (const YColor bottom : {0xFF00FF00u, 0x0000FF00u}) {
    Editor e(1600, 1000);
    e.editor->bottomColor = bottom;
    e.editor->size = {800, 700};
    e.editor->UpdateGeometry();
    YBitmap target;
    target.SetSize({800, 700});
    target.Fill(0xFF0000FFu);
    YDrawerToYBitmap drawer(&target);
    e.editor->Paint(drawer);
    EXPECT_EQ(target.GetRow(10)[10], 0xFFFF0000u);
    EXPECT_EQ(target.GetRow(499)[400], 0xFFFF0000u);
    EXPECT_EQ(target.GetRow(650)[400], (bottom >> 24) != 0 ? bottom : 0xFF0000FFu) << std::hex << bottom;
  }
}
