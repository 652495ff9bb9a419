#include "core/ykeywordtable.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "core/yfold.h"

namespace ykeyword {

namespace {

// The contribution of unit i: the folded unit's low byte as a signed number, times i + 5,
// in 32-bit two's-complement arithmetic.
inline uint32_t Term(char16_t unit, int32_t i) {
  const int8_t v = static_cast<int8_t>(static_cast<uint8_t>(FoldUnit(unit) & 0xFF));
  return static_cast<uint32_t>(static_cast<int32_t>(v)) * static_cast<uint32_t>(i + 5);
}

inline int32_t NameLength(const char* name) {
  return static_cast<int32_t>(std::strlen(name));
}

}  // namespace

int32_t HashName(const char* name, int32_t k) {
  uint32_t h = 1;
  for (int32_t i = 0; i < k && name[i] != 0; ++i) {
    h ^= Term(static_cast<unsigned char>(name[i]), i);
  }
  return static_cast<int32_t>(h);
}

int32_t HashKey(const YString& key, int32_t k) {
  if (k > key.GetLength()) k = key.GetLength();
  uint32_t h = 1;
  for (int32_t i = 0; i < k; ++i) h ^= Term(key.GetAt(i), i);
  return static_cast<int32_t>(h);
}

int32_t BuildTable(const char* const* names, int32_t n, int32_t* slots, int32_t* next) {
  std::vector<int32_t> lengths(static_cast<size_t>(n));
  int32_t longest = 0;
  for (int32_t j = 0; j < n; ++j) {
    lengths[j] = NameLength(names[j]);
    if (lengths[j] > longest) longest = lengths[j];
  }

  // The prefix length: the first t whose buckets hold at most two names each and beat the
  // best cost so far, else the t of the best cost. The hashes grow one unit per round.
  int32_t prefixLength = 1;
  if (longest > 0) {
    std::vector<uint32_t> hashes(static_cast<size_t>(n), 1u);
    std::vector<int32_t> counts(static_cast<size_t>(n));
    int64_t best = std::numeric_limits<int32_t>::max();
    int32_t bestLength = 1;
    bool chosen = false;
    for (int32_t t = 1; t <= longest && !chosen; ++t) {
      std::fill(counts.begin(), counts.end(), 0);
      for (int32_t j = 0; j < n; ++j) {
        if (t <= lengths[j]) hashes[j] ^= Term(static_cast<unsigned char>(names[j][t - 1]), t - 1);
        ++counts[BucketOf(static_cast<int32_t>(hashes[j]), n)];
      }
      int64_t empty = 0;
      int64_t largest = 0;
      for (int32_t c : counts) {
        if (c == 0) ++empty;
        if (c > largest) largest = c;
      }
      const int64_t cost = empty * largest;
      if (cost + t < best) {
        if (largest < 3) {
          prefixLength = t;
          chosen = true;
        } else {
          best = cost + t / 4;
          bestLength = t;
        }
      }
    }
    if (!chosen) prefixLength = bestLength;
  }

  // Every name goes to its home slot if it can; the rest take the free slots from the
  // bottom up, each linked right after its home slot.
  std::vector<int32_t> homes(static_cast<size_t>(n));
  std::vector<char> taken(static_cast<size_t>(n), 0);
  std::vector<char> placed(static_cast<size_t>(n), 0);
  for (int32_t s = 0; s < n; ++s) next[s] = n;
  for (int32_t j = 0; j < n; ++j) {
    homes[j] = BucketOf(HashName(names[j], prefixLength), n);
    if (!taken[homes[j]]) {
      taken[homes[j]] = 1;
      slots[homes[j]] = j;
      placed[j] = 1;
    }
  }
  int32_t cursor = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (placed[j]) continue;
    // There are as many free slots as names left, so the cursor never runs off the end.
    while (taken[cursor]) ++cursor;
    const int32_t f = cursor++;
    taken[f] = 1;
    slots[f] = j;
    next[f] = next[homes[j]];
    next[homes[j]] = f;
  }
  return prefixLength;
}

int32_t FindInTable(const char* const* names, int32_t n, const int32_t* slots,
                    const int32_t* next, int32_t prefixLength, const YString& key) {
  int32_t k = key.GetLength();
  if (prefixLength < k) k = prefixLength;
  // A slot that is nobody's home was taken by a collider; walking from it only meets
  // names of other buckets, so the walk ends without a match, as it must.
  for (int32_t s = BucketOf(HashKey(key, k), n); s != n; s = next[s]) {
    const int32_t index = slots[s];
    YString name;
    name.SetLiteral(names[index]);  // borrowed where it lies: nothing is allocated
    if (key.CompareNoCase(0, name, 0, std::numeric_limits<int32_t>::max()) == 0) return index;
  }
  return -1;
}

std::mutex& BuildLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace ykeyword
