/*
 * Stores and serves what a plug-in asks of its host through VST3 interfaces: state bytes,
 * parameter automation, events, edit notices and an editor frame. In MemoryStream reading and
 * writing share one position, so bytes just written have to be rewound before they are read back.
 * ParameterChanges finds or creates the ParamValueQueue of an ID and owns it until Clear.
 * PlugFrame passes resizing, descriptors and timers on to the editor window and holds a reference
 * to a handler while it is registered. Two free functions convert text between the interface's
 * UTF-16 and the host's byte strings.
 */
#include "vst3_host_objects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace host::vst3 {

tresult HostApplication::getName(String128 name) {
  if (name == nullptr) return kInvalidArgument;
  ToUtf16("Ombrivox command-line host", name, 128);
  return kResultOk;
}

tresult HostApplication::createInstance(TUID, TUID, void** obj) {
  // The caller gets a null pointer rather than an unset one, even if it ignores the result.
  if (obj != nullptr) *obj = nullptr;
  return kResultFalse;
}

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
  if (numBytesRead != nullptr) *numBytesRead = 0;
  if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) return kInvalidArgument;
  // A seek may have left the position past the end; the max turns that negative remainder into 0.
  // With 10 bytes stored and the position at 8, a request for 4 copies 2 and still returns
  // kResultOk, so a short read shows only in numBytesRead.
  const int64 available = std::max<int64>(0, static_cast<int64>(bytes_.size()) - position_);
  const int32 n = static_cast<int32>(std::min<int64>(numBytes, available));
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  if (numBytesRead != nullptr) *numBytesRead = n;
  return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
  if (numBytesWritten != nullptr) *numBytesWritten = 0;
  if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) return kInvalidArgument;
  const auto end = static_cast<std::size_t>(position_) + static_cast<std::size_t>(numBytes);
  // Writing inside the stored bytes overwrites them; writing past them grows the vector, and
  // resize fills a gap left by a seek with zeros. With 4 bytes stored and the position at 6,
  // writing 2 gives a size of 8 with bytes 4 and 5 zero.
  if (end > bytes_.size()) bytes_.resize(end);
  if (numBytes > 0)
    std::memcpy(bytes_.data() + position_, buffer, static_cast<std::size_t>(numBytes));
  position_ += numBytes;
  if (numBytesWritten != nullptr) *numBytesWritten = numBytes;
  return kResultOk;
}

tresult MemoryStream::seek(int64 pos, int32 mode, int64* result) {
  int64 base = 0;
  switch (mode) {
    case kIBSeekSet:
      base = 0;
      break;
    case kIBSeekCur:
      base = position_;
      break;
    case kIBSeekEnd:
      base = static_cast<int64>(bytes_.size());
      break;
    default:
      return kInvalidArgument;
  }
  // A position before the start, or so far beyond the end that it overflows, is refused.
  if ((pos < 0 && base + pos < 0) || (pos > 0 && base > std::numeric_limits<int32>::max() - pos)) {
    return kInvalidArgument;
  }
  // The position cannot be negative here, which read and write rely on when they add it to data().
  // It may lie past the end: a read there finds nothing, a write extends the stream.
  position_ = base + pos;
  if (result != nullptr) *result = position_;
  return kResultOk;
}

tresult MemoryStream::tell(int64* pos) {
  if (pos == nullptr) return kInvalidArgument;
  *pos = position_;
  return kResultOk;
}

tresult ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
  // For an index out of range both output arguments stay as they were, so the result has to be
  // checked before they are used.
  if (index < 0 || index >= static_cast<int32>(points_.size())) return kResultFalse;
  sampleOffset = points_[static_cast<std::size_t>(index)].offset;
  value = points_[static_cast<std::size_t>(index)].value;
  return kResultOk;
}

tresult ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index) {
  // Points stay in offset order; a second point at the same offset replaces the first.
  auto at = std::lower_bound(points_.begin(), points_.end(), sampleOffset,
                             [](const Point& p, int32 offset) { return p.offset < offset; });
  if (at != points_.end() && at->offset == sampleOffset) {
    at->value = value;
  } else {
    at = points_.insert(at, Point{sampleOffset, value});
  }
  // Taken from the iterator that insert returned, since inserting may move the storage. With
  // points at 0 and 64, adding one at 32 gives index 1 and shifts the point at 64 to index 2, so
  // an index given out earlier can go stale.
  index = static_cast<int32>(at - points_.begin());
  return kResultOk;
}

ParameterChanges::~ParameterChanges() { Clear(); }

IParamValueQueue* ParameterChanges::getParameterData(int32 index) {
  if (index < 0 || index >= static_cast<int32>(queues_.size())) return nullptr;
  return queues_[static_cast<std::size_t>(index)];
}

// An ID gets one queue at most, so points added for it from several places meet in a single
// ordered list. The returned queue still belongs to this object.
IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32& index) {
  for (std::size_t i = 0; i < queues_.size(); ++i) {
    if (queues_[i]->getParameterId() == id) {
      index = static_cast<int32>(i);
      return queues_[i];
    }
  }
  queues_.push_back(new ParamValueQueue(id));
  index = static_cast<int32>(queues_.size() - 1);
  return queues_.back();
}

void ParameterChanges::Clear() {
  // The queues' release only lowers a count and frees nothing, so they are deleted directly.
  // Pointers handed out by getParameterData or addParameterData dangle from here on.
  for (ParamValueQueue* queue : queues_) delete queue;
  queues_.clear();
}

tresult EventList::getEvent(int32 index, Event& e) {
  if (index < 0 || index >= static_cast<int32>(events_.size())) return kResultFalse;
  e = events_[static_cast<std::size_t>(index)];
  return kResultOk;
}

tresult EventList::addEvent(Event& e) {
  events_.push_back(e);
  return kResultOk;
}

std::string ToUtf8(const char16* text, std::size_t capacity) {
  std::string out;
  if (text == nullptr) return out;
  for (std::size_t i = 0; i < capacity && text[i] != 0; ++i) {
    uint32 c = text[i];
    // The capacity test comes before the look at text[i + 1], so a high surrogate in the last unit
    // reads nothing beyond the array. The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600,
    // written below as F0 9F 98 80.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < capacity && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // an unpaired surrogate
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes carry 5 and 6 bits: 0xE9 becomes C3 A9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Only ASCII is ever written this way (names the host chooses itself and parameter texts the
// user typed); other bytes become '?', which no plug-in misreads.
void ToUtf16(const std::string& text, char16* out, std::size_t capacity) {
  if (out == nullptr || capacity == 0) return;
  // One unit is kept for the closing zero: with a capacity of 128, at most 127 characters are
  // copied and the rest is cut off.
  std::size_t n = std::min(text.size(), capacity - 1);
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    out[i] = c < 0x80 ? static_cast<char16>(c) : u'?';
  }
  out[n] = 0;
}

// ---- the component handler's edits ----

tresult ComponentHandler::beginEdit(ParamID id) {
  if (logEdits) std::printf("begin edit %u\n", static_cast<unsigned>(id));
  // Flushing makes a line visible at once even when stdout is a pipe, which the C library buffers
  // in blocks.
  std::fflush(stdout);
  return kResultOk;
}

tresult ComponentHandler::performEdit(ParamID id, ParamValue value) {
  if (logEdits) std::printf("perform edit %u %.6f\n", static_cast<unsigned>(id), value);
  std::fflush(stdout);
  return kResultOk;
}

tresult ComponentHandler::endEdit(ParamID id) {
  if (logEdits) std::printf("end edit %u\n", static_cast<unsigned>(id));
  std::fflush(stdout);
  return kResultOk;
}

// ---- the editor's frame and run loop ----

tresult PlugFrame::queryInterface(const TUID interfaceId, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  // The two interface bases lie at different addresses inside the object, so the pointer is cast
  // to the requested base before it becomes a void*; storing plain this could call through the
  // wrong table.
  if (IsUid(interfaceId, FUnknown::iid) || IsUid(interfaceId, IPlugFrame::iid)) {
    *obj = static_cast<IPlugFrame*>(this);
  } else if (IsUid(interfaceId, Linux::IRunLoop::iid)) {
    *obj = static_cast<Linux::IRunLoop*>(this);
  } else {
    *obj = nullptr;
    return kNoInterface;
  }
  addRef();
  return kResultOk;
}

tresult PlugFrame::resizeView(IPlugView* view, ViewRect* newSize) {
  if (newSize == nullptr) return kInvalidArgument;
  const int width = newSize->right - newSize->left;
  const int height = newSize->bottom - newSize->top;
  // An empty or inverted rectangle is refused before the window or the view hears of it.
  if (width < 1 || height < 1) return kResultFalse;
  window.Resize(width, height);
  // As hosts do, the view is told the size it now has.
  if (view != nullptr) view->onSize(newSize);
  return kResultOk;
}

tresult PlugFrame::registerEventHandler(Linux::IEventHandler* handler, int fd) {
  if (handler == nullptr || fd < 0) return kInvalidArgument;
  // The callback below captures the bare pointer, so this reference keeps the handler alive while
  // the window may still call it.
  handler->addRef();
  window.AddDescriptor(handler, fd, [handler, fd] { handler->onFDIsSet(fd); });
  return kResultOk;
}

tresult PlugFrame::unregisterEventHandler(Linux::IEventHandler* handler) {
  if (handler == nullptr) return kInvalidArgument;
  // Whether anything was removed is read from the count. If it did not change, the handler was not
  // registered, and releasing it would drop a reference that was never taken here.
  const int before = window.DescriptorCount();
  window.RemoveDescriptor(handler);
  if (window.DescriptorCount() == before) return kResultFalse;
  handler->release();
  return kResultOk;
}

tresult PlugFrame::registerTimer(Linux::ITimerHandler* handler, uint64 milliseconds) {
  if (handler == nullptr || milliseconds == 0) return kInvalidArgument;
  handler->addRef();
  // The limit is applied in 64 bits, before the cast, so a huge interval cannot turn into a
  // negative int; 90000 ms becomes 60000.
  window.AddTimer(handler, static_cast<int>(std::min<uint64>(milliseconds, 60000)),
                  [handler] { handler->onTimer(); });
  return kResultOk;
}

tresult PlugFrame::unregisterTimer(Linux::ITimerHandler* handler) {
  if (handler == nullptr) return kInvalidArgument;
  const int before = window.TimerCount();
  window.RemoveTimer(handler);
  if (window.TimerCount() == before) return kResultFalse;
  handler->release();
  return kResultOk;
}

}  // namespace host::vst3
