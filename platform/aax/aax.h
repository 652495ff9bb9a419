#pragma once
// Our own definitions of the AAX types, result codes, identifiers and records that the AAX
// adapter and our command-line host share. No AAX host runs on Linux, so these only have to
// agree between the plug-in and tools/host; values marked "our own choice" were picked here and
// are fixed from now on, because saved sessions and the host's tests depend on them.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

namespace platform::aax {

using AAX_Result = int32_t;
// A four-character code: the first letter sits in the most significant byte.
using AAX_CTypeID = uint32_t;
// A parameter identifier: a zero-terminated 8-bit text.
using AAX_CParamID = const char*;
// The index of a field of an algorithm context (our own name for the declared positions).
using AAX_CFieldIndex = int32_t;
using AAX_CPropertyValue = int32_t;
using AAX_CProcPtrID = int32_t;

enum : AAX_Result {
  AAX_SUCCESS = 0,
  AAX_ERROR_INVALID_PARAMETER_ID = -20001,  // our own choice
  AAX_ERROR_INVALID_ARGUMENT = -20002,      // our own choice
  AAX_ERROR_UNIMPLEMENTED = -20003,         // our own choice
  AAX_ERROR_NULL_OBJECT = -20004,
  AAX_ERROR_INVALID_CHUNK_ID = -20005,  // our own choice
  AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
  AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008,
};

constexpr AAX_CTypeID AAX_FourCC(const char (&text)[5]) {
  return (static_cast<AAX_CTypeID>(static_cast<uint8_t>(text[0])) << 24) |
         (static_cast<AAX_CTypeID>(static_cast<uint8_t>(text[1])) << 16) |
         (static_cast<AAX_CTypeID>(static_cast<uint8_t>(text[2])) << 8) |
         static_cast<AAX_CTypeID>(static_cast<uint8_t>(text[3]));
}

// Host notifications (the names are ours, the codes are the hosts'). The two offline ones
// carry no data; for the track name and the session path the data pointer is the
// `const AAX_IString*` that holds the new text (our own convention with tools/host).
enum : AAX_CTypeID {
  AAX_eNotificationEvent_EnteringOfflineMode = AAX_FourCC("AXof"),
  AAX_eNotificationEvent_ExitingOfflineMode = AAX_FourCC("AXox"),
  AAX_eNotificationEvent_TrackNameChanged = AAX_FourCC("AXtn"),
  AAX_eNotificationEvent_SessionPathChanged = AAX_FourCC("AXsp"),
};

// The chunk in which AAX_CEffectParameters keeps the values of its AAX parameters.
constexpr AAX_CTypeID kParameterChunkID = AAX_FourCC("elck");

// Stem formats: layout index × 65536 + channel count. Only None is named by the adapter; the
// other names are our own.
enum AAX_EStemFormat : uint32_t {
  AAX_eStemFormat_Mono = 0x00000001,
  AAX_eStemFormat_Stereo = 0x00010002,
  AAX_eStemFormat_LCR = 0x00020003,
  AAX_eStemFormat_Quad = 0x00040004,
  AAX_eStemFormat_5_0 = 0x00050005,
  AAX_eStemFormat_5_1 = 0x00060006,
  AAX_eStemFormat_7_0_DTS = 0x000B0007,
  AAX_eStemFormat_7_1_DTS = 0x000C0008,
  AAX_eStemFormat_Ambi_1_ACN = 0x000E0004,
  AAX_eStemFormat_Ambi_2_ACN = 0x00120009,
  AAX_eStemFormat_Ambi_3_ACN = 0x00130010,
  AAX_eStemFormat_None = 0xFF9C0000,
};

constexpr uint32_t AAX_STEM_FORMAT_CHANNEL_COUNT(uint32_t format) { return format & 0xFFFF; }
constexpr uint32_t AAX_STEM_FORMAT_INDEX(uint32_t format) { return format >> 16; }

// The stem format hosts expect for a channel count, or None when the count has no layout.
constexpr AAX_EStemFormat StandardStemFormat(int32_t channels) {
  switch (channels) {
    case 1:
      return AAX_eStemFormat_Mono;
    case 2:
      return AAX_eStemFormat_Stereo;
    case 3:
      return AAX_eStemFormat_LCR;
    case 4:
      return AAX_eStemFormat_Quad;
    case 5:
      return AAX_eStemFormat_5_0;
    case 6:
      return AAX_eStemFormat_5_1;
    case 7:
      return AAX_eStemFormat_7_0_DTS;
    case 8:
      return AAX_eStemFormat_7_1_DTS;
    default:
      return AAX_eStemFormat_None;
  }
}

constexpr AAX_EStemFormat AmbisonicStemFormat(int32_t channels) {
  switch (channels) {
    case 4:
      return AAX_eStemFormat_Ambi_1_ACN;
    case 9:
      return AAX_eStemFormat_Ambi_2_ACN;
    case 16:
      return AAX_eStemFormat_Ambi_3_ACN;
    default:
      return AAX_eStemFormat_None;
  }
}

enum AAX_EParameterType : int32_t {
  AAX_eParameterType_Discrete = 0,
  AAX_eParameterType_Continuous = 1,  // our own choice
};

// Who caused an UpdateParameterNormalizedValue call (names and values our own choice).
enum AAX_EUpdateSource : int32_t {
  AAX_eUpdateSource_Unknown = 0,
  AAX_eUpdateSource_Parameter = 1,  // a set-value request of the plug-in, echoed by the host
  AAX_eUpdateSource_Chunk = 2,      // a parameter chunk being restored
  AAX_eUpdateSource_Host = 3,       // the host's own automation or control surface
};

// Identifiers of the creation procedures in an effect description.
enum : AAX_CProcPtrID {
  kAAX_ProcPtrID_Create_EffectParameters = 0,
  kAAX_ProcPtrID_Create_EffectGUI = 1,
};

// Properties of a processing component (the names are ours). The meaning of 304 and 308 is the
// hosts'; the description only sets them.
enum AAX_EProperty : int32_t {
  AAX_eProperty_ManufacturerID = 11,
  AAX_eProperty_ProductID = 12,
  AAX_eProperty_PlugInID_Native = 13,
  AAX_eProperty_PlugInID_AudioSuite = 14,
  AAX_eProperty_InputStemFormat = 51,
  AAX_eProperty_OutputStemFormat = 52,
  AAX_eProperty_CanBypass = 60,
  AAX_eProperty_304 = 304,
  AAX_eProperty_308 = 308,
};

enum AAX_EMIDINodeType : int32_t {
  AAX_eMIDINodeType_LocalInput = 0,
  AAX_eMIDINodeType_LocalOutput = 1,
};

enum AAX_EDataInPortType : int32_t {
  AAX_eDataInPortType_Buffered = 0,  // our own choice
  AAX_eDataInPortType_Unbuffered = 1,
};

// Native view container kinds; only the platform's window is ever embedded (a window
// handle on Windows, an X11 window id on Linux).
enum AAX_EViewContainer_Type : int32_t {
  AAX_eViewContainer_Type_NULL = 0,  // our own choice
  AAX_eViewContainer_Type_HWND = 3,
};

// Modifier bit that marks a click of the right or middle button (the rest of the modifier word
// is the host's and passes through untouched).
constexpr uint32_t kAAX_SecondaryButtonModifier = 0x10;

// Transport positions come in ticks.
constexpr int64_t kAAX_TicksPerQuarter = 960000;
constexpr double AAX_TicksToQuarters(int64_t ticks) {
  return static_cast<double>(ticks) * (1.0 / static_cast<double>(kAAX_TicksPerQuarter));
}

// The side-chain, our own convention kept by tools/host: the audio input field holds the main
// input's channels (the input stem's count) followed by the side-chain's channels, and the
// side-chain field holds the position of the first side-chain channel in that array. The
// host chooses the position, so an effect takes from it only what the array really holds:
// the number of channels it may read from `position`, at most `wanted`, 0 when the position
// lies outside the array.
inline int32_t SideChainChannelsAvailable(int32_t position, int32_t wanted, int32_t arrayLength) {
  if (position < 0 || wanted <= 0 || position >= arrayLength) return 0;
  return wanted < arrayLength - position ? wanted : arrayLength - position;
}

// A view size in pixels; vertical first.
struct AAX_Point {
  float vert = 0.0f;
  float horz = 0.0f;
};
static_assert(sizeof(AAX_Point) == 8 && offsetof(AAX_Point, horz) == 4);

// One MIDI message at a sample offset from the start of the block.
struct AAX_CMidiPacket {
  uint32_t mTimestamp = 0;
  uint32_t mLength = 0;
  uint8_t mData[4] = {};
  uint8_t mIsImmediate = 0;
  uint8_t mPadding[3] = {};
};
static_assert(sizeof(AAX_CMidiPacket) == 16 && offsetof(AAX_CMidiPacket, mTimestamp) == 0 &&
              offsetof(AAX_CMidiPacket, mLength) == 4 && offsetof(AAX_CMidiPacket, mData) == 8 &&
              offsetof(AAX_CMidiPacket, mIsImmediate) == 12);

// The packets a MIDI node holds for one block.
struct AAX_CMidiStream {
  uint32_t mBufferSize = 0;
  AAX_CMidiPacket* mBuffer = nullptr;
};
static_assert(offsetof(AAX_CMidiStream, mBufferSize) == 0 &&
              offsetof(AAX_CMidiStream, mBuffer) == 8 && sizeof(AAX_CMidiStream) == 16);

// A chunk as the host stores it: a 56-byte header, then fSize data bytes.
struct AAX_SPlugInChunk {
  int32_t fSize;
  int32_t fVersion;
  int32_t fManufacturerID;
  int32_t fProductID;
  int32_t fPlugInID;
  int32_t fChunkID;
  char fName[32];
  char fData[1];
};
constexpr std::size_t kAAX_ChunkHeaderSize = 56;
static_assert(offsetof(AAX_SPlugInChunk, fSize) == 0 &&
              offsetof(AAX_SPlugInChunk, fChunkID) == 20 &&
              offsetof(AAX_SPlugInChunk, fName) == 24 &&
              offsetof(AAX_SPlugInChunk, fData) == kAAX_ChunkHeaderSize);

// Parameter identifiers of plug-in rows are the decimal text of the row, without sign or
// leading zeros. Large enough for any int32 and the terminating zero.
struct ParameterIDText {
  char text[12] = {};
  const char* c_str() const { return text; }
};

inline ParameterIDText ParameterIDFromIndex(int32_t index) {
  ParameterIDText id;
  if (index < 0) return id;  // no row has a negative index; the empty id matches nothing
  std::to_chars(id.text, id.text + sizeof(id.text) - 1, index);
  return id;
}

// The row named by an identifier, or nothing when the text is not exactly the decimal text of a
// row: empty, signed, with leading zeros, with anything after the digits, or beyond int32.
inline std::optional<int32_t> ParameterIndexFromID(AAX_CParamID id) {
  if (id == nullptr) return std::nullopt;
  const std::string_view text(id);
  if (text.empty() || (text.size() > 1 && text[0] == '0') || text[0] < '0' || text[0] > '9') {
    return std::nullopt;
  }
  int32_t index = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return index;
}

inline bool SameParameterID(AAX_CParamID a, AAX_CParamID b) {
  return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

}  // namespace platform::aax
