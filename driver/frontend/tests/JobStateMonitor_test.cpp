/*
 * Checks that a job monitor's stop level can only climb, while its job state may move either way.
 * The tests raise levels from one or two threads and look at the return value, the stored level
 * and how long a wait lasts.
 */
#include <frontend/AJobStateMonitor.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(JobStateMonitor, StopLevelOnlyRises)
{
    // Level 1 after 2, and 2 a second time, both return false and leave 2, so only a strictly
    // higher level counts as a rise.
    struct Step {
        int raise;
        bool raised;
        int level;
    } const steps[] = {{0, false, 0}, {2, true, 2}, {1, false, 2}, {2, false, 2}, {4, true, 4}, {3, false, 4}};
    AJobStateMonitor monitor;
    for (Step const& step : steps) {
        EXPECT_EQ(monitor.RaiseStopLevel(step.raise), step.raised) << step.raise;
        EXPECT_EQ(monitor.GetStopLevel(), step.level);
    }
    monitor.SetJobState(5);
    monitor.SetJobState(2);  // lower states are taken too
    EXPECT_EQ(monitor.GetJobState(), 2);
    std::recursive_mutex* slot = nullptr;
    monitor.Lock(slot);
    EXPECT_TRUE(monitor.RaiseStopLevel(5));  // the lock is recursive
    monitor.Unlock(slot);
}

TEST(JobStateMonitor, WaitsAreReleasedFromAnotherThread)
{
    AJobStateMonitor monitor;
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        monitor.RaiseStopLevel(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        monitor.RaiseStopLevel(4);
    });
    monitor.WaitForStopLevel(1);
    // At least, not equal: the other thread may have gone on to level 4 by now.
    EXPECT_GE(monitor.GetStopLevel(), 1);
    // The timeout is in microseconds, so 60 seconds at most.
    monitor.TimedWaitForStopLevel(4, 60ULL * 1000 * 1000);
    EXPECT_EQ(monitor.GetStopLevel(), 4);
    raiser.join();
}

TEST(JobStateMonitor, TimedWaitReturnsByItself)
{
    AJobStateMonitor monitor;
    auto start = std::chrono::steady_clock::now();
    monitor.TimedWaitForStopLevel(4, 200 * 1000);  // nobody raises
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(monitor.GetStopLevel(), 0);
    monitor.RaiseStopLevel(4);
    start = std::chrono::steady_clock::now();
    monitor.TimedWaitForStopLevel(4, 10ULL * 1000 * 1000);  // already there
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
