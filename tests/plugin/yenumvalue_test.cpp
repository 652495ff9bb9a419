/*
 * Checks a value that is an index into the keyword list of a YEnumType. The tests first pin the
 * keyword tables, then move one index through its different forms: keyword text, a normalized
 * position from 0 to 1, single steps, and an attribute in an archive. Text that matches no keyword
 * falls back to the default, and indices outside the list are held to it or shown as empty text.
 */
#include "plugin/yenumvalue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "control/modulator_text.h"
#include "io/yxmlitem.h"
#include "plugin/ycaption.h"

namespace {

using modtext::S;
using modtext::T;
using modtext::V;

const YEnumType& Type(const char* name) {
  const YEnumType* type = FindEnumType(T(name));
  EXPECT_NE(type, nullptr) << name;
  return *type;
}

}  // namespace

TEST(YEnumValue, EveryKeywordFindsItsOwnIndexInEveryCase) {
  struct Case {
    const char* type;
    int32_t count, defaultIndex;
  } cases[] = {
      {"stdicon", 138, 0},
      {"stdbitmap", 5, 0},
      {"stdcursor", 14, 0},
      {"stdfont", 8, 0},
      {"stdcolor", 5, 1},
      {"HorizontalObjectLayout", 3, 1},
      {"verticalobjectlayout", 3, 1},
      {"language", 142, 31},
      {"country", 241, 0},
      {"threadpriority", 7, 3},
      {"controltype", 25, 2},
      {"captiontype", 4, 0},
      {"modalvalue", 5, 0},
      {"checkboxstate", 3, 0},
  };
  // The total is compared with the rows above, so a type added to the table fails here until it
  // has a row of its own.
  int32_t typeCount = 0;
  GetEnumTypes(typeCount);
  EXPECT_EQ(typeCount, static_cast<int32_t>(std::size(cases)));
  for (const Case& c : cases) {
    const YEnumType& type = Type(c.type);
    EXPECT_EQ(type.count, c.count) << c.type;
    EXPECT_EQ(type.defaultIndex, c.defaultIndex) << c.type;
    const char* const* keywords = GetEnumKeywords(type);
    for (int32_t i = 0; i < type.count; ++i) {
      std::string upper = keywords[i];
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      // A keyword found at another index would be a duplicate under the case fold.
      EXPECT_EQ(type.find(T(upper.c_str())), i) << c.type << " " << keywords[i];
    }
  }
  // Spot checks on single positions, chiefly the last entry of a list, catch a changed order that
  // the counts and the look-up above would let pass.
  const char* const* languages = GetEnumKeywords(Type("language"));
  EXPECT_STREQ(languages[31], "English");
  EXPECT_STREQ(languages[141], "Nynorsk");
  const char* const* icons = GetEnumKeywords(Type("stdicon"));
  EXPECT_STREQ(icons[89], "bullet1");
  EXPECT_STREQ(icons[137], "stepsequencer");
  EXPECT_STREQ(GetEnumKeywords(Type("country"))[240], "Zimbabwe");
  EXPECT_EQ(FindEnumType(T("nosuchtype")), nullptr);
}

TEST(YEnumValue, TextsThatNameNoKeywordGiveTheDefault) {
  YEnumValue v(Type("language"));
  // The value is reused from row to row, so the empty text after "german" shows that a failed
  // parse goes back to 31 and does not keep 42. Digits are not taken as an index, and "c " fails
  // because the trailing blank counts.
  struct Case {
    const char* text;
    int32_t index;
  } cases[] = {
      {"german", 42}, {"", 31}, {"2", 31}, {"Engl", 31}, {"Englishman", 31}, {"C", 1}, {"c ", 31},
  };
  for (const Case& c : cases) {
    v.ParseText(T(c.text));
    EXPECT_EQ(v.Get(), c.index) << c.text;
    // ParseNormalized gives the index itself here, not a position from 0 to 1.
    EXPECT_EQ(v.ParseNormalized(T(c.text)), c.index) << c.text;
  }
  v.ParseText(T("gERMAN"));
  EXPECT_EQ(S(v.GetText()), "German");
}

TEST(YEnumValue, DescriptionAttributes) {
  // Either attribute alone sets both value and def, and an unknown keyword gives the type's
  // default, 3. With both present each keeps its own. With neither, the value is 0 although def is
  // 3.
  struct Case {
    const char* defaultText;  // null: no attribute
    const char* valueText;
    int32_t value, def;
  } cases[] = {
      {"High", nullptr, 4, 4}, {nullptr, "critical", 6, 6}, {nullptr, "Urgent", 3, 3},
      {"Low", "Idle", 0, 2},   {nullptr, nullptr, 0, 3},
  };
  for (const Case& c : cases) {
    YEnumValue v(GetThreadPriorityType());
    YXmlItem item;
    if (c.defaultText != nullptr) item.SetAttribute("default", V(c.defaultText));
    if (c.valueText != nullptr) item.SetAttribute("value", V(c.valueText));
    item.SetAttribute("id", V("Priority"));
    v.ReadAttributes(item);
    EXPECT_EQ(v.Get(), c.value);
    EXPECT_EQ(v.def, c.def);
    EXPECT_EQ(S(YString(v.GetId())), "Priority");
  }
}

TEST(YEnumValue, NormalizedPositionsRoundTripWithTiesToEven) {
  YEnumValue v(GetThreadPriorityType());
  for (int32_t k = 0; k < 7; ++k) {
    v.SetStep(k);
    const double x = v.GetNormalized();
    EXPECT_DOUBLE_EQ(x, k / 6.0);
    // Moves the value away first, so that the check below cannot pass on an index left over from
    // SetStep(k).
    v.SetStep(0);
    v.SetNormalized(x);
    EXPECT_EQ(v.Get(), k);
  }
  struct Case {
    double x;
    const char* name;
  } cases[] = {{0.0, "Idle"}, {0.5, "Normal"}, {1.0, "Critical"}, {-3, "Idle"}, {7, "Critical"}};
  for (const Case& c : cases) EXPECT_EQ(S(v.FormatValue(c.x)), c.name) << c.x;
  // Eight keywords: 8 x 3/8 - 0.5 = 2.5 goes to 2 and 8 x 5/8 - 0.5 = 4.5 to 4 (ties to even).
  YEnumValue eight(Type("stdfont"));
  // Eighths are exact in binary, so both positions are true ties; rounding halves up would give 3
  // and 5.
  eight.SetNormalized(3.0 / 8.0);
  EXPECT_EQ(eight.Get(), 2);
  eight.SetNormalized(5.0 / 8.0);
  EXPECT_EQ(eight.Get(), 4);
}

TEST(YEnumValue, StepsStopAtTheEnds) {
  YEnumValue v(Type("checkboxstate"));
  EXPECT_TRUE(v.Increment(1, 9));
  EXPECT_EQ(v.Get(), 1);
  // 1 + 5 = 6 is held to the last index, 2.
  v.Increment(5, 0);
  EXPECT_EQ(v.Get(), 2);
  v.Step(-10);  // 10 div 4 = 2 steps down
  EXPECT_EQ(v.Get(), 0);
  v.changed = 0;
  // The result and the changed field differ: a step of nothing returns false but still sets
  // changed.
  EXPECT_FALSE(v.Step(0));
  EXPECT_EQ(v.changed, 1);
}

TEST(YEnumValue, OutsideIndicesAreHeldToTheList) {
  // A window-state file may carry any index; nothing reads past the list.
  YEnumValue v(Type("stdcolor"));
  for (int32_t index : {-1, 5, 1 << 30}) {
    v.SetStep(index);
    EXPECT_GE(v.Get(), 0);
    EXPECT_LE(v.Get(), 4);
    EXPECT_FALSE(S(v.GetText()).empty());
  }
  int32_t bound = 99;
  // Bound to the caller's integer, the value can be out of range from outside. GetText then gives
  // empty text and leaves the 99 alone; Clamp writes the last index, 4, back through the pointer.
  YEnumValue outside(Type("stdcolor"), &bound);
  EXPECT_EQ(S(outside.GetText()), "");
  outside.Clamp();
  EXPECT_EQ(bound, 4);
  YString stepText;
  YSharedCaption::GetText(outside.GetStepCaption(7), stepText);
  EXPECT_EQ(S(stepText), "");
}

TEST(YEnumValue, StoresTheKeywordAndReadsItBack) {
  YXmlItem item;
  YEnumValue v(Type("stdcursor"));
  // The id is the attribute name that Store writes and reads, so both values need the same one.
  v.SetId(YShortString("cursor"));
  v.ParseText(T("IBEAM"));
  YArchive out{YArchive::Storing, &item};
  v.Store(out);
  EXPECT_EQ(S(item.GetAttributeText("cursor", YString())), "ibeam");
  YEnumValue back(Type("stdcursor"));
  back.SetId(YShortString("cursor"));
  YArchive in{0, &item};
  back.Store(in);
  // The type's default is 0, so a 3 shows that the keyword was read from the item.
  EXPECT_EQ(back.Get(), 3);
}
