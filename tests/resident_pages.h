#pragma once
// The resident pages among the whole pages of a block: storage made ready ahead and not yet
// written should have none. Read it before anything reads the block, since a read of a fresh
// page maps it too.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

inline std::ptrdiff_t ResidentPages(const void* block, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) / page * page;
  if (end <= begin) return 0;
  std::vector<unsigned char> states((end - begin) / page);
  if (mincore(reinterpret_cast<void*>(begin), end - begin, states.data()) != 0) return -1;
  return std::count_if(states.begin(), states.end(), [](unsigned char s) { return (s & 1) != 0; });
}
