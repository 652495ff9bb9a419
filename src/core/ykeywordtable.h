#pragma once
// Lookup of a word in a fixed list of names, the position being the value: how settings,
// presets, styles and GUI descriptions read back the choices they store as words.
//
//   static const char* const kModes[] = {"Normal", "Switch", "Trigger", "Banks", "Meter"};
//   static YKeywordTable table(kModes);
//   const int32_t mode = table.Find(word);  // 0 to 4, or -1
//
// The lookup ignores ASCII case and accents. Only a short prefix of the word is hashed;
// the prefix length and the buckets are worked out at the first lookup, which trades the
// prefix length against the chain length.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/ystring.h"

namespace ykeyword {

// The hash of the first k units of a text and its bucket among n. Each unit is folded
// (accents, then 'A' to 'Z'), so every spelling that the name compare treats as equal
// lands in the same bucket.
int32_t HashName(const char* name, int32_t k);
int32_t HashKey(const YString& key, int32_t k);
inline int32_t BucketOf(int32_t hash, int32_t n) {
  return static_cast<int32_t>(static_cast<uint32_t>(hash) % static_cast<uint32_t>(n));
}

// Chooses the prefix length for n names and fills slots and next (n entries each); returns
// the prefix length.
int32_t BuildTable(const char* const* names, int32_t n, int32_t* slots, int32_t* next);

// The index of the name that equals key (case and accents folded), or -1.
int32_t FindInTable(const char* const* names, int32_t n, const int32_t* slots,
                    const int32_t* next, int32_t prefixLength, const YString& key);

// Whoever builds a table holds this lock: builds are rare, so one lock serves all tables.
std::mutex& BuildLock();

}  // namespace ykeyword

template <int N>
class YKeywordTable {
  static_assert(N >= 1, "a keyword table has at least one name");

 public:
  // Constant-initialised, so a function-local table needs no guard of its own.
  constexpr explicit YKeywordTable(const char* const (&list)[N]) noexcept : names(list) {}
  YKeywordTable(const YKeywordTable&) = delete;
  YKeywordTable& operator=(const YKeywordTable&) = delete;

  static constexpr int32_t kCount = N;

  // The index (0 to N - 1) of the name that equals key, or -1. Any thread may call it at
  // any time; the first call builds the table, and a call that meets a build in progress
  // waits for it.
  int32_t Find(const YString& key) {
    if (!built.load(std::memory_order_acquire)) Build();
    return ykeyword::FindInTable(names, N, slots, next, prefixLength, key);
  }

  // Works out prefixLength, slots and next once; later calls return at once.
  void Build() {
    const std::lock_guard<std::mutex> guard(ykeyword::BuildLock());
    if (built.load(std::memory_order_relaxed)) return;
    prefixLength = ykeyword::BuildTable(names, N, slots, next);
    built.store(true, std::memory_order_release);
  }

  const char* const* names;
  int32_t slots[N] = {};
  int32_t next[N] = {};
  int32_t prefixLength = 1;
  std::atomic<bool> built{false};
};
