#include "core/ytextfilter.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "core/yexception.h"

// ---- YTextFilter ----

void YTextFilter::Set(const YString& text) {
  Clear();
  YStringArray alternatives;
  text.Split(u'|', alternatives, YString());
  for (const YString& alternative : alternatives) {
    YStringArray words;
    alternative.Split(u'&', words, YString());
    if (words.IsEmpty()) continue;
    // Each new object is held until the array that owns it has taken it, so a failed
    // allocation on the way leaks nothing.
    std::unique_ptr<Group> group(new Group);
    for (const YString& word : words) {
      std::unique_ptr<YStringSearch> search(new YStringSearch(word, false));
      group->Add(search.get());
      search.release();
    }
    groups.Add(group.get());
    group.release();
  }
}

bool YTextFilter::Matches(const YString& text) const {
  if (groups.IsEmpty()) return true;
  for (const Group* group : groups) {
    bool all = true;
    for (const YStringSearch* word : *group) {
      if (word->Find(text, 0) < 0) {
        all = false;
        break;
      }
    }
    if (all) return true;
  }
  return false;
}

void YTextFilter::Clear() { groups.Clear(false, true); }

// ---- YStringSet ----

YStringSet::~YStringSet() {
  for (char* block : blocks) std::free(block);
}

char* YStringSet::Place(int32_t length) {
  if (length + used + 1 > kBlockSize) {
    char* block = static_cast<char*>(std::malloc(kBlockSize));
    if (block == nullptr) throw std::bad_alloc();
    try {
      blocks.Add(block);
    } catch (...) {
      std::free(block);
      throw;
    }
    used = 0;
  }
  char* copy = blocks[blocks.GetCount() - 1] + used;
  used += length + 1;
  return copy;
}

int32_t NarrowUnitsPrefix(const char16_t* units, int32_t n, char* bytes, bool stopAtNul) {
  // Eight units at a time (the tables' names are mostly of Latin-1 units): a unit's high
  // byte is zero, and with stopAtNul the unit is not zero either.
  const __m128i zero = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
    int bad = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_srli_epi16(v, 8), zero)) ^ 0xFFFF;
    if (stopAtNul) bad |= _mm_movemask_epi8(_mm_cmpeq_epi16(v, zero));
    if (bad != 0) break;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + i), _mm_packus_epi16(v, v));
  }
  for (; i < n; ++i) {
    const char16_t unit = units[i];
    if (unit > 0xFF || (stopAtNul && unit == 0)) break;
    bytes[i] = static_cast<char>(unit);
  }
  return i;
}

void FoldToBytes(const YString& text, char* copy) {
  const int32_t length = text.GetLength();
  if (text.IsNarrow()) {
    std::memcpy(copy, text.GetNarrow(), static_cast<std::size_t>(length));
  } else {
    const char16_t* units = text.GetWide();
    // Units below 256 are their own byte; the rest fold one by one.
    for (int32_t i = NarrowUnitsPrefix(units, length, copy, false); i < length; ++i) {
      const char16_t unit = units[i];
      copy[i] = static_cast<char>(unit < 256 ? unit : FoldAccent(unit) & 0xFF);
      if (unit >= 256 && i + 1 < length) i += NarrowUnitsPrefix(units + i + 1, length - i - 1, copy + i + 1, false);
    }
  }
  copy[length] = 0;
}

const char* YStringSet::AddText(const YString& text) {
  if (text.IsNarrow()) return text.GetNarrow();
  const int32_t length = text.GetLength();
  if (length >= kBlockSize) ThrowYException("YStringSet failure", 0);
  char* copy = Place(length);
  FoldToBytes(text, copy);
  return copy;
}

// ---- YSharedStringSet ----

namespace {

// The slots' hash of a text's bytes, eight at a time: an instance after the first finds every
// name it pools there already, so hashing is most of what its lookups cost. Each word is
// multiplied in and its high half folded down, and a last mix spreads every byte over the
// low bits the slots are picked by.
uint32_t HashBytes(const char* bytes, int32_t length) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  uint64_t hash = (static_cast<uint64_t>(length) + 1) * kMultiplier;
  const auto mix = [&hash](uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 32;
  };
  int32_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    mix(word);
  }
  const int32_t rest = length - i;
  if (rest > 0) {
    uint64_t word = 0;
    if (length >= 8) {
      // The last eight bytes, without those the loop took.
      std::memcpy(&word, bytes + length - 8, sizeof word);
      word >>= 8 * (8 - rest);
    } else {
      for (int32_t k = 0; k < rest; ++k) word |= uint64_t{static_cast<unsigned char>(bytes[k])} << (8 * k);
    }
    mix(word);
  }
  hash *= kMultiplier;
  return static_cast<uint32_t>(hash ^ (hash >> 29));
}

struct SharedTexts {
  // The pooled copies by their bytes: slots probed in turn from the text's hash, at most half
  // of them used, so that adding a text allocates nothing but the pool's blocks and, now and
  // then, a larger slot array.
  struct Slot {
    const char* text = nullptr;
    uint32_t hash = 0;
    int32_t length = 0;
  };

  std::mutex mutex;
  YStringSet pool;
  std::vector<Slot> slots;
  std::size_t used = 0;

  void Grow() {
    // A product instance pools about twelve thousand names: its first load fits this size
    // without a regrowth.
    std::vector<Slot> larger(slots.empty() ? 32768 : 2 * slots.size());
    const std::size_t mask = larger.size() - 1;
    for (const Slot& slot : slots) {
      if (slot.text == nullptr) continue;
      std::size_t at = slot.hash & mask;
      while (larger[at].text != nullptr) at = (at + 1) & mask;
      larger[at] = slot;
    }
    slots.swap(larger);
  }
};

SharedTexts& GetSharedTexts() {
  // Destroyed with the library, so that a host that loads and unloads it many times keeps
  // nothing of it. A table destroyed after it only drops its pointers into the pool; it never
  // reads the texts again.
  static SharedTexts texts;
  return texts;
}

}  // namespace

const char* YSharedStringSet::AddText(const YString& text) {
  if (text.IsNarrow()) return text.GetNarrow();
  const int32_t length = text.GetLength();
  if (length >= YStringSet::kBlockSize) ThrowYException("YStringSet failure", 0);
  // On the stack: a lookup that finds the text (nearly every one after the first instance)
  // allocates nothing.
  char folded[YStringSet::kBlockSize];
  FoldToBytes(text, folded);
  return AddBytes(folded, length);
}

const char* YSharedStringSet::AddBytes(const char* folded, int32_t length) {
  if (length < 0 || length >= YStringSet::kBlockSize) ThrowYException("YStringSet failure", 0);
  const uint32_t hash = HashBytes(folded, length);
  SharedTexts& texts = GetSharedTexts();
  std::lock_guard<std::mutex> lock(texts.mutex);
  if (2 * (texts.used + 1) > texts.slots.size()) texts.Grow();
  const std::size_t mask = texts.slots.size() - 1;
  std::size_t at = hash & mask;
  for (; texts.slots[at].text != nullptr; at = (at + 1) & mask) {
    const SharedTexts::Slot& slot = texts.slots[at];
    if (slot.hash == hash && slot.length == length &&
        std::memcmp(slot.text, folded, static_cast<std::size_t>(length)) == 0) {
      return slot.text;
    }
  }
  // Placed first: a failed placing leaves the slots as they were.
  char* copy = texts.pool.Place(length);
  std::memcpy(copy, folded, static_cast<std::size_t>(length));
  copy[length] = 0;
  texts.slots[at] = SharedTexts::Slot{copy, hash, length};
  ++texts.used;
  return copy;
}
