#pragma once
// What the manual tests share: the written page as text, counts of a part of it, and sizes
// for the controls that the flat test style does not measure.
#include <algorithm>
#include <string>

#include "gui/controls/ybutton.h"
#include "io/ystream.h"

namespace manualtest {

inline int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

inline std::string Contents(YMemoryStream& out) {
  std::string text(static_cast<size_t>(out.GetSize()), '\0');
  out.Seek(0, 0);
  out.Read(text.data(), out.GetSize());
  return text;
}

// The flat test style measures no text: the controls below control (only the buttons with
// buttonsOnly) get a size of their own.
inline void GiveSizes(YControl* control, bool buttonsOnly) {
  if (!buttonsOnly || dynamic_cast<YButton*>(control) != nullptr) {
    control->minimalClientSize.x = std::max(control->minimalClientSize.x, 40);
    control->minimalClientSize.y = std::max(control->minimalClientSize.y, 16);
  }
  for (int32_t i = 0; i < control->GetChildCount(); ++i) GiveSizes(control->GetChild(i), buttonsOnly);
}

}  // namespace manualtest
