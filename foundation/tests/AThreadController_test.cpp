// AThreadController: the registry of named threads.
#include <trvutils/AThreadController.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include "fixtures/Timing.h"

#include <atomic>
#include <memory>

namespace {

using testsupport::Eventually;
using trvutils::AThread;
using trvutils::AThreadController;

// Two distinct names with the same text.
char const kWorker[] = "worker";
char const kWorkerAgain[] = "worker";
char const kUnknown[] = "unknown";

// Sleeps in steps of a minute, so a test ends promptly only if a cancel wakes the sleeping thread.
void RunUntilCancelled()
{
    while (!AThread::IsCancelled())
        AThread::Sleep(60ULL * 1000 * 1000);
}

class AThreadControllerTest : public ::testing::Test {
protected:
    // The registry outlives a single test. Without this, a name left by one test would make
    // CreateThread raise in the next.
    void TearDown() override { AThreadController::Destroy(); }
};

TEST_F(AThreadControllerTest, NamesAreKeyedByTheirAddress)
{
    AThreadController& controller = AThreadController::Instance();
    EXPECT_EQ(&controller, &AThreadController::Instance());
    controller.CreateThread(kWorker, [] {});
    EXPECT_THROW(controller.CreateThread(kWorker, [] {}), trvutils::AQVBadParameterException);
    // Accepted although the text equals kWorker, because the address is the key.
    EXPECT_NO_THROW(controller.CreateThread(kWorkerAgain, [] {}));
    EXPECT_EQ(controller.GetThreadState(kWorker), AThread::kCreated);
    // A thread that was created but never started cannot be cancelled; the call answers -3.
    EXPECT_EQ(controller.Cancel(kWorkerAgain), -3);
}

TEST_F(AThreadControllerTest, UnknownNames)
{
    AThreadController& controller = AThreadController::Instance();
    // The two queries answer false or 0 for an unknown name, while the calls that act on a thread
    // raise.
    EXPECT_FALSE(controller.IsRunning(kUnknown));
    EXPECT_EQ(controller.GetThreadState(kUnknown), 0);
    EXPECT_THROW(controller.Start(kUnknown), trvutils::AQVBadParameterException);
    EXPECT_THROW(controller.Cancel(kUnknown), trvutils::AQVBadParameterException);
    EXPECT_THROW(controller.Kill(kUnknown), trvutils::AQVBadParameterException);
    EXPECT_THROW(controller.WaitForThreadToEnd(kUnknown), trvutils::AQVBadParameterException);
    EXPECT_THROW(controller.TimedJoin(kUnknown, 1000), trvutils::AQVBadParameterException);
    EXPECT_THROW(controller.Sleep(kUnknown, 1000), trvutils::AQVBadParameterException);
    controller.LogCurrentThreadStates();
}

TEST_F(AThreadControllerTest, RunsCancelsAndJoinsByName)
{
    AThreadController& controller = AThreadController::Instance();
    std::atomic<int> runs{0};
    // The function refers to the local counter, so the thread must be joined before this test
    // returns.
    controller.CreateThread(kWorker, [&] {
        ++runs;
        RunUntilCancelled();
    });
    EXPECT_EQ(controller.Start(kWorker), 0);
    EXPECT_TRUE(controller.IsRunning(kWorker));
    // Times are in microseconds: after 20 ms the thread still runs, so the join gives up and
    // leaves it running.
    EXPECT_FALSE(controller.TimedJoin(kWorker, 20000));
    testsupport::Stopwatch watch;
    // Blocks the caller, as the watch shows: 10000 microseconds must take at least 10 ms.
    controller.Sleep(kWorker, 10000);
    EXPECT_GE(watch.Milliseconds(), 10);
    EXPECT_EQ(controller.Cancel(kWorker), 0);
    EXPECT_EQ(controller.WaitForThreadToEnd(kWorker), 0);
    EXPECT_FALSE(controller.IsRunning(kWorker));
    EXPECT_EQ(controller.GetThreadState(kWorker), AThread::kEnded);
    EXPECT_EQ(runs.load(), 1);
}

TEST_F(AThreadControllerTest, DestroyStopsThreadsThatStillRun)
{
    // Shared ownership keeps the flag alive for the thread, whose end is awaited by polling after
    // Destroy and not by a join.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    AThreadController::Instance().CreateThread(kWorker, [finished] {
        RunUntilCancelled();
        *finished = true;
    });
    AThreadController::Instance().Start(kWorker);
    // Ensures that Destroy meets a thread already inside its function, not one still starting.
    ASSERT_TRUE(Eventually([] { return AThreadController::Instance().GetThreadState(kWorker) == AThread::kRunning; }));
    AThreadController::Destroy();
    EXPECT_TRUE(Eventually([&] { return finished->load(); }));
    EXPECT_EQ(AThreadController::Instance().GetThreadState(kWorker), 0);  // a new, empty registry
}

}  // namespace
