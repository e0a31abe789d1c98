// Notifications posted on the local notification center as soon as the
// main thread's event loop comes round, coalesced by name: a name already
// waiting is not queued again, so it is delivered once per pass.
#ifndef TRV_APPKIT_NOTIFICATIONQUEUE_H
#define TRV_APPKIT_NOTIFICATIONQUEUE_H

#include <CoreFoundation/CFString.h>

namespace appkit {

void EnqueueNotificationCoalescingOnName(CFStringRef name, const void* object);

}  // namespace appkit

#endif
