/*
 * Holds the attributes of one print queue and reports changes of its state. The attributes are
 * copied from a dictionary such as getPrinterInfoDict builds for each queue. checkQueueState asks
 * the current LocalMacSystem for the state and posts a notification when it differs from the last
 * one seen.
 */
#include <Tolvast/LocalMacSystem.h>

#include <CoreFoundation/CFNotificationCenter.h>

namespace tolvast {

PrintQueueMonitor::PrintQueueMonitor()
    : attributes_(
          CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks)) {}

// The delegated constructor has already made an empty dictionary, so a null queueInfo leaves a
// monitor without attributes.
PrintQueueMonitor::PrintQueueMonitor(CFDictionaryRef queueInfo) : PrintQueueMonitor() {
  if (queueInfo == nullptr) return;
  CFDictionaryRemoveAllValues(attributes_);
  CFDictionaryApplyFunction(
      queueInfo,
      [](const void* key, const void* value, void* into) {
        CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(into), key, value);
      },
      attributes_);
}

PrintQueueMonitor::~PrintQueueMonitor() { CFRelease(attributes_); }

CFTypeRef PrintQueueMonitor::getAttribute(CFStringRef key) const { return CFDictionaryGetValue(attributes_, key); }

CFStringRef PrintQueueMonitor::getName() const {
  CFTypeRef name = getAttribute(CFSTR("name"));
  return name != nullptr && CFGetTypeID(name) == CFStringGetTypeID() ? static_cast<CFStringRef>(name) : nullptr;
}

void PrintQueueMonitor::checkQueueState() {
  LocalMacSystem* system = LocalMacSystem::thisSystem();
  // Without a system the state counts as 0.
  int state = system != nullptr ? system->getStateOfPrinterQueue(getName()) : 0;
  if (state == currentState_) return;
  // Stored before posting, so an observer that checks again from its handler does not trigger a
  // second notification for the same state.
  currentState_ = state;
  CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), CFSTR("GLWQueueStateChanged"), getName(),
                                       nullptr, true);
}

// Returns a new string the caller must release, unlike getName, whose result belongs to the
// attributes. Without a name it is null; without a text address the host part stays empty.
CFStringRef PrintQueueMonitor::getURI() const {
  CFStringRef name = getName();
  if (name == nullptr) return nullptr;
  CFTypeRef address = getAttribute(CFSTR("address"));
  CFStringRef host =
      address != nullptr && CFGetTypeID(address) == CFStringGetTypeID() ? static_cast<CFStringRef>(address) : CFSTR("");
  CFMutableStringRef uri = CFStringCreateMutable(nullptr, 0);
  CFStringAppend(uri, name);
  CFStringAppend(uri, CFSTR("://"));
  CFStringAppend(uri, host);
  CFStringAppend(uri, CFSTR("/"));
  return uri;
}

}  // namespace tolvast
