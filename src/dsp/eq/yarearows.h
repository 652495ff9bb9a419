#pragma once
// The labelled frequency areas that a graph display draws in rows over an EQ graph, and the
// settings of their row layout. They are never created by the user: they come only from
// stored settings, so this model holds what the stored form carries and what the painter
// reads; the display that paints them builds on it.
#include <cstdint>

#include "core/yarray.h"
#include "core/ylock.h"
#include "core/ystring.h"

struct YArchive;

// One area: a frequency span (log10 of Hz) over Height rows from Row, with its colour and
// caption.
class YAreaRow {
 public:
  // Both edges at log10 440 Hz.
  static constexpr double kDefaultEdge = 2.6434526764861874;
  static constexpr double kMinEdge = 1.3010299956639813;
  static constexpr double kMaxEdge = 4.301029995663981;
  static constexpr uint32_t kDefaultColor = 0x64FF0000u;  // red, alpha 0x64

  YAreaRow();
  virtual ~YAreaRow();
  YAreaRow(const YAreaRow&) = delete;
  YAreaRow& operator=(const YAreaRow&) = delete;

  // Moves the area to or from the archive's current item.
  void Store(YArchive& archive);

  // The list-item state of the menu items: the flags byte is the enabled state.
  uint8_t Flags = 1;
  uint8_t States[4] = {1, 0, 0, 1};
  YString Name;
  double Min = kDefaultEdge;
  double Max = kDefaultEdge;
  // Bytes blue, green, red, alpha from the lowest.
  uint32_t Color = kDefaultColor;
  int32_t Row = 0;
  int32_t Height = 1;
  // Worked out by the painter; not stored.
  int32_t Position = 0;
};

class YAreaRows {
 public:
  YAreaRows() = default;
  YAreaRows(const YAreaRows&) = delete;
  YAreaRows& operator=(const YAreaRows&) = delete;

  // The settings and the areas to or from the archive's current item, under Lock.
  void StoreAreas(YArchive& archive);
  // Store: one new child of that name per area; load: with replace the areas are deleted
  // first, then one area is created per child of that name.
  void TransferAreaRows(YArchive& archive, const char* name, bool replace);

  YOwnedPointerArray<YAreaRow> Items;
  // Guards Items and the settings; the painter holds it too.
  YCriticalSection Lock;
  int32_t RowHeight = 20;
  bool FromTop = false;
  bool InvertRows = false;
  bool MaximizeRows = true;
  double Alpha = 0.5;
  double BorderAlpha = 1.0;
};
