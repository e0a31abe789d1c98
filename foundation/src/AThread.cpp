#include <trvutils/AThread.h>

#include <trvutils/AQVException.h>
#include <trvutils/CriticalRegion.h>

#include "AThreadPrivate.h"

#include <cxxabi.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <new>
#include <thread>

namespace com_trv_cups_disc_printer_util_1_0_0 {

namespace {

thread_local AThreadShared* tCurrent = nullptr;

// Durations beyond a century are cut to one, so deadlines stay in range.
std::chrono::microseconds Duration(unsigned long long microseconds)
{
    constexpr unsigned long long kCentury = 100ULL * 365 * 24 * 3600 * 1000000ULL;
    return std::chrono::microseconds(static_cast<long long>(microseconds < kCentury ? microseconds : kCentury));
}

// Wakes the thread from a library sleep or condition wait. Called with
// shared.lock held.
void WakeLocked(AThreadShared& shared)
{
    if (shared.waitingOn != nullptr)
        pthread_cond_broadcast(shared.waitingOn);
    shared.wake.notify_all();
}

void* Body(void* argument)
{
    // The thread's own share keeps the function and the state alive for as
    // long as it runs, whatever happens to the AThread object.
    std::shared_ptr<AThreadShared> shared(std::move(*static_cast<std::shared_ptr<AThreadShared>*>(argument)));
    delete static_cast<std::shared_ptr<AThreadShared>*>(argument);
    tCurrent = shared.get();
    int starting = AThread::kStarting;
    shared->state.compare_exchange_strong(starting, AThread::kRunning);
    struct EndMark {
        AThreadShared& shared;
        ~EndMark()
        {
            std::lock_guard<std::mutex> guard(shared.lock);
            shared.state = AThread::kEnded;
            shared.ended = true;
            shared.wake.notify_all();
        }
    } endMark{*shared};
    try {
        // Runs even when cancelled before it began: the function decides
        // what to do about it (IsCancelled).
        shared->function();  // an empty function throws, and is swallowed like any other error
    } catch (abi::__forced_unwind&) {
        throw;  // thread exit must unwind on
    } catch (...) {
    }
    tCurrent = nullptr;
    return nullptr;
}

}  // namespace

AThreadShared* CurrentThreadShared() noexcept
{
    return tCurrent;
}

class AThreadImpl {
public:
    explicit AThreadImpl(boost::function0<void> function) : shared(std::make_shared<AThreadShared>(std::move(function)))
    {
    }

    std::shared_ptr<AThreadShared> shared;
    std::mutex joinLock;  // guards the fields below, held while joining
    pthread_t handle{};
    bool started = false;
    bool joined = false;

    int Join()
    {
        std::lock_guard<std::mutex> guard(joinLock);
        if (!started)
            return ESRCH;
        if (joined)
            return 0;
        int rc = pthread_join(handle, nullptr);
        if (rc == 0) {
            joined = true;
            shared->state = AThread::kEnded;
        }
        return rc;
    }
};

AThread::AThread(boost::function0<void> function) : impl_(new AThreadImpl(std::move(function))) {}

AThread::~AThread()
{
    Cancel();
    std::lock_guard<std::mutex> guard(impl_->joinLock);
    if (impl_->started && !impl_->joined)
        pthread_detach(impl_->handle);  // it ends on its own, holding its share
}

int AThread::Start()
{
    std::lock_guard<std::mutex> guard(impl_->joinLock);
    if (impl_->started)
        return EINVAL;
    impl_->shared->state = kStarting;
    __qv_register_thread();
    auto* argument = new std::shared_ptr<AThreadShared>(impl_->shared);
    if (pthread_create(&impl_->handle, nullptr, Body, argument) != 0) {
        delete argument;
        impl_->shared->state = kCreated;
        throw std::bad_alloc();
    }
    impl_->started = true;
    return 0;
}

int AThread::Cancel()
{
    AThreadShared& shared = *impl_->shared;
    std::lock_guard<std::mutex> guard(shared.lock);
    switch (shared.state.load()) {
    case kCreated:
        return -3;
    case kCancelled:
        return 0;
    case kEnded:
        return 1;
    default:
        shared.cancelled = true;
        shared.state = kCancelled;
        WakeLocked(shared);
        return 0;
    }
}

int AThread::Kill()
{
    return Cancel();
}

int AThread::WaitForThreadToEnd()
{
    return impl_->Join();
}

bool AThread::TimedJoin(unsigned long long timeout)
{
    {
        std::unique_lock<std::mutex> lock(impl_->shared->lock);
        if (impl_->shared->state.load() == kCreated)
            throw AQVException(static_cast<TamselError>(ESRCH), nullptr, 0, nullptr);
        auto ended = [this] { return impl_->shared->ended; };
        if (timeout == kWaitForever) {
            impl_->shared->wake.wait(lock, ended);
        } else if (!impl_->shared->wake.wait_for(lock, Duration(timeout), ended)) {
            return false;
        }
    }
    int rc = impl_->Join();
    if (rc != 0)
        throw AQVException(static_cast<TamselError>(rc), nullptr, 0, nullptr);
    return true;
}

int AThread::GetThreadState() const
{
    return impl_->shared->state.load();
}

bool AThread::IsRunning() const
{
    int state = GetThreadState();
    return state == kStarting || state == kRunning || state == kCancelled;
}

bool AThread::IsCancelled()
{
    return tCurrent != nullptr && tCurrent->cancelled.load();
}

void AThread::Sleep(unsigned long long microseconds)
{
    if (AThreadShared* shared = tCurrent) {
        std::unique_lock<std::mutex> lock(shared->lock);
        shared->wake.wait_for(lock, Duration(microseconds), [shared] { return shared->cancelled.load(); });
        return;
    }
    std::this_thread::sleep_for(Duration(microseconds));
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
