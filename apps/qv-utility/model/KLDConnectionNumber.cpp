/*
 * Packs a connection's pointer into a CFNumber for a notification's user info and unpacks it
 * again. The number holds the address and no reference, so the object must live until the receiver
 * is done or has retained it.
 */
#include "KLDConnectionNumber.h"

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>

#include <cstdint>

namespace kld::utility {

CFNumberRef KLDCreateConnectionNumber(objc::Object* connection)
{
    // Going through intptr_t keeps every bit of the pointer; a null connection becomes 0, which
    // reads back as null.
    long long pointer = static_cast<long long>(reinterpret_cast<intptr_t>(connection));
    return CFNumberCreate(nullptr, kCFNumberLongLongType, &pointer);
}

objc::Object* KLDConnectionFromUserInfo(CFDictionaryRef info)
{
    TRVCFOwner<CFStringRef> key(CFStringCreateWithBytes(
        nullptr, reinterpret_cast<const UInt8*>(kKLDPrinterConnectionUserInfoKey.data()),
        static_cast<CFIndex>(kKLDPrinterConnectionUserInfoKey.size()), kCFStringEncodingUTF8, false));
    CFTypeRef value = info ? CFDictionaryGetValue(info, key) : nullptr;
    long long pointer = 0;
    // A missing info, a missing key and a value that is no number all give the same null, so
    // callers need one check.
    if (!value || CFGetTypeID(value) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongLongType, &pointer))
        return nullptr;
    return reinterpret_cast<objc::Object*>(static_cast<intptr_t>(pointer));
}

}  // namespace kld::utility
