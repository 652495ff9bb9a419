// Random settings mixed from the presets of the manager's file: one randomly chosen preset is
// the base and a few more are mixed into it element by element. Reserved folders and
// attributes of the presets file steer the choice.
#include <algorithm>
#include <cmath>

#include "core/yexception.h"
#include "core/yfold.h"
#include "core/yrandom.h"
#include "core/yvariant.h"
#include "io/yarchive.h"
#include "io/yattributes.h"
#include "plugin/ypresetable.h"
#include "presets/ypresetmanager.h"

namespace {

// Set on the mixed settings while the target loads them and cleared again afterwards.
constexpr uint8_t kRandomMix = 0x02;

YXmlItem* FindRootFolder(YXmlItem& root, const char* folderName) {
  for (YXmlItem* c = root.subItems.first; c != nullptr; c = c->next) {
    if (CompareFoldedTexts(c->name, YString("Directory")) == 0 &&
        CompareFoldedTexts(c->GetAttributeText(YHashedName("Name"), YString()),
                           YString::ConstructFromAscii(folderName)) == 0) {
      return c;
    }
  }
  return nullptr;
}

int32_t IntAttribute(const YXmlItem& item, const char* key, int32_t fallback) {
  return yxml::ReadInt(item, yxml::AsciiKey(key), fallback);
}

// The first entry whose weight, taken from r in order, leaves r at 0 or below; -1 when none.
template <typename List>
int32_t ChooseByWeight(const List& entries, int32_t count) {
  // An entry without "Probability" weighs 100. With weights 100, 50 and 50 the total is 200; a
  // draw of 130 leaves 30 after the first entry and -20 after the second, so index 1 is chosen.
  int64_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += IntAttribute(*entries[i], "Probability", 100);
  // A total of 0 skips the modulo; when all weights are 0 the first entry is taken.
  int64_t r = total > 0 ? static_cast<int64_t>(YRandom::Next() % static_cast<uint64_t>(total)) : total;
  for (int32_t i = 0; i < count; ++i) {
    r -= IntAttribute(*entries[i], "Probability", 100);
    if (r <= 0) return i;
  }
  return -1;
}

}  // namespace

int32_t YPresetManager::Randomize() {
  LoadPresets();
  YXmlItem* source = nullptr;
  bool multi = false;
  YXmlItem* normal = FindRootFolder(tree, "Randomizer");
  // With both folders present a coin toss decides between them. Without "Randomizer Multi" the
  // normal folder is used whatever the toss, and without either the whole tree serves as source.
  if (normal != nullptr && (YRandom::Next() & 1u) == 0) {
    source = normal;
  } else if (YXmlItem* heavy = FindRootFolder(tree, "Randomizer Multi")) {
    source = heavy;
    multi = true;
  } else {
    source = normal;
  }
  int32_t allowPost = 1;
  if (source != nullptr) {
    YArray<YXmlItem*, 16> subFolders;
    for (YXmlItem* c = source->subItems.first; c != nullptr; c = c->next) {
      if (CompareFoldedTexts(c->name, YString("Directory")) == 0) subFolders.Add(c);
    }
    // Subfolders are alternatives: one is drawn by weight and only its presets take part.
    // "AllowPostProcessing" is read from that subfolder alone.
    if (subFolders.count > 0) {
      const int32_t chosen = ChooseByWeight(subFolders, subFolders.count);
      if (chosen >= 0) {
        source = subFolders[chosen];
        allowPost = IntAttribute(*source, "AllowPostProcessing", 1);
      }
    }
  }
  if (source == nullptr) source = &tree;

  YPresetList candidates;
  CollectPresets(*source, candidates, false);
  const int32_t n = candidates.count;
  bool applied = true;
  // A mix needs a base and at least one more preset; below that the target is given no settings.
  if (n >= 2) {
    int32_t base = 0;
    // The first candidate alone decides whether the base is drawn by weight or evenly.
    if (candidates[0]->HasAttribute(YHashedName("Probability"))) {
      base = ChooseByWeight(candidates, n);
      if (base < 0) base = 0;
    } else {
      uint32_t r = YRandom::Next();
      if (r >= static_cast<uint32_t>(n)) r %= static_cast<uint32_t>(n);
      base = static_cast<int32_t>(r);
    }
    YXmlItem result;
    UnpackPresetSettings(*candidates[base], result);
    // Taken off the list so that the base is not mixed with itself.
    candidates.RemoveAt(base, true, false);
    if (IntAttribute(*source, "Merge", 1) != 0) {
      int32_t k = 0;
      const int32_t m = candidates.count;
      if (source->HasAttribute(YHashedName("Iterations"))) {
        k = source->GetAttribute().ToInt();
      } else if (multi) {
        // With 20 presets left this gives max(3, 8) = 8 rounds, with 2 left max(2, 1) = 2.
        k = std::max(std::min(m, 3), std::min(m / 2, 8));
      } else {
        // The count grows slowly: 10 presets left give 2 rounds (10^0.4 is about 2.5), 100 give 6,
        // and 200 reach the cap of 7.
        k = std::clamp(static_cast<int32_t>(std::pow(static_cast<double>(m), 0.4)), 1, 7);
      }
      // Each round uses up one candidate. The count test ends the loop when "Iterations" asks for
      // more than there are, and keeps the modulo from being 0.
      for (int32_t i = 0; i < k && candidates.count > 0; ++i) {
        const int32_t r =
            static_cast<int32_t>(YRandom::Next() % static_cast<uint32_t>(candidates.count));
        YXmlItem mixed;
        UnpackPresetSettings(*candidates[r], mixed);
        candidates.RemoveAt(r, true, false);
        result.RandomMix(mixed);
        CopySharedAttributes(mixed, result);
      }
    }
    // Copied last, so the folder's shared attributes win over those of the mixed presets.
    CopySharedAttributes(*source, result);
    result.flags |= YArchive::PresetMark | kRandomMix;
    if (target != nullptr) {
      try {
        applied = target->LoadPreset(result, owner);
      } catch (const YException&) {
        applied = true;
      }
    } else {
      applied = false;
    }
    result.flags &= static_cast<uint8_t>(~kRandomMix);
  }
  // A mix is not a stored preset, so no preset is current any more.
  current.id = YString();
  current.name = YString();
  UpdateButtons();
  // Runs after the load, so the target's own randomizing starts from the mixed settings.
  if (allowPost != 0 && target != nullptr) target->Randomize();
  YEventArgs args{nullptr, this, nullptr};
  Randomized.ExecuteImmediately(&args);
  if (applied) FireLoaded();
  // For 12 candidates the answer is 12, or 144 from "Randomizer Multi"; 0 means the target did not
  // take the settings.
  return applied ? n * (multi ? n : 1) : 0;
}
