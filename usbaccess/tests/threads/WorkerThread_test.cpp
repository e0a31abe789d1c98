// The worker thread's contract in both modes, and the shared discovery
// thread built on it.
#include "DiscoveryThread.h"
#include "WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace si {
namespace {

// Runs until asked to stop, then answers 7.
class Body final : public WorkerThread {
 public:
  ~Body() override { Stop(true); }
  std::atomic<bool> finished{false};

 protected:
  int Run() override {
    while (!StopRequested())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a join that did not wait returns first
    finished = true;
    return 7;
  }
};

TEST(WorkerThread, StartStopAndJoinInBothModes) {
  for (bool detached : {false, true}) {
    SCOPED_TRACE(detached ? "detached" : "joinable");
    Body worker;
    EXPECT_EQ(worker.Join(), 0);  // no thread
    EXPECT_EQ(worker.SetDetached(detached), detached);
    ASSERT_EQ(worker.Start(), 0);
    EXPECT_EQ(worker.Start(), -21);
    EXPECT_EQ(worker.SetDetached(!detached), detached);  // not while it runs
    EXPECT_EQ(worker.Stop(true), 7);
    EXPECT_TRUE(worker.finished);

    // Not waited for: the body is asked to stop, and the thread stays the
    // object's until a join collects it.
    ASSERT_EQ(worker.Start(), 0);
    EXPECT_EQ(worker.Stop(false), 0);
    EXPECT_EQ(worker.Start(), -21);
    EXPECT_EQ(worker.Join(), 7);
    EXPECT_TRUE(worker.finished);
    EXPECT_FALSE(worker.Running());
    EXPECT_EQ(worker.SetDetached(!detached), !detached);  // idle again
  }
}

TEST(DiscoveryThread, SharedByItsUsersAndStoppedWithTheLast) {
  DiscoveryThread* first = AcquireDiscoveryThread();
  ASSERT_TRUE(first);
  DiscoveryThread* second = AcquireDiscoveryThread();
  EXPECT_EQ(second, first);
  EXPECT_EQ(first->Users(), 2u);
  EXPECT_TRUE(first->SetDetached(false));  // made detached, and running

  ReleaseDiscoveryThread();
  struct Seen {
    DiscoveryThread* thread;
    bool onThread = false;
    bool locked = false;
  } seen{first};
  // Runs on the thread under its lock, and returns only after it ran.
  ASSERT_TRUE(first->Perform(
      [](void* context) {
        auto* s = static_cast<Seen*>(context);
        s->onThread = s->thread->OnThread();
        s->locked = s->thread->ThreadLock().TryAcquire() == 0;  // recursive: held by this thread
        if (s->locked) s->thread->ThreadLock().Release();
      },
      &seen));
  EXPECT_TRUE(seen.onThread);
  EXPECT_TRUE(seen.locked);
  ReleaseDiscoveryThread();  // the last user: stopped and deleted
  DiscoveryThread* again = AcquireDiscoveryThread();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Users(), 1u);
  ReleaseDiscoveryThread();
}

TEST(DiscoveryThread, AStopFromTheThreadItselfDoesNotWaitOnItself) {
  DiscoveryThread thread;
  thread.SetDetached(true);
  ASSERT_TRUE(thread.Acquire());
  ASSERT_TRUE(thread.RunLoop());
  ASSERT_TRUE(thread.Perform([](void* context) { static_cast<DiscoveryThread*>(context)->RequestStop(); }, &thread));
  EXPECT_EQ(thread.Join(), 0);  // the body has ended
  EXPECT_FALSE(thread.RunLoop());
}

}  // namespace
}  // namespace si
