/*
 * Keeps the values in a vector and a multimap from each value's hash to its position there, so a
 * lookup tests only values that share a hash. The two must change together, which is why Add and
 * Remove update both. Add does not look for duplicates: its callers search with Find first, or
 * copy from a set that is already unique. The C functions reach the object through Get or Mutable,
 * and a null from these makes the call return null, zero or false, or do nothing.
 */
#include <CoreFoundation/CFSet.h>

#include <CoreFoundation/CFString.h>

#include "CFCollectionPrivate.h"
#include "CFRuntime.h"
#include "CFValueList.h"

#include <unordered_map>
#include <vector>

// Values are kept in insertion order; a multimap from hash to position finds them.
struct __CFSet : __CFValueList<CFSetCallBacks> {
  __CFSet(bool isMutable, const CFSetCallBacks* callBacks) : __CFValueList(kCFTypeIDSet, isMutable, callBacks) {}

  // With equal sizes and no duplicates on either side, finding each value of this set in the other
  // is enough; insertion order plays no part. The cast is unchecked, so both objects must already
  // be known to be sets.
  bool Equal(const __CFObject* other) const override {
    const auto* o = static_cast<const __CFSet*>(other);
    if (values.size() != o->values.size()) return false;
    for (const void* v : values)
      if (o->Find(v) < 0) return false;
    return true;
  }
  std::string Describe() const override { return DescribeValues("{(", ")}"); }

  CFHashCode HashOf(const void* v) const { return cb.hash ? cb.hash(v) : reinterpret_cast<CFHashCode>(v); }
  // The hash only narrows the search and Same decides, since unequal values may share a hash.
  // Gives -1 when nothing matches.
  CFIndex Find(const void* v) const {
    auto range = index.equal_range(HashOf(v));
    for (auto it = range.first; it != range.second; ++it)
      if (Same(values[it->second], v)) return static_cast<CFIndex>(it->second);
    return -1;
  }
  void Add(const void* v) {
    const void* stored = Retain(v);
    // The hash comes from the pointer Retain returned, because that is what gets stored. The
    // position is the size before the push, so the third value is entered at 2.
    index.emplace(HashOf(stored), values.size());
    values.push_back(stored);
  }
  void Remove(CFIndex at) {
    const void* gone = values[at];
    // Later values move down one place: removing position 1 of four turns positions 2 and 3 into 1
    // and 2, and the index has to follow. The release waits until both are updated, as its
    // callback may run other code.
    values.erase(values.begin() + at);
    __CFCollectionIndexErase(index, static_cast<size_t>(at));
    Release(gone);
  }

  std::unordered_multimap<CFHashCode, size_t> index;
};

namespace {

const __CFSet* Get(CFSetRef ref) { return __CFCast<__CFSet>(ref, kCFTypeIDSet); }

__CFSet* Mutable(CFMutableSetRef ref) { return __CFCastMutable<__CFSet>(ref, kCFTypeIDSet); }

__CFSet* CopyOf(const __CFSet* src, bool isMutable) {
  auto* s = new __CFSet(isMutable, &src->cb);
  for (const void* v : src->values)
    s->Add(v);
  return s;
}

}  // namespace

extern "C" {

const CFSetCallBacks kCFTypeSetCallBacks = __CFTypeHashingCallBacks<CFSetCallBacks>(__CFTypeCollectionRetain);
const CFSetCallBacks kCFCopyStringSetCallBacks =
    __CFTypeHashingCallBacks<CFSetCallBacks>(__CFCopyStringCollectionRetain);

CFTypeID CFSetGetTypeID(void) { return kCFTypeIDSet; }

CFSetRef CFSetCreate(CFAllocatorRef allocator, const void** values, CFIndex numValues,
                     const CFSetCallBacks* callBacks) {
  if (numValues < 0 || (numValues > 0 && values == nullptr)) return nullptr;
  auto* s = new __CFSet(false, callBacks);
  // The first of several equal values wins: {a, b, a} gives a set of two.
  for (CFIndex k = 0; k < numValues; ++k)
    if (s->Find(values[k]) < 0) s->Add(values[k]);
  return __CFRefOf<CFSetRef>(s);
}

CFSetRef CFSetCreateCopy(CFAllocatorRef allocator, CFSetRef theSet) {
  const __CFSet* src = Get(theSet);
  if (src == nullptr) return nullptr;
  if (!src->isMutable) return static_cast<CFSetRef>(CFRetain(theSet));
  return __CFRefOf<CFSetRef>(CopyOf(src, false));
}

CFMutableSetRef CFSetCreateMutable(CFAllocatorRef allocator, CFIndex capacity, const CFSetCallBacks* callBacks) {
  if (capacity < 0) return nullptr;
  return __CFRefOf<CFMutableSetRef>(new __CFSet(true, callBacks));
}

CFMutableSetRef CFSetCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity, CFSetRef theSet) {
  const __CFSet* src = Get(theSet);
  if (src == nullptr || capacity < 0) return nullptr;
  return __CFRefOf<CFMutableSetRef>(CopyOf(src, true));
}

CFIndex CFSetGetCount(CFSetRef theSet) {
  const __CFSet* s = Get(theSet);
  return s ? static_cast<CFIndex>(s->values.size()) : 0;
}

Boolean CFSetContainsValue(CFSetRef theSet, const void* value) {
  const __CFSet* s = Get(theSet);
  return s != nullptr && s->Find(value) >= 0;
}

const void* CFSetGetValue(CFSetRef theSet, const void* value) {
  const __CFSet* s = Get(theSet);
  if (s == nullptr) return nullptr;
  CFIndex at = s->Find(value);
  return at < 0 ? nullptr : s->values[at];
}

void CFSetGetValues(CFSetRef theSet, const void** values) {
  const __CFSet* s = Get(theSet);
  if (s == nullptr || values == nullptr) return;
  for (size_t k = 0; k < s->values.size(); ++k)
    values[k] = s->values[k];
}

void CFSetApplyFunction(CFSetRef theSet, CFSetApplierFunction applier, void* context) {
  const __CFSet* s = Get(theSet);
  if (s == nullptr || applier == nullptr) return;
  // Walking a copy of the pointer list keeps the loop's iterators valid if the applier adds to the
  // set.
  std::vector<const void*> snapshot = s->values;
  for (const void* v : snapshot)
    applier(v, context);
}

void CFSetAddValue(CFMutableSetRef theSet, const void* value) {
  __CFSet* s = Mutable(theSet);
  if (s == nullptr || s->Find(value) >= 0) return;
  s->Add(value);
}

void CFSetSetValue(CFMutableSetRef theSet, const void* value) {
  __CFSet* s = Mutable(theSet);
  if (s == nullptr) return;
  CFIndex at = s->Find(value);
  if (at < 0) {
    s->Add(value);
    return;
  }
  // Replace the stored value by the new one at the same place.
  const void* stored = s->Retain(value);
  // The new value is retained before the old one is released, so storing the same object again
  // cannot drop its last reference. The index needs no change, because equal values must have
  // equal hashes.
  const void* old = s->values[at];
  s->values[at] = stored;
  s->Release(old);
}

void CFSetRemoveValue(CFMutableSetRef theSet, const void* value) {
  __CFSet* s = Mutable(theSet);
  if (s == nullptr) return;
  CFIndex at = s->Find(value);
  if (at >= 0) s->Remove(at);
}

void CFSetRemoveAllValues(CFMutableSetRef theSet) {
  __CFSet* s = Mutable(theSet);
  if (s == nullptr) return;
  std::vector<const void*> old;
  // The set is emptied before the first release, so a callback that looks at it finds no value
  // that is about to go.
  old.swap(s->values);
  s->index.clear();
  for (const void* v : old)
    s->Release(v);
}

}  // extern "C"
