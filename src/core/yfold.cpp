#include "core/yfold.h"

namespace {
constexpr YAccentPair kAccentTable[] = {
#include "core/yaccent_table.inc"
};
constexpr int32_t kAccentCount = sizeof(kAccentTable) / sizeof(kAccentTable[0]);
static_assert(kAccentCount == 988, "the accent table has 988 pairs");
}  // namespace

char16_t FoldAccent(char16_t unit) {
  if (unit < 0xC0) return unit;
  int32_t low = 0;
  int32_t high = kAccentCount - 1;
  while (low <= high) {
    const int32_t middle = (low + high) >> 1;
    const uint16_t key = kAccentTable[middle].accented;
    if (key == unit) return kAccentTable[middle].base;
    if (key < unit) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return unit;
}

const YAccentPair* GetAccentTable(int32_t& count) {
  count = kAccentCount;
  return kAccentTable;
}
