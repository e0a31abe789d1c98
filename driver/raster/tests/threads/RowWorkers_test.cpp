// The row workers: every row done once whatever the threads and run sizes,
// runs really shared among threads, a run's exception raised to the caller
// after every run has ended, and workers reused call after call; posted
// rows worked by the helpers while the caller does other work, and a post
// left unwaited ended safely.
#include <raster/RowWorkers.h>

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The rows a call's runs did, each counted, and the runs.
struct RowTally {
    explicit RowTally(std::uint64_t rows) : done(rows) {}
    std::function<void(std::uint64_t, std::uint64_t)> Work()
    {
        return [this](std::uint64_t first, std::uint64_t end) {
            for (std::uint64_t r = first; r < end; ++r)
                ++done[r];
            std::lock_guard<std::mutex> lock(mutex);
            runs.emplace_back(first, end);
        };
    }
    void ExpectEachRowOnce() const
    {
        for (std::uint64_t r = 0; r < done.size(); ++r)
            ASSERT_EQ(done[r].load(), 1) << "row " << r;
    }
    std::vector<std::atomic<int>> done;
    std::mutex mutex;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
};

TEST(RowWorkers, EveryRowOnceInRunsOfTheMinimum)
{
    struct Case {
        unsigned threads;
        std::uint64_t rows, minimum;
    } const cases[] = {
        {1, 300, 8}, {2, 300, 8}, {4, 300, 8}, {4, 7, 8},   {4, 16, 8}, {3, 17, 1},
        {4, 1, 8},   {4, 0, 8},   {2, 5, 0},   {4, 129, 8}, {9, 64, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.rows << " rows, runs of " << c.minimum);
        RowWorkers workers(c.threads);
        EXPECT_LE(workers.GetThreads(), RowWorkers::kMaxThreads);
        // Twice: the second call finds the helpers waiting.
        for (int call = 0; call < 2; ++call) {
            RowTally tally(c.rows);
            workers.Run(c.rows, tally.Work(), c.minimum);
            tally.ExpectEachRowOnce();
            ASSERT_LE(tally.runs.size(), workers.GetThreads());
            for (auto const& [first, end] : tally.runs) {
                if (end != c.rows) {
                    EXPECT_GE(end - first, std::max<std::uint64_t>(1, c.minimum)) << "run " << first;
                }
            }
        }
    }
}

// Each run waits until a second thread has one: the call ends only when
// the runs are really shared.
TEST(RowWorkers, RunsAreShared)
{
    RowWorkers workers(4);
    ASSERT_EQ(workers.GetThreads(), 4U);
    for (int call = 0; call < 20; ++call) {
        std::mutex mutex;
        std::condition_variable seen;
        std::set<std::thread::id> threads;
        bool shared = true;
        workers.Run(64, [&](std::uint64_t, std::uint64_t) {
            std::unique_lock<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
            seen.notify_all();
            if (!seen.wait_for(lock, std::chrono::seconds(20), [&] { return threads.size() >= 2; }))
                shared = false;
        });
        ASSERT_TRUE(shared) << "call " << call << ": one thread did every run";
    }
}

TEST(RowWorkers, ARunsFailureReachesTheCallerAfterEveryRun)
{
    RowWorkers workers(4);
    std::atomic<int> ended{0};
    EXPECT_THROW(workers.Run(
                     40,
                     [&](std::uint64_t first, std::uint64_t) {
                         if (first == 10)
                             throw std::runtime_error("run 10");
                         std::this_thread::sleep_for(std::chrono::milliseconds(20));
                         ++ended;
                     },
                     10),
                 std::runtime_error);
    EXPECT_EQ(ended.load(), 3) << "the other runs ended before the call did";
    // The workers go on after a failure.
    std::atomic<std::uint64_t> rows{0};
    workers.Run(
        40, [&](std::uint64_t first, std::uint64_t end) { rows += end - first; }, 10);
    EXPECT_EQ(rows.load(), 40U);
}

// Posted rows: each once, in runs of the minimum, whatever the threads;
// rows too few to share, or one thread, are done by Wait on the caller.
TEST(RowWorkers, PostedRowsAreEachDoneOnceByTheWait)
{
    struct Case {
        unsigned threads;
        std::uint64_t rows, minimum;
    } const cases[] = {{1, 40, 4}, {2, 40, 4}, {4, 129, 8}, {2, 7, 4}, {2, 0, 4}, {3, 5, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.rows << " rows, runs of " << c.minimum);
        RowWorkers workers(c.threads);
        for (int call = 0; call < 3; ++call) {
            RowTally tally(c.rows);
            workers.Post(c.rows, tally.Work(), c.minimum);
            workers.Wait();
            tally.ExpectEachRowOnce();
            std::uint64_t const minimum = std::max<std::uint64_t>(1, c.minimum);
            bool const shared = c.threads > 1 && c.rows >= 2 * minimum;
            for (auto const& [first, end] : tally.runs)
                if (shared && end != c.rows)
                    EXPECT_EQ(end - first, minimum) << "run " << first;
            // A call of Run between posts finds the workers as before.
            std::atomic<std::uint64_t> rows{0};
            workers.Run(32, [&](std::uint64_t first, std::uint64_t end) { rows += end - first; });
            EXPECT_EQ(rows.load(), 32U);
        }
        workers.Wait();  // nothing posted: returns at once
    }
}

// The helpers work posted rows before the caller waits: every run here
// waits until the caller, which has not called Wait yet, has seen one begin.
TEST(RowWorkers, PostedRowsAreWorkedWhileTheCallerGoesOn)
{
    RowWorkers workers(2);
    for (int call = 0; call < 20; ++call) {
        std::mutex mutex;
        std::condition_variable changed;
        bool begun = false, seen = false;
        workers.Post(
            8,
            [&](std::uint64_t, std::uint64_t) {
                std::unique_lock<std::mutex> lock(mutex);
                begun = true;
                changed.notify_all();
                changed.wait_for(lock, std::chrono::seconds(20), [&] { return seen; });
            },
            4);
        {
            std::unique_lock<std::mutex> lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return begun; }))
                << "call " << call << ": no helper began a run before the wait";
            seen = true;
            changed.notify_all();
        }
        workers.Wait();
    }
}

TEST(RowWorkers, APostedRunsFailureReachesTheWait)
{
    RowWorkers workers(2);
    std::atomic<int> ended{0};
    workers.Post(
        16,
        [&](std::uint64_t first, std::uint64_t) {
            if (first == 4)
                throw std::runtime_error("run 4");
            ++ended;
        },
        4);
    EXPECT_THROW(workers.Wait(), std::runtime_error);
    EXPECT_EQ(ended.load(), 3);
    // A failure is raised once; the workers go on.
    workers.Wait();
    std::atomic<std::uint64_t> rows{0};
    workers.Post(
        16, [&](std::uint64_t first, std::uint64_t end) { rows += end - first; }, 4);
    workers.Wait();
    EXPECT_EQ(rows.load(), 16U);
}

// Workers destroyed with rows posted and not waited for: the run under way
// ends before they go, the runs not begun are dropped.
TEST(RowWorkers, WorkersLeftWithPostedRowsEndTheRunUnderWay)
{
    std::atomic<int> begun{0}, ended{0};
    {
        RowWorkers workers(2);
        workers.Post(
            64,
            [&](std::uint64_t, std::uint64_t) {
                ++begun;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ++ended;
            },
            4);
        auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (begun.load() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        ASSERT_GT(begun.load(), 0);
    }
    EXPECT_EQ(ended.load(), begun.load());
    EXPECT_LT(begun.load(), 16) << "every run was worked, none dropped";
}

// The threads follow the processors the process may run on, not those the
// machine has.
TEST(RowWorkers, ThreadsFollowTheProcessorsThePageMayRunOn)
{
    cpu_set_t original;
    CPU_ZERO(&original);
    ASSERT_EQ(::sched_getaffinity(0, sizeof original, &original), 0);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &original))
            allowed.push_back(cpu);
    EXPECT_EQ(RowWorkers::UsableProcessors(), allowed.size());
    struct Case {
        unsigned processors, threads;
    } const cases[] = {{1, 1}, {2, 2}, {3, 3}, {5, 4}};
    for (Case const& c : cases) {
        if (allowed.size() < c.processors)
            continue;
        SCOPED_TRACE(testing::Message() << c.processors << " processors");
        cpu_set_t some;
        CPU_ZERO(&some);
        for (unsigned i = 0; i < c.processors; ++i)
            CPU_SET(allowed[i], &some);
        ASSERT_EQ(::sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(RowWorkers::UsableProcessors(), c.processors);
        EXPECT_EQ(RowWorkers::ThreadsFor(0), c.threads);
        EXPECT_EQ(RowWorkers(0).GetThreads(), c.threads);
        // A number asked for stays as asked.
        EXPECT_EQ(RowWorkers::ThreadsFor(3), 3U);
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof original, &original), 0);
}

}  // namespace
