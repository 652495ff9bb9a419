#pragma once
// A graph editor in a stand-in window, a drawer that answers fixed style questions and logs
// what is drawn, and small readers of that log.
#include <cstdio>
#include <string>
#include <vector>

#include "../controls/controls_test_util.h"
#include "gui/draw/yrecordingdrawer.h"
#include "gui/graph/ygrapheditor.h"
#include "text_util.h"

namespace graphtest {

// Style colour 1 white at alpha 200, colour 3 and 4 blue-ish; grid metrics 160 and 80, label
// metric 255; the font given (null: no text).
class StyleDrawer : public YRecordingDrawer {
 public:
  StyleDrawer(int32_t w, int32_t h) : YRecordingDrawer(w, h) {}
  YColor GetColor(int32_t id) override { return id == 1 ? 0xC8FFFFFFu : id == 2 ? 0xFF00C000u : 0xFF2040A0u; }
  int32_t GetMetric(int32_t index) override { return index == 38 ? 160 : index == 39 ? 80 : index == 40 ? 255 : 0; }
  YFont* GetFont(int32_t id) override {
    static_cast<void>(id);
    return font;
  }
  int32_t ScaleX(int32_t n) override { return n; }
  int32_t ScaleY(int32_t n) override { return n; }
  YFont* font = nullptr;
};

struct Rect {
  int l, t, r, b;
  unsigned colour;
};

// The FillRectangle calls of the log, in order.
inline std::vector<Rect> Fills(const std::vector<std::string>& log) {
  std::vector<Rect> out;
  for (const std::string& line : log) {
    Rect r{};
    if (std::sscanf(line.c_str(), "FillRectangle({%d,%d,%d,%d},%x", &r.l, &r.t, &r.r, &r.b, &r.colour) == 5) {
      out.push_back(r);
    }
  }
  return out;
}

// The rectangles and texts of the AlignedTextOut calls.
struct Label {
  int l, t, r, b;
  std::string text;
};
inline std::vector<Label> Texts(const std::vector<std::string>& log) {
  std::vector<Label> out;
  for (const std::string& line : log) {
    Label label{};
    char text[128] = {};
    if (std::sscanf(line.c_str(), "AlignedTextOut(ptr,{%d,%d,%d,%d},\"%127[^\"]\"", &label.l, &label.t, &label.r,
                    &label.b, text) == 5) {
      label.text = text;
      out.push_back(label);
    }
  }
  return out;
}

// An editor of the given size at (0, 0) of a window just as large, laid out.
struct EditorScreen {
  EditorScreen(int32_t width, int32_t height) : tree(width, height) {
    editor = new YGraphEditor(tree.window, testutil::T("Graph"));
    Resize(width, height);
  }
  void Resize(int32_t width, int32_t height) {
    tree.window->size = {width, height};
    controlstest::Place(editor, 0, 0, width, height);
    tree.Show();
    editor->UpdateGeometry();
  }
  // Widens the editor until its plot is exactly plotWidth pixels wide (right - left + 1).
  void SetPlotWidth(int32_t plotWidth, int32_t height) {
    const int32_t now = editor->PlotRect.right - editor->PlotRect.left + 1;
    Resize(editor->size.x + plotWidth - now, height);
  }
  std::vector<std::string> Paint() {
    StyleDrawer drawer(editor->size.x, editor->size.y);
    drawer.font = font;
    editor->Paint(drawer);
    return drawer.GetLog();
  }
  // Input at a point of the editor.
  int32_t Press(int32_t type, int32_t x, int32_t y, uint8_t keys = 0) { return tree.native->Press(type, x, y, keys); }
  int32_t Move(int32_t x, int32_t y, uint8_t keys = 0) { return tree.native->MouseMove(x, y, keys); }
  int32_t Wheel(int32_t x, int32_t y, int32_t delta, uint8_t keys = 0) {
    return tree.native->Wheel(x, y, delta, keys);
  }
  YPoint PlotPoint(double fx, double fy) const {
    const YRect& p = editor->PlotRect;
    return {p.left + static_cast<int32_t>(fx * (p.right - p.left)), p.bottom - static_cast<int32_t>(fy * (p.bottom - p.top))};
  }

  controltest::Tree tree;
  YGraphEditor* editor;
  YFont* font = nullptr;
};

}  // namespace graphtest
