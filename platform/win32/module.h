#pragma once
// Stand-ins for the module calls of the library's start-up: the instance handle that the
// loader hands to DllMain, GetModuleHandleW(NULL) and GetModuleFileNameW.
//
// A handle here is an address inside the module's image (on Windows it is the image's base
// address): the system tells which loaded file holds that address. File names come back as
// the system's UTF-8 bytes, of any length.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

using HINSTANCE = const void*;
using HMODULE = HINSTANCE;
using BOOL = int;
using DWORD = uint32_t;

// The reasons the loader calls DllMain for.
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

// GetModuleHandleW(NULL): the handle of the process's executable.
HMODULE GetModuleHandle(std::nullptr_t);

// The handle of the module this layer is linked into: the library, or the executable when
// the framework is linked statically into a program. Linux has no loader call that hands
// it over, so the library's load-time code asks for it.
HINSTANCE GetThisModuleHandle();

// GetModuleFileNameW: the absolute path of the file of the module that holds the handle's
// address, with symbolic links resolved. False when no loaded file holds the address.
bool GetModuleFileName(HMODULE module, std::string& path);

}  // namespace platform
