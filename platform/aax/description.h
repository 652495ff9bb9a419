#pragma once
// How an effect describes itself to an AAX host: the collection it adds its effects to, the
// effect descriptor with its creation procedures and processing components, the component
// descriptor with the fields of its algorithm context and its native process procedure, and
// the property map of a component. The descriptors here record what they are told, so that the
// host (tools/host) can read the description back; the library's exports hand it over.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "aax/aax.h"
#include "aax/effect.h"

namespace platform::aax {

// The native process procedure: one call for a range of instances, each an algorithm context
// (an array of pointer-sized fields in the order the component declared them).
using AAX_CProcessProc = void (*)(void* const* contextsBegin, void* const* contextsEnd);
// Our own shapes for the two optional procedures; the product's description passes neither.
using AAX_CInstanceInitProc = AAX_Result (*)(void* context, int32_t action);
using AAX_CBackgroundProc = AAX_Result (*)();
// A creation procedure, stored under its AAX_CProcPtrID; cast back to its own type to call it.
using AAX_CProcPtr = void (*)();
using AAX_CCreateEffectParametersProc = AAX_CEffectParameters* (*)();
using AAX_CCreateEffectGUIProc = AAX_CEffectGUI* (*)();

class AAX_IPropertyMap {
 public:
  virtual ~AAX_IPropertyMap() = default;
  // A property set again takes the new value.
  virtual AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) = 0;
};

class AAX_IComponentDescriptor {
 public:
  virtual ~AAX_IComponentDescriptor() = default;
  // Each declares the context field at `field`; a field declared twice is refused.
  virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddSideChainIn(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t packetSize,
                                   AAX_EDataInPortType type) = 0;
  virtual AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t size, uint32_t options) = 0;
  virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name,
                                 uint32_t channelMask) = 0;
  // An extra output bus; `field` is the audio output field it extends.
  virtual AAX_Result AddAuxOutputStem(AAX_CFieldIndex field, int32_t stemFormat,
                                      const char* name) = 0;
  // Owned by the component descriptor.
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc process, AAX_IPropertyMap* properties,
                                           AAX_CInstanceInitProc instanceInit,
                                           AAX_CBackgroundProc background) = 0;
};

class AAX_IEffectDescriptor {
 public:
  virtual ~AAX_IEffectDescriptor() = default;
  // Owned by the effect descriptor until AddComponent, and after it.
  virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
  // Hosts tell components apart by their native plug-in identifier: a component whose
  // identifier an earlier one already has is refused.
  virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
  virtual AAX_Result AddName(const char* name) = 0;
  virtual AAX_Result AddProcPtr(AAX_CProcPtr procedure, AAX_CProcPtrID id) = 0;
};

class AAX_ICollection {
 public:
  virtual ~AAX_ICollection() = default;
  // Owned by the collection; null when it cannot make one.
  virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
  virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* effect) = 0;
  virtual AAX_Result SetManufacturerName(const char* name) = 0;
  virtual AAX_Result AddPackageName(const char* name) = 0;
  virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
};

// The recording descriptors.

enum class FieldKind {
  kAudioIn,
  kSideChainIn,
  kAudioOut,
  kAudioBufferLength,
  kDataInPort,
  kPrivateData,
  kMIDINode,
};

struct FieldRecord {
  AAX_CFieldIndex index = 0;
  FieldKind kind = FieldKind::kAudioIn;
  uint32_t packetSize = 0;  // data input port
  AAX_EDataInPortType portType = AAX_eDataInPortType_Buffered;
  int32_t dataSize = 0;  // private data
  uint32_t options = 0;
  AAX_EMIDINodeType midiType = AAX_eMIDINodeType_LocalInput;
  std::string name;  // MIDI node
  uint32_t channelMask = 0;
};

struct AuxOutputRecord {
  AAX_CFieldIndex field = 0;
  int32_t stemFormat = 0;
  std::string name;
};

class PropertyMap final : public AAX_IPropertyMap {
 public:
  AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) override;
  // The properties in the order they were first set.
  const std::vector<std::pair<AAX_EProperty, AAX_CPropertyValue>>& Properties() const {
    return properties_;
  }
  bool Find(AAX_EProperty property, AAX_CPropertyValue* value) const;

 private:
  std::vector<std::pair<AAX_EProperty, AAX_CPropertyValue>> properties_;
};

class ComponentDescriptor final : public AAX_IComponentDescriptor {
 public:
  AAX_Result AddAudioIn(AAX_CFieldIndex field) override;
  AAX_Result AddSideChainIn(AAX_CFieldIndex field) override;
  AAX_Result AddAudioOut(AAX_CFieldIndex field) override;
  AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override;
  AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t packetSize,
                           AAX_EDataInPortType type) override;
  AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t size, uint32_t options) override;
  AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name,
                         uint32_t channelMask) override;
  AAX_Result AddAuxOutputStem(AAX_CFieldIndex field, int32_t stemFormat, const char* name) override;
  AAX_IPropertyMap* NewPropertyMap() override;
  AAX_Result AddProcessProc_Native(AAX_CProcessProc process, AAX_IPropertyMap* properties,
                                   AAX_CInstanceInitProc instanceInit,
                                   AAX_CBackgroundProc background) override;

  // Fields in declaration order.
  const std::vector<FieldRecord>& Fields() const { return fields_; }
  const FieldRecord* FindField(AAX_CFieldIndex index) const;
  // One past the highest declared field: the length of a context array.
  int32_t ContextSize() const;
  const std::vector<AuxOutputRecord>& AuxOutputs() const { return auxOutputs_; }
  AAX_CProcessProc ProcessProc() const { return process_; }
  // The property map given with the process procedure, or null before it.
  const PropertyMap* Properties() const { return properties_; }

 private:
  AAX_Result AddField(FieldRecord field);

  std::vector<FieldRecord> fields_;
  std::vector<AuxOutputRecord> auxOutputs_;
  std::vector<std::unique_ptr<PropertyMap>> propertyMaps_;
  AAX_CProcessProc process_ = nullptr;
  const PropertyMap* properties_ = nullptr;
};

class EffectDescriptor final : public AAX_IEffectDescriptor {
 public:
  AAX_IComponentDescriptor* NewComponentDescriptor() override;
  AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;
  AAX_Result AddName(const char* name) override;
  AAX_Result AddProcPtr(AAX_CProcPtr procedure, AAX_CProcPtrID id) override;

  const std::vector<std::string>& Names() const { return names_; }
  // Components in the order they were added.
  const std::vector<const ComponentDescriptor*>& Components() const { return components_; }
  // Null when no procedure was given under the id.
  AAX_CProcPtr ProcPtr(AAX_CProcPtrID id) const;

 private:
  std::vector<std::unique_ptr<ComponentDescriptor>> made_;
  std::vector<const ComponentDescriptor*> components_;
  std::vector<std::string> names_;
  std::map<AAX_CProcPtrID, AAX_CProcPtr> procedures_;
};

class Collection final : public AAX_ICollection {
 public:
  AAX_IEffectDescriptor* NewDescriptor() override;
  AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* effect) override;
  AAX_Result SetManufacturerName(const char* name) override;
  AAX_Result AddPackageName(const char* name) override;
  AAX_Result SetPackageVersion(uint32_t version) override;

  struct Effect {
    std::string id;
    const EffectDescriptor* descriptor;
  };
  const std::vector<Effect>& Effects() const { return effects_; }
  const EffectDescriptor* FindEffect(const char* effectID) const;
  const std::string& ManufacturerName() const { return manufacturer_; }
  const std::vector<std::string>& PackageNames() const { return packageNames_; }
  uint32_t PackageVersion() const { return packageVersion_; }

 private:
  std::vector<std::unique_ptr<EffectDescriptor>> made_;
  std::vector<Effect> effects_;
  std::string manufacturer_;
  std::vector<std::string> packageNames_;
  uint32_t packageVersion_ = 0;
};

// The version of this layer that ACFGetSDKVersion reports (our own choice).
constexpr uint64_t kAAX_LayerVersion = 0x0001000000000000ULL;

}  // namespace platform::aax

// The effect's description routine; the library that links the exports below defines it.
platform::aax::AAX_Result GetEffectDescriptions(platform::aax::AAX_ICollection* collection);

// The library's exports, as our host calls them (their shapes are our own choice). Every one
// catches what the description throws and answers an error instead.
extern "C" {
// Prepares and ends the library's use; ACFShutdown drops the recorded description.
__attribute__((visibility("default"))) platform::aax::AAX_Result ACFStartup();
__attribute__((visibility("default"))) platform::aax::AAX_Result ACFShutdown();
// AAX_SUCCESS when no effect parameters or GUI object of the library is alive, else
// AAX_ERROR_INVALID_ARGUMENT.
__attribute__((visibility("default"))) platform::aax::AAX_Result ACFCanUnloadNow();
// Runs GetEffectDescriptions once (again after ACFShutdown) and hands out the recorded
// collection, valid until ACFShutdown. A description that fails or throws leaves nothing
// recorded and answers its error (AAX_ERROR_NULL_OBJECT for an exception).
__attribute__((visibility("default"))) platform::aax::AAX_Result ACFRegisterPlugin(
    const platform::aax::Collection** collection);
// The component at `index` of the effect `effectID` of the registered description;
// AAX_ERROR_INVALID_ARGUMENT past the last one or for an unknown effect.
__attribute__((visibility("default"))) platform::aax::AAX_Result ACFRegisterComponent(
    const char* effectID, int32_t index, const platform::aax::ComponentDescriptor** component);
// The creation procedure `id` of the effect `effectID`.
__attribute__((visibility("default"))) platform::aax::AAX_Result ACFGetClassFactory(
    const char* effectID, platform::aax::AAX_CProcPtrID id, platform::aax::AAX_CProcPtr* procedure);
__attribute__((visibility("default"))) platform::aax::AAX_Result ACFGetSDKVersion(
    uint64_t* version);
}
