// Worker and discovery threads, locks, deferred timer invalidation and the
// protocol queries.
#include <Core/DMThreads.h>

#include <gtest/gtest.h>

#include <errno.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace threads_test {
namespace {

// A worker that runs until told to stop. It returns its own address, so a test can tell a result
// that came from run() from the null of a thread that never ran.
class Sleeper : public ADMWorkerThread {
 public:
  std::atomic<bool> began{false};
  void* threadEntry() override {
    // Set on the new thread before the base entry takes over. The flag is atomic because the
    // starting thread reads it, and it stays true across restarts.
    began = true;
    return ADMWorkerThread::threadEntry();
  }
  void* run() override {
    while (!shouldStop())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return this;
  }
};

// Each mode gets a new worker, so began is false before its first start. The mode is set before
// starting.
TEST(WorkerThread, StartAndStopInBothModes) {
  for (bool detached : {false, true}) {
    auto* w = new Sleeper();
    if (detached) w->setRunDetached();
    EXPECT_EQ(w->stop(), nullptr) << "never started, detached=" << detached;
    ASSERT_EQ(w->start(), 0);
    if (detached) {
      // Checked for detached starts alone: a joinable start may return before the new thread has
      // run a line.
      EXPECT_TRUE(w->began) << "a detached start returns once the thread has begun";
    }
    EXPECT_EQ(w->start(), -1) << "already running";
    // The refused second start must leave the running thread alone, since its result is still
    // collected here.
    EXPECT_EQ(w->stop(), w) << "the thread's result";
    ASSERT_EQ(w->start(), 0) << "startable again";
    EXPECT_EQ(w->stop(), w);
    w->release();
  }
}

TEST(WorkerThread, ARunThatRaisesEndsTheThreadWithNoResult) {
  auto* w = new ADMWorkerThread();  // its run is not implemented
  w->setRunDetached();
  // Starting succeeds because the failure comes later, in run(). It also shows that the null from
  // stop() is not that of a worker never started.
  ASSERT_EQ(w->start(), 0);
  EXPECT_EQ(w->stop(), nullptr);
  w->release();
}

TEST(POSIXMutex, APlainLockIsReleasedByAnotherThreadARecursiveOneNests) {
  ADMPOSIXMutex* plain = ADMPOSIXMutex::newMutex();
  EXPECT_EQ(plain->lock(), 0);
  EXPECT_EQ(plain->trylock(), EBUSY);
  // The unlock comes from a thread that does not hold the lock, so a plain lock must not check its
  // owner. The join makes sure it is done before the next trylock.
  std::thread([plain] { EXPECT_EQ(plain->unlock(), 0); }).join();
  EXPECT_EQ(plain->trylock(), 0);
  EXPECT_EQ(plain->unlock(), 0);
  plain->release();
  ADMPOSIXMutex* recursive = ADMPOSIXMutex::newRecursiveMutex();
  EXPECT_EQ(recursive->lock(), 0);
  EXPECT_EQ(recursive->lock(), 0);
  EXPECT_EQ(recursive->unlock(), 0);
  EXPECT_EQ(recursive->unlock(), 0);
  recursive->release();
}

// What the actions leave behind. The mutex guards ran and thread; the two atomics are touched
// outside it, since taking it first would hide an overlap.
struct Order {
  std::mutex lock;
  std::vector<int> ran;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::thread::id thread;
};
struct Step {
  Order* order;
  int number;
};
void RecordStep(void* argument) {
  auto* step = static_cast<Step*>(argument);
  // fetch_add returns the count before the addition: 0 for an action running alone, 1 or more if
  // another is still inside. The pause after it widens the window in which an overlap would show.
  if (step->order->inside.fetch_add(1) != 0) step->order->overlapped = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  {
    std::lock_guard<std::mutex> guard(step->order->lock);
    step->order->ran.push_back(step->number);
    step->order->thread = std::this_thread::get_id();
  }
  step->order->inside.fetch_sub(1);
}

TEST(DiscoveryThread, ActionsRunOneAtATimeInHandOverOrderAndWaitForItsLock) {
  ADMDiscoveryThread* t = ADMDiscoveryThread::newThread();
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->runLoop(), nullptr) << "the loop runs when the thread is made";
  EXPECT_EQ(t->performAction(nullptr, nullptr), nullptr);
  Order order;
  Step steps[] = {{&order, 1}, {&order, 2}, {&order, 3}};
  // Taken before the actions are handed over, so none can run yet. It must be given up before the
  // waits below, or they would never end.
  ASSERT_EQ(t->lock(), 0);
  std::vector<ADMPOSIXMutex*> done;
  for (Step& s : steps)
    done.push_back(t->performAction(RecordStep, &s));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  {
    std::lock_guard<std::mutex> guard(order.lock);
    EXPECT_TRUE(order.ran.empty()) << "held back while this thread holds the lock";
  }
  ASSERT_EQ(t->unlock(), 0);
  for (ADMPOSIXMutex* d : done) {
    ASSERT_NE(d, nullptr);
    // Locking succeeds once the action has finished, so after this loop the results can be read
    // without the guard, and the steps on the stack are no longer in use.
    d->lock();
    d->unlock();
    d->release();
  }
  EXPECT_EQ(order.ran, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(order.overlapped);
  EXPECT_NE(order.thread, std::this_thread::get_id());
  t->release();  // stops the loop and waits for the thread's end
}

TEST(InvalidateHelper, InvalidatesOnTheLoopsOwnThread) {
  ADMDiscoveryThread* t = ADMDiscoveryThread::newThread();
  ASSERT_NE(t, nullptr);
  // Static because a lambda passed as a C callback cannot capture. The timer's release callback
  // runs when the timer is invalidated and records the thread.
  static std::atomic<std::thread::id> releasedOn;
  CFRunLoopTimerContext context{0, reinterpret_cast<void*>(1), nullptr,
                                [](const void*) { releasedOn = std::this_thread::get_id(); }, nullptr};
  // Due in an hour and not repeating, so it does not fire during the test.
  CFRunLoopTimerRef timer = CFRunLoopTimerCreate(
      nullptr, CFAbsoluteTimeGetCurrent() + 3600.0, 0, 0, 0, [](CFRunLoopTimerRef, void*) {}, &context);
  CFRunLoopAddTimer(t->runLoop(), timer, kCFRunLoopDefaultMode);
  CFRetain(timer);  // the helper takes this reference over
  ADMInvalidateHelper* helper = new ADMInvalidateHelper();
  EXPECT_FALSE(helper->invalidateTimer(timer, nullptr, kCFRunLoopDefaultMode));
  EXPECT_TRUE(helper->invalidateTimer(timer, t->runLoop(), kCFRunLoopDefaultMode));
  EXPECT_FALSE(CFRunLoopTimerIsValid(timer));
  EXPECT_NE(releasedOn.load(), std::this_thread::get_id()) << "invalidated on the loop's thread";
  // A callback that never ran would leave the default id and pass the check above.
  EXPECT_NE(releasedOn.load(), std::thread::id());
  // Creation, the run loop and CFRetain make three references. Invalidation drops the loop's and
  // the helper its own, leaving one; the refused call without a loop therefore took none.
  EXPECT_EQ(CFGetRetainCount(timer), 1);
  CFRelease(timer);
  helper->release();
  t->release();
}

TEST(Protocols, SelectorsAndNames) {
  const objc::Protocol* lock = objc::objc_getProtocol("IDMLock");
  ASSERT_NE(lock, nullptr) << "the framework registers its lock protocol";
  // The entries have opposite flags and neither is to be found. The "#" in the types of make marks
  // a class as receiver, where the "@" of maybe marks an object.
  const objc::Protocol* optional =
      objc::objc_registerProtocol("IDMTestOptional", {{"maybe", "v@:", false, true}, {"make", "@#:", true, false}});
  const objc::Protocol* unnamed = objc::objc_registerProtocol("", {});
  struct Row {
    const objc::Protocol* protocol;
    const char* selector;
    bool has;
  } rows[] = {{lock, "lock", true},       {lock, "trylock", true},   {lock, "open", false},
              {optional, "maybe", false}, {optional, "make", false}, {nullptr, "lock", false}};
  for (const Row& r : rows) {
    EXPECT_EQ(static_cast<bool>(DMProtocolHasSelector(r.protocol, objc::sel_registerName(r.selector))), r.has)
        << r.selector;
  }
  struct Name {
    const objc::Protocol* protocol;
    const char* name;
  } names[] = {{lock, "IDMLock"}, {optional, "IDMTestOptional"}, {unnamed, ""}, {nullptr, ""}};
  for (const Name& n : names) {
    CFStringRef s = DMGetProtocolName(n.protocol);
    // Starts as "?" so that an untouched buffer is not taken for the empty name expected of the
    // unnamed and null protocols.
    char buf[64] = "?";
    CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8);
    EXPECT_STREQ(buf, n.name);
    CFRelease(s);
  }
}

}  // namespace
}  // namespace threads_test
