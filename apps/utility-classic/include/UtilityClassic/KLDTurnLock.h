// A lock taken in the order it was asked for: a thread that lets it go and
// asks again at once waits behind the threads already waiting, so that a
// long run of short holds (the packets of a transfer) cannot keep another
// thread's call out until the run ends.
#ifndef TRV_UTILITYCLASSIC_KLDTURNLOCK_H
#define TRV_UTILITYCLASSIC_KLDTURNLOCK_H

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kldclassic {

class KLDTurnLock {
public:
    void lock()
    {
        std::unique_lock<std::mutex> hold(mutex_);
        const std::uint64_t turn = next_++;
        turned_.wait(hold, [&] { return serving_ == turn; });
    }
    void unlock()
    {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            ++serving_;
        }
        turned_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable turned_;
    std::uint64_t next_ = 0;     // the turn the next caller gets; guarded by mutex_
    std::uint64_t serving_ = 0;  // the turn that holds the lock; guarded by mutex_
};

}  // namespace kldclassic

#endif
