// Hash maps: insertion and lookup of n keys in YStringMap and YStringPointerMap beside
// std::unordered_map over std::u16string with the same folding (accents, then ASCII case)
// in its hash and equality. Keys go in shuffled; lookups use the keys in upper case, so
// every lookup folds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/yfold.h"
#include "core/yhashmap.h"

namespace {

// Folds each unit before mixing it in, so two keys that FoldedEqual accepts get the same hash.
// Without that, an upper-case lookup would search the wrong bucket and miss. The arithmetic is
// unsigned 32-bit, so overflow in the shifts and sums simply wraps.
struct FoldedHash {
  size_t operator()(const std::u16string& s) const {
    uint32_t h = 0;
    for (char16_t c : s) {
      h += FoldUnit(c);
      h += h << 10;
      h ^= h >> 6;
    }
    // The final mix runs once after the last unit and spreads its bits over the whole word. An
    // empty string keeps h at 0 throughout.
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
  }
};

// Folding replaces one unit by one unit, so strings of different length can never match and the
// size test settles them without folding anything. The loop stops at the first pair that differs.
struct FoldedEqual {
  bool operator()(const std::u16string& a, const std::u16string& b) const {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (FoldUnit(a[i]) != FoldUnit(b[i])) return false;
    }
    return true;
  }
};

template <typename V>
using FoldedMap = std::unordered_map<std::u16string, V, FoldedHash, FoldedEqual>;

// n distinct names like "Parameter 4711 é" (some accented), shuffled, and their upper-case
// forms for lookups.
struct Keys {
  std::vector<std::u16string> names;
  std::vector<std::u16string> lookups;
  std::vector<YString> yNames;
  std::vector<YString> yLookups;
};

// Builds the keys for n on the first request and returns the same object afterwards, so the
// benchmarks of one size share identical keys and their order. The returned reference stays valid
// when a later size is added, because unordered_map does not move its elements on a rehash.
const Keys& GetKeys(int n) {
  static std::unordered_map<int, Keys> cache;
  Keys& keys = cache[n];
  if (!keys.names.empty()) return keys;
  for (int i = 0; i < n; ++i) {
    std::u16string name = u"Parameter ";
    for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
    // Accents every third name, starting with 0: for n = 1000 that makes 334 accented names.
    if (i % 3 == 0) name += u" \u00e9t\u00e9";
    keys.names.push_back(name);
  }
  // The fixed seed gives the same shuffle in each run of one build, so results stay comparable.
  std::mt19937 random(1);
  std::shuffle(keys.names.begin(), keys.names.end(), random);
  for (const std::u16string& name : keys.names) {
    std::u16string upper = name;
    for (char16_t& c : upper) {
      // Maps by hand what the folding has to undo: "Parameter 3 été" becomes "PARAMETER 3 ÉTÉ".
      // Digits and spaces pass unchanged.
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      if (c == u'\u00e9') c = u'\u00c9';
    }
    keys.lookups.push_back(upper);
    // The four vectors stay parallel: index i holds the same key in both string types, and its
    // lookup form folds back to names[i]. Lookups therefore run in insertion order.
    keys.yNames.emplace_back(name.data(), static_cast<int32_t>(name.size()));
    keys.yLookups.emplace_back(upper.data(), static_cast<int32_t>(upper.size()));
  }
  return keys;
}

// The map is made inside the timed loop, so its construction, growth from empty and destruction
// count along with the insertions.
void BM_YStringMapInsert(benchmark::State& state) {
  const Keys& keys = GetKeys(static_cast<int>(state.range(0)));
  const YString value("value");
  for (auto _ : state) {
    YStringMap map;
    for (const YString& k : keys.yNames) map.Insert(k, value);
    benchmark::DoNotOptimize(map.GetEntryCount());
  }
  // Counts keys rather than passes, which makes the rates for 1000 and 100000 keys directly
  // comparable.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_YStringMapInsert)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Fills the map once before the loop, so that only the finds are timed.
void BM_YStringMapFind(benchmark::State& state) {
  const Keys& keys = GetKeys(static_cast<int>(state.range(0)));
  YStringMap map;
  for (const YString& k : keys.yNames) map.Insert(k, "value");
  for (auto _ : state) {
    for (const YString& k : keys.yLookups) benchmark::DoNotOptimize(map.Find(k));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_YStringMapFind)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Stores one address under every key, which leaves the cost of the keys and the table without that
// of a text value.
void BM_YStringPointerMapInsert(benchmark::State& state) {
  const Keys& keys = GetKeys(static_cast<int>(state.range(0)));
  int object = 0;
  for (auto _ : state) {
    YStringPointerMap<int> map;
    for (const YString& k : keys.yNames) map.Insert(k, &object);
    benchmark::DoNotOptimize(map.GetEntryCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_YStringPointerMapInsert)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The object is declared before the map and so outlives the pointers stored in it.
void BM_YStringPointerMapFind(benchmark::State& state) {
  const Keys& keys = GetKeys(static_cast<int>(state.range(0)));
  int object = 0;
  YStringPointerMap<int> map;
  for (const YString& k : keys.yNames) map.Insert(k, &object);
  for (auto _ : state) {
    for (const YString& k : keys.yLookups) benchmark::DoNotOptimize(map.Find(k));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_YStringPointerMapFind)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Each emplace copies both the key and the text into the map. No reserve is made, so the rehashes
// on the way to n entries are part of the time.
void BM_StdFoldedMapInsertText(benchmark::State& state) {
  const Keys& keys = GetKeys(static_cast<int>(state.range(0)));
  const std::u16string value = u"value";
  for (auto _ : state) {
    FoldedMap<std::u16string> map;
    for (const std::u16string& k : keys.names) map.emplace(k, value);
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdFoldedMapInsertText)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The lookup keys are already std::u16string, so find converts nothing and the time goes to
// folding, hashing and comparing.
void BM_StdFoldedMapFindText(benchmark::State& state) {
  const Keys& keys = GetKeys(static_cast<int>(state.range(0)));
  FoldedMap<std::u16string> map;
  for (const std::u16string& k : keys.names) map.emplace(k, u"value");
  for (auto _ : state) {
    for (const std::u16string& k : keys.lookups) benchmark::DoNotOptimize(map.find(k));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdFoldedMapFindText)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_StdFoldedMapInsertPointer(benchmark::State& state) {
  const Keys& keys = GetKeys(static_cast<int>(state.range(0)));
  int object = 0;
  for (auto _ : state) {
    FoldedMap<void*> map;
    for (const std::u16string& k : keys.names) map.emplace(k, &object);
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdFoldedMapInsertPointer)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_StdFoldedMapFindPointer(benchmark::State& state) {
  const Keys& keys = GetKeys(static_cast<int>(state.range(0)));
  int object = 0;
  FoldedMap<void*> map;
  for (const std::u16string& k : keys.names) map.emplace(k, &object);
  for (auto _ : state) {
    for (const std::u16string& k : keys.lookups) benchmark::DoNotOptimize(map.find(k));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdFoldedMapFindPointer)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
