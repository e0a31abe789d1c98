#include <trvutils/ACondition.h>

#include <trvutils/AQVException.h>

#include "AMutexImpl.h"
#include "AThreadPrivate.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <new>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

// A cancelled thread is woken by a broadcast on the condition it waits on;
// in case that broadcast falls between its check and its wait, it also
// looks again at least this often.
constexpr long kCancelCheckNanoseconds = 100L * 1000 * 1000;

timespec Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

bool Before(timespec const& a, timespec const& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

timespec Plus(timespec t, long nanoseconds)
{
    t.tv_nsec += nanoseconds;
    t.tv_sec += t.tv_nsec / 1000000000L;
    t.tv_nsec %= 1000000000L;
    return t;
}

// Registers the wait with the calling AThread (if any) for its duration.
class CancelWatch {
public:
    explicit CancelWatch(pthread_cond_t* condition) : shared_(CurrentThreadShared())
    {
        if (shared_ != nullptr) {
            std::lock_guard<std::mutex> guard(shared_->lock);
            shared_->waitingOn = condition;
        }
    }
    ~CancelWatch()
    {
        if (shared_ != nullptr) {
            std::lock_guard<std::mutex> guard(shared_->lock);
            shared_->waitingOn = nullptr;
        }
    }
    bool Watching() const { return shared_ != nullptr; }
    bool Cancelled() const { return shared_ != nullptr && shared_->cancelled.load(); }

private:
    AThreadShared* shared_;
};

}  // namespace

class AConditionImpl {
public:
    AConditionImpl()
    {
        pthread_condattr_t attributes;
        if (pthread_condattr_init(&attributes) != 0)
            throw std::bad_alloc();
        // Deadlines on the monotonic clock: changes of the time of day do
        // not stretch or cut a wait.
        int rc = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
        if (rc == 0)
            rc = pthread_cond_init(&condition_, &attributes);
        pthread_condattr_destroy(&attributes);
        if (rc != 0)
            throw std::bad_alloc();
    }
    ~AConditionImpl() { pthread_cond_destroy(&condition_); }

    // Waits until signalled, the deadline (null: none) or a cancel.
    // 0, ETIMEDOUT or another error number; cancelled tells a cancel.
    int WaitUntil(pthread_mutex_t* mutex, timespec const* deadline, bool& cancelled)
    {
        cancelled = false;
        CancelWatch watch(&condition_);
        std::uint64_t const signalsBefore = signals_.load();
        for (;;) {
            if (watch.Cancelled()) {
                cancelled = true;
                return 0;
            }
            int rc;
            if (!watch.Watching() && deadline == nullptr) {
                rc = pthread_cond_wait(&condition_, mutex);
            } else {
                timespec until = Plus(Now(), kCancelCheckNanoseconds);
                bool last = deadline != nullptr && !Before(until, *deadline);
                if (deadline != nullptr && (last || !watch.Watching()))
                    until = *deadline;
                rc = pthread_cond_timedwait(&condition_, mutex, &until);
                if (rc == ETIMEDOUT && (deadline == nullptr || Before(Now(), *deadline))) {
                    // Only a cancel check, unless a signal came meanwhile: a
                    // wait that times out may take a signal sent at that
                    // moment (POSIX allows it), so waiting on could sleep
                    // through it; the caller looks at its state again.
                    if (signals_.load() == signalsBefore)
                        continue;
                    rc = 0;
                }
            }
            cancelled = rc == 0 && watch.Cancelled();  // woken by the cancel, not by a signal
            return rc;
        }
    }

    pthread_cond_t* Get() { return &condition_; }
    // Counts the signals and broadcasts, each before it is sent.
    void CountSignal() { ++signals_; }

private:
    pthread_cond_t condition_;
    std::atomic<std::uint64_t> signals_{0};
};

ACondition::ACondition() : impl_(new AConditionImpl()) {}

ACondition::~ACondition() = default;

int ACondition::Wait(AMutex& mutex)
{
    bool cancelled = false;
    return impl_->WaitUntil(mutex.impl_->Get(), nullptr, cancelled);
}

int ACondition::TimedWait(AMutex& mutex, unsigned long long timeout)
{
    if (timeout == 0 || timeout == AMutex::kWaitForever)
        return Wait(mutex);
    // Whole seconds only: the remainder below one second is dropped.
    timespec deadline = Now();
    constexpr unsigned long long kLongestWaitSeconds = 100ULL * 365 * 24 * 3600;  // keeps time_t in range
    unsigned long long seconds = timeout / 1000000ULL;
    deadline.tv_sec += static_cast<time_t>(seconds < kLongestWaitSeconds ? seconds : kLongestWaitSeconds);
    bool cancelled = false;
    int rc = impl_->WaitUntil(mutex.impl_->Get(), &deadline, cancelled);
    if (cancelled || rc == ETIMEDOUT)
        return kTamselTimeoutError;
    return rc;
}

int ACondition::Signal()
{
    impl_->CountSignal();
    return pthread_cond_signal(impl_->Get());
}

int ACondition::Broadcast()
{
    impl_->CountSignal();
    return pthread_cond_broadcast(impl_->Get());
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
