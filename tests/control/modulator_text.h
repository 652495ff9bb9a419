#pragma once
// Text helpers of the value and modulator tests: an ASCII literal as a YString or as a text
// variant (an attribute value), and a YString as UTF-8 for readable comparisons.
#include <string>

#include "core/ystring.h"
#include "core/yvariant.h"
#include "text_util.h"

namespace modtext {

using testutil::T;

inline YVariant V(const char* text) {
  YVariant v;
  v.SetText(T(text));
  return v;
}

using testutil::S;

}  // namespace modtext
