#pragma once
// The label that nearly every control shows: a text, a rich text or custom-painted content,
// optionally with an icon beside it, with its font, colours, borders and alignment. It
// measures and paints itself through any drawer, so it looks alike in every drawer. Controls
// hold captions through YCaptionHandle, a copy-on-write handle to a shared block.
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/ystring.h"
#include "plugin/ygeometry.h"

// The drawer's blend mode, declared without its values: the plug-in core builds this header
// without the drawer.
enum class YBlendMode : int32_t;

class YAlphaMask;
class YBitmap;
class YBitmapBase;
class YDrawer;
class YFormatter;
class YRichText;
class YVariant;
class YXmlItem;
struct YCaptionHandle;

// Content painted by an object of its own. Sizes exclude the caption's borders.
class YCaptionPainter {
 public:
  virtual ~YCaptionPainter();
  virtual YCaptionPainter* Clone() const = 0;
  virtual void Paint(const YCaptionHandle& handle, YDrawer& drawer, YRect rect, uint8_t alpha) = 0;
  virtual void GetPreferredSize(const YCaptionHandle& handle, YDrawer& drawer, int32_t& width,
                                int32_t& height) = 0;
  virtual bool DependsOnWidth(const YCaptionHandle& handle) = 0;
  virtual int32_t GetWidthForHeight(const YCaptionHandle& handle, YDrawer& drawer,
                                    int32_t height) = 0;
  virtual int32_t GetHeightForWidth(const YCaptionHandle& handle, YDrawer& drawer, int32_t width,
                                    int32_t* usedWidth) = 0;
  virtual int32_t GetWidth(const YCaptionHandle& handle, YDrawer& drawer) = 0;
  virtual int32_t GetHeight(const YCaptionHandle& handle, YDrawer& drawer) = 0;
};

// The image an icon kind yields: a bitmap, an alpha mask or nothing.
struct YCaptionIcon {
  YBitmap* bitmap = nullptr;
  YAlphaMask* mask = nullptr;
  const YBitmapBase* Image() const;
};

// How a caption's rich text is copied and destroyed: the GUI toolkit, which alone makes rich
// texts, hands its two functions along with each one, so that the plug-in core copies and
// drops captions without the rich-text code.
struct YRichTextOwner {
  YRichText* (*copy)(const YRichText& source) = nullptr;
  void (*destroy)(YRichText* text) = nullptr;
  void operator()(YRichText* text) const {
    if (text != nullptr) destroy(text);
  }
};

class YCaption {
 public:
  // Options.
  static constexpr uint16_t kText = 0x01;
  static constexpr uint16_t kIcon = 0x02;
  static constexpr uint16_t kCustom = 0x04;
  static constexpr uint16_t kRichText = 0x08;
  static constexpr uint16_t kPainterOwned = 0x10;
  static constexpr uint16_t kFixedBorderX = 0x20;
  static constexpr uint16_t kFixedBorderY = 0x40;

  // Icon kinds.
  static constexpr int32_t kIconBitmap = 0;
  static constexpr int32_t kIconMask = 1;
  static constexpr int32_t kIconStandard = 2;
  static constexpr int32_t kIconStandardBitmap = 3;
  static constexpr int32_t kIconCallback = 4;

  // Icon positions.
  static constexpr int32_t kIconRight = 0;
  static constexpr int32_t kIconLeft = 1;
  static constexpr int32_t kIconBelow = 2;
  static constexpr int32_t kIconAbove = 3;

  using TextCallback = void (*)(YString& text, const YCaptionHandle& handle);
  using IconCallback = YBitmap* (*)(const YCaptionHandle& handle);
  using PaintCallback = void (*)(const YCaptionHandle& handle, YDrawer& drawer, YRect rect,
                                 uint8_t alpha);

  YCaption();
  YCaption(const YCaption& source);
  YCaption& operator=(const YCaption&) = delete;
  virtual ~YCaption();

  // Back to an empty caption; the fixed colour, the fixed borders and the alignment stay.
  void Reset();
  void SetText(const YString& newText);
  void SetIconBitmap(YBitmap* bitmap);
  void SetIconCell(YAlphaMask* mask, int32_t colorIndex);
  void SetStandardIcon(int32_t id);
  void SetStandardBitmap(int32_t id);
  // Takes the bitmap over and shows it as the icon; copies of the caption share it, so it
  // lives as long as any caption shows it.
  void SetOwnedIcon(std::unique_ptr<YBitmap> bitmap);
  // Parses the markup into a new rich text; throws the reader's errors (the caption then
  // shows what was built up to the error).
  void SetRichTextMarkup(const YString& markup);
  // Takes the rich text over.
  void SetRichText(std::unique_ptr<YRichText> newRichText);
  // Takes the painter over when owned.
  void SetPainter(YCaptionPainter* newPainter, bool owned);
  void SetBorders(int32_t x, int32_t y);
  int32_t GetBorderX(YDrawer& drawer) const;
  int32_t GetBorderY(YDrawer& drawer) const;
  // Reads a description item's "stml", "text", "icon", "bitmap", "font", "alignment",
  // "borderx", "bordery" and "spacebetweentextandbitmap".
  void ReadXml(const YXmlItem& item);

  void Paint(const YCaptionHandle& handle, YDrawer& drawer, YRect rect,
             const uint8_t* alignmentOverride, uint8_t alpha);
  void PaintIcon(YDrawer& drawer, YRect rect, const YCaptionIcon& icon, uint8_t flags,
                 uint8_t alpha, YBlendMode mode);
  // Every " # " becomes one blank.
  static void PrepareDisplayText(YString& text);

  int32_t GetHeightForWidth(const YCaptionHandle& handle, YDrawer& drawer, int32_t width,
                            int32_t* usedWidth);
  int32_t GetWidthForHeight(const YCaptionHandle& handle, YDrawer& drawer, int32_t height);
  void GetPreferredSize(const YCaptionHandle& handle, YDrawer& drawer, int32_t& width,
                        int32_t& height);
  int32_t GetWidth(const YCaptionHandle& handle, YDrawer& drawer);
  int32_t GetHeight(const YCaptionHandle& handle, YDrawer& drawer);
  bool DependsOnWidth(const YCaptionHandle& handle);

  // The image of the icon kind; an empty answer without one.
  YCaptionIcon GetIconImage(const YCaptionHandle& handle, YDrawer& drawer) const;
  // The text painted and measured: the callback's or the caption's, " # " made one blank.
  YString GetDisplayText(const YCaptionHandle& handle) const;

  uint16_t options = 0;
  YString text;
  uint8_t textFlags = 8;
  uint8_t textAlpha = 255;
  int32_t colorIndex = 0;
  YColor fixedColor = 0xFFFFFFFFu;
  TextCallback textCallback = nullptr;
  int32_t fontId = -1;
  uint8_t iconAlignment = 0;
  uint8_t iconAlpha = 255;
  int32_t iconColorIndex = 1;
  int32_t iconKind = kIconBitmap;
  YBitmap* iconBitmap = nullptr;
  YAlphaMask* iconMask = nullptr;
  int32_t iconId = 0;
  IconCallback iconCallback = nullptr;
  int32_t iconPosition = kIconLeft;
  int32_t iconSpacing = 0;
  PaintCallback paintCallback = nullptr;
  YCaptionPainter* painter = nullptr;
  std::unique_ptr<YRichText, YRichTextOwner> richText;
  int16_t borderX = 0;
  int16_t borderY = 0;
  uint8_t alignment = 5;
  std::shared_ptr<YBitmap> ownedIcon;

 private:
  void DropPainter();
  // The icon's size as measured and painted: scaled with the display unless the image is
  // fixed in size; (0, 0) without option 0x02 or without an image.
  void GetIconSize(const YCaptionHandle& handle, YDrawer& drawer, int32_t& width,
                   int32_t& height) const;
  int32_t GetSpacing(YDrawer& drawer) const;
};

// The shared block: a reference count and the caption.
struct YSharedCaption {
  std::atomic<int32_t> references{0};
  YCaption caption;

  // The text callback's answer when there is one, else the caption's text; empty without a
  // block.
  static void GetText(const YCaptionHandle& handle, YString& out);
  // Copy on write, then the text with option 0x01; a text callback stays.
  static void SetText(YCaptionHandle& handle, const YString& text);
  // The icon image by the caption's icon kind; none without a block.
  static YCaptionIcon GetIcon(const YCaptionHandle& handle, YDrawer& drawer);
  static void FromFormatter(YCaptionHandle& handle, const YFormatter& formatter, uint8_t flags);
  static void FromVariant(YCaptionHandle& handle, const YVariant& value, uint8_t flags);
  static void FromRichText(YCaptionHandle& handle, std::unique_ptr<YRichText> richText);
};

struct YCaptionHandle {
  // The flags value objects use for their texts: single line, centred vertically.
  static constexpr uint8_t kValueFlags = 24;

  YCaptionHandle() = default;
  YCaptionHandle(const YString& captionText, uint8_t captionFlags);
  YCaptionHandle(const YCaptionHandle& other) noexcept;
  YCaptionHandle(YCaptionHandle&& other) noexcept : shared(other.shared) { other.shared = nullptr; }
  YCaptionHandle& operator=(const YCaptionHandle& other) noexcept;
  YCaptionHandle& operator=(YCaptionHandle&& other) noexcept;
  virtual ~YCaptionHandle();

  // Drops the reference; the last one destroys the caption.
  void Release() noexcept;
  // The caption to change: a block of this handle's own (made or copied when needed).
  YCaption& Edit();
  // The caption to read; null without a block.
  YCaption* Get() const { return shared ? &shared->caption : nullptr; }

  YSharedCaption* shared = nullptr;
};

// Builders: each gives the handle a new block of its own (its caption at alignment 5).
// The text is kept borrowed: callers pass literals.
void MakeTextCaption(YCaptionHandle& handle, const char* text, uint8_t flags);
void MakeIconCaption(YCaptionHandle& handle, int32_t iconId, uint8_t iconAlignment);
void MakeStyledTextCaption(YCaptionHandle& handle, const char* text, int32_t iconId,
                           int32_t iconPosition);
void MakeBitmapCaption(YCaptionHandle& handle, YAlphaMask* mask, int32_t colorIndex,
                       uint8_t iconAlignment);
