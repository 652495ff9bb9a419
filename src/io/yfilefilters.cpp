#include "io/yfilefilters.h"

#include "io/yfile.h"

YFileFilters::~YFileFilters() { filters.Clear(false, true); }

bool YFileFilters::Accepts(const YString& name) const {
  const YString extension = YFile::GetExtension(name);
  for (const YFileFilter* filter : filters) {
    const int32_t count = filter->extensions.GetCount();
    if (count == 0) return true;
    if (filter->extensions.FindSorted(0, count - 1, extension) >= 0) return true;
  }
  return false;
}

void YFileFilters::Add(const YString& name, const YString& extensions) {
  YFileFilter* filter = new YFileFilter;
  try {
    filter->name = name;
    extensions.Split(u';', filter->extensions, YString());
    filter->extensions.Sort();
    filters.Add(filter);
  } catch (...) {
    delete filter;
    throw;
  }
}
