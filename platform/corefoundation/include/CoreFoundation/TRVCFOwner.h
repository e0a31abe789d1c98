// TRVCFOwner<T>: the owner of one reference to a Core Foundation object,
// released when the owner goes. C++ only, beside the C interface.
//
// Taking a reference is spelled where it happens:
//
//   TRVCFOwner<CFStringRef> name(CFStringCreateCopy(nullptr, text));  // adopts a new reference
//   auto kept = TRVCFOwner<CFStringRef>::Retained(borrowed);          // retains one of its own
//
// A copy retains a reference of its own; a move hands the held one over.
#ifndef COREFOUNDATION_TRVCFOWNER_H
#define COREFOUNDATION_TRVCFOWNER_H

#include <CoreFoundation/CFBase.h>

#include <cstddef>
#include <utility>

template <class T>
class TRVCFOwner {
 public:
  constexpr TRVCFOwner() noexcept = default;
  constexpr TRVCFOwner(std::nullptr_t) noexcept {}  // NOLINT: holds nothing, as the default
  // Adopts `ref` (no retain); null is allowed.
  explicit TRVCFOwner(T ref) noexcept : ref_(ref) {}
  // Retains `ref` (null is allowed) and holds that reference.
  static TRVCFOwner Retained(T ref) noexcept {
    if (ref != nullptr) CFRetain(ref);
    return TRVCFOwner(ref);
  }

  TRVCFOwner(const TRVCFOwner& other) noexcept : ref_(other.ref_) {
    if (ref_ != nullptr) CFRetain(ref_);
  }
  TRVCFOwner(TRVCFOwner&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
  // Copy or move: `other` is a copy (one retain more) or the moved owner.
  TRVCFOwner& operator=(TRVCFOwner other) noexcept {
    std::swap(ref_, other.ref_);
    return *this;
  }
  ~TRVCFOwner() {
    if (ref_ != nullptr) CFRelease(ref_);
  }

  T get() const noexcept { return ref_; }
  operator T() const noexcept { return ref_; }  // NOLINT: lent like the raw reference
  // Gives up the reference without releasing it: the caller owns it now.
  T release() noexcept { return std::exchange(ref_, nullptr); }
  // Releases the held reference and adopts `ref` (no retain).
  void reset(T ref = nullptr) noexcept {
    if (T old = std::exchange(ref_, ref)) CFRelease(old);
  }
  // Releases the held reference and lends the empty slot to a function
  // that stores a new reference there.
  T* out() noexcept {
    reset();
    return &ref_;
  }

 private:
  T ref_ = nullptr;
};

#endif
