/*
 * Reads and writes one application's preferences through CFPreferences, backed by a layer of
 * registered fallback values held in memory. A read tries the stored value first and the
 * registered one only when nothing is stored. A write goes to the stored layer alone and then
 * posts a change notification.
 */
#include "AppKit/NSUserDefaults.h"

#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFPreferences.h>

#include <vector>

namespace appkit {

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
  static NSUserDefaults* defaults = new NSUserDefaults(kCFPreferencesCurrentApplication);
  return *defaults;
}

NSUserDefaults::NSUserDefaults(CFStringRef applicationID)
    : applicationID_(static_cast<CFStringRef>(CFRetain(applicationID))),
      registered_(
          CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks)) {}

// Merges into what was registered before, and a key registered again takes the newer value. None
// of it is written to the stored preferences.
void NSUserDefaults::registerDefaults(CFDictionaryRef defaults) {
  if (!defaults || !registered_) return;
  const CFIndex count = CFDictionaryGetCount(defaults);
  std::vector<const void*> keys(static_cast<std::size_t>(count)), values(static_cast<std::size_t>(count));
  CFDictionaryGetKeysAndValues(defaults, keys.data(), values.data());
  for (CFIndex i = 0; i < count; ++i)
    CFDictionarySetValue(registered_, keys[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(i)]);
}

CFPropertyListRef NSUserDefaults::copyObjectForKey(CFStringRef key) const {
  if (!key) return nullptr;
  if (CFPropertyListRef stored = CFPreferencesCopyAppValue(key, applicationID_)) return stored;
  const void* value = registered_ ? CFDictionaryGetValue(registered_, key) : nullptr;
  // Retained to match the stored copy above: on either path the caller owns one reference and must
  // release it.
  return value ? CFRetain(value) : nullptr;
}

void NSUserDefaults::setObject(CFPropertyListRef value, CFStringRef key) {
  if (!key) return;
  // A null value removes the stored key, so later reads fall back to the registered value.
  CFPreferencesSetAppValue(key, value, applicationID_);
  CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(),
                                       CFSTR("NSUserDefaultsDidChangeNotification"), this, nullptr, true);
}

bool NSUserDefaults::synchronize() { return CFPreferencesAppSynchronize(applicationID_); }

}  // namespace appkit
