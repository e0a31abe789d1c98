/*
 * Shares a job state and a stop level between threads under one recursive mutex. Setters notify a
 * condition variable while holding the mutex, and waiters recheck the level under it, so no raise
 * is missed. The stop level only rises.
 */
#include <frontend/AJobStateMonitor.h>

#include <chrono>

void AJobStateMonitor::Lock(std::recursive_mutex*& slot)
{
    slot = &mutex_;
    slot->lock();
}

void AJobStateMonitor::Unlock(std::recursive_mutex*& slot)
{
    if (slot != nullptr)
        slot->unlock();
}

int AJobStateMonitor::GetJobState()
{
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    return jobState_;
}

void AJobStateMonitor::SetJobState(int state)
{
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    jobState_ = state;
    stateChanged_.notify_all();
}

int AJobStateMonitor::GetStopLevel()
{
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    return stopLevel_;
}

// Returns true only to the caller that really raised the level: from 1, a first call with 2
// succeeds and a second call with 2 gets false.
bool AJobStateMonitor::RaiseStopLevel(int level)
{
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    if (level <= stopLevel_)
        return false;
    stopLevel_ = level;
    stopRaised_.notify_all();
    return true;
}

// The calling thread must not already hold the mutex, because the wait gives up one level of a
// recursive lock.
void AJobStateMonitor::WaitForStopLevel(int level)
{
    std::unique_lock<std::recursive_mutex> hold(mutex_);
    stopRaised_.wait(hold, [&] { return stopLevel_ >= level; });
}

// The timeout is in microseconds. The result is not reported, so a caller that needs it reads
// GetStopLevel() afterwards.
void AJobStateMonitor::TimedWaitForStopLevel(int level, std::uint64_t timeout)
{
    std::unique_lock<std::recursive_mutex> hold(mutex_);
    auto const start = std::chrono::steady_clock::now();
    // Longer time-outs wait a century: the deadline stays representable.
    constexpr std::uint64_t kLongest = 100ULL * 365 * 24 * 3600 * 1000000;
    auto const limit = std::chrono::microseconds(static_cast<std::int64_t>(timeout < kLongest ? timeout : kLongest));
    // A wake-up may be spurious or come from a raise that is still too low, so each round waits
    // only for the time left.
    while (stopLevel_ < level) {
        auto const elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed >= limit)
            break;
        stopRaised_.wait_for(hold, limit - elapsed);
    }
}
