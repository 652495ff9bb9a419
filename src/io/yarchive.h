#pragma once
// The record that every two-way settings transfer (a Store operation) receives: which way the
// data go and the element they go to or come from. The same routine writes and reads, so the
// writer and the reader of a format cannot drift apart.
#include <cstdint>

#include "io/yxmlitem.h"

struct YArchive {
  // Bits of flags.
  static constexpr uint8_t Storing = 0x01;   // set: write into item; clear: read from it
  static constexpr uint8_t HashKeys = 0x02;  // the item uses the "#" form of attribute keys

  // Bit of the root item's flags (YXmlItem::flags) that the preset code sets on a tree while a
  // preset is stored or loaded, so that Store operations can tell a preset from a host state.
  static constexpr uint8_t PresetMark = 0x01;

  bool IsStoring() const { return (flags & Storing) != 0; }

  // The "#" marker that tells which form of parameter keys an item holds. Storing writes
  // "#" = true, since every parameter store writes the "#" form. Loading takes the form from
  // the lowest bit of "#" read as an integer: "#" = 0 and an item without "#" (written before
  // the marker existed) hold the "parameter" form.
  void TransferIndexFlag();

  // The archive for a child element: the same direction and "#" marker, nothing else.
  YArchive ForChild(YXmlItem* child) const {
    return YArchive{static_cast<uint8_t>(flags & (Storing | HashKeys)), child};
  }

  // The archive for the child of that name, which a store adds when it is missing (and a
  // load too, so that a missing element loads as the defaults).
  YArchive ForSubItem(const char* name) const {
    return ForChild(item->GetOrAddSubItem(YString::ConstructFromAscii(name)));
  }

  // Whether the root of the current item's tree carries the preset mark (every item knows its
  // parent, so the walk needs nothing else).
  bool HasPresetMark() const {
    const YXmlItem* root = item;
    if (root == nullptr) return false;
    while (root->parent != nullptr) root = root->parent;
    return (root->flags & PresetMark) != 0;
  }

  uint8_t flags = 0;
  YXmlItem* item = nullptr;
};
