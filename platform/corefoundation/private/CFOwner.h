// Private: the owner of one reference to a CF object, released when the
// owner goes. Shared by the library, its tests and fuzzers, and the tools
// built beside it; not part of the C interface.
#ifndef TRV_COREFOUNDATION_CFOWNER_H
#define TRV_COREFOUNDATION_CFOWNER_H

#include <CoreFoundation/CFBase.h>

#include <utility>

template <class T = CFTypeRef>
class __CFOwner {
 public:
  // Adopts `ref` (no retain); null is allowed.
  explicit __CFOwner(T ref = nullptr) noexcept : ref_(ref) {}
  // Takes a reference of its own to `ref` (null is allowed).
  static __CFOwner Retained(T ref) noexcept {
    if (ref != nullptr) CFRetain(ref);
    return __CFOwner(ref);
  }
  ~__CFOwner() {
    if (ref_ != nullptr) CFRelease(ref_);
  }
  __CFOwner(__CFOwner&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
  __CFOwner& operator=(__CFOwner&& other) noexcept {
    std::swap(ref_, other.ref_);
    return *this;
  }
  __CFOwner(const __CFOwner&) = delete;
  __CFOwner& operator=(const __CFOwner&) = delete;

  T get() const noexcept { return ref_; }
  operator T() const noexcept { return ref_; }  // NOLINT: lent like the raw reference
  // Gives up the reference without releasing it.
  T release() noexcept { return std::exchange(ref_, nullptr); }
  // Releases the held reference and adopts `ref`.
  void reset(T ref = nullptr) noexcept {
    if (T old = std::exchange(ref_, ref)) CFRelease(old);
  }
  // Releases the held reference and lends the slot to a function that
  // hands back a new one.
  T* out() noexcept {
    if (ref_ != nullptr) CFRelease(std::exchange(ref_, nullptr));
    return &ref_;
  }

 private:
  T ref_;
};

#endif
