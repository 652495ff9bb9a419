#pragma once
// The drawer the tuner display's tests paint into: it writes down every call, answers every
// font question with the test's font and gives white as the text colour.
#include "gui/draw/yrecordingdrawer.h"
#include "gui/image/yfont.h"

namespace tunertest {

class TextDrawer : public YRecordingDrawer {
 public:
  explicit TextDrawer(YFont* textFont) : YRecordingDrawer(400, 200), font(textFont) {}
  YFont* GetFont(int32_t) override { return font; }
  YColor GetColor(int32_t) override { return 0xFFFFFFFFu; }
  YFont* font;
};

}  // namespace tunertest
