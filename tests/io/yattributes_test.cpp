#include "io/yattributes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "core/yvariant.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

using testutil::S;

// The fallbacks are chosen so that none equals what a present attribute converts to: a
// reader that fell back on an unreadable value would show.
constexpr int32_t kIntFallback = 5;
constexpr double kDoubleFallback = 5.5;

struct Row {
  const char* what;
  std::function<void(YVariant&)> set;  // null: the element lacks the attribute
  int32_t asInt;
  double asDouble;
  bool asBool;
  bool asFlag;
  const char* asText;
};

TEST(Attributes, EachReaderConvertsAPresentValueAndFallsBackOnlyWhenAbsent) {
  const Row rows[] = {
      {"digits", [](YVariant& v) { v.SetText(YString("7")); }, 7, 7.0, true, true, "7"},
      // Present but no number: the conversion's 0, never the fallback.
      {"letters", [](YVariant& v) { v.SetText(YString("abc")); }, 0, 0.0, false, false, "abc"},
      {"empty text", [](YVariant& v) { v.SetText(YString()); }, 0, 0.0, false, false, ""},
      // A real below one half is true to the variant but no flag to a skin.
      {"small real", [](YVariant& v) { v.SetDouble(0.3); }, 0, 0.3, true, false, "0.3"},
      {"half", [](YVariant& v) { v.SetDouble(2.5); }, 2, 2.5, true, true, "2.5"},
      {"negative", [](YVariant& v) { v.SetInt32(-3); }, -3, -3.0, true, true, "-3"},
      {"zero byte", [](YVariant& v) { v.SetInt8(0); }, 0, 0.0, false, false, "0"},
      {"absent", nullptr, kIntFallback, kDoubleFallback, true, true, "none"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    YXmlItem element;
    if (row.set) {
      YVariant value;
      row.set(value);
      element.SetAttribute("key", value);
    }
    EXPECT_EQ(yxml::ReadInt(element, "key", kIntFallback), row.asInt);
    EXPECT_EQ(yxml::ReadInt64(element, "key", kIntFallback), row.asInt);
    EXPECT_DOUBLE_EQ(yxml::ReadDouble(element, "key", kDoubleFallback), row.asDouble);
    EXPECT_FLOAT_EQ(yxml::ReadFloat(element, "key", static_cast<float>(kDoubleFallback)),
                    static_cast<float>(row.asDouble));
    EXPECT_EQ(yxml::ReadBool(element, "key", true), row.asBool);
    EXPECT_EQ(yxml::ReadFlag(element, "key", true), row.asFlag);
    EXPECT_EQ(S(yxml::ReadText(element, "key", YString("none"))), row.asText);
    // A key made at run time finds the same attribute as the literal.
    EXPECT_EQ(yxml::ReadInt(element, yxml::AsciiKey("KEY"), kIntFallback), row.asInt);
  }
}

TEST(Attributes, ColoursReadAsHexadecimalText) {
  struct ColourRow {
    const char* text;  // null: absent
    uint32_t expected;
  } rows[] = {
      {"FF8000", 0xFFFF8000u},    // red, green, blue: opaque
      {"FF800040", 0x40FF8000u},  // red, green, blue, alpha
      {"", 0xFF000000u},          // present and empty: opaque black
      {nullptr, 0x12345678u},
  };
  for (const ColourRow& row : rows) {
    SCOPED_TRACE(row.text == nullptr ? "absent" : row.text);
    YXmlItem element;
    if (row.text != nullptr) {
      YVariant value;
      value.SetText(YString::ConstructFromAscii(row.text));
      element.SetAttribute("colour", value);
    }
    EXPECT_EQ(yxml::ReadColour(element, "colour", 0x12345678u), row.expected);
  }
}

TEST(Attributes, ReadIfPresentLeavesTheTargetAloneWhenAbsent) {
  YXmlItem element;
  YVariant value;
  value.SetText(YString("12"));
  element.SetAttribute("n", value);

  bool flag = false;
  int32_t number = -1;
  YString text("kept");
  EXPECT_FALSE(yxml::ReadIfPresent(element, "missing", flag));
  EXPECT_FALSE(yxml::ReadIfPresent(element, "missing", number));
  EXPECT_FALSE(yxml::ReadIfPresent(element, "missing", text));
  EXPECT_FALSE(flag);
  EXPECT_EQ(number, -1);
  EXPECT_EQ(S(text), "kept");

  EXPECT_TRUE(yxml::ReadIfPresent(element, "n", flag));
  EXPECT_TRUE(yxml::ReadIfPresent(element, "n", number));
  EXPECT_TRUE(yxml::ReadIfPresent(element, "n", text));
  EXPECT_TRUE(flag);
  EXPECT_EQ(number, 12);
  EXPECT_EQ(S(text), "12");
}

}  // namespace
