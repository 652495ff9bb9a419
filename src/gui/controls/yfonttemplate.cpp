/*
 * Turns the font attributes of an XML item into a font that follows the scale, draws value texts
 * with it, and paints the picture that shows whether a control is enabled. ReadXml fills the
 * fields first; DrawText then runs PrepareFont with the current scale before each output. DrawText
 * draws its text as given, so a caller that wants the case, line and unit options applied passes
 * the text through FormatText beforehand. PaintSkinImage lets ChooseSkinImage pick the image set
 * and combines the alphas into one.
 */
#include "gui/controls/yfonttemplate.h"

#include <cmath>

#include "core/ycolor.h"
#include "core/yexception.h"
#include "gui/draw/ydrawer.h"
#include "gui/image/yimagecache.h"
#include "io/yxmlitem.h"

namespace {

using yskin::Nearest;

// The value of a font attribute: the control item's own, converted from its variant, else
// the template item's text, parsed, else the default.
class AttributeSource {
 public:
  AttributeSource(const YXmlItem& item, const YXmlItem* shared) : item_(item), shared_(shared) {}

  const YVariant* Own(const YString& key) const {
    // GetAttribute takes no key: it yields the attribute that HasAttribute has just found, so the
    // two calls must stay together and in this order.
    return item_.HasAttribute(YHashedName(key)) ? &item_.GetAttribute() : nullptr;
  }
  // Leaves text untouched when it returns false.
  bool Shared(const YString& key, YString& text) const {
    if (shared_ == nullptr || !shared_->HasAttribute(YHashedName(key))) return false;
    text = shared_->GetAttribute().ToString();
    return true;
  }
  YString Text(const YString& key, const YString& fallback) const {
    if (const YVariant* own = Own(key)) return own->ToString();
    YString text;
    return Shared(key, text) ? text : fallback;
  }
  double Double(const YString& key, double fallback) const {
    if (const YVariant* own = Own(key)) return own->ToDouble();
    YString text;
    return Shared(key, text) ? text.ToDouble() : fallback;
  }
  int32_t Int(const YString& key, int32_t fallback) const {
    if (const YVariant* own = Own(key)) return own->ToInt();
    YString text;
    if (!Shared(key, text)) return fallback;
    // A template attribute that is present never gives the fallback: the result is what
    // ParseInteger stores, starting from 0.
    int32_t value = 0;
    YString::ParseInteger(text, value);
    return value;
  }
  bool Flag(const YString& key, bool fallback) const {
    // The low byte decides: 2 and -1 are true, 256 is false.
    return static_cast<uint8_t>(Int(key, fallback ? 1 : 0)) != 0;
  }

 private:
  const YXmlItem& item_;
  const YXmlItem* shared_;
};

}  // namespace

int32_t ReplaceChars(YString& target, const YString& units, const YString& text) {
  // The copies keep set and replacement fixed even if the caller passes target itself for one of
  // them.
  const YString set(units);
  const YString with(text);
  int32_t count = 0;
  // The units are handled one after another, so a replacement can be replaced again: with the set
  // "ab" and the text "b", an "a" becomes "b" in the first round and is matched once more in the
  // second.
  for (int32_t i = 0; i < set.GetLength(); ++i) count += target.ReplaceChar(set.GetAt(i), with);
  return count;
}

namespace {

uint8_t LayoutFromName(const YString& name) {
  // The length test makes the name match as a whole. "LEFT" is accepted, while "leftmost" agrees
  // in its first four characters and still ends as centred.
  if (name.GetLength() == 4 && name.CompareNoCase(0, "Left", 0, 4) == 0) {
    return YFontTemplate::kLayoutLeft;
  }
  if (name.GetLength() == 5 && name.CompareNoCase(0, "Right", 0, 5) == 0) {
    return YFontTemplate::kLayoutRight;
  }
  return YFontTemplate::kLayoutCenter;
}

}  // namespace

void YFontTemplate::ReadXml(const YXmlItem& item) {
  const YXmlItem* shared = nullptr;
  // A value of "2" looks for the sibling item "font2". Without the attribute or a parent, shared
  // stays null and the defaults stand in directly.
  if (item.HasAttribute("fonttemplate") && item.parent != nullptr) {
    YString name("font");
    name.Append(item.GetAttribute().ToString());
    shared = item.parent->FindSubItem(name);
  }
  const AttributeSource source(item, shared);
  family = source.Text("font", "Roboto");
  fontHeight = source.Double("fontheight", 20.0);
  fontWidth = source.Double("fontwidth", 0.0);
  bold = source.Flag("fontbold", false);
  italic = source.Flag("fontitalic", false);
  letterSpacing = source.Double("fontspacebetweenchars", 0.0);
  verticalShift = source.Int("fontverticalshift", 0);
  verticalSpace = source.Int("fontverticalspace", 0);
  offset = yskin::ScanPoint(source.Text("fontshift", YString()));
  upperCase = source.Flag("uppercase", false);
  removeUnits = source.Flag("removeunits", false);
  removeDecimals = source.Flag("removedecimals", false);
  spaceIsNewLine = source.Flag("spaceisnewline", false);
  spaceChars = source.Text("spacechars", " ");
  layout = LayoutFromName(source.Text("fontlayout", YString()));
  color = HexTextToColor(source.Text("color", "000000FF"));
  // Not merged attribute by attribute like the fields above: once a template is found, the
  // template item is handed over in place of the control item.
  disabledAlpha = ReadDisabledAlpha(shared != nullptr ? *shared : item);
}

void YFontTemplate::PrepareFont(double sx, double sy) {
  // Only the scale is compared, so the fields that go into the request must be final before the
  // first call. A missing face forces the build whatever the scale.
  if (font.face == nullptr || std::fabs(sx - preparedX) >= 1e-10 ||
      std::fabs(sy - preparedY) >= 1e-10) {
    preparedX = sx;
    preparedY = sy;
    YFontRequest request;
    request.family = family;
    request.bold = bold;
    request.italic = italic;
    request.acceptOtherStyles = true;
    request.height = fontHeight * sy;
    request.width = fontWidth * sx;
    try {
      font.Set(request);
    } catch (const YException&) {
      // The retry keeps size and style and changes the family alone. An exception from this second
      // Set leaves the method.
      request.family = "Roboto";
      font.Set(request);
    }
  }
  // The spacing is kept times 64, so fractions survive the rounding: 0.5 at scale 1 becomes 32.
  // The two vertical values are rounded to whole units.
  font.letterSpacing = Nearest(static_cast<float>(sx * letterSpacing) * 64.0);
  font.verticalShift = Nearest(verticalShift * sy);
  font.verticalSpace = Nearest(verticalSpace * sy);
}

YString YFontTemplate::FormatText(const YString& text) const {
  YString result(text);
  // The search resumes behind the inserted space, which therefore cannot begin another match: "5 #
  // # 3" ends as "5 # 3".
  for (int32_t found = result.Find(" # "); found >= 0; found = result.Find(" # ", found + 1)) {
    result.ReplaceRange(found, 3, " ");
  }
  result.ReplaceChar(u'^', "\n");
  if (upperCase) {
    for (int32_t i = 0; i < result.GetLength(); ++i) {
      const char16_t unit = result.GetAt(i);
      // Only a to z are raised; other letters such as umlauts stay as they are. One unit replaces
      // one, so the index remains valid.
      if (unit >= u'a' && unit <= u'z') {
        const char16_t upper = static_cast<char16_t>(unit - u'a' + u'A');
        result.ReplaceRange(i, 1, YString(&upper, 1));
      }
    }
  }
  // Runs before the unit options: with the default spaceChars the spaces are line feeds by now,
  // and the searches for " " below find none.
  if (spaceIsNewLine) ReplaceChars(result, spaceChars, "\n");
  if (removeUnits) {
    const int32_t space = result.Find(" ");
    if (space >= 0) result.Delete(space, result.GetLength() - space);
  }
  // Cuts from the first point up to the next space or the end: "3.75 dB" becomes "3 dB", and
  // "3.75" becomes "3".
  if (removeDecimals) {
    const int32_t point = result.Find(".");
    if (point >= 0) {
      const int32_t space = result.Find(" ", point);
      result.Delete(point, (space >= 0 ? space : result.GetLength()) - point);
    }
  }
  return result;
}

void YFontTemplate::DrawText(YDrawer& drawer, const YString& text, double sx, double sy,
                             int32_t width, int32_t height, bool enabled) {
  PrepareFont(sx, sy);
  YColor colour = color;
  if (!enabled) {
    // The alpha sits in the top byte. An opaque colour with the default disabledAlpha of 30 gets
    // (255 + 1) * 30 >> 8 = 30.
    colour = (colour & 0x00FFFFFFu) |
             (static_cast<YColor>(ScaleAlpha(colour >> 24, disabledAlpha)) << 24);
  }
  YRect rect;
  rect.left = Nearest(offset.x * sx);
  rect.top = Nearest(offset.y * sy);
  // The edges of a YRect are inclusive, hence the - 1.
  rect.right = rect.left + width - 1;
  rect.bottom = rect.top + height - 1;
  drawer.AlignedTextOut(&font, rect, text, layout, colour, 1);
}

YImageVariants* ChooseSkinImage(YImageVariants& normal, YImageVariants& disabled, bool enabled,
                                uint8_t disabledAlpha, uint8_t& factor) {
  factor = 255;
  if (enabled) return normal.GetCount() > 0 ? &normal : nullptr;
  if (disabled.GetCount() > 0) return &disabled;
  factor = disabledAlpha;
  return normal.GetCount() > 0 ? &normal : nullptr;
}

double PaintSkinImage(YDrawer& drawer, YImageVariants& normal, YImageVariants& disabled,
                      bool enabled, uint8_t disabledAlpha, YRect dest, int32_t width,
                      YPoint corner, double scale, uint8_t imageAlpha, uint8_t fade) {
  uint8_t factor = 255;
  YImageVariants* chosen = ChooseSkinImage(normal, disabled, enabled, disabledAlpha, factor);
  if (chosen == nullptr) return scale;
  // Corners are measured on the last entry of the normal set even when a disabled picture is
  // drawn, so that entry has to be the largest. The chosen set replaces it when there is no normal
  // one.
  const YSize largest = (normal.GetCount() > 0 ? normal : *chosen).entries.back()->GetSize();
  YBitmap& variant = corner.x != 0 ? chosen->Select(Nearest(largest.width * scale), false)
                                   : chosen->Select(width, true);
  const int32_t w = variant.GetWidth();
  const int32_t h = variant.GetHeight();
  // Converts between pixels of the largest variant and of the chosen one. With widths 200 and 100
  // the ratio is 2: a corner of 20 becomes 10 variant pixels, drawn at scale 0.5 * 2 = 1, so it
  // still covers 10 pixels. The division in the return undoes the ratio for the caller.
  const double ratio =
      static_cast<double>(largest.width < 2 ? 1 : largest.width) / (w < 2 ? 1 : w);
  const YPoint scaled{largest.width != 0 ? corner.x * w / largest.width : 0,
                      largest.height != 0 ? corner.y * h / largest.height : 0};
  // Full values pass through ScaleAlpha unchanged, since 256 * 255 >> 8 is 255, so nesting the
  // calls costs an opaque picture nothing.
  const double used = drawer.PaintBitmapLayout(
      dest, &variant, {0, 0, w - 1, h - 1}, scaled, 0, 0, 0,
      YFontTemplate::ScaleAlpha(imageAlpha, YFontTemplate::ScaleAlpha(factor, fade)), 1,
      scale * ratio);
  return used / ratio;
}
