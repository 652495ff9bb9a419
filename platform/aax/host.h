#pragma once
// The interfaces an AAX host implements and hands to the effect: the text it receives answers
// in, the controller of one instance with its transport, the MIDI nodes of an algorithm
// context and the view container of the editor. The host side (tools/host and the tests)
// implements them; the effect only calls them.
#include <cstdint>
#include <string>

#include "aax/aax.h"

namespace platform::aax {

// A 16-byte interface identifier.
struct acfUID {
  uint8_t bytes[16];
  bool operator==(const acfUID&) const = default;
};

// Our own choice: interface identifiers are the 16 ASCII bytes of a fixed text.
constexpr acfUID MakeUID(const char (&text)[17]) {
  acfUID id{};
  for (int i = 0; i < 16; ++i) id.bytes[i] = static_cast<uint8_t>(text[i]);
  return id;
}

// The reference-counted root of the objects the host receives. Release frees the object when
// the last reference goes.
class IACFUnknown {
 public:
  virtual ~IACFUnknown() = default;
  // Stores the object with one reference added and answers AAX_SUCCESS when it implements the
  // interface; otherwise stores null and answers AAX_ERROR_UNIMPLEMENTED.
  virtual AAX_Result QueryInterface(const acfUID& iid, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  static constexpr acfUID iid = MakeUID("AAX IACFUnknown ");
};

// A text the effect writes its answer into, as zero-terminated 8-bit text.
class AAX_IString {
 public:
  virtual ~AAX_IString() = default;
  virtual uint32_t Length() const = 0;
  virtual const char* Get() const = 0;
  // A null text sets the empty text.
  virtual void Set(const char* text) = 0;
};

// The plain AAX_IString both sides use.
class AAX_CString final : public AAX_IString {
 public:
  AAX_CString() = default;
  explicit AAX_CString(const char* text) { Set(text); }
  uint32_t Length() const override { return static_cast<uint32_t>(text_.size()); }
  const char* Get() const override { return text_.c_str(); }
  void Set(const char* text) override { text_ = text != nullptr ? text : ""; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// The host's transport as the instance sees it at the start of a block. Every query answers
// AAX_SUCCESS when it filled its arguments and an error (leaving them untouched) otherwise.
class AAX_ITransport {
 public:
  virtual ~AAX_ITransport() = default;
  virtual AAX_Result GetCurrentNativeSampleLocation(int64_t* samplePosition) const = 0;
  virtual AAX_Result GetCurrentTempo(double* beatsPerMinute) const = 0;
  // Ticks of kAAX_TicksPerQuarter per quarter note.
  virtual AAX_Result GetCurrentTickPosition(int64_t* ticks) const = 0;
  virtual AAX_Result GetCurrentMeter(int32_t* numerator, int32_t* denominator) const = 0;
  virtual AAX_Result GetCurrentLoopPosition(bool* looping, int64_t* loopStartTick,
                                            int64_t* loopEndTick) const = 0;
  virtual AAX_Result IsTransportPlaying(bool* playing) const = 0;
};

// The host's side of one effect instance.
class AAX_IController {
 public:
  virtual ~AAX_IController() = default;
  virtual AAX_Result GetSampleRate(double* sampleRate) const = 0;
  virtual AAX_Result GetInputStemFormat(AAX_EStemFormat* format) const = 0;
  virtual AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) const = 0;
  virtual AAX_Result SetSignalLatency(int32_t samples) = 0;
  // Our own addition: the transport of this instance, or null when the host has none.
  virtual AAX_ITransport* GetTransport() = 0;

  // Our own additions: how AAX_CEffectParameters reaches the host. A set-value request asks the
  // host to record the value and to answer with UpdateParameterNormalizedValue (at once or
  // later); touch and release bracket a gesture.
  virtual AAX_Result PostTouchRequest(AAX_CParamID id) = 0;
  virtual AAX_Result PostReleaseRequest(AAX_CParamID id) = 0;
  virtual AAX_Result PostSetValueRequest(AAX_CParamID id, double normalizedValue) = 0;
  // Delivers a packet to the data input port `field` of this instance's algorithm context
  // before its next block; the bytes are copied.
  virtual AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) = 0;
};

// A MIDI node of an algorithm context: an input node holds the block's packets, an output node
// takes the packets the effect posts.
class AAX_IMIDINode {
 public:
  virtual ~AAX_IMIDINode() = default;
  virtual AAX_CMidiStream* GetNodeBuffer() = 0;
  virtual AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) = 0;
};

// The host window an editor is embedded in.
class AAX_IViewContainer {
 public:
  virtual ~AAX_IViewContainer() = default;
  virtual int32_t GetType() = 0;  // an AAX_EViewContainer_Type
  virtual void* GetPtr() = 0;
  virtual AAX_Result GetModifiers(uint32_t* modifiers) = 0;
  virtual AAX_Result SetViewSize(AAX_Point& size) = 0;
  virtual AAX_Result HandleParameterMouseDown(AAX_CParamID id, uint32_t modifiers) = 0;
  virtual AAX_Result HandleParameterMouseUp(AAX_CParamID id, uint32_t modifiers) = 0;
};

}  // namespace platform::aax
