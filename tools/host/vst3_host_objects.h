#pragma once
// The objects a VST3 host hands to a plug-in: its application context, the component
// handler, a memory stream for states, the parameter-change lists of one process call and an
// event list. They belong to the host and outlive the plug-in instance, so their reference
// counts are kept for the plug-in's sake but never free them.
#include <atomic>
#include <string>
#include <vector>

#include "editor_window.h"
#include "vst3/controller.h"

namespace host::vst3 {

using namespace platform::vst3;

// FUnknown for an object the host owns: it answers its own interface and FUnknown.
template <class Interface>
class HostObject : public Interface {
 public:
  tresult queryInterface(const TUID interfaceId, void** obj) override {
    if (obj == nullptr) return kInvalidArgument;
    if (IsUid(interfaceId, FUnknown::iid) || IsUid(interfaceId, Interface::iid)) {
      *obj = static_cast<Interface*>(this);
      addRef();
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 addRef() override { return ++references_; }
  uint32 release() override { return --references_; }

 protected:
  ~HostObject() = default;

 private:
  std::atomic<uint32> references_{1};
};

class HostApplication final : public HostObject<IHostApplication> {
 public:
  tresult getName(String128 name) override;
  // The host makes no messages: processor and controller of a two-object plug-in are
  // connected directly.
  tresult createInstance(TUID cid, TUID iid, void** obj) override;
};

// With logEdits set (while an editor is open) every edit the plug-in reports is printed:
// "begin edit ID", "perform edit ID VALUE", "end edit ID".
class ComponentHandler final : public HostObject<IComponentHandler> {
 public:
  tresult beginEdit(ParamID id) override;
  tresult performEdit(ParamID id, ParamValue value) override;
  tresult endEdit(ParamID id) override;
  bool logEdits = false;
  tresult restartComponent(int32 flags) override {
    restartFlags |= flags;
    return kResultOk;
  }
  int32 restartFlags = 0;
};

class MemoryStream final : public HostObject<IBStream> {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override;
  tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
  tresult seek(int64 pos, int32 mode, int64* result) override;
  tresult tell(int64* pos) override;

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  void Rewind() { position_ = 0; }

 private:
  std::vector<uint8_t> bytes_;
  int64 position_ = 0;
};

class ParamValueQueue final : public HostObject<IParamValueQueue> {
 public:
  explicit ParamValueQueue(ParamID id) : id_(id) {}
  ParamID getParameterId() override { return id_; }
  int32 getPointCount() override { return static_cast<int32>(points_.size()); }
  tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) override;
  tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) override;

 private:
  struct Point {
    int32 offset;
    ParamValue value;
  };
  ParamID id_;
  std::vector<Point> points_;
};

class ParameterChanges final : public HostObject<IParameterChanges> {
 public:
  ParameterChanges() = default;
  ParameterChanges(const ParameterChanges&) = delete;
  ParameterChanges& operator=(const ParameterChanges&) = delete;
  ~ParameterChanges();
  int32 getParameterCount() override { return static_cast<int32>(queues_.size()); }
  IParamValueQueue* getParameterData(int32 index) override;
  IParamValueQueue* addParameterData(const ParamID& id, int32& index) override;
  void Clear();

 private:
  std::vector<ParamValueQueue*> queues_;
};

class EventList final : public HostObject<IEventList> {
 public:
  int32 getEventCount() override { return static_cast<int32>(events_.size()); }
  tresult getEvent(int32 index, Event& e) override;
  tresult addEvent(Event& e) override;
  void Clear() { events_.clear(); }

 private:
  std::vector<Event> events_;
};

// The frame of an editor view: it resizes the host's window, and it is the host's run loop,
// whose descriptors and timers the host's editor window runs.
class PlugFrame final : public IPlugFrame, public Linux::IRunLoop {
 public:
  explicit PlugFrame(EditorWindow& editorWindow) : window(editorWindow) {}
  tresult queryInterface(const TUID interfaceId, void** obj) override;
  uint32 addRef() override { return ++references_; }
  uint32 release() override { return --references_; }
  tresult resizeView(IPlugView* view, ViewRect* newSize) override;
  tresult registerEventHandler(Linux::IEventHandler* handler, int fd) override;
  tresult unregisterEventHandler(Linux::IEventHandler* handler) override;
  tresult registerTimer(Linux::ITimerHandler* handler, uint64 milliseconds) override;
  tresult unregisterTimer(Linux::ITimerHandler* handler) override;

 private:
  EditorWindow& window;
  std::atomic<uint32> references_{1};
};

// UTF-16 to UTF-8 for the texts a plug-in gives, up to the first zero or the capacity.
std::string ToUtf8(const char16* text, std::size_t capacity);
void ToUtf16(const std::string& text, char16* out, std::size_t capacity);

}  // namespace host::vst3
