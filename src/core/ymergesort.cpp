#include "core/ymergesort.h"

namespace ymergesort {

namespace {

struct ThreadBlock {
  // Doubles, for the alignment of every element type the arrays sort.
  std::unique_ptr<double[]> block;
  bool inUse = false;
};

thread_local ThreadBlock gThreadBlock;

}  // namespace

void* AcquireThreadBlock() {
  ThreadBlock& t = gThreadBlock;
  if (t.inUse) return nullptr;
  if (!t.block) t.block = std::make_unique_for_overwrite<double[]>(kThreadBlockBytes / sizeof(double));
  t.inUse = true;
  return t.block.get();
}

void ReleaseThreadBlock() { gThreadBlock.inUse = false; }

}  // namespace ymergesort
