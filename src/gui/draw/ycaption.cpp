// What of the caption needs the drawer, the images and rich text: measuring, painting, the
// markup and the description reader (its data and handles are the plug-in core's,
// plugin/ycaption.cpp).
#include "plugin/ycaption.h"

#include <algorithm>

#include "core/yformatter.h"
#include "core/ykeywordtable.h"
#include "core/yvariant.h"
#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/yalphamask.h"
#include "gui/image/ybitmap.h"
#include "gui/image/yfont.h"
#include "gui/richtext/yrichtext.h"
#include "io/yxmlitem.h"
#include "plugin/yiconnames.h"

namespace {

// The order matters, because Paint reads the index as bits: 1 left, 2 right, 4 top, 8 bottom, so
// "right,bottom" is 10. The entries with a leading dash fill 3 and 7, where left and right would
// both be set; removing them would shift the names after them.
constexpr const char* kAlignmentNames[] = {
    "center,center", "left,center", "right,center", "-left,right,center", "center,top",
    "left,top",      "right,top",   "-left,right,top", "center,bottom", "left,bottom",
    "right,bottom"};
// The index becomes the fontId handed to the drawer's GetFont, so an unknown name ends as
// "normal".
constexpr const char* kFontNames[] = {"normal", "bold",   "italic", "small",
                                      "large1", "large2", "large3", "large4"};
constexpr const char* kBitmapNames[] = {"yes", "no", "notice", "question", "exclamation"};

// Unknown and empty names give 0, never an error.
template <typename Table>
int32_t FindOrZero(Table& table, const YString& name) {
  return std::max(0, table.Find(name));
}

// The deleter that Owned attaches to a rich text, paired with a function that clones one. Both
// need the complete YRichText type, which is included here.
const YRichTextOwner kRichTextOwner{
    [](const YRichText& source) { return new YRichText(source); },
    [](YRichText* text) { delete text; }};

// Hands the same object over to a pointer with the other deleter, without a copy; null stays null.
std::unique_ptr<YRichText, YRichTextOwner> Owned(std::unique_ptr<YRichText> text) {
  return std::unique_ptr<YRichText, YRichTextOwner>(text.release(), kRichTextOwner);
}

}  // namespace

// The bitmap wins when both are set; null means there is nothing to draw, which measuring and
// painting both test for.
const YBitmapBase* YCaptionIcon::Image() const {
  if (bitmap != nullptr) return bitmap;
  return mask;
}

// ownedIcon keeps the bitmap alive while SetIconBitmap receives the plain pointer. The move must
// come first, since the pointer is then read from ownedIcon.
void YCaption::SetOwnedIcon(std::unique_ptr<YBitmap> bitmap) {
  ownedIcon = std::move(bitmap);
  SetIconBitmap(ownedIcon.get());
}

void YCaption::SetRichTextMarkup(const YString& markup) {
  // Read before Reset, so the setting the caption had at the time of the call decides whether the
  // new rich text is a single line.
  const bool singleLine = (textFlags & 0x10) != 0;
  Reset();
  options |= kRichText;
  richText = Owned(std::make_unique<YRichText>(singleLine));
  richText->SetMarkup(markup);
}

void YCaption::SetRichText(std::unique_ptr<YRichText> newRichText) {
  Reset();
  options |= kRichText;
  richText = Owned(std::move(newRichText));
}

int32_t YCaption::GetBorderX(YDrawer& drawer) const {
  // Metrics 2 and 3 are the drawer's default borders, used unless the caption fixes its own. The
  // two axes are decided separately.
  return (options & kFixedBorderX) ? borderX : drawer.GetMetric(2);
}

int32_t YCaption::GetBorderY(YDrawer& drawer) const {
  return (options & kFixedBorderY) ? borderY : drawer.GetMetric(3);
}

// Fills the caption from the attributes of a description; an absent attribute leaves its setting
// alone. Rich text under "stml" excludes "text", "icon" and "bitmap", and "icon" excludes
// "bitmap". Content comes first because SetRichTextMarkup calls Reset, which must not run after
// the font, alignment and borders are read.
void YCaption::ReadXml(const YXmlItem& item) {
  static YKeywordTable alignments(kAlignmentNames);
  static YKeywordTable fonts(kFontNames);
  static YKeywordTable bitmaps(kBitmapNames);
  const auto textOf = [&item](const YHashedName& key, YString& out) {
    // GetAttribute takes no key and returns what the preceding HasAttribute found, so the two
    // calls must stay together, here and for the borders below.
    if (!item.HasAttribute(key)) return false;
    out = item.GetAttribute().ToString();
    return true;
  };
  YString value;
  if (textOf("stml", value)) {
    SetRichTextMarkup(value);
  } else {
    if (textOf("text", value)) SetText(value);
    if (textOf("icon", value)) {
      SetStandardIcon(std::max(0, FindIconName(value)));
    } else if (textOf("bitmap", value)) {
      SetStandardBitmap(FindOrZero(bitmaps, value));
    }
  }
  if (textOf("font", value)) fontId = FindOrZero(fonts, value);
  if (textOf("alignment", value)) {
    alignment = static_cast<uint8_t>(FindOrZero(alignments, value));
  }
  // A description that gives a border means it: the value is used, not left beside the
  // style's metric.
  if (item.HasAttribute("borderx")) {
    borderX = item.GetAttribute().ToInt16();
    options |= kFixedBorderX;
  }
  if (item.HasAttribute("bordery")) {
    borderY = item.GetAttribute().ToInt16();
    options |= kFixedBorderY;
  }
  // GetSpacing takes the larger of this and the drawer's metric, so the value can widen the gap
  // but not narrow it.
  if (item.HasAttribute("spacebetweentextandbitmap")) iconSpacing = item.GetAttribute().ToInt();
}

void YCaption::PrepareDisplayText(YString& displayText) {
  // Each " # " shrinks to one space, so "a # b" shows as "a b". The search resumes behind the
  // inserted space, which is not matched again: "a # # b" becomes "a # b".
  for (int32_t i = displayText.Find(" # "); i >= 0; i = displayText.Find(" # ", i + 1)) {
    displayText.ReplaceRange(i, 3, " ");
  }
}

// A callback replaces the stored text altogether. The marks are removed from the copy, so the
// stored text keeps them.
YString YCaption::GetDisplayText(const YCaptionHandle& handle) const {
  YString out;
  if (textCallback != nullptr) {
    textCallback(out, handle);
  } else {
    out = text;
  }
  PrepareDisplayText(out);
  return out;
}

// Resolves the icon anew on each call, so a callback may run several times while a caption is
// measured and painted. At most one of bitmap and mask gets set; an unknown kind or missing
// callback gives an icon without an image.
YCaptionIcon YCaption::GetIconImage(const YCaptionHandle& handle, YDrawer& drawer) const {
  YCaptionIcon icon;
  switch (iconKind) {
    case kIconBitmap:
      icon.bitmap = iconBitmap;
      break;
    case kIconMask:
      icon.mask = iconMask;
      break;
    case kIconStandard:
      icon.mask = drawer.GetIcon(iconId);
      break;
    case kIconStandardBitmap:
      icon.bitmap = drawer.GetBitmap(iconId);
      break;
    case kIconCallback:
      if (iconCallback != nullptr) icon.bitmap = iconCallback(handle);
      break;
    default:
      break;
  }
  return icon;
}

namespace {

// Images that do not follow the display keep their pixel size. The others are scaled and divided
// by their own density: if ScaleX doubles, 32 pixels at density 2 give 64 / 2 = 32. A density of 0
// counts as 1, which avoids dividing by zero.
YSize ScaledSize(YDrawer& drawer, const YBitmapBase& image) {
  if ((image.flags & YBitmapBase::kScaledWithDisplay) == 0) return image.GetSize();
  const int32_t density = std::max<int32_t>(1, image.density);
  return {drawer.ScaleX(image.GetWidth()) / density, drawer.ScaleY(image.GetHeight()) / density};
}

}  // namespace

void YCaption::GetIconSize(const YCaptionHandle& handle, YDrawer& drawer, int32_t& width,
                           int32_t& height) const {
  // A size of 0 by 0 is how the callers learn that there is no icon, and they then leave out the
  // spacing.
  width = height = 0;
  if ((options & kIcon) == 0) return;
  const YBitmapBase* image = GetIconImage(handle, drawer).Image();
  if (image == nullptr) return;
  const YSize size = ScaledSize(drawer, *image);
  width = size.width;
  height = size.height;
}

int32_t YCaption::GetSpacing(YDrawer& drawer) const {
  // The comparison serves as the metric index: 0 for the gap beside an icon, 1 for the gap above
  // or below it.
  const int32_t metric = drawer.GetMetric(iconPosition == kIconBelow || iconPosition == kIconAbove);
  return std::max(metric, iconSpacing);
}

// Works in four steps: mix the colours, place the content by its measured size, clip to rect, then
// draw the first kind set among custom, rich text, text and icon. An alignment passed in replaces
// the caption's own for this call only.
void YCaption::Paint(const YCaptionHandle& handle, YDrawer& drawer, YRect rect,
                     const uint8_t* alignmentOverride, uint8_t alpha) {
  const int32_t bx = GetBorderX(drawer), by = GetBorderY(drawer);
  YColor colour = colorIndex == -1 ? fixedColor : drawer.GetColor(colorIndex);
  // Multiplies the colour's own alpha, textAlpha and alpha. Adding 1 before each division by 256
  // keeps 255 neutral: with textAlpha 128 and the others 255, the steps give 128 and then 129 *
  // 255 / 256 = 128.
  const uint32_t a = ((((colour >> 24) + 1) * textAlpha) / 256 + 1) * alpha / 256;
  colour = (colour & 0x00FFFFFFu) | (a << 24);
  const auto paintIconAlpha = static_cast<uint8_t>(((alpha + 1) * iconAlpha) / 256);
  YFont* font = drawer.GetFont(fontId);
  const uint8_t align = alignmentOverride != nullptr ? *alignmentOverride : alignment;
  YRect content = rect;
  // 5 is left and top, where the content starts at the corner of rect anyway, so measuring is
  // spared.
  if (align != 5) {
    const int32_t w = rect.right - rect.left + 1;
    const int32_t h = GetHeightForWidth(handle, drawer, w, nullptr);
    const int32_t nw = GetWidthForHeight(handle, drawer, h);
    // A custom caption painted by a callback measures 0 and therefore keeps the whole rectangle.
    if (h > 0 && nw > 0) {
      // Without the left bit the content moves right or to the middle. In a rect from 0 to 99 with
      // a needed width of 40, right alignment starts at 60, and centring covers 30 to 69. Rows
      // follow the same scheme with bits 4 and 8.
      if ((align & 1) == 0) {
        const int32_t width = std::min(nw, w);
        if (align & 2) {
          content.left = rect.right + 1 - width;
        } else {
          content.left = rect.left + (w - width) / 2;
          content.right = content.left + width - 1;
        }
      }
      if ((align & 4) == 0) {
        const int32_t rh = rect.bottom - rect.top + 1;
        const int32_t height = std::min(h, rh);
        if (align & 8) {
          content.top = rect.bottom - height + 1;
        } else {
          content.top = rect.top + (rh - height) / 2;
          content.bottom = content.top + height - 1;
        }
      }
    }
  }
  // The measured sizes include the borders, so they come off only after the placement.
  content.left += bx;
  content.right -= bx;
  content.top += by;
  content.bottom -= by;
  // Declared for the rest of the function: its destructor restores the clip on every return below
  // and when a callback throws.
  const YClipGuard clip(drawer, rect, true);
  if (clip.IsEmpty()) return;
  const YBlendMode mode = YBlendMode::AlphaBlend;
  if (options & kCustom) {
    if (paintCallback != nullptr) {
      paintCallback(handle, drawer, content, static_cast<uint8_t>(colour >> 24));
    } else if (painter != nullptr) {
      painter->Paint(handle, drawer, content, static_cast<uint8_t>(colour >> 24));
    }
  } else if (options & kRichText) {
    // Rich text gets the mixed colour only when the caption has a fixed one, and 0 when the colour
    // comes from an index.
    if (richText) richText->Paint(drawer, content, false, fontId, colorIndex == -1 ? colour : 0);
  } else if (options & kText) {
    const YString shown = GetDisplayText(handle);
    const YCaptionIcon icon =
        (options & kIcon) ? GetIconImage(handle, drawer) : YCaptionIcon{};
    if (icon.Image() == nullptr) {
      YDrawer::AlignedTextOut(drawer, font, content, shown, textFlags, colour, mode);
      return;
    }
    const YSize size = ScaledSize(drawer, *icon.Image());
    const int32_t iw = size.width, ih = size.height;
    const int32_t s = GetSpacing(drawer);
    YRect t = content, i = content;
    // Splits the content between text and icon with the spacing in between. For content 0 to 99,
    // icon width 16 and spacing 4, a right icon takes 84 to 99 and the text ends at 79. The icon
    // keeps the full extent of the other axis, where iconAlignment places it.
    switch (iconPosition) {
      case kIconRight:
        t.right = content.right - iw - s;
        i.left = content.right - iw + 1;
        break;
      case kIconLeft:
        t.left = content.left + iw + s;
        i.right = content.left + iw - 1;
        break;
      case kIconBelow:
        t.bottom = content.bottom - ih - s;
        i.top = content.bottom - ih + 1;
        break;
      case kIconAbove:
        t.top = content.top + ih + s;
        i.bottom = content.top + ih - 1;
        break;
      default:
        return;
    }
    YDrawer::AlignedTextOut(drawer, font, t, shown, textFlags, colour, mode);
    PaintIcon(drawer, i, icon, iconAlignment, paintIconAlpha, mode);
  } else if (options & kIcon) {
    PaintIcon(drawer, content, YSharedCaption::GetIcon(handle, drawer), iconAlignment,
              paintIconAlpha, mode);
  }
}

// Masks are tinted with the icon colour, falling back to the same fixedColor as the text; bitmaps
// keep their colours and are faded by the alpha of drawer colour 1. The source is the whole image,
// while the scaled size is passed as the size to draw.
void YCaption::PaintIcon(YDrawer& drawer, YRect rect, const YCaptionIcon& icon, uint8_t flags,
                         uint8_t alpha, YBlendMode mode) {
  const YBitmapBase* image = icon.Image();
  if (image == nullptr) return;
  const YSize size = ScaledSize(drawer, *image);
  const YRect source{0, 0, image->GetWidth() - 1, image->GetHeight() - 1};
  if (icon.mask != nullptr) {
    YColor colour = iconColorIndex == -1 ? fixedColor : drawer.GetColor(iconColorIndex);
    const uint32_t a = (alpha * ((colour >> 24) + 1)) / 256;
    colour = (colour & 0x00FFFFFFu) | (a << 24);
    drawer.PaintAlignedMask(rect, icon.mask, source, flags, colour, mode, size.width, size.height);
  } else {
    const auto a = static_cast<uint8_t>((alpha * ((drawer.GetColor(1) >> 24) + 1)) / 256);
    drawer.PaintAlignedBitmap(rect, icon.bitmap, source, flags, a, mode, size.width, size.height);
  }
}

YCaptionIcon YSharedCaption::GetIcon(const YCaptionHandle& handle, YDrawer& drawer) {
  const YCaption* caption = handle.Get();
  return caption != nullptr ? caption->GetIconImage(handle, drawer) : YCaptionIcon{};
}

namespace {

// Fills a fresh block; a failure on the way leaves the handle empty.
template <typename Fill>
void Build(YCaptionHandle& handle, Fill fill) {
  // Released before filling, so nothing of the former caption carries over. The former caption is
  // therefore gone even when filling fails and the exception reaches the caller.
  handle.Release();
  try {
    fill(handle.Edit());
  } catch (...) {
    handle.Release();
    throw;
  }
}

}  // namespace

void YSharedCaption::FromFormatter(YCaptionHandle& handle, const YFormatter& formatter,
                                   uint8_t flags) {
  Build(handle, [&](YCaption& c) {
    c.SetText(formatter.GetText());
    // Set after SetText, so the flags passed in are the ones that remain.
    c.textFlags = flags;
  });
}

void YSharedCaption::FromVariant(YCaptionHandle& handle, const YVariant& value, uint8_t flags) {
  Build(handle, [&](YCaption& c) {
    c.SetText(value.ToString());
    c.textFlags = flags;
  });
}

void YSharedCaption::FromRichText(YCaptionHandle& handle, std::unique_ptr<YRichText> richText) {
  // The caption takes over the rich text; if filling fails before the move, the parameter still
  // owns it and frees it.
  Build(handle, [&](YCaption& c) { c.SetRichText(std::move(richText)); });
}

namespace {

YString Borrowed(const char* text) {
  YString out;
  out.SetLiteral(text);
  return out;
}

}  // namespace

void MakeTextCaption(YCaptionHandle& handle, const char* text, uint8_t flags) {
  Build(handle, [&](YCaption& c) {
    c.SetText(Borrowed(text));
    c.textFlags = flags;
  });
}

void MakeIconCaption(YCaptionHandle& handle, int32_t iconId, uint8_t iconAlignment) {
  Build(handle, [&](YCaption& c) {
    c.SetStandardIcon(iconId);
    c.iconAlignment = iconAlignment;
  });
}

void MakeStyledTextCaption(YCaptionHandle& handle, const char* text, int32_t iconId,
                           int32_t iconPosition) {
  Build(handle, [&](YCaption& c) {
    c.SetText(Borrowed(text));
    c.SetStandardIcon(iconId);
    c.iconPosition = iconPosition;
  });
}

void MakeBitmapCaption(YCaptionHandle& handle, YAlphaMask* mask, int32_t colorIndex,
                       uint8_t iconAlignment) {
  Build(handle, [&](YCaption& c) {
    c.SetIconCell(mask, colorIndex);
    c.iconAlignment = iconAlignment;
  });
}
