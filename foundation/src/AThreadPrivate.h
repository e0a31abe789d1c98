// Private: what a running AThread shares with its object and with the
// library's sleeps and waits, and the lookup of the calling thread's share.
#ifndef TRVUTILS_ATHREADPRIVATE_H
#define TRVUTILS_ATHREADPRIVATE_H

#include <boost/function.hpp>

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// Owned jointly by the AThread object and the running thread, so either
// may go first.
struct AThreadShared {
    explicit AThreadShared(boost::function0<void> f) : function(std::move(f)) {}

    boost::function0<void> function;
    std::atomic<int> state{0};

    std::mutex lock;               // guards the fields below; cancelled and ended change under it
    std::condition_variable wake;  // sleeps, cancel and end
    std::atomic<bool> cancelled{false};
    bool ended = false;
    pthread_cond_t* waitingOn = nullptr;  // the condition the thread waits on, to wake it on cancel
};

// The share of the calling thread, null when it is not an AThread.
AThreadShared* CurrentThreadShared() noexcept;

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
