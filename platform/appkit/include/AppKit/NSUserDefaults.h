// An application's user defaults over its preferences (CFPreferences):
// stored values first, then the registered defaults. A change posts
// "NSUserDefaultsDidChangeNotification" on the local notification center,
// with the defaults object as object.
#ifndef TRV_APPKIT_NSUSERDEFAULTS_H
#define TRV_APPKIT_NSUSERDEFAULTS_H

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

namespace appkit {

inline constexpr const char* kNSUserDefaultsDidChangeNotification = "NSUserDefaultsDidChangeNotification";

class NSUserDefaults {
 public:
  // The main bundle identifier's defaults.
  static NSUserDefaults& standardUserDefaults();
  explicit NSUserDefaults(CFStringRef applicationID);

  // Adds the pairs to the registered defaults (not stored).
  void registerDefaults(CFDictionaryRef defaults);
  // The stored value, else the registered one, else null; the caller
  // releases it.
  CFPropertyListRef copyObjectForKey(CFStringRef key) const;
  // Stores the value (null removes it) and posts the change.
  void setObject(CFPropertyListRef value, CFStringRef key);
  // Writes the stored values to the preferences file.
  bool synchronize();

 private:
  TRVCFOwner<CFStringRef> applicationID_;
  TRVCFOwner<CFMutableDictionaryRef> registered_;
};

}  // namespace appkit

#endif
