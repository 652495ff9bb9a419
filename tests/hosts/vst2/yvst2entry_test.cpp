// The exported VST2 entry points, with the product's own plug-in behind them.
#include "hosts/vst2/yvst2entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hosts/vst2/yaudiopluginvstadapter.h"
#include "vst2_fake_host.h"

using namespace vst2test;

namespace {

// The effect's own dispatcher does the closing, as for a host. The tests hold nothing but the
// AEffect pointer, so they must not touch it after this call.
void Close(AEffect* effect) { effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); }

}  // namespace

TEST(VST2EntryPoints, AHostWithoutAVersionGetsNoInstance) {
  FakeHost host;
  host.version = 0;
  EXPECT_EQ(VSTPluginMain(&FakeHost::Callback), nullptr);
  // Two recorded calls below means one version query from each of the two exported names. The
  // attempt with a null callback comes after the count, so it cannot disturb it.
  EXPECT_EQ(MAIN(&FakeHost::Callback), nullptr);
  // Nothing was made: the version query was the only call.
  ASSERT_EQ(host.Calls().size(), 2u);
  EXPECT_EQ(host.Calls()[0].opcode, audioMasterVersion);
  EXPECT_EQ(VSTPluginMain(nullptr), nullptr);
}

TEST(VST2EntryPoints, EachCallMakesAnInstanceOfItsOwn) {
  FakeHost host;
  AEffect* first = VSTPluginMain(&FakeHost::Callback);
  AEffect* second = MAIN(&FakeHost::Callback);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_NE(first->object, second->object);
  for (AEffect* e : {first, second}) {
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->uniqueID, FourCharCode('X', 'B', 'M', 'O'));
    EXPECT_EQ(e->numInputs, 4);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_GT(e->numParams, 0);
    char name[64] = {};
    e->dispatcher(e, effGetEffectName, 0, 0, name, 0.0f);
    EXPECT_STREQ(name, "Ombrivox");
  }
  // The instances are independent: a value set in one is not the other's.
  first->setParameter(first, 0, 1.0f);
  // Both values are written before either is read. With storage shared between the instances, this
  // 0.0 would overwrite the 1.0 and the next check would fail.
  second->setParameter(second, 0, 0.0f);
  EXPECT_FLOAT_EQ(first->getParameter(first, 0), 1.0f);
  EXPECT_FLOAT_EQ(second->getParameter(second, 0), 0.0f);
  Close(first);
  Close(second);
}

TEST(VST2EntryPoints, TheCreatorMakesOnlyThisLibrarysProduct) {
  FakeHost host;
  // The right unique id goes with both refused names, so it is the name that decides. A null name
  // is refused like a foreign one.
  EXPECT_EQ(YVST2DispatchCreateInstance("Another", "", kVST2UniqueID, &FakeHost::Callback),
            nullptr);
  EXPECT_EQ(YVST2DispatchCreateInstance(nullptr, nullptr, kVST2UniqueID, &FakeHost::Callback),
            nullptr);
  YAudioPluginVSTAdapter* adapter =
      YVST2DispatchCreateInstance("Ombrivox", "", 1234, &FakeHost::Callback);
  ASSERT_NE(adapter, nullptr);
  // 1234 is not the product's constant: the id comes from the caller and is passed through to the
  // effect.
  EXPECT_EQ(adapter->getAeffect()->uniqueID, 1234);
  Close(adapter->getAeffect());
}
