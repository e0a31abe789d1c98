/*
 * Keeps a run of bytes behind a CFDataRef, either in a vector of its own or in a buffer lent by
 * the caller. Readers go through Bytes() and Length(), which pick the storage in use, while
 * changes go through Own(), which first turns a lent buffer into an owned one. The public
 * functions cast the reference, check their arguments and then work on the struct; bad input
 * yields null, zero or no change.
 */
#include <CoreFoundation/CFData.h>

#include "CFDataPrivate.h"
#include "CFRuntime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Bytes are either owned (a vector) or borrowed from the caller (no-copy);
// a borrowed buffer becomes owned on the first change.
struct __CFData : __CFObject {
  __CFData(bool isMutable) : __CFObject(kCFTypeIDData), isMutable(isMutable) {}
  ~__CFData() override {
    // Only a buffer still borrowed is freed here; Own() frees it and clears the pointer when it
    // takes a copy, so it is not freed twice.
    if (borrowed != nullptr && freeBorrowed) std::free(const_cast<UInt8*>(borrowed));
  }

  bool Equal(const __CFObject* other) const override {
    const auto* o = static_cast<const __CFData*>(other);
    // Empty data may have a null byte pointer, so memcmp is skipped at length zero.
    return Length() == o->Length() && (Length() == 0 || std::memcmp(Bytes(), o->Bytes(), Length()) == 0);
  }
  CFHashCode Hash() const override {
    // FNV-1a over at most the first 80 bytes, plus the length.
    CFHashCode h = 1469598103934665603ull;
    // Data that agree in length and in the first 80 bytes hash alike, and Equal tells them apart.
    // Changing the bytes changes the hash, so mutable data should stay unchanged while used as a
    // key.
    const CFIndex n = std::min<CFIndex>(Length(), 80);
    for (CFIndex k = 0; k < n; ++k)
      h = (h ^ Bytes()[k]) * 1099511628211ull;
    return h ^ static_cast<CFHashCode>(Length());
  }
  std::string Describe() const override {
    char head[64];
    std::snprintf(head, sizeof head, "<CFData %p [%ld bytes]>{", static_cast<const void*>(this),
                  static_cast<long>(Length()));
    std::string text = head;
    static const char hex[] = "0123456789abcdef";
    // At most 64 bytes are shown, as 128 hex digits; the dots mark longer data. A byte 0xAF gives
    // "a" from its high half and "f" from its low half.
    const CFIndex n = std::min<CFIndex>(Length(), 64);
    for (CFIndex k = 0; k < n; ++k) {
      text += hex[Bytes()[k] >> 4];
      text += hex[Bytes()[k] & 15];
    }
    if (n < Length()) text += "...";
    return text + "}";
  }

  // A non-null `borrowed` decides which storage counts, here and in Length(); `borrowedLength` has
  // no meaning once it is null.
  const UInt8* Bytes() const { return borrowed ? borrowed : owned.data(); }
  CFIndex Length() const { return borrowed ? borrowedLength : static_cast<CFIndex>(owned.size()); }
  __CFDataBytes& Own() {
    if (borrowed != nullptr) {
      owned.assign(borrowed, borrowed + borrowedLength);
      if (freeBorrowed) std::free(const_cast<UInt8*>(borrowed));
      borrowed = nullptr;
    }
    return owned;
  }

  const bool isMutable;
  __CFDataBytes owned;
  const UInt8* borrowed = nullptr;
  CFIndex borrowedLength = 0;
  bool freeBorrowed = false;
};

namespace {

__CFData* Mutable(CFMutableDataRef ref) { return __CFCastMutable<__CFData>(ref, kCFTypeIDData); }

bool RangeValid(const __CFData* d, CFRange r) {
  // The length is compared with what remains after the location, since adding the two could
  // overflow. With 10 bytes, {8, 2} and the empty {10, 0} pass, while {8, 3} fails.
  return r.location >= 0 && r.length >= 0 && r.location <= d->Length() && r.length <= d->Length() - r.location;
}

}  // namespace

extern "C" {

CFTypeID CFDataGetTypeID(void) { return kCFTypeIDData; }

CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length) {
  // Null bytes are accepted with length zero and give an empty object.
  if (length < 0 || (length > 0 && bytes == nullptr)) return nullptr;
  auto* d = new __CFData(false);
  d->owned.assign(bytes, bytes + length);
  return __CFRefOf<CFDataRef>(d);
}

CFDataRef CFDataCreateWithBytesNoCopy(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length,
                                      CFAllocatorRef bytesDeallocator) {
  if (length < 0 || (length > 0 && bytes == nullptr)) return nullptr;
  auto* d = new __CFData(false);
  if (bytes != nullptr) {
    d->borrowed = bytes;
    d->borrowedLength = length;
    // Any deallocator but kCFAllocatorNull, a null one included, leads to std::free, so such a
    // buffer must come from malloc. With kCFAllocatorNull the caller must keep the buffer alive as
    // long as the object borrows it.
    d->freeBorrowed = bytesDeallocator != kCFAllocatorNull;
  }
  return __CFRefOf<CFDataRef>(d);
}

CFDataRef CFDataCreateCopy(CFAllocatorRef allocator, CFDataRef theData) {
  auto* src = __CFCast<__CFData>(theData, kCFTypeIDData);
  if (src == nullptr) return nullptr;
  // An immutable data object that owns its bytes can be shared.
  if (!src->isMutable && src->borrowed == nullptr) return static_cast<CFDataRef>(CFRetain(theData));
  return CFDataCreate(allocator, src->Bytes(), src->Length());
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef allocator, CFIndex capacity) {
  auto* d = new __CFData(true);
  // The capacity is a hint, not a limit: at most 1,048,576 bytes are reserved ahead, and the data
  // can grow past that.
  if (capacity > 0) d->owned.reserve(static_cast<size_t>(std::min<CFIndex>(capacity, 1 << 20)));
  return __CFRefOf<CFMutableDataRef>(d);
}

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity, CFDataRef theData) {
  auto* src = __CFCast<__CFData>(theData, kCFTypeIDData);
  if (src == nullptr) return nullptr;
  auto* d = new __CFData(true);
  d->owned.assign(src->Bytes(), src->Bytes() + src->Length());
  return __CFRefOf<CFMutableDataRef>(d);
}

CFIndex CFDataGetLength(CFDataRef theData) {
  auto* d = __CFCast<__CFData>(theData, kCFTypeIDData);
  return d ? d->Length() : 0;
}

const UInt8* CFDataGetBytePtr(CFDataRef theData) {
  auto* d = __CFCast<__CFData>(theData, kCFTypeIDData);
  // The pointer belongs to the data object and can go stale when the data changes or is released.
  return d ? d->Bytes() : nullptr;
}

UInt8* CFDataGetMutableBytePtr(CFMutableDataRef theData) {
  auto* d = Mutable(theData);
  return d ? d->Own().data() : nullptr;
}

void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8* buffer) {
  auto* d = __CFCast<__CFData>(theData, kCFTypeIDData);
  // A range that reaches past the end copies nothing at all, rather than the part that fits.
  if (d == nullptr || buffer == nullptr || !RangeValid(d, range) || range.length == 0) return;
  std::memcpy(buffer, d->Bytes() + range.location, static_cast<size_t>(range.length));
}

void CFDataSetLength(CFMutableDataRef theData, CFIndex length) {
  auto* d = Mutable(theData);
  if (d == nullptr || length < 0) return;
  // The explicit 0 is needed because the vector's allocator would otherwise leave new bytes unset.
  d->Own().resize(static_cast<size_t>(length), 0);
}

void CFDataIncreaseLength(CFMutableDataRef theData, CFIndex extraLength) {
  auto* d = Mutable(theData);
  if (d == nullptr || extraLength < 0) return;
  d->Own().resize(d->owned.size() + static_cast<size_t>(extraLength), 0);
}

void CFDataAppendBytes(CFMutableDataRef theData, const UInt8* bytes, CFIndex length) {
  auto* d = Mutable(theData);
  if (d == nullptr || bytes == nullptr || length <= 0) return;
  std::vector<UInt8> copy(bytes, bytes + length);  // the bytes may lie inside this data
  d->Own().insert(d->owned.end(), copy.begin(), copy.end());
}

void CFDataReplaceBytes(CFMutableDataRef theData, CFRange range, const UInt8* newBytes, CFIndex newLength) {
  auto* d = Mutable(theData);
  if (d == nullptr || !RangeValid(d, range) || newLength < 0 || (newLength > 0 && newBytes == nullptr)) return;
  // The new bytes are copied first because they may lie inside this data, where the erase would
  // move them.
  std::vector<UInt8> copy(newBytes, newBytes + newLength);
  auto& v = d->Own();
  // Replacing {1, 2} of "abcdef" with "XYZ" first leaves "adef", then the insert at 1 gives
  // "aXYZdef".
  v.erase(v.begin() + range.location, v.begin() + range.location + range.length);
  v.insert(v.begin() + range.location, copy.begin(), copy.end());
}

void CFDataDeleteBytes(CFMutableDataRef theData, CFRange range) { CFDataReplaceBytes(theData, range, nullptr, 0); }

}  // extern "C"

CFDataRef __CFDataCreateTakingBytes(__CFDataBytes&& bytes) {
  auto* d = new __CFData(false);
  d->owned = std::move(bytes);
  return __CFRefOf<CFDataRef>(d);
}
