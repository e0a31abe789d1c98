/*
 * Provides the operations common to every CF object: reference counting, equality, hashing, type
 * names and descriptions, along with the allocator and null singletons. Each function turns the
 * reference into a __CFObject and reads its fields or calls its virtual Equal, Hash or Describe,
 * which lets the types supply their own behaviour. The singletons are static objects marked
 * immortal, so retain and release leave them alone. Null references are accepted throughout.
 */
#include "CFRuntime.h"

#include <cstdio>

struct __CFAllocator : __CFObject {
  // Immortal because the instances have static storage: a count reaching zero would make CFRelease
  // delete memory that never came from new.
  explicit __CFAllocator(bool frees) : __CFObject(kCFTypeIDAllocator), frees(frees) { immortal = true; }
  const bool frees;
};

namespace {
__CFAllocator gMallocAllocator(true);
__CFAllocator gNullAllocator(false);

struct __CFNullObject : __CFObject {
  __CFNullObject() : __CFObject(kCFTypeIDNull) { immortal = true; }
  std::string Describe() const override { return "<CFNull>"; }
};
__CFNullObject gNull;
}  // namespace

extern "C" {

// The default allocator is spelled as null, whereas CFAllocatorGetDefault answers the real system
// object, so the two don't compare equal as pointers.
const CFAllocatorRef kCFAllocatorDefault = nullptr;
const CFAllocatorRef kCFAllocatorSystemDefault = &gMallocAllocator;
const CFAllocatorRef kCFAllocatorMalloc = &gMallocAllocator;
const CFAllocatorRef kCFAllocatorNull = &gNullAllocator;
// Casting to the base first makes the reference hold the __CFObject address, whatever the layout
// of the derived type.
const CFNullRef kCFNull = reinterpret_cast<CFNullRef>(static_cast<__CFObject*>(&gNull));

CFAllocatorRef CFAllocatorGetDefault(void) { return kCFAllocatorSystemDefault; }

CFTypeRef CFRetain(CFTypeRef cf) {
  if (cf == nullptr) return nullptr;
  __CFObject* o = __CFObj(cf);
  // Relaxed order is enough because the caller already holds a reference, so the object can't go
  // away during the increment.
  if (!o->immortal) o->retainCount.fetch_add(1, std::memory_order_relaxed);
  return cf;
}

void CFRelease(CFTypeRef cf) {
  if (cf == nullptr) return;
  __CFObject* o = __CFObj(cf);
  if (o->immortal) return;
  // fetch_sub answers the count before the subtraction, so 1 marks the last reference: from 2, two
  // releases see 2 and then 1, and the second deletes. The acquire-release order makes other
  // threads' earlier writes to the object visible before it is destroyed.
  if (o->retainCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete o;
}

CFIndex CFGetRetainCount(CFTypeRef cf) {
  if (cf == nullptr) return 0;
  const __CFObject* o = __CFObj(cf);
  // Static objects answer a count no caller can mistake for "sole owner".
  return o->immortal ? static_cast<CFIndex>(0x7fffffff) : o->retainCount.load(std::memory_order_acquire);
}

CFTypeRef CFMakeCollectable(CFTypeRef cf) { return cf; }

CFTypeID CFGetTypeID(CFTypeRef cf) { return cf ? __CFObj(cf)->typeID : kCFRuntimeNotATypeID; }

Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2) {
  // The same pointer is equal without asking the type, and this also makes two nulls equal.
  if (cf1 == cf2) return true;
  if (cf1 == nullptr || cf2 == nullptr) return false;
  const __CFObject* a = __CFObj(cf1);
  const __CFObject* b = __CFObj(cf2);
  // Numbers and booleans are distinct types; everything else compares within its type.
  if (a->typeID != b->typeID) return false;
  return a->Equal(b);
}

CFHashCode CFHash(CFTypeRef cf) { return cf ? __CFObj(cf)->Hash() : 0; }

// The caller owns the new string, or gets null for a null object.
CFStringRef CFCopyDescription(CFTypeRef cf) {
  if (cf == nullptr) return nullptr;
  return __CFStringCreateFromUTF8(__CFObj(cf)->Describe());
}

CFStringRef CFCopyTypeIDDescription(CFTypeID type_id) {
  const char* name = __CFTypeIDName(type_id);
  return name ? __CFStringCreateFromUTF8(name) : nullptr;
}

// The object isn't consulted; the answer is the system allocator whichever one was passed at
// creation.
CFAllocatorRef CFGetAllocator(CFTypeRef cf) { return kCFAllocatorSystemDefault; }

void CFShow(CFTypeRef obj) {
  if (obj == nullptr) {
    std::fputs("(null)\n", stderr);
    return;
  }
  std::string text = __CFObj(obj)->Describe();
  std::fprintf(stderr, "%s\n", text.c_str());
}

CFTypeID CFNullGetTypeID(void) { return kCFTypeIDNull; }

}  // extern "C"

// The fallback for types without a description of their own: the type's name and the object's
// address, with "CFType" standing in for an ID that has no name. snprintf cuts the text to fit the
// buffer.
std::string __CFObject::Describe() const {
  char buf[96];
  std::snprintf(buf, sizeof buf, "<%s %p>", __CFTypeIDName(typeID) ? __CFTypeIDName(typeID) : "CFType",
                static_cast<const void*>(this));
  return buf;
}

// Answers a string literal that needs no freeing, or null for an unknown ID. A new type needs a
// case here; without one CFCopyTypeIDDescription answers null and the default Describe shows
// "CFType".
const char* __CFTypeIDName(CFTypeID type_id) {
  switch (type_id) {
    case kCFTypeIDAllocator:
      return "CFAllocator";
    case kCFTypeIDNull:
      return "CFNull";
    case kCFTypeIDBoolean:
      return "CFBoolean";
    case kCFTypeIDNumber:
      return "CFNumber";
    case kCFTypeIDString:
      return "CFString";
    case kCFTypeIDData:
      return "CFData";
    case kCFTypeIDArray:
      return "CFArray";
    case kCFTypeIDDictionary:
      return "CFDictionary";
    case kCFTypeIDSet:
      return "CFSet";
    case kCFTypeIDDate:
      return "CFDate";
    case kCFTypeIDError:
      return "CFError";
    case kCFTypeIDURL:
      return "CFURL";
    case kCFTypeIDBundle:
      return "CFBundle";
    case kCFTypeIDLocale:
      return "CFLocale";
    case kCFTypeIDXMLNode:
      return "CFXMLNode";
    case kCFTypeIDXMLParser:
      return "CFXMLParser";
    case kCFTypeIDTree:
      return "CFTree";
    case kCFTypeIDPlugIn:
      return "CFPlugIn";
    case kCFTypeIDRunLoop:
      return "CFRunLoop";
    case kCFTypeIDMessagePort:
      return "CFMessagePort";
    case kCFTypeIDUUID:
      return "CFUUID";
    case kCFTypeIDCharacterSet:
      return "CFCharacterSet";
    case kCFTypeIDRunLoopSource:
      return "CFRunLoopSource";
    case kCFTypeIDRunLoopTimer:
      return "CFRunLoopTimer";
    case kCFTypeIDFileDescriptor:
      return "CFFileDescriptor";
    case kCFTypeIDNotificationCenter:
      return "CFNotificationCenter";
    default:
      return nullptr;
  }
}
