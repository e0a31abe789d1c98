// ILockable: something that can be locked with a time-out and unlocked.
#ifndef TRVUTILS_ILOCKABLE_H
#define TRVUTILS_ILOCKABLE_H

#include <trvutils/TRVExport.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

class TRV_EXPORT ILockable {
public:
    // Time-outs in microseconds: kWaitForever blocks, 0 tries once.
    static constexpr unsigned long long kWaitForever = ~0ULL;

    // Whether the lock is now held.
    virtual bool Lock(unsigned long long timeout) = 0;
    // 0 on success, otherwise an error number.
    virtual int Unlock() = 0;
    virtual ~ILockable();
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
