// The caption's data and its handles: what the plug-in core's values make and pass on (a
// text with its flags) builds here without the drawer. Measuring, painting, markup and the
// description reader are the GUI toolkit's (gui/draw/ycaption.cpp).
#include "plugin/ycaption.h"

// Keeps a label's content in reference-counted blocks that handles share until one of them writes.
// Copying a handle raises the count, Release lowers it and deletes the block with the last
// reference, and Edit gives the handle a block of its own before a change. Copying a caption, as
// Edit does for a shared block, duplicates an owned painter and the rich text but passes borrowed
// pointers on. The kPainterOwned bit decides whether a painter is deleted, so it must change
// together with the painter.
YCaptionPainter::~YCaptionPainter() = default;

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
    // A clone keeps two captions from deleting the same painter; a borrowed one has to outlive
    // both.
    painter = (options & kPainterOwned) ? source.painter->Clone() : source.painter;
  }
  if (source.richText) {
    // The deleter also carries the copy function, so the new rich text gets the same owner and can
    // itself be copied and destroyed.
    const YRichTextOwner& owner = source.richText.get_deleter();
    richText = std::unique_ptr<YRichText, YRichTextOwner>(owner.copy(*source.richText), owner);
  }
}

YCaption::~YCaption() { DropPainter(); }

void YCaption::DropPainter() {
  if (painter != nullptr && (options & kPainterOwned)) delete painter;
  painter = nullptr;
}

void YCaption::Reset() {
  // Must precede clearing options: without the owned bit the painter would leak.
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
  // GetText prefers a callback to the text, so one left set would hide the new text.
  textCallback = nullptr;
}

void YCaption::SetIconBitmap(YBitmap* bitmap) {
  iconKind = kIconBitmap;
  // Borrowed: the destructor leaves it alone, and copies of the caption point to the same bitmap.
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

void YCaption::SetPainter(YCaptionPainter* newPainter, bool owned) {
  DropPainter();
  painter = newPainter;
  // The old owned bit is masked out first: options 0x11 with a borrowed painter become 0x05.
  options = static_cast<uint16_t>((options & ~kPainterOwned) | kCustom | (owned ? kPainterOwned : 0));
}

void YCaption::SetBorders(int32_t x, int32_t y) {
  options |= kFixedBorderX | kFixedBorderY;
  // Stored in 16 bits, so borders must lie within -32768 to 32767.
  borderX = static_cast<int16_t>(x);
  borderY = static_cast<int16_t>(y);
}

// ---- handles ----

YCaptionHandle::YCaptionHandle(const YString& captionText, uint8_t captionFlags) {
  YCaption& caption = Edit();
  caption.SetText(captionText);
  caption.textFlags = captionFlags;
}

YCaptionHandle::YCaptionHandle(const YCaptionHandle& other) noexcept : shared(other.shared) {
  // Relaxed order is enough, since the other handle's own reference keeps the block alive
  // meanwhile.
  if (shared != nullptr) shared->references.fetch_add(1, std::memory_order_relaxed);
}

YCaptionHandle& YCaptionHandle::operator=(const YCaptionHandle& other) noexcept {
  if (other.shared != nullptr) other.shared->references.fetch_add(1, std::memory_order_relaxed);
  Release();
  shared = other.shared;
  return *this;
}

YCaptionHandle& YCaptionHandle::operator=(YCaptionHandle&& other) noexcept {
  // Moving a handle onto itself would otherwise release its block and leave it empty.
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
  // fetch_sub returns the count before the decrement: 2 leaves the block to the other handle, 1
  // means this was the last.
  if (shared->references.fetch_sub(1, std::memory_order_acq_rel) <= 1) delete shared;
  shared = nullptr;
}

// Don't keep the returned reference across a copy of this handle: the copy shares the block, and
// later writes would show in both.
YCaption& YCaptionHandle::Edit() {
  if (shared == nullptr) {
    shared = new YSharedCaption;
    shared->references.exchange(1, std::memory_order_acq_rel);
  } else if (shared->references.load(std::memory_order_acquire) >= 2) {
    // Copied before Release, while this handle's reference still holds the source block.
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
