// The built library as an AAX host loads it: by its exported entry points only.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "aax/description.h"
#include "hosts/aax/aax_test_host.h"

using namespace aaxtest;

namespace {

// The entry points, looked up in the library the way a host does.
struct Library {
  // RTLD_NOW resolves undefined functions at load, so a library that lacks one fails here and
  // leaves the handle null, not at a later call. RTLD_LOCAL keeps its exports out of the global
  // scope, so the tests reach them through Find.
  Library() : handle(dlopen(OMBRIVOX_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {}
  template <typename F>
  F Find(const char* name) const {
    // The null test matters: glibc takes a null handle as RTLD_DEFAULT and would search the test
    // program's own global scope instead.
    return handle != nullptr ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
  }
  void* handle;
};

const Library& TheLibrary() {
  // Kept loaded for the process: a host keeps a plug-in library once it loaded one.
  static const Library library;
  return library;
}

// A component without a property set yields 0.
int32_t Property(const ComponentDescriptor& component, AAX_EProperty property) {
  AAX_CPropertyValue value = 0;
  if (component.Properties() != nullptr) component.Properties()->Find(property, &value);
  return value;
}

}  // namespace

TEST(AAXLibrary, ExportsTheEntryPointsAndNothingElseOfOurs) {
  const Library& library = TheLibrary();
  ASSERT_NE(library.handle, nullptr) << dlerror();
  for (const char* name :
       {"ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory", "ACFCanUnloadNow",
        "ACFStartup", "ACFShutdown", "ACFGetSDKVersion", "YAAXDispatchCreateInstance",
        "YAAXDispatchCreateGUI", "YAAXDispatchGetPluginInformation", "YAAXProcessCallback"}) {
    // Only presence is checked here; nothing is called, so the void* type does no harm.
    EXPECT_NE(library.Find<void*>(name), nullptr) << name;
  }
  // The description routine and the framework stay inside.
  for (const char* name : {"_Z21GetEffectDescriptionsPN8platform3aax15AAX_ICollectionE",
                           "_Z17ProductNamev", "_Z25CreatePluginForEntryPointv"}) {
    // dlsym knows C++ functions by their mangled names, which encode the parameter types, so these
    // strings must follow any change to a name or signature.
    EXPECT_EQ(library.Find<void*>(name), nullptr) << name;
  }
}

TEST(AAXLibrary, AHostRegistersCreatesProcessesAndRestores) {
  const Library& library = TheLibrary();
  ASSERT_NE(library.handle, nullptr) << dlerror();
  auto startup = library.Find<AAX_Result (*)()>("ACFStartup");
  auto registerPlugin = library.Find<AAX_Result (*)(const Collection**)>("ACFRegisterPlugin");
  auto classFactory =
      library.Find<AAX_Result (*)(const char*, AAX_CProcPtrID, AAX_CProcPtr*)>("ACFGetClassFactory");
  auto canUnload = library.Find<AAX_Result (*)()>("ACFCanUnloadNow");
  ASSERT_TRUE(startup && registerPlugin && classFactory && canUnload);
  ASSERT_EQ(startup(), AAX_SUCCESS);
  const Collection* collection = nullptr;
  ASSERT_EQ(registerPlugin(&collection), AAX_SUCCESS);
  ASSERT_NE(collection, nullptr);
  EXPECT_EQ(collection->ManufacturerName(), "Brisvane");
  const EffectDescriptor* effect = collection->FindEffect("Ombrivox");
  ASSERT_NE(effect, nullptr);
  const ComponentDescriptor* stereo = nullptr;
  // The loop runs on after a match, so the last stereo-to-stereo component is the one kept.
  for (const ComponentDescriptor* component : effect->Components()) {
    if (Property(*component, AAX_eProperty_InputStemFormat) == AAX_eStemFormat_Stereo &&
        Property(*component, AAX_eProperty_OutputStemFormat) == AAX_eStemFormat_Stereo) {
      stereo = component;
    }
  }
  ASSERT_NE(stereo, nullptr);
  AAX_CProcPtr create = nullptr;
  ASSERT_EQ(classFactory("Ombrivox", kAAX_ProcPtrID_Create_EffectParameters, &create), AAX_SUCCESS);

  std::vector<uint8_t> state;
  std::vector<float> first;
  // The first pass records the output and the saved chunk; the second loads that chunk into a new
  // instance and must give the same output.
  for (int pass = 0; pass < 2; ++pass) {
    TestController controller;
    AAX_CEffectParameters* instance = reinterpret_cast<AAX_CCreateEffectParametersProc>(create)();
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->Initialize(&controller), AAX_SUCCESS);
    // The state goes in after Initialize and before any audio is processed, so the whole block is
    // rendered with it.
    if (pass == 1) {
      auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(state.data());
      EXPECT_EQ(instance->SetChunk(AAX_FourCC("Yorv"), chunk), AAX_SUCCESS);
    }
    AlgorithmContext context(2, 1, 2, 512);
    context.Bind(*instance);
    for (int32_t i = 0; i < 512; ++i) {
      // Both passes get the same input, sample for sample, which is what lets the outputs be
      // compared exactly. The channels differ: at i = 0 the left is 0 and the right 0.5.
      context.main[0][i] = 0.5f * static_cast<float>(std::sin(0.03 * i));
      context.main[1][i] = 0.5f * static_cast<float>(std::cos(0.03 * i));
      context.side[0][i] = 0.1f;
    }
    void* contexts[] = {context.Context()};
    // The callback takes a begin and an end pointer; one past the single entry means one context.
    stereo->ProcessProc()(contexts, contexts + 1);
    double energy = 0;
    for (float sample : context.out[0]) energy += static_cast<double>(sample) * sample;
    // Without this, two silent passes would compare equal and prove nothing.
    EXPECT_GT(energy, 0.0);
    if (pass == 0) {
      first = context.out[0];
      uint32_t size = 0;
      ASSERT_EQ(instance->GetChunkSize(AAX_FourCC("Yorv"), &size), AAX_SUCCESS);
      ChunkBuffer chunk(size);
      ASSERT_EQ(instance->GetChunk(AAX_FourCC("Yorv"), chunk.Get()), AAX_SUCCESS);
      // The bytes are copied out because the chunk buffer ends with this block, while the next
      // pass still reads them.
      state = chunk.bytes;
    } else {
      // The restored instance sounds as the first did.
      EXPECT_EQ(context.out[0], first);
    }
    // A live instance must hold the library, so this check comes before Release; the one after the
    // loop expects success once both are released.
    EXPECT_NE(canUnload(), AAX_SUCCESS);
    instance->Release();
  }
  EXPECT_EQ(canUnload(), AAX_SUCCESS);
}
