/*
 * Checks the hash functions in ykeyword and the YKeywordTable built on them, which maps a name
 * from a fixed list to its index, ignoring case and accents, or gives -1. A table hashes a prefix
 * of the names, picks the prefix length while building, and stores the names in slots linked into
 * chains. Find walks the chain of the key's bucket and compares whole names. Build can be called
 * directly to inspect the layout, but the first Find does it as well, also when several threads
 * race for it.
 */
#include "core/ykeywordtable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "text_util.h"

using testutil::U;

namespace {

// The worked example of these tests: five names, so buckets and slots run from 0 to 4, and the
// link value 5 ends a chain.
const char* const kModes[] = {"Normal", "Switch", "Trigger", "Banks", "Meter"};

// The empty name at index 0 is a real entry, so an empty key is found in this list.
const char* const kValueKinds[] = {"",     "percents",  "volume", "panorama", "time",
                                   "phase", "frequency", "note",   "cents",    "noteandcents"};

const char* const kOrientations[] = {"Vertical",          "Vertical inverted",
                                     "Vertical double",   "Vertical double inverted",
                                     "Horizontal",        "Horizontal inverted",
                                     "Horizontal double", "Horizontal double inverted"};

// Turns the first n elements of a table's array into a vector that can be compared as a whole; n
// must not exceed the array's length.
std::vector<int32_t> Values(const int32_t* values, int n) {
  return std::vector<int32_t>(values, values + n);
}

// Raises a to z only, for example 97 to 65, and leaves digits, spaces and other bytes alone. The
// cast to unsigned char keeps bytes from 0x80 up from turning into large 16-bit units through sign
// extension.
YString Upper(const char* name) {
  std::u16string units;
  for (const char* p = name; *p != 0; ++p) {
    char16_t u = static_cast<unsigned char>(*p);
    if (u >= u'a' && u <= u'z') u = static_cast<char16_t>(u - 32);
    units.push_back(u);
  }
  return YString(units.data(), static_cast<int32_t>(units.size()));
}

TEST(KeywordTableTest, HashesOfTheModesAtTheFirstTwoPrefixLengths) {
  const int32_t one[] = {551, 574, 581, 491, 544};
  const int32_t two[] = {189, 244, 233, 941, 126};
  // The buckets here equal the hash modulo 5: 551 gives 1 and 574 gives 4. With prefix length 1,
  // three names fall into bucket 1; with length 2, no bucket gets more than two.
  const int32_t bucketsOne[] = {1, 4, 1, 1, 4};
  const int32_t bucketsTwo[] = {4, 4, 3, 1, 1};
  for (int j = 0; j < 5; ++j) {
    SCOPED_TRACE(kModes[j]);
    EXPECT_EQ(ykeyword::HashName(kModes[j], 1), one[j]);
    EXPECT_EQ(ykeyword::HashName(kModes[j], 2), two[j]);
    EXPECT_EQ(ykeyword::BucketOf(one[j], 5), bucketsOne[j]);
    EXPECT_EQ(ykeyword::BucketOf(two[j], 5), bucketsTwo[j]);
    // A key hashes like the name it spells, whatever its storage or letter case.
    EXPECT_EQ(ykeyword::HashKey(YString::ConstructFromAscii(kModes[j]), 2), two[j]);
    EXPECT_EQ(ykeyword::HashKey(Upper(kModes[j]), 2), two[j]);
  }
}

TEST(KeywordTableTest, ModesBuildTheWorkedSlotsAndChains) {
  YKeywordTable table(kModes);
  EXPECT_FALSE(table.built.load());
  table.Build();
  EXPECT_TRUE(table.built.load());
  EXPECT_EQ(table.prefixLength, 2);
  // Normal, Trigger and Banks sit in their own buckets 4, 3 and 1. Switch also belongs to 4 and
  // Meter to 1, so they take the free slots 0 and 2 and are reached through next[4] = 0 and
  // next[1] = 2. Looking up Meter thus visits slot 1, then slot 2, and returns index 4.
  EXPECT_EQ(Values(table.slots, 5), (std::vector<int32_t>{1, 3, 4, 2, 0}));
  EXPECT_EQ(Values(table.next, 5), (std::vector<int32_t>{5, 2, 5, 5, 0}));
}

TEST(KeywordTableTest, ModesLookups) {
  YKeywordTable table(kModes);
  struct Case {
    YString key;
    int32_t index;
  };
  // "Norm", "Normalx" and "Banks " show that a shared beginning is not enough: the whole key has
  // to match a name. No Build call comes first, so the first lookup sets up the table.
  const Case cases[] = {
      {"NORMAL", 0},         {"meter", 4},       {"Norm", -1},          {"Banks ", -1},
      {"Switch", 1},         {"tRiGgEr", 2},     {"banks", 3},          {"", -1},
      {U("Normál"), 0},      // accent beyond the prefix
      {U("NÓRMAL"), 0},      // accent inside the prefix: the hash folds it too
      {U("Mèter"), 4},       {U("Trigger"), 2},  {"Normalx", -1},       {"Xormal", -1},
      {U("Ñormal"), 0},      {U("Łormal"), -1},  // Ł has no base letter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testutil::S(c.key));
    EXPECT_EQ(table.Find(c.key), c.index);
  }
}

// Every name of a list is found at its index, in capitals too, and a longer word is not.
template <int N>
void ExpectListFindsItself(const char* const (&names)[N]) {
  // N is deduced from the array, so a list cannot be paired with a wrong size. The names must
  // differ by more than case or accents, or the later one would be found at the earlier index.
  YKeywordTable<N> table(names);
  for (int32_t i = 0; i < N; ++i) {
    SCOPED_TRACE(names[i]);
    YString name;
    name.SetLiteral(names[i]);
    EXPECT_EQ(table.Find(name), i);
    EXPECT_EQ(table.Find(Upper(names[i])), i);
    YString longer = YString::ConstructFromAscii(names[i]);
    longer.Append("~");
    EXPECT_EQ(table.Find(longer), -1);
  }
  // Every chain ends: the slots hold each name once and the links never revisit a slot.
  std::vector<int> seen(N, 0);
  // A count of 1 for all names means that the slots are a permutation of the indices: none lost,
  // none stored twice.
  for (int32_t s = 0; s < N; ++s) ++seen[table.slots[s]];
  EXPECT_EQ(seen, std::vector<int>(N, 1));
  for (int32_t s = 0; s < N; ++s) {
    int steps = 0;
    // The bound on steps keeps a circular chain from hanging the test: the loop then stops at N +
    // 1 steps and the check below fails. In the modes example, starting at slot 4 goes 4, 0, 5,
    // which is two steps.
    for (int32_t t = s; t != N && steps <= N; t = table.next[t]) ++steps;
    EXPECT_LE(steps, N);
  }
}

TEST(KeywordTableTest, ExampleListsFindEveryName) {
  static const char* const kSources[] = {"MIDI", "Audio"};
  static const char* const kAlign[] = {"Left", "Center", "Right"};
  static const char* const kStates[] = {"off", "on", "grayed"};
  static const char* const kCurves[] = {"Linear", "Squared", "Logarithmic", "Direct"};
  static const char* const kButtons[] = {"none", "ok", "cancel", "yes", "no"};
  static const char* const kPriorities[] = {"Idle", "Lowest", "Low",     "Normal",
                                            "High", "Highest", "Critical"};
  static const char* const kFonts[] = {"normal", "bold",   "italic", "small",
                                       "large1", "large2", "large3", "large4"};
  static const char* const kSlopes[] = {"6dB/oct A", "6dB/oct B", "12dB/oct", "24dB/oct",
                                        "48dB/oct",  "72dB/oct",  "96dB/oct", "120dB/oct"};
  static const char* const kWindows[] = {"Rectangular", "Hamming", "Hann",     "Blackman", "Cosine",
                                         "Lanczos",     "Bartlett", "Gauss",   "Kaiser"};
  static const char* const kFilters[] = {"Peak",     "PeakAnalog", "LowShelf",  "HighShelf",
                                         "LowPass",  "HighPass",   "LowPass6",  "HighPass6",
                                         "BandPass", "Notch"};
  static const char* const kMappings[] = {"Key",      "Key (in octave)",      "Linear",
                                          "Logarithmic", "On/Off",            "On/Off (all octaves)",
                                          "Switch",   "Switch (all octaves)", "Velocity",
                                          "Velocity (on)", "Velocity (off)"};
  static const char* const kModesMb[] = {"Analog",   "Analog LP",       "Linear-phase", "Hybrid",
                                         "Level",    "Panorama",        "Mid/Side",     "Parallel",
                                         "Spectrum", "Tonal/Transient", "Serial",       "Reserved 2",
                                         "Reserved 3", "Reserved 4"};
  // Many of these names are beginnings of others, such as "1/32" and "1/32 T", so a lookup must
  // not stop at a partial match.
  static const char* const kDivisions[] = {
      "Off", "32",  "32 T",  "16",   "16 T",   "8",    "8 T",    "4",    "4 T",
      "2",   "2 T", "1",     "1 T",  "1/2",    "1/2 T", "1/4",   "1/4 T", "1/8",
      "1/8 T", "1/16", "1/16 T", "1/32", "1/32 T", "1/64", "1/64 T"};
  ExpectListFindsItself(kSources);
  ExpectListFindsItself(kAlign);
  ExpectListFindsItself(kStates);
  ExpectListFindsItself(kCurves);
  ExpectListFindsItself(kButtons);
  ExpectListFindsItself(kModes);
  ExpectListFindsItself(kPriorities);
  ExpectListFindsItself(kFonts);
  ExpectListFindsItself(kSlopes);
  ExpectListFindsItself(kOrientations);
  ExpectListFindsItself(kWindows);
  ExpectListFindsItself(kFilters);
  ExpectListFindsItself(kValueKinds);
  ExpectListFindsItself(kMappings);
  ExpectListFindsItself(kModesMb);
  ExpectListFindsItself(kDivisions);
}

TEST(KeywordTableTest, PrefixLengthChoices) {
  static const char* const kPair[] = {"Normal", "Harmonics"};
  // The names differ in the last letter alone, so they share a bucket at prefix length 1, and
  // comparing the whole names must tell them apart.
  static const char* const kSamePair[] = {"Vertical double inverted", "Vertical double invertee"};
  // Equal names collide at any prefix length, so no choice could separate these three. The table
  // must still be built, with length 1, and find the first.
  static const char* const kEmptyNames[] = {"", "", ""};
  YKeywordTable pair(kPair);
  pair.Build();
  EXPECT_EQ(pair.prefixLength, 1);
  // Two names can never fill a bucket with three, so even a shared beginning keeps 1.
  YKeywordTable samePair(kSamePair);
  samePair.Build();
  EXPECT_EQ(samePair.prefixLength, 1);
  EXPECT_EQ(samePair.Find("vertical double INVERTEE"), 1);
  YKeywordTable empty(kEmptyNames);
  empty.Build();
  EXPECT_EQ(empty.prefixLength, 1);
  EXPECT_EQ(empty.Find(""), 0);
  YKeywordTable orientations(kOrientations);
  orientations.Build();
  // Up to length 11, at least three of the Horizontal names begin alike and would share a bucket,
  // so a short prefix cannot do for this list.
  EXPECT_EQ(orientations.prefixLength, 13);
}

TEST(KeywordTableTest, EmptyKey) {
  YKeywordTable kinds(kValueKinds);
  EXPECT_EQ(kinds.Find(""), 0);
  // The same empty key from a 16-bit literal; the result must not depend on how the text is
  // stored.
  EXPECT_EQ(kinds.Find(YString(u"")), 0);
  EXPECT_EQ(kinds.Find("noteAndCents"), 9);
  YKeywordTable modes(kModes);
  EXPECT_EQ(modes.Find(""), -1);
}

TEST(KeywordTableTest, CaseAndAccentVariantsFindTheSameEntry) {
  // The literals are split after the escape where the next letter, f or c, is itself a hex digit
  // and would be read as part of it. "Z\xE9ro" needs no split.
  static const char* const kAccented[] = {"D\xE9" "faut", "Z\xE9ro", "\xC9" "cho", "Plain"};
  YKeywordTable table(kAccented);
  struct Case {
    YString key;
    int32_t index;
  };
  const Case cases[] = {
      {U("Défaut"), 0}, {"defaut", 0},  {"DEFAUT", 0}, {U("DÉFAUT"), 0}, {U("dëfaut"), 0},
      {"zero", 1},      {U("ZÉRO"), 1}, {"echo", 2},   {U("ÉCHO"), 2},   {U("Ęcho"), 2},
      {U("pláin"), 3},  {"PLAIN", 3},   {"def", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testutil::S(c.key));
    EXPECT_EQ(table.Find(c.key), c.index);
  }
  // Names equal apart from case and accents share a home; the first of them wins.
  static const char* const kTwins[] = {"alpha", "ALPHA", "\xC1lpha", "beta"};
  // With three names equal under folding, indices 1 and 2 can never be returned, not even for a
  // key spelled exactly like them.
  YKeywordTable twins(kTwins);
  EXPECT_EQ(twins.Find("Alpha"), 0);
  EXPECT_EQ(twins.Find(U("ÁLPHA")), 0);
  EXPECT_EQ(twins.Find("beta"), 3);
}

TEST(KeywordTableTest, KeysOfEveryStorageKind) {
  YKeywordTable table(kModes);
  YString inlineKey = U("Trigger");
  EXPECT_EQ(inlineKey.GetKind(), YTextKind::kInline);
  EXPECT_EQ(table.Find(inlineKey), 2);
  // Far longer than any name in the list, to force heap storage; it begins with the letter of
  // "Meter" but must not match.
  YString heapKey = U(std::string(200, 'm'));
  EXPECT_EQ(heapKey.GetKind(), YTextKind::kHeap);
  EXPECT_EQ(table.Find(heapKey), -1);
  YString borrowed = "Banks";
  EXPECT_EQ(table.Find(borrowed), 3);
  // A unit beyond 8 bits whose low byte is 'n' hashes like 'n' but is not that letter.
  const YString lookalike(u"\u026Eormal");
  EXPECT_EQ(ykeyword::HashKey(lookalike, 2), ykeyword::HashName("Normal", 2));
  // The equal hash leads to bucket 4, where Normal and then Switch are compared and rejected, so
  // the chain ends with -1.
  EXPECT_EQ(table.Find(lookalike), -1);
}

TEST(KeywordTableTest, FirstLookupsFromManyThreadsAgree) {
  // Being static, the table is still unbuilt when the threads start, but only the first time the
  // test runs in a process.
  static YKeywordTable table(kOrientations);
  std::vector<std::thread> threads;
  // The value -2 is neither an index nor the -1 of a failed lookup, so a result that was never
  // written stands out.
  std::vector<int32_t> results(8, -2);
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop goes on changing it. Each thread writes its own
    // element of results, so the vector needs no lock.
    threads.emplace_back([t, &results] { results[t] = table.Find(Upper(kOrientations[t])); });
  }
  // Joining first makes the results complete and visible to this thread; destroying a thread that
  // was not joined would also end the program.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(results[t], t);
  EXPECT_EQ(table.prefixLength, 13);
}

}  // namespace
