// The library as busy hosts drive it through its VST3 and VST2 entry points, for as long as
// OMBRIVOX_STRESS_SECONDS says (a few seconds by default; the threading pass runs them for a
// minute each):
// - InstanceChurn: one instance plays while a third thread makes instances, runs blocks
//   through them and releases them, as a host does while a user adds and removes plug-ins
//   during playback. The event drive works for every instance on its own thread.
// - ConcurrentHostCalls: an audio thread, a host's parameter thread, a state save and load
//   thread and a thread that reads values and texts, all on one instance. Every change the
//   host makes while another thread loads the state is applied after the load: none is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/ylock.h"
#include "hosts/vst2/vst2_fake_host.h"
#include "hosts/vst2/yaudiopluginvstadapter.h"
#include "hosts/vst2/yvst2entry.h"
#include "hosts/vst3/vst3_test_host.h"
#include "hosts/vst3/yaudiopluginvst3adapter.h"
#include "plugin/yaudioplugin.h"
#include "win32/message_box.h"

extern "C" platform::vst3::IPluginFactory* GetPluginFactory();

namespace {

namespace vst = platform::vst3;
namespace vst2 = platform::vst2;

constexpr double kRate = 48000;
constexpr int32_t kBlock = 256;
// The changes made while another thread loads the state that a run checks at least, however
// short it is asked to be.
constexpr int64_t kChangesDuringLoads = 1000;
// The MIDI controllers the audio thread sends: numbers that the MIDI standard leaves
// undefined, which no parameter follows unless a user maps one.
constexpr int32_t kFirstController = 20;
constexpr int32_t kControllers = 12;
// How many changes the host's parameter thread makes a block at most.
constexpr int64_t kChangesPerBlock = 2;

double StressSeconds() {
  const char* text = std::getenv("OMBRIVOX_STRESS_SECONDS");
  const double seconds = text != nullptr ? std::atof(text) : 0.0;
  return seconds > 0 ? seconds : 3.0;
}

using Clock = std::chrono::steady_clock;

Clock::time_point Deadline() {
  return Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(StressSeconds() * 1000));
}

int QuietBox(const char16_t*, const char16_t*, uint32_t) { return platform::IDOK; }

// Quiet message boxes for a test's length.
struct QuietBoxes {
  QuietBoxes() : previous(platform::SetMessageBoxHook(&QuietBox)) {}
  ~QuietBoxes() { platform::SetMessageBoxHook(previous); }
  QuietBoxes(const QuietBoxes&) = delete;
  QuietBoxes& operator=(const QuietBoxes&) = delete;
  platform::MessageBoxHook previous;
};

// Set on the threads that play the host's audio: what the VST2 host answers for the process
// level there.
thread_local bool t_hostAudioThread = false;

// The host's answers, safe from any thread.
intptr_t VST2Host(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
  intptr_t answer = 0;
  const intptr_t level =
      t_hostAudioThread ? vst2::kVstProcessLevelRealtime : vst2::kVstProcessLevelUser;
  vst2test::AnswerPlayingHost(opcode, ptr, level, answer);
  return answer;
}

// A component handler that answers from any thread.
class QuietHandler final : public vst3test::Counted<vst::IComponentHandler> {
 public:
  vst::tresult beginEdit(vst::ParamID) override { return vst::kResultOk; }
  vst::tresult performEdit(vst::ParamID, vst::ParamValue) override { return vst::kResultOk; }
  vst::tresult endEdit(vst::ParamID) override { return vst::kResultOk; }
  vst::tresult restartComponent(vst::int32) override { return vst::kResultOk; }
};

// A change the host hands to the next block: a row, the bypass or a MIDI controller.
struct Change {
  int32_t id;
  double value;
};

// One instance as a host holds it, through one entry point.
class Instance {
 public:
  virtual ~Instance() = default;
  virtual bool Ready() const = 0;
  virtual YAudioPlugin* Plugin() = 0;
  virtual int32_t Rows() = 0;
  // Whether the host has a bypass of its own (VST3's bypass parameter).
  virtual bool HasBypass() const = 0;
  // A change made on the host's parameter thread, as a user's edit or the host's automation
  // read off its own thread.
  virtual void SetFromHost(int32_t row, double value) = 0;
  // Whether the next block brings such a change again (VST3's processor hears of what the
  // controller was told); otherwise the host makes a change either there or in a block.
  virtual bool BlockBringsHostChanges() const = 0;
  virtual void SetBypass(bool on) = 0;
  // One block, which takes the changes queued for it (rows, the bypass, MIDI controllers).
  virtual void Block(const std::vector<Change>& changes) = 0;
  virtual std::vector<uint8_t> Save() = 0;
  virtual void Load(const std::vector<uint8_t>& state) = 0;
  // What a host reads of a row and its text, and of the names.
  virtual double Read(int32_t row) = 0;
  virtual void ReadTexts(int32_t row) = 0;

  bool OutputIsFinite() const {
    for (const std::vector<float>& channel : out) {
      for (const float sample : channel) {
        if (!std::isfinite(sample)) return false;
      }
    }
    return true;
  }

 protected:
  void FillInputs(int64_t block) {
    for (int32_t i = 0; i < kBlock; ++i) {
      const double t = static_cast<double>(block * kBlock + i);
      in[0][i] = 0.5f * static_cast<float>(std::sin(0.021 * t));
      in[1][i] = 0.4f * static_cast<float>(std::sin(0.013 * t + 1.0));
      in[2][i] = in[3][i] = 0.3f * static_cast<float>(std::sin(0.17 * t));
    }
  }
  std::vector<std::vector<float>> in =
      std::vector<std::vector<float>>(4, std::vector<float>(kBlock));
  std::vector<std::vector<float>> out =
      std::vector<std::vector<float>>(2, std::vector<float>(kBlock));
  int64_t blocks = 0;
};

class VST3Instance final : public Instance {
 public:
  VST3Instance() {
    vst::IPluginFactory* factory = GetPluginFactory();
    void* object = nullptr;
    if (factory->createInstance("VSRBpaorXBMOXBMO", vst::IComponent::iid.data, &object) ==
        vst::kResultOk) {
      adapter = static_cast<yvst3::YAudioPluginVST3Adapter*>(static_cast<vst::IComponent*>(object));
    }
    factory->release();
    if (adapter == nullptr) return;
    adapter->initialize(&application);
    adapter->setComponentHandler(&handler);
    vst::ProcessSetup setup{vst::kRealtime, vst::kSample32, kBlock, kRate};
    adapter->setupProcessing(setup);
    adapter->setActive(1);
    adapter->setProcessing(1);
    // Room for every change a block may bring, made before the blocks as a host does.
    for (int32_t row = 0; row < Rows(); ++row) changes.Add(static_cast<vst::ParamID>(row), 0, 0.0);
    changes.Add(yvst3::kBypassParameterId, 0, 0.0);
    for (int32_t c = kFirstController; c < kFirstController + kControllers; ++c) {
      changes.Add(yvst3::kMidiControllerParameterBase + static_cast<vst::ParamID>(c), 0, 0.0);
    }
    for (vst3test::Queue* queue : changes.queues) {
      queue->points.clear();
      queue->points.reserve(64);
    }
  }
  ~VST3Instance() override {
    if (adapter == nullptr) return;
    adapter->setProcessing(0);
    adapter->setActive(0);
    adapter->terminate();
    adapter->release();
  }
  bool Ready() const override { return adapter != nullptr; }
  YAudioPlugin* Plugin() override { return adapter->GetPlugin(); }
  int32_t Rows() override { return adapter->GetPlugin()->GetPublicParameterCount(); }
  bool HasBypass() const override { return true; }
  bool BlockBringsHostChanges() const override { return true; }
  void SetFromHost(int32_t row, double value) override {
    adapter->setParamNormalized(static_cast<vst::ParamID>(row), value);
  }
  void SetBypass(bool on) override {
    adapter->setParamNormalized(yvst3::kBypassParameterId, on ? 1.0 : 0.0);
  }
  void Block(const std::vector<Change>& queued) override {
    FillInputs(blocks++);
    for (const Change& change : queued) {
      for (vst3test::Queue* queue : changes.queues) {
        if (static_cast<int32_t>(queue->id) == change.id)
          queue->points.emplace_back(0, change.value);
      }
    }
    float* inputs[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    vst::AudioBusBuffers buses[3] = {{2, 0, {inputs}}, {2, 0, {inputs + 2}}, {2, 0, {outputs}}};
    vst::ProcessData data{};
    data.processMode = vst::kRealtime;
    data.numSamples = kBlock;
    data.numInputs = 2;
    data.numOutputs = 1;
    data.inputs = buses;
    data.outputs = buses + 2;
    data.inputParameterChanges = &changes;
    adapter->process(data);
    for (vst3test::Queue* queue : changes.queues) queue->points.clear();
  }
  std::vector<uint8_t> Save() override {
    vst3test::Stream stream;
    adapter->getState(&stream);
    return stream.bytes;
  }
  void Load(const std::vector<uint8_t>& state) override {
    vst3test::Stream stream(state);
    adapter->setState(&stream);
  }
  double Read(int32_t row) override {
    return adapter->getParamNormalized(static_cast<vst::ParamID>(row));
  }
  void ReadTexts(int32_t row) override {
    vst::String128 text{};
    adapter->getParamStringByValue(static_cast<vst::ParamID>(row), Read(row), text);
    adapter->getParamNormalized(yvst3::kBypassParameterId);
  }

  vst3test::Application application;
  QuietHandler handler;
  yvst3::YAudioPluginVST3Adapter* adapter = nullptr;
  vst3test::Changes changes;
};

class VST2Instance final : public Instance {
 public:
  VST2Instance() : effect(VSTPluginMain(&VST2Host)) {
    if (effect == nullptr) return;
    Dispatch(vst2::effOpen, 0, nullptr, 0.0f);
    Dispatch(vst2::effSetSampleRate, 0, nullptr, static_cast<float>(kRate));
    Dispatch(vst2::effSetBlockSize, kBlock, nullptr, 0.0f);
    Dispatch(vst2::effMainsChanged, 1, nullptr, 0.0f);
    Dispatch(vst2::effStartProcess, 0, nullptr, 0.0f);
    midi.resize(16);
    events.resize(sizeof(vst2::VstEvents) + 16 * sizeof(vst2::VstEvent*));
  }
  ~VST2Instance() override {
    if (effect == nullptr) return;
    Dispatch(vst2::effStopProcess, 0, nullptr, 0.0f);
    Dispatch(vst2::effMainsChanged, 0, nullptr, 0.0f);
    Dispatch(vst2::effClose, 0, nullptr, 0.0f);
  }
  bool Ready() const override { return effect != nullptr; }
  YAudioPlugin* Plugin() override {
    return static_cast<YAudioPluginVSTAdapter*>(effect->object)->GetPlugin();
  }
  int32_t Rows() override { return effect->numParams; }
  bool HasBypass() const override { return false; }
  bool BlockBringsHostChanges() const override { return false; }
  void SetFromHost(int32_t row, double value) override {
    effect->setParameter(effect, row, static_cast<float>(value));
  }
  void SetBypass(bool) override {}
  void Block(const std::vector<Change>& queued) override {
    FillInputs(blocks++);
    // Automation and MIDI handed over on the audio thread just before the block, as many
    // VST2 hosts do.
    auto* list = reinterpret_cast<vst2::VstEvents*>(events.data());
    list->numEvents = 0;
    {
      const YAudioThreadScope audio;
      for (const Change& change : queued) {
        if (change.id >= 0 && change.id < Rows()) {
          effect->setParameter(effect, change.id, static_cast<float>(change.value));
        } else if (change.id >= static_cast<int32_t>(yvst3::kMidiControllerParameterBase) &&
                   list->numEvents < 16) {
          vst2::VstMidiEvent& event = midi[static_cast<size_t>(list->numEvents)];
          std::memset(&event, 0, sizeof event);
          event.type = vst2::kVstMidiType;
          event.byteSize = sizeof event;
          event.midiData[0] = static_cast<char>(0xB0);
          event.midiData[1] = static_cast<char>(
              change.id - static_cast<int32_t>(yvst3::kMidiControllerParameterBase));
          event.midiData[2] = static_cast<char>(std::lround(change.value * 127));
          list->events[list->numEvents++] = reinterpret_cast<vst2::VstEvent*>(&event);
        }
      }
      if (list->numEvents > 0) Dispatch(vst2::effProcessEvents, 0, list, 0.0f);
    }
    float* inputs[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    effect->processReplacing(effect, inputs, outputs, kBlock);
  }
  std::vector<uint8_t> Save() override {
    void* data = nullptr;
    const intptr_t size = Dispatch(vst2::effGetChunk, 0, &data, 0.0f);
    if (size <= 0 || data == nullptr) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
  }
  void Load(const std::vector<uint8_t>& state) override {
    std::vector<uint8_t> copy = state;
    Dispatch(vst2::effSetChunk, static_cast<intptr_t>(copy.size()), copy.data(), 0.0f);
  }
  double Read(int32_t row) override { return effect->getParameter(effect, row); }
  void ReadTexts(int32_t row) override {
    char text[256] = {};
    Dispatch(vst2::effGetParamDisplay, 0, text, 0.0f, row);
    Dispatch(vst2::effGetParamName, 0, text, 0.0f, row);
    Dispatch(vst2::effGetParamLabel, 0, text, 0.0f, row);
    Read(row);
  }

 private:
  intptr_t Dispatch(int32_t opcode, intptr_t value, void* ptr, float opt, int32_t index = 0) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
  }
  vst2::AEffect* effect;
  std::vector<vst2::VstMidiEvent> midi;
  std::vector<unsigned char> events;
};

// ---- instances made and released while another plays ----

template <class I>
void RunInstanceChurn() {
  const QuietBoxes quiet;
  I player;
  ASSERT_TRUE(player.Ready());
  const int32_t rows = player.Rows();
  ASSERT_GT(rows, 2);
  const Clock::time_point deadline = Deadline();
  std::atomic<bool> done{false};
  std::atomic<int64_t> made{0};
  std::atomic<int64_t> churnedBlocks{0};
  std::atomic<bool> failed{false};
  std::thread churn([&] {
    t_hostAudioThread = true;
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> length(0, 40);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Change> changes;
    changes.reserve(8);
    while (!done.load()) {
      I other;
      if (!other.Ready()) {
        failed.store(true);
        break;
      }
      made.fetch_add(1);
      // Blocks through the new instance, with changes of its rows among them (the mix moves,
      // and its paths go unheard and are restarted by the drive), and sometimes none at all.
      const int32_t n = length(random);
      for (int32_t b = 0; b < n && !done.load(); ++b) {
        changes.clear();
        if (b % 4 == 0) changes.push_back({static_cast<int32_t>(random() % rows), unit(random)});
        other.Block(changes);
        churnedBlocks.fetch_add(1);
      }
    }
  });
  t_hostAudioThread = true;
  std::mt19937 random(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Change> changes;
  changes.reserve(8);
  int64_t played = 0;
  bool finite = true;
  // However short the run, a few instances come and go.
  while ((Clock::now() < deadline || made.load() < 20) && !failed.load()) {
    changes.clear();
    if (played % 8 == 0) changes.push_back({static_cast<int32_t>(random() % rows), unit(random)});
    player.Block(changes);
    finite = finite && player.OutputIsFinite();
    ++played;
    // About real time, so that the drive's rounds come between the blocks.
    if (played % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  done.store(true);
  churn.join();
  t_hostAudioThread = false;
  EXPECT_FALSE(failed.load());
  EXPECT_TRUE(finite);
  EXPECT_GT(churnedBlocks.load(), 0);
  std::printf("instances made and released: %lld, their blocks: %lld, the player's blocks: %lld\n",
              static_cast<long long>(made.load()), static_cast<long long>(churnedBlocks.load()),
              static_cast<long long>(played));
}

TEST(InstanceChurn, VST3InstancesComeAndGoWhileAnotherPlays) { RunInstanceChurn<VST3Instance>(); }
TEST(InstanceChurn, VST2InstancesComeAndGoWhileAnotherPlays) { RunInstanceChurn<VST2Instance>(); }

// ---- every host thread at once ----

// The continuous host rows, whose read back is the value set (a stepped one reads its step).
std::vector<int32_t> ContinuousRows(Instance& instance) {
  std::vector<int32_t> rows;
  YAudioPlugin* plugin = instance.Plugin();
  YLock settings(plugin->GetSettingsLock(), true, true);
  for (int32_t row = 0; row < instance.Rows(); ++row) {
    if (plugin->GetTable()[row].parameter->GetStepCount() == 0) rows.push_back(row);
  }
  return rows;
}

// What the plug-in holds now for a row (or, as kBypassRow, its bypass), once the changes it
// keeps are in: what a host that reads it gets, without a copy of its own in between.
constexpr int32_t kBypassRow = -1;

double HeldValue(YAudioPlugin* plugin, int32_t row) {
  plugin->SettlePendingHostChanges(5000);
  YLock settings(plugin->GetSettingsLock(), true, true);
  if (row == kBypassRow) return plugin->Bypass.GetNormalized();
  return plugin->GetTable()[row].parameter->GetNormalized();
}

// The audio thread plays and hands over the changes queued for it, the host's parameter
// thread (this one) makes changes, a state thread saves all the time and loads what it saved,
// and a reader asks for values and texts. A change counts as made during a load when the
// load had begun inside the plug-in before the change's call and had not returned after it;
// each load is followed by a check, before the next one, that the last of those changes of
// each row is what the plug-in holds. A load rightly puts back the values its state was saved
// with, over what the host changed between that save and the load, so only the changes during
// the load are checked.
template <class I>
void RunConcurrentHostCalls() {
  const QuietBoxes quiet;
  I instance;
  ASSERT_TRUE(instance.Ready());
  YAudioPlugin* plugin = instance.Plugin();
  const std::vector<int32_t> rows = ContinuousRows(instance);
  ASSERT_FALSE(rows.empty());
  const int32_t allRows = instance.Rows();
  const Clock::time_point deadline = Deadline();

  std::atomic<bool> done{false};
  std::atomic<int64_t> blocks{0};
  std::mutex handoff;
  std::vector<Change> queued;
  std::thread audio([&] {
    t_hostAudioThread = true;
    std::vector<Change> taken;
    taken.reserve(1024);
    queued.reserve(1024);
    int64_t n = 0;
    while (!done.load()) {
      taken.clear();
      {
        std::lock_guard<std::mutex> hold(handoff);
        taken.swap(queued);
      }
      // MIDI controllers now and then: the MIDI processor's rows beside the drive's work.
      if (++n % 3 == 0) {
        taken.push_back({static_cast<int32_t>(yvst3::kMidiControllerParameterBase) +
                             kFirstController + static_cast<int32_t>(n % kControllers),
                         static_cast<double>(n % 128) / 127.0});
      }
      instance.Block(taken);
      blocks.fetch_add(1);
    }
  });

  // Odd while a load runs: raised before the call, lowered after it returned.
  std::atomic<int64_t> loadPhase{0};
  // The check after a load asks the state thread to wait; the parameter thread lets it go on.
  std::atomic<int64_t> checkedPhase{0};
  std::atomic<int64_t> saves{0};
  std::thread state([&] {
    while (!done.load()) {
      std::vector<uint8_t> saved = instance.Save();
      saves.fetch_add(1);
      instance.Save();
      if (saved.empty()) continue;
      loadPhase.fetch_add(1);
      instance.Load(saved);
      const int64_t ended = loadPhase.fetch_add(1) + 1;
      while (checkedPhase.load() < ended && !done.load()) std::this_thread::yield();
    }
  });

  std::atomic<int64_t> reads{0};
  std::thread reader([&] {
    int32_t row = 0;
    while (!done.load()) {
      instance.ReadTexts(row);
      row = (row + 1) % allRows;
      reads.fetch_add(1);
    }
  });

  std::mt19937 random(5);
  std::uniform_int_distribution<size_t> pick(0, rows.size());
  std::uniform_int_distribution<int32_t> step(1, 999);
  std::vector<double> last(static_cast<size_t>(allRows), -1.0);
  double lastBypass = HeldValue(plugin, kBypassRow);
  // The rows changed during the load under way (kBypassRow for the bypass).
  std::vector<int32_t> changedDuringLoad;
  int64_t duringLoads = 0;
  int64_t bypassDuringLoads = 0;
  int64_t loadsChecked = 0;
  int64_t lost = 0;
  std::string firstLost;
  int64_t changes = 0;
  // The load whose rows have their points to stop at, where it began (in blocks), and how
  // long the last one took.
  int64_t cutPhase = -1;
  int64_t loadStart = 0;
  int64_t loadLength = 100;
  std::vector<int64_t> cutoffs(rows.size() + 1, 0);
  const auto checkLoad = [&](int64_t ended, auto&& twoBlocks) {
    // The blocks after the load bring what was kept meanwhile.
    twoBlocks();
    std::sort(changedDuringLoad.begin(), changedDuringLoad.end());
    changedDuringLoad.erase(std::unique(changedDuringLoad.begin(), changedDuringLoad.end()),
                            changedDuringLoad.end());
    for (int32_t row : changedDuringLoad) {
      const double want = row == kBypassRow ? lastBypass : last[static_cast<size_t>(row)];
      const double got = HeldValue(plugin, row);
      if (std::fabs(got - want) > 1e-6) {
        if (lost++ == 0) {
          firstLost =
              (row == kBypassRow ? std::string("the bypass") : "row " + std::to_string(row)) +
              ": " + std::to_string(got) + " for " + std::to_string(want);
        }
      }
    }
    changedDuringLoad.clear();
    if (cutPhase == ended - 1) loadLength = std::max<int64_t>(blocks.load() - loadStart, 1);
    ++loadsChecked;
    checkedPhase.store(ended);
  };
  const Clock::time_point giveUp = deadline + std::chrono::minutes(10);
  while (Clock::now() < deadline || duringLoads < kChangesDuringLoads) {
    // A load that ended since the last change is checked before the next load begins.
    const int64_t phase = loadPhase.load();
    if (phase % 2 == 0 && checkedPhase.load() < phase) {
      checkLoad(phase, [&] {
        const int64_t seen = blocks.load();
        while (blocks.load() < seen + 2) std::this_thread::yield();
      });
      continue;
    }
    // Only a hang goes on this long.
    if (Clock::now() > giveUp) break;
    // A few changes a block, so that each load meets some and the loads come often.
    if (changes % kChangesPerBlock == 0) {
      const int64_t seen = blocks.load();
      while (blocks.load() == seen && !done.load()) std::this_thread::yield();
    }
    const bool underWay = plugin->IsStateLoadUnderWay();
    // Within a load each row (and the bypass) stops changing at a point of its own, spread
    // over a load's length: the last change of a row, which the check reads, falls anywhere
    // in the load, before or after the load takes its locks and sets that row.
    if (underWay && phase % 2 == 1 && phase != cutPhase) {
      cutPhase = phase;
      loadStart = blocks.load();
      // Most of them early: what a load sets at its start is set before the longest part.
      std::uniform_real_distribution<double> point(0.0, 1.0);
      for (int64_t& cut : cutoffs)
        cut = std::llround(static_cast<double>(loadLength) * std::pow(point(random), 3.0));
    }
    const size_t which = pick(random);
    if (underWay && phase == cutPhase && blocks.load() - loadStart > cutoffs[which]) {
      std::this_thread::yield();
      continue;
    }
    const bool bypass = which == rows.size() && instance.HasBypass();
    const int32_t row = which < rows.size() ? rows[which] : rows[which % rows.size()];
    double value = step(random) / 1000.0;
    if (bypass) {
      value = lastBypass > 0.5 ? 0.0 : 1.0;
      lastBypass = value;
      instance.SetBypass(value > 0.5);
    } else {
      last[static_cast<size_t>(row)] = value;
    }
    // Each row keeps its way, so that its changes arrive in the order they were made.
    const bool inBlock = instance.BlockBringsHostChanges() || bypass || row % 2 == 1;
    if (!bypass && (instance.BlockBringsHostChanges() || !inBlock))
      instance.SetFromHost(row, value);
    if (inBlock) {
      std::lock_guard<std::mutex> hold(handoff);
      queued.push_back({bypass ? static_cast<int32_t>(yvst3::kBypassParameterId) : row, value});
    }
    ++changes;
    if (underWay && phase % 2 == 1 && loadPhase.load() == phase) {
      changedDuringLoad.push_back(bypass ? kBypassRow : row);
      ++duringLoads;
      if (bypass) ++bypassDuringLoads;
    }
  }
  done.store(true);
  audio.join();
  state.join();
  reader.join();
  if (!changedDuringLoad.empty()) {
    // The last load's changes, with the audio thread gone: blocks on a thread of their own
    // bring them.
    checkLoad(loadPhase.load(), [&] {
      std::thread([&] {
        t_hostAudioThread = true;
        std::vector<Change> left;
        {
          std::lock_guard<std::mutex> hold(handoff);
          left.swap(queued);
        }
        instance.Block(left);
        instance.Block({});
      }).join();
    });
  }
  std::printf(
      "changes: %lld, during loads: %lld (bypass %lld), lost: %lld; loads checked: %lld, saves: "
      "%lld, "
      "blocks: %lld, reads: %lld\n",
      static_cast<long long>(changes), static_cast<long long>(duringLoads),
      static_cast<long long>(bypassDuringLoads), static_cast<long long>(lost),
      static_cast<long long>(loadsChecked), static_cast<long long>(saves.load()),
      static_cast<long long>(blocks.load()), static_cast<long long>(reads.load()));
  EXPECT_GE(duringLoads, kChangesDuringLoads);
  if (instance.HasBypass()) {
    EXPECT_GT(bypassDuringLoads, 0);
  }
  EXPECT_EQ(lost, 0) << firstLost;
}

TEST(ConcurrentHostCalls, VST3ChangesDuringALoadAreNeverLost) {
  RunConcurrentHostCalls<VST3Instance>();
}
TEST(ConcurrentHostCalls, VST2ChangesDuringALoadAreNeverLost) {
  RunConcurrentHostCalls<VST2Instance>();
}

}  // namespace
