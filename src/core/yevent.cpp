#include "core/yevent.h"

// ---- YEventReceiver ----

YEventReceiver::~YEventReceiver() { DisconnectAll(); }

void YEventReceiver::AddConnection(YEventBase* event) {
  YEventLock lock;
  for (YEventBase* listed : connections) {
    if (listed == event) return;
  }
  // The first connection makes room for three: the smallest heap block holds three pointers
  // as it holds one, and a receiver that joins two or three events (as most table rows do)
  // then grows its list once instead of at every event.
  if (connections.GetCapacity() == 0) connections.SetCapacity(3);
  connections.Add(event);
}

void YEventReceiver::RemoveConnection(YEventBase* event) {
  YEventLock lock;
  for (int32_t i = 0; i < connections.count; ++i) {
    if (connections[i] == event) {
      connections.RemoveAt(i, true, true);
      return;
    }
  }
}

void YEventReceiver::DisconnectAll() {
  if (connections.count == 0) return;
  YEventLock lock;
  while (connections.count > 0) {
    YEventBase* event = connections[0];
    event->RemoveHandlersOf(this);
    // RemoveHandlersOf has normally dropped the connection already; dropping it here as well
    // means every round shortens the list, whatever state the event was in.
    RemoveConnection(event);
  }
}

bool YEventReceiver::IsConnectedTo(const YEventBase* event) const {
  for (const YEventBase* listed : connections) {
    if (listed == event) return true;
  }
  return false;
}

// ---- YEventBase ----

YEventBase::~YEventBase() = default;

// ---- YEventQueue ----

YEventQueue::~YEventQueue() {
  // Leaves an empty list behind, so an event destroyed later still finds nothing to remove.
  entries.Clear(true, true);
}

void YEventQueue::Add(YEventBase* event) {
  YEventLock lock;
  entries.Add(event);
}

void YEventQueue::Remove(YEventBase* event) {
  YEventLock lock;
  for (int32_t i = entries.count - 1; i >= 0; --i) {
    if (entries[i] == event) entries.RemoveAt(i, true, false);
  }
}

void YEventQueue::ExecutePendingEvents() {
  if (const Feeder feed = feeder.load(std::memory_order_acquire)) feed();
  int32_t n;
  {
    YEventLock lock;
    n = entries.count;
  }
  for (; n > 0; --n) {
    YEventBase* event;
    {
      YEventLock lock;
      if (entries.count == 0) return;
      event = entries[0];
      entries.RemoveAt(0, true, false);
    }
    event->ExecutePendingEvent();
  }
}

int32_t YEventQueue::GetCount() const {
  YEventLock lock;
  return entries.count;
}

int32_t YEventQueue::CountOf(const YEventBase* event) const {
  YEventLock lock;
  int32_t found = 0;
  for (const YEventBase* listed : entries) {
    if (listed == event) ++found;
  }
  return found;
}

YEventQueue GlobalEventQueue;
