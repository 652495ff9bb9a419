// The skinned order control: its description reader and its two looks of the items.
#include "gui/controls/yskinordercontrol.h"

#include <cmath>

#include "core/yarray.h"
#include "core/ycolor.h"
#include "core/yexception.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/ybitmap.h"
#include "gui/image/ycolorhelpers.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"
#include "plugin/ycaption.h"

namespace {

using yskin::Nearest;
using yskin::WithAlpha;

// The dimming of an item that is switched off, shared by its box and its name.
uint8_t Fade(uint32_t alpha) { return YFontTemplate::ScaleAlpha(alpha, 80); }

[[noreturn]] void Refuse(const char* message) {
  throw YException(YString("YSkinOrderControl"), YString::ConstructFromAscii(message), 0);
}

// The permutation holds at most twelve items, and one item has nothing to order.
void CheckCount(int32_t n) {
  if (n < 2 || n > YPermutation::kMaximumCount) Refuse("Unusable number of items for order control.");
}

// Every field between semicolons, empty ones included: the core's split drops a last empty
// field, which here is a name of its own.
void SplitFields(const YString& text, YStringArray& out) {
  // For "a;b;" the split yields a and b, and the check below adds the empty third field. The count
  // matters to the caller, which compares the number of names with the number of colours.
  text.Split(u';', out, YString());
  if (text.GetLength() > 0 && text.GetAt(text.GetLength() - 1) == u';') out.Add(YString());
}

}  // namespace

YSkinOrderControl::YSkinOrderControl(YControl* parentControl, const YString& controlName,
                                     YValueEvent* boundParameter)
    : YOrderControl(parentControl, controlName, boundParameter) {}

void YSkinOrderControl::ReadSkin(YXmlItem& item, const YSkinImageSource& images) {
  const YString vertical = item.GetAttributeText("vertical", YString());
  // The first character decides: "0" means side by side, other first characters mean stacked, and
  // a missing or empty attribute means side by side.
  const bool stacked = vertical.GetLength() > 0 && vertical.GetAt(0) != u'0';
  orderOptions = static_cast<uint8_t>(stacked ? orderOptions | kVertical : orderOptions & ~kVertical);
  item.GetRequiredAttribute("size");
  const YPoint extent = ReadPointAttribute(item, "size", {0, 0});
  SetSize(extent.x, extent.y);
  disabledAlpha = ReadDisabledAlpha(item);
  itemAlpha[0] = static_cast<uint8_t>(yxml::ReadInt(item, "bgalpha", itemAlpha[0]));
  itemAlpha[1] = static_cast<uint8_t>(yxml::ReadInt(item, "bgalphaselected", itemAlpha[1]));
  const YColorizeSettings neutral;
  if (item.HasAttribute("image")) {
    image.Load(item.GetAttribute().ToString(), images.cache, neutral, images.folder);
  }
  if (item.HasAttribute("imagedisabled")) {
    disabledImage.Load(item.GetAttribute().ToString(), images.cache, neutral, images.folder);
  }
  // The mode depends on whether the strip has loaded, so this test must follow the image loading
  // above. Frames are set without a gap, and the font and corner radius are read for text boxes
  // alone.
  if (IsImageMode()) {
    gap = 0;
  } else {
    font.ReadXml(item);
    cornerRadius = yxml::ReadInt(item, "round", cornerRadius);
  }
  // Items that already exist are kept with their order, so reading a description again renews the
  // size, alphas, images and font but not the items.
  if (GetItemCount() > 0) return;

  int32_t n = 0;
  if (IsImageMode()) {
    n = item.GetRequiredAttribute("count").ToInt();
    CheckCount(n);
    // The captions are mere index numbers here, since PaintFrame draws no text.
    for (int32_t i = 0; i < n; ++i) AddItem(YCaptionHandle(YString::FromInteger(i), 0), 0);
  } else {
    YString names = item.GetAttributeText("items", YString());
    if (yxml::ReadFlag(item, "spaceisnewline", false)) {
      // Spaces and carets become line breaks before the split, so only semicolons separate items:
      // with the flag set, "Low Cut;High^Cut" gives two items of two lines each.
      names.ReplaceChar(u' ', "\n");
    }
    names.ReplaceChar(u'^', "\n");
    YStringArray fields;
    SplitFields(names, fields);
    n = fields.GetCount();
    CheckCount(n);
    YStringArray colours;
    SplitFields(item.GetAttributeText("itemcolors", YString()), colours);
    // Colours are given for all items or for none; a trailing semicolon counts as one more colour.
    if (colours.GetCount() > 0 && colours.GetCount() != n) {
      Refuse("Incorrect number of item colors for order control.");
    }
    for (int32_t i = 0; i < n; ++i) {
      YColor colour = 0xFF000000u;
      if (colours.GetCount() > 0) {
        colour = HexTextToColor(colours[i]);
      } else {
        // Steps the hue by 47 round a circle of 256, counted down from 255: items 0, 1 and 2 get
        // 255, 208 and 161. As 47 is odd, no hue repeats among the twelve items allowed.
        HSVToRGB(&colour, static_cast<uint8_t>(((i * 47) % 256) ^ 255), 128, 128);
      }
      AddItem(YCaptionHandle(fields[i], 0), colour);
    }
  }
  // The reset to n items must come before ReadParameter, or it would discard the order taken from
  // the parameter.
  permutation->Reset(n);
  ReadParameter();
}

bool YSkinOrderControl::PaintBackground(YDrawer& drawer) {
  static_cast<void>(drawer);
  // PaintText draws with font.font as it stands, so the font has to be made ready for the current
  // scale before the items are painted.
  if (!IsImageMode()) font.PrepareFont(scaleX, scaleY);
  return true;
}

void YSkinOrderControl::PaintItem(YDrawer& drawer, int32_t slot, int32_t item, YRect rect,
                                  bool selectedItem) {
  if (IsImageMode()) {
    PaintFrame(drawer, slot, item, rect);
  } else {
    PaintText(drawer, slot, item, rect, selectedItem);
  }
}

void YSkinOrderControl::PaintText(YDrawer& drawer, int32_t slot, int32_t item, YRect rect,
                                  bool selectedItem) {
  // The slot is the place in the order and tells whether the item is on; the item index finds its
  // colour and caption, which travel with it when it is moved.
  const bool on = IsItemOn(slot);
  const YColor colour = items[item]->color;
  const uint32_t a = colour >> 24;
  const uint32_t t = on ? a : Fade(a);
  // The box alpha combines the colour's own alpha, the dimming when off, and the alpha for
  // selected or unselected items.
  const uint8_t boxAlpha = YFontTemplate::ScaleAlpha(t, itemAlpha[selectedItem ? 1 : 0]);
  drawer.FillRoundRectangle(rect, cornerRadius, WithAlpha(colour, boxAlpha), 1);
  const YCaption* label = items[item]->caption.Get();
  if (label == nullptr) return;
  YRect textRect = rect;
  // Both pairs of edges move by the same amount, so the text area shifts without changing size. An
  // offset of 3 at scale 1.5 is 4.5 and rounds to 4.
  const int32_t dx = Nearest(font.offset.x * scaleX);
  const int32_t dy = Nearest(font.offset.y * scaleY);
  textRect.left += dx;
  textRect.right += dx;
  textRect.top += dy;
  textRect.bottom += dy;
  const uint32_t textAlpha = font.color >> 24;
  // The name's alpha comes from the font colour, not from the box, so a faint box can carry a
  // solid name.
  drawer.AlignedTextOut(&font.font, textRect, font.FormatText(label->text), font.layout,
                        WithAlpha(font.color, on ? textAlpha : Fade(textAlpha)), 1);
}

void YSkinOrderControl::PaintFrame(YDrawer& drawer, int32_t slot, int32_t item, YRect rect) {
  YImageVariants* chosen = &image;
  uint8_t frameAlpha = 255;
  // A disabled control and a switched-off item look the same: the disabled strip if there is one,
  // otherwise the normal strip at reduced alpha.
  if (!IsEffectivelyEnabled() || !IsItemOn(slot)) {
    if (disabledImage.GetCount() > 0) {
      chosen = &disabledImage;
    } else {
      frameAlpha = disabledAlpha;
    }
  }
  // The last entry serves as the largest size. It is taken from the normal strip even when the
  // disabled one is drawn, so both are selected for the same width.
  const YSize largest = image.entries.back()->GetSize();
  YBitmap& variant = chosen->Select(Nearest(largest.width * scaleX), true);
  const int32_t n = GetItemCount();
  // One frame per item, stacked downwards and picked by item rather than slot. A strip 120 high
  // with 4 items has frames of 30, and item 2 uses rows 60 to 89, both included.
  const int32_t fh = variant.GetHeight() / (n < 2 ? 1 : n);
  drawer.StretchBlt(rect, &variant, YRect{0, item * fh, variant.GetWidth() - 1, (item + 1) * fh - 1}, frameAlpha, 1);
}
