// How a caption measures itself: every answer includes the borders, 2 bx on widths and 2 by
// on heights; a custom caption painted by a callback alone measures 0.
#include <algorithm>

#include "gui/draw/ydrawer.h"
#include "gui/image/yfont.h"
#include "gui/image/ytextlayout.h"
#include "gui/richtext/yrichtext.h"
#include "plugin/ycaption.h"

namespace {

// Passed by GetHeight as a width so large that the text has no need to wrap.
constexpr int32_t kUnbounded = 2147483645;

// Text cannot be measured without a face; the measuring methods then count the text as absent and
// use the icon alone.
bool HasFace(const YFont* font) { return font != nullptr && font->face != nullptr; }

bool Beside(int32_t position) {
  return position == YCaption::kIconRight || position == YCaption::kIconLeft;
}

// Drops the sign and rounds to the nearest pixel, so a height of -12 gives 12.
int32_t PixelSize(const YFont* font) {
  if (font == nullptr) return 0;
  const double h = font->height < 0 ? -font->height : font->height;
  return static_cast<int32_t>(h + 0.5);
}

}  // namespace

// Takes the borders off the width, measures the content inside and adds them again at the end.
// Paint feeds the result to GetWidthForHeight, so both must treat borders and spacing alike.
// usedWidth may be null; otherwise it receives the width the content really needs, borders
// included.
int32_t YCaption::GetHeightForWidth(const YCaptionHandle& handle, YDrawer& drawer, int32_t width,
                                    int32_t* usedWidth) {
  const int32_t bx = GetBorderX(drawer), by = GetBorderY(drawer);
  const int32_t iw = width - 2 * bx;
  int32_t used = 0, h = 0;
  if (options & kCustom) {
    if (paintCallback != nullptr || painter == nullptr) return 0;
    h = painter->GetHeightForWidth(handle, drawer, iw, usedWidth != nullptr ? &used : nullptr);
  } else if (options & kRichText) {
    if (richText) h = richText->GetHeightForWidth(drawer, iw, fontId, &used);
  } else {
    int32_t iconW = 0, iconH = 0;
    GetIconSize(handle, drawer, iconW, iconH);
    used = iconW;
    const YString shown = (options & kText) ? GetDisplayText(handle) : YString();
    YFont* font = drawer.GetFont(fontId);
    if (!shown.IsEmpty() && HasFace(font)) {
      YStringTextSource source(shown, font);
      int32_t widest = 0;
      if (iconW == 0 && iconH == 0) {
        h = YTextSource::MeasureHeight(source, iw, &widest, textFlags);
        used = widest;
      } else if (Beside(iconPosition)) {
        const int32_t s = GetSpacing(drawer);
        // Icon and gap narrow the room for text: width 120 with borders of 4, an icon of 16 and
        // spacing 4 leaves 112 - 16 - 4 = 92 for wrapping. The taller of the two sets the height.
        h = std::max(YTextSource::MeasureHeight(source, iw - iconW - s, &widest, textFlags), iconH);
        used += s + widest;
      } else {
        const int32_t s = GetSpacing(drawer);
        // An icon above or below leaves the text the full inner width, so heights add up and the
        // wider part sets the used width.
        h = YTextSource::MeasureHeight(source, iw, &widest, textFlags) + s + iconH;
        used = std::max(used, widest);
      }
    } else {
      h = iconH;
    }
  }
  if (usedWidth != nullptr) *usedWidth = used + 2 * bx;
  return h + 2 * by;
}

// The counterpart of GetHeightForWidth: finds the width at which the content fits the given
// height, which includes the borders.
int32_t YCaption::GetWidthForHeight(const YCaptionHandle& handle, YDrawer& drawer,
                                    int32_t height) {
  const int32_t bx = GetBorderX(drawer), by = GetBorderY(drawer);
  const int32_t ih = height - 2 * by;
  int32_t w = 0;
  if (options & kCustom) {
    if (paintCallback != nullptr || painter == nullptr) return 0;
    w = painter->GetWidthForHeight(handle, drawer, ih);
  } else if (options & kRichText) {
    if (richText) w = richText->GetWidthForHeight(drawer, ih, fontId);
  } else {
    int32_t iconW = 0, iconH = 0;
    GetIconSize(handle, drawer, iconW, iconH);
    const YString shown = (options & kText) ? GetDisplayText(handle) : YString();
    YFont* font = drawer.GetFont(fontId);
    if (shown.IsEmpty() || !HasFace(font)) {
      w = iconW;
    } else {
      YStringTextSource source(shown, font);
      if (iconW == 0 && iconH == 0) {
        w = YTextSource::MeasureWidthForHeight(source, ih, textFlags);
      } else if (Beside(iconPosition)) {
        w = GetSpacing(drawer) + iconW + YTextSource::MeasureWidthForHeight(source, ih, textFlags);
      } else {
        // A stacked icon uses up height first: 60 with borders of 2, an icon of 16 and spacing 4
        // leaves 36 for the text.
        const int32_t t =
            YTextSource::MeasureWidthForHeight(source, ih - iconH - GetSpacing(drawer), textFlags);
        w = std::max(iconW, t);
      }
    }
  }
  return w + 2 * bx;
}

// The natural size, with no limit given from outside.
void YCaption::GetPreferredSize(const YCaptionHandle& handle, YDrawer& drawer, int32_t& width,
                                int32_t& height) {
  width = height = 0;
  if (options & kCustom) {
    if (paintCallback == nullptr && painter != nullptr) {
      painter->GetPreferredSize(handle, drawer, width, height);
    }
  } else if (options & kRichText) {
    if (richText) {
      // The height comes first, because the width is then asked for at exactly that height.
      height = richText->GetMinimalHeight(drawer, fontId);
      width = richText->GetWidthForHeight(drawer, height, fontId);
    }
  } else if (options & kText) {
    int32_t iconW = 0, iconH = 0;
    GetIconSize(handle, drawer, iconW, iconH);
    YFont* font = drawer.GetFont(fontId);
    const YString shown = GetDisplayText(handle);
    // Empty text still reserves the height of one line, so a caption does not collapse while it
    // has nothing to show. Text that is present but has no usable font counts as 0 by 0.
    YSize t{0, PixelSize(font)};
    if (!shown.IsEmpty()) t = HasFace(font) ? font->GetTextSize(shown) : YSize{0, 0};
    if (iconW == 0 && iconH == 0) {
      width = t.width;
      height = t.height;
    } else if (Beside(iconPosition)) {
      width = iconW + t.width + GetSpacing(drawer);
      height = std::max(iconH, t.height);
    } else {
      width = std::max(iconW, t.width);
      height = iconH + t.height + GetSpacing(drawer);
    }
  } else if (options & kIcon) {
    GetIconSize(handle, drawer, width, height);
  }
  // A width of 0 stays 0 so that it still means no content, while the height gets its borders
  // regardless: an empty result with by = 2 is 0 by 4.
  if (width > 0) width += 2 * GetBorderX(drawer);
  height += 2 * GetBorderY(drawer);
}

// Rich text answers with its minimal width; plain text is measured as a whole and set beside or
// under the icon.
int32_t YCaption::GetWidth(const YCaptionHandle& handle, YDrawer& drawer) {
  const int32_t bx = GetBorderX(drawer);
  int32_t w = 0;
  if (options & kCustom) {
    if (paintCallback != nullptr || painter == nullptr) return 0;
    w = painter->GetWidth(handle, drawer);
  } else if (options & kRichText) {
    if (richText) w = richText->GetMinimalWidth(drawer, fontId);
  } else {
    int32_t iconW = 0, iconH = 0;
    GetIconSize(handle, drawer, iconW, iconH);
    w = iconW;
    const YString shown = (options & kText) ? GetDisplayText(handle) : YString();
    YFont* font = drawer.GetFont(fontId);
    if (!shown.IsEmpty() && HasFace(font)) {
      YStringTextSource source(shown, font);
      // The single line flag is masked out, so it has no influence on this width.
      const int32_t c =
          YTextSource::MeasureWidth(source, textFlags & ~YTextLayout::kSingleLine);
      const bool hasIcon = iconW != 0 || iconH != 0;
      if (hasIcon && !Beside(iconPosition)) {
        w = std::max(iconW, c);
      } else {
        // The gap counts only when there is an icon; without one, iconW is 0 and the text stands
        // alone.
        w = iconW + c + (hasIcon ? std::max(drawer.GetMetric(0), iconSpacing) : 0);
      }
    }
  }
  return w + 2 * bx;
}

// Unlike GetHeightForWidth, this takes no width: the text is measured practically unbounded and
// with flags 0, so textFlags do not affect the result.
int32_t YCaption::GetHeight(const YCaptionHandle& handle, YDrawer& drawer) {
  const int32_t by = GetBorderY(drawer);
  int32_t h = 0;
  if (options & kCustom) {
    if (paintCallback != nullptr || painter == nullptr) return 0;
    h = painter->GetHeight(handle, drawer);
  } else if (options & kRichText) {
    if (richText) h = richText->GetMinimalHeight(drawer, fontId);
  } else {
    int32_t iconW = 0, iconH = 0;
    GetIconSize(handle, drawer, iconW, iconH);
    h = iconH;
    const YString shown = (options & kText) ? GetDisplayText(handle) : YString();
    YFont* font = drawer.GetFont(fontId);
    if (!shown.IsEmpty() && HasFace(font)) {
      YStringTextSource source(shown, font);
      const int32_t c = YTextSource::MeasureHeight(source, kUnbounded, nullptr, 0);
      const bool hasIcon = iconW != 0 || iconH != 0;
      if (hasIcon && !Beside(iconPosition)) {
        // Stacked parts add up with the vertical gap, metric 1 or iconSpacing if larger; side by
        // side, the taller one decides.
        h = iconH + c + std::max(drawer.GetMetric(1), iconSpacing);
      } else {
        h = std::max(iconH, c);
      }
    }
  }
  return h + 2 * by;
}

// Tells whether another width can change the height. A callback caption says no, in line with its
// fixed measure of 0; plain text says yes unless it is a single line, and an icon alone says no.
bool YCaption::DependsOnWidth(const YCaptionHandle& handle) {
  if (options & kCustom) {
    return paintCallback == nullptr && painter != nullptr && painter->DependsOnWidth(handle);
  }
  if (options & kRichText) return richText && richText->IsWidthDependent();
  if (options & kText) return (textFlags & YTextLayout::kSingleLine) == 0;
  return false;
}
