// The library's registration exports. They need the effect's GetEffectDescriptions, so this
// file only reaches a link that defines it.
#include <memory>
#include <mutex>

#include "aax/description.h"

using namespace platform::aax;

namespace {

// Held while the description runs too, so two threads registering at once cannot both build a
// collection. It is not recursive: GetEffectDescriptions must not call an export that takes it.
std::mutex registrationLock;
// Owns each descriptor the exports hand out as a raw pointer, so resetting it invalidates the
// effects, components and property maps a host still holds.
std::unique_ptr<Collection> registered;

}  // namespace

AAX_Result ACFStartup() { return AAX_SUCCESS; }

AAX_Result ACFShutdown() {
  std::lock_guard lock(registrationLock);
  registered.reset();
  return AAX_SUCCESS;
}

AAX_Result ACFCanUnloadNow() {
  return AAX_LiveObjectCount() == 0 ? AAX_SUCCESS : AAX_ERROR_INVALID_ARGUMENT;
}

AAX_Result ACFRegisterPlugin(const Collection** collection) {
  if (collection == nullptr) return AAX_ERROR_NULL_OBJECT;
  *collection = nullptr;
  std::lock_guard lock(registrationLock);
  if (registered == nullptr) {
    // Built in a local and moved into `registered` only on success; after a failure the
    // half-filled collection is dropped and the next call runs the description afresh.
    auto described = std::make_unique<Collection>();
    AAX_Result result = AAX_ERROR_NULL_OBJECT;
    try {
      result = GetEffectDescriptions(described.get());
    } catch (...) {
      // The exception must not cross the C boundary into the host.
      result = AAX_ERROR_NULL_OBJECT;
    }
    if (result != AAX_SUCCESS) return result;
    registered = std::move(described);
  }
  *collection = registered.get();
  return AAX_SUCCESS;
}

AAX_Result ACFRegisterComponent(const char* effectID, int32_t index,
                                const ComponentDescriptor** component) {
  if (component == nullptr) return AAX_ERROR_NULL_OBJECT;
  *component = nullptr;
  std::lock_guard lock(registrationLock);
  const EffectDescriptor* effect =
      registered != nullptr ? registered->FindEffect(effectID) : nullptr;
  // With two components, indexes 0 and 1 answer and 2 is refused, so a host can count up until the
  // error.
  if (effect == nullptr || index < 0 ||
      static_cast<std::size_t>(index) >= effect->Components().size()) {
    return AAX_ERROR_INVALID_ARGUMENT;
  }
  *component = effect->Components()[index];
  return AAX_SUCCESS;
}

AAX_Result ACFGetClassFactory(const char* effectID, AAX_CProcPtrID id, AAX_CProcPtr* procedure) {
  if (procedure == nullptr) return AAX_ERROR_NULL_OBJECT;
  *procedure = nullptr;
  std::lock_guard lock(registrationLock);
  const EffectDescriptor* effect =
      registered != nullptr ? registered->FindEffect(effectID) : nullptr;
  // An unknown effect and an id without a procedure give the same error, and `*procedure` stays
  // null for both.
  if (effect == nullptr || effect->ProcPtr(id) == nullptr) return AAX_ERROR_INVALID_ARGUMENT;
  *procedure = effect->ProcPtr(id);
  return AAX_SUCCESS;
}

AAX_Result ACFGetSDKVersion(uint64_t* version) {
  if (version == nullptr) return AAX_ERROR_NULL_OBJECT;
  *version = kAAX_LayerVersion;
  return AAX_SUCCESS;
}
