#pragma once
// What the skinned-control tests share: description attributes set as texts, the message a
// reader refuses a description with, solid images filed in a local cache, and drawers that
// record the blits, fills, boxes, clips, triangles and lines they are asked for.
#include <cstdint>
#include <functional>
#include <vector>

#include "../style_test_util.h"
#include "core/yexception.h"
#include "core/yvariant.h"
#include "gui/image/ybitmap.h"
#include "gui/image/yimagecache.h"
#include "io/yxmlitem.h"
#include "text_util.h"
#include "value_test_util.h"

namespace skintest {

inline void Set(YXmlItem* item, const char* key, const char* text) {
  YVariant value;
  value.SetText(testutil::U(text));
  item->SetAttribute(YHashedName(testutil::U(key)), value);
}

// A solid image of the size filed under the name.
inline YImageEntry* AddImage(YImageCache& cache, const char* name, int32_t width, int32_t height,
                             uint32_t colour = 0xFFFFFFFFu) {
  auto* entry = new YImageEntry;
  entry->bitmap.SetSize({width, height});
  entry->bitmap.Fill(colour);
  entry->loaded = true;
  cache.Insert(testutil::U(name), entry);
  return entry;
}

inline void PutImage(YImageCache& cache, const char* name, int32_t width, int32_t height,
                     uint32_t colour = 0xFFFFFFFFu) {
  AddImage(cache, name, width, height, colour);
}

// The control at (10, 10) in the bench's shown window, at the size its reader gave it.
template <typename C>
C* PutAtItsSize(valuetest::Bench& bench, C* control) {
  controlstest::Place(control, 10, 10, control->size.x, control->size.y);
  bench.owner.UpdateWindowPositions();
  control->changeEvent.AddHandler(&bench.changes, &controlstest::Counter::OnEvent);
  return control;
}

// A press of the button (kLeftDown or kRightDown) at the control's point and its release.
inline void Click(valuetest::Bench& bench, YControl* control, int32_t x, int32_t y, int32_t press,
                  uint8_t modifiers = 0) {
  const bool left = press == YControlEvent::kLeftDown;
  const YPoint at{control->windowPosition.x + x, control->windowPosition.y + y};
  bench.Send(press, at.x, at.y,
             (left ? YControlEvent::kLeftButton : YControlEvent::kRightButton) | modifiers);
  bench.Send(left ? YControlEvent::kLeftUp : YControlEvent::kRightUp, at.x, at.y, modifiers);
}

// The message of the YException the reader throws, or "no error".
inline YString ReadError(const std::function<void()>& read) {
  try {
    read();
  } catch (const YException& error) {
    return error.message;
  }
  return YString("no error");
}

// The message of what the call throws, or "no error".
template <typename F>
std::string ErrorOf(F&& call) {
  try {
    call();
  } catch (const YException& error) {
    return testutil::S(error.message);
  }
  return "no error";
}

class RecordingDrawer : public testutil::StyleDrawer {
 public:
  using StyleDrawer::StyleDrawer;

  struct Blit {
    const YBitmap* bitmap;
    YRectF dest;
    YRect source;
    uint8_t alpha;
  };
  struct Fill {
    YRect rect;
    YColor colour;
  };

  void StretchBlt(YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                  int32_t mode) override {
    if (!rounding_) {
      blits.push_back({bitmap,
                       {static_cast<double>(dest.left), static_cast<double>(dest.top),
                        static_cast<double>(dest.right), static_cast<double>(dest.bottom)},
                       source,
                       alpha});
    }
    StyleDrawer::StretchBlt(dest, bitmap, source, alpha, mode);
  }
  // Recorded as given; the integer blit it rounds to is not recorded again.
  void StretchBlt(YRectF dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                  int32_t mode) override {
    blits.push_back({bitmap, dest, source, alpha});
    rounding_ = true;
    StyleDrawer::StretchBlt(dest, bitmap, source, alpha, mode);
    rounding_ = false;
  }
  void BitBlt(YRect dest, const YBitmap* bitmap, YPoint source, uint8_t alpha,
              int32_t mode) override {
    blits.push_back({bitmap,
                     {static_cast<double>(dest.left), static_cast<double>(dest.top),
                      static_cast<double>(dest.right), static_cast<double>(dest.bottom)},
                     {source.x, source.y, source.x + dest.right - dest.left,
                      source.y + dest.bottom - dest.top},
                     alpha});
    StyleDrawer::BitBlt(dest, bitmap, source, alpha, mode);
  }
  void FillRectangle(YRect rect, YColor colour, int32_t mode) override {
    fills.push_back({rect, colour});
    StyleDrawer::FillRectangle(rect, colour, mode);
  }
  void SetClipRect(YRect clip) override {
    clips.push_back(clip);
    StyleDrawer::SetClipRect(clip);
  }
  void FillTriangle(YPoint a, YPoint b, YPoint c, YColor colour, int32_t mode) override {
    triangles.push_back({a, b, c});
    StyleDrawer::FillTriangle(a, b, c, colour, mode);
  }
  void Line(YPoint from, YPoint to, YPen pen) override {
    lines.push_back({from, to});
    StyleDrawer::Line(from, to, pen);
  }
  using StyleDrawer::Line;

  std::vector<Blit> blits;
  std::vector<Fill> fills;
  std::vector<YRect> clips;
  std::vector<std::vector<YPoint>> triangles;
  std::vector<std::pair<YPoint, YPoint>> lines;

 private:
  bool rounding_ = false;
};

// Keeps the integer blits and rounded boxes, and counts the lines.
class BlitDrawer : public testutil::StyleDrawer {
 public:
  struct Blit {
    YRect dest;
    const YBitmap* bitmap;
    YRect source;
    uint8_t alpha;
  };
  struct Box {
    YRect rect;
    int32_t radius;
    YColor colour;
  };
  using StyleDrawer::StyleDrawer;
  void StretchBlt(YRect dest, const YBitmap* bitmap, YRect source, uint8_t alpha,
                  int32_t mode) override {
    blits.push_back({dest, bitmap, source, alpha});
    StyleDrawer::StretchBlt(dest, bitmap, source, alpha, mode);
  }
  void BitBlt(YRect dest, const YBitmap* bitmap, YPoint source, uint8_t alpha,
              int32_t mode) override {
    blits.push_back({dest, bitmap, {source.x, source.y, source.x + dest.right - dest.left,
                                    source.y + dest.bottom - dest.top}, alpha});
    StyleDrawer::BitBlt(dest, bitmap, source, alpha, mode);
  }
  void FillRoundRectangle(YRect rect, int32_t radius, YColor colour, int32_t mode) override {
    boxes.push_back({rect, radius, colour});
    StyleDrawer::FillRoundRectangle(rect, radius, colour, mode);
  }
  void Line(YPoint from, YPoint to, YPen pen) override {
    ++lines;
    StyleDrawer::Line(from, to, pen);
  }
  std::vector<Blit> blits;
  std::vector<Box> boxes;
  int32_t lines = 0;
};

}  // namespace skintest
