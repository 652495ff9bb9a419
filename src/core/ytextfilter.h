#pragma once
// Text collections that rest on the folded compares.
//
// YTextFilter is the search filter of the preset browser and of item-tree searches: the
// filter text 'bass&soft|lead' matches a text that holds both "bass" and "soft", or holds
// "lead", without regard to case and accents.
//
// YStringSet is an append-only pool of 8-bit copies of texts, packed into 8 KB blocks so
// that thousands of short names cost no allocation each; YSharedStringSet is the one such
// pool of the process, which keeps each text once.
//
// Neither of the first two locks; each is used by one thread at a time, except that several
// threads may match texts against a filter that nobody changes. The shared set locks.
#include <cstdint>

#include "core/yarray.h"
#include "core/yfold.h"
#include "core/ystring.h"

class YTextFilter {
 public:
  // The words of one alternative, all of which must occur.
  using Group = YOwnedPointerArray<YStringSearch>;

  YTextFilter() noexcept = default;
  ~YTextFilter() { Clear(); }
  YTextFilter(const YTextFilter&) = delete;
  YTextFilter& operator=(const YTextFilter&) = delete;

  // Replaces the groups by those of text: alternatives separated by '|', the words of an
  // alternative by '&'. Words are taken as they stand, blanks included; an alternative
  // without words adds no group, and an empty word occurs in every text.
  void Set(const YString& text);
  // Whether every word of some group occurs in text; true for a filter without groups.
  bool Matches(const YString& text) const;
  // Deletes every group with its words and frees the group array.
  void Clear();

  YOwnedPointerArray<Group> groups;
};

class YStringSet {
 public:
  static constexpr int32_t kBlockSize = 8192;

  YStringSet() noexcept = default;
  ~YStringSet();
  YStringSet(const YStringSet&) = delete;
  YStringSet& operator=(const YStringSet&) = delete;

  // An 8-bit NUL-terminated copy of text that stays valid as long as the set; a borrowed
  // 8-bit text is its own copy. Units of 256 and above keep the low byte of their
  // accent-folded unit ('č' is kept as 'c'). A text of 8192 units or more throws
  // "YStringSet failure" (code 0) and leaves the set as it was.
  const char* AddText(const YString& text);
  // Room for length units and the NUL at the end of the last block (a new block when they do
  // not fit); length below kBlockSize.
  char* Place(int32_t length);

  YPointerArray<char> blocks;
  int32_t used = kBlockSize;
};

// The process's one pool of the texts that every instance builds alike (the parameter
// tables' row names): the copies YStringSet::AddText makes, but each distinct text is copied
// once and kept, unchanged, until the library is unloaded, so that all instances share one copy.
// Safe from any thread but the audio thread (it locks and may allocate).
class YSharedStringSet {
 public:
  static const char* AddText(const YString& text);
  // The same for a text already in its 8-bit form (length below YStringSet::kBlockSize): the
  // tables join their names' parts in that form, without a text of 16-bit units per row.
  static const char* AddBytes(const char* folded, int32_t length);
};

// How many of the n units, from the first, are below 256 (and, with stopAtNul, not 0),
// each written to bytes as its one byte; the count ends at the first unit that is not.
int32_t NarrowUnitsPrefix(const char16_t* units, int32_t n, char* bytes, bool stopAtNul);

// The 8-bit form YStringSet keeps of text (units of 256 and above fold to the low byte of
// their accent-folded unit), written to copy with its NUL; copy has room for the length + 1.
void FoldToBytes(const YString& text, char* copy);
