// Private: fields that hold one CF reference each.
#ifndef TRV_DEVICEMODEL_CORE_DMCFSLOTS_H
#define TRV_DEVICEMODEL_CORE_DMCFSLOTS_H

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

namespace dmcore {

// Both missing, or both present and equal.
inline bool SameValueOrBothMissing(CFTypeRef a, CFTypeRef b) { return a == b || (a && b && CFEqual(a, b)); }

// The slot takes a reference to `value` (or none) and lets go of its old one.
template <class T>
void Replace(TRVCFOwner<T>& slot, T value) {
  slot = TRVCFOwner<T>::Retained(value);
}

}  // namespace dmcore

#endif
