/*
 * Implements a mutex over a POSIX mutex, with a lock call that can wait forever, try once or give
 * up after a time in microseconds. A timed wait polls, so that it can also end when the calling
 * thread is cancelled. The scoped lock turns a failed lock into an exception and unlocks in its
 * destructor.
 */
#include <trvutils/AMutex.h>

#include <trvutils/AQVException.h>
#include <trvutils/AThread.h>

#include "AMutexImpl.h"

#include <chrono>
#include <new>

namespace com_trv_cups_disc_printer_util_1_0_0 {

ILockable::~ILockable() = default;

AMutexImpl::AMutexImpl(bool recursive)
{
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0)
        throw std::bad_alloc();
    int rc = recursive ? pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) : 0;
    if (rc == 0)
        rc = pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (rc != 0)
        throw std::bad_alloc();
}

AMutexImpl::~AMutexImpl()
{
    pthread_mutex_destroy(&mutex_);
}

AMutex::AMutex(bool recursive) : impl_(new AMutexImpl(recursive)) {}

AMutex::~AMutex() = default;

bool AMutex::Lock(unsigned long long timeout)
{
    pthread_mutex_t* mutex = impl_->Get();
    if (timeout == kWaitForever)
        return pthread_mutex_lock(mutex) == 0;
    if (timeout == 0)
        return pthread_mutex_trylock(mutex) == 0;
    using Clock = std::chrono::steady_clock;
    constexpr unsigned long long kCentury = 100ULL * 365 * 24 * 3600 * 1000000ULL;  // keeps the deadline in range
    Clock::time_point deadline =
        Clock::now() + std::chrono::microseconds(static_cast<long long>(timeout < kCentury ? timeout : kCentury));
    for (;;) {
        bool locked = pthread_mutex_trylock(mutex) == 0;
        AThread::Sleep(5000);  // after every try, the successful one included
        if (locked)
            return true;
        // Checked only after a failed try, so even a cancelled thread gets one attempt.
        if (AThread::IsCancelled() || Clock::now() >= deadline)
            return false;
    }
}

int AMutex::Unlock()
{
    return pthread_mutex_unlock(impl_->Get());
}

AMutex::ALock::ALock(AMutex& mutex, unsigned long long timeout) : mutex_(mutex)
{
    // When this throws, the destructor does not run, so a mutex that was not locked is never
    // unlocked.
    if (!static_cast<ILockable&>(mutex_).Lock(timeout))
        throw AQVTimeoutException();
}

AMutex::ALock::~ALock()
{
    static_cast<ILockable&>(mutex_).Unlock();
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
