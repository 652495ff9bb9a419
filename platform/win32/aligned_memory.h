#pragma once
// Stand-in for the C runtime's aligned heap calls (_aligned_malloc, _aligned_realloc,
// _aligned_free). Linux has no aligned realloc, so every block carries a small header with
// the pointer malloc gave us and the usable size, which realloc needs to copy the content.
#include <cstddef>

namespace platform {

// Returns a block of at least size bytes whose address is a multiple of alignment (a power
// of two, at most 4096). Throws std::bad_alloc when the heap has no block.
void* AlignedMalloc(std::size_t size, std::size_t alignment);

// Resizes an aligned block, keeping the first min(old, new) bytes. A null block behaves as
// AlignedMalloc; size 0 frees the block and returns null.
void* AlignedRealloc(void* block, std::size_t size, std::size_t alignment);

// As AlignedMalloc, the block reading as zero. A block of a page or more is given fresh pages
// of its own (as VirtualAlloc commits them), which take no memory until they are first
// touched, so a buffer that is made ready but never used costs address space only. Blocks of
// fewer than 64 pages take their pages from spans shared by the process, a freed block's pages
// given back to the system at once.
void* AlignedZeroedMalloc(std::size_t size, std::size_t alignment);

// The size from which AlignedZeroedMalloc maps pages of its own.
inline constexpr std::size_t kZeroedPagesFrom = 4096;

void AlignedFree(void* block);
// Writes zeros over the first size bytes of an aligned block. The whole pages of a block with
// pages of its own are given back instead (VirtualZero), so that they read as zero and take no
// memory until they are next written: a buffer that a second set-up clears stays out of the
// resident memory until it is used. Off the audio thread only (it calls the system).
void AlignedZero(void* block, std::size_t size);

}  // namespace platform
