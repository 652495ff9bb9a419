/*
 * Turns the keywords of the GUI descriptions into list indices and keeps the index in a bound
 * integer. One static table ties each type name to its keyword list, count, default index and
 * lookup function; a caller picks a row and builds a YEnumValue on it. Text from SetText,
 * ParseText, ParseNormalized and the attributes goes through IndexOfKeyword, which falls back on
 * the type's default, and the text paths that write the index also set the changed mark.
 */
#include "plugin/yenumvalue.h"

#include <iterator>

#include "core/ykeywordtable.h"
#include "io/yxmlitem.h"
#include "plugin/yiconnames.h"

namespace {

// A keyword's position is its index, so a name inserted in the middle of a list renumbers those
// after it and can shift the default index in kTypes.
const char* const kStdBitmaps[] = {"yes", "no", "notice", "question", "exclamation"};
const char* const kStdCursors[] = {"arrow", "wait",    "cross",   "ibeam",     "link",
                                   "no",    "pen",     "eraser",  "selection", "move",
                                   "size",  "arrowud", "arrowlr", "hollow"};
const char* const kStdFonts[] = {"normal", "bold",   "italic", "small",
                                 "large1", "large2", "large3", "large4"};
const char* const kStdColors[] = {"text", "shape", "red", "green", "blue"};
const char* const kHorizontalLayouts[] = {"Left", "Center", "Right"};
const char* const kVerticalLayouts[] = {"Top", "Center", "Bottom"};
const char* const kThreadPriorities[] = {"Idle", "Lowest",  "Low",     "Normal",
                                         "High", "Highest", "Critical"};
const char* const kControlTypes[] = {
    "empty",       "nobackground", "window",        "panel",    "control",  "display",  "editor",
    "static",      "button",       "captionbutton", "checkbox", "tracker",  "vtracker", "rotator",
    "knob",        "hscrollbar",   "vscrollbar",    "edit",     "switcher", "value",    "selector",
    "progressbar", "tabset",       "menu",          "menubar"};
const char* const kCaptionTypes[] = {"none", "small", "normal", "large"};
const char* const kModalValues[] = {"none", "ok", "cancel", "yes", "no"};
const char* const kCheckboxStates[] = {"off", "on", "grayed"};

#include "plugin/yenumkeywords.inc"

template <auto& List>
int32_t FindIn(const YString& text) {
  // The array is the template argument, so each list has its own instance of this function and
  // with it its own static table, which C++ builds once even if threads race to the first call.
  static YKeywordTable<static_cast<int>(std::size(List))> table(List);
  return table.Find(text);
}

int32_t FindIcon(const YString& text) { return FindIconName(text); }

template <auto& List>
constexpr int32_t CountOf() {
  return static_cast<int32_t>(std::size(List));
}

// The fourth column is an index into the row's list: 1 in "stdcolor" is "shape", 2 in
// "controltype" is "window". Only the icon row has null keywords, which GetEnumKeywords replaces
// with the icon table's names.
const YEnumType kTypes[] = {
    {"stdicon", nullptr, kIconNameCount, 0, &FindIcon},
    {"stdbitmap", kStdBitmaps, CountOf<kStdBitmaps>(), 0, &FindIn<kStdBitmaps>},
    {"stdcursor", kStdCursors, CountOf<kStdCursors>(), 0, &FindIn<kStdCursors>},
    {"stdfont", kStdFonts, CountOf<kStdFonts>(), 0, &FindIn<kStdFonts>},
    {"stdcolor", kStdColors, CountOf<kStdColors>(), 1, &FindIn<kStdColors>},
    {"horizontalobjectlayout", kHorizontalLayouts, CountOf<kHorizontalLayouts>(), 1,
     &FindIn<kHorizontalLayouts>},
    {"verticalobjectlayout", kVerticalLayouts, CountOf<kVerticalLayouts>(), 1,
     &FindIn<kVerticalLayouts>},
    {"language", kLanguageNames, CountOf<kLanguageNames>(), 31, &FindIn<kLanguageNames>},
    {"country", kCountryNames, CountOf<kCountryNames>(), 0, &FindIn<kCountryNames>},
    {"threadpriority", kThreadPriorities, CountOf<kThreadPriorities>(), 3,
     &FindIn<kThreadPriorities>},
    {"controltype", kControlTypes, CountOf<kControlTypes>(), 2, &FindIn<kControlTypes>},
    {"captiontype", kCaptionTypes, CountOf<kCaptionTypes>(), 0, &FindIn<kCaptionTypes>},
    {"modalvalue", kModalValues, CountOf<kModalValues>(), 0, &FindIn<kModalValues>},
    {"checkboxstate", kCheckboxStates, CountOf<kCheckboxStates>(), 0, &FindIn<kCheckboxStates>},
};

// Must match the row's place in kTypes, counted from 0; a row inserted before "threadpriority"
// moves it.
constexpr int32_t kThreadPriorityType = 9;

}  // namespace

// The icon list lives with the icon table, so both give a name the same index.
const char* const* GetEnumKeywords(const YEnumType& type) {
  return type.keywords != nullptr ? type.keywords : GetIconNames().names;
}

const YEnumType* GetEnumTypes(int32_t& count) {
  count = static_cast<int32_t>(std::size(kTypes));
  return kTypes;
}

const YEnumType* FindEnumType(const YString& name) {
  for (const YEnumType& type : kTypes) {
    YString typeName;
    typeName.SetLiteral(type.name);
    if (name.CompareNoCase(0, typeName, 0, INT32_MAX) == 0) return &type;
  }
  return nullptr;
}

const YEnumType& GetThreadPriorityType() { return kTypes[kThreadPriorityType]; }

// The base is constructed before the member type, so its arguments come from the parameter. The
// member is a reference: the row must outlive the value, as the static rows of kTypes do.
YEnumValue::YEnumValue(const YEnumType& enumType, int32_t* variable)
    : YChoiceValue(variable, GetEnumKeywords(enumType), enumType.count, enumType.defaultIndex),
      type(enumType) {
  if (variable == nullptr) *GetVariable() = 0;
  changed = 1;
}

// With "threadpriority", "High" gives 4, while an empty text and an unknown word both give 3,
// "Normal".
int32_t YEnumValue::IndexOfKeyword(const YString& text) const {
  if (text.GetLength() == 0) return type.defaultIndex;
  const int32_t found = type.find(text);
  return found < 0 ? type.defaultIndex : found;
}

// The result tells whether the index moved, but changed is set either way: "High" parsed over
// index 4 returns false and still marks the value.
bool YEnumValue::ParseText(const YString& text) {
  const int32_t index = IndexOfKeyword(text);
  const int32_t before = Get();
  *GetVariable() = index;
  changed = 1;
  return index != before;
}

void YEnumValue::SetText(const YString& text) {
  ParseText(text);
  Clamp();
}

// The base reads first, so the keywords read here have the last word. GetAttribute takes no name
// and returns what the HasAttribute just before it found, so the two calls must stay together.
void YEnumValue::ReadAttributes(const YXmlItem& item) {
  YValue::ReadAttributes(item);
  const bool hasDefault = item.HasAttribute("default");
  if (hasDefault) {
    def = IndexOfKeyword(item.GetAttribute().ToString());
    *GetVariable() = def;
    changed = 1;
  }
  if (item.HasAttribute("value")) {
    *GetVariable() = IndexOfKeyword(item.GetAttribute().ToString());
    changed = 1;
    // A value without a default becomes the default too. For "threadpriority", default "Low" with
    // value "High" gives def 2 and index 4; value "High" alone gives 4 for both.
    if (!hasDefault) def = Get();
  }
  Clamp();
}

bool YEnumValue::Step(int32_t delta) {
  changed = 1;
  return YChoiceValue::Step(delta);
}

// For "threadpriority", "High" gives 4.0 and not a fraction of the list's length.
double YEnumValue::ParseNormalized(const YString& text) { return IndexOfKeyword(text); }

// In a list of seven, -2 becomes 0 and 9 becomes 6 before the base sees the index.
bool YEnumValue::SetStep(int32_t index) {
  if (index < 0) index = 0;
  if (index > count - 1) index = count - 1;
  return YChoiceValue::SetStep(index);
}
