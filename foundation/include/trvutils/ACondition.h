// ACondition: a POSIX condition variable used with an AMutex.
#ifndef TRVUTILS_ACONDITION_H
#define TRVUTILS_ACONDITION_H

#include <trvutils/AMutex.h>
#include <trvutils/TRVExport.h>

#include <memory>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class AConditionImpl;

class TRV_EXPORT ACondition {
public:
    // std::bad_alloc when the condition cannot be made.
    ACondition();
    virtual ~ACondition();

    ACondition(ACondition const&) = delete;
    ACondition& operator=(ACondition const&) = delete;

    // Waits on the held mutex; 0, or an error number. May return without a
    // signal, and returns 0 at once in a cancelled AThread.
    int Wait(AMutex& mutex);
    // Counts only the whole seconds of the time-out (a time-out below one
    // second times out at once); 0 or kWaitForever waits without limit.
    // 0 when signalled, -9586 on time-out (and at once in a cancelled
    // AThread), or another error number.
    int TimedWait(AMutex& mutex, unsigned long long timeout);
    int Signal();
    int Broadcast();

private:
    std::unique_ptr<AConditionImpl> impl_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
