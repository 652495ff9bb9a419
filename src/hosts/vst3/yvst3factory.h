#pragma once
// The VST 3 plug-in factory of the library: one per process, one class (the effect), and
// the creator that builds a product plug-in inside a new adapter.
#include <atomic>

#include "vst3/base.h"

namespace yvst3 {

using namespace platform::vst3;

// The class id: the bytes of the text "VSRBpaorXBMOXBMO".
inline constexpr char kClassId[17] = "VSRBpaorXBMOXBMO";

class YPluginFactory final : public IPluginFactory3 {
 public:
  // The process's factory: created with the reference it hands out on the first call, one
  // reference added on every later call.
  static YPluginFactory* Get();

  tresult queryInterface(const TUID interfaceId, void** obj) override;
  uint32 addRef() override;
  uint32 release() override;
  tresult getFactoryInfo(PFactoryInfo* info) override;
  int32 countClasses() override { return 1; }
  tresult getClassInfo(int32 index, PClassInfo* info) override;
  tresult createInstance(FIDString cid, FIDString interfaceId, void** obj) override;
  tresult getClassInfo2(int32 index, PClassInfo2* info) override;
  tresult getClassInfoUnicode(int32 index, PClassInfoW* info) override;
  tresult setHostContext(FUnknown* context) override;

 private:
  YPluginFactory() = default;
  ~YPluginFactory();
  std::atomic<int32> references{1};
  FUnknown* hostContext = nullptr;
};

// The adapter's processor interface, with the one reference the caller owns; null when the
// plug-in could not be created (the user has been told why).
FUnknown* CreateInstance();
// The same for a product and second name (the framework's dispatch entry).
FUnknown* CreateInstanceNamed(const char* productName, const char* secondName);

}  // namespace yvst3
