// AThread: a POSIX thread that runs one function object.
//
// Stopping is cooperative: Cancel (and Kill, which is the same) marks the
// thread cancelled and wakes it from the library's sleeps and waits; the
// function asks AThread::IsCancelled() and returns. No thread is ever
// cancelled or signalled by force. Destroying the object of a running
// thread cancels it and lets it finish on its own; the thread keeps what it
// uses alive until it ends.
#ifndef TRVUTILS_ATHREAD_H
#define TRVUTILS_ATHREAD_H

#include <trvutils/TRVExport.h>

#include <boost/function.hpp>

#include <memory>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class AThreadImpl;

class TRV_EXPORT AThread {
public:
    // Thread states.
    enum State {
        kCreated = 0,    // never started (or its start failed)
        kStarting = 1,   // Start() is creating it
        kRunning = 2,    // running its function
        kCancelled = 3,  // cancelled while running
        kEnded = 4,      // its function returned or threw
    };

    explicit AThread(boost::function0<void> function);
    virtual ~AThread();

    AThread(AThread const&) = delete;
    AThread& operator=(AThread const&) = delete;

    // Starts the thread; 0, or an error number when it was started before.
    // std::bad_alloc when the thread cannot be created.
    int Start();
    // -3 when never started, 1 when ended, 0 otherwise (now cancelled).
    int Cancel();
    // The same as Cancel(): the thread is asked to stop, never killed.
    int Kill();
    // Joins the thread; the join result (an error number when it was never
    // started).
    int WaitForThreadToEnd();
    // True when the thread ended within the time-out (microseconds;
    // kWaitForever for no limit); a failed join raises AQVException with its
    // error number.
    bool TimedJoin(unsigned long long timeout);

    int GetThreadState() const;
    // True while starting, running or cancelled but not yet ended.
    bool IsRunning() const;

    // Whether the calling thread is an AThread that has been cancelled.
    static bool IsCancelled();
    // Sleeps the calling thread; a cancelled AThread wakes at once.
    static void Sleep(unsigned long long microseconds);

    static constexpr unsigned long long kWaitForever = ~0ULL;

private:
    std::unique_ptr<AThreadImpl> impl_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
