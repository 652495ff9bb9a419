#pragma once
// A caption made from a text, as value objects and menus hand it to the controls that draw
// it. The drawing side (fonts, layout, rich text) attaches to it when it draws.
#include <cstdint>

#include "core/ystring.h"

struct YCaptionHandle {
  // The flags value objects use for their texts.
  static constexpr uint32_t kValueFlags = 24;

  YCaptionHandle() = default;
  YCaptionHandle(const YString& captionText, uint32_t captionFlags)
      : text(captionText), flags(captionFlags) {}

  YString text;
  uint32_t flags = 0;
};
