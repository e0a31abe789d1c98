// AThreadController: the process-wide registry of named threads.
//
// Names are keyed by their pointer, not their text: the same text at two
// addresses names two threads. The controller is not locked: it is made,
// filled and destroyed by one thread (the driver's main thread).
#ifndef TRVUTILS_ATHREADCONTROLLER_H
#define TRVUTILS_ATHREADCONTROLLER_H

#include <trvutils/AThread.h>
#include <trvutils/TRVExport.h>

#include <boost/function.hpp>

#include <map>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class TRV_EXPORT AThreadController {
public:
    static AThreadController& Instance();
    static void Destroy();

    // AQVBadParameterException when the name is registered already.
    void CreateThread(char const* name, boost::function0<void> function);

    // The named thread's operations; AQVBadParameterException for a name
    // that is not registered.
    int Start(char const* name);
    int Cancel(char const* name);
    int Kill(char const* name);
    int WaitForThreadToEnd(char const* name);
    bool TimedJoin(char const* name, unsigned long timeout);
    // Sleeps the calling thread.
    void Sleep(char const* name, unsigned long long microseconds);

    // false and 0 for a name that is not registered.
    bool IsRunning(char const* name);
    int GetThreadState(char const* name);

    void LogCurrentThreadStates();

    virtual ~AThreadController();

private:
    AThreadController() = default;
    AThreadController(AThreadController const&) = delete;
    AThreadController& operator=(AThreadController const&) = delete;

    AThread& Find(char const* name);

    static AThreadController* fInstance;
    std::map<char const*, AThread*> threads_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
