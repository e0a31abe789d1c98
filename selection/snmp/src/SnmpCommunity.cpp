/*
 * Holds a community string behind a lock and falls back to the application's preference while none
 * has been set.
 */
#include <snmp/SnmpCommunity.h>

#include <CoreFoundation/CFPreferences.h>
#include <CoreFoundation/CFString.h>

#include <utility>

namespace selection_snmp {

void SnmpCommunity::Set(std::string community) {
  std::lock_guard<std::mutex> hold(lock_);
  community_ = std::move(community);
  // A separate flag, so that an empty string set on purpose still counts as set.
  set_ = true;
}

std::string SnmpCommunity::Get() const {
  {
    // The lock covers only the members and is dropped before the preference is read, so a changed
    // preference shows on the next call.
    std::lock_guard<std::mutex> hold(lock_);
    if (set_) return community_;
  }
  return CommunityPreference();
}

std::string CommunityPreference() {
  std::string community = "public";
  CFPropertyListRef value = CFPreferencesCopyAppValue(CFSTR("SNMPCommunity"), kCFPreferencesCurrentApplication);
  if (value == nullptr) return community;
  char text[256];
  // Text that does not fit in 256 bytes with its terminator fails to convert, and "public" stays.
  if (CFGetTypeID(value) == CFStringGetTypeID() &&
      CFStringGetCString(static_cast<CFStringRef>(value), text, sizeof text, kCFStringEncodingUTF8) && text[0] != 0)
    community = text;
  CFRelease(value);
  return community;
}

}  // namespace selection_snmp
