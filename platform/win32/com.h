#pragma once
// Stand-ins for COM's per-thread initialisation. Nothing on Linux needs COM, so both calls do
// nothing; the callers keep their pairing so that a Windows build can put the real calls
// here.
#include <cstdint>

namespace platform {

constexpr int32_t S_OK = 0;

inline int32_t CoInitialize(void*) { return S_OK; }
inline void CoUninitialize() {}

}  // namespace platform
