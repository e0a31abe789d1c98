// Private: the POSIX mutex behind an AMutex.
#ifndef TRVUTILS_AMUTEXIMPL_H
#define TRVUTILS_AMUTEXIMPL_H

#include <pthread.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class AMutexImpl {
public:
    explicit AMutexImpl(bool recursive);
    ~AMutexImpl();

    // Not copyable, because a POSIX mutex works only at the address where it was initialised, and
    // Get() lends out that address.
    AMutexImpl(AMutexImpl const&) = delete;
    AMutexImpl& operator=(AMutexImpl const&) = delete;

    pthread_mutex_t* Get() { return &mutex_; }

private:
    pthread_mutex_t mutex_;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
