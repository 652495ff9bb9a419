#include "gui/window/ysystemfiledialog.h"

#include "io/yfilefilters.h"

namespace {

constexpr char16_t kZero[] = {0};

void AppendPair(YString& text, const YString& name, const YString& patterns) {
  text.Append(name);
  text.Append(YString(kZero, 1));
  text.Append(patterns);
  text.Append(YString(kZero, 1));
}

}  // namespace

YString BuildFileDialogFilterText(const YFileFilters* filters) {
  YString text;
  const YString everything = YString::ConstructFromAscii("*.*");
  if (filters == nullptr) {
    AppendPair(text, YString::ConstructFromAscii("All files"), everything);
  } else {
    for (const YFileFilter* filter : filters->filters) {
      YString patterns;
      for (int32_t i = 0; i < filter->extensions.GetCount(); ++i) {
        if (i > 0) patterns.Append(YString::ConstructFromAscii(";"));
        patterns.Append(YString::ConstructFromAscii("*."));
        patterns.Append(filter->extensions[i]);
      }
      AppendPair(text, filter->name, patterns.IsEmpty() ? everything : patterns);
    }
  }
  text.Append(YString(kZero, 1));
  return text;
}
