// The AAX exports and the effect description: what an AAX host learns of the library through
// its registration, and the creators it later makes instances with.
#include "hosts/aax/yaaxentrypoints.h"
#include "hosts/aax/yaaxgui.h"

#include <memory>
#include <new>
#include <string>

#include "core/yexception.h"
#include "hosts/aax/yaudiopluginaaxadapter.h"
#include "plugin/yaudioplugin.h"

using namespace platform::aax;

namespace {

// Declares one effect to an AAX host and makes the instances that the host later asks for.
// GetEffectDescriptions gets a descriptor from the collection, and DescribeEffect fills it from
// the figures of a temporary plug-in, which decide the rows of the component table that are
// declared. The creators registered there lead back into the exported dispatch functions.
// Instances and the temporary plug-in both come from CreatePlugin, so the same name check applies
// to both.
constexpr uint32_t kPackageVersion = 133120;
constexpr AAX_CPropertyValue kManufacturerID = static_cast<AAX_CPropertyValue>(AAX_FourCC("BRSV"));
constexpr AAX_CPropertyValue kProductID = static_cast<AAX_CPropertyValue>(AAX_FourCC("OMBX"));
// A component's AudioSuite identifier is this base plus its row's offset, so the table's offsets 0
// to 38 must stay free of other uses above it.
constexpr AAX_CPropertyValue kAudioSuiteID = 0x32353F2B;
// One bit per MIDI channel, all 16 set.
constexpr uint32_t kAllMIDIChannels = 0xFFFF;

// Null becomes an empty string, so a missing second name passes the check in CreatePlugin just as
// "" does.
YString TextOf(const char* text) {
  YString result;
  if (text != nullptr) result.AssignCString(text);
  return result;
}

// The creation sequence every entry point shares. The library holds one product, so a name
// other than its own creates nothing. The factory shows its one warning itself.
YAudioPlugin* CreatePlugin(const char* productName, const char* secondName) {
  // A null product name stands for the library's own product, whereas a null second name reads as
  // empty.
  const YString product = productName != nullptr ? TextOf(productName) : ProductName();
  const YString second = TextOf(secondName);
  const YString own = ProductName();
  // The lengths are compared first because the text comparison covers only the own name's length:
  // a longer name that merely begins with it would otherwise match. Case is ignored, and any
  // non-empty second name is refused.
  if (product.GetLength() != own.GetLength() ||
      product.CompareNoCase(0, own, 0, own.GetLength()) != 0 || second.GetLength() != 0) {
    return nullptr;
  }
  return CreatePluginForEntryPoint();
}

// One processing component: inputs -> outputs channels, the identifier offset of its native
// and AudioSuite identifiers, and whether its stems are ambisonic.
struct ComponentRow {
  int32_t inputs;
  int32_t outputs;
  // Added to both identifier bases, so it must be unique in the table. Rows that are not ambisonic
  // follow outputs * (outputs - 1) / 2 + inputs - 1: 1 to 2 gives 1 + 0 = 1, and 8 to 8 gives 28 +
  // 7 = 35. The ambisonic rows continue from 36.
  int32_t offset;
  bool ambisonic;
};

// Hosts tell components apart by their native identifiers, so each ambisonic component has
// an offset of its own.
constexpr ComponentRow kComponents[] = {
    {1, 1, 0, false},  {1, 2, 1, false},  {2, 2, 2, false},   {3, 3, 5, false},
    {4, 4, 9, false},  {5, 5, 14, false}, {6, 6, 20, false},  {7, 7, 27, false},
    {8, 8, 35, false}, {4, 4, 36, true},  {9, 9, 37, true},   {16, 16, 38, true},
};
constexpr int32_t kAmbisonicMinimum = 9;

// The channel count alone does not settle the format: the table has 4 to 4 both as a standard and
// as an ambisonic component.
AAX_EStemFormat StemFormat(int32_t channels, bool ambisonic) {
  return ambisonic ? AmbisonicStemFormat(channels) : StandardStemFormat(channels);
}

// The field numbers come from the adapter's ContextField, which ties this declaration to the
// contexts the process callback receives. A null component or property map ends the function
// before AddComponent, so that configuration is left out while the caller goes on with the next
// row.
void DescribeAlgorithmComponent(AAX_IEffectDescriptor* descriptor,
                                const YAAXPluginInformation& info, const ComponentRow& row) {
  AAX_IComponentDescriptor* component = descriptor->NewComponentDescriptor();
  if (component == nullptr) return;
  using Field = YAudioPluginAAXAdapter::ContextField;
  component->AddAudioIn(Field::kFieldAudioIn);
  if (info.inputBusCount > 1) component->AddSideChainIn(Field::kFieldSideChainIn);
  component->AddAudioOut(Field::kFieldAudioOut);
  // Bus 1 is the main output declared above, so the extra stems start at 2: three output buses
  // give "Output 2" and "Output 3". Each is stereo whatever the row's own width.
  for (int32_t bus = 2; bus <= info.outputBusCount; ++bus) {
    const std::string name = "Output " + std::to_string(bus);
    component->AddAuxOutputStem(0, static_cast<int32_t>(AAX_eStemFormat_Stereo), name.c_str());
  }
  component->AddAudioBufferLength(Field::kFieldBufferLength);
  component->AddDataInPort(Field::kFieldBypassPort, sizeof(int32_t),
                           AAX_eDataInPortType_Unbuffered);
  // The private block has room for a single pointer.
  component->AddPrivateData(Field::kFieldPrivateData, sizeof(void*), 0);
  if (info.takesMIDIInput != 0) {
    component->AddMIDINode(Field::kFieldMIDIIn, AAX_eMIDINodeType_LocalInput, "Ombrivox",
                           kAllMIDIChannels);
  }
  if (info.producesMIDIOutput != 0) {
    component->AddMIDINode(Field::kFieldMIDIOut, AAX_eMIDINodeType_LocalOutput, "Ombrivox Out",
                           kAllMIDIChannels);
  }
  AAX_IPropertyMap* properties = component->NewPropertyMap();
  if (properties == nullptr) return;
  properties->AddProperty(AAX_eProperty_ManufacturerID, kManufacturerID);
  properties->AddProperty(AAX_eProperty_ProductID, kProductID);
  properties->AddProperty(AAX_eProperty_CanBypass, 1);
  properties->AddProperty(AAX_eProperty_InputStemFormat,
                          static_cast<AAX_CPropertyValue>(StemFormat(row.inputs, row.ambisonic)));
  properties->AddProperty(AAX_eProperty_OutputStemFormat,
                          static_cast<AAX_CPropertyValue>(StemFormat(row.outputs, row.ambisonic)));
  // Hosts find a plug-in again by these identifiers, so changing a base or an existing row's
  // offset makes saved sessions lose the component.
  properties->AddProperty(AAX_eProperty_PlugInID_Native, kManufacturerID + row.offset);
  properties->AddProperty(AAX_eProperty_PlugInID_AudioSuite, kAudioSuiteID + row.offset);
  properties->AddProperty(AAX_eProperty_304, 1);
  properties->AddProperty(AAX_eProperty_308, 1);
  // The property map has to be complete by now, since it is handed over together with the
  // callback; the component itself joins the effect last.
  component->AddProcessProc_Native(&YAAXProcessCallback, properties, nullptr, nullptr);
  descriptor->AddComponent(component);
}

// The host calls this through a pointer without arguments, so the names are fixed here. The
// literal must equal ProductName() but for case, or CreatePlugin returns null.
AAX_CEffectParameters* YAAXCreateEffectParameters() {
  return YAAXDispatchCreateInstance("Ombrivox", "");
}

AAX_CEffectGUI* YAAXCreateEffectGUI() { return YAAXDispatchCreateGUI("Ombrivox"); }

}  // namespace

AAX_CEffectParameters* YAAXDispatchCreateInstance(const char* productName,
                                                  const char* secondName) {
  return GuardedCall("AAX Plugin main", static_cast<AAX_CEffectParameters*>(nullptr),
                     [&]() -> AAX_CEffectParameters* {
                       YAudioPlugin* plugin = CreatePlugin(productName, secondName);
                       if (plugin == nullptr) return nullptr;
                       // From its constructor on the adapter owns the plug-in, also when the
                       // constructor fails; before it, the plug-in is still ours to delete.
                       auto* adapter = new (std::nothrow) YAudioPluginAAXAdapter(plugin);
                       // Null means the allocation failed and no constructor ran, so nothing else
                       // has taken the plug-in.
                       if (adapter == nullptr) delete plugin;
                       return adapter;
                     });
}

AAX_CEffectGUI* YAAXDispatchCreateGUI(const char* productName) { return YAAXGUI::Create(productName); }

AAX_Result YAAXDispatchGetPluginInformation(const char* productName, const char* secondName,
                                            YAAXPluginInformation* info) {
  if (info == nullptr) return AAX_ERROR_NULL_OBJECT;
  // An exception must not leave through this C boundary, nor leave the plug-in behind.
  std::unique_ptr<YAudioPlugin> plugin;
  // The plug-in is held outside the guarded call so that it can still be cleaned up below when
  // Initialize throws.
  const AAX_Result result = GuardedCall(
      "YAAXDispatchGetPluginInformation", static_cast<AAX_Result>(AAX_ERROR_NULL_OBJECT),
      [&]() -> AAX_Result {
        plugin.reset(CreatePlugin(productName, secondName));
        if (plugin == nullptr) return AAX_ERROR_NULL_OBJECT;
        plugin->Initialize();
        // Filled locally and copied out as the last step, so a failure on the way leaves the
        // caller's record as it was.
        YAAXPluginInformation filled;
        filled.inputBusCount = plugin->InputBusCount;
        filled.outputBusCount = plugin->OutputBusCount;
        filled.minimalChannelCount = plugin->MinChannelCount;
        filled.maximalChannelCount = plugin->MaxChannelCount;
        filled.takesMIDIInput = (plugin->MIDIFlags & YAudioPlugin::kTakesMIDIInput) != 0 ? 1 : 0;
        filled.producesMIDIOutput = (plugin->MIDIFlags & YAudioPlugin::kProducesMIDIOutput) != 0 ? 1 : 0;
        *info = filled;
        return AAX_SUCCESS;
      },
      [](const YException&) { return static_cast<AAX_Result>(AAX_ERROR_NULL_OBJECT); });
  // A plug-in whose Initialize failed is deinitialised all the same: it may be half built.
  if (plugin != nullptr) {
    // Two separate guarded runs: a Deinitialize that throws must not keep the plug-in from being
    // deleted. Neither changes the result already obtained.
    GuardedRun("YAAXDispatchGetPluginInformation", [&] { plugin->Deinitialize(); });
    GuardedRun("YAAXDispatchGetPluginInformation", [&] { plugin.reset(); });
  }
  return result;
}

void YAAXProcessCallback(void* const* contextsBegin, void* const* contextsEnd) {
  YAudioPluginAAXAdapter::ProcessContexts(contextsBegin, contextsEnd);
}

void DescribeComponents(AAX_IEffectDescriptor* descriptor, const YAAXPluginInformation& info) {
  for (const ComponentRow& row : kComponents) {
    // Standard rows are chosen by their outputs alone: a range of 2 to 2 channels takes 1 to 2 and
    // 2 to 2 but not 1 to 1. The ambisonic rows share one threshold, so a maximum of 8 yields none
    // of them and 9 yields all three.
    const bool supported =
        row.ambisonic ? info.maximalChannelCount >= kAmbisonicMinimum
                      : info.minimalChannelCount <= row.outputs &&
                            info.maximalChannelCount >= row.outputs;
    if (supported) DescribeAlgorithmComponent(descriptor, info, row);
  }
}

AAX_Result DescribeEffect(AAX_IEffectDescriptor* descriptor) {
  YAAXPluginInformation info;
  // Asked before anything is declared, so a failure leaves the descriptor untouched.
  const AAX_Result result = YAAXDispatchGetPluginInformation("Ombrivox", "", &info);
  if (result != AAX_SUCCESS) return result;
  descriptor->AddName("Ombrivox");
  // The creators are stored as generic procedure pointers; the identifier beside each tells the
  // host which signature to call it with.
  descriptor->AddProcPtr(reinterpret_cast<AAX_CProcPtr>(&YAAXCreateEffectParameters),
                         kAAX_ProcPtrID_Create_EffectParameters);
  descriptor->AddProcPtr(reinterpret_cast<AAX_CProcPtr>(&YAAXCreateEffectGUI),
                         kAAX_ProcPtrID_Create_EffectGUI);
  DescribeComponents(descriptor, info);
  return AAX_SUCCESS;
}

AAX_Result GetEffectDescriptions(AAX_ICollection* collection) {
  if (collection == nullptr) return AAX_ERROR_NULL_OBJECT;
  AAX_IEffectDescriptor* descriptor = collection->NewDescriptor();
  if (descriptor == nullptr) return AAX_ERROR_NULL_OBJECT;
  // A failure returns before AddEffect, so the collection never receives a half-described effect.
  const AAX_Result described = DescribeEffect(descriptor);
  if (described != AAX_SUCCESS) return described;
  collection->AddEffect("Ombrivox", descriptor);
  collection->SetManufacturerName("Brisvane");
  collection->AddPackageName("Ombrivox");
  collection->SetPackageVersion(kPackageVersion);
  return AAX_SUCCESS;
}
