#include "win32/module.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/auxv.h>

namespace platform {

namespace {

// A symbol of this layer, so an address inside the module it is linked into.
const char g_moduleMarker = 0;

bool Resolve(const char* name, std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(name, resolved) == nullptr) return false;
  path = resolved;
  return true;
}

}  // namespace

HMODULE GetModuleHandle(std::nullptr_t) {
  // The program headers of the executable lie inside its image.
  return reinterpret_cast<HMODULE>(getauxval(AT_PHDR));
}

HINSTANCE GetThisModuleHandle() { return &g_moduleMarker; }

bool GetModuleFileName(HMODULE module, std::string& path) {
  Dl_info info;
  if (module == nullptr || dladdr(module, &info) == 0) return false;
  // For the executable the loader keeps the name it was started by, which may be relative
  // to a directory the process has left since; the kernel knows the real file.
  Dl_info executable;
  const HMODULE main = GetModuleHandle(nullptr);
  if (main != nullptr && dladdr(main, &executable) != 0 &&
      executable.dli_fbase == info.dli_fbase) {
    return Resolve("/proc/self/exe", path);
  }
  if (info.dli_fname == nullptr || info.dli_fname[0] == 0) return false;
  return Resolve(info.dli_fname, path);
}

}  // namespace platform
