// The product on the audio thread as a demanding host drives it, through each adapter: every
// mode and switches between them, host automation of every public parameter, a MIDI
// controller mapped to "Mode", state saves and loads on a second thread and a second instance
// made and released on a third. The audio thread never waits for a lock, never allocates
// after the set-up and never calls the host (the assertion build counts all three).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

#include "aax/host.h"
#include "control/ymultiparameter.h"
#include "hosts/aax/aax_test_host.h"
#include "hosts/aax/yaudiopluginaaxadapter.h"
#include "hosts/host_signal.h"
#include "hosts/vst2/vst2_fake_host.h"
#include "hosts/vst2/yaudiopluginvstadapter.h"
#include "hosts/vst3/vst3_test_host.h"
#include "hosts/vst3/yaudiopluginvst3adapter.h"
#include "hosts/yentrypoint.h"
#include "plugin/yaudioplugin.h"
#include "realtime_watch.h"
#include "win32/message_box.h"

namespace {

namespace aax = platform::aax;
namespace vst = platform::vst3;
namespace vst2 = platform::vst2;

constexpr double kRate = 48000;
constexpr int32_t kBlock = 256;
constexpr int32_t kModes = 16;
constexpr int32_t kBlocksPerMode = 10;
// The MIDI controller number mapped to "Mode".
constexpr uint8_t kModeController = 1;

int QuietBox(const char16_t*, const char16_t*, uint32_t) { return platform::IDOK; }

// Maps a MIDI controller to "Mode" (the multiparameter of that name), as a user would in the
// settings of a plug-in that offers controllers (the product's descriptor asks for none, so
// the test gives it one); returns the row of "Mode", or -1.
int32_t MapControllerToMode(YAudioPlugin* plugin) {
  YLock settings(plugin->GetSettingsLock(), true, true);
  int32_t mode = -1;
  for (YMultiParameter* multi : plugin->MultiParameters) {
    if (multi->Name == YString("Mode")) mode = plugin->GetParameterRowIndex(&multi->GetValueParameter());
  }
  if (mode < 0) return -1;
  if (plugin->MIDIControllers.count == 0) plugin->MIDIControllers.Add(new YMIDIController(plugin, 0));
  YMIDIController& controller = *plugin->MIDIControllers[0];
  controller.Enabled.SetOn(true);
  controller.Controller.value.SetStep(kModeController);
  controller.ParameterName = YString::ConstructFromAscii(plugin->GetTable()[mode].name);
  controller.targetIndex = mode;
  return mode;
}

// The parts of a host that one adapter kind needs, all driven from the test's threads.
class Path {
 public:
  virtual ~Path() = default;
  virtual bool Ready() const = 0;
  virtual int32_t Rows() = 0;
  virtual int32_t ModeRow() = 0;
  // Host automation that reaches the plug-in with (or, for AAX, before) the next block.
  virtual void Automate(int32_t row, double value) = 0;
  virtual void Controller(uint8_t number, uint8_t value) = 0;
  virtual void Block() = 0;
  virtual std::vector<uint8_t> Save() = 0;
  virtual void Load(const std::vector<uint8_t>& state) = 0;
  // Makes, sets up and releases one more instance of the same kind.
  virtual void MakeAndRelease() = 0;
  // What the host reads back as the value of row.
  virtual double Read(int32_t row) = 0;
  virtual YAudioPlugin* Plugin() = 0;
};

// ---- VST3 ----

// A component handler that only counts; the watch learns of calls on the audio thread.
class CountingHandler final : public vst3test::Counted<vst::IComponentHandler> {
 public:
  vst::tresult beginEdit(vst::ParamID) override { return Count("beginEdit"); }
  vst::tresult performEdit(vst::ParamID id, vst::ParamValue value) override {
    lastEditValue.store(value);
    lastEditId.store(static_cast<int64_t>(id));
    return Count("performEdit");
  }
  vst::tresult endEdit(vst::ParamID) override { return Count("endEdit"); }
  vst::tresult restartComponent(vst::int32) override { return Count("restartComponent"); }
  vst::tresult Count(const char* call) {
    yrealtime::ReportHostCall(call);
    calls.fetch_add(1);
    return vst::kResultOk;
  }
  std::atomic<int64_t> calls{0};
  // The last edit the user-interface side sent, for a change that it delivered first.
  std::atomic<int64_t> lastEditId{-1};
  std::atomic<double> lastEditValue{-1.0};
};

// The output changes as a host hands them over: a queue per parameter made before the blocks,
// found again by its identifier, never a new one on the audio thread.
class OutputChanges final : public vst3test::Counted<vst::IParameterChanges> {
 public:
  explicit OutputChanges(int32_t rows) {
    for (int32_t row = 0; row < rows; ++row) {
      queues.push_back(std::make_unique<vst3test::Queue>(static_cast<vst::ParamID>(row)));
      queues.back()->points.reserve(64);
    }
  }
  vst::int32 getParameterCount() override { return used; }
  vst::IParamValueQueue* getParameterData(vst::int32 i) override {
    return i >= 0 && i < used ? queues[static_cast<size_t>(i)].get() : nullptr;
  }
  vst::IParamValueQueue* addParameterData(const vst::ParamID& id, vst::int32& index) override {
    for (vst::int32 i = 0; i < static_cast<vst::int32>(queues.size()); ++i) {
      if (queues[static_cast<size_t>(i)]->id != id) continue;
      // Queues in use come first, in the order they were asked for.
      if (i >= used) std::swap(queues[static_cast<size_t>(i)], queues[static_cast<size_t>(used++)]);
      for (vst::int32 k = 0; k < used; ++k) {
        if (queues[static_cast<size_t>(k)]->id == id) index = k;
      }
      return queues[static_cast<size_t>(index)].get();
    }
    return nullptr;
  }
  void Clear() {
    for (auto& queue : queues) queue->points.clear();
    used = 0;
  }
  int64_t Points() const {
    int64_t n = 0;
    for (const auto& queue : queues) n += static_cast<int64_t>(queue->points.size());
    return n;
  }
  std::vector<std::unique_ptr<vst3test::Queue>> queues;
  vst::int32 used = 0;
};

class VST3Path final : public Path {
 public:
  VST3Path() : holder(Make(&handler)) {
    ready = holder.adapter != nullptr;
    if (!ready) return;
    modeRow = MapControllerToMode(holder->GetPlugin());
    for (int k = 0; k < 6; ++k) pointers[k] = channels[k].data();
    // Room made before the blocks, as a host does: the queues and points of every row.
    for (int32_t row = 0; row < Rows(); ++row) changes.Add(static_cast<vst::ParamID>(row), 0, 0.0);
    changes.Add(kController, 0, 0.0);
    for (vst3test::Queue* queue : changes.queues) queue->points.reserve(4);
    Clear(changes);
    outputChanges = std::make_unique<OutputChanges>(Rows());
  }

  bool Ready() const override { return ready; }
  YAudioPlugin* Plugin() override { return holder->GetPlugin(); }
  double Read(int32_t row) override { return holder->getParamNormalized(static_cast<vst::ParamID>(row)); }
  int32_t Rows() override { return holder->GetPlugin()->GetPublicParameterCount(); }
  int32_t ModeRow() override { return modeRow; }
  void Automate(int32_t row, double value) override {
    Find(static_cast<vst::ParamID>(row))->points.emplace_back(static_cast<vst::int32>(row % kBlock), value);
  }
  void Controller(uint8_t number, uint8_t value) override {
    if (number == kModeController) Find(kController)->points.emplace_back(0, value / 127.0);
  }
  void Block() override { BlockAndRead(-1); }
  // One block; the last value the output changes carry for row, or -1.
  double BlockAndRead(int32_t row) {
    for (int32_t i = 0; i < kBlock; ++i) {
      channels[0][i] = signal.left[i];
      channels[1][i] = signal.right[i];
      channels[2][i] = channels[3][i] = signal.side[i];
    }
    vst::AudioBusBuffers buses[3] = {{2, 0, {pointers}}, {2, 0, {pointers + 2}}, {2, 0, {pointers + 4}}};
    vst::ProcessData data{};
    data.processMode = vst::kRealtime;
    data.numSamples = kBlock;
    data.numInputs = 2;
    data.numOutputs = 1;
    data.inputs = buses;
    data.outputs = buses + 2;
    data.inputParameterChanges = &changes;
    data.outputParameterChanges = outputChanges.get();
    holder->process(data);
    double read = -1;
    for (vst::int32 q = 0; q < outputChanges->used; ++q) {
      const vst3test::Queue& queue = *outputChanges->queues[static_cast<size_t>(q)];
      if (static_cast<int32_t>(queue.id) == row && !queue.points.empty()) read = queue.points.back().second;
    }
    Clear(changes);
    outputChanges->Clear();
    return read;
  }
  std::vector<uint8_t> Save() override {
    vst3test::Stream stream;
    holder->getState(&stream);
    return stream.bytes;
  }
  void Load(const std::vector<uint8_t>& state) override {
    vst3test::Stream stream(state);
    holder->setState(&stream);
  }
  void MakeAndRelease() override {
    CountingHandler other;
    vst3test::AdapterHolder made(Make(&other));
  }

  const CountingHandler& Handler() const { return handler; }

 private:
  // The controller parameter of the mapped MIDI controller number.
  static constexpr vst::ParamID kController = 10000 + kModeController;

  static yvst3::YAudioPluginVST3Adapter* Make(CountingHandler* handler) {
    YAudioPlugin* plugin = CreatePluginForEntryPoint();
    if (plugin == nullptr) return nullptr;
    auto* adapter = new yvst3::YAudioPluginVST3Adapter(plugin);
    adapter->initialize(nullptr);
    adapter->setComponentHandler(handler);
    vst::ProcessSetup setup{vst::kRealtime, vst::kSample32, kBlock, kRate};
    adapter->setupProcessing(setup);
    adapter->setActive(1);
    adapter->setProcessing(1);
    return adapter;
  }
  static void Clear(vst3test::Changes& list) {
    for (vst3test::Queue* queue : list.queues) queue->points.clear();
  }
  vst3test::Queue* Find(vst::ParamID id) {
    for (vst3test::Queue* queue : changes.queues) {
      if (queue->id == id) return queue;
    }
    return changes.queues.front();
  }

  CountingHandler handler;
  vst3test::AdapterHolder holder;
  vst3test::Changes changes;
  std::unique_ptr<OutputChanges> outputChanges;
  hosttest::Signal signal{kBlock};
  std::vector<std::vector<float>> channels = std::vector<std::vector<float>>(6, std::vector<float>(kBlock));
  float* pointers[6] = {};
  int32_t modeRow = -1;
  bool ready = false;
};

// ---- VST2 ----

// The process level the VST2 test host answers; a test switches it to offline and back.
std::atomic<int32_t> g_vst2ProcessLevel{vst2::kVstProcessLevelRealtime};

// The host callback: the time for the block, and a count of everything else.
intptr_t VST2Host(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
  intptr_t answer = 0;
  if (vst2test::AnswerPlayingHost(opcode, ptr, g_vst2ProcessLevel.load(), answer)) return answer;
  yrealtime::ReportHostCall("VST2 host callback");
  return 0;
}

class VST2Path final : public Path {
 public:
  VST2Path() {
    adapter = Make();
    if (adapter == nullptr) return;
    modeRow = MapControllerToMode(adapter->GetPlugin());
    for (int k = 0; k < 4; ++k) inputs[k] = in[k].data();
    for (int k = 0; k < 2; ++k) outputs[k] = out[k].data();
    automation.reserve(1024);
    events.numEvents = 0;
  }
  ~VST2Path() override { Close(adapter); }
  bool Ready() const override { return adapter != nullptr; }
  YAudioPlugin* Plugin() override { return adapter->GetPlugin(); }
  double Read(int32_t row) override {
    vst2::AEffect* effect = adapter->getAeffect();
    return effect->getParameter(effect, row);
  }
  // A host change from a thread of the host's (not the audio thread).
  void SetFromHostThread(int32_t row, double value) {
    vst2::AEffect* effect = adapter->getAeffect();
    effect->setParameter(effect, row, static_cast<float>(value));
  }
  int32_t Rows() override { return adapter->getAeffect()->numParams; }
  int32_t ModeRow() override { return modeRow; }
  void Automate(int32_t row, double value) override { automation.push_back({row, static_cast<float>(value)}); }
  void Controller(uint8_t number, uint8_t value) override {
    std::memset(&midi, 0, sizeof midi);
    midi.type = vst2::kVstMidiType;
    midi.byteSize = sizeof midi;
    midi.midiData[0] = static_cast<char>(0xB0);
    midi.midiData[1] = static_cast<char>(number);
    midi.midiData[2] = static_cast<char>(value);
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<vst2::VstEvent*>(&midi);
  }
  void Block() override {
    for (int32_t i = 0; i < kBlock; ++i) {
      in[0][i] = signal.left[i];
      in[1][i] = signal.right[i];
      in[2][i] = in[3][i] = signal.side[i];
    }
    vst2::AEffect* effect = adapter->getAeffect();
    {
      // Many VST2 hosts hand over automation and MIDI on the audio thread, just before the
      // block; this host is one of them.
      const YAudioThreadScope audio;
      for (const auto& [row, value] : automation) effect->setParameter(effect, row, value);
      if (events.numEvents > 0) effect->dispatcher(effect, vst2::effProcessEvents, 0, 0, &events, 0.0f);
    }
    effect->processReplacing(effect, inputs, outputs, kBlock);
    automation.clear();
    events.numEvents = 0;
  }
  std::vector<uint8_t> Save() override {
    void* data = nullptr;
    vst2::AEffect* effect = adapter->getAeffect();
    const intptr_t size = effect->dispatcher(effect, vst2::effGetChunk, 0, 0, &data, 0.0f);
    if (size <= 0 || data == nullptr) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
  }
  void Load(const std::vector<uint8_t>& state) override {
    std::vector<uint8_t> copy = state;
    vst2::AEffect* effect = adapter->getAeffect();
    effect->dispatcher(effect, vst2::effSetChunk, 0, static_cast<intptr_t>(copy.size()), copy.data(), 0.0f);
  }
  void MakeAndRelease() override { Close(Make()); }
  // One block of the given channels' length, with a controller message at offset for "Mode".
  void LongBlock(std::vector<std::vector<float>>& longIn, std::vector<std::vector<float>>& longOut,
                 int32_t offset, uint8_t value) {
    float* inPointers[4];
    float* outPointers[2];
    for (int k = 0; k < 4; ++k) inPointers[k] = longIn[static_cast<size_t>(k)].data();
    for (int k = 0; k < 2; ++k) outPointers[k] = longOut[static_cast<size_t>(k)].data();
    Controller(kModeController, value);
    midi.deltaFrames = offset;
    vst2::AEffect* effect = adapter->getAeffect();
    {
      const YAudioThreadScope audio;
      effect->dispatcher(effect, vst2::effProcessEvents, 0, 0, &events, 0.0f);
    }
    effect->processReplacing(effect, inPointers, outPointers, static_cast<int32_t>(longOut[0].size()));
    events.numEvents = 0;
  }

 private:
  static YAudioPluginVSTAdapter* Make() {
    YAudioPlugin* plugin = CreatePluginForEntryPoint();
    if (plugin == nullptr) return nullptr;
    auto* made = new YAudioPluginVSTAdapter(&VST2Host, std::unique_ptr<YAudioPlugin>(plugin), 0x58424D4F);
    vst2::AEffect* effect = made->getAeffect();
    effect->dispatcher(effect, vst2::effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    effect->dispatcher(effect, vst2::effSetBlockSize, 0, kBlock, nullptr, 0.0f);
    effect->dispatcher(effect, vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
    effect->dispatcher(effect, vst2::effStartProcess, 0, 0, nullptr, 0.0f);
    return made;
  }
  static void Close(YAudioPluginVSTAdapter* made) {
    if (made == nullptr) return;
    vst2::AEffect* effect = made->getAeffect();
    effect->dispatcher(effect, vst2::effStopProcess, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, vst2::effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
  }

  YAudioPluginVSTAdapter* adapter = nullptr;
  hosttest::Signal signal{kBlock};
  std::vector<std::vector<float>> in = std::vector<std::vector<float>>(4, std::vector<float>(kBlock));
  std::vector<std::vector<float>> out = std::vector<std::vector<float>>(2, std::vector<float>(kBlock));
  float* inputs[4] = {};
  float* outputs[2] = {};
  std::vector<std::pair<int32_t, float>> automation;
  vst2::VstMidiEvent midi{};
  vst2::VstEvents events{};
  int32_t modeRow = -1;
};

// ---- AAX ----

// A host controller that answers and counts, safe for calls from any thread.
class CountingController final : public aax::AAX_IController {
 public:
  aax::AAX_Result GetSampleRate(double* rate) const override {
    *rate = kRate;
    return aax::AAX_SUCCESS;
  }
  aax::AAX_Result GetInputStemFormat(aax::AAX_EStemFormat* format) const override {
    *format = aax::AAX_eStemFormat_Stereo;
    return aax::AAX_SUCCESS;
  }
  aax::AAX_Result GetOutputStemFormat(aax::AAX_EStemFormat* format) const override {
    *format = aax::AAX_eStemFormat_Stereo;
    return aax::AAX_SUCCESS;
  }
  aax::AAX_Result SetSignalLatency(int32_t) override { return Count("SetSignalLatency"); }
  aax::AAX_ITransport* GetTransport() override { return nullptr; }
  aax::AAX_Result PostTouchRequest(aax::AAX_CParamID) override { return Count("PostTouchRequest"); }
  aax::AAX_Result PostReleaseRequest(aax::AAX_CParamID) override { return Count("PostReleaseRequest"); }
  aax::AAX_Result PostSetValueRequest(aax::AAX_CParamID, double) override {
    return Count("PostSetValueRequest");
  }
  aax::AAX_Result PostPacket(aax::AAX_CFieldIndex, const void*, uint32_t) override {
    return Count("PostPacket");
  }
  aax::AAX_Result Count(const char* call) {
    yrealtime::ReportHostCall(call);
    return aax::AAX_SUCCESS;
  }
};

class AAXPath final : public Path {
 public:
  AAXPath() : context(2, 1, 2, kBlock) {
    adapter = Make(&controller);
    if (adapter == nullptr) return;
    modeRow = MapControllerToMode(adapter->GetPlugin());
    context.Bind(*adapter);
    context.SetMIDI(&midiIn, &midiOut);
    midiIn.incoming.reserve(4);
    midiOut.posted.reserve(4096);
  }
  ~AAXPath() override {
    if (adapter != nullptr) adapter->Release();
  }
  bool Ready() const override { return adapter != nullptr; }
  YAudioPlugin* Plugin() override { return adapter->GetPlugin(); }
  double Read(int32_t row) override {
    double value = -1;
    adapter->GetParameterNormalizedValue(aax::ParameterIDFromIndex(row).c_str(), &value);
    return value;
  }
  int32_t Rows() override { return adapter->GetPlugin()->GetPublicParameterCount(); }
  int32_t ModeRow() override { return modeRow; }
  // An AAX host sets parameters from its own threads, never inside the process call.
  void Automate(int32_t row, double value) override {
    adapter->SetParameterNormalizedValue(aax::ParameterIDFromIndex(row).c_str(), value);
  }
  void Controller(uint8_t number, uint8_t value) override {
    midiIn.incoming.push_back(aaxtest::TestMIDINode::Packet(0, 0xB0, number, value));
  }
  void Block() override {
    for (int32_t i = 0; i < kBlock; ++i) {
      context.main[0][i] = signal.left[i];
      context.main[1][i] = signal.right[i];
      context.side[0][i] = signal.side[i];
    }
    void* contexts[] = {context.Context()};
    YAudioPluginAAXAdapter::ProcessContexts(contexts, contexts + 1);
    midiIn.incoming.clear();
    midiOut.posted.clear();
  }
  std::vector<uint8_t> Save() override {
    uint32_t size = 0;
    if (adapter->GetChunkSize(YAudioPluginAAXAdapter::kStateChunkID, &size) != aax::AAX_SUCCESS) return {};
    aaxtest::ChunkBuffer chunk(size);
    if (adapter->GetChunk(YAudioPluginAAXAdapter::kStateChunkID, chunk.Get()) != aax::AAX_SUCCESS) return {};
    return std::vector<uint8_t>(chunk.bytes.begin() + aax::kAAX_ChunkHeaderSize,
                                chunk.bytes.begin() + aax::kAAX_ChunkHeaderSize + size);
  }
  void Load(const std::vector<uint8_t>& state) override {
    aaxtest::ChunkBuffer chunk(static_cast<uint32_t>(state.size()));
    chunk.Get()->fSize = static_cast<int32_t>(state.size());
    std::copy(state.begin(), state.end(), chunk.bytes.begin() + aax::kAAX_ChunkHeaderSize);
    adapter->SetChunk(YAudioPluginAAXAdapter::kStateChunkID, chunk.Get());
  }
  void MakeAndRelease() override {
    CountingController other;
    if (YAudioPluginAAXAdapter* made = Make(&other)) made->Release();
  }

 private:
  static YAudioPluginAAXAdapter* Make(CountingController* host) {
    YAudioPlugin* plugin = CreatePluginForEntryPoint();
    if (plugin == nullptr) return nullptr;
    auto* made = new YAudioPluginAAXAdapter(plugin);
    if (made->Initialize(host) != aax::AAX_SUCCESS) {
      made->Release();
      return nullptr;
    }
    return made;
  }

  CountingController controller;
  YAudioPluginAAXAdapter* adapter = nullptr;
  aaxtest::AlgorithmContext context;
  aaxtest::TestMIDINode midiIn;
  aaxtest::TestMIDINode midiOut;
  hosttest::Signal signal{kBlock};
  int32_t modeRow = -1;
};

// ---- the suite ----

// Runs every mode through one path with the other two threads busy; returns what the watch
// saw on the audio thread.
std::string RunSuite(Path& path, testutil::RealtimeWatch& watch) {
  std::atomic<bool> done{false};
  std::vector<uint8_t> state = path.Save();
  std::thread saver([&] {
    while (!done.load()) {
      std::vector<uint8_t> saved = path.Save();
      if (!saved.empty()) path.Load(saved);
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  std::thread maker([&] {
    while (!done.load()) path.MakeAndRelease();
  });
  const int32_t rows = path.Rows();
  const int32_t modeRow = path.ModeRow();
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // The watch starts right after the set-up: the first block allocates nothing either.
  watch.Reset();
  for (int32_t mode = 0; mode < kModes; ++mode) {
    for (int32_t b = 0; b < kBlocksPerMode; ++b) {
      for (int32_t row = 0; row < rows; ++row) {
        if (row == modeRow) continue;
        path.Automate(row, unit(random));
      }
      // The mode goes in by automation and, every other mode, by the mapped controller.
      if (mode % 2 == 0 && modeRow >= 0) {
        path.Automate(modeRow, mode / 15.0);
      } else {
        path.Controller(kModeController, static_cast<uint8_t>(std::lround(mode * 127.0 / 15.0)));
      }
      path.Block();
      // About real time, so that the event drive takes up the switches between blocks.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  const std::string seen = watch.Describe();
  const bool clean = watch.Waits() == 0 && watch.AllocationCount() == 0 && watch.HostCalls() == 0;
  done.store(true);
  saver.join();
  maker.join();
  return clean ? std::string() : seen;
}

template <class P>
void RunSuiteFor() {
  if (!testutil::RealtimeWatch::IsActive()) GTEST_SKIP() << "the watch is part of the sanitizer build";
  const platform::MessageBoxHook previous = platform::SetMessageBoxHook(&QuietBox);
  {
    testutil::RealtimeWatch watch;
    P path;
    ASSERT_TRUE(path.Ready());
    ASSERT_GE(path.ModeRow(), 0);
    EXPECT_EQ(RunSuite(path, watch), "");
  }
  platform::SetMessageBoxHook(previous);
}

TEST(RealtimeSuite, VST3AudioThreadNeverWaitsAllocatesOrCallsTheHost) { RunSuiteFor<VST3Path>(); }
TEST(RealtimeSuite, VST2AudioThreadNeverWaitsAllocatesOrCallsTheHost) { RunSuiteFor<VST2Path>(); }
TEST(RealtimeSuite, AAXAudioThreadNeverWaitsAllocatesOrCallsTheHost) { RunSuiteFor<AAXPath>(); }

// A block that meets a set-up (another thread holds the processing lock) reads nothing the
// set-up writes: a controller's message that came with it is not queued beside the set-up's
// emptying of the queue, and the block passes through.
template <class P>
void RunBlockBesideASetUp() {
  P path;
  ASSERT_TRUE(path.Ready());
  YAudioPlugin* plugin = path.Plugin();
  std::atomic<int> stage{0};
  std::thread setUp([&] {
    YLock processing(plugin->GetProcessingLock(), true, true);
    stage.store(1);
    while (stage.load() != 2) std::this_thread::yield();
  });
  while (stage.load() != 1) std::this_thread::yield();
  path.Controller(kModeController, 127);
  path.Block();
  const int32_t queued = plugin->midiEventQueue.GetCount();
  stage.store(2);
  setUp.join();
  EXPECT_EQ(queued, 0);
}

TEST(RealtimeSuite, AVST3BlockBesideASetUpQueuesNothing) { RunBlockBesideASetUp<VST3Path>(); }
TEST(RealtimeSuite, AVST2BlockBesideASetUpQueuesNothing) { RunBlockBesideASetUp<VST2Path>(); }

// A VST2 host says it renders offline only through the process level, which the plug-in reads
// in the block. The set-up the switch needs is made outside the block: by the drain before the
// next offline block (which may wait), and back in real time by the event drive.
TEST(RealtimeSuite, AVST2SwitchToOfflineAndBackSetsUpOutsideTheBlock) {
  if (!testutil::RealtimeWatch::IsActive()) GTEST_SKIP() << "the watch is part of the sanitizer build";
  VST2Path path;
  ASSERT_TRUE(path.Ready());
  path.Block();
  YAudioPluginInterface* host = path.Plugin()->GetHostInterface();
  testutil::RealtimeWatch watch;
  g_vst2ProcessLevel.store(vst2::kVstProcessLevelOffline);
  for (int i = 0; i < 3; ++i) path.Block();
  const bool offline = (path.Plugin()->ModeFlags & YAudioPlugin::kOffline) != 0;
  const bool setUpOffline = !host->IsLatencyRecheckRequested();
  g_vst2ProcessLevel.store(vst2::kVstProcessLevelRealtime);
  for (int i = 0; i < 3; ++i) path.Block();
  const std::string seen = watch.Describe();
  EXPECT_EQ(watch.Waits() + watch.AllocationCount(), 0) << seen;
  EXPECT_TRUE(offline);
  EXPECT_TRUE(setUpOffline);
  EXPECT_EQ(path.Plugin()->ModeFlags & YAudioPlugin::kOffline, 0);
  // The event drive takes the real-time set-up at its next tick; the bound only ends a hang.
  for (int i = 0; i < 6000 && host->IsLatencyRecheckRequested(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(host->IsLatencyRecheckRequested());
}

// A block longer than the largest the plug-in was made for goes in pieces of that length:
// nothing is allocated for it, every piece is processed, and an event in a later piece still
// acts (a controller message for "Mode" two pieces in).
TEST(RealtimeSuite, ABlockLongerThanTheMaximumAllocatesNothing) {
  if (!testutil::RealtimeWatch::IsActive()) GTEST_SKIP() << "the watch is part of the sanitizer build";
  const platform::MessageBoxHook previous = platform::SetMessageBoxHook(&QuietBox);
  {
    VST2Path path;
    ASSERT_TRUE(path.Ready());
    path.Block();
    const int32_t maximum = path.Plugin()->GetHostInterface()->GetMaxBlockSize();
    const int32_t length = 3 * maximum + 100;
    std::vector<std::vector<float>> in(4, std::vector<float>(static_cast<size_t>(length)));
    std::vector<std::vector<float>> out(2, std::vector<float>(static_cast<size_t>(length), 7.0f));
    for (int32_t i = 0; i < length; ++i) in[0][static_cast<size_t>(i)] = in[1][static_cast<size_t>(i)] = 0.25f;
    const double before = path.Read(path.ModeRow());
    testutil::RealtimeWatch watch;
    path.LongBlock(in, out, 2 * maximum + 10, 127);
    const std::string seen = watch.Describe();
    EXPECT_EQ(watch.Waits() + watch.AllocationCount(), 0) << seen;
    // No sample keeps what the host left in the output.
    int32_t untouched = 0;
    for (const std::vector<float>& channel : out) {
      for (const float sample : channel) untouched += sample == 7.0f ? 1 : 0;
    }
    EXPECT_EQ(untouched, 0);
    EXPECT_NE(path.Read(path.ModeRow()), before);
  }
  platform::SetMessageBoxHook(previous);
}

}  // namespace

namespace {

// What the controller changed on the audio thread reaches a VST3 host as a change of "Mode":
// as an output change of a process call, or, when the event drive's pass takes the report
// first, as an edit from that thread; never through the component handler on the audio thread
// (the suite's watch holds that).
TEST(RealtimeSuite, AControllerChangeReachesAVST3HostAsAnOutputChange) {
  VST3Path path;
  ASSERT_TRUE(path.Ready());
  ASSERT_GE(path.ModeRow(), 0);
  double reported = -1;
  const auto edited = [&] { return path.Handler().lastEditId.load() == path.ModeRow(); };
  // A change that finds the plug-in's locks busy waits for a later block, so a loaded machine
  // may take several.
  for (int i = 0; i < 400 && reported < 0 && !edited(); ++i) {
    path.Controller(kModeController, 127);
    reported = path.BlockAndRead(path.ModeRow());
  }
  EXPECT_EQ(reported >= 0 ? reported : path.Handler().lastEditValue.load(), 1.0);
  EXPECT_EQ(path.Plugin()->GetTable()[path.ModeRow()].parameter->GetNormalized(), 1.0);
}

// Another thread that holds the settings lock (the event drive running a posted set-up, which
// then waits for the processing lock) does not keep the report from the block's output changes.
TEST(RealtimeSuite, AControllerChangeGoesOutWhileAnotherThreadHoldsTheSettings) {
  VST3Path path;
  ASSERT_TRUE(path.Ready());
  ASSERT_GE(path.ModeRow(), 0);
  std::atomic<int> stage{0};
  std::thread holder([&] {
    YLock settings(path.Plugin()->GetSettingsLock(), true, true);
    stage.store(1);
    while (stage.load() != 2) std::this_thread::yield();
  });
  while (stage.load() != 1) std::this_thread::yield();
  path.Controller(kModeController, 127);
  const double reported = path.BlockAndRead(path.ModeRow());
  stage.store(2);
  holder.join();
  EXPECT_EQ(reported, 1.0);
}

}  // namespace

// ---- host changes while the state is saved and loaded ----

namespace {

// The continuous host rows (stepped ones would read back their nearest step).
std::vector<int32_t> ContinuousRows(Path& path) {
  std::vector<int32_t> rows;
  YAudioPlugin* plugin = path.Plugin();
  YLock settings(plugin->GetSettingsLock(), true, true);
  for (int32_t row = 0; row < path.Rows(); ++row) {
    if (row != path.ModeRow() && plugin->GetTable()[row].parameter->GetStepCount() == 0) rows.push_back(row);
  }
  return rows;
}

// A host sets 1,000 values from its threads while another thread saves the state all the
// time and now and then loads what it saved; the audio thread keeps processing. Afterwards
// every row reads back the last value the host set. The loads take turns with the host's
// changes (a load puts back the values of its state, so a change between its save and its
// load would rightly be undone); saves run across them.
template <class P>
void RunHostChangesAcrossStateCalls(bool fromAudioThread) {
  const platform::MessageBoxHook previous = platform::SetMessageBoxHook(&QuietBox);
  {
    P path;
    ASSERT_TRUE(path.Ready());
    const std::vector<int32_t> rows = ContinuousRows(path);
    ASSERT_FALSE(rows.empty());
    std::vector<double> last(static_cast<size_t>(path.Rows()), -1.0);
    std::shared_mutex turns;
    std::mutex handoff;
    std::vector<std::pair<int32_t, double>> queued;
    std::atomic<int32_t> handedOver{0};
    std::atomic<bool> done{false};
    std::atomic<int32_t> cycles{0};
    std::thread audio([&] {
      while (!done.load()) {
        int32_t taken = 0;
        {
          std::lock_guard<std::mutex> hold(handoff);
          for (const auto& [row, value] : queued) path.Automate(row, value);
          taken = static_cast<int32_t>(queued.size());
          queued.clear();
        }
        path.Block();
        handedOver.fetch_add(taken);
      }
    });
    std::thread state([&] {
      while (!done.load()) {
        const int32_t n = cycles.fetch_add(1);
        if (n % 5 == 4) {
          std::unique_lock<std::shared_mutex> alone(turns);
          std::vector<uint8_t> saved = path.Save();
          if (!saved.empty()) path.Load(saved);
        } else {
          path.Save();
        }
      }
    });
    std::mt19937 random(5);
    std::uniform_int_distribution<size_t> pick(0, rows.size() - 1);
    std::uniform_int_distribution<int32_t> step(1, 999);
    constexpr int32_t kChanges = 1000;
    // Ten changes a turn; every fifty the state thread goes round at least once more, so that
    // saves and loads run all through the changes on a machine of any speed.
    constexpr int32_t kPerTurn = 10;
    for (int32_t i = 0; i < kChanges; i += kPerTurn) {
      if (i % 50 == 0) {
        const int32_t seen = cycles.load();
        while (cycles.load() < seen + 2) std::this_thread::yield();
      }
      std::shared_lock<std::shared_mutex> turn(turns);
      const int32_t before = handedOver.load();
      for (int32_t k = 0; k < kPerTurn; ++k) {
        const int32_t row = rows[pick(random)];
        const double value = step(random) / 1000.0;
        last[static_cast<size_t>(row)] = value;
        if (fromAudioThread) {
          std::lock_guard<std::mutex> hold(handoff);
          queued.emplace_back(row, value);
        } else if constexpr (requires { path.SetFromHostThread(row, value); }) {
          path.SetFromHostThread(row, value);
        }
      }
      // Held until a block has taken them, so that no load comes between.
      while (fromAudioThread && handedOver.load() < before + kPerTurn) std::this_thread::yield();
    }
    done.store(true);
    audio.join();
    state.join();
    // Everything kept is applied by the blocks that follow.
    for (int i = 0; i < 4; ++i) path.Block();
    int32_t lost = 0;
    std::string first;
    for (int32_t row : rows) {
      const double want = last[static_cast<size_t>(row)];
      if (want < 0) continue;
      const double got = path.Read(row);
      if (std::fabs(got - want) > 1e-6) {
        if (lost++ == 0) first = "row " + std::to_string(row) + ": " + std::to_string(got) + " for " + std::to_string(want);
      }
    }
    EXPECT_GE(cycles.load(), 2 * kChanges / 50);
    EXPECT_EQ(lost, 0) << first;
  }
  platform::SetMessageBoxHook(previous);
}

TEST(HostChangesAcrossStateCalls, VST3ChangesOnTheAudioThreadAreAllKept) {
  RunHostChangesAcrossStateCalls<VST3Path>(true);
}
TEST(HostChangesAcrossStateCalls, VST2ChangesFromAHostThreadAreAllKept) {
  RunHostChangesAcrossStateCalls<VST2Path>(false);
}

// A change that arrives while another thread loads the state (the load holds the settings
// lock and raises the suppression of echoes) is kept and applied after the load, not taken
// for the plug-in's own echo.
TEST(HostChangesAcrossStateCalls, AChangeDuringALoadIsAppliedAfterIt) {
  const platform::MessageBoxHook previous = platform::SetMessageBoxHook(&QuietBox);
  {
    VST2Path path;
    ASSERT_TRUE(path.Ready());
    const std::vector<int32_t> rows = ContinuousRows(path);
    ASSERT_FALSE(rows.empty());
    const int32_t row = rows.front();
    YAudioPlugin* plugin = path.Plugin();
    std::mutex gate;
    std::condition_variable changed;
    int stage = 0;
    std::thread loader([&] {
      YLock settings(plugin->GetSettingsLock(), true, true);
      plugin->SuppressAutomation();
      std::unique_lock<std::mutex> hold(gate);
      stage = 1;
      changed.notify_all();
      changed.wait(hold, [&] { return stage == 2; });
      plugin->ReleaseAutomation();
    });
    {
      std::unique_lock<std::mutex> hold(gate);
      changed.wait(hold, [&] { return stage == 1; });
    }
    path.SetFromHostThread(row, 0.123);
    {
      std::lock_guard<std::mutex> hold(gate);
      stage = 2;
      changed.notify_all();
    }
    loader.join();
    path.Block();
    EXPECT_NEAR(path.Read(row), 0.123, 1e-6);
  }
  platform::SetMessageBoxHook(previous);
}

// A host that makes a plug-in on one thread (where its parameter table is built) and loads
// the project's state into it on another: the load takes the settings lock before the
// processing and data locks, the order of the build, whatever plug-in it is (the product
// shares its locks with its modules; this one keeps its own, as plain plug-ins do). The two
// run one after the other, so that the other order shows as a ThreadSanitizer report rather
// than as a hang.
TEST(HostChangesAcrossStateCalls, ALoadTakesTheLocksInTheOrderOfATableBuildOnAnotherThread) {
  std::unique_ptr<YAudioPluginVSTAdapter> adapter;
  std::vector<uint8_t> saved;
  std::thread maker([&] {
    adapter = vst2test::MakeAdapter(new vst2test::SideChainPlugin);
    vst2::AEffect* effect = adapter->getAeffect();
    effect->setParameter(effect, 0, 0.8f);
    void* data = nullptr;
    const intptr_t size = vst2test::Dispatch(*adapter, vst2::effGetChunk, 0, 0, &data);
    if (size > 0 && data != nullptr) {
      saved.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    }
  });
  maker.join();
  ASSERT_NE(adapter, nullptr);
  ASSERT_FALSE(saved.empty());
  vst2::AEffect* effect = adapter->getAeffect();
  effect->setParameter(effect, 0, 0.2f);
  EXPECT_EQ(vst2test::Dispatch(*adapter, vst2::effSetChunk, 0, static_cast<intptr_t>(saved.size()),
                               saved.data()),
            1);
  EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.8f);
}

}  // namespace
