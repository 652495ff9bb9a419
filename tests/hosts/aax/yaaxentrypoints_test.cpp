/*
 * Checks the exported entry points from registration to unloading, as a host uses them.
 * Registered() fetches the description, whose components give the properties, the fields and the
 * process procedure. HostedInstance makes an effect through the registered creation procedure and
 * initialises it for one component's stem formats, and RunBlock then sends a block through that
 * component's procedure. Other tests call DescribeComponents with made-up plugin information, to
 * cover channel ranges and bus counts apart from the registered ones. Instances must be released
 * before ACFCanUnloadNow answers success, so their scope is part of the test.
 */
#include "hosts/aax/yaaxentrypoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "hosts/aax/aax_test_host.h"
#include "hosts/aax/yaudiopluginaaxadapter.h"

using namespace aaxtest;

namespace {

// The base of the native identifiers: a component's identifier is this number plus its offset.
constexpr int32_t kBRSV = static_cast<int32_t>(AAX_FourCC("BRSV"));

// Reads one property and records a failure if it is missing. The failure does not end the test;
// the caller goes on with 0.
int32_t Property(const ComponentDescriptor& component, AAX_EProperty property) {
  AAX_CPropertyValue value = 0;
  EXPECT_NE(component.Properties(), nullptr);
  if (component.Properties() != nullptr) {
    EXPECT_TRUE(component.Properties()->Find(property, &value)) << property;
  }
  return value;
}

// The registered description, as the host reads it through the exports.
const Collection& Registered() {
  const Collection* collection = nullptr;
  EXPECT_EQ(ACFRegisterPlugin(&collection), AAX_SUCCESS);
  EXPECT_NE(collection, nullptr);
  return *collection;
}

// An instance as a host makes one: through the creation procedure of the registration, then
// initialised for the component's stem formats.
struct HostedInstance {
  explicit HostedInstance(const ComponentDescriptor& component) {
    AAX_CProcPtr procedure = nullptr;
    EXPECT_EQ(ACFGetClassFactory("Ombrivox", kAAX_ProcPtrID_Create_EffectParameters, &procedure),
              AAX_SUCCESS);
    // The exports hand out procedures under one general pointer type, so it has to be cast back to
    // the type that belongs to the requested identifier before the call.
    effect = reinterpret_cast<AAX_CCreateEffectParametersProc>(procedure)();
    // Stem formats and sample rate go into the controller before Initialize, which is given
    // nothing else to learn them from.
    controller.inputStem = static_cast<AAX_EStemFormat>(Property(component, AAX_eProperty_InputStemFormat));
    controller.outputStem = static_cast<AAX_EStemFormat>(Property(component, AAX_eProperty_OutputStemFormat));
    controller.sampleRate = 44100;
    if (effect != nullptr) initialized = effect->Initialize(&controller);
  }
  ~HostedInstance() {
    // Given back by Release and not by delete, as the object came from the library's factory. The
    // destructor body runs before the members are destroyed, so the controller is still alive at
    // this point.
    if (effect != nullptr) effect->Release();
  }

  TestController controller;
  AAX_CEffectParameters* effect = nullptr;
  // Starts as an error, so a factory that returned no effect cannot pass for an initialised one.
  AAX_Result initialized = AAX_ERROR_NULL_OBJECT;
};

// One block of a sine on the main input and a slower one on the side-chain, through the
// component's process procedure.
std::vector<float> RunBlock(const ComponentDescriptor& component, AAX_CEffectParameters& effect,
                            int32_t channels, int32_t length, TestMIDINode* midiIn) {
  AlgorithmContext context(channels, 1, channels, length);
  context.Bind(effect);
  for (int32_t k = 0; k < channels; ++k) {
    for (int32_t i = 0; i < length; ++i) {
      // Each channel is shifted by 7 samples against the one before, so the channels carry
      // different signals.
      context.main[k][i] = 0.5f * static_cast<float>(std::sin(0.05 * (i + 7 * k)));
    }
  }
  for (int32_t i = 0; i < length; ++i) context.side[0][i] = 0.25f * static_cast<float>(std::sin(0.01 * i));
  TestMIDINode midiOut;
  // A node is connected only where the component declares the field for it: 5 for MIDI input, 6
  // for MIDI output. Otherwise the context holds null.
  context.SetMIDI(component.FindField(5) != nullptr ? midiIn : nullptr,
                  component.FindField(6) != nullptr ? &midiOut : nullptr);
  // In the same way, a component without a side-chain field gets no side-chain pointer, although
  // the context has prepared one.
  if (component.FindField(1) == nullptr) context.fields[1] = nullptr;
  void* contexts[] = {context.Context()};
  component.ProcessProc()(contexts, contexts + 1);
  // Only the first output channel is returned; the others are processed but not looked at.
  return context.out[0];
}

}  // namespace

TEST(YAAXEntryPoints, TheDescriptionDeclaresTheEffectAsThePluginIs) {
  YAAXPluginInformation info;
  // What the plugin says about itself is the reference for the optional fields below, so the test
  // holds whichever buses and MIDI directions it has.
  ASSERT_EQ(YAAXDispatchGetPluginInformation("Ombrivox", "", &info), AAX_SUCCESS);
  const Collection& collection = Registered();
  EXPECT_EQ(collection.ManufacturerName(), "Brisvane");
  ASSERT_EQ(collection.PackageNames().size(), 1u);
  EXPECT_EQ(collection.PackageNames()[0], "Ombrivox");
  EXPECT_EQ(collection.PackageVersion(), 133120u);
  const EffectDescriptor* effect = collection.FindEffect("Ombrivox");
  ASSERT_NE(effect, nullptr);
  ASSERT_EQ(effect->Names().size(), 1u);
  EXPECT_EQ(effect->Names()[0], "Ombrivox");
  EXPECT_NE(effect->ProcPtr(kAAX_ProcPtrID_Create_EffectParameters), nullptr);
  EXPECT_NE(effect->ProcPtr(kAAX_ProcPtrID_Create_EffectGUI), nullptr);
  ASSERT_FALSE(effect->Components().empty());
  for (std::size_t i = 0; i < effect->Components().size(); ++i) {
    const ComponentDescriptor& component = *effect->Components()[i];
    const ComponentDescriptor* registered = nullptr;
    ASSERT_EQ(ACFRegisterComponent("Ombrivox", static_cast<int32_t>(i), &registered), AAX_SUCCESS);
    // Compares addresses: the export must hand out the very component of the collection, not an
    // equal copy.
    EXPECT_EQ(registered, &component);
    // Checked in both directions: the field must be there when there is a second input bus and
    // must be absent when there is not.
    EXPECT_EQ(component.FindField(1) != nullptr, info.inputBusCount > 1);
    EXPECT_EQ(component.FindField(5) != nullptr, info.takesMIDIInput != 0);
    EXPECT_EQ(component.FindField(6) != nullptr, info.producesMIDIOutput != 0);
    ASSERT_NE(component.FindField(4), nullptr);
    EXPECT_EQ(component.FindField(4)->packetSize, 4u);
    EXPECT_EQ(component.FindField(4)->portType, AAX_eDataInPortType_Unbuffered);
    ASSERT_NE(component.FindField(7), nullptr);
    EXPECT_EQ(component.FindField(7)->dataSize, 8);
    EXPECT_EQ(component.ProcessProc(), &YAAXProcessCallback);
    EXPECT_EQ(Property(component, AAX_eProperty_ManufacturerID), kBRSV);
    EXPECT_EQ(Property(component, AAX_eProperty_ProductID), static_cast<int32_t>(AAX_FourCC("OMBX")));
    EXPECT_EQ(Property(component, AAX_eProperty_CanBypass), 1);
  }
  const ComponentDescriptor* past = nullptr;
  // The index equal to the number of components is the first invalid one.
  EXPECT_EQ(ACFRegisterComponent("Ombrivox", static_cast<int32_t>(effect->Components().size()), &past),
            AAX_ERROR_INVALID_ARGUMENT);
  uint64_t version = 0;
  EXPECT_EQ(ACFGetSDKVersion(&version), AAX_SUCCESS);
  EXPECT_EQ(ACFStartup(), AAX_SUCCESS);
}

TEST(YAAXEntryPoints, ComponentsFollowTheChannelRange) {
  // The numbers in info are input buses, output buses, lowest and highest channel count, MIDI
  // input and MIDI output. An offset belongs to a layout and not to a place in the list: 5 is the
  // three-channel component both in the stereo to 7.1 row, where it comes third, and in the
  // ambisonics row, where it comes fourth. Numbering components by their index would give the same
  // layout different identifiers in different ranges.
  struct Case {
    const char* what;
    YAAXPluginInformation info;
    std::vector<int32_t> offsets;  // native identifier - 'BRSV', in declaration order
    std::vector<int32_t> outputs;
  };
  const Case cases[] = {
      {"mono to stereo", {1, 1, 1, 2, 0, 0}, {0, 1, 2}, {1, 2, 2}},
      {"stereo to 7.1", {1, 1, 2, 8, 0, 0}, {1, 2, 5, 9, 14, 20, 27, 35}, {2, 2, 3, 4, 5, 6, 7, 8}},
      {"up to third-order ambisonics",
       {1, 1, 1, 16, 0, 0},
       {0, 1, 2, 5, 9, 14, 20, 27, 35, 36, 37, 38},
       {1, 2, 2, 3, 4, 5, 6, 7, 8, 4, 9, 16}},
  };
  for (const Case& c : cases) {
    EffectDescriptor descriptor;
    DescribeComponents(&descriptor, c.info);
    // Must stop the test on a mismatch, because the loop uses the same index for the components
    // and for the expected values.
    ASSERT_EQ(descriptor.Components().size(), c.offsets.size()) << c.what;
    for (std::size_t i = 0; i < c.offsets.size(); ++i) {
      const ComponentDescriptor& component = *descriptor.Components()[i];
      EXPECT_EQ(Property(component, AAX_eProperty_PlugInID_Native), kBRSV + c.offsets[i]) << c.what;
      // The AudioSuite identifiers use the same offsets from a base of their own.
      EXPECT_EQ(Property(component, AAX_eProperty_PlugInID_AudioSuite), 0x32353F2B + c.offsets[i])
          << c.what;
      const auto output = static_cast<uint32_t>(Property(component, AAX_eProperty_OutputStemFormat));
      // The channel count is part of the stem format's value, and the macro extracts it.
      EXPECT_EQ(AAX_STEM_FORMAT_CHANNEL_COUNT(output), static_cast<uint32_t>(c.outputs[i])) << c.what;
      // The rows have one input bus, one output bus and no MIDI, so none of the optional parts may
      // be declared.
      EXPECT_EQ(component.FindField(1), nullptr) << c.what;
      EXPECT_TRUE(component.AuxOutputs().empty()) << c.what;
      EXPECT_EQ(component.FindField(5), nullptr) << c.what;
    }
  }
  // The ambisonic components declare ambisonic stems.
  EffectDescriptor wide;
  DescribeComponents(&wide, YAAXPluginInformation{1, 1, 1, 16, 0, 0});
  // Components 9 and 4 both have four channels (offsets 36 and 9 in the table above), so only the
  // stem format tells first-order ambisonics from quad.
  EXPECT_EQ(static_cast<uint32_t>(Property(*wide.Components()[9], AAX_eProperty_InputStemFormat)),
            AAX_eStemFormat_Ambi_1_ACN);
  EXPECT_EQ(static_cast<uint32_t>(Property(*wide.Components()[4], AAX_eProperty_InputStemFormat)),
            AAX_eStemFormat_Quad);
}

TEST(YAAXEntryPoints, SideChainExtraOutputsAndMIDI) {
  EffectDescriptor descriptor;
  // Two input buses, three output buses, stereo only, MIDI both ways. A range of 2 to 2 still
  // gives two components.
  DescribeComponents(&descriptor, YAAXPluginInformation{2, 3, 2, 2, 1, 1});
  ASSERT_EQ(descriptor.Components().size(), 2u);
  const ComponentDescriptor& component = *descriptor.Components()[1];
  EXPECT_NE(component.FindField(1), nullptr);
  // Three output buses make two auxiliary outputs, as the first bus is the main output. That is
  // why their names begin at 2.
  ASSERT_EQ(component.AuxOutputs().size(), 2u);
  EXPECT_EQ(component.AuxOutputs()[0].name, "Output 2");
  EXPECT_EQ(component.AuxOutputs()[1].name, "Output 3");
  EXPECT_EQ(component.AuxOutputs()[0].stemFormat, static_cast<int32_t>(AAX_eStemFormat_Stereo));
  ASSERT_NE(component.FindField(5), nullptr);
  EXPECT_EQ(component.FindField(5)->name, "Ombrivox");
  EXPECT_EQ(component.FindField(5)->midiType, AAX_eMIDINodeType_LocalInput);
  ASSERT_NE(component.FindField(6), nullptr);
  EXPECT_EQ(component.FindField(6)->name, "Ombrivox Out");
  // Sixteen set bits, one for each MIDI channel.
  EXPECT_EQ(component.FindField(6)->channelMask, 0xFFFFu);
}

TEST(YAAXEntryPoints, ACollectionWithoutADescriptorIsAnError) {
  // Every other call succeeds, so the error can come only from the missing descriptor.
  struct Refusing final : AAX_ICollection {
    AAX_IEffectDescriptor* NewDescriptor() override { return nullptr; }
    AAX_Result AddEffect(const char*, AAX_IEffectDescriptor*) override { return AAX_SUCCESS; }
    AAX_Result SetManufacturerName(const char*) override { return AAX_SUCCESS; }
    AAX_Result AddPackageName(const char*) override { return AAX_SUCCESS; }
    AAX_Result SetPackageVersion(uint32_t) override { return AAX_SUCCESS; }
  } collection;
  EXPECT_EQ(GetEffectDescriptions(&collection), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(GetEffectDescriptions(nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(YAAXDispatchGetPluginInformation("Ombrivox", "", nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST(YAAXEntryPoints, AHostRunsTheEffectThroughTheExports) {
  const EffectDescriptor* effect = Registered().FindEffect("Ombrivox");
  ASSERT_NE(effect, nullptr);
  // The stereo component.
  const ComponentDescriptor* stereo = nullptr;
  for (const ComponentDescriptor* component : effect->Components()) {
    // Both sides are compared because a component can have a stereo output without a stereo input,
    // as in the mono to stereo range.
    if (Property(*component, AAX_eProperty_OutputStemFormat) == static_cast<int32_t>(AAX_eStemFormat_Stereo) &&
        Property(*component, AAX_eProperty_InputStemFormat) == static_cast<int32_t>(AAX_eStemFormat_Stereo)) {
      stereo = component;
    }
  }
  ASSERT_NE(stereo, nullptr);
  {
    // Both instances live inside this block, so leaving it releases them before the unload check
    // that follows.
    HostedInstance a(*stereo);
    ASSERT_NE(a.effect, nullptr);
    ASSERT_EQ(a.initialized, AAX_SUCCESS);
    // A living instance must keep the library loaded.
    EXPECT_NE(ACFCanUnloadNow(), AAX_SUCCESS);

    // Every parameter the host sees answers its name, a short name and a value text that fit.
    int32_t count = 0;
    ASSERT_EQ(a.effect->GetNumberOfParameters(&count), AAX_SUCCESS);
    ASSERT_GE(count, 1);
    for (int32_t i = 0; i < count; ++i) {
      AAX_CString id, name, shortName, text;
      ASSERT_EQ(a.effect->GetParameterIDFromIndex(i, &id), AAX_SUCCESS);
      EXPECT_EQ(a.effect->GetParameterName(id.Get(), &name), AAX_SUCCESS) << id.Text();
      EXPECT_LE(name.Length(), 32u);
      EXPECT_EQ(a.effect->GetParameterNameOfLength(id.Get(), &shortName, 6), AAX_SUCCESS);
      EXPECT_LE(shortName.Length(), 6u) << id.Text();
      EXPECT_EQ(a.effect->GetParameterStringFromValue(id.Get(), 0.5, &text, 8), AAX_SUCCESS);
      EXPECT_LE(text.Length(), 8u) << id.Text();
    }

    TestMIDINode midi;
    midi.incoming = {TestMIDINode::Packet(0, 0x90, 60, 100)};
    const std::vector<float> out = RunBlock(*stereo, *a.effect, 2, 256, &midi);
    double energy = 0;
    for (float sample : out) {
      // Tested before the sum, since a single infinite sample would also make the energy greater
      // than zero.
      ASSERT_TRUE(std::isfinite(sample));
      energy += static_cast<double>(sample) * sample;
    }
    EXPECT_GT(energy, 0.0);

    // The state goes into a second instance and comes out the same.
    a.effect->NotificationReceived(AAX_eNotificationEvent_EnteringOfflineMode, nullptr, 0);
    uint32_t size = 0;
    ASSERT_EQ(a.effect->GetChunkSize(YAudioPluginAAXAdapter::kStateChunkID, &size), AAX_SUCCESS);
    // The size counts the state data without the header, as the comparison below shows by starting
    // after the header and running for size bytes.
    ChunkBuffer chunk(size);
    ASSERT_EQ(a.effect->GetChunk(YAudioPluginAAXAdapter::kStateChunkID, chunk.Get()), AAX_SUCCESS);
    HostedInstance b(*stereo);
    ASSERT_EQ(b.initialized, AAX_SUCCESS);
    EXPECT_EQ(b.effect->SetChunk(YAudioPluginAAXAdapter::kStateChunkID, chunk.Get()), AAX_SUCCESS);
    uint32_t again = 0;
    // The second instance is asked for its own size, because GetChunk needs a size request on the
    // same instance first.
    ASSERT_EQ(b.effect->GetChunkSize(YAudioPluginAAXAdapter::kStateChunkID, &again), AAX_SUCCESS);
    ChunkBuffer copy(again);
    ASSERT_EQ(b.effect->GetChunk(YAudioPluginAAXAdapter::kStateChunkID, copy.Get()), AAX_SUCCESS);
    // Equal sizes are required before the contents are compared. The comparison leaves out the
    // header and takes the state data byte for byte.
    ASSERT_EQ(again, size);
    EXPECT_EQ(std::vector<uint8_t>(copy.bytes.begin() + kAAX_ChunkHeaderSize, copy.bytes.begin() + kAAX_ChunkHeaderSize + again),
              std::vector<uint8_t>(chunk.bytes.begin() + kAAX_ChunkHeaderSize, chunk.bytes.begin() + kAAX_ChunkHeaderSize + size));
  }
  // With every instance released the library may go.
  EXPECT_EQ(ACFCanUnloadNow(), AAX_SUCCESS);
  // The GUI object's factory makes an unbound one, which goes with its last reference.
  AAX_CProcPtr gui = nullptr;
  ASSERT_EQ(ACFGetClassFactory("Ombrivox", kAAX_ProcPtrID_Create_EffectGUI, &gui), AAX_SUCCESS);
  AAX_CEffectGUI* editor = reinterpret_cast<AAX_CCreateEffectGUIProc>(gui)();
  ASSERT_NE(editor, nullptr);
  // Drops the only reference, after which the library must again be free to unload.
  editor->Release();
  EXPECT_EQ(ACFCanUnloadNow(), AAX_SUCCESS);
}
