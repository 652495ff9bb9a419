#pragma once
// The two objects an AAX host creates per instance: the effect parameters object (parameters,
// chunks, notifications, packets to the algorithm) and the GUI object. Effects derive from the
// classes here and override what they handle; everything they leave alone answers as below.
#include <atomic>
#include <cstdint>

#include "aax/aax.h"
#include "aax/host.h"
#include "aax/parameters.h"

namespace platform::aax {

// The number of effect parameters and GUI objects alive in the process: a library that still
// has some must not be unloaded.
int32_t AAX_LiveObjectCount();

// Counts the references of one object; it starts with the creator's reference.
class AAX_CReferenceCount {
 public:
  AAX_CReferenceCount();
  ~AAX_CReferenceCount();
  AAX_CReferenceCount(const AAX_CReferenceCount&) = delete;
  AAX_CReferenceCount& operator=(const AAX_CReferenceCount&) = delete;
  uint32_t Add() { return count_.fetch_add(1) + 1; }
  uint32_t Remove() { return count_.fetch_sub(1) - 1; }

 private:
  std::atomic<uint32_t> count_{1};
};

class AAX_CEffectParameters : public IACFUnknown {
 public:
  static constexpr acfUID iid = MakeUID("AAX EffectParams");  // our own choice

  AAX_CEffectParameters() = default;
  ~AAX_CEffectParameters() override = default;
  AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
  AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

  AAX_Result QueryInterface(const acfUID& iid, void** object) override;
  uint32_t AddRef() override { return references_.Add(); }
  uint32_t Release() override;

  // Binds the instance to its host and runs EffectInit; once EffectInit succeeded every
  // registered packet is posted, so the algorithm starts from the registered values.
  virtual AAX_Result Initialize(AAX_IController* controller);
  // Drops the parameters, the packets and the controller.
  virtual AAX_Result Uninitialize();

  virtual AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size);

  virtual AAX_Result GetNumberOfParameters(int32_t* count);
  virtual AAX_Result GetParameterIDFromIndex(int32_t index, AAX_IString* id);
  virtual AAX_Result GetParameterName(AAX_CParamID id, AAX_IString* name);
  virtual AAX_Result GetParameterNameOfLength(AAX_CParamID id, AAX_IString* name, int32_t length);
  virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value);
  virtual AAX_Result GetParameterStringFromValue(AAX_CParamID id, double value, AAX_IString* text,
                                                 int32_t maxLength);
  virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value);
  // Stores the value in the parameter and asks the host to record it; the host answers with
  // UpdateParameterNormalizedValue.
  virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value);
  virtual AAX_Result SetParameterNormalizedRelative(AAX_CParamID id, double change);
  // The host's call after a value change: stores the value and posts the parameter's packets.
  virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value,
                                                    AAX_EUpdateSource source);
  // Begin and end of a gesture on a parameter, passed on to the host.
  virtual AAX_Result TouchParameter(AAX_CParamID id);
  virtual AAX_Result ReleaseParameter(AAX_CParamID id);

  // The host initialises a private-data field of the algorithm context: zeros.
  virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size);

  // One chunk of our own, kParameterChunkID: the normalized values of the AAX parameters.
  virtual AAX_Result GetNumberOfChunks(int32_t* count);
  virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id);
  virtual AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size);
  // Writes the chunk only when its size is the one GetChunkSize answered last, since the host
  // made room for that many bytes.
  virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk);
  // Refuses a negative size or a malformed chunk without changing any parameter.
  virtual AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk);

  // Where an effect registers its parameters and packets; called by Initialize.
  virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

  AAX_IController* Controller() const { return controller_; }
  AAX_ITransport* Transport() const;
  AAX_CParameterManager& ParameterManager() { return parameters_; }
  AAX_CPacketDispatcher& PacketDispatcher() { return packets_; }

 private:
  AAX_CReferenceCount references_;
  AAX_IController* controller_ = nullptr;
  AAX_CParameterManager parameters_;
  AAX_CPacketDispatcher packets_;
  int64_t reportedChunkSize_ = -1;
};

// The GUI object as the host sees it.
class AAX_IACFEffectGUI : public IACFUnknown {
 public:
  static constexpr acfUID iid = MakeUID("AAX Effect GUI  ");  // our own choice
  // The GUI takes a reference to the instance's effect parameters object and keeps it until it
  // is destroyed, so the instance outlives its editor.
  virtual AAX_Result Initialize(AAX_IController* controller, AAX_CEffectParameters* effect) = 0;
  virtual AAX_Result Uninitialize() = 0;
  // Null withdraws the current container.
  virtual AAX_Result SetViewContainer(AAX_IViewContainer* container) = 0;
  virtual AAX_Result GetViewSize(AAX_Point* size) = 0;
};

class AAX_CEffectGUI : public AAX_IACFEffectGUI {
 public:
  AAX_CEffectGUI() = default;
  ~AAX_CEffectGUI() override;
  AAX_CEffectGUI(const AAX_CEffectGUI&) = delete;
  AAX_CEffectGUI& operator=(const AAX_CEffectGUI&) = delete;

  AAX_Result QueryInterface(const acfUID& iid, void** object) override;
  uint32_t AddRef() override { return references_.Add(); }
  uint32_t Release() override;

  // Stores the controller and the effect, then CreateViewContents.
  AAX_Result Initialize(AAX_IController* controller, AAX_CEffectParameters* effect) override;
  // Withdraws a container still set (DeleteViewContainer) and drops the controller.
  AAX_Result Uninitialize() override;
  // A container already set is withdrawn first (DeleteViewContainer while it is still
  // reachable); a new one is then stored and CreateViewContainer runs.
  AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
  AAX_Result GetViewSize(AAX_Point* size) override;

  AAX_IController* GetController() const { return controller_; }
  AAX_CEffectParameters* GetEffectParameters() const { return effect_; }
  AAX_IViewContainer* GetViewContainer() const { return container_; }
  int32_t GetViewContainerType() const;
  void* GetViewContainerPtr() const;

 protected:
  virtual void CreateViewContents() = 0;
  virtual void CreateViewContainer() = 0;
  virtual void DeleteViewContainer() = 0;

 private:
  AAX_CReferenceCount references_;
  AAX_IController* controller_ = nullptr;
  AAX_CEffectParameters* effect_ = nullptr;
  AAX_IViewContainer* container_ = nullptr;
};

}  // namespace platform::aax
