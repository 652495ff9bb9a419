#pragma once
// Rich text: a small tag markup ("<b>", "<cred>", "<p>", "<tr><td>", "<img icon=...>", tag
// sets) parsed into a tree of elements that measure themselves for a width, lay out for a
// rectangle and paint through a drawer. Captions, menu rows, message and help texts use it.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ystring.h"
#include "gui/image/ybitmap.h"
#include "io/yxmltext.h"
#include "plugin/ygeometry.h"

class YAlphaMask;
class YBitmap;
class YDrawer;
class YRichText;

// A size attribute: pixels (scaled with the display), a percentage of the room given, or a
// style metric.
struct YRichTextSize {
  static constexpr uint8_t kPixels = 0;
  static constexpr uint8_t kPercent = 1;
  static constexpr uint8_t kMetric = 2;
  uint8_t mode = kPixels;
  int32_t number = 0;
  int32_t metric = 0;
  // Given: a nonzero number, or a metric.
  bool IsGiven() const { return number != 0 || mode == kMetric; }
};

// "123" pixels, "50%" percent, a style metric name, "" 0 pixels.
YRichTextSize ParseSizeValue(const YString& text);

// What a measuring or painting call brings: the document (for its image table), the drawer,
// and the font and colour of text that nothing else styles.
struct YRichTextPaintContext {
  YRichText* document = nullptr;
  YDrawer* drawer = nullptr;
  int32_t font = 0;
  YColor colour = 0;
};

class YRichTextItem {
 public:
  YRichTextItem() = default;
  YRichTextItem(const YRichTextItem&) = default;
  YRichTextItem& operator=(const YRichTextItem&) = delete;
  virtual ~YRichTextItem();
  virtual std::unique_ptr<YRichTextItem> Clone() const = 0;
  virtual int32_t Layout(YRichTextPaintContext& context, int32_t width, int32_t height);
  virtual int32_t GetHeightForWidth(YRichTextPaintContext& context, int32_t width,
                                    int32_t& usedWidth);
  virtual int32_t GetMinimalWidth(YRichTextPaintContext& context);
  virtual int32_t GetMinimalHeight(YRichTextPaintContext& context);
  virtual void Paint(YRichTextPaintContext& context, YRect rect, bool selected);
  virtual bool IsWidthDependent();

  // Paints the background and n frame rings at the frame alpha; returns the selected flag
  // for the contents.
  bool PaintBackground(YRichTextPaintContext& context, YRect rect, bool selected, int32_t n,
                       uint8_t frameAlpha);

  int32_t height = 0;
  bool invert = false;
  uint8_t fillAlpha = 0;
  YColor fillColour = 0x00FFFFFFu;
};

// The colour a background fades to: lighter for a dark colour, darker for a light one.
YColor CompanionColour(YColor colour);
// The colour that reads over a selection highlight of the colour.
YColor ContrastColour(YColor colour);
// The background gradient: top half from the colour to its companion, bottom half back.
void FillBlock(YDrawer& drawer, YRect rect, YColor colour);

// Children stacked from top to bottom.
class YRichTextElement : public YRichTextItem {
 public:
  YRichTextElement() = default;
  YRichTextElement(const YRichTextElement& source);
  std::unique_ptr<YRichTextItem> Clone() const override;
  int32_t Layout(YRichTextPaintContext& context, int32_t width, int32_t height) override;
  int32_t GetHeightForWidth(YRichTextPaintContext& context, int32_t width,
                            int32_t& usedWidth) override;
  int32_t GetMinimalWidth(YRichTextPaintContext& context) override;
  int32_t GetMinimalHeight(YRichTextPaintContext& context) override;
  void Paint(YRichTextPaintContext& context, YRect rect, bool selected) override;
  bool IsWidthDependent() override;

  // The children in order, each into a strip as high as its stored height.
  void PaintChildren(YRichTextPaintContext& context, YRect rect, int32_t top, bool selected);

  std::vector<std::unique_ptr<YRichTextItem>> children;
};

class YRichTextBox : public YRichTextItem {
 public:
  int32_t Layout(YRichTextPaintContext& context, int32_t width, int32_t height) override;
  int32_t GetHeightForWidth(YRichTextPaintContext& context, int32_t width,
                            int32_t& usedWidth) override;
  int32_t GetMinimalWidth(YRichTextPaintContext& context) override;
  int32_t GetMinimalHeight(YRichTextPaintContext& context) override;
  void Paint(YRichTextPaintContext& context, YRect rect, bool selected) override;
  bool IsWidthDependent() override { return false; }
  virtual YSize GetOwnSize(YRichTextPaintContext& context) = 0;
  virtual void PaintOwn(YRichTextPaintContext& context, YRect rect, bool selected) = 0;

  YRichTextSize width;
  YRichTextSize boxHeight;
  uint8_t align = 0;   // 0 left, 1 centre, 2 right
  uint8_t valign = 1;  // 0 top, 1 centre, 2 bottom
};

class YRichTextImage : public YRichTextBox {
 public:
  static constexpr int32_t kTable = 0;
  static constexpr int32_t kIcon = 1;
  static constexpr int32_t kBitmap = 2;
  std::unique_ptr<YRichTextItem> Clone() const override;
  YSize GetOwnSize(YRichTextPaintContext& context) override;
  void PaintOwn(YRichTextPaintContext& context, YRect rect, bool selected) override;

  int32_t kind = kTable;
  int32_t code = 0;
};

class YRichTextHLine : public YRichTextBox {
 public:
  YRichTextHLine();
  std::unique_ptr<YRichTextItem> Clone() const override;
  YSize GetOwnSize(YRichTextPaintContext& context) override;
  void PaintOwn(YRichTextPaintContext& context, YRect rect, bool selected) override;

  int32_t thickness = 1;
  int32_t colourNumber = 1;
  uint8_t lineAlpha = 200;
  int32_t hspace = 6;
  int32_t vspace = 6;
};

class YRichTextRectangle : public YRichTextBox {
 public:
  std::unique_ptr<YRichTextItem> Clone() const override;
  YSize GetOwnSize(YRichTextPaintContext&) override { return {1, 1}; }
  void PaintOwn(YRichTextPaintContext& context, YRect rect, bool selected) override;

  YColor colour = 0xFFFF0000u;
  YColor borderColour = 0x00FFFFFFu;
};

class YRichTextIndicator : public YRichTextBox {
 public:
  std::unique_ptr<YRichTextItem> Clone() const override;
  YSize GetOwnSize(YRichTextPaintContext&) override { return {1, 1}; }
  void PaintOwn(YRichTextPaintContext& context, YRect rect, bool selected) override;

  YColor colour = 0xFFFF0000u;
  YColor borderColour = 0xFF000000u;
  double value = 0.0;
  double minimum = 0.0;
  double maximum = 1.0;
  double middle = 0.0;
};

// A piece of a paragraph in one style; an object run holds an inline box and the text " ".
struct YRichTextRun {
  YRichTextRun() = default;
  YRichTextRun(const YRichTextRun& source);
  YRichTextRun(YRichTextRun&&) = default;
  YRichTextRun& operator=(YRichTextRun&&) = default;

  std::unique_ptr<YRichTextBox> object;
  YString text;
  int32_t font = -1;
  int32_t colourNumber = -1;
  YColor explicitColour = 0;
  uint8_t alpha = 255;
  bool inverse = false;
};

class YRichTextParagraph : public YRichTextItem {
 public:
  static constexpr uint8_t kSingleLine = 16;

  YRichTextParagraph() { runs.emplace_back(); }
  std::unique_ptr<YRichTextItem> Clone() const override;
  int32_t Layout(YRichTextPaintContext& context, int32_t width, int32_t height) override;
  int32_t GetHeightForWidth(YRichTextPaintContext& context, int32_t width,
                            int32_t& usedWidth) override;
  int32_t GetMinimalWidth(YRichTextPaintContext& context) override;
  int32_t GetMinimalHeight(YRichTextPaintContext& context) override;
  void Paint(YRichTextPaintContext& context, YRect rect, bool selected) override;
  bool IsWidthDependent() override { return (flags & kSingleLine) == 0; }

  std::vector<YRichTextRun> runs;
  uint8_t flags = 0;

 private:
  int32_t EmptyHeight(YRichTextPaintContext& context);
};

class YRichTextCell : public YRichTextElement {
 public:
  YRichTextCell() { width.mode = YRichTextSize::kPercent; }
  std::unique_ptr<YRichTextItem> Clone() const override;
  int32_t Layout(YRichTextPaintContext& context, int32_t width, int32_t height) override;
  int32_t GetHeightForWidth(YRichTextPaintContext& context, int32_t width,
                            int32_t& usedWidth) override;
  int32_t GetMinimalWidth(YRichTextPaintContext& context) override;
  int32_t GetMinimalHeight(YRichTextPaintContext& context) override;
  void Paint(YRichTextPaintContext& context, YRect rect, bool selected) override;

  int32_t computedWidth = 0;
  YRichTextSize width;
  int16_t padding = 2;
  int16_t border = 0;
  uint8_t borderAlpha = 255;
  int32_t valign = 0;
  uint8_t autosize = 0;
};

class YRichTextRow : public YRichTextElement {
 public:
  std::unique_ptr<YRichTextItem> Clone() const override;
  int32_t Layout(YRichTextPaintContext& context, int32_t width, int32_t height) override;
  int32_t GetHeightForWidth(YRichTextPaintContext& context, int32_t width,
                            int32_t& usedWidth) override;
  int32_t GetMinimalWidth(YRichTextPaintContext& context) override;
  int32_t GetMinimalHeight(YRichTextPaintContext& context) override;
  void Paint(YRichTextPaintContext& context, YRect rect, bool selected) override;

  // Gives every cell its width for the row's width; returns the fixed total.
  int32_t ComputeCellWidths(YRichTextPaintContext& context, int32_t rowWidth);
  YRichTextCell* Cell(size_t i) const { return static_cast<YRichTextCell*>(children[i].get()); }

  YRichTextSize rowHeight;
  int16_t padding = 0;
  int16_t border = 0;
  uint8_t borderAlpha = 255;
  int16_t cellSpaces = 0;
};

struct YRichTextRecordedTag {
  YString name;
  YXmlAttributeList attributes;
  bool closing = false;
};

struct YRichTextTagSet {
  YString name;
  std::vector<std::unique_ptr<YRichTextRecordedTag>> tags;
};

// The document.
class YRichText : public YRichTextElement, public YXmlParseHandler {
 public:
  // Tag sets replay through each other at most this deep; a deeper replay (a set that names
  // itself, directly or through others) is cut off there.
  static constexpr int32_t kMaxReplayDepth = 16;
  // And one markup replays at most this many tags in all: sets that each replay the next
  // several times would otherwise multiply within the depth.
  static constexpr int32_t kMaxReplayedTags = 65536;
  // Rows and list items open inside each other at most this deep; a deeper one is ignored,
  // so hostile markup cannot build a tree that measuring would recurse through too far.
  static constexpr int32_t kMaxRowNesting = 32;

  explicit YRichText(bool singleLine = false);
  // The elements cloned, the image table copied (its images shared), the single-line
  // default kept; the parse state starts empty.
  YRichText(const YRichText& source);
  ~YRichText() override;

  // Resets the parse state and parses the markup into the document; the reader's syntax
  // errors propagate, the elements built so far staying.
  void SetMarkup(const YString& markup);

  // Font -1 is 0; a colour of alpha 0 is the style's text colour.
  void Paint(YDrawer& drawer, YRect rect, bool selected, int32_t font, YColor colour);
  int32_t GetHeightForWidth(YDrawer& drawer, int32_t width, int32_t font, int32_t* usedWidth);
  int32_t GetWidthForHeight(YDrawer& drawer, int32_t height, int32_t font);
  int32_t GetMinimalWidth(YDrawer& drawer, int32_t font);
  int32_t GetMinimalHeight(YDrawer& drawer, int32_t font);
  using YRichTextElement::GetHeightForWidth;
  using YRichTextElement::GetMinimalHeight;
  using YRichTextElement::GetMinimalWidth;
  using YRichTextElement::Paint;

  // Registers an image under a code of up to four characters; false when the table is full.
  bool RegisterImage(int32_t code, YBitmap* bitmap, YAlphaMask* mask);
  // The table entry of a code; null when none.
  struct ImageEntry {
    int32_t code = -1;
    YBitmap* bitmap = nullptr;
    YAlphaMask* mask = nullptr;
  };
  const ImageEntry* FindImage(int32_t code) const;

  bool OnElement(const YString& name, YXmlAttributeList& attributes, bool closing) override;
  bool OnText(const YString& text) override;

  bool singleLineDefault = false;

  // Parse state.
  YRichTextElement* container = this;
  YRichTextParagraph* paragraph = nullptr;
  std::vector<int32_t> fonts{-1};
  std::vector<std::pair<int32_t, YColor>> colours{{-1, 0}};
  std::vector<uint8_t> alphas{255};
  int32_t inverseLevel = 0;
  uint8_t alignment = 0;
  std::vector<YRichTextRow*> rows;
  std::vector<std::unique_ptr<YRichTextTagSet>> tagSets;
  YRichTextTagSet* recording = nullptr;
  int32_t replayDepth = 0;
  int32_t replayedTags = 0;

 private:
  YRichTextPaintContext Context(YDrawer& drawer, int32_t font);
  void ResetState();
  void StyleChanged();
  YRichTextParagraph& CurrentParagraph();
  void OpenParagraph(const YXmlAttributeList& attributes);
  void OpenRow(const YXmlAttributeList& attributes);
  void CloseRow();
  void OpenCell(const YXmlAttributeList& attributes);
  void OpenListItem(const YXmlAttributeList& attributes);
  void AddBox(const YString& name, const YXmlAttributeList& attributes);
  void Replay(const YString& name, bool closing);
  void StyleRun(YRichTextRun& run) const;

  ImageEntry images_[64];
};
