#include "win32/virtual_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <new>
#include <unordered_map>

namespace platform {
namespace {

// munmap needs the length that VirtualFree(MEM_RELEASE) finds by itself, so every
// reservation is recorded here. A side table rather than a header page in front of the
// range: a stray write below a buffer cannot change what gets unmapped.
struct Registry {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, std::size_t> sizes;
};

Registry& GetRegistry() {
  static Registry* registry = new Registry;  // never destroyed: releases may run at exit
  return *registry;
}

}  // namespace

int64_t GetSystemPageSize() {
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? page : 4096;
}

void* VirtualReserve(std::size_t size) {
  if (size == 0) {
    errno = EINVAL;
    return nullptr;
  }
  void* base = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  try {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.sizes[reinterpret_cast<std::uintptr_t>(base)] = size;
  } catch (const std::bad_alloc&) {
    munmap(base, size);
    errno = ENOMEM;
    return nullptr;
  }
  return base;
}

bool VirtualCommit(void* address, std::size_t size) {
  if (mprotect(address, size, PROT_READ | PROT_WRITE) == 0) return true;
  // mprotect may have changed the pages before the one it failed on; take them back so
  // that a failed commit leaves the range as it was.
  const int error = errno;
  mprotect(address, size, PROT_NONE);
  errno = error;
  return false;
}

bool VirtualZero(void* address, std::size_t size) { return madvise(address, size, MADV_DONTNEED) == 0; }

bool VirtualDecommit(void* address, std::size_t size) {
  if (madvise(address, size, MADV_DONTNEED) != 0) return false;
  if (mprotect(address, size, PROT_NONE) == 0) return true;
  const int error = errno;
  mprotect(address, size, PROT_READ | PROT_WRITE);
  errno = error;
  return false;
}

bool VirtualRelease(void* base) {
  std::size_t size = 0;
  {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.sizes.find(reinterpret_cast<std::uintptr_t>(base));
    if (it == registry.sizes.end()) {
      errno = EINVAL;
      return false;
    }
    size = it->second;
    registry.sizes.erase(it);
  }
  return munmap(base, size) == 0;
}

std::size_t VirtualReservationSize(const void* base) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto it = registry.sizes.find(reinterpret_cast<std::uintptr_t>(base));
  return it == registry.sizes.end() ? 0 : it->second;
}

}  // namespace platform
