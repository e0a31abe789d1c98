// Private: fields that hold one CF reference each.
#ifndef TRV_DEVICEMODEL_CORE_DMCFSLOTS_H
#define TRV_DEVICEMODEL_CORE_DMCFSLOTS_H

#include <CoreFoundation/CoreFoundation.h>

namespace dmcore {

// Both missing, or both present and equal.
inline bool SameValueOrBothMissing(CFTypeRef a, CFTypeRef b) { return a == b || (a && b && CFEqual(a, b)); }

// The slot takes a reference to `value` (or none) and lets go of its old one.
template <class T>
void Replace(T& slot, T value) {
  if (value) CFRetain(value);
  if (slot) CFRelease(slot);
  slot = value;
}

}  // namespace dmcore

#endif
