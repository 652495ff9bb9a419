/*
 * Checks sorting and searching of string arrays under two orders, one that ignores case and one
 * that also compares numbers by value. Helpers fill an array from UTF-8 texts and read it back as
 * plain strings, so a whole order can be compared at once. The sort must be stable and must leave
 * reference counts as they were; the bisection relies on an array sorted beforehand with the same
 * folded compare.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "core/yarray.h"
#include "core/yfold.h"
#include "text_util.h"

using testutil::S;
using testutil::U;

namespace {

// Compares both texts from their start; INT32_MAX as the length keeps the compare from stopping
// early.
int32_t Folded(const YString& a, const YString& b) {
  return a.CompareNoCase(0, b, 0, INT32_MAX);
}

std::vector<std::string> Items(const YStringArray& a) {
  std::vector<std::string> items;
  for (const YString& s : a) items.push_back(S(s));
  return items;
}

void Fill(YStringArray& a, const std::vector<std::string>& texts) {
  for (const std::string& t : texts) a.Add(U(t));
}

TEST(YStringArraySortWith, StableUnderFoldedCompare) {
  YStringArray a;
  Fill(a, {"b", "A", "a", "B"});
  // "A" and "a" are equal under the fold, so they must keep their input order, as must "b" and
  // "B".
  a.SortWith(&Folded);
  EXPECT_EQ(Items(a), (std::vector<std::string>{"A", "a", "b", "B"}));

  YStringArray natural;
  Fill(natural, {"File 10", "file 9", "File 9", "File 1", "x"});
  natural.Add("File 2");  // a borrowed literal among 16-bit texts
  natural.SortWith(&CompareTextsNatural);
  EXPECT_EQ(Items(natural),
            (std::vector<std::string>{"File 1", "File 2", "file 9", "File 9", "File 10", "x"}));

  YStringArray none;
  none.SortWith(&Folded);
  EXPECT_EQ(none.GetCount(), 0);
  YStringArray one;
  Fill(one, {"z"});
  one.SortWith(&Folded);
  EXPECT_EQ(Items(one), std::vector<std::string>{"z"});
}

// Around the stack limit and beyond, against std::stable_sort under the same compare, with
// many texts equal under the fold (told apart by their case) so that stability shows.
TEST(YStringArraySortWith, MatchesStableSortAtEverySize) {
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(3);
  for (int n : {2, 3, 17, 1599, 1600, 5000}) {
    std::vector<std::string> texts;
    for (int i = 0; i < n; ++i) {
      std::string t;
      // One to three letters out of three give only 3 + 9 + 27 = 39 different short texts under
      // the fold, so the larger sizes are full of ties.
      const int length = 1 + static_cast<int>(random() % 3);
      for (int k = 0; k < length; ++k) {
        const char c = static_cast<char>('a' + random() % 3);
        t += (random() % 2) ? static_cast<char>(c - 32) : c;
      }
      if (i % 50 == 0) t += std::string(70, 'q');  // some texts on the heap
      texts.push_back(t);
    }
    YStringArray a;
  Fill(a, texts);
    // A shared heap block keeps its references through the moves.
    const YString shared = U(std::string(80, 's'));
    a.Add(shared);
    a.Add(shared);
    texts.push_back(S(shared));
    texts.push_back(S(shared));
    a.SortWith(&Folded);
    std::stable_sort(texts.begin(), texts.end(), [](const std::string& x, const std::string& y) {
      return Folded(U(x), U(y)) < 0;
    });
    ASSERT_EQ(Items(a), texts) << n;
    // The local variable and the two array entries make three owners. A sort that copied an entry
    // without dropping the old one would leave a higher count.
    EXPECT_EQ(shared.GetReferences(), 3);
    for (const YString& s : a) {
      // Random texts start with a, b or c in either case, so a leading 's' singles out the shared
      // text, whose count is 3.
      if (s.GetKind() == YTextKind::kHeap && s.GetAt(0) != u's') {
        EXPECT_EQ(s.GetReferences(), 1);
      }
    }
  }
}

TEST(YStringArrayFindSorted, Bisection) {
  YStringArray a;
  // The literal is split after \x89 because the 'c' of "clair" is itself a hex digit and would be
  // read as part of the escape.
  Fill(a, {"delta", "Alpha", "\xC3\x89" "clair", "charlie", "Bravo", "echo", "golf",
                          "foxtrot"});
  // Bisection only works on an array in the order it searches by. The accented text folds to
  // "eclair" and so lands between echo and foxtrot, at index 5.
  a.SortWith(&Folded);
  // alpha bravo charlie delta echo eclair foxtrot golf
  ASSERT_EQ(S(a[5]), "\xC3\x89" "clair");
  const int32_t last = a.GetCount() - 1;
  struct Case {
    YString text;
    int32_t first;
    int32_t last;
    int32_t index;
  };
  // Bounds are inclusive and cut to the array: -10..100 acts like 0..7, while 4..3 is empty and
  // finds nothing. A text outside the range is not found ("golf" is at 7, beyond 0..6), and
  // neither is a mere prefix such as "alph".
  const std::vector<Case> cases = {
      {"ALPHA", 0, last, 0},    {"bravo", 0, last, 1},     {"Golf", 0, last, 7},
      {"eclair", 0, last, 5},   {"\xC9" "CLAIR", 0, last, 5}, {U("ECHO"), 0, last, 4},
      {"hotel", 0, last, -1},   {"", 0, last, -1},         {"alph", 0, last, -1},
      {"alpha", 1, last, -1},   {"golf", 0, 6, -1},        {"delta", 3, 3, 3},
      {"delta", 4, 3, -1},      {"delta", -10, 100, 3},    {"golf", 2, 1000, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(a.FindSorted(c.first, c.last, c.text), c.index)
        << S(c.text) << " in " << c.first << ".." << c.last;
  }
  YStringArray empty;
  EXPECT_EQ(empty.FindSorted(0, 0, "x"), -1);
  EXPECT_EQ(empty.FindSorted(0, -1, "x"), -1);
}

// A number standing as its own word compares by value, so "File 9" comes before "File 10" and
// "007" equals "7". Digits attached to letters compare unit by unit, and '9' is above '1', so
// "File9" comes after "File10".
TEST(CompareTextsNatural, AnyStorageKinds) {
  EXPECT_LT(CompareTextsNatural("File 9", U("File 10")), 0);
  EXPECT_GT(CompareTextsNatural(U("File 10"), "File 9"), 0);
  EXPECT_GT(CompareTextsNatural("File9", "File10"), 0);
  EXPECT_EQ(CompareTextsNatural(U("007"), "7"), 0);
  EXPECT_EQ(CompareTextsNatural(U("\xC3\x84rger 2"), "aRGER 2"), 0);
  EXPECT_LT(CompareTextsNatural(U(std::string(70, 'p') + " 9"), U(std::string(70, 'P') + " 10")),
            0);
}

}  // namespace
