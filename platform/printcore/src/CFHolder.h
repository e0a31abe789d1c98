// Small helpers of the ticket and template stores: an owning Core Foundation
// reference and the string order of their keys.
#ifndef TRV_PRINTCORE_CFHOLDER_H
#define TRV_PRINTCORE_CFHOLDER_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFString.h>

#include <utility>

namespace printcore {

// Holds one reference; Retained(x) takes a new one, Adopted(x) takes over
// the caller's.
class CFHolder {
 public:
  CFHolder() = default;
  static CFHolder Retained(CFTypeRef object) {
    if (object != nullptr) CFRetain(object);
    return CFHolder(object);
  }
  static CFHolder Adopted(CFTypeRef object) { return CFHolder(object); }
  CFHolder(CFHolder const& other) : object_(other.object_) {
    if (object_ != nullptr) CFRetain(object_);
  }
  CFHolder(CFHolder&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  CFHolder& operator=(CFHolder other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~CFHolder() {
    if (object_ != nullptr) CFRelease(object_);
  }
  CFTypeRef Get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit CFHolder(CFTypeRef object) : object_(object) {}
  CFTypeRef object_ = nullptr;
};

// Orders keys by CFStringCompare without options.
struct KeyLess {
  bool operator()(CFHolder const& a, CFHolder const& b) const {
    return CFStringCompare(static_cast<CFStringRef>(a.Get()), static_cast<CFStringRef>(b.Get()), 0) ==
           kCFCompareLessThan;
  }
};

inline bool IsString(CFTypeRef object) { return object != nullptr && CFGetTypeID(object) == CFStringGetTypeID(); }

}  // namespace printcore

#endif
