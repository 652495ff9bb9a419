#pragma once
// Our own definitions of the VST 3 object model on Linux x86-64: basic types, result codes,
// interface ids, the reference-counted root interface, the byte stream hosts hand to state
// calls, the plug-in base and the factory with its records. The interfaces are abstract
// classes whose virtual tables match the binary interface slot for slot (single inheritance,
// no virtual destructor, so slot 0 is queryInterface); records are checked with static_assert.
//
// The interfaces declare a protected destructor: an interface pointer is never deleted, the
// object frees itself in release.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::vst3 {

using int8 = char;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using tresult = int32;
using TBool = uint8;
using char16 = char16_t;
using TChar = char16;
using FIDString = const char*;
using CString = const char*;
using String128 = char16[128];
using TUID = char[16];

// Result codes as they are on Linux (not the Windows COM values).
enum : tresult {
  kNoInterface = -1,
  kResultOk = 0,
  kResultTrue = kResultOk,
  kResultFalse = 1,
  kInvalidArgument = 2,
  kNotImplemented = 3,
  kInternalError = 4,
  kNotInitialized = 5,
  kOutOfMemory = 6,
};

// An interface or class id. On Linux its 16 bytes are the four 32-bit words written one after
// the other, most significant byte first; equality is a plain byte comparison.
struct Uid {
  char data[16];

  const char* bytes() const { return data; }
  bool operator==(const Uid& other) const { return std::memcmp(data, other.data, 16) == 0; }
};
static_assert(sizeof(Uid) == 16 && alignof(Uid) == 1);

constexpr Uid MakeUid(uint32 w1, uint32 w2, uint32 w3, uint32 w4) {
  Uid id{};
  const uint32 words[4] = {w1, w2, w3, w4};
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) {
      id.data[w * 4 + b] = static_cast<char>(static_cast<uint8>(words[w] >> (24 - 8 * b)));
    }
  }
  return id;
}

// True when the 16 bytes at iid are those of id.
inline bool IsUid(const char* iid, const Uid& id) {
  return iid != nullptr && std::memcmp(iid, id.data, 16) == 0;
}

class FUnknown {
 public:
  // On success stores the interface pointer with one reference added and answers kResultOk;
  // otherwise stores null and answers kNoInterface.
  virtual tresult queryInterface(const TUID iid, void** obj) = 0;
  virtual uint32 addRef() = 0;
  // Frees the object when the count reaches 0.
  virtual uint32 release() = 0;
  static constexpr Uid iid = MakeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

 protected:
  ~FUnknown() = default;
};

// The host's byte stream for state calls. read may deliver fewer bytes than asked (still
// kResultOk) at the end of the data, so a reader checks the count it gets back.
class IBStream : public FUnknown {
 public:
  enum IStreamSeekMode : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
  virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
  virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
  virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
  virtual tresult tell(int64* pos) = 0;
  static constexpr Uid iid = MakeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

 protected:
  ~IBStream() = default;
};

class ISizeableStream : public FUnknown {
 public:
  virtual tresult getStreamSize(int64* size) = 0;
  virtual tresult setStreamSize(int64 size) = 0;
  static constexpr Uid iid = MakeUid(0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F);

 protected:
  ~ISizeableStream() = default;
};

class IPluginBase : public FUnknown {
 public:
  virtual tresult initialize(FUnknown* context) = 0;
  virtual tresult terminate() = 0;
  static constexpr Uid iid = MakeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

 protected:
  ~IPluginBase() = default;
};

// --- The factory and its records ---

struct PFactoryInfo {
  enum FactoryFlags : int32 {
    kNoFlags = 0,
    kClassesDiscardable = 1 << 0,
    kLicenseCheck = 1 << 1,
    kComponentNonDiscardable = 1 << 3,
    kUnicode = 1 << 4,
  };
  char vendor[64];
  char url[256];
  char email[128];
  int32 flags;
};
static_assert(sizeof(PFactoryInfo) == 452 && alignof(PFactoryInfo) == 4);
static_assert(offsetof(PFactoryInfo, url) == 64 && offsetof(PFactoryInfo, email) == 320);
static_assert(offsetof(PFactoryInfo, flags) == 448);

inline constexpr int32 kManyInstances = 0x7FFFFFFF;

struct PClassInfo {
  TUID cid;
  int32 cardinality;
  char category[32];
  char name[64];
};
static_assert(sizeof(PClassInfo) == 116 && alignof(PClassInfo) == 4);
static_assert(offsetof(PClassInfo, cardinality) == 16 && offsetof(PClassInfo, category) == 20);
static_assert(offsetof(PClassInfo, name) == 52);

struct PClassInfo2 {
  TUID cid;
  int32 cardinality;
  char category[32];
  char name[64];
  uint32 classFlags;
  char subCategories[128];  // '|'-separated, the first entry is the main type
  char vendor[64];          // empty: the factory's vendor applies
  char version[64];
  char sdkVersion[64];
};
static_assert(sizeof(PClassInfo2) == 440 && alignof(PClassInfo2) == 4);
static_assert(offsetof(PClassInfo2, classFlags) == 116);
static_assert(offsetof(PClassInfo2, subCategories) == 120 && offsetof(PClassInfo2, vendor) == 248);
static_assert(offsetof(PClassInfo2, version) == 312 && offsetof(PClassInfo2, sdkVersion) == 376);

struct PClassInfoW {
  TUID cid;
  int32 cardinality;
  char category[32];
  char16 name[64];
  uint32 classFlags;
  char subCategories[128];
  char16 vendor[64];
  char16 version[64];
  char16 sdkVersion[64];
};
static_assert(sizeof(PClassInfoW) == 696 && alignof(PClassInfoW) == 4);
static_assert(offsetof(PClassInfoW, name) == 52 && offsetof(PClassInfoW, classFlags) == 180);
static_assert(offsetof(PClassInfoW, subCategories) == 184 && offsetof(PClassInfoW, vendor) == 312);
static_assert(offsetof(PClassInfoW, version) == 440 && offsetof(PClassInfoW, sdkVersion) == 568);

// Class categories and the component flags of an audio module class.
inline constexpr const char* kVstAudioEffectClass = "Audio Module Class";
inline constexpr const char* kVstComponentControllerClass = "Component Controller Class";
enum ComponentFlags : uint32 { kDistributable = 1 << 0, kSimpleModeSupported = 1 << 1 };

class IPluginFactory : public FUnknown {
 public:
  virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32 countClasses() = 0;
  virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
  // cid and iid are 16 raw bytes each; an unknown cid gives kNoInterface.
  virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;
  static constexpr Uid iid = MakeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

 protected:
  ~IPluginFactory() = default;
};

class IPluginFactory2 : public IPluginFactory {
 public:
  virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;
  static constexpr Uid iid = MakeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

 protected:
  ~IPluginFactory2() = default;
};

class IPluginFactory3 : public IPluginFactory2 {
 public:
  virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
  // On Linux the context may offer the host's run loop.
  virtual tresult setHostContext(FUnknown* context) = 0;
  static constexpr Uid iid = MakeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

 protected:
  ~IPluginFactory3() = default;
};

// --- The Linux module ---
// A bundle Name.vst3/Contents/x86_64-linux/Name.so exports these three C functions. The host
// calls ModuleEntry with the dlopen handle right after loading (false aborts the load), then
// GetPluginFactory, whose answer carries one reference for the host; ModuleExit comes after
// the factory is released, just before dlclose.
using GetFactoryProc = IPluginFactory* (*)();
using ModuleEntryProc = bool (*)(void* sharedLibraryHandle);
using ModuleExitProc = bool (*)();

inline constexpr const char* kGetFactoryName = "GetPluginFactory";
inline constexpr const char* kModuleEntryName = "ModuleEntry";
inline constexpr const char* kModuleExitName = "ModuleExit";
inline constexpr const char* kBundleArchitectureFolder = "x86_64-linux";
inline constexpr const char* kBundleExtension = ".vst3";

}  // namespace platform::vst3
