// Observing the local notification center with a member function, and
// posting on it, by the names the windows and their tasks share.
#ifndef TRV_QVUTILITY_TASKS_KLDNOTIFICATIONS_H
#define TRV_QVUTILITY_TASKS_KLDNOTIFICATIONS_H

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <KLDCommonLib/KLDConstants.h>

#include <string_view>

#include "KLDCFText.h"

namespace kld::utility {

inline TRVCFOwner<CFStringRef> KLDNotificationName(std::string_view name)
{
    return KLDCFString(name);
}

// Calls observer->*handler(userInfo) for the name posted for `object` (any
// object when null).
template <class T, void (T::*Handler)(CFDictionaryRef)>
void KLDObserve(T* observer, std::string_view name, const void* object)
{
    CFNotificationCenterAddObserver(
        CFNotificationCenterGetLocalCenter(), observer,
        [](CFNotificationCenterRef, void* self, CFStringRef, const void*, CFDictionaryRef info) {
            (static_cast<T*>(self)->*Handler)(info);
        },
        KLDNotificationName(name), object, CFNotificationSuspensionBehaviorDeliverImmediately);
}

inline void KLDStopObserving(const void* observer, std::string_view name)
{
    CFNotificationCenterRemoveObserver(CFNotificationCenterGetLocalCenter(), observer, KLDNotificationName(name),
                                       nullptr);
}

inline void KLDPost(std::string_view name, const void* object, CFDictionaryRef info = nullptr)
{
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), KLDNotificationName(name), object, info,
                                         true);
}

}  // namespace kld::utility

#endif
