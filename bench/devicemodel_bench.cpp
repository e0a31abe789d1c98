// The device model's hand-over and logging costs:
// - an action handed to the discovery thread and waited for, beside a
//   mutex/condition ping-pong between two threads (one round trip each);
// - a log call while logging is disabled (no level file), beside one stat().
#include <Core/DMLog.h>
#include <Core/DMThreads.h>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

void Nothing(void*) {}

void BM_DiscoveryThreadHandOver(benchmark::State& state)
{
    ADMDiscoveryThread* t = ADMDiscoveryThread::newThread();
    for (auto _ : state) {
        ADMPOSIXMutex* done = t->performAction(Nothing, nullptr);
        done->lock();
        done->unlock();
        done->release();
    }
    t->release();
}
BENCHMARK(BM_DiscoveryThreadHandOver)->UseRealTime();

void BM_MutexConditionPingPong(benchmark::State& state)
{
    std::mutex m;
    std::condition_variable cv;
    int turn = 0;  // 0: the benchmark's, 1: the partner's, 2: stop
    std::thread partner([&] {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            cv.wait(lock, [&] { return turn != 0; });
            if (turn == 2)
                return;
            turn = 0;
            cv.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock<std::mutex> lock(m);
        turn = 1;
        cv.notify_all();
        cv.wait(lock, [&] { return turn == 0; });
    }
    {
        std::lock_guard<std::mutex> lock(m);
        turn = 2;
    }
    cv.notify_all();
    partner.join();
}
BENCHMARK(BM_MutexConditionPingPong)->UseRealTime();

// A root without a level file: logging is off. Read once per process.
void NoLevelFile()
{
    setenv("TRV_DEVICEMODEL_ROOT", "/nonexistent/trv-bench-root", 1);
}

void BM_LogWhileDisabled(benchmark::State& state)
{
    NoLevelFile();
    for (auto _ : state) {
        if (DMIsLoggingEnabled())
            DMFLog(CFSTR("debug"), CFSTR("value %d"), 42);
    }
}
BENCHMARK(BM_LogWhileDisabled);

void BM_OneStat(benchmark::State& state)
{
    struct stat st;
    for (auto _ : state)
        benchmark::DoNotOptimize(stat("/nonexistent/trv-bench-root/var/log/qvio/DMFLogLevel", &st));
}
BENCHMARK(BM_OneStat);

}  // namespace
