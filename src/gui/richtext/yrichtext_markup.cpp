// The markup parser: the XML text reader drives the document as its handler, and the
// document turns tags into style stacks, paragraphs, boxes, rows and cells.
#include <algorithm>

#include "core/ycolor.h"
#include "core/yintlimits.h"
#include "core/ykeywordtable.h"
#include "core/yvariant.h"
#include "gui/richtext/yrichtext.h"
#include "io/ystream.h"
#include "plugin/yiconnames.h"

namespace {

constexpr const char* kMetricNames[] = {
    "XSpaceInYContent",        "YSpaceInYContent",        "XBorderInYContent",
    "YBorderInYContent",       "DefLayoutSpace",          "DefGridLayoutSpace",
    "ScrollerLayoutSpace",     "LabelSpace",              "DefaultListBoxItemHeight",
    "ListBoxItemCheckBoxSize", "DefaultTreeItemHeight",   "TreeItemCheckBoxSize",
    "TabSetLeftSize",          "TabSetRightSize",         "TabSetOverlapSize",
    "MenuBarLeftSize",         "MenuBarRightSize",        "MenuBarOverlapSize",
    "MaxStdIconSizeX",         "MaxStdIconSizeY",         "MaxStdBitmapSizeX",
    "MaxStdBitmapSizeY",       "HSplitterSize",           "VSplitterSize",
    "WindowBorderSizeX",       "WindowBorderSizeY",       "NoColor2ForTextAndShapes",
    "AutoColorInvertLimit",    "AutoColorInvertPhysical", "BarMeterLineSize",
    "BarMeterAlpha",           "BarMeterBackgroundAlpha", "BarMeterColorize",
    "BarMeterMinLightness",    "SelectorGradient",        "SelectorAlpha",
    "ValueButtonAlpha",        "ValueButtonColorize",     "GraphGridAlpha",
    "GraphGridSmallAlpha",     "GraphUnitsAlpha",         "PointGraphAlpha",
    "PointGraphAxisAlpha",     "UnitAlphaValueButton",    "UnitAlphaSwitcher",
    "UnitAlphaTracker",        "UnitAlphaProgressBar",    "UnitColorizeValueButton",
    "UnitColorizeSwitcher",    "UnitColorizeTracker"};

constexpr const char* kTags[] = {
    "b",     "i",      "s",     "l1",       "l2",      "l3",      "l4",   "normal",
    "cd",    "cred",   "cgreen", "cblue",   "c",       "ci",      "alpha", "left",
    "center", "right", "justify", "p",      "header1", "header2", "tr",   "td",
    "img",   "hline",  "rectangle", "indicator", "li",  "spacer",  "tagset"};
enum Tag {
  kB, kI, kS, kL1, kL2, kL3, kL4, kNormal, kCd, kCred, kCgreen, kCblue, kC, kCi, kAlphaTag,
  kLeft, kCenter, kRight, kJustify, kP, kHeader1, kHeader2, kTr, kTd, kImg, kHline,
  kRectangle, kIndicator, kLi, kSpacer, kTagset
};

constexpr const char* kAlignNames[] = {"Left", "Center", "Right"};
constexpr const char* kValignNames[] = {"Top", "Center", "Bottom"};
constexpr const char* kLineColourNames[] = {"text", "shape", "red", "green", "blue"};
constexpr const char* kBitmapNames[] = {"yes", "no", "notice", "question", "exclamation"};

template <typename Table>
int32_t Keyword(Table& table, const YString& name, int32_t unknown) {
  const int32_t found = table.Find(name);
  return found < 0 ? unknown : found;
}

bool Is(const YXmlAttribute* node, const YHashedName& key) {
  return YHashedName::Compare(node->key, key) == 0;
}

YString TextOf(const YXmlAttribute* node) { return node->value.ToString(); }

int32_t IntegerOf(const YXmlAttribute* node) {
  int32_t value = 0;
  YString::ParseInteger(TextOf(node), value);
  return value;
}

// Wrapping in 8 bits keeps the last two digits; a "-" negates.
uint8_t HexByteOf(const YXmlAttribute* node) {
  uint8_t value = 0;
  YString::ParseHexInteger(TextOf(node), value);
  return value;
}

double RealOf(const YXmlAttribute* node) {
  YString text = TextOf(node);
  text.Replace(u',', u'.');
  return text.ToDouble();
}

// Reads the fill attributes that paragraphs and cells share.
bool ReadFill(YRichTextItem& item, const YXmlAttribute* node) {
  if (Is(node, "fill")) {
    item.fillColour = HexTextToColor(TextOf(node));
  } else if (Is(node, "fillalpha")) {
    item.fillAlpha = HexByteOf(node);
  } else if (Is(node, "invert")) {
    item.invert = IntegerOf(node) != 0;
  } else {
    return false;
  }
  return true;
}

void ReadBoxAttribute(YRichTextBox& box, const YXmlAttribute* node) {
  static YKeywordTable aligns(kAlignNames);
  static YKeywordTable valigns(kValignNames);
  if (Is(node, "width")) {
    box.width = ParseSizeValue(TextOf(node));
  } else if (Is(node, "height")) {
    box.boxHeight = ParseSizeValue(TextOf(node));
  } else if (Is(node, "align")) {
    box.align = static_cast<uint8_t>(Keyword(aligns, TextOf(node), 1));
  } else if (Is(node, "valign")) {
    box.valign = static_cast<uint8_t>(Keyword(valigns, TextOf(node), 1));
  }
}

}  // namespace

YRichTextSize ParseSizeValue(const YString& text) {
  YRichTextSize size;
  if (text.IsEmpty()) return size;
  if (text.GetAt(0) >= u'0' && text.GetAt(0) <= u'9') {
    int64_t n = 0;
    for (int32_t i = 0; i < text.GetLength() && text.GetAt(i) >= u'0' && text.GetAt(i) <= u'9';
         ++i) {
      n = std::min<int64_t>(n * 10 + (text.GetAt(i) - u'0'), kInt32Max);
    }
    size.number = static_cast<int32_t>(n);
    size.mode = text.Find("%") >= 0 ? YRichTextSize::kPercent : YRichTextSize::kPixels;
    return size;
  }
  static YKeywordTable metrics(kMetricNames);
  size.mode = YRichTextSize::kMetric;
  size.metric = std::max(0, metrics.Find(text));
  return size;
}

YRichText::YRichText(bool singleLine) : singleLineDefault(singleLine) {}

YRichText::YRichText(const YRichText& source)
    : YRichTextElement(source), YXmlParseHandler(), singleLineDefault(source.singleLineDefault) {
  std::copy(std::begin(source.images_), std::end(source.images_), std::begin(images_));
}

YRichText::~YRichText() = default;

void YRichText::ResetState() {
  container = this;
  paragraph = nullptr;
  fonts.assign(1, -1);
  colours.assign(1, {-1, 0});
  alphas.assign(1, 255);
  inverseLevel = 0;
  alignment = 0;
  rows.clear();
  tagSets.clear();
  recording = nullptr;
  replayDepth = 0;
  replayedTags = 0;
}

void YRichText::SetMarkup(const YString& markup) {
  ResetState();
  // The buffer frees its bytes only when asked, also when the reader throws.
  struct Bytes {
    YMemoryBuffer buffer;
    ~Bytes() { buffer.Free(); }
  } bytes{YString::ToUtf8(markup, false)};
  YMemoryStream stream;
  stream.Attach(bytes.buffer.data, bytes.buffer.size);
  YXmlTextReader reader(stream, YCodec::FindByName("utf-8"));
  ParseXml(*this, reader);
}

void YRichText::StyleRun(YRichTextRun& run) const {
  run.font = fonts.back();
  run.colourNumber = colours.back().first;
  run.explicitColour = colours.back().second;
  run.alpha = alphas.back();
  run.inverse = inverseLevel > 0;
}

YRichTextParagraph& YRichText::CurrentParagraph() {
  if (paragraph == nullptr) {
    auto made = std::make_unique<YRichTextParagraph>();
    made->flags = static_cast<uint8_t>(alignment | (singleLineDefault ? 16 : 0));
    StyleRun(made->runs.back());
    paragraph = made.get();
    container->children.push_back(std::move(made));
  }
  return *paragraph;
}

void YRichText::StyleChanged() {
  if (container == nullptr) return;
  YRichTextParagraph& p = CurrentParagraph();
  if (p.runs.back().text.IsEmpty() && !p.runs.back().object) {
    StyleRun(p.runs.back());
  } else {
    p.runs.emplace_back();
    StyleRun(p.runs.back());
  }
}

void YRichText::OpenParagraph(const YXmlAttributeList& attributes) {
  if (container == nullptr) return;
  paragraph = nullptr;
  YRichTextParagraph& p = CurrentParagraph();
  for (const YXmlAttribute* node = attributes.first; node != nullptr; node = node->next) {
    if (Is(node, "singleline")) {
      p.flags = static_cast<uint8_t>((p.flags & ~16) | (IntegerOf(node) != 0 ? 16 : 0));
    } else {
      ReadFill(p, node);
    }
  }
}

bool YRichText::OnText(const YString& text) {
  if (container == nullptr) return false;
  YRichTextParagraph& p = CurrentParagraph();
  YString added = text;
  if (p.runs.size() == 1 && p.runs[0].text.IsEmpty() && !p.runs[0].object) {
    int32_t n = 0;
    while (n < added.GetLength() && added.GetAt(n) <= 32) ++n;
    added.Delete(0, n);
  }
  if (p.runs.back().object) {
    p.runs.emplace_back();
    StyleRun(p.runs.back());
  }
  p.runs.back().text.Append(added);
  return false;
}

bool YRichText::OnElement(const YString& name, YXmlAttributeList& attributes, bool closing) {
  static YKeywordTable tags(kTags);
  const int32_t tag = tags.Find(name);
  if (tag == kTagset) {
    if (closing) {
      recording = nullptr;
    } else {
      auto set = std::make_unique<YRichTextTagSet>();
      for (const YXmlAttribute* node = attributes.first; node != nullptr; node = node->next) {
        if (Is(node, "name")) set->name = TextOf(node);
      }
      recording = set.get();
      tagSets.push_back(std::move(set));
    }
    return false;
  }
  if (recording != nullptr) {
    auto recorded = std::make_unique<YRichTextRecordedTag>();
    recorded->name = name;
    recorded->attributes.Assign(attributes);
    recorded->closing = closing;
    recording->tags.push_back(std::move(recorded));
    return false;
  }
  const auto pushFont = [&](int32_t font) {
    if (closing) {
      if (fonts.size() > 1) fonts.pop_back();
    } else {
      fonts.push_back(font);
    }
    StyleChanged();
  };
  const auto pushColour = [&](int32_t number, YColor colour) {
    if (closing) {
      if (colours.size() > 1) colours.pop_back();
    } else {
      colours.emplace_back(number, colour);
    }
    StyleChanged();
  };
  switch (tag) {
    case kB: pushFont(1); break;
    case kI: pushFont(2); break;
    case kS: pushFont(3); break;
    case kL1: case kL2: case kL3: case kL4: pushFont(4 + tag - kL1); break;
    case kNormal: pushFont(0); break;
    case kCd: pushColour(0, 0); break;
    case kCred: case kCgreen: case kCblue: pushColour(2 + tag - kCred, 0); break;
    case kC:
      if (closing) {
        pushColour(0, 0);
      } else {
        for (const YXmlAttribute* node = attributes.first; node != nullptr; node = node->next) {
          if (Is(node, "color")) pushColour(0, HexTextToColor(TextOf(node)));
        }
      }
      break;
    case kCi:
      inverseLevel += closing ? -1 : 1;
      StyleChanged();
      break;
    case kAlphaTag:
      if (closing) {
        if (alphas.size() > 1) alphas.pop_back();
      } else {
        uint8_t a = 255;
        for (const YXmlAttribute* node = attributes.first; node != nullptr; node = node->next) {
          if (Is(node, "value")) a = static_cast<uint8_t>(IntegerOf(node) & 0xFF);
        }
        alphas.push_back(a);
      }
      StyleChanged();
      break;
    case kLeft: case kCenter: case kRight: case kJustify:
      if (closing) {
        paragraph = nullptr;
      } else {
        alignment = static_cast<uint8_t>(tag - kLeft);
        OpenParagraph(attributes);
      }
      break;
    case kP:
      if (closing) {
        paragraph = nullptr;
      } else {
        OpenParagraph(attributes);
      }
      break;
    case kHeader1: case kHeader2:
      if (closing) {
        if (fonts.size() > 1) fonts.pop_back();
        StyleChanged();
        OpenParagraph(attributes);
        OpenParagraph(attributes);
      } else {
        if (paragraph != nullptr) {
          OpenParagraph(attributes);
          OpenParagraph(attributes);
        }
        fonts.push_back(tag == kHeader1 ? 4 : 5);
        StyleChanged();
      }
      break;
    case kTr:
      if (closing) {
        CloseRow();
      } else {
        OpenRow(attributes);
      }
      break;
    case kTd:
      if (closing) {
        if (!rows.empty() && !rows.back()->children.empty()) {
          container = nullptr;
          paragraph = nullptr;
        }
      } else {
        OpenCell(attributes);
      }
      break;
    case kLi:
      if (closing) {
        CloseRow();
      } else {
        OpenListItem(attributes);
      }
      break;
    case kImg: case kHline: case kRectangle: case kIndicator:
      if (!closing) AddBox(name, attributes);
      break;
    case kSpacer:
      OnText(" ");
      break;
    default:
      Replay(name, closing);
      break;
  }
  return false;
}

void YRichText::Replay(const YString& name, bool closing) {
  // A set that replays itself, directly or through others, would never end.
  if (replayDepth >= kMaxReplayDepth) return;
  ++replayDepth;
  const YHashedName key(name);
  for (size_t s = 0; s < tagSets.size(); ++s) {
    YRichTextTagSet& set = *tagSets[s];
    if (YHashedName::Compare(YHashedName(set.name), key) != 0) continue;
    // Replayed tags may define further sets; indexes stay valid where pointers would not.
    const size_t n = set.tags.size();
    if (!closing) {
      for (size_t i = 0; i < n && replayedTags < kMaxReplayedTags; ++i) {
        ++replayedTags;
        YRichTextRecordedTag& t = *tagSets[s]->tags[i];
        OnElement(t.name, t.attributes, t.closing);
      }
    } else {
      for (size_t i = n; i-- > 0 && replayedTags < kMaxReplayedTags;) {
        YRichTextRecordedTag& t = *tagSets[s]->tags[i];
        if (t.closing) continue;
        ++replayedTags;
        YXmlAttributeList none;
        OnElement(t.name, none, true);
      }
    }
  }
  --replayDepth;
}

void YRichText::OpenRow(const YXmlAttributeList& attributes) {
  if (container == nullptr || static_cast<int32_t>(rows.size()) >= kMaxRowNesting) return;
  auto row = std::make_unique<YRichTextRow>();
  for (const YXmlAttribute* node = attributes.first; node != nullptr; node = node->next) {
    if (Is(node, "height")) {
      row->rowHeight = ParseSizeValue(TextOf(node));
    } else if (Is(node, "padding")) {
      row->padding = static_cast<int16_t>(IntegerOf(node));
    } else if (Is(node, "cellspaces")) {
      row->cellSpaces = static_cast<int16_t>(IntegerOf(node));
    } else if (Is(node, "border")) {
      row->border = static_cast<int16_t>(IntegerOf(node));
    } else if (Is(node, "borderalpha")) {
      row->borderAlpha = HexByteOf(node);
    }
  }
  rows.push_back(row.get());
  container->children.push_back(std::move(row));
  container = nullptr;
  paragraph = nullptr;
}

void YRichText::CloseRow() {
  if (rows.empty()) return;
  rows.pop_back();
  if (rows.empty()) {
    container = this;
  } else {
    YRichTextRow* top = rows.back();
    container = top->children.empty() ? nullptr : top->Cell(top->children.size() - 1);
  }
  paragraph = nullptr;
}

void YRichText::OpenCell(const YXmlAttributeList& attributes) {
  static YKeywordTable valigns(kValignNames);
  if (rows.empty()) return;
  auto cell = std::make_unique<YRichTextCell>();
  for (const YXmlAttribute* node = attributes.first; node != nullptr; node = node->next) {
    if (Is(node, "width")) {
      cell->width = ParseSizeValue(TextOf(node));
    } else if (Is(node, "valign")) {
      cell->valign = Keyword(valigns, TextOf(node), 1);
    } else if (Is(node, "padding")) {
      cell->padding = static_cast<int16_t>(IntegerOf(node));
    } else if (Is(node, "autosize")) {
      cell->autosize = static_cast<uint8_t>(IntegerOf(node));
    } else if (Is(node, "border")) {
      cell->border = static_cast<int16_t>(IntegerOf(node));
    } else if (Is(node, "borderalpha")) {
      cell->borderAlpha = HexByteOf(node);
    } else {
      ReadFill(*cell, node);
    }
  }
  container = cell.get();
  rows.back()->children.push_back(std::move(cell));
  paragraph = nullptr;
}

void YRichText::OpenListItem(const YXmlAttributeList& attributes) {
  if (container == nullptr || static_cast<int32_t>(rows.size()) >= kMaxRowNesting) return;
  int32_t size = 2;
  for (const YXmlAttribute* node = attributes.first; node != nullptr; node = node->next) {
    if (Is(node, "size")) size = IntegerOf(node);
  }
  auto row = std::make_unique<YRichTextRow>();
  auto bulletCell = std::make_unique<YRichTextCell>();
  bulletCell->autosize = 1;
  bulletCell->valign = 1;
  auto bullet = std::make_unique<YRichTextImage>();
  bullet->kind = YRichTextImage::kIcon;
  bullet->code = FindIconName(size == 1 ? YString("bullet1")
                                        : size == 2 ? YString("bullet2") : YString("bullet3"));
  bulletCell->children.push_back(std::move(bullet));
  row->children.push_back(std::move(bulletCell));
  auto textCell = std::make_unique<YRichTextCell>();
  YRichTextCell* text = textCell.get();
  row->children.push_back(std::move(textCell));
  rows.push_back(row.get());
  container->children.push_back(std::move(row));
  container = text;
  paragraph = nullptr;
}

void YRichText::AddBox(const YString& name, const YXmlAttributeList& attributes) {
  static YKeywordTable tags(kTags);
  static YKeywordTable icons(kLineColourNames);
  static YKeywordTable bitmaps(kBitmapNames);
  if (container == nullptr) return;
  const int32_t tag = tags.Find(name);
  std::unique_ptr<YRichTextBox> box;
  if (tag == kImg) {
    auto image = std::make_unique<YRichTextImage>();
    image->kind = -1;
    for (const YXmlAttribute* node = attributes.first; node != nullptr; node = node->next) {
      if (Is(node, "id")) {
        const YString text = TextOf(node);
        int32_t code = 0;
        for (int32_t i = 0; i < std::min(4, text.GetLength()); ++i) {
          code |= static_cast<int32_t>(text.GetAt(i) & 0xFF) << (8 * i);
        }
        image->kind = YRichTextImage::kTable;
        image->code = code;
      } else if (Is(node, "number")) {
        image->kind = YRichTextImage::kTable;
        image->code = IntegerOf(node);
      } else if (Is(node, "icon")) {
        image->kind = YRichTextImage::kIcon;
        image->code = std::max(0, FindIconName(TextOf(node)));
      } else if (Is(node, "bitmap")) {
        image->kind = YRichTextImage::kBitmap;
        image->code = Keyword(bitmaps, TextOf(node), 0);
      } else {
        ReadBoxAttribute(*image, node);
      }
    }
    YRichTextParagraph& p = CurrentParagraph();
    YRichTextRun* run = &p.runs.back();
    if (!run->text.IsEmpty() || run->object) {
      p.runs.emplace_back();
      StyleRun(p.runs.back());
      run = &p.runs.back();
    }
    run->text = YString(" ");
    run->object = std::move(image);
    // What follows the image goes on in a run of its own.
    p.runs.emplace_back();
    StyleRun(p.runs.back());
    return;
  }
  if (tag == kHline) {
    auto line = std::make_unique<YRichTextHLine>();
    for (const YXmlAttribute* node = attributes.first; node != nullptr; node = node->next) {
      if (Is(node, "size")) {
        line->thickness = IntegerOf(node);
      } else if (Is(node, "color")) {
        line->colourNumber = Keyword(icons, TextOf(node), 1);
      } else if (Is(node, "alpha")) {
        line->lineAlpha = static_cast<uint8_t>(IntegerOf(node) & 0xFF);
      } else if (Is(node, "hspace")) {
        line->hspace = IntegerOf(node);
      } else if (Is(node, "vspace")) {
        line->vspace = IntegerOf(node);
      } else {
        ReadBoxAttribute(*line, node);
      }
    }
    container->children.push_back(std::move(line));
    paragraph = nullptr;
    return;
  }
  if (tag == kRectangle) {
    auto rectangle = std::make_unique<YRichTextRectangle>();
    for (const YXmlAttribute* node = attributes.first; node != nullptr; node = node->next) {
      if (Is(node, "color")) {
        rectangle->colour = HexTextToColor(TextOf(node));
      } else if (Is(node, "bordercolor")) {
        rectangle->borderColour = HexTextToColor(TextOf(node));
      } else {
        ReadBoxAttribute(*rectangle, node);
      }
    }
    box = std::move(rectangle);
  } else {
    auto indicator = std::make_unique<YRichTextIndicator>();
    for (const YXmlAttribute* node = attributes.first; node != nullptr; node = node->next) {
      if (Is(node, "color")) {
        indicator->colour = HexTextToColor(TextOf(node));
      } else if (Is(node, "bordercolor")) {
        indicator->borderColour = HexTextToColor(TextOf(node));
      } else if (Is(node, "value")) {
        indicator->value = RealOf(node);
      } else if (Is(node, "min")) {
        indicator->minimum = RealOf(node);
      } else if (Is(node, "max")) {
        indicator->maximum = RealOf(node);
      } else if (Is(node, "middle")) {
        indicator->middle = RealOf(node);
      } else {
        ReadBoxAttribute(*indicator, node);
      }
    }
    box = std::move(indicator);
  }
  // A rectangle or an indicator goes after the paragraph, which text before the next
  // paragraph tag still continues.
  YRichTextParagraph* open = paragraph;
  container->children.push_back(std::move(box));
  paragraph = open;
}

bool YRichText::RegisterImage(int32_t code, YBitmap* bitmap, YAlphaMask* mask) {
  const auto u = static_cast<uint32_t>(code);
  const uint32_t start = (u ^ (u >> 24) ^ (u >> 16) ^ (u >> 8)) & 63u;
  uint32_t i = start;
  do {
    if (images_[i].code == code || images_[i].code == -1) {
      images_[i] = {code, bitmap, mask};
      return true;
    }
    i = (i + 1) & 63u;
  } while (i != start);
  return false;
}

const YRichText::ImageEntry* YRichText::FindImage(int32_t code) const {
  const auto u = static_cast<uint32_t>(code);
  const uint32_t start = (u ^ (u >> 24) ^ (u >> 16) ^ (u >> 8)) & 63u;
  uint32_t i = start;
  do {
    if (images_[i].code == code) return &images_[i];
    i = (i + 1) & 63u;
  } while (i != start);
  return nullptr;
}
