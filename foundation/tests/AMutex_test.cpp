// AMutex and AMutex::ALock: blocking, trying and timed locks.
#include <trvutils/AMutex.h>

#include <trvutils/AQVException.h>
#include <trvutils/AThread.h>

#include <gtest/gtest.h>

#include "fixtures/Timing.h"

#include <atomic>
#include <future>
#include <thread>

namespace {

using testsupport::Stopwatch;
using trvutils::AMutex;
using trvutils::AThread;

constexpr unsigned long long kForever = AMutex::kWaitForever;

// Holds the mutex on another thread until released.
class Holder {
public:
    // Returns only once the other thread has the mutex, so a test can rely on it being held from
    // the next line on. The same thread unlocks it, as a mutex must be unlocked by the thread that
    // locked it.
    explicit Holder(AMutex& mutex)
        : thread_([this, &mutex] {
              mutex.Lock(kForever);
              locked_.set_value();
              release_.get_future().wait();
              mutex.Unlock();
          })
    {
        locked_.get_future().wait();
    }
    // Releases before joining: the thread waits for the release, so a join on its own would not
    // return. The mutex must outlive the holder, which is why tests declare it first.
    ~Holder()
    {
        Release();
        thread_.join();
    }
    void Release()
    {
        // Setting a promise twice throws, and the destructor calls Release again after an explicit
        // call. The atomic exchange lets just the first caller set it, from whichever thread.
        if (!released_.exchange(true))
            release_.set_value();
    }

private:
    std::promise<void> locked_;
    std::promise<void> release_;
    std::atomic<bool> released_{false};
    // Declared last, because members are initialised in order and the thread uses the promises as
    // soon as it starts.
    std::thread thread_;
};

TEST(AMutex, TimeOutsOnAMutexHeldElsewhere)
{
    // Time-outs are in microseconds: 20000 must take at least 20 ms.
    struct Case {
        unsigned long long timeout;
        long long atLeastMs;
    } const cases[] = {
        {0, 0},       // one try
        {20000, 20},  // polls until the time-out has passed
        {100000, 100},
    };
    AMutex mutex;
    Holder holder(mutex);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.timeout);
        Stopwatch watch;
        EXPECT_FALSE(mutex.Lock(c.timeout));
        EXPECT_GE(watch.Milliseconds(), c.atLeastMs);
        EXPECT_LT(watch.Milliseconds(), c.atLeastMs + testsupport::kPromptMilliseconds);
    }
}

TEST(AMutex, BlockingLockWaitsForTheRelease)
{
    AMutex mutex;
    auto holder = std::make_unique<Holder>(mutex);
    // The watch starts before the releaser's sleep does, so the lock can't come earlier than 50 ms on it.
    Stopwatch watch;
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        holder->Release();
    });
    EXPECT_TRUE(mutex.Lock(kForever));
    EXPECT_GE(watch.Milliseconds(), 50);
    EXPECT_EQ(mutex.Unlock(), 0);
    releaser.join();
}

TEST(AMutex, TimedLockOfAFreeMutexSleepsOneStep)
{
    AMutex mutex;
    Stopwatch watch;
    // Any non-zero, finite time-out may cost a sleep even when the mutex is free; use 0 for a try
    // without delay.
    EXPECT_TRUE(mutex.Lock(20000));
    EXPECT_GE(watch.Milliseconds(), 5);
    EXPECT_EQ(mutex.Unlock(), 0);
}

TEST(AMutex, RecursiveAndPlainMutexesLockedTwice)
{
    AMutex plain(false);
    ASSERT_TRUE(plain.Lock(0));
    // A zero time-out, so that the second lock by the same thread fails instead of blocking.
    EXPECT_FALSE(plain.Lock(0));
    EXPECT_EQ(plain.Unlock(), 0);

    AMutex recursive(true);
    ASSERT_TRUE(recursive.Lock(0));
    EXPECT_TRUE(recursive.Lock(0));
    EXPECT_TRUE(recursive.Lock(kForever));
    // Three locks less two unlocks leave one. The check needs another thread, since the owner
    // could simply lock again.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(recursive.Unlock(), 0);
    std::thread([&] { EXPECT_FALSE(recursive.Lock(0)); }).join();  // still held once
    EXPECT_EQ(recursive.Unlock(), 0);
    std::thread([&] {
        EXPECT_TRUE(recursive.Lock(0));
        EXPECT_EQ(recursive.Unlock(), 0);
    }).join();
}

TEST(AMutex, ScopedLockThrowsOnTimeOutAndUnlocksAtTheEnd)
{
    AMutex mutex;
    {
        AMutex::ALock lock(mutex);
        // Tried from another thread, so the result doesn't depend on whether the mutex lets its
        // owner lock twice.
        std::thread other([&] { EXPECT_FALSE(mutex.Lock(0)); });
        other.join();
    }
    EXPECT_TRUE(mutex.Lock(0));
    EXPECT_EQ(mutex.Unlock(), 0);

    Holder holder(mutex);
    try {
        // When the constructor throws there is no lock object, so nothing unlocks the mutex that
        // the holder still owns.
        AMutex::ALock lock(mutex, 10000);
        ADD_FAILURE() << "locked a mutex held elsewhere";
    } catch (trvutils::AQVTimeoutException const& e) {
        EXPECT_EQ(e.GetCode(), -9586);
    }
}

TEST(AMutex, CancelledThreadStopsWaitingForALock)
{
    AMutex mutex;
    Holder holder(mutex);
    std::atomic<int> result{-1};
    // The 60 s limit is far beyond the 10 s join below, so an early end must come from the cancel.
    // The result starts at -1 to tell "not finished" from "not locked".
    AThread thread([&] { result = mutex.Lock(60ULL * 1000 * 1000) ? 1 : 0; });
    thread.Start();
    // Gives the thread time to reach its wait before the cancel.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Stopwatch watch;
    EXPECT_EQ(thread.Cancel(), 0);
    EXPECT_TRUE(thread.TimedJoin(10ULL * 1000 * 1000));
    EXPECT_LT(watch.Milliseconds(), testsupport::kPromptMilliseconds);
    EXPECT_EQ(result.load(), 0);
}

}  // namespace
