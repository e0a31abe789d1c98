// AJobStateMonitor: how far a filter job has got (job state) and how hard it
// is being stopped (stop level, which never decreases), readable, settable
// and awaitable from any thread. Its recursive mutex is also the lock under
// which the job performs its steps and its cancellation.
#ifndef FRONTEND_AJOBSTATEMONITOR_H
#define FRONTEND_AJOBSTATEMONITOR_H

#include <condition_variable>
#include <cstdint>
#include <mutex>

class AJobStateMonitor {
public:
    AJobStateMonitor() = default;
    ~AJobStateMonitor() = default;
    AJobStateMonitor(AJobStateMonitor const&) = delete;
    AJobStateMonitor& operator=(AJobStateMonitor const&) = delete;

    // Stores the mutex in `slot` and locks it; Unlock(slot) releases it.
    // Do not wait for a stop level while holding it.
    void Lock(std::recursive_mutex*& slot);
    void Unlock(std::recursive_mutex*& slot);

    int GetJobState();
    // Any value, also a lower one.
    void SetJobState(int state);
    int GetStopLevel();
    // True (and waiters woken) only when `level` is above the current level.
    bool RaiseStopLevel(int level);
    void WaitForStopLevel(int level);
    // Returns once the level is reached or `timeout` microseconds have
    // passed on the monotonic clock.
    void TimedWaitForStopLevel(int level, std::uint64_t timeout);

private:
    std::recursive_mutex mutex_;
    std::condition_variable_any stateChanged_;
    std::int32_t jobState_ = 0;
    std::condition_variable_any stopRaised_;
    std::int32_t stopLevel_ = 0;
};

#endif
