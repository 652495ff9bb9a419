// The chunks an AAX host saves with its session, the plug-in's state beside the parameter
// chunk of the base, and the host's notifications.
#include <cstring>

#include "core/yexception.h"
#include "hosts/aax/yaudiopluginaaxadapter.h"
#include "plugin/yaudioplugin.h"

using namespace platform::aax;

AAX_Result YAudioPluginAAXAdapter::GetNumberOfChunks(int32_t* count) {
  if (count == nullptr) return AAX_ERROR_NULL_OBJECT;
  *count = baseChunkCount + 1;
  return AAX_SUCCESS;
}

AAX_Result YAudioPluginAAXAdapter::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) {
  if (id == nullptr) return AAX_ERROR_NULL_OBJECT;
  if (index == baseChunkCount) {
    *id = kStateChunkID;
    return AAX_SUCCESS;
  }
  if (index >= 0 && index < baseChunkCount) {
    return AAX_CEffectParameters::GetChunkIDFromIndex(index, id);
  }
  *id = 0;
  return AAX_ERROR_INVALID_CHUNK_INDEX;
}

AAX_Result YAudioPluginAAXAdapter::GetChunkSize(AAX_CTypeID id, uint32_t* size) {
  if (id != kStateChunkID) return AAX_CEffectParameters::GetChunkSize(id, size);
  if (size == nullptr) return AAX_ERROR_NULL_OBJECT;
  return GuardedCall(
      "YAudioPluginAAXAdapter::GetChunkSize", static_cast<AAX_Result>(AAX_ERROR_NULL_OBJECT),
      [&]() -> AAX_Result {
        chunkStream.ReleaseBlock();
        reportedStateSize = -1;
        // A state that could not be saved whole is no chunk: the host gets an error, never a
        // size for a partial state.
        if (!SaveState(chunkStream)) {
          chunkStream.ReleaseBlock();
          return AAX_ERROR_NULL_OBJECT;
        }
        const int64_t bytes = chunkStream.GetSize();
        if (bytes > INT32_MAX) {
          chunkStream.ReleaseBlock();
          return AAX_ERROR_INCORRECT_CHUNK_SIZE;
        }
        reportedStateSize = bytes;
        *size = static_cast<uint32_t>(bytes);
        return AAX_SUCCESS;
      },
      [](const YException&) { return static_cast<AAX_Result>(AAX_ERROR_NULL_OBJECT); });
}

AAX_Result YAudioPluginAAXAdapter::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) {
  if (id != kStateChunkID) return AAX_CEffectParameters::GetChunk(id, chunk);
  if (chunk == nullptr) return AAX_ERROR_NULL_OBJECT;
  return GuardedCall(
      "YAudioPluginAAXAdapter::GetChunk", static_cast<AAX_Result>(AAX_ERROR_NULL_OBJECT),
      [&]() -> AAX_Result {
        // The host made room for the size GetChunkSize reported; only the state saved then
        // fits it. Without that answer there is no room known, so nothing is written.
        if (reportedStateSize < 0 || chunkStream.GetSize() != reportedStateSize) {
          chunkStream.ReleaseBlock();
          reportedStateSize = -1;
          return AAX_ERROR_INCORRECT_CHUNK_SIZE;
        }
        chunkStream.Seek(0, 0);
        const int64_t bytes = chunkStream.GetSize();
        chunk->fSize = static_cast<int32_t>(bytes);
        const int64_t read = bytes > 0 ? chunkStream.Read(chunk->fData, bytes) : 0;
        chunkStream.ReleaseBlock();
        reportedStateSize = -1;
        return read == bytes ? AAX_SUCCESS : AAX_ERROR_INCORRECT_CHUNK_SIZE;
      },
      [](const YException&) { return static_cast<AAX_Result>(AAX_ERROR_NULL_OBJECT); });
}

AAX_Result YAudioPluginAAXAdapter::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) {
  if (id != kStateChunkID) return AAX_CEffectParameters::SetChunk(id, chunk);
  if (chunk == nullptr) return AAX_ERROR_NULL_OBJECT;
  if (chunk->fSize < 0) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  return GuardedCall(
      "YAudioPluginAAXAdapter::SetChunk", static_cast<AAX_Result>(AAX_ERROR_INCORRECT_CHUNK_SIZE),
      [&]() -> AAX_Result {
        // LoadState reads the host's bytes in place and shows its own message on failure.
        if (!LoadState(chunk->fData, chunk->fSize)) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
        // The loaded mode's chain and latency are in place when the call returns.
        SettleHostChange();
        return AAX_SUCCESS;
      },
      [](const YException&) { return static_cast<AAX_Result>(AAX_ERROR_INCORRECT_CHUNK_SIZE); });
}

bool YAudioPluginAAXAdapter::StoreNotifiedText(const void* data, YString& stored) {
  if (data == nullptr) return false;
  const auto* text = static_cast<const AAX_IString*>(data);
  YString value;
  value.AssignCString(text->Get() != nullptr ? text->Get() : "");
  // Letter case alone is no change.
  if (value.GetLength() == stored.GetLength() &&
      value.CompareNoCase(0, stored, 0, value.GetLength()) == 0) {
    return false;
  }
  stored = value;
  return true;
}

AAX_Result YAudioPluginAAXAdapter::NotificationReceived(AAX_CTypeID type, const void* data,
                                                        uint32_t size) {
  GuardedRun("YAudioPluginAAXAdapter::NotificationReceived", [&] {
    YAudioPlugin* wrapped = GetPlugin();
    if (wrapped == nullptr) return;
    switch (type) {
      case AAX_eNotificationEvent_EnteringOfflineMode:
        SetOffline(true);
        break;
      case AAX_eNotificationEvent_ExitingOfflineMode:
        SetOffline(false);
        break;
      case AAX_eNotificationEvent_TrackNameChanged:
        if (StoreNotifiedText(data, trackName)) wrapped->TrackInfoChanged();
        break;
      case AAX_eNotificationEvent_SessionPathChanged:
        if (StoreNotifiedText(data, sessionPath)) wrapped->TrackInfoChanged();
        break;
      default:
        break;
    }
  });
  return AAX_CEffectParameters::NotificationReceived(type, data, size);
}
