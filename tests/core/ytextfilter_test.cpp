#include "core/ytextfilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/yarray.h"
#include "core/yexception.h"
#include "core/yfold.h"
#include "text_util.h"

using testutil::S;
using testutil::U;

namespace {

YString Repeat(char16_t unit, int n) {
  std::u16string units(static_cast<size_t>(n), unit);
  return YString(units.data(), n);
}

void Fill(YStringArray& array, std::initializer_list<const char*> words) {
  for (const char* word : words) array.Add(U(word));
}

std::vector<std::string> Texts(const YStringArray& array) {
  std::vector<std::string> texts;
  for (const YString& text : array) texts.push_back(S(text));
  return texts;
}

int32_t Folded(const YString& a, const YString& b) {
  std::u16string ua, ub;
  for (int32_t i = 0; i < a.GetLength(); ++i) ua.push_back(a.GetAt(i));
  for (int32_t i = 0; i < b.GetLength(); ++i) ub.push_back(b.GetAt(i));
  return CompareFolded(ua.c_str(), ub.c_str(), INT32_MAX);
}

// ---- YTextFilter ----

TEST(TextFilterTest, Matches) {
  struct Case {
    const char* filter;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"bass&soft|lead", "Soft Bass 2", true},
      {"bass&soft|lead", "Lead 1", true},
      {"bass&soft|lead", "Bass only", false},
      {"bass&soft|lead", "", false},
      {"", "anything", true},
      {"", "", true},
      {"a & b", "a b", true},  // 'a ' and ' b' may overlap
      {"a & b", "xa by", true},
      {"a & b", "ab", false},
      {"a & b", "a", false},
      {"a&b", "b...a", true},  // the words' order in the text does not matter
      {"ÉCLAIR", "un éclair au café", true},
      {"eclair&cafe", "ÉCLAIR AU CAFÉ", true},
      {"čaj", "Caj", true},
      {"|", "anything", true},  // one alternative without words: no group
      {"x|", "x", true},
      {"x|", "y", false},       // no trailing empty alternative
      {"|x", "y", false},       // the leading empty alternative adds no group
      {"&", "anything", true},  // one group of one empty word
      {"x&", "x", true},
      {"&x", "y", false},
      {"a&&b", "ab", true},
      {"lead|", "pad", false},
      {"pad|lead|bass&soft", "soft BASS", true},
      {"pad|lead|bass&soft", "soft", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " / " + c.text);
    YTextFilter filter;
    filter.Set(U(c.filter));
    EXPECT_EQ(filter.Matches(U(c.text)), c.matches);
    // A borrowed 8-bit text matches the same way where it can spell the text.
    bool ascii = true;
    for (const char* p = c.text; *p != 0; ++p) ascii = ascii && static_cast<unsigned char>(*p) < 0x80;
    if (ascii) {
      YString narrow;
      narrow.SetLiteral(c.text);
      EXPECT_EQ(filter.Matches(narrow), c.matches);
    }
  }
}

TEST(TextFilterTest, GroupsAndWords) {
  YTextFilter filter;
  EXPECT_TRUE(filter.groups.IsEmpty());
  EXPECT_TRUE(filter.Matches("x"));
  filter.Set("bass&soft|lead");
  ASSERT_EQ(filter.groups.GetCount(), 2);
  EXPECT_EQ(filter.groups[0]->GetCount(), 2);
  EXPECT_EQ(filter.groups[1]->GetCount(), 1);
  filter.Set("a&b&c|d|");
  ASSERT_EQ(filter.groups.GetCount(), 2);
  EXPECT_EQ(filter.groups[0]->GetCount(), 3);
  // Every Set replaces all groups.
  filter.Set("pad");
  ASSERT_EQ(filter.groups.GetCount(), 1);
  EXPECT_TRUE(filter.Matches("Warm Pad"));
  EXPECT_FALSE(filter.Matches("a b c"));
  filter.Clear();
  EXPECT_TRUE(filter.groups.IsEmpty());
  EXPECT_EQ(filter.groups.GetCapacity(), 0);
  EXPECT_TRUE(filter.Matches("anything"));
}

// ---- YStringSet ----

TEST(StringSetTest, BorrowedTextsAreTheirOwnCopy) {
  static const char kLiteral[] = "Cutoff";
  YStringSet set;
  YString text(kLiteral);
  EXPECT_EQ(set.AddText(text), kLiteral);
  EXPECT_TRUE(set.blocks.IsEmpty());
  EXPECT_EQ(set.used, YStringSet::kBlockSize);
}

TEST(StringSetTest, UnitsBecomeBytes) {
  struct Case {
    YString text;
    std::string bytes;
  };
  const Case cases[] = {
      {U("č"), "c"},                  // beyond Latin-1: the accent is dropped
      {U("é"), "\xE9"},               // Latin-1 is kept as it stands
      {U("Ł"), "A"},                  // no base letter: the low byte of U+0141
      {U("Ünïcødé"), "\xDCn\xEF" "c\xF8" "d\xE9"},
      {U("Šárka"), "S\xE1rka"},
      {U(""), ""},
      {U(std::string(100, 'q')), std::string(100, 'q')},  // a heap text
  };
  YStringSet set;
  std::vector<std::pair<const char*, std::string>> copies;
  for (const Case& c : cases) {
    const char* copy = set.AddText(c.text);
    EXPECT_EQ(std::string(copy), c.bytes);
    copies.emplace_back(copy, c.bytes);
  }
  EXPECT_EQ(set.blocks.GetCount(), 1);
  // Earlier copies are untouched by later ones.
  for (const auto& [copy, bytes] : copies) EXPECT_EQ(std::string(copy), bytes);
}

// The 8-bit forms are made eight units at a time where the units allow: for every length
// around the groups of eight and a unit of 256 or above, or a NUL, at every place, the bytes
// and the count of units taken are those of the one-by-one rule.
TEST(StringSetTest, UnitsBecomeBytesAtEveryPlaceOfAWideUnit) {
  for (const char16_t odd : {u'\u010D', u'\u0141', u'\u0100', u'\uFFFF', u'\0'}) {
    for (int32_t n = 0; n <= 27; ++n) {
      for (int32_t at = -1; at < n; ++at) {
        std::u16string units;
        for (int32_t i = 0; i < n; ++i) units.push_back(i == at ? odd : static_cast<char16_t>(u'\u00A0' + 7 * i % 96));
        if (at >= 0 && at + 3 < n) units[static_cast<std::size_t>(at + 3)] = u'z';
        SCOPED_TRACE(testing::Message() << static_cast<int>(odd) << " " << n << " " << at);
        const YString text(units.data(), n);
        for (const bool stopAtNul : {false, true}) {
          int32_t expected = 0;
          while (expected < n && units[static_cast<std::size_t>(expected)] < 256 &&
                 (!stopAtNul || units[static_cast<std::size_t>(expected)] != 0)) {
            ++expected;
          }
          char bytes[32] = {};
          EXPECT_EQ(NarrowUnitsPrefix(units.data(), n, bytes, stopAtNul), expected) << stopAtNul;
          for (int32_t i = 0; i < expected; ++i) EXPECT_EQ(static_cast<uint8_t>(bytes[i]), units[static_cast<std::size_t>(i)]) << i;
        }
        std::string folded;
        for (const char16_t u : units) folded.push_back(static_cast<char>(u < 256 ? u : FoldAccent(u) & 0xFF));
        char copy[32];
        std::memset(copy, '#', sizeof copy);
        FoldToBytes(text, copy);
        EXPECT_EQ(std::string(copy, static_cast<std::size_t>(n)), folded);
        EXPECT_EQ(copy[n], 0);
      }
    }
  }
}

TEST(StringSetTest, BlocksFillUpAndStay) {
  YStringSet set;
  const char* first = set.AddText(U("abc"));
  EXPECT_EQ(set.blocks.GetCount(), 1);
  EXPECT_EQ(set.used, 4);
  // 8191 units and the NUL fill a new block exactly.
  const char* full = set.AddText(Repeat(u'z', 8191));
  EXPECT_EQ(set.blocks.GetCount(), 2);
  EXPECT_EQ(set.used, 8192);
  EXPECT_EQ(full, set.blocks[1]);
  EXPECT_EQ(std::strlen(full), 8191u);
  const char* after = set.AddText(U("d"));
  EXPECT_EQ(set.blocks.GetCount(), 3);
  EXPECT_EQ(set.used, 2);
  EXPECT_EQ(std::string(first), "abc");
  EXPECT_EQ(std::string(after), "d");

  // Short names pack: 9 units and a NUL each, 819 to a block.
  YStringSet names;
  std::vector<const char*> copies;
  for (int i = 0; i < 2000; ++i) {
    copies.push_back(names.AddText(YString::FromInteger(i, 10, 9, u'0')));
  }
  EXPECT_EQ(names.blocks.GetCount(), 3);
  for (int i = 0; i < 2000; ++i) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "%09d", i);
    ASSERT_STREQ(copies[i], expected);
  }
  // The last text of a block may end exactly at its end.
  YStringSet tight;
  tight.AddText(Repeat(u'a', 4095));
  tight.AddText(Repeat(u'b', 4095));
  EXPECT_EQ(tight.blocks.GetCount(), 1);
  EXPECT_EQ(tight.used, 8192);
}

TEST(StringSetTest, TooLongTextThrowsAndChangesNothing) {
  YStringSet set;
  set.AddText(U("x"));
  for (const YString& text : {Repeat(u'y', 8192), Repeat(u'y', 20000)}) {
    try {
      set.AddText(text);
      ADD_FAILURE() << "no exception";
    } catch (const YException& e) {
      EXPECT_EQ(S(e.message), "YStringSet failure");
      EXPECT_TRUE(e.context.IsEmpty());
      EXPECT_EQ(e.code, 0);
    }
  }
  EXPECT_EQ(set.blocks.GetCount(), 1);
  EXPECT_EQ(set.used, 2);
}

// ---- YSharedStringSet ----

TEST(SharedStringSetTest, EachTextIsKeptOnceForEveryCaller) {
  static const char kLiteral[] = "Mix";
  const YString name = U("Modulators - Mod 1 - Šárka");
  const char* first = YSharedStringSet::AddText(name);
  EXPECT_STREQ(first, "Modulators - Mod 1 - S\xE1rka");
  // Another text of the same units (as a second instance builds it) gets the same copy.
  EXPECT_EQ(YSharedStringSet::AddText(U("Modulators - Mod 1 - Šárka")), first);
  // A text that folds to the same bytes is the same name, as it is in one table.
  EXPECT_EQ(YSharedStringSet::AddText(U("Modulators - Mod 1 - Sárka")), first);
  const char* other = YSharedStringSet::AddText(U("Modulators - Mod 2 - Šárka"));
  EXPECT_NE(other, first);
  EXPECT_STREQ(first, "Modulators - Mod 1 - S\xE1rka");  // a later text changes no earlier one
  EXPECT_EQ(YSharedStringSet::AddText(YString(kLiteral)), kLiteral);
  EXPECT_STREQ(YSharedStringSet::AddText(U("")), "");
  try {
    YSharedStringSet::AddText(Repeat(u'y', YStringSet::kBlockSize));
    ADD_FAILURE() << "no exception";
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "YStringSet failure");
  }
}

TEST(SharedStringSetTest, BytesAndTextsFindTheSameCopiesAsTheSetGrows) {
  constexpr int kNames = 5000;
  std::vector<const char*> first;
  for (int n = 0; n < kNames; ++n) first.push_back(YSharedStringSet::AddText(U("Grown name ā " + std::to_string(n))));
  for (int n = 0; n < kNames; ++n) {
    const std::string bytes = "Grown name a " + std::to_string(n);
    ASSERT_EQ(YSharedStringSet::AddBytes(bytes.c_str(), static_cast<int32_t>(bytes.size())), first[n]) << n;
    ASSERT_EQ(YSharedStringSet::AddText(U("Grown name ā " + std::to_string(n))), first[n]) << n;
    ASSERT_EQ(std::string(first[n]), bytes);
  }
  // Only the given bytes count: a longer buffer's rest is not part of the text.
  EXPECT_EQ(YSharedStringSet::AddBytes("Grown name a 12 and more", 15), first[12]);
  for (int32_t length : {-1, YStringSet::kBlockSize}) {
    try {
      YSharedStringSet::AddBytes("x", length);
      ADD_FAILURE() << length;
    } catch (const YException& e) {
      EXPECT_EQ(S(e.message), "YStringSet failure");
    }
  }
}

TEST(SharedStringSetTest, EveryByteOfATextAndNoOtherFindsItsCopy) {
  // Lengths around the eight-byte words the lookup reads, with their last bytes in a word of
  // their own or in one shared with the word before.
  const std::string base = "Tail name 0123456789abcdefghijklmn";
  for (int32_t length : {1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 31}) {
    std::string before = base.substr(0, static_cast<std::size_t>(length)) + "XXXXXXXX";
    std::string after = base.substr(0, static_cast<std::size_t>(length)) + "YYYYYYYY";
    const char* copy = YSharedStringSet::AddBytes(before.c_str(), length);
    EXPECT_EQ(std::string(copy), base.substr(0, static_cast<std::size_t>(length))) << length;
    EXPECT_EQ(YSharedStringSet::AddBytes(after.c_str(), length), copy) << length;
    for (int32_t at = 0; at < length; ++at) {
      std::string changed = after;
      changed[static_cast<std::size_t>(at)] = '#';
      const char* other = YSharedStringSet::AddBytes(changed.c_str(), length);
      ASSERT_NE(other, copy) << length << " " << at;
      EXPECT_EQ(std::string(other), changed.substr(0, static_cast<std::size_t>(length))) << length << " " << at;
      EXPECT_EQ(YSharedStringSet::AddBytes(changed.c_str(), length), other) << length << " " << at;
    }
  }
}

TEST(SharedStringSetTest, ThreadsPoolingTheSameNamesGetTheSameCopies) {
  constexpr int kThreads = 4;
  constexpr int kNames = 300;
  std::vector<std::vector<const char*>> copies(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&copies, t] {
      for (int i = 0; i < kNames; ++i) {
        // Each thread walks the names in its own order.
        const int n = (i * (2 * t + 1)) % kNames;
        copies[t].push_back(YSharedStringSet::AddText(U("Shared name č " + std::to_string(n))));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<const char*> byName(kNames, nullptr);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kNames; ++i) {
      const int n = (i * (2 * t + 1)) % kNames;
      if (byName[n] == nullptr) byName[n] = copies[t][i];
      ASSERT_EQ(copies[t][i], byName[n]) << "thread " << t << ", name " << n;
    }
  }
  for (int n = 0; n < kNames; ++n) EXPECT_EQ(std::string(byName[n]), "Shared name c " + std::to_string(n));
}

// ---- YStringArray::Sort ----

TEST(StringArraySortTest, FoldedAndStable) {
  YStringArray array;
  Fill(array, {"b", "A", "a", "B"});
  array.Sort();
  EXPECT_EQ(Texts(array), (std::vector<std::string>{"A", "a", "b", "B"}));

  YStringArray accents;
  Fill(accents, {"f", "É", "e", "d", "ê", "E", ""});
  accents.Sort();
  EXPECT_EQ(Texts(accents), (std::vector<std::string>{"", "d", "É", "e", "ê", "E", "f"}));

  YStringArray one;
  Fill(one, {"z"});
  one.Sort();
  EXPECT_EQ(Texts(one), (std::vector<std::string>{"z"}));
  YStringArray none;
  none.Sort();
  EXPECT_TRUE(none.IsEmpty());
}

// Every scratch path (on the stack, the thread's block, the heap) sorts like a stable sort
// under the folded compare, with 8-bit and 16-bit items mixed.
TEST(StringArraySortTest, MatchesAStableSortAtEverySize) {
  static const char* const kLiterals[] = {"a", "B", "ab", "", "e"};
  const char16_t kUnits[] = {u'a', u'A', u'b', u'B', 0xE9, u'e', u'E', 0x10D, u'c'};
  std::mt19937 random(7);
  for (int n : {2, 3, 63, 64, 65, 200, 1599, 1600, 3001}) {
    SCOPED_TRACE(n);
    YStringArray array;
    std::vector<std::pair<YString, int>> reference;
    for (int i = 0; i < n; ++i) {
      YString text;
      if (random() % 4 == 0) {
        text.SetLiteral(kLiterals[random() % 5]);
      } else {
        std::u16string units;
        for (unsigned k = random() % 4; k > 0; --k) units.push_back(kUnits[random() % 9]);
        text = YString(units.data(), static_cast<int32_t>(units.size()));
      }
      array.Add(text);
      reference.emplace_back(text, i);
    }
    std::stable_sort(reference.begin(), reference.end(),
                     [](const auto& x, const auto& y) { return Folded(x.first, y.first) < 0; });
    array.Sort();
    ASSERT_EQ(array.GetCount(), n);
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(array[i] == reference[i].first) << i;
      ASSERT_EQ(array[i].GetKind(), reference[i].first.GetKind()) << i;
    }
  }
}

TEST(StringArraySortTest, MovesRecordsWithoutTouchingTheirBlocks) {
  const YString shared = U(std::string(100, 'z'));
  YStringArray array;
  for (int i = 0; i < 100; ++i) array.Add(i % 2 == 0 ? shared : U(std::string(1, 'a' + i % 25)));
  const int32_t references = shared.GetReferences();
  EXPECT_EQ(references, 51);
  array.Sort();
  EXPECT_EQ(shared.GetReferences(), references);
  for (int i = 50; i < 100; ++i) EXPECT_EQ(array[i].GetWide(), shared.GetWide());
}

// ---- YStringArray::InsertSorted ----

TEST(StringArrayInsertSortedTest, Positions) {
  struct Case {
    std::vector<const char*> items;
    const char* text;
    int32_t index;
  };
  const Case cases[] = {
      {{}, "x", 0},
      {{"a", "c"}, "B", 1},
      {{"a", "c"}, "d", 2},
      {{"a", "b", "c"}, "B", 1},  // small: before the first equal item
      {{"a", "b", "b", "c"}, "B", 1},
      {{"a", "b", "c", "d", "e", "f", "g"}, "0", 0},
      {{"a", "b", "c", "d", "e", "f", "g"}, "G", 6},
      {{"a", "b", "c", "d", "e", "f", "g"}, "h", 7},
      // more than seven items: equal to the last goes after it
      {{"a", "b", "c", "d", "e", "f", "g", "h"}, "H", 8},
      {{"a", "b", "c", "d", "e", "f", "g", "h"}, "0", 0},
      {{"a", "b", "c", "d", "e", "f", "g", "h"}, "A", 0},
      {{"a", "b", "c", "d", "e", "f", "g", "h"}, "D", 3},  // the bisection meets 'd'
      {{"a", "b", "c", "d", "e", "f", "g", "h"}, "cc", 3},
      {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, "Ée", 5},
      {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, "É", 4},
      {{"a", "b", "b", "b", "b", "b", "b", "b", "c"}, "b", 4},  // the first equal it meets
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " into " + std::to_string(c.items.size()));
    YStringArray array;
    for (const char* item : c.items) array.Add(U(item));
    EXPECT_EQ(array.InsertSorted(U(c.text)), c.index);
    ASSERT_EQ(array.GetCount(), static_cast<int32_t>(c.items.size() + 1));
    EXPECT_EQ(S(array[c.index]), c.text);
  }
}

TEST(StringArrayInsertSortedTest, KeepsTheArraySorted) {
  std::mt19937 random(11);
  const char16_t kUnits[] = {u'a', u'B', u'c', 0xE9, u'E', u'z'};
  YStringArray array;
  for (int i = 0; i < 400; ++i) {
    std::u16string units;
    for (unsigned k = 1 + random() % 3; k > 0; --k) units.push_back(kUnits[random() % 6]);
    const YString text(units.data(), static_cast<int32_t>(units.size()));
    const int32_t at = array.InsertSorted(text);
    ASSERT_TRUE(array[at] == text);
  }
  for (int32_t i = 1; i < array.GetCount(); ++i) {
    ASSERT_LE(array[i - 1].CompareNoCase(0, array[i], 0, INT32_MAX), 0) << i;
  }
  // An item of the array itself may be inserted again.
  const std::string middle = S(array[200]);
  const int32_t at = array.InsertSorted(array[200]);
  EXPECT_EQ(S(array[at]), middle);
  EXPECT_EQ(array.GetCount(), 401);
}

TEST(StringArrayInsertSortedTest, FindInsertPositionWithCarelessBounds) {
  YStringArray array;
  Fill(array, {"a", "c", "e", "g"});
  EXPECT_EQ(array.FindInsertPosition(0, 3, "d"), 2);
  EXPECT_EQ(array.FindInsertPosition(0, 3, "a"), 0);
  EXPECT_EQ(array.FindInsertPosition(-5, 99, "f"), 3);
  EXPECT_EQ(array.FindInsertPosition(2, 1, "z"), 3);
  EXPECT_EQ(array.FindInsertPosition(7, 9, "z"), 4);
  YStringArray empty;
  EXPECT_EQ(empty.FindInsertPosition(0, 0, "x"), 0);
}

// ---- YStringArray::GetSimilarity ----

TEST(StringArraySimilarityTest, Scores) {
  struct Case {
    std::vector<const char*> a;
    std::vector<const char*> b;
    int32_t score;
  };
  const Case cases[] = {
      {{"gain", "out"}, {"out", "gain"}, 2147483647},
      {{"gain"}, {"gain", "out"}, 2147483646},
      {{"gain", "out"}, {"gain"}, 2147483646},
      {{"low", "cut", "x"}, {"low", "cut", "y"}, 81920},
      {{"volume"}, {"vol", "pan"}, 3},
      {{"gäin"}, {"gain", "out"}, 2147483646},  // accents fold when counting shared words
      {{"Gain"}, {"gain", "out"}, 16384},       // but case counts there, not in the runs
      {{"a", "b"}, {"c", "d", "e"}, 0},
      {{"ab", "ac"}, {"abd", "x"}, 2 + 1},
      {{"gain", "gain"}, {"gain"}, 2147483646},  // every word of A counts, duplicates too
      {{}, {"gain"}, 0},
      {{"gain"}, {}, 0},
      {{}, {}, 0},
  };
  for (const Case& c : cases) {
    YStringArray a, b;
    for (const char* word : c.a) a.Add(U(word));
    for (const char* word : c.b) b.Add(U(word));
    SCOPED_TRACE(S(a.JoinWith(",")) + " / " + S(b.JoinWith(",")));
    EXPECT_EQ(a.GetSimilarity(b), c.score);
  }
}

TEST(StringArraySimilarityTest, LargeListsSaturate) {
  // One run of 500 equal words is worth (128 * 500)^2, beyond the int32 range.
  YStringArray a, b;
  for (int i = 0; i < 500; ++i) {
    a.Add("w");
    b.Add("w");
  }
  a.Add("p");
  b.Add("q");
  EXPECT_EQ(a.GetSimilarity(b), 2147483647);
  // r distinct words in common, each its own start of a run to the end: 16384 times the
  // sum of the squares 1..r, which still fits for r = 72 and passes the range at r = 73.
  for (const auto& [r, score] : {std::pair<int, int32_t>{72, 2081095680}, {73, 2147483647}}) {
    YStringArray c, d;
    for (int i = 0; i < r; ++i) {
      const char16_t unit = static_cast<char16_t>(0x4E00 + i);
      c.Add(YString(&unit, 1));
      d.Add(YString(&unit, 1));
    }
    c.Add("p");
    d.Add("q");
    EXPECT_EQ(c.GetSimilarity(d), score) << r;
  }
  // A short list inside a long one: the difference in length.
  YStringArray one, many;
  one.Add("x");
  for (int i = 0; i < 100000; ++i) many.Add(i == 5000 ? YString("x") : YString("y"));
  EXPECT_EQ(one.GetSimilarity(many), 2147483647 - 99999);
}

}  // namespace
