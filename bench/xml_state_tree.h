#pragma once
// The XML item tree at the size of a large plug-in state, shared by the tree and stored-form
// benchmarks: 70,000 items (700 sections of 99 parameters, each parameter with four
// attributes).
#include <cstdint>

#include "io/yxmlitem.h"

namespace benchutil {

inline constexpr int kSections = 700;
inline constexpr int kParameters = 99;
inline constexpr int64_t kItems = kSections * (kParameters + 1);

inline void Build(YXmlItem& root) {
  root.name = "state";
  YVariant number;
  YVariant text;
  for (int s = 0; s < kSections; ++s) {
    YXmlItem* section = root.AppendSubItem("section");
    text.SetText(YString::FromInteger(s));
    section->SetAttribute("name", text);
    for (int p = 0; p < kParameters; ++p) {
      YXmlItem* param = section->AppendSubItem("param");
      number.SetInt32(p);
      param->SetAttribute("id", number);
      number.SetDouble(p * 0.01);
      param->SetAttribute("value", number);
      param->SetAttribute("min", number);
      param->SetAttribute("max", number);
    }
  }
}

// One tree built once, for the benchmarks that only read it.
inline const YXmlItem& Shared() {
  static const YXmlItem* tree = [] {
    auto* root = new YXmlItem;
    Build(*root);
    return root;
  }();
  return *tree;
}
}  // namespace benchutil
