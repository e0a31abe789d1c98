// Helpers shared by the AQVString sources.
#ifndef TRVUTILS_AQVSTRINGPRIVATE_H
#define TRVUTILS_AQVSTRINGPRIVATE_H

#include <CoreFoundation/CFString.h>

#include <new>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// The one constant empty string that every empty AQVString holds.
CFStringRef EmptyCFString() noexcept;

// Core Foundation answers null when it cannot create a string.
template <class Ref>
Ref CheckCreated(Ref created)
{
    if (created == nullptr)
        throw std::bad_alloc();
    return created;
}

constexpr unsigned int kUTF8OrDefault = 0xFFFFFFFFu;

inline unsigned int MapDefaultEncoding(unsigned int encoding)
{
    return encoding == kUTF8OrDefault ? static_cast<unsigned int>(kCFStringEncodingUTF8) : encoding;
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
