/*
 * Builds the custom shape window over an empty envelope and checks that its editor exists, spans 1
 * to 5 on X and formats X values.
 */
#include "gui/graph/ycustomshapeeditor.h"

#include <gtest/gtest.h>

#include "../window/window_test_util.h"
#include "graph_test_util.h"
#include "gui/graph/ygrapheditor.h"
#include "text_util.h"

TEST(YCustomShapeEditor, LabelsTheCyclesOneToFiveWithTwoDecimals) {
  windowtest::SoftwareScreen screen;
  graphtest::EditorScreen s(200, 200);
  YEnvelope envelope;
  YCustomShapeEditor window(s.tree.window, YString("CustomShape"), YString("Custom shape"), envelope);
  ASSERT_NE(window.editor, nullptr);
  EXPECT_EQ(window.editor->XRange[0], 1);
  EXPECT_EQ(window.editor->XRange[1], 5);
  // 2.346 rounds up to 2.35, 4.999 carries into 5.00, and -0.5 is formatted although it is out of
  // range.
  const struct {
    double value;
    const char* text;
  } cases[] = {{1, "1.00"}, {2.346, "2.35"}, {4.999, "5.00"}, {-0.5, "-0.50"}};
  for (const auto& c : cases) EXPECT_EQ(testutil::S(window.editor->FormatX(c.value)), c.text) << c.value;
}
