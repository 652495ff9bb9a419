#include "gui/draw/ycaption.h"

#include <algorithm>

#include "core/yformatter.h"
#include "core/ykeywordtable.h"
#include "core/yvariant.h"
#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/draw/yiconnames.h"
#include "gui/image/yalphamask.h"
#include "gui/image/ybitmap.h"
#include "gui/image/yfont.h"
#include "gui/richtext/yrichtext.h"
#include "io/yxmlitem.h"

namespace {

constexpr const char* kAlignmentNames[] = {
    "center,center", "left,center", "right,center", "-left,right,center", "center,top",
    "left,top",      "right,top",   "-left,right,top", "center,bottom", "left,bottom",
    "right,bottom"};
constexpr const char* kFontNames[] = {"normal", "bold",   "italic", "small",
                                      "large1", "large2", "large3", "large4"};
constexpr const char* kBitmapNames[] = {"yes", "no", "notice", "question", "exclamation"};

// Unknown and empty names give 0, never an error.
template <typename Table>
int32_t FindOrZero(Table& table, const YString& name) {
  return std::max(0, table.Find(name));
}

}  // namespace

YCaptionPainter::~YCaptionPainter() = default;

const YBitmapBase* YCaptionIcon::Image() const {
  if (bitmap != nullptr) return bitmap;
  return mask;
}

YCaption::YCaption() { Reset(); }

YCaption::YCaption(const YCaption& source)
    : options(source.options),
      text(source.text),
      textFlags(source.textFlags),
      textAlpha(source.textAlpha),
      colorIndex(source.colorIndex),
      fixedColor(source.fixedColor),
      textCallback(source.textCallback),
      fontId(source.fontId),
      iconAlignment(source.iconAlignment),
      iconAlpha(source.iconAlpha),
      iconColorIndex(source.iconColorIndex),
      iconKind(source.iconKind),
      iconBitmap(source.iconBitmap),
      iconMask(source.iconMask),
      iconId(source.iconId),
      iconCallback(source.iconCallback),
      iconPosition(source.iconPosition),
      iconSpacing(source.iconSpacing),
      paintCallback(source.paintCallback),
      borderX(source.borderX),
      borderY(source.borderY),
      alignment(source.alignment),
      ownedIcon(source.ownedIcon) {
  if (source.painter != nullptr) {
    painter = (options & kPainterOwned) ? source.painter->Clone() : source.painter;
  }
  if (source.richText) richText = std::make_unique<YRichText>(*source.richText);
}

YCaption::~YCaption() { DropPainter(); }

void YCaption::DropPainter() {
  if (painter != nullptr && (options & kPainterOwned)) delete painter;
  painter = nullptr;
}

void YCaption::Reset() {
  DropPainter();
  options = 0;
  text = YString();
  textFlags = 8;
  textAlpha = 255;
  colorIndex = 0;
  textCallback = nullptr;
  fontId = -1;
  iconAlignment = 0;
  iconAlpha = 255;
  iconColorIndex = 1;
  iconKind = kIconBitmap;
  iconBitmap = nullptr;
  iconMask = nullptr;
  iconId = 0;
  iconCallback = nullptr;
  iconPosition = kIconLeft;
  iconSpacing = 0;
  paintCallback = nullptr;
  richText.reset();
  ownedIcon.reset();
}

void YCaption::SetText(const YString& newText) {
  options |= kText;
  text = newText;
  textCallback = nullptr;
}

void YCaption::SetIconBitmap(YBitmap* bitmap) {
  iconKind = kIconBitmap;
  iconBitmap = bitmap;
  options |= kIcon;
}

void YCaption::SetIconCell(YAlphaMask* mask, int32_t newColorIndex) {
  iconKind = kIconMask;
  iconMask = mask;
  iconColorIndex = newColorIndex;
  options |= kIcon;
}

void YCaption::SetStandardIcon(int32_t id) {
  iconKind = kIconStandard;
  iconId = id;
  options |= kIcon;
}

void YCaption::SetStandardBitmap(int32_t id) {
  iconKind = kIconStandardBitmap;
  iconId = id;
  options |= kIcon;
}

void YCaption::SetOwnedIcon(std::unique_ptr<YBitmap> bitmap) {
  ownedIcon = std::move(bitmap);
  SetIconBitmap(ownedIcon.get());
}

void YCaption::SetRichTextMarkup(const YString& markup) {
  const bool singleLine = (textFlags & 0x10) != 0;
  Reset();
  options |= kRichText;
  richText = std::make_unique<YRichText>(singleLine);
  richText->SetMarkup(markup);
}

void YCaption::SetRichText(std::unique_ptr<YRichText> newRichText) {
  Reset();
  options |= kRichText;
  richText = std::move(newRichText);
}

void YCaption::SetPainter(YCaptionPainter* newPainter, bool owned) {
  DropPainter();
  painter = newPainter;
  options = static_cast<uint16_t>((options & ~kPainterOwned) | kCustom | (owned ? kPainterOwned : 0));
}

void YCaption::SetBorders(int32_t x, int32_t y) {
  options |= kFixedBorderX | kFixedBorderY;
  borderX = static_cast<int16_t>(x);
  borderY = static_cast<int16_t>(y);
}

int32_t YCaption::GetBorderX(YDrawer& drawer) const {
  return (options & kFixedBorderX) ? borderX : drawer.GetMetric(2);
}

int32_t YCaption::GetBorderY(YDrawer& drawer) const {
  return (options & kFixedBorderY) ? borderY : drawer.GetMetric(3);
}

void YCaption::ReadXml(const YXmlItem& item) {
  static YKeywordTable alignments(kAlignmentNames);
  static YKeywordTable fonts(kFontNames);
  static YKeywordTable bitmaps(kBitmapNames);
  const auto textOf = [&item](const YHashedName& key, YString& out) {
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
  if (item.HasAttribute("spacebetweentextandbitmap")) iconSpacing = item.GetAttribute().ToInt();
}

void YCaption::PrepareDisplayText(YString& displayText) {
  for (int32_t i = displayText.Find(" # "); i >= 0; i = displayText.Find(" # ", i + 1)) {
    displayText.ReplaceRange(i, 3, " ");
  }
}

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

YSize ScaledSize(YDrawer& drawer, const YBitmapBase& image) {
  if ((image.flags & YBitmapBase::kScaledWithDisplay) == 0) return image.GetSize();
  const int32_t density = std::max<int32_t>(1, image.density);
  return {drawer.ScaleX(image.GetWidth()) / density, drawer.ScaleY(image.GetHeight()) / density};
}

}  // namespace

void YCaption::GetIconSize(const YCaptionHandle& handle, YDrawer& drawer, int32_t& width,
                           int32_t& height) const {
  width = height = 0;
  if ((options & kIcon) == 0) return;
  const YBitmapBase* image = GetIconImage(handle, drawer).Image();
  if (image == nullptr) return;
  const YSize size = ScaledSize(drawer, *image);
  width = size.width;
  height = size.height;
}

int32_t YCaption::GetSpacing(YDrawer& drawer) const {
  const int32_t metric = drawer.GetMetric(iconPosition == kIconBelow || iconPosition == kIconAbove);
  return std::max(metric, iconSpacing);
}

void YCaption::Paint(const YCaptionHandle& handle, YDrawer& drawer, YRect rect,
                     const uint8_t* alignmentOverride, uint8_t alpha) {
  const int32_t bx = GetBorderX(drawer), by = GetBorderY(drawer);
  YColor colour = colorIndex == -1 ? fixedColor : drawer.GetColor(colorIndex);
  const uint32_t a = ((((colour >> 24) + 1) * textAlpha) / 256 + 1) * alpha / 256;
  colour = (colour & 0x00FFFFFFu) | (a << 24);
  const auto paintIconAlpha = static_cast<uint8_t>(((alpha + 1) * iconAlpha) / 256);
  YFont* font = drawer.GetFont(fontId);
  const uint8_t align = alignmentOverride != nullptr ? *alignmentOverride : alignment;
  YRect content = rect;
  if (align != 5) {
    const int32_t w = rect.right - rect.left + 1;
    const int32_t h = GetHeightForWidth(handle, drawer, w, nullptr);
    const int32_t nw = GetWidthForHeight(handle, drawer, h);
    if (h > 0 && nw > 0) {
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
  content.left += bx;
  content.right -= bx;
  content.top += by;
  content.bottom -= by;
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

// ---- handles ----

YCaptionHandle::YCaptionHandle(const YString& captionText, uint8_t captionFlags) {
  YCaption& caption = Edit();
  caption.SetText(captionText);
  caption.textFlags = captionFlags;
}

YCaptionHandle::YCaptionHandle(const YCaptionHandle& other) noexcept : shared(other.shared) {
  if (shared != nullptr) shared->references.fetch_add(1, std::memory_order_relaxed);
}

YCaptionHandle& YCaptionHandle::operator=(const YCaptionHandle& other) noexcept {
  if (other.shared != nullptr) other.shared->references.fetch_add(1, std::memory_order_relaxed);
  Release();
  shared = other.shared;
  return *this;
}

YCaptionHandle& YCaptionHandle::operator=(YCaptionHandle&& other) noexcept {
  if (this != &other) {
    Release();
    shared = other.shared;
    other.shared = nullptr;
  }
  return *this;
}

YCaptionHandle::~YCaptionHandle() { Release(); }

void YCaptionHandle::Release() noexcept {
  if (shared == nullptr) return;
  if (shared->references.fetch_sub(1, std::memory_order_acq_rel) <= 1) delete shared;
  shared = nullptr;
}

YCaption& YCaptionHandle::Edit() {
  if (shared == nullptr) {
    shared = new YSharedCaption;
    shared->references.exchange(1, std::memory_order_acq_rel);
  } else if (shared->references.load(std::memory_order_acquire) >= 2) {
    auto* copy = new YSharedCaption{{0}, YCaption(shared->caption)};
    copy->references.exchange(1, std::memory_order_acq_rel);
    Release();
    shared = copy;
  }
  return shared->caption;
}

void YSharedCaption::GetText(const YCaptionHandle& handle, YString& out) {
  const YCaption* caption = handle.Get();
  if (caption == nullptr) {
    out = YString();
  } else if (caption->textCallback != nullptr) {
    caption->textCallback(out, handle);
  } else {
    out = caption->text;
  }
}

void YSharedCaption::SetText(YCaptionHandle& handle, const YString& text) {
  YCaption& caption = handle.Edit();
  caption.text = text;
  caption.options |= YCaption::kText;
}

YCaptionIcon YSharedCaption::GetIcon(const YCaptionHandle& handle, YDrawer& drawer) {
  const YCaption* caption = handle.Get();
  return caption != nullptr ? caption->GetIconImage(handle, drawer) : YCaptionIcon{};
}

namespace {

// Fills a fresh block; a failure on the way leaves the handle empty.
template <typename Fill>
void Build(YCaptionHandle& handle, Fill fill) {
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
