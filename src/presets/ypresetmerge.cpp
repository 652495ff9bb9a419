/*
 * Merges one presets tree into another, level by level, and makes up folder categories and random
 * preset names. At each level the presets are matched first, by GetPresetKey, and the folders
 * after them, by name; a folder found on both sides is merged recursively, any other is copied
 * whole. Counts add up through the recursion, and the mode and exchange index are passed down
 * unchanged.
 */
#include "presets/ypresetmerge.h"

#include <string>

#include "core/yfold.h"
#include "core/yhashmap.h"
#include "core/yvariant.h"
#include "io/yxmlitem.h"
#include "presets/ypresetmanager.h"

namespace {

bool Named(const YXmlItem& item, const char* name) {
  return CompareFoldedTexts(item.name, YString::ConstructFromAscii(name)) == 0;
}

struct Category {
  const char* keyword;
  const char* category;
};

// The order decides, because the first keyword found anywhere in the name wins: "Bass Drum"
// becomes "Drums", and "Keypad" becomes "Pad" since "pad" stands before "key". Keywords have to be
// lower case, as only the searched text is lowered.
constexpr Category kCategories[] = {
    {"drum", "Drums"},  {"arp", "Arp"},        {"bass", "Bass"},      {"fx", "FX"},
    {"effect", "FX"},   {"pad", "Pad"},        {"lead", "Lead"},      {"key", "Keyboards"},
    {"organ", "Organ"}, {"bell", "Bells"},     {"perc", "Percussive"}, {"pluck", "Pluck"},
    {"syn", "Synth"},   {"brass", "Brass"},    {"gato", "Gator"},     {"seq", "Sequences"},
    {"dron", "Drones"}, {"string", "Strings"},
};

char16_t LowerAscii(char16_t u) { return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + 32) : u; }

bool ContainsAsciiNoCase(const YString& text, const char* keyword) {
  const int32_t n = static_cast<int32_t>(std::char_traits<char>::length(keyword));
  // A text shorter than the keyword fails the condition at once, so GetAt stays within the text.
  for (int32_t i = 0; i + n <= text.GetLength(); ++i) {
    int32_t k = 0;
    while (k < n && LowerAscii(text.GetAt(i + k)) == static_cast<char16_t>(keyword[k])) ++k;
    if (k == n) return true;
  }
  return false;
}

void SetIndex(YXmlItem& preset, int32_t exchangeIndex) {
  YVariant v;
  v.SetInt32(exchangeIndex);
  preset.SetAttribute(YHashedName("ExchangeIndex"), v);
}

// A small folded-key table of the destination's items as they were before the merge.
struct Table {
  // Parallel arrays: keys[i] belongs to items[i], so both must grow together.
  YArray<YXmlItem*, 16> items;
  YStringArray keys;
  YXmlItem* Find(const YString& key) const {
    for (int32_t i = 0; i < keys.count; ++i) {
      if (CompareFoldedTexts(keys[i], key) == 0) return items[i];
    }
    return nullptr;
  }
  void Add(const YString& key, YXmlItem* item) {
    // The first of equal keys wins, as a map that keeps its first entry would.
    if (Find(key) != nullptr) return;
    keys.Add(key);
    items.Add(item);
  }
};

}  // namespace

YString GetAutomaticCategory(const YString& folderName) {
  for (const Category& c : kCategories) {
    if (ContainsAsciiNoCase(folderName, c.keyword)) return YString::ConstructFromAscii(c.category);
  }
  return folderName;
}

int32_t MergePresetTree(YXmlItem& destination, YXmlItem& source, int32_t exchangeIndex,
                        PresetMergeMode mode, bool categories) {
  int32_t count = 0;
  // Filled before anything is appended, so source presets are compared with the old content and
  // not with each other: two new ones with equal keys are both added.
  Table presets;
  for (YXmlItem* c = destination.subItems.first; c != nullptr; c = c->next) {
    if (Named(*c, "preset")) presets.Add(GetPresetKey(*c), c);
  }
  for (YXmlItem* s = source.subItems.first; s != nullptr; s = s->next) {
    if (!Named(*s, "preset")) continue;
    YXmlItem* existing = presets.Find(GetPresetKey(*s));
    if (existing != nullptr && mode == KeepExisting) continue;
    YXmlItem* changed = nullptr;
    if (existing != nullptr && mode == ReplaceExisting) {
      // For a packed source only the value and the packed mark move over; the existing preset
      // keeps its other attributes, such as "Favourite". A plain source replaces the whole
      // element.
      if (s->HasAttribute(YHashedName("compressed"))) {
        existing->ClearSubItems();
        YVariant on;
        on.SetInt8(1);
        existing->SetAttribute(YHashedName("compressed"), on);
        existing->value = s->value;
      } else {
        *existing = *s;
      }
      changed = existing;
    } else {
      changed = destination.AppendSubItem(s->name);
      *changed = *s;
    }
    // A negative index leaves whatever "ExchangeIndex" the preset already carries.
    if (exchangeIndex >= 0) SetIndex(*changed, exchangeIndex);
    ++count;
  }
  Table folders;
  for (YXmlItem* c = destination.subItems.first; c != nullptr; c = c->next) {
    if (Named(*c, "Directory")) {
      folders.Add(c->GetAttributeText(YHashedName("Name"), YString()), c);
    }
  }
  for (YXmlItem* s = source.subItems.first; s != nullptr; s = s->next) {
    if (!Named(*s, "Directory")) continue;
    YString folderName = s->GetRequiredAttribute(YHashedName("Name")).ToString();
    if (categories) {
      folderName = GetAutomaticCategory(folderName);
      YVariant text;
      text.SetText(folderName);
      // This renames the folder in the source tree itself, so the lookup and the copy below both
      // use the category.
      s->SetAttribute(YHashedName("Name"), text);
    }
    if (YXmlItem* existing = folders.Find(folderName)) {
      count += MergePresetTree(*existing, *s, exchangeIndex, mode, categories);
      continue;
    }
    YXmlItem* copy = destination.AppendSubItem(s->name);
    *copy = *s;
    // Both branches yield the number of presets in the copied folder; the first also stamps them,
    // replacing any index they brought along.
    if (exchangeIndex >= 0) {
      count += SetPresetExchangeIndex(*copy, true, YString::FromInteger(exchangeIndex));
    } else {
      count += copy->CountSubItemsRecursive(YString("preset"));
    }
  }
  return count;
}

// For example, the words "WARM" and "Strings" give "Warm strings". An exception from
// GetRandomWord, such as for an empty list, passes to the caller.
YString MakeRandomPresetName() {
  YString text = GetRandomWord(1);
  text.Append(YString(" "));
  text.Append(GetRandomWord(2));
  YString result;
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    char16_t u = LowerAscii(text.GetAt(i));
    if (i == 0 && u >= u'a' && u <= u'z') u = static_cast<char16_t>(u - 32);
    const char16_t unit[1] = {u};
    result.Append(YString(unit, 1));
  }
  return result;
}
