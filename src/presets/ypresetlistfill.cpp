/*
 * Turns a presets folder into list entries, and answers a few questions about the tree and its
 * names. ListFolderPresets picks the scope and the filter, then FillPresetEntries gathers the
 * elements, drops those that the switches or the filter exclude, repairs duplicate names, builds
 * and measures the captions and appends the entries. A repair writes to the preset element itself,
 * so listing can change the tree; the returned count tells the caller about it.
 */
#include "presets/ypresetlistfill.h"

#include <algorithm>
#include <vector>

#include "core/yfold.h"
#include "core/ytextfilter.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ycontrolpainter.h"
#include "gui/controls/ycaptionlistitem.h"
#include "gui/draw/ydrawer.h"
#include "io/yxmlitem.h"
#include "plugin/ypresetable.h"
#include "presets/ypresetmanager.h"

namespace {

bool SameName(const YString& a, const char* b) {
  return CompareFoldedTexts(a, YString::ConstructFromAscii(b)) == 0;
}

// The names met in one fill, kept sorted for bisection.
class NameSet {
 public:
  bool Contains(const YString& name) const {
    auto at = std::lower_bound(names_.begin(), names_.end(), name, Less);
    return at != names_.end() && CompareFoldedTexts(*at, name) == 0;
  }
  void Add(const YString& name) {
    auto at = std::lower_bound(names_.begin(), names_.end(), name, Less);
    if (at == names_.end() || CompareFoldedTexts(*at, name) != 0) names_.insert(at, name);
  }

 private:
  static bool Less(const YString& a, const YString& b) { return CompareFoldedTexts(a, b) < 0; }
  std::vector<YString> names_;
};

// Gives 0 when there is nothing to measure with, so the fill also works without a window. The
// drawer is on loan from the painter and has to be released on the way out.
int32_t MeasureWidth(YControl* window, const YCaptionHandle& caption) {
  YCaption* shown = caption.Get();
  if (window == nullptr || shown == nullptr || window->window == nullptr) return 0;
  YControlPainter* painter = window->window->GetPainter();
  if (painter == nullptr) return 0;
  YDrawer* drawer = painter->CreateDrawer(window);
  int32_t width = 0;
  int32_t height = 0;
  shown->GetPreferredSize(caption, *drawer, width, height);
  painter->ReleaseDrawer(window, drawer);
  return width;
}

// A false result keeps the preset out of the listing altogether.
bool MakeCaption(const YPresetListView& view, const YXmlItem& preset, YCaptionHandle& caption) {
  if (view.target == nullptr) {
    if (!preset.HasAttribute(YHashedName("name"))) return false;
    caption = YCaptionHandle(preset.GetAttribute().ToString(), YCaptionHandle::kValueFlags);
    return true;
  }
  // The packed settings are decoded into a temporary for this one question; the preset stays
  // packed.
  if (view.target->WantsDecodedCaption() && preset.HasAttribute(YHashedName("compressed"))) {
    YXmlItem settings;
    UnpackPresetSettings(preset, settings);
    return view.target->GetPresetCaption(settings, caption);
  }
  return view.target->GetPresetCaption(preset, caption);
}

}  // namespace

bool HasNamedPresets(const YXmlItem& root) {
  YXmlItemIterator walk;
  walk.Start(const_cast<YXmlItem&>(root));
  while (walk.Next()) {
    if (SameName(walk.current->name, "preset")) return walk.current->HasAttribute(YHashedName("name"));
  }
  return false;
}

int32_t CountPresetFolders(const YXmlItem& root) {
  int32_t count = 0;
  for (const YXmlItem* c = root.subItems.first; c != nullptr; c = c->next) {
    if (SameName(c->name, "Directory")) ++count;
    // The descent enters every child, not just folders, and root itself is not counted.
    count += CountPresetFolders(*c);
  }
  return count;
}

YString NextDuplicateName(const YString& name) {
  if (name.IsEmpty()) return YString("X");
  const char16_t last = name.GetAt(name.GetLength() - 1);
  YString next = name;
  // Z is left out because the next character is no letter. "Pad" becomes "Pad A", then "Pad B",
  // and "Pad Z" becomes "Pad Z A"; a name like "BASS" turns into "BAST".
  if (last >= u'A' && last <= u'Y') {
    next.MakeWritable();
    next.GetBuffer()[next.GetLength() - 1] = static_cast<char16_t>(last + 1);
  } else {
    next.Append(YString(" A"));
  }
  return next;
}

int32_t FillPresetEntries(const YPresetListView& view, YXmlItem& folder, bool recursive,
                          const YTextFilter* filter, YArray<YCaptionListItem*>& entries,
                          int32_t& widest) {
  // The elements are gathered before any is processed, so the attribute changes below never happen
  // during a tree walk.
  std::vector<YXmlItem*> elements;
  if (recursive) {
    YXmlItemIterator walk;
    walk.Start(folder);
    while (walk.Next()) elements.push_back(walk.current);
  } else {
    for (YXmlItem* c = folder.subItems.first; c != nullptr; c = c->next) {
      if (SameName(c->name, "preset")) elements.push_back(c);
    }
  }
  const int32_t firstEntry = entries.GetCount();
  NameSet seen;
  int32_t repairs = 0;
  for (YXmlItem* preset : elements) {
    // The recursive walk also collects folders and other elements, which are dropped here.
    if (!SameName(preset->name, "preset")) continue;
    const bool favourite = preset->HasAttribute(YHashedName("Favourite"));
    if (view.showFavouritesOnly && !favourite) continue;
    if (view.named) {
      YString name = preset->GetAttributeText(YHashedName("name"), YString());
      if (filter != nullptr) {
        YString text = name;
        text.Append(YString(" "));
        text.Append(preset->GetAttributeText(YHashedName("info"), YString()));
        if (!filter->Matches(text)) continue;
      } else if (!view.autoOpen) {
        bool changed = false;
        // Three presets called "Pad" end as "Pad", "Pad A" and "Pad B", which makes two repairs;
        // of two empty names the second becomes "X". The first in document order keeps its name,
        // and the search for a free one ends after 100 tries.
        for (int32_t tries = 0; tries < 100 && seen.Contains(name); ++tries) {
          name = NextDuplicateName(name);
          changed = true;
        }
        if (changed) {
          YVariant value;
          value.SetText(name);
          preset->SetAttribute(YHashedName("name"), value);
          ++repairs;
        }
        seen.Add(name);
      }
    }
    YCaptionHandle caption;
    // The caption is requested after the repair, so it can show the new name.
    if (!MakeCaption(view, *preset, caption)) continue;
    if (view.named && favourite) caption.Edit().SetStandardIcon(109);
    widest = std::max(widest, MeasureWidth(view.window, caption));
    auto* entry = new YCaptionListItem();
    entry->caption = caption;
    entry->data.Borrow(preset);
    entries.Add(entry);
  }
  if (view.sortByName) {
    // Only the entries added by this call are sorted; those the caller had before keep their
    // places.
    std::stable_sort(entries.GetData() + firstEntry, entries.GetData() + entries.GetCount(),
                     [](YCaptionListItem* a, YCaptionListItem* b) { return a->Compare(*b) < 0; });
  }
  return repairs;
}

YPresetListing ListFolderPresets(const YPresetListView& view, YXmlItem& folder, bool isTopFolder,
                                 const YString& searchText, YArray<YCaptionListItem*>& entries) {
  YPresetListing listing;
  YString words = searchText;
  // The filter joins words with "&", so "warm pad" is searched as "warm&pad".
  words.Replace(u' ', u'&');
  YTextFilter filter;
  filter.Set(words);
  int32_t widest = 0;
  const bool searching = !searchText.IsEmpty();
  // Auto-open alone lists recursively without a filter, and at the top folder it does not take
  // effect.
  if (searching || (view.autoOpen && !isTopFolder)) {
    listing.repairs = FillPresetEntries(view, folder, true, searching ? &filter : nullptr, entries, widest);
    listing.hasSubfolders = folder.HasSubItem(YString("Directory"));
  } else {
    listing.repairs = FillPresetEntries(view, folder, false, nullptr, entries, widest);
  }
  // The extra 10 is also the whole width when nothing was measured.
  listing.columnWidth = widest + 10;
  return listing;
}
