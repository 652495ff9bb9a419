/*
 * Plays the host's side of the VST 3 interfaces, so that a test can call the adapter directly and
 * read afterwards what it did. Counted gives most of the objects their queryInterface and a
 * reference count that frees nothing, so they live on the test's stack and have to be detached
 * from the adapter before they go. Parameter values travel from Changes through one Queue per id
 * to the adapter, while notes travel through Events in both directions. Handler alone locks its
 * records, because restarts may reach it from another thread. TestPlugin supplies sums simple
 * enough to check sample by sample, and AdapterHolder ends the adapter's life in the right order.
 */
#pragma once
// What an in-process VST 3 host hands the adapter, each object recording what the adapter
// does with it, and a small plug-in with a switch and a four-way choice whose processing is a
// gain (main input plus half the side-chain).
#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <mutex>
#include <vector>

#include "core/yrealtime.h"
#include "hosts/vst3/yaudiopluginvst3adapter.h"
#include "plugin/test_host.h"
#include "plugin/yparameterclasses.h"
#include "text_util.h"
#include "vst3/controller.h"

namespace vst3test {

using namespace platform::vst3;

// Takes ASCII text only, like the narrow literals the tests pass.
inline YString T(const char* text) { return YString::ConstructFromAscii(text); }

inline std::string Utf8(const YString& text) { return testutil::S(text); }

// Narrows each UTF-16 unit to one char, which is right for ASCII only. The text must end in a zero
// unit, as no length is passed.
inline std::string Utf8(const char16* text) {
  std::string out;
  for (int i = 0; text[i] != 0; ++i) out.push_back(static_cast<char>(text[i]));
  return out;
}

// The count starts at 1 for the test that owns the object, and reaching 0 deletes nothing. The
// protected, non-virtual destructor stops a delete through this base, so the classes built on it
// are final.
template <class Interface>
class Counted : public Interface {
 public:
  // Knows FUnknown and the one interface it is built on, nothing in between. Success adds a
  // reference that the caller has to release; refusal nulls the pointer, so no stale value is left
  // in it.
  tresult queryInterface(const TUID interfaceId, void** obj) override {
    if (IsUid(interfaceId, FUnknown::iid) || IsUid(interfaceId, Interface::iid)) {
      addRef();
      *obj = static_cast<Interface*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 addRef() override { return ++references; }
  // Returns the count after the step. The count is unsigned: a release too many at 0 wraps to
  // 4294967295, which a comparison with 1 shows.
  uint32 release() override { return --references; }
  std::atomic<uint32> references{1};

 protected:
  ~Counted() = default;
};

// One recorded gesture step. The comparison is exact, also for the double, so expected values have
// to be ones that arrive unrounded, such as 0.5 or 1.0. The begin and end steps carry 0 as their
// value.
struct Edit {
  std::string call;
  ParamID id;
  double value;
  bool operator==(const Edit&) const = default;
};

// Keeps begin, perform and end in one list, so a test can compare their order and not just their
// number.
class Handler final : public Counted<IComponentHandler> {
 public:
  tresult beginEdit(ParamID id) override { return Record("begin", id, 0); }
  tresult performEdit(ParamID id, ParamValue v) override { return Record("perform", id, v); }
  tresult endEdit(ParamID id) override { return Record("end", id, 0); }
  // The plug-in may call back from its event drive while a test reads on its own thread.
  tresult restartComponent(int32 flags) override {
    yrealtime::ReportHostCall("restartComponent");
    std::lock_guard<std::mutex> hold(calls_);
    // Both lists grow under one lock, so entry i of the flags and entry i of the thread ids belong
    // to the same call. ClearRestarts empties them together for the same reason.
    restarts_.push_back(flags);
    restartThreads_.push_back(std::this_thread::get_id());
    return kResultOk;
  }
  tresult Record(const char* call, ParamID id, double v) {
    yrealtime::ReportHostCall(call);
    std::lock_guard<std::mutex> hold(calls_);
    edits_.push_back(Edit{call, id, v});
    return kResultOk;
  }
  // Hands out a copy made under the lock, so the caller can compare it at leisure while another
  // thread goes on recording.
  std::vector<Edit> Edits() const {
    std::lock_guard<std::mutex> hold(calls_);
    return edits_;
  }
  std::vector<int32> Restarts() const {
    std::lock_guard<std::mutex> hold(calls_);
    return restarts_;
  }
  std::vector<std::thread::id> RestartThreads() const {
    std::lock_guard<std::mutex> hold(calls_);
    return restartThreads_;
  }
  void ClearRestarts() {
    std::lock_guard<std::mutex> hold(calls_);
    restarts_.clear();
    restartThreads_.clear();
  }

 private:
  // Mutable, because the const readers lock it too.
  mutable std::mutex calls_;
  std::vector<Edit> edits_;
  std::vector<int32> restarts_;
  std::vector<std::thread::id> restartThreads_;
};

// A stream that hands out at most `piece` bytes per read and answers `readResult`.
class Stream final : public Counted<IBStream> {
 public:
  Stream() = default;
  explicit Stream(std::vector<uint8_t> data) : bytes(std::move(data)) {}
  // Delivers the smallest of what is left, what is asked for and `piece`. With 10000 bytes, a
  // piece without limit and reads of 4096, the deliveries are 4096, 4096, 1808 and then 0.
  tresult read(void* buffer, int32 n, int32* got) override {
    int32 k = static_cast<int32>(bytes.size() - position);
    k = k < n ? k : n;
    k = k < piece ? k : piece;
    // Nothing is copied at the end of the data, where the vector may be empty and its pointer
    // null.
    if (k > 0) std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(k));
    position += static_cast<size_t>(k);
    // An empty read is recorded as well, so a test can see that the reader went on until it got 0
    // bytes.
    reads.push_back(k);
    if (got != nullptr) *got = k;
    // The answer does not depend on the bytes delivered: with `readResult` set to kResultFalse a
    // read still reports its count, and the caller has to go by that count.
    return readResult;
  }
  // Appends at the end and leaves `position` alone, which belongs to the reads. A refused write
  // changes neither the bytes nor the caller's count.
  tresult write(void* buffer, int32 n, int32* written) override {
    if (refuseWrites) return kInternalError;
    const auto* b = static_cast<const uint8_t*>(buffer);
    bytes.insert(bytes.end(), b, b + n);
    if (written != nullptr) *written = n;
    return kResultOk;
  }
  // Without seek and tell the adapter has to manage with reading and writing straight through.
  tresult seek(int64, int32, int64*) override { return kNotImplemented; }
  tresult tell(int64*) override { return kNotImplemented; }
  std::vector<uint8_t> bytes;
  size_t position = 0;
  // Large enough to put no limit on the reads of these tests.
  int32 piece = 1 << 30;
  tresult readResult = kResultOk;
  bool refuseWrites = false;
  std::vector<int32> reads;
};

// The points of one parameter in the order they were added. Nothing sorts them by offset, so a
// test adds them in rising order.
class Queue final : public Counted<IParamValueQueue> {
 public:
  explicit Queue(ParamID queueId) : id(queueId) {}
  ParamID getParameterId() override { return id; }
  int32 getPointCount() override { return static_cast<int32>(points.size()); }
  tresult getPoint(int32 i, int32& offset, ParamValue& value) override {
    // The range check comes before the cast to size_t, which would turn a negative index into a
    // huge one.
    if (i < 0 || i >= getPointCount()) return kInvalidArgument;
    offset = points[static_cast<size_t>(i)].first;
    value = points[static_cast<size_t>(i)].second;
    return kResultOk;
  }
  // Reports the position of the new point, which is the count before it is appended.
  tresult addPoint(int32 offset, ParamValue value, int32& index) override {
    index = getPointCount();
    points.emplace_back(offset, value);
    return kResultOk;
  }
  ParamID id;
  std::vector<std::pair<int32, double>> points;
};

// Owns its queues: they are made with new here and deleted in the destructor, whatever their
// reference counts say. A pointer to a queue is valid as long as this object is.
class Changes final : public Counted<IParameterChanges> {
 public:
  ~Changes() {
    for (Queue* q : queues) delete q;
  }
  int32 getParameterCount() override { return static_cast<int32>(queues.size()); }
  IParamValueQueue* getParameterData(int32 i) override {
    return i >= 0 && i < getParameterCount() ? queues[static_cast<size_t>(i)] : nullptr;
  }
  // Makes a new queue on each call, also for an id that already has one. Add looks for an existing
  // queue first.
  IParamValueQueue* addParameterData(const ParamID& id, int32& index) override {
    index = getParameterCount();
    queues.push_back(new Queue(id));
    return queues.back();
  }
  // Gathers all points of an id in one queue, as a host does: Add(0, 0, 0.0) followed by Add(0,
  // 63, 1.0) leaves one queue with two points.
  void Add(ParamID id, int32 offset, double value) {
    for (Queue* q : queues) {
      if (q->id == id) {
        q->points.emplace_back(offset, value);
        return;
      }
    }
    int32 index = 0;
    // The downcast holds because addParameterData returns nothing but Queue objects.
    static_cast<Queue*>(addParameterData(id, index))->points.emplace_back(offset, value);
  }
  std::vector<Queue*> queues;
};

// Serves as the input list when a test fills `events` itself, and as the output list when the
// adapter calls addEvent.
class Events final : public Counted<IEventList> {
 public:
  int32 getEventCount() override { return static_cast<int32>(events.size()); }
  tresult getEvent(int32 i, Event& e) override {
    if (i < 0 || i >= getEventCount()) return kInvalidArgument;
    e = events[static_cast<size_t>(i)];
    return kResultOk;
  }
  // The stored event still points at the sender's bytes, which may be gone after the call, so the
  // contents of a data event are copied out here.
  tresult addEvent(Event& e) override {
    events.push_back(e);
    if (e.type == Event::kDataEvent && e.data.bytes != nullptr) {
      // Copies four bytes whatever size the event states, so the sender must have four readable
      // ones. Entries are counted per data event, not per event: the first data event is entry 0
      // even when it is the ninth event.
      std::memcpy(dataBytes.emplace_back().data(), e.data.bytes, 4);
    }
    return kResultOk;
  }
  std::vector<Event> events;
  std::vector<std::array<uint8_t, 4>> dataBytes;
};

// Channel information as a host offers it. An empty `name` or a false `hasColor` stands for a key
// the host does not supply, and everything but these two keys is refused.
class Attributes final : public Counted<IAttributeList> {
 public:
  tresult setInt(AttrID, int64) override { return kResultFalse; }
  tresult getInt(AttrID id, int64& value) override {
    if (!hasColor || std::strcmp(id, ChannelContext::kChannelColorKey) != 0) return kResultFalse;
    value = color;
    return kResultOk;
  }
  tresult setFloat(AttrID, double) override { return kResultFalse; }
  tresult getFloat(AttrID, double&) override { return kResultFalse; }
  tresult setString(AttrID, const TChar*) override { return kResultFalse; }
  tresult getString(AttrID id, TChar* out, uint32 sizeInBytes) override {
    if (name.empty() || std::strcmp(id, ChannelContext::kChannelNameKey) != 0) return kResultFalse;
    // The size is in bytes and a character takes two: 256 bytes are 128 units, so 127 characters
    // and the terminator. The buffer must hold at least one unit, as the terminator is written in
    // any case.
    const size_t units = sizeInBytes / 2;
    size_t i = 0;
    for (; i + 1 < units && i < name.size(); ++i) out[i] = static_cast<char16>(name[i]);
    out[i] = 0;
    return kResultOk;
  }
  tresult setBinary(AttrID, const void*, uint32) override { return kResultFalse; }
  tresult getBinary(AttrID, const void*&, uint32&) override { return kResultFalse; }
  std::string name;
  bool hasColor = false;
  int64 color = 0;
};

class Application final : public Counted<IHostApplication> {
 public:
  tresult getName(String128 out) override {
    size_t i = 0;
    // Stops at 127 characters to leave the last of the 128 units for the terminator.
    for (; i < name.size() && i < 127; ++i) out[i] = static_cast<char16>(name[i]);
    out[i] = 0;
    return kResultOk;
  }
  tresult createInstance(TUID, TUID, void** obj) override {
    *obj = nullptr;
    return kResultFalse;
  }
  std::string name = "Test Host";
};

// A plug-in with a switch ("Enabled", default on) and a choice ("Mode", four items, default
// 1); it outputs main + sideChainGain x side-chain on every channel.
class TestPlugin : public testhost::GainPlugin {
 public:
  // The bus count is set before the adapter sees the plug-in. With 0 input buses the tests get
  // controllers for 16 channels, with 2 they get one set.
  explicit TestPlugin(int32_t inputBuses = 2) {
    InputBusCount = inputBuses;
    busValue3 = inputBuses;
    MaxChannelCount = 2;
    // Only its own rows, also once a product instance has installed the multiparameter
    // factory in this process.
    MultiParameterCount = 0;
  }
  ~TestPlugin() override {
    // The two parameters are members of this class and are destroyed before the base class is, so
    // the lists that refer to them are emptied while they still exist.
    ClearParameters();
    ownParameters.Clear();
  }
  // The order fixes the ids the tests use: the switch is row 0 and the choice row 1.
  void CreateParameters() override {
    enabled.InitializeSwitch(this, T("Enabled"), YString(), YString(), true);
    static const char* const kItems[] = {"A", "B", "C", "D"};
    mode.SetItems(kItems, 4);
    // Item 1 of four is one step out of three, so the normalized default is 1/3.
    mode.InitializeChoice(this, T("Mode"), YString(), YString(), 1);
    GainPlugin::CreateParameters();
  }
  // Worked example: main 0.25 and side-chain 0.5 give 0.25 + 0.5 x 0.5 = 0.5. A missing input
  // counts as silence, so the output is written in every case and holds no old samples.
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) override {
    ++processCalls;
    for (int32_t k = 0; k < ProcessChannelCount; ++k) {
      float* out = outputs[k];
      const float* in = inputs != nullptr ? inputs[k] : nullptr;
      // The side-chain channels follow the main ones at a distance of ChannelStride, and are
      // looked at only if there is a second input bus.
      const float* side = inputs != nullptr && InputBusCount > 1 ? inputs[ChannelStride + k] : nullptr;
      for (int32_t i = 0; i < n; ++i) {
        out[i] = (in != nullptr ? in[i] : 0.0f) + (side != nullptr ? 0.5f * side[i] : 0.0f);
      }
    }
  }
  void ProcessProgramChange(int32_t offset, double time, int32_t channel, int8_t program) override {
    // Recorded before the base class acts on it, in the order of arrival.
    programs.push_back(program);
    GainPlugin::ProcessProgramChange(offset, time, channel, program);
  }
  YSwitchParameter enabled;
  YChoiceParameter mode;
  std::vector<int> programs;
};

// One block of n samples through process(), as a host with a main input, a side-chain and one
// output gives it: pointers 0-1 the main input, 2-3 the side-chain, 4-5 the output.
inline void ProcessMainSideOut(IAudioProcessor* processor, float** pointers, int32 n, int32 mode,
                               IParameterChanges* changes = nullptr) {
  AudioBusBuffers buses[3] = {{2, 0, {pointers}}, {2, 0, {pointers + 2}}, {2, 0, {pointers + 4}}};
  // Zeroed, so the event lists and the process context are null unless a test sets them.
  ProcessData data{};
  data.processMode = mode;
  data.numSamples = n;
  data.numInputs = 2;
  data.numOutputs = 1;
  data.inputs = buses;
  // The output bus is the third entry of the same array, behind the two input buses.
  data.outputs = buses + 2;
  data.inputParameterChanges = changes;
  processor->process(data);
}

// Releases an adapter at the end of a scope.
struct AdapterHolder {
  explicit AdapterHolder(yvst3::YAudioPluginVST3Adapter* made) : adapter(made) {}
  // Terminates first, which lets go of the host context, then gives back the reference from
  // creation. Tests that call terminate themselves make it run twice, so the adapter has to bear a
  // second call. One adapter belongs in one holder, or it would be released twice.
  ~AdapterHolder() {
    if (adapter != nullptr) {
      adapter->terminate();
      adapter->release();
    }
  }
  yvst3::YAudioPluginVST3Adapter* operator->() const { return adapter; }
  yvst3::YAudioPluginVST3Adapter* adapter;
};

}  // namespace vst3test

namespace vst3test {

// A host handler that also offers context menus; the menu records its items and its popup.
class Menu final : public Counted<IContextMenu> {
 public:
  int32 getItemCount() override { return static_cast<int32>(items.size()); }
  tresult getItem(int32, IContextMenuItem&, IContextMenuTarget**) override { return kResultFalse; }
  // Items and targets share their index, so targets[0] carries out items[0]. The reference taken
  // here keeps the target usable after the popup, until ReleaseTargets.
  tresult addItem(const IContextMenuItem& item, IContextMenuTarget* target) override {
    items.push_back(item);
    target->addRef();
    targets.push_back(target);
    return kResultOk;
  }
  tresult removeItem(const IContextMenuItem&, IContextMenuTarget*) override { return kResultFalse; }
  // Returns at once with nothing chosen. The test picks the command later by calling the target
  // itself.
  tresult popup(int32 x, int32 y) override {
    popups.emplace_back(x, y);
    return kResultOk;
  }
  // Has to be called before the menu goes away, as nothing else gives these references back.
  void ReleaseTargets() {
    for (IContextMenuTarget* t : targets) t->release();
    targets.clear();
  }
  std::vector<IContextMenuItem> items;
  std::vector<IContextMenuTarget*> targets;
  std::vector<std::pair<int32, int32>> popups;
};

// Implements two interfaces, each with its own FUnknown part, which Counted with its single
// interface cannot serve.
class MenuHandler final : public IComponentHandler, public IComponentHandler3 {
 public:
  // The two interfaces sit at different addresses in the object, so each id needs its own cast.
  // FUnknown is answered with the IComponentHandler part each time, so the object has one
  // identity.
  tresult queryInterface(const TUID iid, void** obj) override {
    if (IsUid(iid, IComponentHandler3::iid)) {
      *obj = static_cast<IComponentHandler3*>(this);
      return kResultOk;
    }
    if (IsUid(iid, FUnknown::iid) || IsUid(iid, IComponentHandler::iid)) {
      *obj = static_cast<IComponentHandler*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  // A fixed count: the object lives on the test's stack, and a reference left over does not show
  // here, unlike in Handler.
  uint32 addRef() override { return 1; }
  uint32 release() override { return 1; }
  tresult beginEdit(ParamID) override { return kResultOk; }
  tresult performEdit(ParamID, ParamValue) override { return kResultOk; }
  tresult endEdit(ParamID) override { return kResultOk; }
  tresult restartComponent(int32) override { return kResultOk; }
  // Hands out the same member menu on each call, so items of a second menu would join those of the
  // first. A release that takes its count to 0 frees nothing. A call without a parameter is
  // recorded as kNoParamId.
  IContextMenu* createContextMenu(IPlugView* view, const ParamID* id) override {
    menuView = view;
    menuParameter = id != nullptr ? *id : kNoParamId;
    return &menu;
  }
  Menu menu;
  IPlugView* menuView = nullptr;
  ParamID menuParameter = kNoParamId;
};

}  // namespace vst3test

namespace vst3test {

// A host context that offers its run loop; the test fires the timers by hand.
class RunLoop final : public Counted<Linux::IRunLoop> {
 public:
  // Event handlers are accepted but not kept, so Fire reaches timers alone.
  tresult registerEventHandler(Linux::IEventHandler*, int) override { return kResultOk; }
  tresult unregisterEventHandler(Linux::IEventHandler*) override { return kResultOk; }
  tresult registerTimer(Linux::ITimerHandler* handler, uint64 ms) override {
    timers.push_back(handler);
    // Holds the period of the latest registration, not one per timer.
    period = ms;
    return kResultOk;
  }
  tresult unregisterTimer(Linux::ITimerHandler* handler) override {
    // Removes every entry of this handler, and answers kResultOk also if there was none.
    std::erase(timers, handler);
    return kResultOk;
  }
  void Fire() {
    // Walks over a copy, because a handler may register or unregister timers from within onTimer,
    // which would invalidate the iteration.
    for (Linux::ITimerHandler* t : std::vector<Linux::ITimerHandler*>(timers)) t->onTimer();
  }
  std::vector<Linux::ITimerHandler*> timers;
  uint64 period = 0;
};

}  // namespace vst3test
