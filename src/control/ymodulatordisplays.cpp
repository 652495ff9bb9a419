/*
 * Routes a modulator's display settings and feeds its meters from the audio thread. While no
 * display exists, Store keeps a loaded element aside and writes it back; SetDisplay later hands
 * that copy to the new display and then publishes it through an atomic flag. The feed methods
 * check the flag, then try the lock, and drop the block when either fails.
 */
#include "control/ymodulatordisplays.h"

#include <algorithm>
#include <memory>

#include "control/yparameterlink.h"

namespace {

const YString& MetersName() {
  static const YString name = YString::ConstructFromAscii("Meters2");
  return name;
}

bool IsEmptyItem(const YXmlItem& item) { return item.attributes.count == 0 && item.subItems.count == 0; }

}  // namespace

void YModulatorDisplays::Store(YArchive& archive) {
  if (archive.item == nullptr) return;
  YXmlItem& item = *archive.item;
  if (display == nullptr) {
    if (archive.IsStoring()) {
      // An element already present wins, so storing never adds a second one of the same name.
      if (kept != nullptr && kept->subItems.first != nullptr && !item.HasSubItem(MetersName())) {
        YXmlItem::CopySubItems(item, *kept, item.parent);
      }
      return;
    }
    // The old copy goes first, so a load without the element leaves nothing from an earlier load
    // to be written back.
    kept.reset();
    if (item.FindSubItem(MetersName()) == nullptr) return;
    YXmlItem holder;
    YXmlItem::CopySubItems(holder, item, nullptr);
    for (YXmlItem* child = holder.subItems.first; child != nullptr;) {
      // The successor is read before the removal, which takes the child out of the list being
      // walked.
      YXmlItem* next = child->next;
      if (!SameTextNoCase(child->name, MetersName())) holder.subItems.Remove(child, false);
      child = next;
    }
    kept = std::make_unique<YXmlItem>();
    YXmlItem::CopySubItems(*kept, holder, nullptr);
    return;
  }
  if (archive.IsStoring()) {
    YXmlItem* element = item.GetOrAddSubItem(MetersName());
    YArchive child = archive.ForChild(element);
    display->Store(child);
    // A display that wrote nothing leaves no empty element behind.
    if (IsEmptyItem(*element)) item.subItems.Remove(element, false);
    return;
  }
  // A load without the element still brings the display back to its defaults.
  YXmlItem none;
  const YXmlItem* found = item.FindSubItem(MetersName());
  YArchive child = archive.ForChild(found != nullptr ? const_cast<YXmlItem*>(found) : &none);
  display->Store(child);
}

void YModulatorDisplays::SetDisplay(std::unique_ptr<YModulatorDisplay> made) {
  // The display stays for the modulator's life once made: its collectors are fed from then on.
  if (display != nullptr) return;
  // The display must be in place before Store, which would otherwise treat the archive as having
  // no display and refill the kept copy.
  display = std::move(made);
  if (display == nullptr) return;
  YXmlItem holder;
  if (kept != nullptr) YXmlItem::CopySubItems(holder, *kept, nullptr);
  YArchive archive;
  archive.item = &holder;
  Store(archive);
  kept.reset();
  // Set last with release order: an audio thread that reads true also sees the finished loading
  // above.
  hasDisplay.store(true, std::memory_order_release);
}

void YModulatorDisplays::Setup(double rate) {
  if (display == nullptr) return;
  display->SetChannels(1, rate);
  display->ResetAll();
}

void YModulatorDisplays::ProcessUpdate() {
  if (display != nullptr) display->ProcessUpdate();
}

void YModulatorDisplays::FeedValueAndRange(double v, const float* input, int32_t n) {
  // Maps -1..1 to 0..1: -1 gives 0, 0 gives 0.5 and 1 gives 1.
  value.FeedConstant(0, static_cast<float>(0.5 * v + 0.5), n);
  if (input != nullptr) range.FeedBlock(0, input, n);
}

void YModulatorDisplays::Feed(float levelValue, double v, const float* input, int32_t n) {
  if (n < 1 || !hasDisplay.load(std::memory_order_acquire)) return;
  // The audio thread must not wait for the editor, so a taken lock costs this block's samples on
  // the meters and nothing else.
  const YTryLock guard(&feedLock);
  if (!guard.IsHeld()) return;
  level.FeedConstant(0, levelValue, n);
  FeedValueAndRange(v, input, n);
}

void YModulatorDisplays::FeedLevels(const float* levels, double v, const float* input, int32_t n) {
  if (n < 1 || !hasDisplay.load(std::memory_order_acquire)) return;
  const YTryLock guard(&feedLock);
  if (!guard.IsHeld()) return;
  if (levels != nullptr) {
    level.FeedBlock(0, levels, n);
  } else {
    // Without levels, n zeros are fed so that the level stream advances as far as the value
    // stream.
    level.FeedConstant(0, 0.0f, n);
  }
  FeedValueAndRange(v, input, n);
}
