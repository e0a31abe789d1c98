// AThread: states, joins, cooperative cancel and the object's lifetime.
#include <trvutils/AThread.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include "fixtures/Timing.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using testsupport::Eventually;
using testsupport::Stopwatch;
using trvutils::AThread;

constexpr unsigned long long kLong = 60ULL * 1000 * 1000;  // a minute, in microseconds

// Runs until cancelled, sleeping in long steps that a cancel cuts short.
void UntilCancelled()
{
    while (!AThread::IsCancelled())
        AThread::Sleep(kLong);
}

TEST(AThread, StatesThroughALife)
{
    std::atomic<bool> release{false};
    AThread thread([&] {
        while (!release)
            AThread::Sleep(1000);
    });
    EXPECT_EQ(thread.GetThreadState(), AThread::kCreated);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.Cancel(), -3);  // never started: unchanged
    EXPECT_EQ(thread.GetThreadState(), AThread::kCreated);

    EXPECT_EQ(thread.Start(), 0);
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_NE(thread.Start(), 0);  // only once
    ASSERT_TRUE(Eventually([&] { return thread.GetThreadState() == AThread::kRunning; }));
    EXPECT_TRUE(thread.IsRunning());

    release = true;
    EXPECT_EQ(thread.WaitForThreadToEnd(), 0);
    EXPECT_EQ(thread.GetThreadState(), AThread::kEnded);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.Cancel(), 1);
    EXPECT_EQ(thread.WaitForThreadToEnd(), 0);
}

TEST(AThread, FailingFunctionsEndTheThreadQuietly)
{
    boost::function0<void> const functions[] = {
        [] { throw std::runtime_error("failure"); }, [] { throw trvutils::AQVNotFoundException(); },
        boost::function0<void>(),  // empty: throws when called
    };
    for (auto const& function : functions) {
        AThread thread(function);
        thread.Start();
        EXPECT_TRUE(thread.TimedJoin(kLong));
        EXPECT_EQ(thread.GetThreadState(), AThread::kEnded);
    }
}

TEST(AThread, CancelAndKillStopARunningThread)
{
    for (bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "Kill" : "Cancel");
        std::atomic<bool> finished{false};
        AThread thread([&] {
            UntilCancelled();
            finished = true;
        });
        thread.Start();
        ASSERT_TRUE(Eventually([&] { return thread.GetThreadState() == AThread::kRunning; }));
        Stopwatch watch;
        EXPECT_EQ(kill ? thread.Kill() : thread.Cancel(), 0);
        EXPECT_TRUE(thread.IsRunning() || thread.GetThreadState() == AThread::kEnded);
        // A second cancel answers 1 once the thread has ended, else 0; the
        // thread may end between the call and a look at its state.
        int const again = thread.Cancel();
        EXPECT_TRUE(again == 0 || (again == 1 && thread.GetThreadState() == AThread::kEnded)) << again;
        EXPECT_EQ(thread.WaitForThreadToEnd(), 0);
        EXPECT_LT(watch.Milliseconds(), testsupport::kPromptMilliseconds);
        EXPECT_TRUE(finished.load());  // the function ran to its end
        EXPECT_FALSE(thread.IsRunning());
    }
    EXPECT_FALSE(AThread::IsCancelled());  // the test's own thread is no AThread
}

TEST(AThread, TimedJoinWaitsAtMostTheTimeOut)
{
    std::atomic<bool> release{false};
    AThread thread([&] {
        while (!release)
            AThread::Sleep(1000);
    });
    thread.Start();
    Stopwatch watch;
    EXPECT_FALSE(thread.TimedJoin(50000));
    EXPECT_GE(watch.Milliseconds(), 50);
    EXPECT_TRUE(thread.IsRunning());  // untouched
    release = true;
    EXPECT_TRUE(thread.TimedJoin(kLong));
    EXPECT_TRUE(thread.TimedJoin(0));  // already ended
    EXPECT_EQ(thread.GetThreadState(), AThread::kEnded);

    AThread never([] {});
    EXPECT_THROW(never.TimedJoin(1000), trvutils::AQVException);
}

TEST(AThread, DestroyingTheObjectLeavesTheRunningThreadItsState)
{
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto text = std::make_shared<std::string>("still here");
    auto thread = std::make_unique<AThread>([finished, text] {
        UntilCancelled();
        std::string copy = *text;  // the function and what it holds are still alive
        *finished = !copy.empty();
    });
    thread->Start();
    ASSERT_TRUE(Eventually([&] { return thread->GetThreadState() == AThread::kRunning; }));
    thread.reset();
    text.reset();
    EXPECT_TRUE(Eventually([&] { return finished->load(); }));
}

TEST(AThread, SleepLastsAtLeastTheAskedTime)
{
    for (unsigned long long us : {0ULL, 5000ULL, 30000ULL}) {
        Stopwatch watch;
        AThread::Sleep(us);
        EXPECT_GE(watch.Milliseconds(), static_cast<long long>(us / 1000));
    }
}

}  // namespace
