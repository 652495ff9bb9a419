#pragma once
// Per-channel rows of block or frame room in zeroed storage of their own. A chain made ready
// ahead sizes them at set-up but may never run: rows of a page or more then keep their pages
// untouched, where rows filled with zeros (or heap blocks others wrote) would all be resident.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/yarray.h"

template <typename Array>
using YZeroedRows = std::vector<std::unique_ptr<Array>>;

// count rows of n zeros each (n < 0 counts as 0); rows of the right size are cleared in place,
// their whole pages given back. Set-up code: it may allocate.
template <typename Array>
void SizeZeroedRows(YZeroedRows<Array>& rows, std::size_t count, int32_t n) {
  rows.resize(count);
  for (auto& row : rows) {
    if (row == nullptr) row = std::make_unique<Array>();
    row->SetCountZeroed(n);
  }
}
