// The factory and entry points of the library, in process, on the product's embedded data:
// what a VST 3 host reads of the factory and the class, and instances it creates and drives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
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

// One product instance, initialised and processing, as a host holds it.
struct ProductInstance {
  ProductInstance() {
    void* object = nullptr;
    EXPECT_EQ(holder.factory->createInstance("VSRBpaorXBMOXBMO", IComponent::iid.data, &object), kResultOk);
    adapter = static_cast<yvst3::YAudioPluginVST3Adapter*>(static_cast<IComponent*>(object));
    EXPECT_EQ(adapter->initialize(nullptr), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    EXPECT_EQ(adapter->setupProcessing(setup), kResultOk);
    EXPECT_EQ(adapter->setActive(1), kResultOk);
    EXPECT_EQ(adapter->setProcessing(1), kResultOk);
  }
  ~ProductInstance() {
    adapter->setProcessing(0);
    adapter->setActive(0);
    adapter->terminate();
    adapter->release();
  }
  // A block without samples: the host's flush, which applies what it set.
  void Flush() {
    ProcessData flush{};
    EXPECT_EQ(adapter->process(flush), kResultOk);
  }
  yvst3::YAudioPluginVST3Adapter* operator->() const { return adapter; }
  FactoryHolder holder;
  yvst3::YAudioPluginVST3Adapter* adapter = nullptr;
};

// A host that sets the bypass reads it back at once, as it does every other parameter, and
// after the block that applies it the processor's state answers.
TEST(Vst3Factory, TheBypassSetByTheHostReadsBackBeforeTheNextBlock) {
  ProductInstance a;
  const ParamID bypass = yvst3::kBypassParameterId;
  EXPECT_EQ(a->getParamNormalized(bypass), 0.0);
  ASSERT_EQ(a->setParamNormalized(bypass, 1.0), kResultTrue);
  EXPECT_EQ(a->getParamNormalized(bypass), 1.0);
  Changes on;
  on.Add(bypass, 0, 1.0);
  ProcessData data{};
  data.inputParameterChanges = &on;
  ASSERT_EQ(a->process(data), kResultOk);
  EXPECT_EQ(a->getParamNormalized(bypass), 1.0);
  String128 text{};
  ASSERT_EQ(a->getParamStringByValue(bypass, 1.0, text), kResultOk);
  EXPECT_EQ(Utf8(text), "On");
  ASSERT_EQ(a->setParamNormalized(bypass, 0.0), kResultTrue);
  EXPECT_EQ(a->getParamNormalized(bypass), 0.0);
}

// Values a host makes up: every answer of the controller is a finite normalized value, and a
// text asked for any value is made without undefined arithmetic (the sanitizer build traps it).
TEST(Vst3Factory, HostileValuesAndTextsGiveFiniteNormalizedAnswers) {
  ProductInstance a;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ParamID mode = 1, dryWet = 2;
  String128 text{};
  for (double v : {nan, inf, -inf, 1e300, -1e300, 1.5, -0.5}) {
    ASSERT_EQ(a->getParamStringByValue(mode, v, text), kResultOk);
    ASSERT_EQ(a->getParamStringByValue(dryWet, v, text), kResultOk);
  }
  ASSERT_EQ(a->getParamStringByValue(mode, 1e300, text), kResultOk);
  String128 last{};
  ASSERT_EQ(a->getParamStringByValue(mode, 1.0, last), kResultOk);
  EXPECT_EQ(Utf8(text), Utf8(last));  // beyond the range reads as its end

  struct ParseCase {
    const char16* text;
    double value;
  };
  for (const ParseCase& c : {ParseCase{u"200%", 1.0}, ParseCase{u"-200%", 0.0}, ParseCase{u"inf", 1.0},
                             ParseCase{u"-inf", 0.0}, ParseCase{u"nan", 0.0}, ParseCase{u"50%", 0.5}}) {
    std::u16string typed(c.text);
    double value = -1;
    a->getParamValueByString(dryWet, typed.data(), value);
    EXPECT_EQ(value, c.value) << Utf8(c.text);
  }

  // No number is refused and leaves the value; a number beyond the range is held to it.
  const double before = a->getParamNormalized(mode);
  for (double v : {nan, inf, -inf}) {
    EXPECT_EQ(a->setParamNormalized(mode, v), kResultFalse) << v;
    EXPECT_EQ(a->getParamNormalized(mode), before) << v;
  }
  struct SetCase {
    double set, read;
  };
  for (const SetCase& c : {SetCase{3.0, 1.0}, SetCase{-1e300, 0.0}, SetCase{0.25, 0.25}}) {
    EXPECT_EQ(a->setParamNormalized(dryWet, c.set), kResultTrue);
    EXPECT_EQ(a->getParamNormalized(dryWet), c.read) << c.set;
  }
  a.Flush();
  const double settled = a->getParamNormalized(dryWet);
  EXPECT_TRUE(settled >= 0.0 && settled <= 1.0);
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
