/*
 * Implements the default behaviour of an effect's parameter object and of its GUI object, both
 * reference counted. A value set here is stored and posted to the host as a request, while a value
 * arriving through UpdateParameterNormalizedValue is stored and its packet marked dirty. The
 * parameter values are saved and restored as one chunk, and GetChunkSize has to run before
 * GetChunk. The GUI object holds a reference to its parameter object and tells its subclass hooks
 * when a view container comes and goes. All live reference counts feed one global counter, which
 * tells whether the library can be unloaded.
 */
#include "aax/effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace platform::aax {
namespace {

// Atomic because objects may be created and released on different threads.
std::atomic<int32_t> liveObjects{0};

// The parameter chunk, our own format: per parameter its identifier with the terminating zero,
// then its normalized value as an 8-byte IEEE double in the machine's (little-endian) order.
constexpr int32_t kParameterChunkVersion = 1;

// An entry takes the identifier's length plus 9 bytes: "gain" needs 4 + 1 + 8 = 13. The size
// therefore depends on the set of parameters and not on their values.
std::vector<char> SaveParameterValues(const AAX_CParameterManager& manager) {
  std::vector<char> data;
  for (int32_t i = 0; i < manager.NumParameters(); ++i) {
    const AAX_IParameter* parameter = manager.GetParameter(i);
    const std::string_view id = parameter->Identifier();
    data.insert(data.end(), id.begin(), id.end());
    data.push_back('\0');
    const double value = parameter->GetNormalizedValue();
    const char* bytes = reinterpret_cast<const char*>(&value);
    data.insert(data.end(), bytes, bytes + sizeof(value));
  }
  return data;
}

// `id` points into the chunk's own bytes, so a SavedValue must not outlive the chunk it was read
// from.
struct SavedValue {
  std::string_view id;
  double value;
};

// The entries of a parameter chunk, or false when the bytes are not a whole number of entries.
bool ReadParameterValues(const char* data, std::size_t size, std::vector<SavedValue>& values) {
  std::size_t at = 0;
  while (at < size) {
    // The search is bounded by the bytes left, so an identifier without its terminating zero ends
    // in false and not in a read past the chunk.
    const void* end = std::memchr(data + at, '\0', size - at);
    if (end == nullptr) return false;
    const std::size_t idEnd = static_cast<const char*>(end) - data;
    // `idEnd` is below `size`, so the subtraction cannot wrap. For the 13 bytes of "gain", idEnd
    // is 4 and 13 - 4 - 1 = 8 bytes remain, just enough for the value.
    if (size - idEnd - 1 < sizeof(double)) return false;
    SavedValue saved{std::string_view(data + at, idEnd - at), 0.0};
    // Copied bytewise because the value follows text of any length and may not be aligned for a
    // double.
    std::memcpy(&saved.value, data + idEnd + 1, sizeof(double));
    values.push_back(saved);
    at = idEnd + 1 + sizeof(double);
  }
  return true;
}

AAX_Result SetText(AAX_IString* out, std::string_view text) {
  if (out == nullptr) return AAX_ERROR_NULL_OBJECT;
  // The copy supplies a terminating zero, which a view cut short by GetParameterNameOfLength does
  // not have at its end.
  out->Set(std::string(text).c_str());
  return AAX_SUCCESS;
}

// The object as `Interface` with a reference added, when it is asked for that or the root.
template <typename Interface, typename Object>
AAX_Result AnswerInterface(Object* self, const acfUID& asked, const acfUID& own, void** object) {
  if (object == nullptr) return AAX_ERROR_NULL_OBJECT;
  *object = nullptr;
  // On a refusal the caller's pointer is already null and no reference was added, so there is
  // nothing to release.
  if (asked != IACFUnknown::iid && asked != own) return AAX_ERROR_UNIMPLEMENTED;
  self->AddRef();
  *object = static_cast<Interface*>(self);
  return AAX_SUCCESS;
}

// The count lives inside the object, so what is left is copied to a local first; after the delete
// only that local may be read.
template <typename Object>
uint32_t ReleaseObject(Object* self, AAX_CReferenceCount& references) {
  const uint32_t left = references.Remove();
  if (left == 0) delete self;
  return left;
}

}  // namespace

int32_t AAX_LiveObjectCount() { return liveObjects.load(); }

// An object is counted for as long as its AAX_CReferenceCount member exists, so classes holding
// one need no counting code of their own.
AAX_CReferenceCount::AAX_CReferenceCount() { liveObjects.fetch_add(1); }
AAX_CReferenceCount::~AAX_CReferenceCount() { liveObjects.fetch_sub(1); }

AAX_Result AAX_CEffectParameters::QueryInterface(const acfUID& id, void** object) {
  return AnswerInterface<AAX_CEffectParameters>(this, id, AAX_CEffectParameters::iid, object);
}

uint32_t AAX_CEffectParameters::Release() { return ReleaseObject(this, references_); }

// The controller and the packets are set up before EffectInit, so that the subclass can use both
// while it adds its parameters. The first dispatch has to follow it, since the parameters exist
// only then. If EffectInit fails, its error is returned and nothing is dispatched.
AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller) {
  if (controller == nullptr) return AAX_ERROR_NULL_OBJECT;
  controller_ = controller;
  packets_.Initialize(controller, &parameters_);
  const AAX_Result result = EffectInit();
  // A host that cannot take a packet yet still gets the values with the next change.
  if (result == AAX_SUCCESS) packets_.DispatchAll();
  return result;
}

// Undoes Initialize in reverse: the packets are cleared while the parameters still exist, and only
// then are the parameters removed. The size of -1 matches no real chunk, so GetChunk refuses until
// GetChunkSize has run again.
AAX_Result AAX_CEffectParameters::Uninitialize() {
  packets_.Clear();
  packets_.Initialize(nullptr, &parameters_);
  parameters_.RemoveAllParameters();
  controller_ = nullptr;
  reportedChunkSize_ = -1;
  return AAX_SUCCESS;
}

// Null before Initialize and after Uninitialize, so callers have to check.
AAX_ITransport* AAX_CEffectParameters::Transport() const {
  return controller_ != nullptr ? controller_->GetTransport() : nullptr;
}

// Accepts every notification and ignores it.
AAX_Result AAX_CEffectParameters::NotificationReceived(AAX_CTypeID, const void*, uint32_t) {
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* count) {
  if (count == nullptr) return AAX_ERROR_NULL_OBJECT;
  *count = parameters_.NumParameters();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(int32_t index, AAX_IString* id) {
  const AAX_IParameter* parameter = parameters_.GetParameter(index);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  return SetText(id, parameter->Identifier());
}

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID id, AAX_IString* name) {
  const AAX_IParameter* parameter = parameters_.GetParameterByID(id);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  return SetText(name, parameter->Name());
}

// Cuts to at most `length` bytes: "Threshold" with 4 gives "Thre". A negative length counts as 0,
// since the cast would otherwise turn it into a huge size and return the full name.
AAX_Result AAX_CEffectParameters::GetParameterNameOfLength(AAX_CParamID id, AAX_IString* name,
                                                           int32_t length) {
  const AAX_IParameter* parameter = parameters_.GetParameterByID(id);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  const std::string_view full = parameter->Name();
  return SetText(name, full.substr(0, static_cast<std::size_t>(std::max(length, 0))));
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID id,
                                                                     double* value) {
  const AAX_IParameter* parameter = parameters_.GetParameterByID(id);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (value == nullptr) return AAX_ERROR_NULL_OBJECT;
  *value = parameter->GetNormalizedDefaultValue();
  return AAX_SUCCESS;
}

// Formats the given value; the parameter's current value is neither used nor changed.
AAX_Result AAX_CEffectParameters::GetParameterStringFromValue(AAX_CParamID id, double value,
                                                              AAX_IString* text,
                                                              int32_t maxLength) {
  const AAX_IParameter* parameter = parameters_.GetParameterByID(id);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  return SetText(text, parameter->GetValueString(value, maxLength));
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double* value) {
  const AAX_IParameter* parameter = parameters_.GetParameterByID(id);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (value == nullptr) return AAX_ERROR_NULL_OBJECT;
  *value = parameter->GetNormalizedValue();
  return AAX_SUCCESS;
}

// The path for changes made on the plug-in's side. It does not mark the packet dirty; that happens
// in UpdateParameterNormalizedValue. Without a controller the value is just stored and the call
// succeeds.
AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double value) {
  AAX_IParameter* parameter = parameters_.GetParameterByID(id);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  // Ordered comparisons with NaN are false, so range limiting would not reliably catch it; it is
  // refused before it can be stored.
  if (std::isnan(value)) return AAX_ERROR_INVALID_ARGUMENT;
  parameter->SetNormalizedValue(value);
  if (controller_ == nullptr) return AAX_SUCCESS;
  // Posts the value read back from the parameter, so the host hears what was really stored, even
  // if that differs from `value`.
  return controller_->PostSetValueRequest(id, parameter->GetNormalizedValue());
}

// The sum is limited to the normalized range: 0.9 plus 0.25 gives 1.15 and is set as 1.0. The
// qualified call below runs this class's setter even when a subclass overrides it.
AAX_Result AAX_CEffectParameters::SetParameterNormalizedRelative(AAX_CParamID id, double change) {
  const AAX_IParameter* parameter = parameters_.GetParameterByID(id);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (std::isnan(change)) return AAX_ERROR_INVALID_ARGUMENT;
  return AAX_CEffectParameters::SetParameterNormalizedValue(
      id, std::clamp(parameter->GetNormalizedValue() + change, 0.0, 1.0));
}

// Stores the value without posting a request back to the host. The update source is ignored, so
// changes from a chunk are handled like any others.
AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value,
                                                                 AAX_EUpdateSource) {
  AAX_IParameter* parameter = parameters_.GetParameterByID(id);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (std::isnan(value)) return AAX_ERROR_INVALID_ARGUMENT;
  parameter->SetNormalizedValue(value);
  // The value is stored whether or not the host could take the packet now.
  packets_.SetDirty(id);
  return AAX_SUCCESS;
}

// Touch and release exist only as requests to the host, so here a missing controller is an error,
// unlike in SetParameterNormalizedValue.
AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID id) {
  if (parameters_.GetParameterByID(id) == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (controller_ == nullptr) return AAX_ERROR_NULL_OBJECT;
  return controller_->PostTouchRequest(id);
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID id) {
  if (parameters_.GetParameterByID(id) == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (controller_ == nullptr) return AAX_ERROR_NULL_OBJECT;
  return controller_->PostReleaseRequest(id);
}

// Fills the field with zero bytes; a null `data` is accepted and does nothing.
AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void* data, uint32_t size) {
  if (data != nullptr) std::memset(data, 0, size);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* count) {
  if (count == nullptr) return AAX_ERROR_NULL_OBJECT;
  *count = 1;
  return AAX_SUCCESS;
}

// There is one chunk, at index 0. Any other index sets the id to 0 and returns the error.
AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) {
  if (id == nullptr) return AAX_ERROR_NULL_OBJECT;
  *id = index == 0 ? kParameterChunkID : 0;
  return index == 0 ? AAX_SUCCESS : AAX_ERROR_INVALID_CHUNK_INDEX;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID id, uint32_t* size) {
  if (id != kParameterChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
  if (size == nullptr) return AAX_ERROR_NULL_OBJECT;
  // Builds the whole chunk just to measure it, so the size cannot drift from what GetChunk writes.
  const std::size_t bytes = SaveParameterValues(parameters_).size();
  reportedChunkSize_ = static_cast<int64_t>(bytes);
  *size = static_cast<uint32_t>(bytes);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) {
  if (id != kParameterChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
  if (chunk == nullptr) return AAX_ERROR_NULL_OBJECT;
  const std::vector<char> data = SaveParameterValues(parameters_);
  // The caller's buffer is expected to have the size last reported, so a different one is refused
  // before anything is written. Changed values do not matter, as each takes 8 bytes, but a
  // parameter added since then does. Without an earlier GetChunkSize the stored -1 matches
  // nothing.
  if (reportedChunkSize_ != static_cast<int64_t>(data.size())) {
    return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  }
  // Counts the data bytes only, without the chunk's header fields; SetChunk reads it the same way.
  chunk->fSize = static_cast<int32_t>(data.size());
  chunk->fVersion = kParameterChunkVersion;
  chunk->fChunkID = static_cast<int32_t>(kParameterChunkID);
  std::memcpy(chunk->fData, data.data(), data.size());
  return AAX_SUCCESS;
}

// Parses the entire chunk before applying any of it, so malformed data leaves every parameter as
// it was. An empty chunk is valid and changes nothing.
AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) {
  if (id != kParameterChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
  if (chunk == nullptr) return AAX_ERROR_NULL_OBJECT;
  if (chunk->fSize < 0) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  std::vector<SavedValue> values;
  if (!ReadParameterValues(chunk->fData, static_cast<std::size_t>(chunk->fSize), values)) {
    return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  }
  // Parameters this instance does not have are skipped: a chunk of an older version of the
  // effect still restores the parameters both share.
  for (const SavedValue& saved : values) {
    const std::string parameterId(saved.id);
    if (parameters_.GetParameterByID(parameterId.c_str()) == nullptr || std::isnan(saved.value))
      continue;
    // Uses the same path as a host update, so each restored parameter also has its packet marked
    // dirty.
    UpdateParameterNormalizedValue(parameterId.c_str(), saved.value, AAX_eUpdateSource_Chunk);
  }
  return AAX_SUCCESS;
}

// Gives back the reference taken in Initialize. Until then the parameter object stays alive, even
// if the host has already released its own reference.
AAX_CEffectGUI::~AAX_CEffectGUI() {
  if (effect_ != nullptr) effect_->Release();
}

AAX_Result AAX_CEffectGUI::QueryInterface(const acfUID& id, void** object) {
  return AnswerInterface<AAX_IACFEffectGUI>(this, id, AAX_IACFEffectGUI::iid, object);
}

uint32_t AAX_CEffectGUI::Release() { return ReleaseObject(this, references_); }

// May be called again with the same effect, which takes no second reference but replaces the
// controller and runs CreateViewContents again. A GUI object stays bound to its first effect; a
// different one is refused.
AAX_Result AAX_CEffectGUI::Initialize(AAX_IController* controller, AAX_CEffectParameters* effect) {
  if (effect == nullptr) return AAX_ERROR_NULL_OBJECT;
  if (effect_ != nullptr && effect_ != effect) return AAX_ERROR_INVALID_ARGUMENT;
  if (effect_ == nullptr) {
    effect->AddRef();
    effect_ = effect;
  }
  controller_ = controller;
  CreateViewContents();
  return AAX_SUCCESS;
}

// Closes the view but keeps the effect and its reference, which go only with the destructor.
AAX_Result AAX_CEffectGUI::Uninitialize() {
  SetViewContainer(nullptr);
  controller_ = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container) {
  if (container_ != nullptr) {
    // The hook runs while `container_` is still set, so a subclass can reach the old container
    // during its teardown. CreateViewContainer likewise runs after the new one is stored. Passing
    // the current container again tears the view down and rebuilds it, and null only tears it
    // down.
    DeleteViewContainer();
    container_ = nullptr;
  }
  container_ = container;
  if (container_ != nullptr) CreateViewContainer();
  return AAX_SUCCESS;
}

// Leaves the point untouched; a GUI with a size to report has to override this.
AAX_Result AAX_CEffectGUI::GetViewSize(AAX_Point*) { return AAX_ERROR_UNIMPLEMENTED; }

int32_t AAX_CEffectGUI::GetViewContainerType() const {
  return container_ != nullptr ? container_->GetType() : AAX_eViewContainer_Type_NULL;
}

// Null while no container is set, so it is usable from within the two container hooks but not
// before the first.
void* AAX_CEffectGUI::GetViewContainerPtr() const {
  return container_ != nullptr ? container_->GetPtr() : nullptr;
}

}  // namespace platform::aax
