/*
 * Gives a VST 3 host one shared factory object and builds the effect for it. GetPluginFactory
 * leads to Get, which hands out the object in g_factory until its last reference goes. The host
 * reads the class records from it and calls createInstance, which wraps a new plug-in in a new
 * adapter. The dispatch export reaches the same creator without the factory. setHostContext keeps
 * the host's context and passes on the run loop found in it for as long as the factory lives.
 */
#include "hosts/vst3/yvst3factory.h"

#include <cstring>
#include <mutex>

#include "core/yexception.h"
#include "hosts/vst3/yaudiopluginvst3adapter.h"
#include "hosts/yentrypoint.h"
#include "plugin/yaudioplugin.h"

namespace yvst3 {

namespace {

// Holds no reference of its own: the last release sets it back to null before the object is
// deleted.
std::atomic<YPluginFactory*> g_factory{nullptr};

// Cuts to capacity - 1 characters and ends with a zero: with a capacity of 4, "Ombrivox" becomes
// "Omb". strncpy also fills the rest of a longer field with zeros.
void CopyAscii(const char* text, char* out, std::size_t capacity) {
  std::strncpy(out, text, capacity - 1);
  out[capacity - 1] = 0;
}

// The capacity counts char16 units, not bytes.
void CopyWide(const char* text, char16* out, std::size_t capacity) {
  std::size_t n = 0;
  // Through unsigned char, a byte such as 0xE9 widens to 0x00E9; a signed char would extend its
  // sign to 0xFFE9.
  for (; text[n] != 0 && n < capacity - 1; ++n) out[n] = static_cast<unsigned char>(text[n]);
  out[n] = 0;
}

const PFactoryInfo& FactoryInfo() {
  static const PFactoryInfo info = [] {
    PFactoryInfo built{};
    CopyAscii("Brisvane", built.vendor, sizeof(built.vendor));
    built.flags = PFactoryInfo::kUnicode;
    return built;
  }();
  return info;
}

// The one source for all three record forms, built on the first call and read-only after that.
const PClassInfo2& ClassInfo() {
  static const PClassInfo2 info = [] {
    PClassInfo2 built{};
    // The id is 16 raw bytes; the 17th byte of kClassId is the literal's closing zero and stays
    // out.
    std::memcpy(built.cid, kClassId, 16);
    built.cardinality = kManyInstances;
    CopyAscii(kVstAudioEffectClass, built.category, sizeof(built.category));
    CopyAscii("Ombrivox", built.name, sizeof(built.name));
    built.classFlags = 0;
    CopyAscii("Fx", built.subCategories, sizeof(built.subCategories));
    CopyAscii("2.8", built.version, sizeof(built.version));
    CopyAscii("VST 3.6.5", built.sdkVersion, sizeof(built.sdkVersion));
    return built;
  }();
  return info;
}

}  // namespace

// A null or empty name skips its check. No exception leaves this function, since the host's code
// calls it: every failure comes back as null.
FUnknown* CreateInstanceNamed(const char* productName, const char* secondName) {
  try {
    // The library holds one product: other names create nothing rather than a plug-in the
    // caller did not ask for.
    const YString product = ProductName();
    if (productName != nullptr && *productName != 0) {
      const YString asked = YString::ConstructFromAscii(productName);
      // Equal length together with a match at position 0 means the same text; a longer name that
      // merely starts with the product's fails on length.
      if (asked.GetLength() != product.GetLength() || asked.Find(product) != 0) return nullptr;
    }
    if (secondName != nullptr && *secondName != 0) return nullptr;
    YAudioPlugin* plugin = CreatePluginForEntryPoint();
    if (plugin == nullptr) return nullptr;
    auto* adapter = new YAudioPluginVST3Adapter(plugin);
    return static_cast<IAudioProcessor*>(adapter);
  } catch (const YException&) {
    // The plug-in could not initialize; the user has been told why.
    return nullptr;
  } catch (...) {
    yguard::ReportForeign("VST3 Plugin main");
    return nullptr;
  }
}

FUnknown* CreateInstance() { return CreateInstanceNamed(nullptr, nullptr); }

YPluginFactory* YPluginFactory::Get() {
  static std::mutex creation;
  // Without the lock, two first calls at once could each build a factory.
  std::lock_guard<std::mutex> lock(creation);
  YPluginFactory* factory = g_factory.load(std::memory_order_acquire);
  if (factory != nullptr) {
    factory->addRef();
    return factory;
  }
  // A new factory already counts one reference, the caller's, so this path has no addRef.
  factory = new YPluginFactory();
  g_factory.store(factory, std::memory_order_release);
  return factory;
}

YPluginFactory::~YPluginFactory() {
  // The run loop is borrowed from the host's context, so it is withdrawn before the context is
  // released.
  SetFactoryRunLoop(nullptr);
  if (hostContext != nullptr) hostContext->release();
}

tresult YPluginFactory::queryInterface(const TUID interfaceId, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (IsUid(interfaceId, FUnknown::iid) || IsUid(interfaceId, IPluginFactory::iid) ||
      IsUid(interfaceId, IPluginFactory2::iid) || IsUid(interfaceId, IPluginFactory3::iid)) {
    addRef();
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 YPluginFactory::addRef() { return AddReference(references); }

uint32 YPluginFactory::release() {
  bool last = false;
  const uint32 count = DropReference(references, last);
  if (last) {
    // The next GetPluginFactory makes a new one.
    YPluginFactory* self = this;
    // Clears the pointer only if it still names this object, so a newer factory stays in place. On
    // a mismatch the exchange overwrites self, hence the copy of this.
    g_factory.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    delete this;
  }
  return count;
}

tresult YPluginFactory::getFactoryInfo(PFactoryInfo* info) {
  if (info == nullptr) return kInvalidArgument;
  *info = FactoryInfo();
  return kResultOk;
}

// The fields every form of the class record starts with: id, cardinality and category.
template <class Record>
const PClassInfo2* StartClassRecord(int32 index, Record* info) {
  if (info == nullptr || index != 0) return nullptr;
  const PClassInfo2& full = ClassInfo();
  // Fields that the caller does not fill afterwards read as zero, not as what the host's memory
  // held.
  std::memset(info, 0, sizeof(*info));
  std::memcpy(info->cid, full.cid, 16);
  info->cardinality = full.cardinality;
  std::memcpy(info->category, full.category, sizeof(info->category));
  return &full;
}

tresult YPluginFactory::getClassInfo(int32 index, PClassInfo* info) {
  const PClassInfo2* full = StartClassRecord(index, info);
  if (full == nullptr) return kInvalidArgument;
  std::memcpy(info->name, full->name, sizeof(info->name));
  return kResultOk;
}

tresult YPluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
  if (info == nullptr) return kInvalidArgument;
  if (index != 0) return kInvalidArgument;
  *info = ClassInfo();
  return kResultOk;
}

tresult YPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
  const PClassInfo2* full = StartClassRecord(index, info);
  if (full == nullptr) return kInvalidArgument;
  // 64 is the length in characters; sizeof would give bytes, twice as many, and let the copy run
  // past the field.
  CopyWide(full->name, info->name, 64);
  info->classFlags = full->classFlags;
  std::memcpy(info->subCategories, full->subCategories, sizeof(info->subCategories));
  CopyWide(full->vendor, info->vendor, 64);
  CopyWide(full->version, info->version, 64);
  CopyWide(full->sdkVersion, info->sdkVersion, 64);
  return kResultOk;
}

tresult YPluginFactory::createInstance(FIDString cid, FIDString interfaceId, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  // The id is compared as 16 bytes, not as a string, so cid must point to at least that many.
  if (cid == nullptr || interfaceId == nullptr || std::memcmp(cid, kClassId, 16) != 0)
    return kNoInterface;
  FUnknown* instance = CreateInstance();
  if (instance == nullptr) return kResultFalse;
  const tresult result = instance->queryInterface(interfaceId, obj);
  // Drops the creation reference. On success the host keeps the one queryInterface added; on
  // failure this was the last, and the instance goes away.
  instance->release();
  return result;
}

tresult YPluginFactory::setHostContext(FUnknown* context) {
  // Taken before the old one is released, so that setting the same context again cannot destroy it
  // in between.
  if (context != nullptr) context->addRef();
  if (hostContext != nullptr) hostContext->release();
  hostContext = context;
  Linux::IRunLoop* loop = nullptr;
  void* answer = nullptr;
  if (context != nullptr && context->queryInterface(Linux::IRunLoop::iid.data, &answer) == kResultOk) {
    loop = static_cast<Linux::IRunLoop*>(answer);
    // The factory's context holds the run loop; instances take their own references.
    if (loop != nullptr) loop->release();
  }
  SetFactoryRunLoop(loop);
  return kResultOk;
}

}  // namespace yvst3

// ---- the exported entry points ----

YEXPORT platform::vst3::IPluginFactory* GetPluginFactory() { return yvst3::YPluginFactory::Get(); }

// The Linux module hooks; the library's services start with the first module object and
// stop with the last, so these only say yes.
YEXPORT bool ModuleEntry(void*) { return true; }
YEXPORT bool ModuleExit() { return true; }
// The hooks Windows hosts call; kept so every platform finds the same exports.
YEXPORT bool InitDll() { return true; }
YEXPORT bool ExitDll() { return true; }

YEXPORT platform::vst3::FUnknown* YVST3DispatchCreateInstance(void*, const char* productName,
                                                              const char* secondName) {
  return yvst3::CreateInstanceNamed(productName, secondName);
}
