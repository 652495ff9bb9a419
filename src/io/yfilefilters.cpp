#include "io/yfilefilters.h"

#include "io/yfile.h"

YFileFilters::~YFileFilters() { filters.Clear(false, true); }

YFileFilter::YFileFilter(const YString& newName, const YString& newExtensions) : name(newName) {
  if (newExtensions.IsEmpty()) return;
  newExtensions.Split(u';', this->extensions, YString());
  this->extensions.Sort();
}

bool YFileFilters::Matches(const YString& name) const {
  const YString extension = YFile::GetExtension(name);
  for (const YFileFilter* filter : filters) {
    const int32_t count = filter->extensions.GetCount();
    if (count == 0) return true;
    if (FindSortedText(0, count - 1, filter->extensions, extension) >= 0) return true;
  }
  return false;
}

void YFileFilters::Add(const YString& name, const YString& extensions) {
  YFileFilter* filter = new YFileFilter(name, extensions);
  try {
    filters.Add(filter);
  } catch (...) {
    delete filter;
    throw;
  }
}
