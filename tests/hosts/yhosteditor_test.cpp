// The host editors' key translation, the reported size and the host's drive of the GUI
// timer against the library's event drive.
#include "hosts/yhosteditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/editor_test_plugin.h"

using editortest::EditorPlugin;

namespace {

using Log = std::vector<std::string>;

struct KeyCase {
  int32_t character;
  int32_t virtualKey;
  bool shift;
  bool down;
  Log sent;
  bool handled;
};

TEST(HostEditorKeys, CharactersAndVirtualKeysBecomeTheEditorsEvents) {
  const KeyCase cases[] = {
      {'a', 0, true, true, {"char 65", "down 65"}, true},
      {'a', 0, false, true, {"char 97", "down 65"}, true},
      {'A', 0, false, false, {"up 65"}, true},
      {'1', 0, true, true, {"char 33"}, true},
      {'1', 0, false, true, {"char 49", "down 49"}, true},
      {',', 0, false, true, {"char 44"}, true},
      {',', 0, false, false, {}, false},
      {8, 0, false, true, {"down 8"}, true},
      {13, 0, false, false, {"up 13"}, true},
      {0, 7, false, true, {"char 32"}, true},   // the blank: a character only
      {0, 7, false, false, {}, false},
      {0, 11, false, true, {"down 37"}, true},  // left
      {0, 19, false, true, {"down 13"}, true},  // enter
      {0, 16, false, false, {"up 34"}, true},   // page down
      {0, 40, false, true, {}, false},          // F1 is not translated
      {0x00E9, 0, false, true, {"char 233"}, true},  // past ASCII, whole
  };
  windowtest::Environment env;
  YHeadlessWindowSystem windows;
  EditorPlugin plugin;
  ASSERT_TRUE(plugin.CreateEditor());
  // The modifiers are the native window's: the editor is open, as in a host.
  ASSERT_EQ(plugin.ShowEditor(0), 1);
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.character) + "/" + std::to_string(c.virtualKey));
    windows.mouseKeys = c.shift ? YControlEvent::kShift : 0;
    plugin.Root()->log.clear();
    EXPECT_EQ(yhosteditor::ProcessVSTKeyDown(c.character, c.virtualKey, plugin.Root(), c.down),
              c.handled);
    EXPECT_EQ(plugin.Root()->log, c.sent);
  }
  // Handled means taken by the editor: with neither taken the call says so.
  plugin.Root()->takeCharacters = false;
  plugin.Root()->takeKeys = false;
  windows.mouseKeys = 0;
  EXPECT_FALSE(yhosteditor::ProcessVSTKeyDown('q', 0, plugin.Root(), true));
  plugin.Root()->takeKeys = true;
  EXPECT_TRUE(yhosteditor::ProcessVSTKeyDown('q', 0, plugin.Root(), true));
  EXPECT_FALSE(yhosteditor::ProcessVSTKeyDown('q', 0, nullptr, true));
}

TEST(HostEditorSize, TheDisplayedSizeWithThinSidesAsNone) {
  YHeadlessWindowSystem windows;
  EditorPlugin plugin;
  int32_t width = -1;
  int32_t height = -1;
  EXPECT_FALSE(yhosteditor::GetEditorExtent(&plugin, width, height));
  ASSERT_TRUE(plugin.CreateEditor());
  ASSERT_TRUE(yhosteditor::GetEditorExtent(&plugin, width, height));
  EXPECT_EQ(width, EditorPlugin::kWidth);
  EXPECT_EQ(height, EditorPlugin::kHeight);
  const int32_t sizes[][4] = {{3, 600, 0, 600}, {800, 4, 800, 0}, {5, 5, 5, 5}};
  for (const auto& s : sizes) {
    plugin.Root()->size = YExtent{s[0], s[1]};
    ASSERT_TRUE(yhosteditor::GetEditorExtent(&plugin, width, height));
    EXPECT_EQ(width, s[2]);
    EXPECT_EQ(height, s[3]);
  }
}

}  // namespace
