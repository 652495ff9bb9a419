/*
 * Records what an effect says about itself in a tree of descriptors: a collection holds effects,
 * an effect holds components, and a component holds context fields and property maps. The New...
 * methods create a child that its parent owns from then on, and AddEffect and AddComponent then
 * publish it by appending a raw pointer to a second list. Lookups search only the published lists,
 * so a child that was made but not added stays owned yet unseen. A component needs its process
 * procedure before it can be added to its effect.
 */
#include "aax/description.h"

#include <algorithm>

namespace platform::aax {
namespace {

// A std::string must not be constructed from a null pointer, so optional names pass through here.
std::string TextOf(const char* text) { return text != nullptr ? text : ""; }

// False, with `*id` untouched, for a component that has no property map or whose map lacks the
// identifier.
bool NativeID(const ComponentDescriptor& component, AAX_CPropertyValue* id) {
  return component.Properties() != nullptr &&
         component.Properties()->Find(AAX_eProperty_PlugInID_Native, id);
}

FieldRecord Field(AAX_CFieldIndex index, FieldKind kind) {
  FieldRecord field;
  field.index = index;
  field.kind = kind;
  return field;
}

}  // namespace

// Replaces in place, so a property keeps the position of its first setting and occurs once in the
// list.
AAX_Result PropertyMap::AddProperty(AAX_EProperty property, AAX_CPropertyValue value) {
  for (auto& entry : properties_) {
    if (entry.first == property) {
      entry.second = value;
      return AAX_SUCCESS;
    }
  }
  properties_.emplace_back(property, value);
  return AAX_SUCCESS;
}

// `value` may be null when only the presence of the property matters; it is left alone when
// nothing is found.
bool PropertyMap::Find(AAX_EProperty property, AAX_CPropertyValue* value) const {
  for (const auto& entry : properties_) {
    if (entry.first == property) {
      if (value != nullptr) *value = entry.second;
      return true;
    }
  }
  return false;
}

// Every kind of field goes through here, so an index is unique across kinds: an audio input at 3
// rules out a data port at 3. The order of the calls does not have to follow the indexes.
AAX_Result ComponentDescriptor::AddField(FieldRecord field) {
  if (field.index < 0 || FindField(field.index) != nullptr) return AAX_ERROR_INVALID_ARGUMENT;
  fields_.push_back(std::move(field));
  return AAX_SUCCESS;
}

AAX_Result ComponentDescriptor::AddAudioIn(AAX_CFieldIndex field) {
  return AddField(Field(field, FieldKind::kAudioIn));
}

AAX_Result ComponentDescriptor::AddSideChainIn(AAX_CFieldIndex field) {
  return AddField(Field(field, FieldKind::kSideChainIn));
}

AAX_Result ComponentDescriptor::AddAudioOut(AAX_CFieldIndex field) {
  return AddField(Field(field, FieldKind::kAudioOut));
}

AAX_Result ComponentDescriptor::AddAudioBufferLength(AAX_CFieldIndex field) {
  return AddField(Field(field, FieldKind::kAudioBufferLength));
}

AAX_Result ComponentDescriptor::AddDataInPort(AAX_CFieldIndex field, uint32_t packetSize,
                                              AAX_EDataInPortType type) {
  // Sizes are checked before the record is built, so a refused call leaves the index free for
  // another try.
  if (packetSize == 0) return AAX_ERROR_INVALID_ARGUMENT;
  FieldRecord record = Field(field, FieldKind::kDataInPort);
  record.packetSize = packetSize;
  record.portType = type;
  return AddField(std::move(record));
}

AAX_Result ComponentDescriptor::AddPrivateData(AAX_CFieldIndex field, int32_t size,
                                               uint32_t options) {
  if (size <= 0) return AAX_ERROR_INVALID_ARGUMENT;
  FieldRecord record = Field(field, FieldKind::kPrivateData);
  record.dataSize = size;
  record.options = options;
  return AddField(std::move(record));
}

AAX_Result ComponentDescriptor::AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type,
                                            const char* name, uint32_t channelMask) {
  FieldRecord record = Field(field, FieldKind::kMIDINode);
  record.midiType = type;
  record.name = TextOf(name);
  record.channelMask = channelMask;
  return AddField(std::move(record));
}

// Kept apart from the fields: `field` names an output and takes up no context slot, so several
// stems may name the same one, and it is not checked against the declared fields.
AAX_Result ComponentDescriptor::AddAuxOutputStem(AAX_CFieldIndex field, int32_t stemFormat,
                                                 const char* name) {
  auxOutputs_.push_back({field, stemFormat, TextOf(name)});
  return AAX_SUCCESS;
}

// Each map is allocated on its own, so pointers handed out earlier stay valid when the vector
// grows. The same holds for the components and effects made below.
AAX_IPropertyMap* ComponentDescriptor::NewPropertyMap() {
  propertyMaps_.push_back(std::make_unique<PropertyMap>());
  return propertyMaps_.back().get();
}

// A second call replaces both the procedure and the map. The two optional procedures are accepted
// but not recorded.
AAX_Result ComponentDescriptor::AddProcessProc_Native(AAX_CProcessProc process,
                                                      AAX_IPropertyMap* properties,
                                                      AAX_CInstanceInitProc, AAX_CBackgroundProc) {
  if (process == nullptr) return AAX_ERROR_NULL_OBJECT;
  // Only a map of this component: the host reads it back through Properties().
  const auto owned = std::find_if(propertyMaps_.begin(), propertyMaps_.end(),
                                  [&](const auto& map) { return map.get() == properties; });
  if (properties != nullptr && owned == propertyMaps_.end()) return AAX_ERROR_INVALID_ARGUMENT;
  process_ = process;
  // Takes the pointer from the owning list, which already has the concrete type, so the interface
  // pointer needs no downcast. The map is shared, not copied: properties added to it later show up
  // in Properties() too.
  properties_ = properties != nullptr ? owned->get() : nullptr;
  return AAX_SUCCESS;
}

const FieldRecord* ComponentDescriptor::FindField(AAX_CFieldIndex index) const {
  for (const FieldRecord& field : fields_) {
    if (field.index == index) return &field;
  }
  return nullptr;
}

// Fields at 0, 1 and 4 give 5, leaving slots 2 and 3 undeclared; without fields the size is 0.
int32_t ComponentDescriptor::ContextSize() const {
  int32_t size = 0;
  for (const FieldRecord& field : fields_) size = std::max(size, field.index + 1);
  return size;
}

AAX_IComponentDescriptor* EffectDescriptor::NewComponentDescriptor() {
  made_.push_back(std::make_unique<ComponentDescriptor>());
  return made_.back().get();
}

// Accepts only a component this effect made and has not added yet. All checks come before the
// append, so a refusal changes nothing and the component can be completed and added again.
AAX_Result EffectDescriptor::AddComponent(AAX_IComponentDescriptor* component) {
  const auto owned = std::find_if(made_.begin(), made_.end(),
                                  [&](const auto& made) { return made.get() == component; });
  if (owned == made_.end()) return AAX_ERROR_INVALID_ARGUMENT;
  if (std::find(components_.begin(), components_.end(), owned->get()) != components_.end()) {
    return AAX_ERROR_INVALID_ARGUMENT;
  }
  // A component without a process procedure could never run.
  if ((*owned)->ProcessProc() == nullptr) return AAX_ERROR_NULL_OBJECT;
  AAX_CPropertyValue id = 0;
  // Identifiers are compared at this moment only, so the property must be set before the component
  // is added. A component without one is not compared at all.
  if (NativeID(**owned, &id)) {
    for (const ComponentDescriptor* added : components_) {
      AAX_CPropertyValue other = 0;
      if (NativeID(*added, &other) && other == id) return AAX_ERROR_INVALID_ARGUMENT;
    }
  }
  components_.push_back(owned->get());
  return AAX_SUCCESS;
}

AAX_Result EffectDescriptor::AddName(const char* name) {
  if (name == nullptr || *name == '\0') return AAX_ERROR_INVALID_ARGUMENT;
  names_.push_back(name);
  return AAX_SUCCESS;
}

// An id given again takes the new procedure.
AAX_Result EffectDescriptor::AddProcPtr(AAX_CProcPtr procedure, AAX_CProcPtrID id) {
  if (procedure == nullptr) return AAX_ERROR_NULL_OBJECT;
  procedures_[id] = procedure;
  return AAX_SUCCESS;
}

AAX_CProcPtr EffectDescriptor::ProcPtr(AAX_CProcPtrID id) const {
  const auto found = procedures_.find(id);
  return found != procedures_.end() ? found->second : nullptr;
}

AAX_IEffectDescriptor* Collection::NewDescriptor() {
  made_.push_back(std::make_unique<EffectDescriptor>());
  return made_.back().get();
}

// The id must be new to this collection, while the descriptor must be one that NewDescriptor made
// here. Nothing stops one descriptor from being listed under two ids.
AAX_Result Collection::AddEffect(const char* effectID, AAX_IEffectDescriptor* effect) {
  if (effectID == nullptr || *effectID == '\0' || FindEffect(effectID) != nullptr) {
    return AAX_ERROR_INVALID_ARGUMENT;
  }
  const auto owned = std::find_if(made_.begin(), made_.end(),
                                  [&](const auto& made) { return made.get() == effect; });
  if (owned == made_.end()) return AAX_ERROR_INVALID_ARGUMENT;
  effects_.push_back({effectID, owned->get()});
  return AAX_SUCCESS;
}

AAX_Result Collection::SetManufacturerName(const char* name) {
  manufacturer_ = TextOf(name);
  return AAX_SUCCESS;
}

AAX_Result Collection::AddPackageName(const char* name) {
  if (name == nullptr || *name == '\0') return AAX_ERROR_INVALID_ARGUMENT;
  packageNames_.push_back(name);
  return AAX_SUCCESS;
}

AAX_Result Collection::SetPackageVersion(uint32_t version) {
  packageVersion_ = version;
  return AAX_SUCCESS;
}

const EffectDescriptor* Collection::FindEffect(const char* effectID) const {
  if (effectID == nullptr) return nullptr;
  for (const Effect& effect : effects_) {
    if (effect.id == effectID) return effect.descriptor;
  }
  return nullptr;
}

}  // namespace platform::aax
