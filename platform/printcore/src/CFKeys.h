// The string keys of the ticket and template stores: their order, and the
// check that a value can be one.
#ifndef TRV_PRINTCORE_CFKEYS_H
#define TRV_PRINTCORE_CFKEYS_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

namespace printcore {

// Orders keys by CFStringCompare without options.
struct KeyLess {
  bool operator()(TRVCFOwner<CFTypeRef> const& a, TRVCFOwner<CFTypeRef> const& b) const {
    return CFStringCompare(static_cast<CFStringRef>(a.get()), static_cast<CFStringRef>(b.get()), 0) ==
           kCFCompareLessThan;
  }
};

inline bool IsString(CFTypeRef object) { return object != nullptr && CFGetTypeID(object) == CFStringGetTypeID(); }

}  // namespace printcore

#endif
