// ACondition: signals, broadcasts, whole-second time-outs, cancel, and signals
// given while a thread's cancel-check slice times out.
#include <trvutils/ACondition.h>

#include <trvutils/AThread.h>

#include <gtest/gtest.h>

#include "fixtures/Timing.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

using testsupport::Stopwatch;
using trvutils::ACondition;
using trvutils::AMutex;
using trvutils::AThread;

TEST(ACondition, TimeOutCountsWholeSecondsOnly)
{
    struct Case {
        unsigned long long timeout;
        long long atLeastMs;
    } const cases[] = {
        {500000, 0},      // below one second: times out at once
        {1500000, 1000},  // one whole second
    };
    ACondition condition;
    AMutex mutex;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.timeout);
        AMutex::ALock lock(mutex);
        Stopwatch watch;
        EXPECT_EQ(condition.TimedWait(mutex, c.timeout), -9586);
        EXPECT_GE(watch.Milliseconds(), c.atLeastMs);
        EXPECT_LT(watch.Milliseconds(), c.atLeastMs + testsupport::kPromptMilliseconds);
    }
}

TEST(ACondition, SignalAndBroadcastWakeWaiters)
{
    struct Case {
        bool broadcast;
        unsigned long long timeout;  // 0 waits without limit
        int waiters;
    } const cases[] = {
        {false, 0, 1},
        {false, 30ULL * 1000 * 1000, 1},
        {true, 0, 3},
        {true, 30ULL * 1000 * 1000, 3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "broadcast " << c.broadcast << " timeout " << c.timeout);
        ACondition condition;
        AMutex mutex;
        bool ready = false;  // guarded by mutex
        int waiting = 0;     // guarded by mutex
        std::atomic<int> woken{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < c.waiters; ++i) {
            threads.emplace_back([&] {
                AMutex::ALock lock(mutex);
                ++waiting;
                while (!ready) {
                    int rc = condition.TimedWait(mutex, c.timeout);
                    if (rc != 0)
                        return;  // timed out: the wake-up was lost
                }
                ++woken;
            });
        }
        ASSERT_TRUE(testsupport::Eventually([&] {
            AMutex::ALock lock(mutex);
            return waiting == c.waiters;
        }));
        Stopwatch watch;
        {
            AMutex::ALock lock(mutex);
            ready = true;
            for (int i = 0; i < (c.broadcast ? 1 : c.waiters); ++i)
                EXPECT_EQ(c.broadcast ? condition.Broadcast() : condition.Signal(), 0);
        }
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(woken.load(), c.waiters);
        EXPECT_LT(watch.Milliseconds(), testsupport::kPromptMilliseconds);
    }
}

TEST(ACondition, CancelWakesAWaitingThread)
{
    for (bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "TimedWait" : "Wait");
        ACondition condition;
        AMutex mutex;
        std::atomic<bool> waiting{false};
        std::atomic<int> lastResult{1};
        AThread thread([&] {
            AMutex::ALock lock(mutex);
            waiting = true;
            while (!AThread::IsCancelled())
                lastResult = timed ? condition.TimedWait(mutex, 60ULL * 1000 * 1000) : condition.Wait(mutex);
        });
        thread.Start();
        ASSERT_TRUE(testsupport::Eventually([&] { return waiting.load(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Stopwatch watch;
        thread.Cancel();
        EXPECT_TRUE(thread.TimedJoin(30ULL * 1000 * 1000));
        EXPECT_LT(watch.Milliseconds(), testsupport::kPromptMilliseconds);
        EXPECT_EQ(lastResult.load(), timed ? -9586 : 0);
    }
}

// In an AThread a wait looks for a cancel every 100 ms. A slice that times
// out leaves the condition before it has the mutex back: a signal given
// while the signaller holds the mutex past the slice's end reaches no
// waiter, and the wait must still come back (it used to wait on for ever,
// or until its time-out).
TEST(ACondition, SignalWhileASliceTimesOutWakesTheWaiter)
{
    for (bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "TimedWait" : "Wait");
        ACondition condition;
        AMutex mutex;
        bool ready = false;    // guarded by mutex
        bool waiting = false;  // guarded by mutex
        std::atomic<int> lastResult{1};
        std::atomic<bool> done{false};
        AThread thread([&] {
            AMutex::ALock lock(mutex);
            waiting = true;
            while (!ready && !AThread::IsCancelled())
                lastResult = timed ? condition.TimedWait(mutex, 60ULL * 1000 * 1000) : condition.Wait(mutex);
            done = true;
        });
        thread.Start();
        // The waiter holds the mutex from its flag to its wait: once the
        // flag shows under the mutex, it waits.
        ASSERT_TRUE(testsupport::Eventually([&] {
            AMutex::ALock lock(mutex);
            return waiting;
        }));
        {
            AMutex::ALock lock(mutex);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the waiter's slice
            ready = true;
            EXPECT_EQ(condition.Signal(), 0);
        }
        bool const woken = testsupport::Eventually([&] { return done.load(); });
        thread.Cancel();  // frees a waiter that missed the signal
        EXPECT_TRUE(thread.TimedJoin(30ULL * 1000 * 1000));
        EXPECT_TRUE(woken) << "the signal was lost";
        EXPECT_EQ(lastResult.load(), 0);
    }
}

}  // namespace
