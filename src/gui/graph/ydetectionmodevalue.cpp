/*
 * Translates between three mode names and the indices 0 to 2 for stored attributes, typed text and
 * display. The index lives in the caller's variable, or in own when none is given.
 */
#include "gui/graph/ydetectionmodevalue.h"

#include <algorithm>
#include <cmath>

#include "core/ykeywordtable.h"
#include "io/yxmlitem.h"

namespace {

constexpr const char* kNames[YDetectionModeValue::kCount] = {"Quick", "Accurate by detection", "Accurate by pitch"};

YKeywordTable<YDetectionModeValue::kCount>& Names() {
  static YKeywordTable<YDetectionModeValue::kCount> table(kNames);
  return table;
}

}  // namespace

YDetectionModeValue::YDetectionModeValue(int32_t* variable) : pointer(variable != nullptr ? variable : &own) {
  def = *pointer;
}

// Empty or unknown text yields kFallback, so callers never see a negative index.
int32_t YDetectionModeValue::Find(const YString& text) {
  if (text.IsEmpty()) return kFallback;
  const int32_t i = Names().Find(text);
  return i < 0 ? kFallback : i;
}

YString YDetectionModeValue::GetName(int32_t index) {
  return YString::ConstructFromAscii(kNames[std::clamp(index, 0, kCount - 1)]);
}

void YDetectionModeValue::ReadAttributes(const YXmlItem& item) {
  YValue::ReadAttributes(item);
  // The default is read first so that a value can override it; a value without a default also
  // becomes the default. GetAttribute takes no name and so must follow the HasAttribute call it
  // belongs to.
  const bool hasDefault = item.HasAttribute("default");
  if (hasDefault) {
    def = Find(item.GetAttribute().ToString());
    *pointer = def;
    changed = 1;
  }
  if (item.HasAttribute("value")) {
    *pointer = Find(item.GetAttribute().ToString());
    changed = 1;
    if (!hasDefault) def = *pointer;
  }
  UpdateIncrements();
}

bool YDetectionModeValue::ParseText(const YString& text) {
  const int32_t i = Find(text);
  // Set even when the index stays the same; only the result tells whether it moved.
  changed = 1;
  if (i == *pointer) return false;
  *pointer = i;
  return true;
}

YString YDetectionModeValue::FormatValue(double x) {
  // Three equal thirds of the normalised range; ties go to even, as the display rounds.
  const double n = std::nearbyint(3.0 * x - 0.5);
  // An x of 0.5 gives 1 and an x of 1 gives 2; the negated test sends NaN to 0.
  const int32_t index = !(n >= 0) ? 0 : n >= kCount - 1 ? kCount - 1 : static_cast<int32_t>(n);
  return GetName(index);
}

YCaptionHandle YDetectionModeValue::GetStepCaption(int32_t index) {
  return YCaptionHandle(GetName(index), YCaptionHandle::kValueFlags);
}

bool YDetectionModeValue::ResetToDefault() {
  if (*pointer == def) return false;
  *pointer = def;
  changed = 1;
  return true;
}
