// The factory and entry points of the library, in process, on the product's embedded data:
// what a VST 3 host reads of the factory and the class, and instances it creates and drives.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hosts/vst3/yvst3factory.h"
#include "vst3_test_host.h"

extern "C" {
platform::vst3::IPluginFactory* GetPluginFactory();
bool ModuleEntry(void*);
bool ModuleExit();
bool InitDll();
bool ExitDll();
platform::vst3::FUnknown* YVST3DispatchCreateInstance(void*, const char*, const char*);
}

namespace {

using namespace vst3test;

struct FactoryHolder {
  FactoryHolder() : factory(GetPluginFactory()) {}
  ~FactoryHolder() { factory->release(); }
  IPluginFactory* factory;
};

TEST(Vst3Factory, IsOneObjectThatDescribesTheEffect) {
  EXPECT_TRUE(ModuleEntry(nullptr));
  EXPECT_TRUE(InitDll());
  FactoryHolder first;
  {
    FactoryHolder second;
    EXPECT_EQ(second.factory, first.factory);
  }
  PFactoryInfo info{};
  ASSERT_EQ(first.factory->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Brisvane");
  EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
  EXPECT_EQ(first.factory->countClasses(), 1);
  PClassInfo plain{};
  ASSERT_EQ(first.factory->getClassInfo(0, &plain), kResultOk);
  EXPECT_EQ(std::memcmp(plain.cid, "VSRBpaorXBMOXBMO", 16), 0);
  EXPECT_STREQ(plain.category, "Audio Module Class");
  EXPECT_STREQ(plain.name, "Ombrivox");
  EXPECT_EQ(plain.cardinality, kManyInstances);
  EXPECT_NE(first.factory->getClassInfo(1, &plain), kResultOk);

  void* answer = nullptr;
  ASSERT_EQ(first.factory->queryInterface(IPluginFactory3::iid.data, &answer), kResultOk);
  auto* factory3 = static_cast<IPluginFactory3*>(answer);
  PClassInfo2 full{};
  ASSERT_EQ(factory3->getClassInfo2(0, &full), kResultOk);
  EXPECT_STREQ(full.subCategories, "Fx");
  EXPECT_STREQ(full.version, "2.8");
  EXPECT_STREQ(full.sdkVersion, "VST 3.6.5");
  EXPECT_STREQ(full.vendor, "");
  EXPECT_EQ(full.classFlags, 0u);
  PClassInfoW wide{};
  ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), kResultOk);
  EXPECT_EQ(Utf8(wide.name), "Ombrivox");
  EXPECT_EQ(Utf8(wide.sdkVersion), "VST 3.6.5");
  factory3->release();
  EXPECT_TRUE(ExitDll());
  EXPECT_TRUE(ModuleExit());
}

TEST(Vst3Factory, CreatesIndependentInstancesOfTheProduct) {
  FactoryHolder holder;
  void* objects[2] = {};
  for (void*& object : objects) {
    ASSERT_EQ(holder.factory->createInstance("VSRBpaorXBMOXBMO", IComponent::iid.data, &object),
              kResultOk);
    ASSERT_NE(object, nullptr);
  }
  EXPECT_NE(objects[0], objects[1]);
  void* none = &holder;
  EXPECT_EQ(holder.factory->createInstance("XXXXXXXXXXXXXXXX", IComponent::iid.data, &none),
            kNoInterface);
  EXPECT_EQ(none, nullptr);
  // Each instance has its own plug-in: a value set in one leaves the other alone.
  auto* a = static_cast<IComponent*>(objects[0]);
  auto* b = static_cast<IComponent*>(objects[1]);
  Application application;
  for (IComponent* c : {a, b}) ASSERT_EQ(c->initialize(&application), kResultOk);
  auto* ca = static_cast<yvst3::YAudioPluginVST3Adapter*>(a);
  auto* cb = static_cast<yvst3::YAudioPluginVST3Adapter*>(b);
  EXPECT_NE(ca->GetPlugin(), cb->GetPlugin());
  EXPECT_EQ(Utf8(ca->hostProduct), "Test Host");
  // The product: seven host rows, the bypass and the MIDI controllers of channel 0.
  EXPECT_EQ(ca->getParameterCount(), 7 + 1 + 130);
  EXPECT_EQ(ca->getBusCount(kAudio, kInput), 2);
  for (IComponent* c : {a, b}) {
    c->terminate();
    c->release();
  }
}

TEST(Vst3Factory, TheDispatchCreatorMakesOnlyTheProduct) {
  FUnknown* made = YVST3DispatchCreateInstance(nullptr, "Ombrivox", "");
  ASSERT_NE(made, nullptr);
  void* processor = nullptr;
  ASSERT_EQ(made->queryInterface(IAudioProcessor::iid.data, &processor), kResultOk);
  EXPECT_EQ(processor, made);  // the creator hands out the processor interface
  static_cast<FUnknown*>(processor)->release();
  made->release();
  EXPECT_EQ(YVST3DispatchCreateInstance(nullptr, "Something", ""), nullptr);
}

// The product's pass-through chain, driven as a host drives it, with a side-chain; the same
// state loads into a second instance and saves the same bytes.
TEST(Vst3Factory, TheProductProcessesAndItsStateRoundTrips) {
  FactoryHolder holder;
  void* objects[2] = {};
  for (void*& object : objects) {
    ASSERT_EQ(holder.factory->createInstance("VSRBpaorXBMOXBMO", IComponent::iid.data, &object),
              kResultOk);
  }
  auto* a = static_cast<yvst3::YAudioPluginVST3Adapter*>(static_cast<IComponent*>(objects[0]));
  auto* b = static_cast<yvst3::YAudioPluginVST3Adapter*>(static_cast<IComponent*>(objects[1]));
  for (auto* adapter : {a, b}) {
    ASSERT_EQ(adapter->initialize(nullptr), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    ASSERT_EQ(adapter->setupProcessing(setup), kResultOk);
    ASSERT_EQ(adapter->setActive(1), kResultOk);
    ASSERT_EQ(adapter->setProcessing(1), kResultOk);
  }
  std::vector<float> channels[6];
  float* pointers[6];
  for (int k = 0; k < 6; ++k) {
    channels[k].assign(512, 0.0f);
    pointers[k] = channels[k].data();
  }
  for (int i = 0; i < 512; ++i) channels[0][i] = channels[1][i] = 0.25f * ((i % 50) < 25 ? 1 : -1);
  AudioBusBuffers buses[3] = {{2, 0, {pointers}}, {2, 0, {pointers + 2}}, {2, 0, {pointers + 4}}};
  ProcessData data{};
  data.numSamples = 512;
  data.numInputs = 2;
  data.numOutputs = 1;
  data.inputs = buses;
  data.outputs = buses + 2;
  ASSERT_EQ(a->process(data), kResultOk);
  double energy = 0;
  for (int k = 4; k < 6; ++k) {
    for (float v : channels[k]) {
      ASSERT_TRUE(std::isfinite(v));
      energy += double(v) * v;
    }
  }
  EXPECT_GT(energy, 0.0);

  Changes changes;
  changes.Add(2, 0, 0.25);
  ProcessData flush{};
  flush.inputParameterChanges = &changes;
  ASSERT_EQ(a->process(flush), kResultOk);
  EXPECT_DOUBLE_EQ(a->getParamNormalized(2), 0.25);
  Stream saved;
  ASSERT_EQ(a->getState(&saved), kResultOk);
  Stream copy(saved.bytes);
  ASSERT_EQ(b->setState(&copy), kResultOk);
  EXPECT_DOUBLE_EQ(b->getParamNormalized(2), 0.25);
  Stream resaved;
  ASSERT_EQ(b->getState(&resaved), kResultOk);
  EXPECT_EQ(resaved.bytes, saved.bytes);
  for (auto* adapter : {a, b}) {
    adapter->setProcessing(0);
    adapter->setActive(0);
    adapter->terminate();
    adapter->release();
  }
}

}  // namespace
