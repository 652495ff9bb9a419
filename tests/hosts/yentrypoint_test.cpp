// The creation sequence of every entry point on the library's own embedded documents, and the
// library's drive of posted changes while no editor is open.
#include "hosts/yentrypoint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control/ymultiparameter.h"
#include "core/ylock.h"
#include "core/ymemorybuffer.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "gui/window/ywindows.h"
#include "modular/yprocessor.h"
#include "modules/yvolumepanorama.h"
#include "plugin/test_host.h"
#include "plugin/yguidescription.h"
#include "product/ycustomplugin.h"
#include "product/yeventpump.h"
#include "text_util.h"

namespace {

using testutil::S;

// Half volume on the square-law volume.
constexpr double kQuiet = 0.25;
// A routing change glides from the old output to the new one over the first samples of the
// block that follows it; from there on the block is the new routing's alone.
constexpr size_t kGlide = YAudioPluginModular::kDeclickLength;
constexpr int32_t kBlock = 2 * YAudioPluginModular::kDeclickLength;

// A product instance as an entry point makes it, attached to a host with stereo main and
// side-chain inputs and a stereo output at 48 kHz.
struct Instance {
  Instance() {
    plugin = dynamic_cast<CustomPlugin*>(CreatePluginForEntryPoint());
    if (plugin == nullptr) return;
    host.AttachPlugin(plugin, YString("Host"));
    host.SetSampleRate(48000);
    host.SetChannelCounts(2, 2);
    host.UpdateChannelConfiguration(false);
  }
  // Out of the drive's reach before the recording host's members go: a round may be calling it.
  ~Instance() {
    if (plugin != nullptr) yeventpump::Withdraw(plugin);
  }

  // One block; the inputs are a fixed pattern per channel, the outputs start as garbage.
  void Run(int32_t n) {
    in.assign(4, std::vector<float>(static_cast<size_t>(n)));
    out.assign(2, std::vector<float>(static_cast<size_t>(n), 7.0f));
    for (int c = 0; c < 4; ++c) {
      for (int32_t i = 0; i < n; ++i) in[c][i] = 0.01f * static_cast<float>((i * (c + 3)) % 41) - 0.2f;
    }
    float* ins[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
    float* outs[2] = {out[0].data(), out[1].data()};
    host.GetTransport().Reset();
    host.ProcessAudio(ins, outs, n);
  }

  // From sample `from` on.
  bool OutputEqualsInput(size_t from = 0) const {
    for (int c = 0; c < 2; ++c) {
      for (size_t i = from; i < out[c].size(); ++i) {
        if (out[c][i] != in[c][i]) return false;
      }
    }
    return true;
  }

  // The output level against the input's, over both channels, from sample `from` on.
  double Gain(size_t from = 0) const {
    double o = 0, x = 0;
    for (int c = 0; c < 2; ++c) {
      for (size_t i = from; i < out[c].size(); ++i) {
        o += static_cast<double>(out[c][i]) * out[c][i];
        x += static_cast<double>(in[c][i]) * in[c][i];
      }
    }
    return std::sqrt(o / x);
  }

  testhost::RecordingHost host;
  CustomPlugin* plugin = nullptr;
  std::vector<std::vector<float>> in, out;
};

// Dry/Wet as the host sets it, by its row; the mix glides to its new value over the blocks
// that follow.
void SetDryWet(Instance& instance, double value) {
  YParameter* dryWet = &instance.plugin->MultiParameters[2]->GetValueParameter();
  YParameterTable& table = instance.plugin->GetTable();
  for (int32_t row = 0; row < table.GetCount(); ++row) {
    if (table[row].parameter == dryWet) instance.plugin->SetParameterFromHost(0, row, value);
  }
  for (int32_t k = 0; k < 8; ++k) instance.Run(kBlock);
}

// Only the product's dry path sounds: with A/B at A it is the main input unchanged.
void DryOnly(Instance& instance) { SetDryWet(instance, 0); }

// A volume module after the product's chain (in the first free cell of its first row) at half
// volume (a quarter of the level), so that whether its slot is enabled shows in the output.
YAudioPluginModular::Processor* PlaceQuietVolume(CustomPlugin& plugin) {
  // A processor placed from the test's thread, which is no host's: the drive, which makes the
  // chains ready beside it, is kept away meanwhile.
  yeventpump::Withdraw(&plugin);
  struct Back {
    CustomPlugin& plugin;
    ~Back() { yeventpump::Register(&plugin); }
  } back{plugin};
  YAudioPluginModular::Processor* slot = plugin.CreateProcessor(0, 4, plugin.FindCatalogEntry(YString("VolPan")));
  auto* volume = static_cast<YSFVolumePanorama*>(slot->Module);
  const double half = volume->Volume.value.ToNormalized(0.5);
  volume->Volume.SetNormalized(half);
  volume->Volume.SetTargetNormalized(half);
  plugin.UpdateRouting();
  return slot;
}

}  // namespace

TEST(EntryPoint, EmbeddedDocumentsMakeTheProductWhoseDryPathPassesAudioThrough) {
  Instance instance;
  CustomPlugin* plugin = instance.plugin;
  ASSERT_NE(plugin, nullptr);
  ASSERT_EQ(instance.host.GetPlugin(), plugin);

  // The descriptor's options: main and side-chain input, nine multiparameters of which the
  // host sees the first seven, named as the modular state names them.
  EXPECT_EQ(plugin->InputBusCount, 2);
  ASSERT_EQ(plugin->MultiParameters.count, 9);
  const char* names[] = {"A/B", "Mode", "Dry/Wet", "Invert", "A Gain", "B Gain", "Out Gain", "Input A", "Input B"};
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(S(plugin->MultiParameters[i]->Name), names[i]) << i;
    const bool visible = (plugin->MultiParameters[i]->GetValueParameter().optionsA & YValueEvent::kHostVisible) != 0;
    EXPECT_EQ(visible, i < 7) << i;
  }
  EXPECT_EQ(plugin->guiDescription->oversampling.max, 1);

  DryOnly(instance);
  for (int32_t n : {1, 64, 512}) {
    instance.Run(n);

    EXPECT_TRUE(instance.OutputEqualsInput()) << n;
  }
}

TEST(EntryPoint, PostedSwitchTakesEffectInTheNextOfflineBlockWithoutAnEditor) {
  Instance instance;
  ASSERT_NE(instance.plugin, nullptr);
  ASSERT_TRUE(yeventpump::IsRunning());
  instance.host.SetOffline(true);
  DryOnly(instance);
  YAudioPluginModular::Processor* slot = PlaceQuietVolume(*instance.plugin);
  // The volume glides to its new value within the first block.
  instance.Run(kBlock);
  instance.Run(kBlock);
  EXPECT_NEAR(instance.Gain(), kQuiet, 1e-6);

  // Each change is posted (its handler rebuilds the routing) and must show in the very next
  // block, however soon the render asks for it.
  for (int round = 0; round < 20; ++round) {
    const bool enable = round % 2 == 1;
    // As a host's parameter change or a multiparameter's bank sets it.
    slot->Enabled.SetNormalized(enable ? 1 : 0);
    instance.Run(kBlock);
    if (enable) {
      ASSERT_NEAR(instance.Gain(kGlide), kQuiet, 1e-6) << round;
    } else {
      ASSERT_TRUE(instance.OutputEqualsInput(kGlide)) << round;
    }
  }
}

TEST(EntryPoint, PostedSwitchTakesEffectWithinATickInRealTime) {
  Instance instance;
  ASSERT_NE(instance.plugin, nullptr);
  DryOnly(instance);
  YAudioPluginModular::Processor* slot = PlaceQuietVolume(*instance.plugin);
  slot->Enabled.SetNormalized(0);
  // A real-time block never waits for the drive; the drive's tick takes the change up. The
  // bound only stops a drive that never comes: under ThreadSanitizer on a busy machine a tick
  // can come seconds late.
  bool passed = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!passed && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(yeventpump::kTickMilliseconds));
    instance.Run(kBlock);
    passed = instance.OutputEqualsInput(kGlide);
  }
  EXPECT_TRUE(passed);
}

// Holds a lock on a thread of its own, as a host's set-up does on its user-interface thread,
// until the test lets it go; while it holds it, it may do what the set-up does.
class HeldByAnotherThread {
 public:
  HeldByAnotherThread(YLockable* lock, std::function<void()> work)
      : holder([this, lock, work = std::move(work)] {
          YLock held(lock, true, true);
          stage.store(1);
          if (work) work();
          while (stage.load() != 2) std::this_thread::yield();
        }) {
    while (stage.load() != 1) std::this_thread::yield();
  }
  ~HeldByAnotherThread() { Release(); }
  void Release() {
    if (!holder.joinable()) return;
    stage.store(2);
    holder.join();
  }

 private:
  std::atomic<int> stage{0};
  std::thread holder;
};

// A block that no adapter began (a host of our own calls the audio entry straight) meets a
// set-up on another thread in the middle of writing the channel layout, the channel mode and
// the silence state: it reads none of them and passes the host's channels through dry.
TEST(EntryPoint, ABlockBesideASetUpOnAnotherThreadPassesThroughDry) {
  Instance instance;
  ASSERT_NE(instance.plugin, nullptr);
  DryOnly(instance);
  CustomPlugin* plugin = instance.plugin;
  HeldByAnotherThread setUp(plugin->GetProcessingLock(), [plugin] { plugin->Setup(); });
  for (int32_t n : {1, kBlock}) {
    instance.Run(n);
    EXPECT_TRUE(instance.OutputEqualsInput()) << n;
  }
  // The set-up began the chain afresh, whose mix glides to Dry/Wet 0 again.
  setUp.Release();
  DryOnly(instance);
  EXPECT_TRUE(instance.OutputEqualsInput());
}

// The drive restarts a path that went unheard (the wet path at Dry/Wet 0) while a host's
// set-up may be setting the path's module up on another thread: a restart that finds the
// module's processing lock taken is left for the path's next unheard block to ask again,
// and then runs. Offline, so that the drive runs before every block.
TEST(EntryPoint, TheDrivesRestartOfAnUnheardPathWaitsForASetUpOfItsModule) {
  using Processor = YAudioPluginModular::Processor;
  Instance instance;
  ASSERT_NE(instance.plugin, nullptr);
  instance.host.SetOffline(true);
  auto* wet = static_cast<Processor*>(instance.plugin->FindModuleById(YString("Wet A/B")));
  ASSERT_NE(wet, nullptr);
  ASSERT_NE(wet->Module, nullptr);
  // Blocks until the path's restart reaches `state`, within a bound: on a loaded machine the
  // drive's own round may take an unheard block's turn.
  const auto reach = [&](int32_t state) {
    for (int32_t k = 0; k < 64 && wet->RestartState.load() != state; ++k) instance.Run(kBlock);
    return wet->RestartState.load();
  };
  DryOnly(instance);
  ASSERT_EQ(reach(Processor::kRestarted), Processor::kRestarted);
  // Heard again, then unheard once more while its module is being set up.
  SetDryWet(instance, 1);
  ASSERT_EQ(reach(Processor::kRestartNone), Processor::kRestartNone);
  HeldByAnotherThread setUp(wet->Module->GetProcessingLock(), nullptr);
  SetDryWet(instance, 0);
  EXPECT_EQ(reach(Processor::kRestartWanted), Processor::kRestartWanted);
  // However many blocks ask meanwhile, the restart waits for the set-up.
  for (int32_t k = 0; k < 4; ++k) instance.Run(kBlock);
  EXPECT_NE(wet->RestartState.load(), Processor::kRestarted);
  setUp.Release();
  EXPECT_EQ(reach(Processor::kRestarted), Processor::kRestarted);
}

TEST(EntryPoint, TheDriveStandsByWhileAWindowSystemDrivesTheGuiTimer) {
  Instance instance;
  ASSERT_NE(instance.plugin, nullptr);
  YWindows* manager = YWindows::Get();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(yeventpump::IsRunning());
  auto* windows = new YHeadlessWindowSystem();
  manager->SetWindowSystem(windows);
  EXPECT_FALSE(yeventpump::IsRunning());
  // The window system goes (the editor's GUI shuts down): the drive takes the queue again.
  delete windows;
  EXPECT_EQ(manager->GetWindowSystem(), nullptr);
  EXPECT_TRUE(yeventpump::IsRunning());
}

TEST(EntryPoint, TheDriveRunsWhileAnInstanceExists) {
  {
    Instance first;
    ASSERT_NE(first.plugin, nullptr);
    {
      Instance second;
      EXPECT_TRUE(yeventpump::IsRunning());
    }
    EXPECT_TRUE(yeventpump::IsRunning());
  }
  EXPECT_FALSE(yeventpump::IsRunning());
}
