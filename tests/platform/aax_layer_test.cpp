/*
 * Exercises the AAX layer from its plain helpers up to the registration exports. The helpers come
 * first: stem formats, parameter ids, side-chain limits, tick conversion and value delegates. Then
 * a small test effect is driven through a recording controller that echoes set-value requests, so
 * one change can be followed from the effect to the host, back into the effect and out as a
 * packet. Chunks and the editor are tested with the same effect. At the end GetEffectDescriptions
 * supplies a description whose outcome a namespace-level mode selects, so that mode must be set
 * before each ACFRegisterPlugin call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "aax/aax.h"
#include "aax/description.h"
#include "aax/effect.h"
#include "aax/host.h"
#include "aax/parameters.h"

using namespace platform::aax;

namespace {

// The codes hosts send and store are fixed; a wrong byte order would break every session.
static_assert(AAX_FourCC("AXof") == 0x41586F66 && AAX_FourCC("AXox") == 0x41586F78);
// The first character goes into the top byte: 'A', 'X', 't', 'n' are 0x41, 0x58, 0x74, 0x6E.
static_assert(AAX_FourCC("AXtn") == 0x4158746E && AAX_FourCC("AXsp") == 0x41587370);
static_assert(AAX_STEM_FORMAT_CHANNEL_COUNT(AAX_eStemFormat_None) == 0);
// A stem format keeps its index in the upper 16 bits and its channel count in the lower 16, so
// 0x00130010 is index 0x13 with 16 channels.
static_assert(AAX_STEM_FORMAT_CHANNEL_COUNT(AAX_eStemFormat_Ambi_3_ACN) == 16 &&
              AAX_STEM_FORMAT_INDEX(AAX_eStemFormat_Ambi_3_ACN) == 0x13);

// Four channels have both a standard and an ambisonic format, and the two words differ only in
// their index. Of the counts listed, only 4, 9 and 16 have an ambisonic format; counts with no
// entry, zero and negative ones included, give AAX_eStemFormat_None.
TEST(AaxLayer, StemFormatsFollowTheChannelTable) {
  struct Case {
    int32_t channels;
    uint32_t standard;
    uint32_t ambisonic;
  };
  const Case cases[] = {
      {0, 0xFF9C0000, 0xFF9C0000},  {1, 0x00000001, 0xFF9C0000},  {2, 0x00010002, 0xFF9C0000},
      {3, 0x00020003, 0xFF9C0000},  {4, 0x00040004, 0x000E0004},  {5, 0x00050005, 0xFF9C0000},
      {6, 0x00060006, 0xFF9C0000},  {7, 0x000B0007, 0xFF9C0000},  {8, 0x000C0008, 0xFF9C0000},
      {9, 0xFF9C0000, 0x00120009},  {16, 0xFF9C0000, 0x00130010}, {10, 0xFF9C0000, 0xFF9C0000},
      {-1, 0xFF9C0000, 0xFF9C0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    EXPECT_EQ(StandardStemFormat(c.channels), c.standard);
    EXPECT_EQ(AmbisonicStemFormat(c.channels), c.ambisonic);
    // None carries a channel count of 0, which would not match cases such as 10 or -1, so the
    // comparison is left out for it.
    if (c.standard != AAX_eStemFormat_None) {
      EXPECT_EQ(AAX_STEM_FORMAT_CHANNEL_COUNT(c.standard), static_cast<uint32_t>(c.channels));
    }
  }
}

TEST(AaxLayer, ParameterIdentifiersAreExactDecimalRows) {
  // The largest row, 2147483647, must survive the trip to text and back; one more, 2147483648, is
  // among the refused texts below.
  for (const int32_t row : {0, 7, 10, 12, 999, std::numeric_limits<int32_t>::max()}) {
    const ParameterIDText id = ParameterIDFromIndex(row);
    EXPECT_EQ(std::string(id.c_str()), std::to_string(row));
    EXPECT_EQ(ParameterIndexFromID(id.c_str()), row);
  }
  // A negative row gives the empty text, which is itself refused on the way back, so it can never
  // name a row.
  EXPECT_STREQ(ParameterIDFromIndex(-3).c_str(), "");

  // Anything but the exact text of a row names no row, so a malformed id never reaches row 0.
  const char* refused[] = {"",   "MasterBypassID", "abc",        "-1", "+1", "01", "00", "1a", " 1",
                           "1 ", "2147483648",     "99999999999"};
  for (const char* id : refused) {
    SCOPED_TRACE(id);
    EXPECT_EQ(ParameterIndexFromID(id), std::nullopt);
  }
  EXPECT_EQ(ParameterIndexFromID(nullptr), std::nullopt);
}

// The result is what is left of the array after the position, at most the wanted count and never
// below 0. Position 2 in an array of 3 leaves 1 of 2 wanted channels; position 0 in an array of 4
// leaves 4 of 8. At position 2147483647, adding the wanted count would overflow, so the limit
// cannot be found that way.
TEST(AaxLayer, SideChainTakesOnlyWhatTheInputArrayHolds) {
  struct Case {
    int32_t position, wanted, arrayLength, available;
  };
  const Case cases[] = {
      {2, 2, 4, 2},   // stereo main input, stereo side-chain
      {2, 2, 3, 1},   // the host gave a mono side-chain
      {4, 2, 4, 0},   // just past the end
      {-1, 2, 4, 0},  // a negative position
      {2147483647, 2, 4, 0}, {0, 8, 4, 4}, {1, 0, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(SideChainChannelsAvailable(c.position, c.wanted, c.arrayLength), c.available);
  }
}

TEST(AaxLayer, TicksConvertToQuarterNotes) {
  EXPECT_EQ(AAX_TicksToQuarters(0), 0.0);
  // A quarter note has 960000 ticks, so 9120000 / 960000 = 9.5. Parts of a quarter are kept, and
  // negative ticks give negative quarters.
  EXPECT_EQ(AAX_TicksToQuarters(9120000), 9.5);
  EXPECT_EQ(AAX_TicksToQuarters(-960000), -1.0);
  EXPECT_DOUBLE_EQ(AAX_TicksToQuarters(1), 1.0 / 960000.0);
}

// Taper delegates map between normalized and real values, display delegates turn real values into
// text. Input outside the range is held at its ends in both directions.
TEST(AaxLayer, DelegatesMapAndShowValues) {
  const AAX_CLinearTaperDelegate<float> unit(0.0f, 1.0f);
  EXPECT_EQ(unit.NormalizedToReal(0.25), 0.25f);
  EXPECT_EQ(unit.NormalizedToReal(1.5), 1.0f);
  EXPECT_EQ(unit.NormalizedToReal(-2.0), 0.0f);
  EXPECT_EQ(unit.RealToNormalized(3.0f), 1.0);
  const AAX_CLinearTaperDelegate<float> range(-10.0f, 10.0f);
  // (5 + 10) / 20 = 0.75, and back the other way -10 + 0.25 * 20 = -5.
  EXPECT_EQ(range.RealToNormalized(5.0f), 0.75);
  EXPECT_EQ(range.NormalizedToReal(0.25), -5.0f);
  // A range of zero width would divide 0 by 0; it maps to 0.0 instead of NaN.
  EXPECT_EQ(AAX_CLinearTaperDelegate<float>(2.0f, 2.0f).RealToNormalized(2.0f), 0.0);

  const AAX_CBinaryTaperDelegate<bool> binary;
  EXPECT_FALSE(binary.NormalizedToReal(0.49));
  // The threshold belongs to the upper half: exactly 0.5 is already true.
  EXPECT_TRUE(binary.NormalizedToReal(0.5));
  EXPECT_EQ(binary.RealToNormalized(true), 1.0);

  const AAX_CNumberDisplayDelegate<float> number(3);
  EXPECT_EQ(number.ValueToString(0.25f, 0), "0.250");
  EXPECT_EQ(number.ValueToString(1.0f, 0), "1.000");
  EXPECT_EQ(number.ValueToString(-0.5f, 0), "-0.500");
  // The second argument is the longest text allowed, with 0 for no limit. The text is cut and not
  // rounded anew: "0.250" becomes "0.2".
  EXPECT_EQ(number.ValueToString(0.25f, 3), "0.2");
  EXPECT_EQ(number.ValueToString(std::numeric_limits<float>::quiet_NaN(), 0), "nan");

  const AAX_CBinaryDisplayDelegate<bool> texts("bypass", "on");
  EXPECT_EQ(texts.ValueToString(false, 0), "bypass");
  EXPECT_EQ(texts.ValueToString(true, 0), "on");
  EXPECT_EQ(texts.ValueToString(false, 3), "byp");
}

// With the range 0..1 the real and the normalized value are the same number. The value given here
// is also the default, which stays when the parameter is changed later. The id text is a temporary
// that ends with this statement, so the parameter has to keep its own copy.
AAX_CParameter<float>* NewRow(int32_t row, const char* name, float value) {
  return new AAX_CParameter<float>(ParameterIDFromIndex(row).c_str(), name, value,
                                   AAX_CLinearTaperDelegate<float>(0.0f, 1.0f),
                                   AAX_CNumberDisplayDelegate<float>(3), true);
}

// The id is a word and not a decimal row, so ParameterIndexFromID gives no row for it and the
// bypass cannot be taken for one.
AAX_CParameter<bool>* NewBypass() {
  return new AAX_CParameter<bool>("MasterBypassID", "Master Bypass", false,
                                  AAX_CBinaryTaperDelegate<bool>(),
                                  AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
}

// Parameters are created with new and handed to the manager. A second parameter under an existing
// id and a null pointer are refused with the same code, and the count stays at 2.
TEST(AaxLayer, ManagerOwnsParametersByUniqueIdentifier) {
  AAX_CParameterManager manager;
  EXPECT_EQ(manager.AddParameter(NewBypass()), AAX_SUCCESS);
  EXPECT_EQ(manager.AddParameter(NewRow(0, "Gain", 0.5f)), AAX_SUCCESS);
  EXPECT_EQ(manager.AddParameter(NewRow(0, "Again", 0.1f)), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(manager.AddParameter(nullptr), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(manager.NumParameters(), 2);
  // Positions follow the order of adding, so row "0" sits at position 1 behind the bypass.
  EXPECT_EQ(manager.GetParameter(1)->Name(), "Gain");
  EXPECT_EQ(manager.GetParameter(2), nullptr);
  EXPECT_EQ(manager.GetParameter(-1), nullptr);
  ASSERT_NE(manager.GetParameterByID("0"), nullptr);
  // Still 0.5: the refused second row "0" with its 0.1 did not replace the first.
  EXPECT_EQ(manager.GetParameterByID("0")->GetNormalizedValue(), 0.5);
  EXPECT_EQ(manager.GetParameterByID("1"), nullptr);
  EXPECT_EQ(manager.GetParameterByID(nullptr), nullptr);
}

// What a host records of the calls an effect makes to it; set-value requests are answered at
// once with the update call, as hosts that echo automation do.
class RecordingController final : public AAX_IController {
 public:
  // Not owned. It must be set before the effect asks for a value change, because
  // PostSetValueRequest calls straight back through it.
  AAX_CEffectParameters* effect = nullptr;
  std::vector<std::string> calls;
  // Field index and a copy of the packet's bytes, in the order of posting.
  std::vector<std::pair<AAX_CFieldIndex, std::vector<unsigned char>>> packets;

  AAX_Result GetSampleRate(double* rate) const override {
    *rate = 48000.0;
    return AAX_SUCCESS;
  }
  AAX_Result GetInputStemFormat(AAX_EStemFormat* format) const override {
    *format = AAX_eStemFormat_Stereo;
    return AAX_SUCCESS;
  }
  AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) const override {
    *format = AAX_eStemFormat_Stereo;
    return AAX_SUCCESS;
  }
  AAX_Result SetSignalLatency(int32_t samples) override {
    calls.push_back("latency " + std::to_string(samples));
    return AAX_SUCCESS;
  }
  AAX_ITransport* GetTransport() override { return nullptr; }
  AAX_Result PostTouchRequest(AAX_CParamID id) override {
    calls.push_back(std::string("touch ") + id);
    return AAX_SUCCESS;
  }
  AAX_Result PostReleaseRequest(AAX_CParamID id) override {
    calls.push_back(std::string("release ") + id);
    return AAX_SUCCESS;
  }
  AAX_Result PostSetValueRequest(AAX_CParamID id, double value) override {
    // std::to_string prints six decimals, so a value of 1.0 is recorded as "1.000000".
    calls.push_back(std::string("set ") + id + " " + std::to_string(value));
    // This runs inside the effect's own SetParameterNormalizedValue, so the effect is entered a
    // second time before that call returns.
    return effect->UpdateParameterNormalizedValue(id, value, AAX_eUpdateSource_Parameter);
  }
  AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) override {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The bytes are copied because the pointer need not stay valid after the call.
    packets.emplace_back(field, std::vector<unsigned char>(bytes, bytes + size));
    return AAX_SUCCESS;
  }
};

// An effect with the master bypass posted to field 4 and two rows.
class TwoRowEffect final : public AAX_CEffectParameters {
 public:
  // The optional flag lets a test see when the last reference goes, at a time when the object
  // itself can no longer be asked.
  explicit TwoRowEffect(bool* destroyed = nullptr) : destroyed_(destroyed) {}
  ~TwoRowEffect() override {
    if (destroyed_ != nullptr) *destroyed_ = true;
  }
  // Runs as part of Initialize. The bypass is added first, so it has index 0 and the rows follow
  // one behind their ids: index 2 is row "1". Only the bypass gets a packet, so a change to a row
  // posts nothing to the algorithm. The result of RegisterPacket becomes the result of the whole
  // initialization.
  AAX_Result EffectInit() override {
    AAX_CParameter<bool>* bypass = NewBypass();
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_eParameterType_Discrete);
    ParameterManager().AddParameter(bypass);
    ParameterManager().AddParameter(NewRow(0, "Output gain", 0.5f));
    ParameterManager().AddParameter(NewRow(1, "Dry/Wet Mix", 1.0f));
    return PacketDispatcher().RegisterPacket("MasterBypassID", 4);
  }

 private:
  bool* destroyed_;
};

// A packet of the wrong size gives -1, which cannot be mistaken for the bypass values 0 and 1.
// memcpy reads the word without any demand on the alignment of the bytes.
int32_t PacketWord(const std::vector<unsigned char>& bytes) {
  int32_t word = -1;
  if (bytes.size() == sizeof(word)) std::memcpy(&word, bytes.data(), sizeof(word));
  return word;
}

TEST(AaxLayer, EffectParametersReachTheHostAndTheAlgorithm) {
  RecordingController host;
  auto* effect = new TwoRowEffect;
  host.effect = effect;
  // A refused null controller leaves the effect usable; the next call initializes the same object.
  EXPECT_EQ(effect->Initialize(nullptr), AAX_ERROR_NULL_OBJECT);
  ASSERT_EQ(effect->Initialize(&host), AAX_SUCCESS);

  // The algorithm starts with the registered bypass value.
  ASSERT_EQ(host.packets.size(), 1u);
  EXPECT_EQ(host.packets[0].first, 4);
  EXPECT_EQ(PacketWord(host.packets[0].second), 0);

  int32_t count = 0;
  ASSERT_EQ(effect->GetNumberOfParameters(&count), AAX_SUCCESS);
  EXPECT_EQ(count, 3);
  AAX_CString text;
  ASSERT_EQ(effect->GetParameterIDFromIndex(2, &text), AAX_SUCCESS);
  // The text is the id "1", not the index 2, since the bypass takes index 0.
  EXPECT_EQ(text.Text(), "1");
  EXPECT_EQ(effect->GetParameterIDFromIndex(3, &text), AAX_ERROR_INVALID_PARAMETER_ID);
  // The name "Output gain" is cut to the 6 characters asked for.
  ASSERT_EQ(effect->GetParameterNameOfLength("0", &text, 6), AAX_SUCCESS);
  EXPECT_EQ(text.Text(), "Output");
  ASSERT_EQ(effect->GetParameterStringFromValue("0", 0.125, &text, 0), AAX_SUCCESS);
  EXPECT_EQ(text.Text(), "0.125");
  ASSERT_EQ(effect->GetParameterStringFromValue("MasterBypassID", 1.0, &text, 0), AAX_SUCCESS);
  EXPECT_EQ(text.Text(), "on");
  EXPECT_EQ(effect->GetParameterName("7", &text), AAX_ERROR_INVALID_PARAMETER_ID);

  // A set value goes to the host, whose update posts the new packet.
  ASSERT_EQ(effect->TouchParameter("MasterBypassID"), AAX_SUCCESS);
  ASSERT_EQ(effect->SetParameterNormalizedValue("MasterBypassID", 1.0), AAX_SUCCESS);
  ASSERT_EQ(effect->ReleaseParameter("MasterBypassID"), AAX_SUCCESS);
  // The value request stands between touch and release, in the order of the three calls above.
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"touch MasterBypassID", "set MasterBypassID 1.000000",
                                      "release MasterBypassID"}));
  // The host echoes at once, so the second packet is already there when the set call returns.
  ASSERT_EQ(host.packets.size(), 2u);
  EXPECT_EQ(PacketWord(host.packets[1].second), 1);
  EXPECT_EQ(effect->TouchParameter("x"), AAX_ERROR_INVALID_PARAMETER_ID);

  // Relative changes stay inside [0, 1]; a row without a packet posts none.
  ASSERT_EQ(effect->SetParameterNormalizedRelative("0", 0.7), AAX_SUCCESS);
  double value = -1.0;
  ASSERT_EQ(effect->GetParameterNormalizedValue("0", &value), AAX_SUCCESS);
  // 0.5 + 0.7 would be 1.2 and is held at 1.0.
  EXPECT_EQ(value, 1.0);
  ASSERT_EQ(effect->GetParameterDefaultNormalizedValue("0", &value), AAX_SUCCESS);
  // The default is still the value the row was created with, although its current value is now
  // 1.0.
  EXPECT_EQ(value, 0.5);
  EXPECT_EQ(host.packets.size(), 2u);
  // NaN has no place in [0, 1] and cannot be clamped by comparison, so it is refused as an
  // argument.
  EXPECT_EQ(effect->SetParameterNormalizedValue("0", std::numeric_limits<double>::quiet_NaN()),
            AAX_ERROR_INVALID_ARGUMENT);

  // Release returns the references left. At 0 the effect has destroyed itself, so there is no
  // delete.
  EXPECT_EQ(effect->Release(), 0u);
}

// A chunk as a host stores it: the header and room for `size` data bytes.
struct StoredChunk {
  std::vector<char> bytes;
  explicit StoredChunk(uint32_t size) : bytes(kAAX_ChunkHeaderSize + size + 1, '\0') {}
  // Views the start of the buffer as the chunk header. The pointer holds only as long as the
  // vector keeps its memory.
  AAX_SPlugInChunk* get() { return reinterpret_cast<AAX_SPlugInChunk*>(bytes.data()); }
};

TEST(AaxLayer, ParameterChunkRestoresValuesAndRefusesBadChunks) {
  RecordingController host;
  auto* source = new TwoRowEffect;
  host.effect = source;
  ASSERT_EQ(source->Initialize(&host), AAX_SUCCESS);
  // The update call is used directly, as a host would when it changes a value, so no set request
  // goes out.
  ASSERT_EQ(source->UpdateParameterNormalizedValue("0", 0.25, AAX_eUpdateSource_Host), AAX_SUCCESS);
  ASSERT_EQ(source->UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_eUpdateSource_Host),
            AAX_SUCCESS);

  int32_t chunks = 0;
  // Starts at 1 so that the 0 checked below shows the failed query clearing its output.
  AAX_CTypeID id = 1;
  ASSERT_EQ(source->GetNumberOfChunks(&chunks), AAX_SUCCESS);
  EXPECT_EQ(chunks, 1);
  ASSERT_EQ(source->GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
  EXPECT_EQ(id, AAX_FourCC("elck"));
  EXPECT_EQ(source->GetChunkIDFromIndex(1, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
  EXPECT_EQ(id, 0u);

  // Without a size query the host's buffer size is unknown: nothing is written.
  StoredChunk unsized(0);
  // GetChunk relies on an earlier GetChunkSize call on the same effect, so the order of query and
  // fetch is part of the contract.
  EXPECT_EQ(source->GetChunk(kParameterChunkID, unsized.get()), AAX_ERROR_INCORRECT_CHUNK_SIZE);
  uint32_t size = 0;
  ASSERT_EQ(source->GetChunkSize(kParameterChunkID, &size), AAX_SUCCESS);
  StoredChunk stored(size);
  ASSERT_EQ(source->GetChunk(kParameterChunkID, stored.get()), AAX_SUCCESS);
  // The size reported and stored counts the data only; StoredChunk adds the room for the header.
  EXPECT_EQ(stored.get()->fSize, static_cast<int32_t>(size));
  EXPECT_EQ(source->GetChunkSize(AAX_FourCC("Yorv"), &size), AAX_ERROR_INVALID_CHUNK_ID);
  // The source goes before the target is created, so the chunk has to carry the values by itself.
  source->Release();

  RecordingController otherHost;
  auto* target = new TwoRowEffect;
  otherHost.effect = target;
  ASSERT_EQ(target->Initialize(&otherHost), AAX_SUCCESS);
  double value = -1.0;

  // Refused chunks change nothing: a negative size, and one cut inside its last value.
  const int32_t whole = stored.get()->fSize;
  stored.get()->fSize = -1;
  EXPECT_EQ(target->SetChunk(kParameterChunkID, stored.get()), AAX_ERROR_INCORRECT_CHUNK_SIZE);
  // One byte short, so the data before the cut still looks valid. A reader that applied values as
  // it went would already have changed some of them.
  stored.get()->fSize = whole - 1;
  EXPECT_EQ(target->SetChunk(kParameterChunkID, stored.get()), AAX_ERROR_INCORRECT_CHUNK_SIZE);
  ASSERT_EQ(target->GetParameterNormalizedValue("0", &value), AAX_SUCCESS);
  // Still the initial 0.5, not the stored 0.25: a chunk is checked as a whole before any value is
  // applied.
  EXPECT_EQ(value, 0.5);

  stored.get()->fSize = whole;
  ASSERT_EQ(target->SetChunk(kParameterChunkID, stored.get()), AAX_SUCCESS);
  ASSERT_EQ(target->GetParameterNormalizedValue("0", &value), AAX_SUCCESS);
  EXPECT_EQ(value, 0.25);
  ASSERT_EQ(target->GetParameterNormalizedValue("MasterBypassID", &value), AAX_SUCCESS);
  EXPECT_EQ(value, 1.0);
  // The restored bypass reached the algorithm too.
  EXPECT_EQ(PacketWord(otherHost.packets.back().second), 1);
  target->Release();
}

// A container with a type of the test's choosing that accepts each request and does nothing with
// it.
class RecordingContainer final : public AAX_IViewContainer {
 public:
  explicit RecordingContainer(int32_t type) : type_(type) {}
  int32_t GetType() override { return type_; }
  // Its own address, so a test can tell which container the editor is using.
  void* GetPtr() override { return this; }
  AAX_Result GetModifiers(uint32_t* modifiers) override {
    *modifiers = 0;
    return AAX_SUCCESS;
  }
  AAX_Result SetViewSize(AAX_Point&) override { return AAX_SUCCESS; }
  AAX_Result HandleParameterMouseDown(AAX_CParamID, uint32_t) override { return AAX_SUCCESS; }
  AAX_Result HandleParameterMouseUp(AAX_CParamID, uint32_t) override { return AAX_SUCCESS; }

 private:
  int32_t type_;
};

class RecordingGUI final : public AAX_CEffectGUI {
 public:
  std::vector<std::string> hooks;

 protected:
  void CreateViewContents() override { hooks.push_back("contents"); }
  void CreateViewContainer() override {
    hooks.push_back("create " + std::to_string(GetViewContainerType()));
  }
  // The hook asks for the type again, which works only while the old container is still set; it
  // must be dropped after this call, not before.
  void DeleteViewContainer() override {
    hooks.push_back("delete " + std::to_string(GetViewContainerType()));
  }
};

TEST(AaxLayer, GuiHooksFollowTheContainerAndKeepTheEffectAlive) {
  bool effectDestroyed = false;
  auto* effect = new TwoRowEffect(&effectDestroyed);
  auto* gui = new RecordingGUI;
  // Only the missing effect is an error: the next call also passes null first and succeeds.
  EXPECT_EQ(gui->Initialize(nullptr, nullptr), AAX_ERROR_NULL_OBJECT);
  ASSERT_EQ(gui->Initialize(nullptr, effect), AAX_SUCCESS);
  EXPECT_EQ(gui->GetEffectParameters(), effect);
  EXPECT_EQ(gui->GetViewContainerType(), AAX_eViewContainer_Type_NULL);
  EXPECT_EQ(gui->GetViewContainerPtr(), nullptr);

  RecordingContainer window(AAX_eViewContainer_Type_HWND);
  RecordingContainer other(7);
  gui->SetViewContainer(&window);
  EXPECT_EQ(gui->GetViewContainerPtr(), &window);
  gui->SetViewContainer(&other);
  gui->Uninitialize();
  // The contents are created once, however often the container changes. Setting a second container
  // deletes the first before creating anew, and Uninitialize deletes the last one.
  EXPECT_EQ(gui->hooks,
            (std::vector<std::string>{"contents", "create 3", "delete 3", "create 7", "delete 7"}));
  AAX_Point size;
  EXPECT_EQ(gui->GetViewSize(&size), AAX_ERROR_UNIMPLEMENTED);

  // The host lets go of the instance first; the editor still reaches it until it goes.
  EXPECT_EQ(effect->Release(), 1u);
  // One reference is left after the test's own release: the editor holds it from Initialize on.
  EXPECT_FALSE(effectDestroyed);
  void* asked = nullptr;
  ASSERT_EQ(gui->QueryInterface(AAX_IACFEffectGUI::iid, &asked), AAX_SUCCESS);
  EXPECT_EQ(asked, static_cast<AAX_IACFEffectGUI*>(gui));
  EXPECT_EQ(gui->QueryInterface(AAX_CEffectParameters::iid, &asked), AAX_ERROR_UNIMPLEMENTED);
  // A failed query sets the pointer to null and adds no reference.
  EXPECT_EQ(asked, nullptr);
  // The successful QueryInterface added a reference, so two releases are needed before the editor
  // goes.
  EXPECT_EQ(gui->Release(), 1u);
  EXPECT_EQ(gui->Release(), 0u);
  // The editor's end gave up the last reference to the effect.
  EXPECT_TRUE(effectDestroyed);
}

// The description the registration exports run: changed by the tests below.
enum class DescriptionMode { kGood, kFails, kThrows };
// Read on each run of GetEffectDescriptions, so a changed mode takes effect at the next
// registration.
DescriptionMode descriptionMode = DescriptionMode::kGood;

// Does no work; its address is what the registration test compares.
void ProcessNothing(void* const*, void* const*) {}
// The caller receives one reference and gives it back with Release.
AAX_CEffectParameters* CreateEffect() { return new TwoRowEffect; }

}  // namespace

// Stands outside the unnamed namespace because the layer's registration code has to link to it by
// name. It describes one effect with a mono and a stereo component.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection) {
  // The exception must not leave ACFRegisterPlugin, which turns it into an error code for the
  // host.
  if (descriptionMode == DescriptionMode::kThrows) throw std::runtime_error("no description");
  AAX_IEffectDescriptor* effect = collection->NewDescriptor();
  if (effect == nullptr || descriptionMode == DescriptionMode::kFails) {
    return AAX_ERROR_NULL_OBJECT;
  }
  effect->AddName("Test effect");
  // The function pointer is stored under a general type and has to be cast back to its own type
  // before it is called, as the registration test does.
  effect->AddProcPtr(reinterpret_cast<AAX_CProcPtr>(&CreateEffect),
                     kAAX_ProcPtrID_Create_EffectParameters);
  for (int32_t channels = 1; channels <= 2; ++channels) {
    AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
    // The first argument is the field's index in the context. Indices may leave gaps, as 1, 5 and
    // 6 do here, and the highest one, 7, gives a context of 8 fields.
    component->AddAudioIn(0);
    component->AddAudioOut(2);
    component->AddAudioBufferLength(3);
    component->AddDataInPort(4, 4, AAX_eDataInPortType_Unbuffered);
    component->AddPrivateData(7, 8, 0);
    component->AddAuxOutputStem(0, AAX_eStemFormat_Stereo, "Output 2");
    AAX_IPropertyMap* properties = component->NewPropertyMap();
    // One id for each component: "TEST" for mono and the next number for stereo. Equal ids would
    // make AddComponent refuse the second.
    properties->AddProperty(AAX_eProperty_PlugInID_Native, AAX_FourCC("TEST") + channels - 1);
    properties->AddProperty(AAX_eProperty_InputStemFormat, StandardStemFormat(channels));
    component->AddProcessProc_Native(&ProcessNothing, properties, nullptr, nullptr);
    // Comes after AddProcessProc_Native, since a component without its process procedure is
    // refused.
    effect->AddComponent(component);
  }
  collection->AddEffect("Test", effect);
  collection->SetManufacturerName("Maker");
  collection->AddPackageName("Package");
  collection->SetPackageVersion(0x20800);
  return AAX_SUCCESS;
}

namespace {

// Field indices must be free and not negative, and private data needs a size above 0. Refused
// calls leave no field behind.
TEST(AaxLayer, ComponentFieldsAreDeclaredOnce) {
  ComponentDescriptor component;
  EXPECT_EQ(component.AddAudioIn(0), AAX_SUCCESS);
  EXPECT_EQ(component.AddSideChainIn(1), AAX_SUCCESS);
  EXPECT_EQ(component.AddAudioOut(1), AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(component.AddAudioOut(-1), AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(component.AddPrivateData(7, 0, 0), AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(component.AddMIDINode(5, AAX_eMIDINodeType_LocalInput, "In", 0xFFFF), AAX_SUCCESS);
  // The highest accepted field is 5, so the size is 6; the refused private data at 7 does not
  // count.
  EXPECT_EQ(component.ContextSize(), 6);
  ASSERT_NE(component.FindField(5), nullptr);
  EXPECT_EQ(component.FindField(5)->name, "In");
  // A component joins its effect only with its process procedure.
  EffectDescriptor effect;
  AAX_IComponentDescriptor* made = effect.NewComponentDescriptor();
  EXPECT_EQ(effect.AddComponent(made), AAX_ERROR_NULL_OBJECT);
  // A component the effect did not create itself is refused.
  EXPECT_EQ(effect.AddComponent(&component), AAX_ERROR_INVALID_ARGUMENT);
  // The same rule holds for properties: a component takes only a map it made, or none.
  PropertyMap foreign;
  EXPECT_EQ(made->AddProcessProc_Native(&ProcessNothing, &foreign, nullptr, nullptr),
            AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(made->AddProcessProc_Native(&ProcessNothing, nullptr, nullptr, nullptr), AAX_SUCCESS);
  EXPECT_EQ(effect.AddComponent(made), AAX_SUCCESS);
  EXPECT_EQ(effect.AddComponent(made), AAX_ERROR_INVALID_ARGUMENT);

  // Two components under one native identifier would be one plug-in to the host.
  auto withNativeID = [&](AAX_CPropertyValue id) {
    AAX_IComponentDescriptor* next = effect.NewComponentDescriptor();
    AAX_IPropertyMap* properties = next->NewPropertyMap();
    properties->AddProperty(AAX_eProperty_PlugInID_Native, id);
    next->AddProcessProc_Native(&ProcessNothing, properties, nullptr, nullptr);
    return effect.AddComponent(next);
  };
  EXPECT_EQ(withNativeID(AAX_FourCC("BRSV") + 36), AAX_SUCCESS);
  EXPECT_EQ(withNativeID(AAX_FourCC("BRSV") + 36), AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(withNativeID(AAX_FourCC("BRSV") + 37), AAX_SUCCESS);
  // The first component, which has no native id, and the two with different ids; the duplicate was
  // not kept.
  EXPECT_EQ(effect.Components().size(), 3u);
}

TEST(AaxLayer, RegistrationExportsHandOutTheRecordedDescription) {
  ASSERT_EQ(ACFStartup(), AAX_SUCCESS);
  const Collection* collection = nullptr;
  // The failing modes come first, so the good run also shows that earlier failures leave nothing
  // behind.
  descriptionMode = DescriptionMode::kThrows;
  EXPECT_EQ(ACFRegisterPlugin(&collection), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(collection, nullptr);
  descriptionMode = DescriptionMode::kFails;
  EXPECT_EQ(ACFRegisterPlugin(&collection), AAX_ERROR_NULL_OBJECT);
  descriptionMode = DescriptionMode::kGood;
  ASSERT_EQ(ACFRegisterPlugin(&collection), AAX_SUCCESS);
  ASSERT_NE(collection, nullptr);

  EXPECT_EQ(collection->ManufacturerName(), "Maker");
  EXPECT_EQ(collection->PackageNames(), std::vector<std::string>{"Package"});
  // 0x20800 in decimal.
  EXPECT_EQ(collection->PackageVersion(), 133120u);
  // One effect only: the two failed runs before have added none.
  ASSERT_EQ(collection->Effects().size(), 1u);
  EXPECT_EQ(collection->Effects()[0].id, "Test");
  EXPECT_EQ(collection->Effects()[0].descriptor->Names(), std::vector<std::string>{"Test effect"});

  const ComponentDescriptor* component = nullptr;
  // Components are numbered in the order of adding, so 1 is the stereo one, with the id "TEST" + 1
  // checked below.
  ASSERT_EQ(ACFRegisterComponent("Test", 1, &component), AAX_SUCCESS);
  EXPECT_EQ(component->ContextSize(), 8);
  ASSERT_NE(component->FindField(4), nullptr);
  EXPECT_EQ(component->FindField(4)->packetSize, 4u);
  EXPECT_EQ(component->FindField(4)->portType, AAX_eDataInPortType_Unbuffered);
  // The description skips index 1, so there is a place in the context but no field.
  EXPECT_EQ(component->FindField(1), nullptr);
  EXPECT_EQ(component->ProcessProc(), &ProcessNothing);
  ASSERT_EQ(component->AuxOutputs().size(), 1u);
  EXPECT_EQ(component->AuxOutputs()[0].name, "Output 2");
  AAX_CPropertyValue value = 0;
  ASSERT_NE(component->Properties(), nullptr);
  ASSERT_TRUE(component->Properties()->Find(AAX_eProperty_PlugInID_Native, &value));
  EXPECT_EQ(value, static_cast<AAX_CPropertyValue>(AAX_FourCC("TEST") + 1));
  ASSERT_TRUE(component->Properties()->Find(AAX_eProperty_InputStemFormat, &value));
  EXPECT_EQ(static_cast<uint32_t>(value), AAX_eStemFormat_Stereo);
  // A property that was never added is reported as missing, not as 0.
  EXPECT_FALSE(component->Properties()->Find(AAX_eProperty_CanBypass, &value));
  EXPECT_EQ(ACFRegisterComponent("Test", 2, &component), AAX_ERROR_INVALID_ARGUMENT);
  // A failed lookup clears the pointer left from the successful one above.
  EXPECT_EQ(component, nullptr);
  EXPECT_EQ(ACFRegisterComponent("Other", 0, &component), AAX_ERROR_INVALID_ARGUMENT);

  // Instances come from the creation procedure; the library stays loaded while one lives.
  AAX_CProcPtr procedure = nullptr;
  // The effect describes no creation procedure for an editor, so asking for one is an error.
  EXPECT_EQ(ACFGetClassFactory("Test", kAAX_ProcPtrID_Create_EffectGUI, &procedure),
            AAX_ERROR_INVALID_ARGUMENT);
  ASSERT_EQ(ACFGetClassFactory("Test", kAAX_ProcPtrID_Create_EffectParameters, &procedure),
            AAX_SUCCESS);
  ASSERT_EQ(ACFCanUnloadNow(), AAX_SUCCESS);
  AAX_CEffectParameters* instance = reinterpret_cast<AAX_CCreateEffectParametersProc>(procedure)();
  ASSERT_NE(instance, nullptr);
  // A living instance blocks unloading, because its code is in the library; its last Release lifts
  // the block.
  EXPECT_NE(ACFCanUnloadNow(), AAX_SUCCESS);
  instance->Release();
  EXPECT_EQ(ACFCanUnloadNow(), AAX_SUCCESS);

  uint64_t version = 0;
  ASSERT_EQ(ACFGetSDKVersion(&version), AAX_SUCCESS);
  EXPECT_EQ(version, kAAX_LayerVersion);
  EXPECT_EQ(ACFShutdown(), AAX_SUCCESS);
  // The description ends with ACFShutdown, so even the valid effect id and index 0 find nothing,
  // and pointers obtained earlier must not be used any more.
  EXPECT_EQ(ACFRegisterComponent("Test", 0, &component), AAX_ERROR_INVALID_ARGUMENT);
}

}  // namespace
