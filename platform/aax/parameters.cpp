/*
 * Keeps an instance's parameters in a list with an index by identifier, and turns their current
 * values into packets for the algorithm's data ports. A packet remembers the identifier rather
 * than the parameter, so each post looks the parameter up again through the manager and hands the
 * generated bytes to the controller. Packets can be registered before the dispatcher is
 * initialised, but posting needs both controller and manager.
 */
#include "aax/parameters.h"

#include <utility>

namespace platform::aax {

AAX_Result AAX_CParameterManager::AddParameter(AAX_IParameter* parameter) {
  std::unique_ptr<AAX_IParameter> owned(parameter);
  if (owned == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  const std::string id = owned->Identifier();
  if (id.empty() || byID_.contains(id)) return AAX_ERROR_INVALID_PARAMETER_ID;
  // The size before the push is the new parameter's position: the first gets 0, the third 2.
  // Positions stay valid because parameters are only appended or removed all together.
  byID_.emplace(id, parameters_.size());
  parameters_.push_back(std::move(owned));
  return AAX_SUCCESS;
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID id) {
  return const_cast<AAX_IParameter*>(std::as_const(*this).GetParameterByID(id));
}

const AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID id) const {
  if (id == nullptr) return nullptr;
  const auto found = byID_.find(std::string_view(id));
  return found != byID_.end() ? parameters_[found->second].get() : nullptr;
}

AAX_IParameter* AAX_CParameterManager::GetParameter(int32_t index) {
  return const_cast<AAX_IParameter*>(std::as_const(*this).GetParameter(index));
}

const AAX_IParameter* AAX_CParameterManager::GetParameter(int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= parameters_.size()) return nullptr;
  return parameters_[index].get();
}

void AAX_CParameterManager::RemoveAllParameters() {
  // The index holds positions into the list, so both must be emptied together.
  byID_.clear();
  parameters_.clear();
}

uint32_t AAX_SingleValuePacket(const AAX_IParameter& parameter, void* data, uint32_t capacity) {
  return parameter.WriteValue(data, capacity);
}

void AAX_CPacketDispatcher::Initialize(AAX_IController* controller,
                                       AAX_CParameterManager* manager) {
  controller_ = controller;
  manager_ = manager;
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID id, AAX_CFieldIndex port,
                                                 AAX_CPacketGenerator generator) {
  if (id == nullptr || *id == '\0') return AAX_ERROR_INVALID_PARAMETER_ID;
  if (generator == nullptr || port < 0) return AAX_ERROR_INVALID_ARGUMENT;
  // Nothing looks for duplicates: a parameter registered for two ports, or twice for one, posts
  // two packets per change.
  packets_.push_back(Packet{id, port, generator});
  return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::Post(const Packet& packet) {
  if (controller_ == nullptr || manager_ == nullptr) return AAX_ERROR_NULL_OBJECT;
  const AAX_IParameter* parameter = manager_->GetParameterByID(packet.id.c_str());
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  // Packets are single values; 8 bytes hold any of them.
  alignas(8) unsigned char data[8];
  const uint32_t size = packet.generator(*parameter, data, sizeof(data));
  if (size == 0) return AAX_ERROR_INVALID_ARGUMENT;
  // The buffer ends with this call, which suffices because PostPacket copies the bytes.
  return controller_->PostPacket(packet.port, data, size);
}

AAX_Result AAX_CPacketDispatcher::SetDirty(AAX_CParamID id) {
  AAX_Result result = AAX_SUCCESS;
  for (const Packet& packet : packets_) {
    if (SameParameterID(packet.id.c_str(), id)) {
      const AAX_Result posted = Post(packet);
      // A failed post does not stop the remaining ones; the last error is what the caller gets.
      if (posted != AAX_SUCCESS) result = posted;
    }
  }
  return result;
}

AAX_Result AAX_CPacketDispatcher::DispatchAll() {
  AAX_Result result = AAX_SUCCESS;
  for (const Packet& packet : packets_) {
    const AAX_Result posted = Post(packet);
    if (posted != AAX_SUCCESS) result = posted;
  }
  return result;
}

}  // namespace platform::aax
