// AMutex: a POSIX mutex, optionally recursive, with a polling timed lock;
// AMutex::ALock holds one locked for its scope.
#ifndef TRVUTILS_AMUTEX_H
#define TRVUTILS_AMUTEX_H

#include <trvutils/ILockable.h>
#include <trvutils/TRVExport.h>

#include <memory>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class AMutexImpl;

class TRV_EXPORT AMutex : public ILockable {
public:
    // std::bad_alloc when the mutex cannot be made.
    explicit AMutex(bool recursive = false);
    ~AMutex() override;

    AMutex(AMutex const&) = delete;
    AMutex& operator=(AMutex const&) = delete;

    // kWaitForever: block until locked; 0: try once; otherwise try every
    // 5 milliseconds (sleeping after each try, the successful one
    // included) until the time-out has passed. A cancelled AThread stops
    // trying. Whether the mutex is now held.
    bool Lock(unsigned long long timeout = kWaitForever) override;
    int Unlock() override;

    class TRV_EXPORT ALock {
    public:
        // AQVTimeoutException when the lock is not obtained in time.
        explicit ALock(AMutex& mutex, unsigned long long timeout = kWaitForever);
        ~ALock();

        ALock(ALock const&) = delete;
        ALock& operator=(ALock const&) = delete;

    private:
        AMutex& mutex_;
    };

private:
    friend class ACondition;
    std::unique_ptr<AMutexImpl> impl_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
