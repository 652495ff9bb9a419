// The merge sorts of the typed arrays against Python's stable sorted().
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/yarray.h"
#include "reference_script.h"

namespace {

template <typename T>
std::vector<int32_t> ReferenceOrder(const std::vector<T>& values, const char* kind) {
  const std::string bytes(reinterpret_cast<const char*>(values.data()),
                          values.size() * sizeof(T));
  testutil::TempFile file(bytes);
  EXPECT_TRUE(file.ok);
  // The order in which Python's stable sorted() puts the values.
  const std::string out = testutil::RunReference("array_sort_order.py", {file.path, kind});
  std::vector<int32_t> order;
  std::istringstream in(out);
  int32_t i = 0;
  while (in >> i) order.push_back(i);
  EXPECT_EQ(order.size(), values.size());
  return order;
}

// Magnitudes from 0.01 up (distinct ones differ by more than 1e-10 in single precision),
// repeats and negations of earlier values, and tiny values that all count as equal.
std::vector<float> MixedFloats(int32_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> magnitude(0.01f, 100.0f);
  std::vector<float> values;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t pick = random() % 8;
    float v;
    if (i > 0 && pick < 2) {
      v = values[random() % i];
    } else if (i > 0 && pick < 4) {
      v = -values[random() % i];
    } else if (pick == 4) {
      v = static_cast<float>((static_cast<int32_t>(random() % 81) - 40) * 1e-12);
    } else {
      v = magnitude(random) * (random() % 2 ? 1.0f : -1.0f);
    }
    values.push_back(v);
  }
  return values;
}

template <typename Array, typename T>
void Fill(Array& array, const std::vector<T>& values) {
  for (const T& v : values) array.Add(v);
}

template <typename T>
std::vector<T> Permuted(const std::vector<T>& values, const std::vector<int32_t>& order) {
  std::vector<T> result;
  for (int32_t i : order) result.push_back(values[i]);
  return result;
}

// Bitwise, so that -0.0 and 0.0 or the two signs of a magnitude are told apart.
void ExpectSameFloats(const YFloatArray& array, const std::vector<float>& expected,
                      int32_t n) {
  ASSERT_EQ(array.count, static_cast<int32_t>(expected.size()));
  for (int32_t i = 0; i < array.count; ++i) {
    ASSERT_EQ(std::memcmp(&array[i], &expected[i], sizeof(float)), 0)
        << n << " at " << i << ": " << array[i] << " for " << expected[i];
  }
}

const int32_t kFloatCounts[] = {0, 1, 2, 5, 17, 2048, 2049, 51199, 51200, 70001};

TEST(YFloatArraySort, ByMagnitudeMatchesAStableSort) {
  for (const bool descending : {true, false}) {
    for (const int32_t n : kFloatCounts) {
      const std::vector<float> values = MixedFloats(n, static_cast<uint32_t>(n) + descending);
      const std::vector<float> expected =
          Permuted(values, ReferenceOrder(values, descending ? "desc" : "asc"));
      YFloatArray array;
      Fill(array, values);
      const float* own = array.data;
      if (descending) {
        array.SortByMagnitudeDescending();
      } else {
        array.SortByMagnitudeAscending();
      }
      EXPECT_EQ(array.data, own);
      ExpectSameFloats(array, expected, n);
    }
  }
}

TEST(YFloatArraySort, Examples) {
  const struct {
    std::vector<float> in;
    std::vector<float> descending;
    std::vector<float> ascending;
  } cases[] = {
      {{}, {}, {}},
      {{-3}, {-3}, {-3}},
      // Opposite signs of one magnitude keep their order either way.
      {{2, -2, 1, -3}, {-3, 2, -2, 1}, {1, 2, -2, -3}},
      {{-2, 2}, {-2, 2}, {-2, 2}},
      // Five values: runs of 1, 2 and 4, then the last merge of 4 and 1.
      {{0.5f, 4, -1, 3, -0.25f}, {4, 3, -1, 0.5f, -0.25f}, {-0.25f, 0.5f, -1, 3, 4}},
      // Magnitudes within 1e-10 are equal.
      {{3e-11f, -8e-11f, 1}, {1, 3e-11f, -8e-11f}, {3e-11f, -8e-11f, 1}},
  };
  for (const auto& c : cases) {
    YFloatArray down;
    Fill(down, c.in);
    down.SortByMagnitudeDescending();
    ExpectSameFloats(down, c.descending, static_cast<int32_t>(c.in.size()));
    YFloatArray up;
    Fill(up, c.in);
    up.SortByMagnitudeAscending();
    ExpectSameFloats(up, c.ascending, static_cast<int32_t>(c.in.size()));
  }
}

int32_t Descending(const int32_t* left, const int32_t* right) { return *right - *left; }

std::vector<int32_t> RandomInts(int32_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<int32_t> values;
  // Few distinct values, so that most have equals.
  for (int32_t i = 0; i < n; ++i) values.push_back(static_cast<int32_t>(random() % 200) - 100);
  return values;
}

// The sort moves the values themselves, so the positions are carried in the high bits and
// the comparison reads only the low ones.
int32_t DescendingLowBits(const int32_t* left, const int32_t* right) {
  return (*right & 0xff) - (*left & 0xff);
}

TEST(YIntArraySort, MatchesAStableSort) {
  for (const int32_t n : kFloatCounts) {
    const std::vector<int32_t> keys = RandomInts(n, static_cast<uint32_t>(n) * 3 + 1);
    std::vector<int32_t> tagged;
    for (int32_t i = 0; i < n; ++i) tagged.push_back((i << 8) | (keys[i] + 100));
    const std::vector<int32_t> expected = Permuted(tagged, ReferenceOrder(keys, "int"));
    YIntArray array;
    Fill(array, tagged);
    array.Sort(DescendingLowBits);
    ASSERT_EQ(std::vector<int32_t>(array.begin(), array.end()), expected) << n;
  }
  YIntArray plain;
  Fill(plain, std::vector<int32_t>{3, -1, 7, 3, 0});
  plain.Sort(Descending);
  EXPECT_EQ(std::vector<int32_t>(plain.begin(), plain.end()),
            (std::vector<int32_t>{7, 3, 3, 0, -1}));
  plain.Sort(nullptr);
  EXPECT_EQ(plain[0], 7);
}

// A comparison that sorts again on the same thread gets scratch room of its own.
int32_t DescendingAfterAnInnerSort(const int32_t* left, const int32_t* right) {
  thread_local int32_t calls = 0;
  if (calls++ % 5000 == 0) {
    YIntArray inner;
    Fill(inner, RandomInts(3000, 5));
    inner.Sort(Descending);
    for (int32_t i = 1; i < inner.count; ++i) {
      if (inner[i - 1] < inner[i]) ADD_FAILURE() << "inner sort at " << i;
    }
  }
  return DescendingLowBits(left, right);
}

TEST(YIntArraySort, NestedSortsKeepTheirScratchApart) {
  const std::vector<int32_t> keys = RandomInts(20000, 9);
  std::vector<int32_t> tagged;
  for (int32_t i = 0; i < 20000; ++i) tagged.push_back((i << 8) | (keys[i] + 100));
  YIntArray reference;
  Fill(reference, tagged);
  reference.Sort(DescendingLowBits);
  YIntArray array;
  Fill(array, tagged);
  array.Sort(DescendingAfterAnInnerSort);
  EXPECT_EQ(std::vector<int32_t>(array.begin(), array.end()),
            std::vector<int32_t>(reference.begin(), reference.end()));
}

struct Record48 {
  double key;
  double payload[5];
};

TEST(YRecordArray48Sort, ByKeyMatchesAStableSort) {
  for (const int32_t n : {0, 1, 2, 5, 170, 171, 4266, 4267, 9001}) {
    std::mt19937 random(static_cast<uint32_t>(n));
    std::vector<double> keys;
    YRecordArray48<Record48> array;
    std::vector<Record48> records;
    for (int32_t i = 0; i < n; ++i) {
      // Keys of a group differ by less than 1e-10, falling with the index.
      const double key = static_cast<double>(random() % 50) - 25 + (n - i) % 3 * 4e-11;
      keys.push_back(key);
      records.push_back(Record48{key, {static_cast<double>(i), 0, 0, 0, -1.0 * i}});
    }
    Fill(array, records);
    const std::vector<Record48> expected = Permuted(records, ReferenceOrder(keys, "rec"));
    const Record48* own = array.data;
    array.SortByKey();
    EXPECT_EQ(array.data, own);
    ASSERT_EQ(array.count, n);
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(std::memcmp(&array[i], &expected[i], sizeof(Record48)), 0) << n << " at " << i;
    }
  }
}

TEST(YRecordArray48Sort, KeysCloserThanTheToleranceKeepTheirOrder) {
  YRecordArray48<Record48> array;
  for (double key : {1.0 + 5e-11, 1.0, 0.5, 1.0 + 2.5e-10})
    array.Add(Record48{key, {array.count + 0.0}});
  array.SortByKey();
  const double order[] = {2, 0, 1, 3};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(array[i].payload[0], order[i]) << i;
}

TEST(YFloatArraySort, SortsOnOtherThreads) {
  const std::vector<float> values = MixedFloats(30000, 4);
  YFloatArray reference;
  Fill(reference, values);
  reference.SortByMagnitudeDescending();
  const std::vector<float> expected(reference.begin(), reference.end());
  YFloatArray arrays[2];
  for (YFloatArray& a : arrays) Fill(a, values);
  std::thread first([&] { arrays[0].SortByMagnitudeDescending(); });
  std::thread second([&] { arrays[1].SortByMagnitudeDescending(); });
  first.join();
  second.join();
  for (const YFloatArray& a : arrays) ExpectSameFloats(a, expected, 30000);
}

// The storage routine of an array of 32-byte elements with room for four inside.
struct Slot32 {
  double values[4];
};

TEST(YArraySetCapacity, FourInlineSlotsOf32Bytes) {
  YArray<Slot32, 4> array;
  for (int32_t i = 0; i < 3; ++i) array.Add(Slot32{{i + 1.0, 0, 0, -i - 1.0}});
  EXPECT_TRUE(array.IsInline());
  EXPECT_EQ(array.capacity, 3);
  array.SetCapacity(8);
  EXPECT_FALSE(array.IsInline());
  EXPECT_EQ(array.capacity, 8);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(array[i].values[3], -i - 1.0) << i;
  for (int32_t i = 3; i < 8; ++i) array.Add(Slot32{{i + 1.0}});
  // The caller drops the count before it shrinks the storage.
  array.count = 2;
  array.SetCapacity(2);
  EXPECT_TRUE(array.IsInline());
  EXPECT_EQ(array.capacity, 2);
  EXPECT_EQ(array[0].values[0], 1.0);
  EXPECT_EQ(array[1].values[0], 2.0);
  array.count = 0;
  array.SetCapacity(0);
  EXPECT_EQ(array.capacity, 0);
  EXPECT_EQ(array.data, nullptr);
}

}  // namespace
