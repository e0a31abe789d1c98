// Private: helpers shared by arrays, dictionaries and sets.
#ifndef TRV_COREFOUNDATION_CFCOLLECTIONPRIVATE_H
#define TRV_COREFOUNDATION_CFCOLLECTIONPRIVATE_H

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFDictionary.h>

#include <cstddef>
#include <string>
#include <unordered_map>

// Largest capacity hint of a new mutable collection that is reserved at once.
constexpr CFIndex kCFCollectionReserveLimit = 4096;

// CFArrayAppendValue and CFDictionarySetValue for collections made with the
// kCFType callbacks, taking over the caller's reference to `value` instead
// of retaining it (released at once when the collection is not mutable).
void __CFArrayAppendValueTaking(CFMutableArrayRef theArray, const void* value);
void __CFDictionarySetValueTaking(CFMutableDictionaryRef theDict, const void* key, const void* value);

// Retain and release callbacks of the kCFType callback sets.
const void* __CFTypeCollectionRetain(CFAllocatorRef allocator, const void* value);
void __CFTypeCollectionRelease(CFAllocatorRef allocator, const void* value);
// Retain callback of the copy-string callback sets: a string is copied,
// anything else retained.
const void* __CFCopyStringCollectionRetain(CFAllocatorRef allocator, const void* value);

// The kCFType callbacks of arrays and dictionary values (no hash) and, with
// the hash, of sets and dictionary keys; `retain` is one of the two above.
template <class CallBacks>
constexpr CallBacks __CFTypeCallBacks(const void* (*retain)(CFAllocatorRef, const void*)) {
  return {0, retain, __CFTypeCollectionRelease, CFCopyDescription, CFEqual};
}
template <class CallBacks>
constexpr CallBacks __CFTypeHashingCallBacks(const void* (*retain)(CFAllocatorRef, const void*)) {
  return {0, retain, __CFTypeCollectionRelease, CFCopyDescription, CFEqual, CFHash};
}

// Takes the element at position `at` out of a hash-to-position index and
// moves the positions after it down by one (the element left the list).
void __CFCollectionIndexErase(std::unordered_multimap<CFHashCode, size_t>& index, size_t at);

// Text of one element: its description callback, or its address when there is none.
std::string __CFDescribeElement(const void* value, CFStringRef (*copyDescription)(const void*));

// The text with every line after the first indented one level.
std::string __CFIndentFollowingLines(const std::string& text);

#endif
