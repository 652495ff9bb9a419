#pragma once
// The algorithm definition language: a short text that names processor kinds, their
// counts, their parameter texts and which processors sit inside which containers, parsed
// into a tree of YAlgorithmProcessor objects.
//
//   definition := items;  items := (";")* (item (";")*)*
//   item := [digits | "#"] (name ["(" text ")"] | ) ["[" items "]"]
//
// Whitespace is removed first, so it never separates anything. Names are matched with the
// keyword table without regard to case and accents. Errors are YExceptions with an empty
// context and code 0; on an error nothing of the half-built tree survives.
#include <cstdint>

#include "core/ystring.h"

class YAlgorithmProcessor;

namespace YAlgorithm {

// A multiplier above this is refused.
inline constexpr int32_t kMaxCount = 100;
// Sub-lists nested deeper than this are refused, so no text can exhaust the stack.
inline constexpr int32_t kMaxNesting = 100;
// A definition that would create more processors than this is refused.
inline constexpr int32_t kMaxProcessors = 100000;

// The tree for text, "#" standing for count; null for an empty (or all-blank) text. The
// caller owns the result.
YAlgorithmProcessor* Parse(YString text, int32_t count);

// The processor for a keyword (long or short name), or null when no row matches. A kind
// that is not built yet throws "Service \"...\" is not implemented." (code 1).
YAlgorithmProcessor* CreateProcessor(const YString& name);

}  // namespace YAlgorithm
