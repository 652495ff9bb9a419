/*
 * Hands out heap blocks aligned to kIppAlignment through posix_memalign, whose blocks plain free
 * can release.
 */
#include "ipp/memory.h"

#include <cstdlib>

namespace platform {

void* IppMalloc(int64_t bytes) {
  if (bytes < 1) return nullptr;
  void* block = nullptr;
  if (posix_memalign(&block, kIppAlignment, static_cast<size_t>(bytes)) != 0) return nullptr;
  return block;
}

void IppFree(void* block) { std::free(block); }

}  // namespace platform
