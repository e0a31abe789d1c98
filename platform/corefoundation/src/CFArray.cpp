/*
 * Keeps an ordered list of pointer values in a vector, with the array's callbacks deciding how
 * values are retained, released and compared. The public functions turn the reference into a
 * __CFArray through Get or Mutable, check the index or range, then work on the vector directly; a
 * failed check leaves the array unchanged. Values go in through Retain, and its answer is what
 * gets stored, except in __CFArrayAppendValueTaking, which takes over the caller's reference.
 * Removed values leave the vector before Release is called, so code run by a release doesn't find
 * them still in the array. Nothing here locks, so callers must keep changes apart from other use.
 */
#include <CoreFoundation/CFArray.h>

#include "CFCollectionPrivate.h"
#include "CFRuntime.h"
#include "CFValueList.h"

#include <algorithm>
#include <vector>

struct __CFArray : __CFValueList<CFArrayCallBacks> {
  __CFArray(bool isMutable, const CFArrayCallBacks* callBacks) : __CFValueList(kCFTypeIDArray, isMutable, callBacks) {}

  // The cast is unchecked and relies on the caller having matched the types, as CFEqual does
  // before it calls Equal. Order counts, and the values are compared with this array's Same, not
  // the other's.
  bool Equal(const __CFObject* other) const override {
    const auto* o = static_cast<const __CFArray*>(other);
    if (values.size() != o->values.size()) return false;
    for (size_t k = 0; k < values.size(); ++k)
      if (!Same(values[k], o->values[k])) return false;
    return true;
  }
  std::string Describe() const override { return DescribeValues("(", ")"); }

  CFIndex Count() const { return static_cast<CFIndex>(values.size()); }
  // The location is checked first, so Count() - location can't be negative, and subtracting avoids
  // the overflow that location + length could cause. With 5 values, {3, 2} passes since 2 <= 2,
  // {3, 3} fails, and the empty range {5, 0} at the end is valid. Callers may therefore add
  // location and length freely afterwards.
  bool RangeValid(CFRange r) const {
    return r.location >= 0 && r.length >= 0 && r.location <= Count() && r.length <= Count() - r.location;
  }
};

namespace {

const __CFArray* Get(CFArrayRef ref) { return __CFCast<__CFArray>(ref, kCFTypeIDArray); }

// The functions that change an array come through here and do nothing when the answer is null.
__CFArray* Mutable(CFMutableArrayRef ref) { return __CFCastMutable<__CFArray>(ref, kCFTypeIDArray); }

}  // namespace

extern "C" {

const CFArrayCallBacks kCFTypeArrayCallBacks = __CFTypeCallBacks<CFArrayCallBacks>(__CFTypeCollectionRetain);

CFTypeID CFArrayGetTypeID(void) { return kCFTypeIDArray; }

CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex numValues,
                         const CFArrayCallBacks* callBacks) {
  // A null list is accepted as long as the count is 0, which gives an empty array.
  if (numValues < 0 || (numValues > 0 && values == nullptr)) return nullptr;
  auto* a = new __CFArray(false, callBacks);
  a->values.reserve(static_cast<size_t>(numValues));
  for (CFIndex k = 0; k < numValues; ++k)
    a->values.push_back(a->Retain(values[k]));
  return __CFRefOf<CFArrayRef>(a);
}

CFArrayRef CFArrayCreateCopy(CFAllocatorRef allocator, CFArrayRef theArray) {
  const __CFArray* src = Get(theArray);
  if (src == nullptr) return nullptr;
  // Immutable arrays never change, so the copy can be the array itself.
  if (!src->isMutable) return static_cast<CFArrayRef>(CFRetain(theArray));
  // A mutable source is copied value by value into an immutable array. Passing on the source's
  // callbacks makes the copy retain and compare values as the source does. The const_cast just
  // fits the parameter type, as CFArrayCreate doesn't write to the list.
  return CFArrayCreate(allocator, const_cast<const void**>(src->values.data()), src->Count(), &src->cb);
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity, const CFArrayCallBacks* callBacks) {
  if (capacity < 0) return nullptr;
  auto* a = new __CFArray(true, callBacks);
  // The capacity is a hint (0: none); a modest one saves growing step by step.
  if (capacity <= kCFCollectionReserveLimit) a->values.reserve(static_cast<size_t>(capacity));
  return __CFRefOf<CFMutableArrayRef>(a);
}

CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity, CFArrayRef theArray) {
  const __CFArray* src = Get(theArray);
  // The capacity is only checked for being negative; the space reserved follows the source's size.
  if (src == nullptr || capacity < 0) return nullptr;
  auto* a = new __CFArray(true, &src->cb);
  a->values.reserve(src->values.size());
  for (const void* v : src->values)
    a->values.push_back(a->Retain(v));
  return __CFRefOf<CFMutableArrayRef>(a);
}

CFIndex CFArrayGetCount(CFArrayRef theArray) {
  const __CFArray* a = Get(theArray);
  return a ? a->Count() : 0;
}

// Counts by the array's own comparison, so distinct pointers can match. An invalid range gives 0,
// the same answer as no match.
CFIndex CFArrayGetCountOfValue(CFArrayRef theArray, CFRange range, const void* value) {
  const __CFArray* a = Get(theArray);
  if (a == nullptr || !a->RangeValid(range)) return 0;
  CFIndex n = 0;
  for (CFIndex k = range.location; k < range.location + range.length; ++k)
    if (a->Same(a->values[k], value)) ++n;
  return n;
}

Boolean CFArrayContainsValue(CFArrayRef theArray, CFRange range, const void* value) {
  return CFArrayGetFirstIndexOfValue(theArray, range, value) != kCFNotFound;
}

// The value is lent without a retain, so it may not outlive its place in the array. Null also
// answers a bad index, so an array that can hold null needs its count checked to tell the two
// apart.
const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) {
  const __CFArray* a = Get(theArray);
  if (a == nullptr || idx < 0 || idx >= a->Count()) return nullptr;
  return a->values[idx];
}

// The caller's buffer must have room for range.length pointers. They are copied without a retain,
// and an invalid range leaves the buffer untouched.
void CFArrayGetValues(CFArrayRef theArray, CFRange range, const void** values) {
  const __CFArray* a = Get(theArray);
  if (a == nullptr || values == nullptr || !a->RangeValid(range)) return;
  std::copy_n(a->values.begin() + range.location, range.length, values);
}

void CFArrayApplyFunction(CFArrayRef theArray, CFRange range, CFArrayApplierFunction applier, void* context) {
  const __CFArray* a = Get(theArray);
  if (a == nullptr || applier == nullptr || !a->RangeValid(range)) return;
  // The count is read again on each pass because the applier may shrink the array while this runs;
  // without that test the index could pass the end. Values shift when the applier removes earlier
  // ones, so some can then be skipped.
  for (CFIndex k = range.location; k < range.location + range.length && k < a->Count(); ++k)
    applier(a->values[k], context);
}

CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef theArray, CFRange range, const void* value) {
  const __CFArray* a = Get(theArray);
  if (a == nullptr || !a->RangeValid(range)) return kCFNotFound;
  for (CFIndex k = range.location; k < range.location + range.length; ++k)
    if (a->Same(a->values[k], value)) return k;
  return kCFNotFound;
}

CFIndex CFArrayGetLastIndexOfValue(CFArrayRef theArray, CFRange range, const void* value) {
  const __CFArray* a = Get(theArray);
  if (a == nullptr || !a->RangeValid(range)) return kCFNotFound;
  // Walks down from the last index of the range. An empty range starts at location - 1, below the
  // bound, so the loop doesn't run and the answer is kCFNotFound.
  for (CFIndex k = range.location + range.length - 1; k >= range.location; --k)
    if (a->Same(a->values[k], value)) return k;
  return kCFNotFound;
}

// The range must already be sorted by the same comparator. The answer is an insertion point rather
// than proof of a match: it can be location + length when every value is less, and the caller has
// to compare the value found there. A failed check answers range.location.
CFIndex CFArrayBSearchValues(CFArrayRef theArray, CFRange range, const void* value, CFComparatorFunction comparator,
                             void* context) {
  const __CFArray* a = Get(theArray);
  if (a == nullptr || comparator == nullptr || !a->RangeValid(range)) return range.location;
  // The first index whose value is not less than the value searched for.
  CFIndex lo = range.location, hi = range.location + range.length;
  // Everything before lo is less than the value, and everything from hi on is not. Searching 10,
  // 20, 20, 30 for 20 moves hi from 4 to 2 and then 1, then lo from 0 to 1, so the first of the
  // equal values is found.
  while (lo < hi) {
    CFIndex mid = lo + (hi - lo) / 2;
    if (comparator(a->values[mid], value, context) == kCFCompareLessThan)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

void CFArrayAppendValue(CFMutableArrayRef theArray, const void* value) {
  __CFArray* a = Mutable(theArray);
  if (a == nullptr) return;
  a->values.push_back(a->Retain(value));
}

// An index equal to the count is allowed and appends; a larger one is ignored.
void CFArrayInsertValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void* value) {
  __CFArray* a = Mutable(theArray);
  if (a == nullptr || idx < 0 || idx > a->Count()) return;
  a->values.insert(a->values.begin() + idx, a->Retain(value));
}

void CFArraySetValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void* value) {
  __CFArray* a = Mutable(theArray);
  if (a == nullptr || idx < 0 || idx > a->Count()) return;
  // The new value is retained before the old one is released, so storing a value over itself can't
  // drop its last reference in between.
  const void* stored = a->Retain(value);
  // An index one past the end grows the array by one, with no old value to release.
  if (idx == a->Count()) {
    a->values.push_back(stored);
    return;
  }
  const void* old = a->values[idx];
  a->values[idx] = stored;
  a->Release(old);
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef theArray, CFIndex idx) {
  __CFArray* a = Mutable(theArray);
  if (a == nullptr || idx < 0 || idx >= a->Count()) return;
  const void* old = a->values[idx];
  a->values.erase(a->values.begin() + idx);
  a->Release(old);
}

void CFArrayRemoveAllValues(CFMutableArrayRef theArray) {
  __CFArray* a = Mutable(theArray);
  if (a == nullptr) return;
  // Swapping the values out first means the array is already empty when the releases run, so a
  // release that reaches back into it can't disturb this loop.
  std::vector<const void*> old;
  old.swap(a->values);
  for (const void* v : old)
    a->Release(v);
}

// Replaces a range with a list of another length if need be: putting X over {1, 2} in A, B, C, D
// gives A, X, D. An empty range makes this an insertion, and a newCount of 0 a removal.
void CFArrayReplaceValues(CFMutableArrayRef theArray, CFRange range, const void** newValues, CFIndex newCount) {
  __CFArray* a = Mutable(theArray);
  if (a == nullptr || !a->RangeValid(range) || newCount < 0 || (newCount > 0 && newValues == nullptr)) return;
  // The new values are retained before the old ones are released because the same value may be in
  // both lists.
  std::vector<const void*> added;
  added.reserve(static_cast<size_t>(newCount));
  for (CFIndex k = 0; k < newCount; ++k)
    added.push_back(a->Retain(newValues[k]));
  std::vector<const void*> old(a->values.begin() + range.location, a->values.begin() + range.location + range.length);
  a->values.erase(a->values.begin() + range.location, a->values.begin() + range.location + range.length);
  a->values.insert(a->values.begin() + range.location, added.begin(), added.end());
  for (const void* v : old)
    a->Release(v);
}

// Both values stay in the array, so no retain or release is needed.
void CFArrayExchangeValuesAtIndices(CFMutableArrayRef theArray, CFIndex idx1, CFIndex idx2) {
  __CFArray* a = Mutable(theArray);
  if (a == nullptr || idx1 < 0 || idx2 < 0 || idx1 >= a->Count() || idx2 >= a->Count()) return;
  std::swap(a->values[idx1], a->values[idx2]);
}

void CFArraySortValues(CFMutableArrayRef theArray, CFRange range, CFComparatorFunction comparator, void* context) {
  __CFArray* a = Mutable(theArray);
  if (a == nullptr || comparator == nullptr || !a->RangeValid(range)) return;
  // The sort is stable, so values that compare equal keep their order. The comparator must order
  // values consistently, as std::stable_sort requires. Pointers only move, so reference counts
  // don't change.
  std::stable_sort(a->values.begin() + range.location, a->values.begin() + range.location + range.length,
                   [&](const void* x, const void* y) { return comparator(x, y, context) == kCFCompareLessThan; });
}

// The range counts in otherArray, and the values are retained by the receiving array's callbacks,
// not those of the array they come from.
void CFArrayAppendArray(CFMutableArrayRef theArray, CFArrayRef otherArray, CFRange otherRange) {
  __CFArray* a = Mutable(theArray);
  const __CFArray* other = Get(otherArray);
  if (a == nullptr || other == nullptr || !other->RangeValid(otherRange)) return;
  // Copy first: the other array may be this one.
  std::vector<const void*> add(other->values.begin() + otherRange.location,
                               other->values.begin() + otherRange.location + otherRange.length);
  for (const void* v : add)
    a->values.push_back(a->Retain(v));
}

}  // extern "C"

// Appends a value whose reference the caller gives up, so Retain is skipped and the caller must
// not release it afterwards. The reference is consumed on failure too: without an array the value
// is released here, so it must be a CF object or null.
void __CFArrayAppendValueTaking(CFMutableArrayRef theArray, const void* value) {
  __CFArray* a = Mutable(theArray);
  if (a == nullptr) {
    if (value != nullptr) CFRelease(value);
    return;
  }
  a->values.push_back(value);
}
