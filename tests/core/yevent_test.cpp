#include "core/yevent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/ylock.h"
#include "text_util.h"

namespace {

using Log = std::vector<std::string>;

std::mutex g_reportMutex;
std::vector<std::string> g_reports;

void CaptureReport(const YString& text) {
  std::lock_guard<std::mutex> hold(g_reportMutex);
  g_reports.push_back(testutil::S(text));
}

void* Data(intptr_t n) { return reinterpret_cast<void*>(n); }
intptr_t Number(const void* data) { return reinterpret_cast<intptr_t>(data); }

YEventArgs Args(intptr_t n) {
  YEventArgs args;
  args.data = Data(n);
  return args;
}

class Listener : public YEventReceiver {
 public:
  Listener(Log* newLog, std::string newName) : log(newLog), name(std::move(newName)) {}

  void OnArgs(YEventArgs* args) {
    last = args;
    log->push_back(name + ":" + std::to_string(Number(args->data)));
  }
  void OnOther(YEventArgs* args) { log->push_back(name + ".other:" + std::to_string(Number(args->data))); }
  // Results of handlers are ignored.
  int OnCounted(YEventArgs*) {
    log->push_back(name + ".counted");
    return 42;
  }
  virtual void OnVirtual(YEventArgs*) { log->push_back(name + ".virtual"); }
  void ThrowYException(YEventArgs*) {
    log->push_back(name + ".throws");
    ::ThrowYException("handler failed");
  }
  void ThrowForeign(YEventArgs*) {
    log->push_back(name + ".throws");
    throw std::runtime_error("foreign");
  }

  Log* log;
  std::string name;
  YEventArgs* last = nullptr;
};

using ListenerMethod = void (Listener::*)(YEventArgs*);

class EventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(GetGlobalLock().IsLockingSwitchOn());
    {
      std::lock_guard<std::mutex> hold(g_reportMutex);
      g_reports.clear();
    }
    previous = SetSystemExceptionHook(&CaptureReport);
  }
  void TearDown() override {
    SetSystemExceptionHook(previous);
    GetGlobalLock().SetLockingSwitch(false);
  }
  static std::vector<std::string> Reports() {
    std::lock_guard<std::mutex> hold(g_reportMutex);
    return g_reports;
  }

  YSystemExceptionHook previous = nullptr;
  // Declared first so that it outlives the events of each test.
  YEventQueue queue;
  Log log;
};

TEST_F(EventTest, ExecuteImmediatelyCallsEveryHandlerInOrderWithTheCallersRecord) {
  YEvent<> event;
  Listener a(&log, "a"), b(&log, "b");
  YEventArgs args = Args(5);
  EXPECT_FALSE(event.ExecuteImmediately(&args));  // no handler returned normally

  event.AddHandler(&a, &Listener::OnArgs);
  event.AddHandler(&b, &Listener::OnArgs);
  event.AddHandler(&a, &Listener::OnCounted);
  event.AddHandler(&b, &Listener::OnVirtual);
  EXPECT_TRUE(event.ExecuteImmediately(&args));
  EXPECT_EQ(log, (Log{"a:5", "b:5", "a.counted", "b.virtual"}));
  EXPECT_EQ(a.last, &args);
  EXPECT_EQ(args.queue, nullptr);  // executing writes nothing into the record
  EXPECT_EQ(event.GetQueue(), nullptr);
  EXPECT_EQ(event.GetPendingCount(), 0);

  // A null receiver or method adds nothing.
  event.AddHandler(static_cast<Listener*>(nullptr), &Listener::OnArgs);
  event.AddHandler(&a, static_cast<ListenerMethod>(nullptr));
  EXPECT_EQ(event.GetHandlerCount(), 4);
}

// The handler sits in a class whose receiver base does not start the object, so calling it
// needs the receiver adjusted to the method's class.
struct Padding {
  virtual ~Padding() = default;
  int64_t filler[3] = {1, 2, 3};
};

class Mixed : public Padding, public Listener {
 public:
  Mixed(Log* newLog) : Listener(newLog, "mixed") {}
  void OnMixed(YEventArgs* args) { log->push_back(name + ".mixed:" + std::to_string(Number(args->data) + filler[2])); }
};

TEST_F(EventTest, HandlersOfDerivedAndBaseClassesReachTheirObject) {
  YEvent<> event;
  Mixed mixed(&log);
  event.AddHandler(&mixed, &Mixed::OnMixed);
  event.AddHandler(&mixed, &Listener::OnArgs);
  event.AddHandler(&mixed, &Listener::OnVirtual);
  YEventArgs args = Args(1);
  EXPECT_TRUE(event.ExecuteImmediately(&args));
  EXPECT_EQ(log, (Log{"mixed.mixed:4", "mixed:1", "mixed.virtual"}));
  EXPECT_TRUE(mixed.IsConnectedTo(&event));
  EXPECT_EQ(event.GetHandler(0).receiver, static_cast<YEventReceiver*>(&mixed));
}

TEST_F(EventTest, AnEventGivesBackEveryHandlerAsItWasMade) {
  // Kept as receiver, object offset and a number for the method: the round trip must give
  // the same receiver, object, method bytes and invoker, for base and derived methods, with
  // the object before or at the receiver, and for many receivers on one method.
  YEvent<> event;
  Mixed mixed(&log);
  std::vector<std::unique_ptr<Listener>> many;
  std::vector<YEventHandler> made;
  auto add = [&](YEventHandler handler) {
    made.push_back(handler);
    event.AddHandler(handler);
  };
  add(YEventHandler::Make<YEventArgs>(&mixed, &Mixed::OnMixed));
  add(YEventHandler::Make<YEventArgs>(&mixed, &Listener::OnVirtual));
  for (int32_t i = 0; i < 40; ++i) {
    many.push_back(std::make_unique<Listener>(&log, "l" + std::to_string(i)));
    add(YEventHandler::Make<YEventArgs>(many.back().get(), i % 3 == 0 ? &Listener::OnOther : &Listener::OnArgs));
    if (i % 5 == 0) add(YEventHandler::Make<YEventArgs>(many.back().get(), &Listener::OnCounted));
  }
  ASSERT_EQ(event.GetHandlerCount(), static_cast<int32_t>(made.size()));
  for (int32_t i = 0; i < event.GetHandlerCount(); ++i) {
    const YEventHandler back = event.GetHandler(i);
    EXPECT_TRUE(back.IsSameAs(made[static_cast<std::size_t>(i)])) << i;
    EXPECT_EQ(back.object, made[static_cast<std::size_t>(i)].object) << i;
  }
  YEventArgs args = Args(2);
  EXPECT_TRUE(event.ExecuteImmediately(&args));
  EXPECT_EQ(log[0], "mixed.mixed:5");
  EXPECT_EQ(log[1], "mixed.virtual");
  EXPECT_EQ(log[2], "l0.other:2");
  EXPECT_EQ(log[3], "l0.counted");
  EXPECT_EQ(log[4], "l1:2");
  EXPECT_EQ(log.size(), made.size());
}

// A method numbered once and added for many receivers (a table build's way) gives the very
// handlers AddHandler gives: the same receiver, object, method and invoker, in the same
// order among handlers added either way, each receiver connected, and each removed with its
// receiver. Also for a method of a class whose receiver base does not start the object, and
// under the event lock held by the caller, with the locking switch on or off.
TEST_F(EventTest, NumberedHandlersAreTheHandlersAddHandlerAdds) {
  const auto onArgs = YEvent<>::NumberMethod(&Listener::OnArgs);
  const auto onMixed = YEvent<>::NumberMethod(&Mixed::OnMixed);
  const auto onCounted = YEvent<>::NumberMethod(&Listener::OnCounted);
  // A null method numbers as none, and adds nothing.
  const auto none = YEvent<>::NumberMethod(static_cast<ListenerMethod>(nullptr));
  for (const bool locking : {false, true}) {
    // 'n' a numbered add, 'h' an AddHandler, of a plain listener or a mixed one ('N', 'H');
    // 'c' a numbered add of a method with a result.
    for (const std::string added : {"n", "nn", "hnh", "NnHn", "nnnnnc", "Nnnnnnnnn"}) {
      SCOPED_TRACE(testing::Message() << locking << added);
      GetGlobalLock().SetLockingSwitch(locking);
      log.clear();
      YEvent<> event;
      std::vector<std::unique_ptr<Listener>> listeners;
      std::vector<std::unique_ptr<Mixed>> mixed;
      std::vector<YEventHandler> made;
      std::vector<YEventReceiver*> receivers;
      Log expected;
      {
        YEventLock held;
        for (const char kind : added) {
          if (kind == 'N' || kind == 'H') {
            mixed.push_back(std::make_unique<Mixed>(&log));
            Mixed* m = mixed.back().get();
            made.push_back(YEventHandler::Make<YEventArgs>(m, &Mixed::OnMixed));
            if (kind == 'N') event.AddNumberedHandler(m, onMixed);
            if (kind == 'H') event.AddHandler(m, &Mixed::OnMixed);
            event.AddNumberedHandler(m, none);
            receivers.push_back(m);
            expected.push_back("mixed.mixed:4");
            continue;
          }
          listeners.push_back(std::make_unique<Listener>(&log, "l" + std::to_string(listeners.size())));
          Listener* l = listeners.back().get();
          if (kind == 'c') {
            made.push_back(YEventHandler::Make<YEventArgs>(l, &Listener::OnCounted));
            event.AddNumberedHandler(l, onCounted);
            expected.push_back(l->name + ".counted");
          } else {
            made.push_back(YEventHandler::Make<YEventArgs>(l, &Listener::OnArgs));
            if (kind == 'n') event.AddNumberedHandler(l, onArgs);
            if (kind == 'h') event.AddHandler(l, &Listener::OnArgs);
            expected.push_back(l->name + ":1");
          }
          event.AddNumberedHandler(static_cast<Listener*>(nullptr), onArgs);
          receivers.push_back(l);
        }
      }
      ASSERT_EQ(event.GetHandlerCount(), static_cast<int32_t>(made.size()));
      for (int32_t i = 0; i < event.GetHandlerCount(); ++i) {
        const YEventHandler back = event.GetHandler(i);
        EXPECT_TRUE(back.IsSameAs(made[static_cast<std::size_t>(i)])) << i;
        EXPECT_EQ(back.object, made[static_cast<std::size_t>(i)].object) << i;
        EXPECT_TRUE(receivers[static_cast<std::size_t>(i)]->IsConnectedTo(&event)) << i;
      }
      YEventArgs args = Args(1);
      EXPECT_TRUE(event.ExecuteImmediately(&args));
      EXPECT_EQ(log, expected);
      for (YEventReceiver* r : receivers) {
        event.RemoveHandlersOf(r);
        EXPECT_FALSE(r->IsConnectedTo(&event));
      }
      EXPECT_EQ(event.GetHandlerCount(), 0);
    }
  }
}

// A caller that holds the lock and keeps its own note of the connection removes a receiver's
// handlers without the call back: every handler of that receiver goes, from the word or from
// the lists, the others keep their order, and the receiver's own list is left to the caller.
TEST_F(EventTest, HandlersRemovedUnderAHeldLockLeaveTheConnectionToTheCaller) {
  for (const std::string added : {"a", "ab", "aba", "bab", "abbba"}) {
    SCOPED_TRACE(added);
    log.clear();
    YEvent<> event;
    Listener a(&log, "a"), b(&log, "b");
    Log expected;
    for (const char kind : added) {
      event.AddHandler(kind == 'a' ? &a : &b, &Listener::OnArgs);
      if (kind == 'b') expected.push_back("b:1");
    }
    {
      YEventLock held;
      event.RemoveHandlersOfHeld(&a);
      event.RemoveHandlersOfHeld(static_cast<YEventReceiver*>(nullptr));
    }
    EXPECT_EQ(event.GetHandlerCount(), static_cast<int32_t>(expected.size()));
    EXPECT_TRUE(a.IsConnectedTo(&event));
    a.RemoveConnection(&event);
    EXPECT_FALSE(a.IsConnectedTo(&event));
    YEventArgs args = Args(1);
    EXPECT_EQ(event.ExecuteImmediately(&args), !expected.empty());
    EXPECT_EQ(log, expected);
  }
}

// A caller that notes the connection itself (a table row's bits) adds a numbered handler
// without the receiver's call back: after handlers added the usual way (none, one in the word,
// several in the lists, a reserved room), the handler comes last, runs in its turn and is
// removed as any other, while the receiver lists no connection to the event.
TEST_F(EventTest, NotedHandlersAreAddedWithoutTheReceiversCallBack) {
  const auto onArgs = YEvent<>::NumberMethod(&Listener::OnArgs);
  for (const bool locking : {false, true}) {
    for (const std::string before : {"", "a", "ab", "r", "rab"}) {
      SCOPED_TRACE(testing::Message() << locking << before);
      GetGlobalLock().SetLockingSwitch(locking);
      log.clear();
      YEvent<> event;
      Listener a(&log, "a"), b(&log, "b"), noted(&log, "n");
      Log expected;
      for (const char kind : before) {
        if (kind == 'r') {
          event.ReserveHandlers(4);
          continue;
        }
        event.AddHandler(kind == 'a' ? &a : &b, &Listener::OnArgs);
        expected.push_back(std::string(1, kind) + ":1");
      }
      const int32_t count = event.GetHandlerCount();
      {
        YEventLock held;
        event.AddNumberedHandlerNoted(&noted, onArgs);
        event.AddNumberedHandlerNoted(static_cast<Listener*>(nullptr), onArgs);
      }
      expected.push_back("n:1");
      ASSERT_EQ(event.GetHandlerCount(), count + 1);
      EXPECT_TRUE(event.GetHandler(count).IsSameAs(YEventHandler::Make<YEventArgs>(&noted, &Listener::OnArgs)));
      EXPECT_FALSE(noted.IsConnectedTo(&event));
      for (const char kind : before) {
        if (kind != 'r') EXPECT_TRUE((kind == 'a' ? a : b).IsConnectedTo(&event));
      }
      YEventArgs args = Args(1);
      EXPECT_TRUE(event.ExecuteImmediately(&args));
      EXPECT_EQ(log, expected);
      {
        YEventLock held;
        event.RemoveHandlersOfHeld(&noted);
      }
      EXPECT_EQ(event.GetHandlerCount(), count);
      log.clear();
      expected.pop_back();
      event.ExecuteImmediately(&args);
      EXPECT_EQ(log, expected);
    }
  }
}

TEST_F(EventTest, ThrowingHandlersDoNotStopTheOthers) {
  struct Case {
    std::vector<ListenerMethod> handlers;
    bool result;
    size_t foreign;
  };
  const Case cases[] = {
      {{&Listener::ThrowYException, &Listener::OnArgs}, true, 0},
      {{&Listener::ThrowForeign, &Listener::OnArgs}, true, 1},
      {{&Listener::ThrowYException}, false, 0},
      {{&Listener::ThrowForeign}, false, 1},
      {{&Listener::OnArgs, &Listener::ThrowForeign, &Listener::ThrowYException, &Listener::OnArgs},
       true, 1},
  };
  for (const Case& c : cases) {
    for (bool posted : {false, true}) {
      SCOPED_TRACE(std::to_string(c.handlers.size()) + " handlers, posted " + std::to_string(posted));
      log.clear();
      {
        std::lock_guard<std::mutex> hold(g_reportMutex);
        g_reports.clear();
      }
      YEvent<> event;
      Listener a(&log, "a");
      Log expected;
      for (ListenerMethod method : c.handlers) {
        event.AddHandler(&a, method);
        expected.push_back(method == &Listener::OnArgs ? "a:3" : "a.throws");
      }
      YEventArgs args = Args(3);
      std::string operation;
      if (posted) {
        ASSERT_TRUE(event.Post(&queue, &args));
        queue.ExecutePendingEvents();
        operation = "YEvent::ExecutePendingEvent";
      } else {
        EXPECT_EQ(event.ExecuteImmediately(&args), c.result);
        operation = "YEvent::ExecuteImmediately";
      }
      EXPECT_EQ(log, expected);
      EXPECT_EQ(Reports(), std::vector<std::string>(c.foreign, "SYSTEM EXCEPTION! " + operation));
    }
  }
}

TEST_F(EventTest, PostWithoutHandlerQueuesNothing) {
  YEvent<> event;
  YEventArgs args = Args(1);
  EXPECT_FALSE(event.Post(&queue, &args));
  EXPECT_EQ(queue.GetCount(), 0);
  EXPECT_EQ(event.GetPendingCount(), 0);
  EXPECT_EQ(event.GetQueue(), nullptr);
  EXPECT_EQ(args.queue, nullptr);

  Listener a(&log, "a");
  event.AddHandler(&a, &Listener::OnArgs);
  EXPECT_FALSE(event.Post(nullptr, &args));
  EXPECT_FALSE(event.Post(&queue, nullptr));
  EXPECT_EQ(queue.GetCount(), 0);
  event.ExecutePendingEvent();  // nothing pending: nothing called
  EXPECT_TRUE(log.empty());
}

TEST_F(EventTest, PostedArgumentsArriveInPostingOrderDuringOneDrain) {
  YEvent<> first, second;
  Listener a(&log, "a"), b(&log, "b");
  first.AddHandler(&a, &Listener::OnArgs);
  first.AddHandler(&b, &Listener::OnArgs);
  second.AddHandler(&b, &Listener::OnOther);

  YEventArgs args = Args(1);
  ASSERT_TRUE(first.Post(&queue, &args));
  EXPECT_EQ(args.queue, &queue);  // written into the caller's record
  EXPECT_EQ(first.GetQueue(), &queue);
  args.data = Data(2);
  ASSERT_TRUE(second.Post(&queue, &args));
  args.data = Data(3);
  ASSERT_TRUE(first.Post(&queue, &args));
  args.data = Data(4);
  ASSERT_TRUE(first.Post(&queue, &args));
  args.data = Data(99);  // the queued copies are not the caller's record
  EXPECT_EQ(queue.GetCount(), 4);
  EXPECT_EQ(queue.CountOf(&first), 3);
  EXPECT_EQ(first.GetPendingCount(), 3);
  EXPECT_EQ(first.GetPendingCapacity(), 4);  // 1, then 2, 4

  queue.ExecutePendingEvents();
  EXPECT_EQ(log, (Log{"a:1", "b:1", "b.other:2", "a:3", "b:3", "a:4", "b:4"}));
  EXPECT_NE(a.last, &args);
  EXPECT_EQ(queue.GetCount(), 0);
  EXPECT_EQ(first.GetPendingCount(), 0);

  log.clear();
  queue.ExecutePendingEvents();
  EXPECT_TRUE(log.empty());
}

// A host's run loop, an editor's timer and the event drive all drain the one queue: their
// handlers settle the same plug-in, so they must never run side by side. A drain that meets
// another gives up rather than wait for good (the other's handlers may need its locks); the
// draining thread itself may drain again from inside a handler.
TEST_F(EventTest, HandlersOfOneQueueRunOnOneThreadAtATime) {
  struct Holder : YEventReceiver {
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    YEventQueue* queue = nullptr;
    bool nested = false;
    void OnHold(YEventArgs*) {
      nested = queue->ExecutePendingEvents();
      inside.store(true);
      while (!release.load()) std::this_thread::yield();
    }
  } holder;
  holder.queue = &queue;
  YEvent<> held, later;
  Listener b(&log, "b");
  held.AddHandler(&holder, &Holder::OnHold);
  later.AddHandler(&b, &Listener::OnArgs);
  YEventArgs args = Args(1);
  ASSERT_TRUE(held.Post(&queue, &args));
  bool drained = false;
  std::thread drain([&] { drained = queue.ExecutePendingEvents(); });
  while (!holder.inside.load()) std::this_thread::yield();
  args.data = Data(2);
  ASSERT_TRUE(later.Post(&queue, &args));
  // The other thread holds the drain until this call has returned.
  EXPECT_FALSE(queue.ExecutePendingEvents());
  EXPECT_EQ(queue.GetCount(), 1);
  holder.release.store(true);
  drain.join();
  EXPECT_TRUE(drained);
  EXPECT_TRUE(holder.nested);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(queue.ExecutePendingEvents());
  EXPECT_EQ(log, (Log{"b:2"}));
}

TEST_F(EventTest, AnEventMakesItsListsAtItsFirstHandlerAndKeepsThemUntilItGoes) {
  YEvent<> event;
  Listener a(&log, "a");
  // Without a handler every operation finds nothing and makes nothing.
  YEventArgs args = Args(1);
  EXPECT_FALSE(event.ExecuteImmediately(&args));
  EXPECT_FALSE(event.Post(&queue, &args));
  EXPECT_FALSE(event.PostIfNonePending(&queue, &args));
  event.ExecutePendingEvent();
  event.CancelPending();
  event.RemoveHandlersOf(&a);
  event.AddHandler(static_cast<Listener*>(nullptr), &Listener::OnArgs);  // adds nothing
  event.AddHandler(&a, static_cast<ListenerMethod>(nullptr));
  EXPECT_FALSE(event.HasLists());
  EXPECT_EQ(event.GetHandlerCount(), 0);
  EXPECT_EQ(event.GetPendingCapacity(), 0);
  EXPECT_EQ(event.GetQueue(), nullptr);
  EXPECT_EQ(queue.GetCount(), 0);
  EXPECT_TRUE(a.GetConnections().IsEmpty());

  event.AddHandler(&a, &Listener::OnArgs);
  EXPECT_TRUE(event.HasLists());
  EXPECT_TRUE(a.IsConnectedTo(&event));
  // Run at once only, it has no room for posts yet and no queue.
  EXPECT_TRUE(event.ExecuteImmediately(&args));
  event.CancelPending();
  event.ExecutePendingEvent();
  EXPECT_EQ(log, (Log{"a:1"}));
  EXPECT_EQ(event.GetPendingCapacity(), 0);
  EXPECT_EQ(event.GetQueue(), nullptr);
  log.clear();
  ASSERT_TRUE(event.Post(&queue, &args));
  EXPECT_EQ(event.GetPendingCapacity(), 1);
  EXPECT_EQ(event.GetQueue(), &queue);
  // Without its handlers the event keeps its lists and takes no post.
  event.RemoveHandlersOf(&a);
  EXPECT_TRUE(event.HasLists());
  EXPECT_FALSE(a.IsConnectedTo(&event));
  queue.ExecutePendingEvents();
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(event.Post(&queue, &args));
  EXPECT_EQ(event.GetQueue(), &queue);  // the last post's queue is still known
  // A second handler and a third: the list grows past its one inline entry.
  event.AddHandler(&a, &Listener::OnArgs);
  event.AddHandler(&a, &Listener::OnOther);
  event.AddUniqueHandler(&a, &Listener::OnArgs);
  EXPECT_EQ(event.GetHandlerCount(), 2);
  args.data = Data(2);
  ASSERT_TRUE(event.Post(&queue, &args));
  queue.ExecutePendingEvents();
  EXPECT_EQ(log, (Log{"a:2", "a.other:2"}));
  EXPECT_EQ(event.GetPendingCapacity(), 1);  // the delivered copy's slot stays
}

// Posts to another event (and once more to its own) from inside a handler.
class Reposter : public YEventReceiver {
 public:
  void OnArgs(YEventArgs* args) {
    log->push_back("reposter:" + std::to_string(Number(args->data)));
    YEventArgs next = Args(Number(args->data) + 10);
    if (Number(args->data) < 10) {
      own->Post(args->queue, &next);
      other->Post(args->queue, &next);
    }
  }
  Log* log;
  YEvent<>* own;
  YEvent<>* other;
};

TEST_F(EventTest, ArgumentsPostedByHandlersWaitForTheNextDrain) {
  YEvent<> own, other;
  Listener a(&log, "a");
  Reposter reposter;
  reposter.log = &log;
  reposter.own = &own;
  reposter.other = &other;
  own.AddHandler(&reposter, &Reposter::OnArgs);
  other.AddHandler(&a, &Listener::OnArgs);

  YEventArgs args = Args(1);
  ASSERT_TRUE(own.Post(&queue, &args));
  queue.ExecutePendingEvents();
  EXPECT_EQ(log, (Log{"reposter:1"}));
  EXPECT_EQ(queue.GetCount(), 2);
  queue.ExecutePendingEvents();
  EXPECT_EQ(log, (Log{"reposter:1", "reposter:11", "a:11"}));
}

TEST_F(EventTest, CancelPendingRemovesEveryEntryOfTheEvent) {
  YEvent<> cancelled, kept;
  Listener a(&log, "a");
  cancelled.AddHandler(&a, &Listener::OnArgs);
  kept.AddHandler(&a, &Listener::OnOther);
  YEventArgs args = Args(1);
  cancelled.CancelPending();  // nothing pending: nothing happens
  ASSERT_TRUE(cancelled.Post(&queue, &args));
  ASSERT_TRUE(kept.Post(&queue, &args));
  ASSERT_TRUE(cancelled.Post(&queue, &args));

  cancelled.CancelPending();
  EXPECT_EQ(cancelled.GetPendingCount(), 0);
  EXPECT_EQ(cancelled.GetPendingCapacity(), 2);  // the storage stays
  EXPECT_EQ(queue.GetCount(), 1);
  EXPECT_EQ(queue.CountOf(&cancelled), 0);
  queue.ExecutePendingEvents();
  EXPECT_EQ(log, (Log{"a.other:1"}));

  // Posting again after a cancel delivers normally.
  log.clear();
  ASSERT_TRUE(cancelled.Post(&queue, &args));
  queue.ExecutePendingEvents();
  EXPECT_EQ(log, (Log{"a:1"}));
}

TEST_F(EventTest, DestroyingAReceiverLeavesEveryEventItWasConnectedTo) {
  YEvent<> first, second;
  auto doomed = std::make_unique<Listener>(&log, "doomed");
  Listener kept(&log, "kept");
  first.AddHandler(doomed.get(), &Listener::OnArgs);
  first.AddHandler(&kept, &Listener::OnArgs);
  first.AddHandler(doomed.get(), &Listener::OnOther);
  second.AddHandler(doomed.get(), &Listener::OnArgs);
  EXPECT_EQ(doomed->GetConnections().GetCount(), 2);  // each event once

  YEventArgs args = Args(7);
  ASSERT_TRUE(first.Post(&queue, &args));  // pending while the receiver goes
  doomed.reset();
  EXPECT_EQ(first.GetHandlerCount(), 1);
  EXPECT_EQ(second.GetHandlerCount(), 0);
  EXPECT_TRUE(kept.IsConnectedTo(&first));

  queue.ExecutePendingEvents();
  EXPECT_TRUE(first.ExecuteImmediately(&args));
  EXPECT_FALSE(second.ExecuteImmediately(&args));
  EXPECT_EQ(log, (Log{"kept:7", "kept:7"}));
  EXPECT_FALSE(second.Post(&queue, &args));
}

TEST_F(EventTest, DisconnectAllEmptiesTheConnectionsEvenWithoutHandlersBehindThem) {
  YEvent<> first, second;
  Listener a(&log, "a"), b(&log, "b");
  first.AddHandler(&a, &Listener::OnArgs);
  first.AddHandler(&b, &Listener::OnArgs);
  second.AddHandler(&a, &Listener::OnArgs);
  // A connection with no handler behind it must not keep DisconnectAll going round.
  YEvent<> stray;
  a.AddConnection(&stray);
  a.AddConnection(&stray);
  EXPECT_EQ(a.GetConnections().GetCount(), 3);

  a.DisconnectAll();
  EXPECT_EQ(a.GetConnections().GetCount(), 0);
  EXPECT_EQ(first.GetHandlerCount(), 1);
  EXPECT_EQ(second.GetHandlerCount(), 0);
  a.RemoveConnection(&first);  // not listed: nothing happens
  EXPECT_TRUE(b.IsConnectedTo(&first));
}

// The connection list grows past its first block and keeps its order through removals from
// its front, middle and end, down to none.
TEST_F(EventTest, ConnectionsKeepTheirOrderAsTheListGrowsAndShrinks) {
  constexpr int32_t kEvents = 9;
  YEvent<> events[kEvents];
  auto* a = new Listener(&log, "a");
  for (YEvent<>& event : events) event.AddHandler(a, &Listener::OnArgs);
  events[4].AddHandler(a, &Listener::OnOther);  // a second handler: still listed once
  ASSERT_EQ(a->GetConnections().GetCount(), kEvents);
  for (int32_t i = 0; i < kEvents; ++i) EXPECT_EQ(a->GetConnections()[i], &events[i]);

  struct Case {
    int32_t removed;
    std::vector<int32_t> left;
  };
  const Case cases[] = {
      {0, {1, 2, 3, 4, 5, 6, 7, 8}},
      {8, {1, 2, 3, 4, 5, 6, 7}},
      {4, {1, 2, 3, 5, 6, 7}},
      {2, {1, 3, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    events[c.removed].RemoveHandlersOf(a);
    EXPECT_FALSE(a->IsConnectedTo(&events[c.removed]));
    ASSERT_EQ(a->GetConnections().GetCount(), static_cast<int32_t>(c.left.size()));
    int32_t k = 0;
    for (YEventBase* listed : a->GetConnections()) EXPECT_EQ(listed, &events[c.left[k++]]);
  }
  // Going, the receiver leaves the events that still hold it.
  delete a;
  for (const YEvent<>& event : events) EXPECT_EQ(event.GetHandlerCount(), 0);
  Listener b(&log, "b");
  EXPECT_TRUE(b.GetConnections().IsEmpty());
  EXPECT_EQ(b.GetConnections().begin(), b.GetConnections().end());
}

// An event that is also the receiver of another event's handler.
class RelayEvent : public YEvent<> {
 public:
  void Relay(YEventArgs* args) { ExecuteImmediately(args); }
};

TEST_F(EventTest, DestroyingAnEventRemovesItsQueueEntriesAndConnections) {
  YEvent<> source, kept;
  Listener a(&log, "a");
  auto doomed = std::make_unique<YEvent<>>();
  auto relay = std::make_unique<RelayEvent>();
  doomed->AddHandler(&a, &Listener::OnArgs);
  kept.AddHandler(&a, &Listener::OnOther);
  relay->AddHandler(&a, &Listener::OnCounted);
  source.AddHandler(relay.get(), &RelayEvent::Relay);

  YEventArgs args = Args(2);
  EXPECT_TRUE(source.ExecuteImmediately(&args));
  EXPECT_EQ(log, (Log{"a.counted"}));
  // A receiver that holds no handler of its own and is never posted keeps its connection too.
  auto bare = std::make_unique<RelayEvent>();
  source.AddHandler(bare.get(), &RelayEvent::Relay);
  EXPECT_TRUE(bare->IsConnectedTo(&source));
  EXPECT_EQ(bare->GetConnections().GetCount(), 1);
  EXPECT_EQ(bare->GetPendingCount(), 0);

  ASSERT_TRUE(doomed->Post(&queue, &args));
  ASSERT_TRUE(kept.Post(&queue, &args));
  ASSERT_TRUE(doomed->Post(&queue, &args));
  ASSERT_TRUE(relay->Post(&queue, &args));
  EXPECT_EQ(queue.GetCount(), 4);
  doomed.reset();
  relay.reset();
  bare.reset();
  EXPECT_EQ(queue.GetCount(), 1);
  EXPECT_EQ(a.GetConnections().GetCount(), 1);
  EXPECT_TRUE(a.IsConnectedTo(&kept));
  EXPECT_EQ(source.GetHandlerCount(), 0);  // the relays left as receivers too

  log.clear();
  queue.ExecutePendingEvents();
  EXPECT_EQ(log, (Log{"a.other:2"}));
}

// An event's only handler lies in the event's own word until something needs the lists: a
// second handler, room asked for, a post, or the event becoming a receiver itself. Each way
// keeps the handler first, connected and called, and either side may go first afterwards.
TEST_F(EventTest, ALoneHandlerKeepsItsPlaceWhenTheEventMakesItsLists) {
  enum class Way { kNone, kSecondHandler, kReserve, kPost, kReceiver };
  for (const Way way : {Way::kNone, Way::kSecondHandler, Way::kReserve, Way::kPost, Way::kReceiver}) {
    for (const bool receiverFirst : {false, true}) {
      SCOPED_TRACE(static_cast<int>(way) * 2 + (receiverFirst ? 1 : 0));
      log.clear();
      YEvent<> source;
      auto a = std::make_unique<Listener>(&log, "a");
      Listener b(&log, "b");
      auto event = std::make_unique<RelayEvent>();
      event->AddHandler(a.get(), &Listener::OnArgs);
      EXPECT_TRUE(event->HasLists());
      EXPECT_TRUE(a->IsConnectedTo(event.get()));
      YEventArgs args = Args(3);
      Log expected{"a:3"};
      switch (way) {
        case Way::kNone:
          break;
        case Way::kSecondHandler:
          event->AddHandler(&b, &Listener::OnOther);
          expected.push_back("b.other:3");
          break;
        case Way::kReserve:
          event->ReserveHandlers(8);
          break;
        case Way::kPost:
          ASSERT_TRUE(event->Post(&queue, &args));
          EXPECT_EQ(event->GetPendingCount(), 1);
          queue.ExecutePendingEvents();
          EXPECT_EQ(log, (Log{"a:3"}));
          log.clear();
          break;
        case Way::kReceiver:
          source.AddHandler(event.get(), &RelayEvent::Relay);
          EXPECT_TRUE(event->IsConnectedTo(&source));
          break;
      }
      ASSERT_EQ(event->GetHandlerCount(), static_cast<int32_t>(expected.size()));
      EXPECT_EQ(event->GetHandler(0).receiver, static_cast<YEventReceiver*>(a.get()));
      EXPECT_TRUE(way == Way::kReceiver ? source.ExecuteImmediately(&args) : event->ExecuteImmediately(&args));
      EXPECT_EQ(log, expected);
      if (receiverFirst) {
        a.reset();
        EXPECT_EQ(event->GetHandlerCount(), static_cast<int32_t>(expected.size()) - 1);
        // Without its handler the event still has had one.
        EXPECT_TRUE(event->HasLists());
        event.reset();
      } else {
        event.reset();
        EXPECT_TRUE(a->GetConnections().IsEmpty());
      }
      EXPECT_TRUE(b.GetConnections().IsEmpty());
      EXPECT_EQ(source.GetHandlerCount(), 0);
      EXPECT_EQ(queue.GetCount(), 0);
    }
  }
}

// A list made for several handlers keeps them a word each while they fit that form; one
// whose object lies apart from its receiver, or one past the room, moves them all into a
// block of whole slots, and the room is used again once the block has emptied.
TEST_F(EventTest, HandlersOfEveryFormKeepTheirOrderInTheRoomAndInTheBlockAfterIt) {
  struct Case {
    int32_t reserve;
    // 'l' a plain listener, 'm' a receiver whose handler's object lies apart from it.
    std::string added;
  };
  const Case cases[] = {{3, "lll"}, {3, "llll"}, {4, "llml"}, {2, "ml"}, {6, "lllllll"}, {2, "lm"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.added);
    log.clear();
    YEvent<> event;
    std::vector<std::unique_ptr<Listener>> listeners;
    std::vector<std::unique_ptr<Mixed>> mixed;
    Log expected;
    event.ReserveHandlers(c.reserve);
    for (const char kind : c.added) {
      if (kind == 'm') {
        mixed.push_back(std::make_unique<Mixed>(&log));
        event.AddHandler(mixed.back().get(), &Mixed::OnMixed);
        expected.push_back("mixed.mixed:4");
      } else {
        listeners.push_back(std::make_unique<Listener>(&log, "l" + std::to_string(listeners.size())));
        event.AddHandler(listeners.back().get(), &Listener::OnArgs);
        expected.push_back(listeners.back()->name + ":1");
      }
    }
    ASSERT_EQ(event.GetHandlerCount(), static_cast<int32_t>(c.added.size()));
    YEventArgs args = Args(1);
    EXPECT_TRUE(event.ExecuteImmediately(&args));
    EXPECT_EQ(log, expected);
    // Every receiver leaves, the first one first; then the list takes handlers again.
    for (auto& l : listeners) event.RemoveHandlersOf(l.get());
    for (auto& m : mixed) event.RemoveHandlersOf(m.get());
    EXPECT_EQ(event.GetHandlerCount(), 0);
    EXPECT_FALSE(event.ExecuteImmediately(&args));
    log.clear();
    for (auto& l : listeners) event.AddHandler(l.get(), &Listener::OnOther);
    ASSERT_EQ(event.GetHandlerCount(), static_cast<int32_t>(listeners.size()));
    EXPECT_EQ(event.ExecuteImmediately(&args), !listeners.empty());
    ASSERT_EQ(log.size(), listeners.size());
    for (std::size_t i = 0; i < listeners.size(); ++i) EXPECT_EQ(log[i], listeners[i]->name + ".other:1");
    EXPECT_TRUE(listeners.empty() || listeners.front()->IsConnectedTo(&event));
  }
}

TEST_F(EventTest, AddUniqueHandlerKeepsOneEntryPerReceiverAndMethod) {
  YEvent<> event;
  Listener a(&log, "a"), b(&log, "b");
  event.AddUniqueHandler(&a, &Listener::OnArgs);
  event.AddUniqueHandler(&a, &Listener::OnArgs);
  event.AddUniqueHandler(&a, &Listener::OnOther);    // another method
  event.AddUniqueHandler(&b, &Listener::OnArgs);     // another receiver
  event.AddUniqueHandler(&a, &Listener::OnVirtual);  // virtual methods compare as well
  event.AddUniqueHandler(&a, &Listener::OnVirtual);
  event.AddUniqueHandler(&b, &Listener::OnVirtual);
  EXPECT_EQ(event.GetHandlerCount(), 5);

  YEvent<> plain;
  plain.AddHandler(&a, &Listener::OnArgs);
  plain.AddHandler(&a, &Listener::OnArgs);
  plain.AddUniqueHandler(&a, &Listener::OnArgs);  // finds the entries AddHandler made
  EXPECT_EQ(plain.GetHandlerCount(), 2);
  EXPECT_EQ(a.GetConnections().GetCount(), 2);  // each event listed once
  YEventArgs args = Args(1);
  EXPECT_TRUE(plain.ExecuteImmediately(&args));
  EXPECT_EQ(log, (Log{"a:1", "a:1"}));
  EXPECT_TRUE(plain.GetHandler(0).IsSameAs(plain.GetHandler(1)));
}

// Changes its own event while the event runs.
class Meddler : public YEventReceiver {
 public:
  void DestroyOthers(YEventArgs*) {
    log->push_back("meddler");
    others.clear();
  }
  void AddLate(YEventArgs*) {
    log->push_back("adder");
    event->AddHandler(this, &Meddler::Late);
  }
  void Late(YEventArgs*) { log->push_back("late"); }
  Log* log;
  YEvent<>* event;
  std::vector<std::unique_ptr<Listener>> others;
};

TEST_F(EventTest, HandlersRemovedDuringARunAreNotCalledAndTheRunEndsAtTheListsEnd) {
  YEvent<> event;
  Meddler meddler;
  meddler.log = &log;
  meddler.event = &event;
  Listener kept(&log, "kept");
  event.AddHandler(&meddler, &Meddler::DestroyOthers);
  for (int i = 0; i < 3; ++i) {
    meddler.others.push_back(std::make_unique<Listener>(&log, "other"));
    event.AddHandler(meddler.others.back().get(), &Listener::OnArgs);
  }
  event.AddHandler(&kept, &Listener::OnArgs);
  YEventArgs args = Args(1);
  // The run began with five entries; after the first the list holds two.
  EXPECT_TRUE(event.ExecuteImmediately(&args));
  EXPECT_EQ(log, (Log{"meddler", "kept:1"}));
  EXPECT_EQ(event.GetHandlerCount(), 2);
}

TEST_F(EventTest, HandlersAddedDuringARunWaitForTheNextRun) {
  YEvent<> event;
  Meddler meddler;
  meddler.log = &log;
  meddler.event = &event;
  event.AddHandler(&meddler, &Meddler::AddLate);
  YEventArgs args = Args(1);
  ASSERT_TRUE(event.Post(&queue, &args));
  queue.ExecutePendingEvents();
  EXPECT_EQ(log, (Log{"adder"}));
  EXPECT_TRUE(event.ExecuteImmediately(&args));
  EXPECT_EQ(log, (Log{"adder", "adder", "late"}));
}

// A plain event keeps its only handler in its record and moves to a block at the second
// (four slots, or what was reserved), growing past that; removals anywhere keep the order,
// and a list emptied and filled again works as a fresh one.
TEST_F(EventTest, HandlersKeepTheirOrderAsTheListLeavesItsRecordGrowsAndShrinks) {
  struct Case {
    int32_t reserveAfterFirst;
    int32_t added;
    std::vector<int32_t> removed;
  };
  const Case cases[] = {
      {0, 1, {}},        {0, 1, {0}},          {0, 2, {0}},       {0, 9, {}},
      {3, 9, {1, 4}},    {12, 9, {8, 0, 5}},   {2, 5, {4, 3, 2}}, {0, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.added);
    log.clear();
    YEvent<> event;
    std::vector<std::unique_ptr<Listener>> listeners;
    for (int32_t i = 0; i < c.added; ++i) {
      listeners.push_back(std::make_unique<Listener>(&log, std::to_string(i)));
      event.AddHandler(listeners.back().get(), &Listener::OnArgs);
      if (i == 0 && c.reserveAfterFirst > 0) event.ReserveHandlers(c.reserveAfterFirst);
      ASSERT_EQ(event.GetHandlerCount(), i + 1);
    }
    Log expected;
    for (int32_t r : c.removed) event.RemoveHandlersOf(listeners[static_cast<std::size_t>(r)].get());
    for (int32_t i = 0; i < c.added; ++i) {
      bool gone = false;
      for (int32_t r : c.removed) gone = gone || r == i;
      if (!gone) expected.push_back(std::to_string(i) + ":7");
    }
    ASSERT_EQ(event.GetHandlerCount(), static_cast<int32_t>(expected.size()));
    for (int32_t k = 0; k < event.GetHandlerCount(); ++k) {
      const YEventHandler handler = event.GetHandler(k);
      EXPECT_EQ(static_cast<Listener*>(handler.receiver)->name + ":7", expected[static_cast<std::size_t>(k)]);
    }
    YEventArgs args = Args(7);
    EXPECT_EQ(event.ExecuteImmediately(&args), !expected.empty());
    EXPECT_EQ(log, expected);
    // Added again after the removals, the first listener comes last.
    log.clear();
    event.AddHandler(listeners[0].get(), &Listener::OnArgs);
    expected.push_back("0:7");
    EXPECT_TRUE(event.ExecuteImmediately(&args));
    EXPECT_EQ(log, expected);
  }
}

TEST_F(EventTest, TheGlobalQueueDeliversLikeAnyOther) {
  YEvent<> event;
  Listener a(&log, "a");
  event.AddHandler(&a, &Listener::OnArgs);
  YEventArgs args = Args(8);
  ASSERT_TRUE(event.Post(&GlobalEventQueue, &args));
  EXPECT_EQ(GlobalEventQueue.CountOf(&event), 1);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(log, (Log{"a:8"}));
  EXPECT_EQ(GlobalEventQueue.CountOf(&event), 0);
}

// ---- keyboard shortcuts ----

TEST(ShortcutEntryTest, MatchingRule) {
  constexpr uint8_t kCtrl = kModifierCtrl, kShift = kModifierShift, kAlt = kModifierAlt;
  struct Case {
    const char* name;
    uint8_t mask;
    bool extra;
    int32_t key;
    uint8_t modifiers;
    uint8_t kind;
    bool matches;
  };
  // The entry is for key 'S' (83) of key kind 0.
  const Case cases[] = {
      {"exact Ctrl+S", kCtrl, false, 83, kCtrl, 0, true},
      {"exact rejects Ctrl+Shift+S", kCtrl, false, 83, kCtrl | kShift, 0, false},
      {"extra allows Ctrl+Shift+S", kCtrl, true, 83, kCtrl | kShift, 0, true},
      {"extra still needs Ctrl", kCtrl, true, 83, kShift, 0, false},
      {"extra with two bits needs both", kCtrl | kAlt, true, 83, kCtrl | kShift, 0, false},
      {"mouse buttons never count", kCtrl, false, 83, kCtrl | 0x07, 0, true},
      {"bit 0x08 counts", kCtrl, false, 83, kCtrl | 0x08, 0, false},
      {"bit 0x80 counts", 0, false, 83, 0x80, 0, false},
      {"no modifiers", 0, false, 83, 0x01, 0, true},
      {"other key", kCtrl, false, 84, kCtrl, 0, false},
      {"other key kind", kCtrl, false, 83, kCtrl, 1, false},
      {"mouse bit in the mask never matches", 0x01, false, 83, 0x01, 0, false},
  };
  for (const Case& c : cases) {
    YShortcutEntry entry;
    entry.keyCode = 83;
    entry.modifierMask = c.mask;
    entry.extraModifiersAllowed = c.extra;
    entry.keyKind = 0;
    YKeyEventArgs arg;
    arg.keyCode = c.key;
    arg.modifiers = c.modifiers;
    arg.keyKind = c.kind;
    EXPECT_EQ(entry.Matches(arg), c.matches) << c.name;
  }
}

// Counts its live instances, to see owned shortcut values deleted.
struct Counted : YObject {
  explicit Counted(int* newLive) : live(newLive) { ++*newLive; }
  ~Counted() override { --*live; }
  int* live;
};

class KeyListener : public YEventReceiver {
 public:
  KeyListener(Log* newLog, std::string newName) : log(newLog), name(std::move(newName)) {}
  void OnKey(YKeyEventArgs* arg) {
    log->push_back(name + ":" + std::to_string(arg->keyCode) + "/" + std::to_string(arg->modifiers) +
                   " value " + std::to_string(arg->valueKind) + "," + std::to_string(arg->value.number));
  }
  Log* log;
  std::string name;
};

class ShortcutTest : public EventTest {};

TEST_F(ShortcutTest, PostQueuesOnlyKeysSomeEntryTakesAndDeliveryCallsEveryMatch) {
  YShortcutTable table;
  KeyListener a(&log, "a"), b(&log, "b");
  YKeyEventArgs key;
  key.keyCode = 83;
  key.modifiers = kModifierCtrl;
  EXPECT_FALSE(table.Post(&queue, &key));  // no entries

  table.AddShortcut(83, kModifierCtrl, false, 0, &a, &KeyListener::OnKey, 1, {.number = 5});
  table.AddShortcut(83, kModifierCtrl, true, 0, &b, &KeyListener::OnKey, 1, {.number = 6});
  table.AddShortcut(83, kModifierCtrl, false, 1, &a, &KeyListener::OnKey);
  EXPECT_EQ(table.GetHandlerCount(), 3);

  // Ctrl+S with a mouse button held: both stage-0 entries, each with its own value.
  key.modifiers = kModifierCtrl | 0x01;
  key.x = 10;
  ASSERT_TRUE(table.Post(&queue, &key));
  EXPECT_EQ(key.modifiers, kModifierCtrl);  // the caller's record lost the button bit
  EXPECT_EQ(key.queue, &queue);
  EXPECT_EQ(queue.GetCount(), 1);
  // Ctrl+Shift+S: only the entry that allows extra modifiers.
  key.modifiers = kModifierCtrl | kModifierShift;
  ASSERT_TRUE(table.Post(&queue, &key));
  // Shift+S and Ctrl+Q: nothing takes them.
  key.modifiers = kModifierShift;
  EXPECT_FALSE(table.Post(&queue, &key));
  key.modifiers = kModifierCtrl;
  key.keyCode = 81;
  EXPECT_FALSE(table.Post(&queue, &key));
  EXPECT_EQ(queue.GetCount(), 2);
  EXPECT_EQ(table.GetPendingCount(), 2);

  queue.ExecutePendingEvents();
  EXPECT_EQ(log, (Log{"a:83/16 value 1,5", "b:83/16 value 1,6", "b:83/80 value 1,6"}));

  // A stage-1 key reaches only the stage-1 entry.
  log.clear();
  key.keyCode = 83;
  key.keyKind = 1;
  ASSERT_TRUE(table.Post(&queue, &key));
  queue.ExecutePendingEvents();
  EXPECT_EQ(log, (Log{"a:83/16 value 0,0"}));
  EXPECT_TRUE(table.HasMatch(key));
  key.keyKind = 2;
  EXPECT_FALSE(table.HasMatch(key));
}

TEST_F(ShortcutTest, OwnedValuesAreDeletedWithTheirEntries) {
  int live = 0;
  KeyListener a(&log, "a");
  {
    YShortcutTable table;
    auto doomed = std::make_unique<KeyListener>(&log, "doomed");
    auto owned = [&live] { return YShortcutValue{.object = new Counted(&live)}; };
    table.AddShortcut(1, 0, false, 0, doomed.get(), &KeyListener::OnKey, kShortcutValueOwnedObject,
                      owned());
    table.AddShortcut(2, 0, false, 0, &a, &KeyListener::OnKey, kShortcutValueOwnedObject, owned());
    table.AddShortcut(3, 0, false, 0, doomed.get(), &KeyListener::OnKey, kShortcutValueOwnedObject,
                      owned());
    EXPECT_EQ(live, 3);
    // An entry that cannot be added still takes its value.
    table.AddShortcut(4, 0, false, 0, static_cast<KeyListener*>(nullptr), &KeyListener::OnKey,
                      kShortcutValueOwnedObject, owned());
    EXPECT_EQ(live, 3);

    doomed.reset();  // removes entries 1 and 3 with their values
    EXPECT_EQ(live, 1);
    EXPECT_EQ(table.GetHandlerCount(), 1);

    YKeyEventArgs key;
    key.keyCode = 2;
    ASSERT_TRUE(table.Post(&queue, &key));
    queue.ExecutePendingEvents();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(live, 1);  // handing the value to a handler does not give it away
    ASSERT_TRUE(table.Post(&queue, &key));
  }
  EXPECT_EQ(live, 0);
  EXPECT_EQ(queue.GetCount(), 0);
  EXPECT_TRUE(a.GetConnections().IsEmpty());
}

// ---- with the locking switch on ----

TEST_F(EventTest, EventsWorkTheSameWithTheLockingSwitchOn) {
  GetGlobalLock().SetLockingSwitch(true);
  Listener a(&log, "a");
  auto doomed = std::make_unique<YEvent<>>();
  YEvent<> kept;
  doomed->AddHandler(&a, &Listener::OnArgs);
  kept.AddUniqueHandler(&a, &Listener::OnOther);
  YEventArgs args = Args(1);
  ASSERT_TRUE(doomed->Post(&queue, &args));
  ASSERT_TRUE(kept.Post(&queue, &args));
  ASSERT_TRUE(kept.Post(&queue, &args));
  kept.CancelPending();
  ASSERT_TRUE(kept.Post(&queue, &args));
  doomed.reset();
  queue.ExecutePendingEvents();
  EXPECT_EQ(log, (Log{"a.other:1"}));
  // Every lock taken was released: another thread can take the event lock now.
  bool free = false;
  std::thread([&free] {
    free = GetGlobalLock().GetEventLock().TryLock(true);
    if (free) GetGlobalLock().GetEventLock().Unlock(true);
  }).join();
  EXPECT_TRUE(free);
}

// Records what reaches it on the draining thread.
class Collector : public YEventReceiver {
 public:
  void OnArgs(YEventArgs* args) {
    seen.push_back(Number(args->data));
    ++delivered;
  }
  std::vector<intptr_t> seen;
  int delivered = 0;
};

TEST_F(EventTest, PostsFromSeveralThreadsArriveOnceEachInEveryThreadsOrder) {
  GetGlobalLock().SetLockingSwitch(true);
  constexpr int kThreads = 4;
  constexpr int kPosts = 400;
  YEvent<> shared;
  YEvent<> own[kThreads];
  Collector sharedCollector, ownCollector[kThreads];
  auto extra = std::make_unique<Collector>();
  shared.AddHandler(&sharedCollector, &Collector::OnArgs);
  shared.AddHandler(extra.get(), &Collector::OnArgs);
  for (int t = 0; t < kThreads; ++t) own[t].AddHandler(&ownCollector[t], &Collector::OnArgs);

  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPosts; ++i) {
        YEventArgs args = Args(t * 100000 + i);
        shared.Post(&queue, &args);
        own[t].Post(&queue, &args);
      }
      running.fetch_sub(1);
    });
  }
  // Drain while the others post; halfway the draining thread drops one receiver, which is a
  // change of the handler list on the thread that executes the event.
  while (running.load() > 0) {
    queue.ExecutePendingEvents();
    if (extra != nullptr && sharedCollector.delivered >= kThreads * kPosts / 2) extra.reset();
    std::this_thread::yield();
  }
  for (std::thread& thread : threads) thread.join();
  queue.ExecutePendingEvents();  // everything still queued was queued before this call began

  EXPECT_EQ(queue.GetCount(), 0);
  ASSERT_EQ(sharedCollector.delivered, kThreads * kPosts);
  std::vector<int> next(kThreads, 0);
  for (intptr_t value : sharedCollector.seen) {
    const int t = static_cast<int>(value / 100000);
    ASSERT_TRUE(t >= 0 && t < kThreads);
    EXPECT_EQ(value % 100000, next[t]) << "thread " << t;
    ++next[t];
  }
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(ownCollector[t].seen.size(), static_cast<size_t>(kPosts));
    for (int i = 0; i < kPosts; ++i) ASSERT_EQ(ownCollector[t].seen[i], t * 100000 + i);
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(EventTest, EventsGivenTheirFirstHandlerOnOtherThreadsDeliverToADrainOnThisOne) {
  GetGlobalLock().SetLockingSwitch(true);
  constexpr int kThreads = 4;
  constexpr int kEvents = 100;
  // Made before the threads run and destroyed after they and the last drain are done.
  std::vector<std::unique_ptr<YEvent<>>> events;
  for (int i = 0; i < kThreads * kEvents; ++i) events.push_back(std::make_unique<YEvent<>>());
  Collector collectors[kThreads];
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEvents; ++i) {
        YEvent<>& event = *events[static_cast<size_t>(t * kEvents + i)];
        event.AddHandler(&collectors[t], &Collector::OnArgs);
        YEventArgs args = Args(i);
        event.Post(&queue, &args);
      }
      running.fetch_sub(1);
    });
  }
  while (running.load() > 0) {
    queue.ExecutePendingEvents();
    std::this_thread::yield();
  }
  for (std::thread& thread : threads) thread.join();
  queue.ExecutePendingEvents();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(collectors[t].seen.size(), static_cast<size_t>(kEvents)) << "thread " << t;
    for (int i = 0; i < kEvents; ++i) EXPECT_EQ(collectors[t].seen[i], i);
  }
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
