// Private helpers shared by the URL and bundle sources.
#ifndef TRVUTILS_AURLPRIVATE_H
#define TRVUTILS_AURLPRIVATE_H

#include <trvutils/AQVString.h>

#include <CoreFoundation/CFString.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// Takes over a string the caller owns (a Create or Copy result); null
// gives the empty string.
inline AQVString AdoptString(CFStringRef created)
{
    if (created == nullptr)
        return AQVString();
    TRVCFOwner<CFStringRef> owner(created);
    return AQVString(created);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
