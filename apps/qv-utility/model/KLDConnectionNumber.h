// The connection of a device selection travels in the notification's user
// info (under kKLDPrinterConnectionUserInfoKey) as a number holding its
// pointer; the poster keeps it alive while the notification is delivered.
#ifndef TRV_QVUTILITY_KLDCONNECTIONNUMBER_H
#define TRV_QVUTILITY_KLDCONNECTIONNUMBER_H

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <objcruntime/Runtime.h>

namespace kld::utility {

CFNumberRef KLDCreateConnectionNumber(objc::Object* connection);
// The connection of the user info, or null.
objc::Object* KLDConnectionFromUserInfo(CFDictionaryRef info);

}  // namespace kld::utility

#endif
