/*
 * Fills the style's font slots from the definition and hands them out with their upper-case switch
 * set. For each slot ReadFonts works down a chain of sources and stops at the first that yields a
 * face, so a failed attempt is an ordinary result and not an error. The size travels along the
 * chain in two shared variables, which each item with a height of its own replaces.
 */
#include <cmath>

#include "core/yexception.h"
#include "gui/style/ybasestyle.h"
#include "io/yattributes.h"
#include "io/yresourcelibrary.h"
#include "io/yxmlitem.h"

namespace {

// The position is the index into fonts. "large4" has to stay last, because ReadFonts recognises
// the slot that may be missing by its index.
const char* const kSlotNames[YBaseStyle::kFontCount] = {"normal", "bold",   "italic", "small",
                                                         "large1", "large2", "large3", "large4"};

bool Flag(const YXmlItem* item, const YHashedName& key) {
  return item != nullptr && yxml::ReadFlag(*item, key, false);
}

// Sizes from a file are held to what a face can be made at, so that truncating them to
// integers stays defined.
double Bounded(double v) { return std::isfinite(v) ? std::fmax(-4096.0, std::fmin(v, 4096.0)) : 0; }

bool TrySet(YFont& font, const YString& family, bool bold, bool italic, double height,
            double width) {
  YFontRequest request;
  request.family = family;
  request.bold = bold;
  request.italic = italic;
  request.acceptOtherStyles = true;
  request.height = height;
  request.width = width;
  try {
    font.Set(request);
  } catch (const YException&) {
    return false;
  }
  return font.face != nullptr;
}

}  // namespace

void YBaseStyle::ReadFonts() {
  if (definitionRoot == nullptr) ThrowYException("Style resources have not been loaded.");
  const YXmlItem& fontsElement = definitionRoot->GetRequiredSubItem(YString("fonts"));
  for (int32_t i = 0; i < kFontCount; ++i) {
    const YString name = YString::ConstructFromAscii(kSlotNames[i]);
    const YXmlItem* element = fontsElement.FindSubItem(name);
    double factor = 1;
    if (element == nullptr && i == kFontCount - 1) {
      // A missing last slot borrows the "large3" element at three times its size, so a height of
      // 20 there becomes 60 before scaling.
      element = &fontsElement.GetRequiredSubItem(YString("large3"));
      factor = 3;
    } else if (element == nullptr) {
      element = &fontsElement.GetRequiredSubItem(name);
    }
    double width = 0, height = 12;
    // An item without a height changes nothing, so a face inherits the slot's size. One with a
    // height replaces both values, and a width that is missing or below 1 follows the height.
    const auto readSize = [this, factor, &width, &height](const YXmlItem& item) {
      if (!item.HasAttribute("height")) return;
      height = Bounded(item.GetAttribute().ToDouble() * factor);
      width = item.HasAttribute("width") ? Bounded(item.GetAttribute().ToDouble() * factor) : 0;
      if (width < 1) width = height;
      // Fractions are cut before scaling: 13.8 becomes 13, and at a scale of 1.5 that gives 19.5,
      // rounded to 20.
      width = ScaleX(static_cast<int32_t>(width));
      height = ScaleY(static_cast<int32_t>(height));
    };
    readSize(*element);

    YFont& font = fonts[i];
    font.Clear();
    bool done = false;
    const YXmlItem* firstFace = nullptr;
    for (const YXmlItem* face = element->subItems.first; face != nullptr && !done;
         face = face->next) {
      if (!IsStyleItemNamed(*face, YString("face"))) continue;
      const YString family = face->GetAttributeText("name", YString());
      if (family.IsEmpty()) continue;
      if (firstFace == nullptr) firstFace = face;
      readSize(*face);
      done = TrySet(font, family, Flag(face, "bold"), Flag(face, "italic"), height, width);
    }
    if (!done && element->HasAttribute("id") && resources != nullptr) {
      const YString id = element->GetAttribute().ToString();
      try {
        YResourceEntry* entry = resources->GetResource(id);
        font.LoadFromStream(*entry->OpenStream(), Flag(element, "bold"), Flag(element, "italic"),
                            height, width);
        done = font.face != nullptr;
      } catch (const YException&) {
        done = false;
      }
    }
    if (!done) {
      // The loop over the faces leaves the size of the last one tried, so the fallback families
      // return to that of the first named face if it gives one.
      if (firstFace != nullptr) readSize(*firstFace);
      const bool bold = Flag(firstFace, "bold"), italic = Flag(firstFace, "italic");
      for (const char* family : {"Roboto", "Roboto", "D-Din", "Arial", "Tahoma"}) {
        done = TrySet(font, YString::ConstructFromAscii(family), bold, italic, height, width);
        if (done) break;
      }
    }
    if (!done) {
      YFont::EnsureSystemFonts();
      const auto& installed = YFont::GetSystemFonts();
      if (installed.GetCount() == 0) ThrowYException("No fonts are available on the system.");
      done = TrySet(font, installed[0]->face, false, false, height, width);
      if (!done) ThrowYException("No fonts are available on the system.");
    }
    // Stored in 64ths and rounded, so a spacing of 0.5 becomes 32.
    font.letterSpacing =
        static_cast<int32_t>(std::nearbyint(Bounded(yxml::ReadDouble(*element, "spacebetweenchars", 0)) * 64));
    font.verticalShift = yxml::ReadInt(*element, "verticalshift", 0);
    font.verticalSpace = yxml::ReadInt(*element, "verticalspace", 0);
  }
}

YFont& YBaseStyle::GetFont(int32_t index, bool controlAllowsUpperCase) {
  YFont& font = fonts[index];
  // The switch sits on the shared slot, so each call resets it for everyone holding this font.
  // Fetch the font again before use when controls differ in what they allow.
  font.upperCase = enableUpperCase != 0 && controlAllowsUpperCase;
  return font;
}
